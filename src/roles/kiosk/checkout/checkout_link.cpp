/*
 * Builds the checkout and done states by climbing from a page to an `app` object and reading its
 * `checkout` link. Each state is its page's child and is also tracked weakly by the link, so
 * whichever of the two goes first deletes it.
 */
#include "roles/kiosk/checkout/checkout_link.h"

#include "roles/kiosk/checkout/checkout_state.h"
#include "roles/kiosk/checkout/done_state.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace tavrin {

KioskCheckoutLink::~KioskCheckoutLink() {
  // States that went with their page read as null here, and deleting null does nothing.
  for (const QPointer<QObject>& state : made_) delete state.data();
}

QObject* KioskCheckoutLink::adopt(QObject* state) {
  // Its page owns it, never the script engine's collector.
  QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
  // Drops entries whose states are already gone, so the list does not grow with every page opened.
  made_.removeAll(QPointer<QObject>());
  made_.push_back(state);
  return state;
}

namespace {

QObject* appOver(const QQuickItem* page) {
  for (const QQuickItem* item = page; item; item = item->parentItem()) {
    const QVariant app = item->property("app");
    if (!app.isValid()) continue;
    if (auto* owner = app.value<QObject*>()) return owner;
  }
  return nullptr;
}

}  // namespace

KioskCheckoutLink* KioskCheckoutPages::linkAbove(const QQuickItem* page) {
  QObject* app = appOver(page);
  // The nearest non-null `app` decides: if its `checkout` is no link, the result is null and the
  // climb does not resume.
  return app ? qobject_cast<KioskCheckoutLink*>(app->property("checkout").value<QObject*>()) : nullptr;
}

QObject* KioskCheckoutPages::appAbove(QQuickItem* page) const {
  // Handed to the script as what it is: the role gate's, never the collector's to delete.
  QObject* app = appOver(page);
  if (app) QQmlEngine::setObjectOwnership(app, QQmlEngine::CppOwnership);
  return app;
}

QObject* KioskCheckoutPages::component(QQuickItem* view, const QString& url) const {
  QQmlEngine* engine = view ? qmlEngine(view) : nullptr;
  if (!engine) return nullptr;
  const QString name = QStringLiteral("page:") + url;
  // The view's children serve as the cache, keyed by object name, so the components go when the
  // view does.
  for (QObject* child : view->children())
    if (child->objectName() == name) return child;
  auto* made = new QQmlComponent(engine, QUrl(url), QQmlComponent::PreferSynchronous, view);
  made->setObjectName(name);
  QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
  return made;
}

QObject* KioskCheckoutPages::checkoutFor(QQuickItem* page) const {
  KioskCheckoutLink* link = linkAbove(page);
  if (!link) return nullptr;
  return link->adopt(new CheckoutState(link->services(), page));
}

QObject* KioskCheckoutPages::doneFor(QQuickItem* page, const QVariantMap& args) const {
  KioskCheckoutLink* link = linkAbove(page);
  if (!link) return nullptr;
  return link->adopt(new DoneState(link->services(), DoneArgs::of(args), page));
}

}  // namespace tavrin
