#pragma once
// An answer that screens wait for: `Staff.askManager(item, title).then(function(ok) { ... })`.
//
// It belongs to the QML engine of the screens that asked and goes with it: when the engine goes before the answer
// comes (the window closes while a sheet is open), the callback is never called, so nothing runs against a
// script engine that is no longer there.

#include <QJSValue>
#include <QObject>
#include <QVariant>
#include <optional>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

class QQmlEngine;

namespace tavrin {

class QmlAnswer : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Answers come from the shared elements' singletons.")

 public:
  // Runs `task` and hands its value (undefined for an invalid QVariant) to the callback given to `then`. A task
  // that throws answers undefined.
  static QmlAnswer* of(QQmlEngine* engine, QCoro::Task<QVariant> task);

  // The callback, called once with the answer (at once when it is already there).
  Q_INVOKABLE void then(const QJSValue& callback);

 private:
  explicit QmlAnswer(QObject* parent) : QObject(parent) {}
  void resolve(const QVariant& value);
  void deliver();

  QJSValue callback_;
  std::optional<QVariant> value_;
  bool delivered_ = false;
};

}  // namespace tavrin
