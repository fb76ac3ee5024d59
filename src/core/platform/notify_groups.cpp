/*
 * Sorts an object's properties into groups by their notify signal and emits a group's signal only
 * when its values differ from the remembered ones. The constructor builds the groups once, and
 * `refresh` compares and tells.
 */
#include "core/platform/notify_groups.h"

#include <QMetaObject>

#include <algorithm>

namespace tavrin {

NotifyGroups::NotifyGroups(QObject& owner, Start start) : owner_(owner) {
  const QMetaObject* meta = owner_.metaObject();
  // Counting from 0 takes in inherited properties too, such as QObject's `objectName`.
  for (int i = 0; i < meta->propertyCount(); ++i) {
    const QMetaProperty p = meta->property(i);
    if (!p.hasNotifySignal()) continue;
    const QMetaMethod signal = p.notifySignal();
    auto group = std::find_if(groups_.begin(), groups_.end(),
                              [&](const Group& g) { return g.signal.methodIndex() == signal.methodIndex(); });
    if (group == groups_.end()) group = groups_.insert(groups_.end(), Group{signal, {}, {}});
    group->properties << p;
  }
  if (start == Start::unannounced) return;
  for (Group& g : groups_) {
    g.announced = valuesOf(g);
    g.known = true;
  }
}

QVariantList NotifyGroups::valuesOf(const Group& group) const {
  QVariantList values;
  values.reserve(group.properties.size());
  for (const QMetaProperty& p : group.properties) values << p.read(&owner_);
  return values;
}

bool NotifyGroups::refresh() {
  // Every group's values are read before any is told, so a listener that changes the owner is seen next time.
  std::vector<Group*> told;
  // The pointers kept in `told` stay valid because `groups_` no longer grows after the
  // constructor.
  for (Group& g : groups_) {
    QVariantList now = valuesOf(g);
    // With [1, "a"] announced, reading [1, "b"] tells the group once; reading [1, "b"] again does
    // not.
    if (g.known && now == g.announced) continue;
    g.announced = std::move(now);
    g.known = true;
    told.push_back(&g);
  }
  for (Group* g : told) g->signal.invoke(&owner_, Qt::DirectConnection);
  return !told.empty();
}

QList<QByteArray> NotifyGroups::groupSignals() const {
  QList<QByteArray> names;
  for (const Group& g : groups_) names << g.signal.name();
  return names;
}

}  // namespace tavrin
