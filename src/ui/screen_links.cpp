#include "ui/screen_links.h"

#include <QJSEngine>
#include <QQmlContext>
#include <QQuickItem>

namespace tavrin {

TableStoreLink::TableStoreLink(QObject* parent) : QObject(parent) {
  // The first listener of the store's own signal: its groups are told before anyone else hears of the change.
  connect(this, &TableStoreLink::changed, this, [this] {
    if (!groups_) groups_ = std::make_unique<NotifyGroups>(*this, NotifyGroups::Start::unannounced);
    groups_->refresh();
  });
}

TableStoreLink::~TableStoreLink() = default;

namespace screen_tree {

QObject* findObject(const QQuickItem* item, const char* name) {
  for (const QQuickItem* i = item; i; i = i->parentItem()) {
    const QVariant v = i->property(name);
    if (v.isValid())
      if (QObject* o = v.value<QObject*>()) return o;
  }
  for (QQmlContext* c = item ? qmlContext(item) : nullptr; c; c = c->parentContext()) {
    const QVariant v = c->contextProperty(QString::fromLatin1(name));
    if (v.isValid())
      if (QObject* o = v.value<QObject*>()) return o;
  }
  return nullptr;
}

QObject* handedToQml(QObject* found) {
  // Made explicit, C++'s ownership stays when an invokable returns the object; one QML made keeps QML's.
  if (found && QJSEngine::objectOwnership(found) == QJSEngine::CppOwnership)
    QJSEngine::setObjectOwnership(found, QJSEngine::CppOwnership);
  return found;
}

}  // namespace screen_tree

}  // namespace tavrin
