/*
 * Makes a sheet from its QML file, shows it over the caller's window and suspends the coroutine
 * until an `Answer` object has its one result. The result is the sheet's signal or the end of the
 * sheet, the caller or the window, whichever comes first. `open` and `show` both lead to `openAt`.
 */
#include "ui/sheets.h"

#include "core/platform/tasks.h"

#include <QCoro/QCoroSignal>
#include <QJSEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace tavrin::sheets {

namespace {

// Collects the one answer of a sheet, or the end of the sheet, its caller or its window.
class Answer : public QObject {
  Q_OBJECT

 public:
  bool finished = false;
  std::optional<QVariant> value;

  // The first result wins: the `destroyed` signals that follow an answer change nothing.
  void finish(std::optional<QVariant> v) {
    if (finished) return;
    finished = true;
    value = std::move(v);
    Q_EMIT ended();
  }

 public Q_SLOTS:
  void answered(const QVariant& v) {
    QVariant plain = v;
    // A value from script can arrive wrapped in a `QJSValue`; it is unwrapped so that callers get
    // a plain variant.
    if (v.typeId() == qMetaTypeId<QJSValue>()) {
      const QJSValue js = v.value<QJSValue>();
      plain = js.isUndefined() || js.isNull() ? QVariant() : js.toVariant();
    }
    // undefined and null are a dismissal.
    if (!plain.isValid() || plain.isNull()) {
      finish(std::nullopt);
      return;
    }
    finish(plain);
  }
  void gone() { finish(std::nullopt); }

 Q_SIGNALS:
  void ended();
};

}  // namespace

QCoro::Task<std::optional<QVariant>> open(QPointer<QQuickItem> caller, QString file, QVariantMap properties) {
  return openAt(std::move(caller), QUrl(QStringLiteral("qrc:/Tavrin/Core/") + file), std::move(properties));
}

QCoro::Task<std::optional<QVariant>> openAt(QPointer<QQuickItem> caller, QUrl address, QVariantMap properties) {
  if (!caller || !caller->window()) co_return std::nullopt;
  QQmlEngine* engine = qmlEngine(caller);
  if (!engine) co_return std::nullopt;
  QPointer<QQuickWindow> window = caller->window();

  QQmlComponent component(engine, address);
  if (component.isError()) {
    qWarning("The sheet %s could not be made: %s", qPrintable(address.toString()),
             qPrintable(component.errorString()));
    co_return std::nullopt;
  }
  QObject* made = component.beginCreate(engine->rootContext());
  if (!made) co_return std::nullopt;
  QPointer<QObject> sheet(made);
  // Keeps the script engine's garbage collector from deleting the sheet; it is deleted below
  // instead.
  QJSEngine::setObjectOwnership(made, QJSEngine::CppOwnership);
  properties.insert(QStringLiteral("parent"), QVariant::fromValue(window->contentItem()));
  // The properties have to be set between `beginCreate` and `completeCreate`, so that the sheet's
  // bindings find them when they first run.
  component.setInitialProperties(made, properties);
  component.completeCreate();
  if (!sheet) co_return std::nullopt;

  // Has no parent, as it must outlive whichever of the sheet, the caller and the window goes
  // first.
  auto* answer = new Answer;
  QPointer<Answer> waiting(answer);
  // Connected by name, because the signal is declared in the sheet's QML and has no C++ member to
  // point to.
  QObject::connect(made, SIGNAL(answered(QVariant)), answer, SLOT(answered(QVariant)));
  QObject::connect(made, &QObject::destroyed, answer, &Answer::gone);
  QObject::connect(caller.data(), &QObject::destroyed, answer, &Answer::gone);
  QObject::connect(window.data(), &QObject::destroyed, answer, &Answer::gone);
  QMetaObject::invokeMethod(made, "open");

  // A sheet can answer while it opens; `ended` has then already been sent, and waiting for it
  // would never finish.
  if (!answer->finished) co_await qCoro(answer, &Answer::ended);
  std::optional<QVariant> result = answer->value;
  answer->deleteLater();
  if (sheet) {
    QMetaObject::invokeMethod(sheet, "close");
    sheet->deleteLater();
  }
  // An answer is dropped when the screen that asked for it has gone.
  if (!caller) co_return std::nullopt;
  co_return result;
}

void show(QPointer<QQuickItem> caller, QString file, QVariantMap properties) {
  // Built first, because `file` is moved away in the call below.
  const QString what = QStringLiteral("showing ") + file;
  runDetached([](QPointer<QQuickItem> caller, QString file, QVariantMap properties) -> QCoro::Task<> {
    co_await open(std::move(caller), std::move(file), std::move(properties));
  }(std::move(caller), std::move(file), std::move(properties)), QPointer<DevLog>(), QStringLiteral("ui"), what);
}

}  // namespace tavrin::sheets

#include "sheets.moc"
