#include "ui/qml_answer.h"

#include "core/platform/dev_log.h"
#include "core/platform/task_scope.h"
#include "ui/qml_services.h"
#include "ui/shared_elements.h"

#include <QPointer>
#include <QQmlEngine>

namespace tavrin {

namespace {

// A question a screen asked that failed answers nothing, and the failure is told in the device log.
void tell(QPointer<QmlAnswer> answer, const QString& why) {
  auto* engine = answer ? qobject_cast<QQmlEngine*>(answer->parent()) : nullptr;
  if (engine) qml_services::elementsOf(*engine).log().addLimited(QStringLiteral("app"), QStringLiteral("a screen's question failed"), why);
}

QCoro::Task<> settle(QPointer<QmlAnswer> answer, QCoro::Task<QVariant> task,
                     std::function<void(QmlAnswer*, const QVariant&)> resolve) {
  QVariant value;
  try {
    value = co_await std::move(task);
  } catch (const OwnerGone&) {
    // What the screen asked of went away: no answer, and no failure to tell.
    value = QVariant();
  } catch (const std::exception& e) {
    tell(answer, QString::fromUtf8(e.what()));
    value = QVariant();
  } catch (...) {
    tell(answer, QStringLiteral("unknown failure"));
    value = QVariant();
  }
  if (answer) resolve(answer, value);
}

}  // namespace

QmlAnswer* QmlAnswer::of(QQmlEngine* engine, QCoro::Task<QVariant> task) {
  auto* answer = new QmlAnswer(engine);
  QJSEngine::setObjectOwnership(answer, QJSEngine::CppOwnership);
  settle(QPointer<QmlAnswer>(answer), std::move(task),
         [](QmlAnswer* a, const QVariant& v) { a->resolve(v); });
  return answer;
}

void QmlAnswer::then(const QJSValue& callback) {
  callback_ = callback;
  deliver();
}

void QmlAnswer::resolve(const QVariant& value) {
  value_ = value;
  deliver();
  // The callback may still be given in the same script expression; the answer goes on the next turn of the loop.
  deleteLater();
}

void QmlAnswer::deliver() {
  if (delivered_ || !value_ || !callback_.isCallable()) return;
  QJSEngine* engine = qjsEngine(this);
  if (!engine && parent()) engine = qobject_cast<QJSEngine*>(parent());
  if (!engine) return;
  delivered_ = true;
  QJSValue callback = callback_;
  callback_ = QJSValue();
  callback.call({value_->isValid() ? engine->toScriptValue(*value_) : QJSValue(QJSValue::UndefinedValue)});
}

}  // namespace tavrin
