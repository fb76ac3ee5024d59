/*
 * Puts the refund flow's questions on screen as QML dialogs over one page item and turns what
 * comes back into plain C++ values. A question copies the weak page pointer, waits for its sheet
 * and then reads only its own locals, so the object itself is not touched after the wait. A dialog
 * that closes without an answer becomes false, none or an empty string, depending on the question.
 * Notices and progress are started detached, and the caller goes on at once.
 */
#include "roles/terminal/refunds/qml_refund_asks.h"

#include "core/platform/tasks.h"
#include "ui/qml_services.h"
#include "ui/shared_elements.h"
#include "ui/sheets.h"
#include "ui/staff_gate.h"

#include <QQmlEngine>
#include <QUrl>
#include <QVariantMap>

namespace tavrin::refunds {

namespace {

QUrl dialog(const char* file) { return QUrl(QStringLiteral("qrc:/Tavrin/Refunds/") + QString::fromLatin1(file)); }

// The properties of each dialog, built outside the coroutines.
QVariantMap confirmProps(const QString& title, const QString& text, const QString& no, const QString& yes, bool danger) {
  return {{QStringLiteral("title"), title},   {QStringLiteral("text"), text},
          {QStringLiteral("cancelText"), no}, {QStringLiteral("confirmText"), yes},
          {QStringLiteral("danger"), danger}, {QStringLiteral("dismissable"), false}};
}
QVariantMap failureProps(const RefundFailure& f) {
  return {{QStringLiteral("title"), f.title}, {QStringLiteral("text"), f.text},
          {QStringLiteral("unconfirmed"), f.unconfirmed}};
}
QVariantMap readerProps(const ReaderRefundQuestion& q) {
  return {{QStringLiteral("title"), q.title},           {QStringLiteral("taken"), q.taken},
          {QStringLiteral("alreadyLine"), q.alreadyLine}, {QStringLiteral("amountLabel"), q.amountLabel},
          {QStringLiteral("amount"), q.amount},           {QStringLiteral("reasons"), q.reasons}};
}
QVariantMap noticeProps(const QString& text, bool failure) {
  return {{QStringLiteral("text"), text}, {QStringLiteral("failure"), failure}};
}
// The pointer is widened to `QObject*` so that QML receives it as an object; nothing here owns or
// deletes it.
QVariantMap progressProps(RefundProgress* progress) {
  return {{QStringLiteral("progress"), QVariant::fromValue<QObject*>(progress)}};
}

// Takes its arguments by value, since the coroutine's frame outlives the call that started it
// detached. The dialog's answer is dropped.
QCoro::Task<> openAndForget(QPointer<QQuickItem> screen, QUrl address, QVariantMap props) {
  co_await sheets::openAt(std::move(screen), std::move(address), std::move(props));
}

}  // namespace

// False once the page item is destroyed, taken out of its window or hidden; an item also counts as
// hidden while a parent is.
bool QmlRefundAsks::shown() const { return screen_ && screen_->window() && screen_->isVisible(); }

QCoro::Task<bool> QmlRefundAsks::confirm(QString title, QString text, QString no, QString yes, bool danger) {
  QPointer<QQuickItem> screen = screen_;
  const auto answer =
      co_await sheets::open(screen, QStringLiteral("ConfirmDialog.qml"), confirmProps(title, text, no, yes, danger));
  // No answer counts as `no`, so a page that went never agrees to the question.
  co_return answer && answer->toBool();
}

QCoro::Task<bool> QmlRefundAsks::askManager(QString reason) {
  QPointer<QQuickItem> screen = screen_;
  QQmlEngine* engine = screen ? qmlEngine(screen) : nullptr;
  // The PIN sheet needs the elements of the page's engine; with no page or no engine the approval
  // is refused.
  if (!engine) co_return false;
  const bool approved = co_await staff_gate::askManager(qml_services::elementsOf(*engine), screen, reason, true);
  co_return approved;
}

void QmlRefundAsks::notice(QString text, bool failure) {
  if (!screen_) return;
  runDetached(openAndForget(screen_, dialog("RefundNotice.qml"), noticeProps(text, failure)),
              [](const QString& why) { qWarning("A refund notice could not be shown: %s", qPrintable(why)); });
}

void QmlRefundAsks::showProgress(RefundProgress* progress) {
  // Shown over the window as it is now, so that it still closes when the page that asked has gone.
  if (!screen_ || !progress) return;
  runDetached(openAndForget(screen_, dialog("RefundProgressDialog.qml"), progressProps(progress)),
              [](const QString& why) { qWarning("The refund's progress could not be shown: %s", qPrintable(why)); });
}

QCoro::Task<std::optional<bool>> QmlRefundAsks::signature() {
  QPointer<QQuickItem> screen = screen_;
  const auto answer = co_await sheets::openAt(screen, dialog("RefundSignatureDialog.qml"), QVariantMap());
  // None is kept apart from false: false means staff said the signature does not match, none that
  // nobody answered.
  if (!answer) co_return std::nullopt;
  co_return answer->toBool();
}

QCoro::Task<QString> QmlRefundAsks::failure(RefundFailure f) {
  QPointer<QQuickItem> screen = screen_;
  const auto answer = co_await sheets::openAt(screen, dialog("RefundFailureDialog.qml"), failureProps(f));
  if (!answer) co_return QString();
  co_return answer->toString();
}

QCoro::Task<std::optional<ReaderRefundAnswer>> QmlRefundAsks::readerRefund(ReaderRefundQuestion q) {
  QPointer<QQuickItem> screen = screen_;
  const auto answer = co_await sheets::openAt(screen, dialog("ReaderRefundDialog.qml"), readerProps(q));
  if (!answer) co_return std::nullopt;
  // Both texts go on as typed, and the amount is not parsed here. A key missing from the map reads
  // as an empty string.
  const QVariantMap m = answer->toMap();
  co_return ReaderRefundAnswer{m.value(QStringLiteral("amount")).toString(), m.value(QStringLiteral("reason")).toString()};
}

}  // namespace tavrin::refunds
