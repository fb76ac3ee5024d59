#pragma once
// Following a change-notifying object through its properties' own notify signals (each signal once), and through
// its `changed` signal where it has one (what it holds beyond its properties, such as the table store's orders), so
// that a watcher hears every change whichever signal it is told through.

#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>
#include <QSet>

namespace tavrin::waiter {

template <typename Slot>
void followProperties(QObject* source, QObject* receiver, Slot slot) {
  if (!source) return;
  const QMetaObject* meta = source->metaObject();
  QSet<int> seen;
  for (int i = 0; i < meta->propertyCount(); ++i) {
    const QMetaProperty p = meta->property(i);
    if (!p.hasNotifySignal()) continue;
    const QMetaMethod signal = p.notifySignal();
    if (seen.contains(signal.methodIndex())) continue;
    seen.insert(signal.methodIndex());
    const int slotIndex = receiver->metaObject()->indexOfSlot(slot);
    QObject::connect(source, signal, receiver, receiver->metaObject()->method(slotIndex));
  }
  const int changed = meta->indexOfSignal("changed()");
  if (changed >= 0 && !seen.contains(changed))
    QObject::connect(source, meta->method(changed), receiver,
                     receiver->metaObject()->method(receiver->metaObject()->indexOfSlot(slot)));
}

}  // namespace tavrin::waiter
