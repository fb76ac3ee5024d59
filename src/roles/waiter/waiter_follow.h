#pragma once
// Following a change-notifying object through its properties' own notify signals (each signal once), so that a
// watcher hears every change whichever signal its properties are told through.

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
}

}  // namespace tavrin::waiter
