/*
 * Asks staff questions by opening QML dialogs over the screen and turning their loosely typed
 * answers into C++ values. Each question builds a property map, opens its dialog through
 * sheets::openAt and waits for the answer; the yes/no questions share one dialog and one helper. A
 * dialog that gives no answer counts as "no" or as no choice, so callers go on only after a
 * definite reply. Notices take the same path but are not waited for.
 */
#include "roles/terminal/bookings/qml_booking_asks.h"

#include "core/platform/tasks.h"
#include "ui/sheets.h"

#include <QUrl>
#include <QVariantMap>

namespace tavrin::bookings {

namespace {

const QString kModule = QStringLiteral("qrc:/Tavrin/Bookings/");

QUrl ours(const char* file) { return QUrl(kModule + QString::fromLatin1(file)); }
QUrl shared(const char* file) { return QUrl(QStringLiteral("qrc:/Tavrin/Core/") + QString::fromLatin1(file)); }

// The properties of each dialog (built outside the coroutines).
QVariantMap confirmProps(const QString& title, const QString& text, const QString& no, const QString& yes, bool danger) {
  return {{QStringLiteral("title"), title},
          {QStringLiteral("text"), text},
          {QStringLiteral("cancelText"), no},
          {QStringLiteral("confirmText"), yes},
          {QStringLiteral("danger"), danger}};
}

QVariantMap tablesProps(const TablesOffer& offer) {
  return {{QStringLiteral("title"), offer.title},
          {QStringLiteral("tables"), tableTiles(offer)},
          {QStringLiteral("picked"), offer.picked}};
}

QVariantMap clockProps(const ClockChoice& start) {
  return {{QStringLiteral("hour"), start.hour}, {QStringLiteral("minute"), start.minute}};
}

QVariantMap noticeProps(const QString& text, bool error, int ms) {
  return {{QStringLiteral("text"), text}, {QStringLiteral("error"), error}, {QStringLiteral("durationMs"), ms}};
}

// Takes its arguments by value so that they live in the coroutine through the wait; the guarded
// pointer turns null if the screen is destroyed meanwhile.
QCoro::Task<bool> yes(QPointer<QQuickItem> screen, QVariantMap properties) {
  const auto answer = co_await sheets::openAt(screen, shared("ConfirmDialog.qml"), std::move(properties));
  co_return answer && answer->toBool();
}

}  // namespace

QVariantList tableTiles(const TablesOffer& offer) {
  QVariantList tiles;
  for (const TableDef& d : offer.defs) {
    const bool kept = offer.kept.contains(d.number);
    QString sub;
    // "Kept" takes the place of the seat count; a table with neither gets an empty second line.
    if (kept) sub = QStringLiteral("Kept");
    else if (d.seats) sub = QString::number(*d.seats) + QStringLiteral(" seats");
    tiles << QVariantMap{{QStringLiteral("number"), d.number}, {QStringLiteral("sub"), sub}, {QStringLiteral("kept"), kept}};
  }
  return tiles;
}

QCoro::Task<bool> QmlBookingAsks::askAnyway(QString message) {
  return yes(screen_, confirmProps(QStringLiteral("Save it anyway?"), message, QStringLiteral("Back"),
                                   QStringLiteral("Save anyway"), false));
}

QCoro::Task<bool> QmlBookingAsks::sure(QString question, QString text, QString confirm) {
  // The only yes/no question here that sets the danger flag, as it confirms harmful steps.
  return yes(screen_, confirmProps(question, text, QStringLiteral("Back"), confirm, true));
}

QCoro::Task<bool> QmlBookingAsks::giveReward(QString text) {
  return yes(screen_, confirmProps(QStringLiteral("Give the reward?"), text, QStringLiteral("Cancel"),
                                   QStringLiteral("Give reward"), false));
}

QCoro::Task<std::optional<QStringList>> QmlBookingAsks::pickTables(TablesOffer offer) {
  QPointer<QQuickItem> screen = screen_;
  const auto answer = co_await sheets::openAt(screen, ours("TablesDialog.qml"), tablesProps(offer));
  // No answer gives nullopt, while a confirmed empty selection gives an empty list; callers can
  // tell "leave it" from "no tables".
  if (!answer) co_return std::nullopt;
  QStringList picked;
  for (const QVariant& v : answer->toList()) picked << v.toString();
  co_return picked;
}

QCoro::Task<std::optional<ClockChoice>> QmlBookingAsks::pickClock(ClockChoice start) {
  QPointer<QQuickItem> screen = screen_;
  const auto answer = co_await sheets::openAt(screen, ours("ClockDialog.qml"), clockProps(start));
  if (!answer) co_return std::nullopt;
  const QVariantMap m = answer->toMap();
  bool hourOk = false, minuteOk = false;
  const int hour = m.value(QStringLiteral("hour")).toInt(&hourOk);
  const int minute = m.value(QStringLiteral("minute")).toInt(&minuteOk);
  // The flags matter because toInt() gives 0 for a missing or unreadable value, which would
  // otherwise pass as midnight. 23:59 is accepted; 24:00 is treated as no choice.
  if (!hourOk || !minuteOk || hour < 0 || hour > 23 || minute < 0 || minute > 59) co_return std::nullopt;
  co_return ClockChoice{hour, minute};
}

void QmlBookingAsks::notice(QString text, bool error, int ms) {
  // The lambda takes parameters instead of capturing: the coroutine keeps its own copies of them,
  // whereas captures would vanish with the temporary lambda while the notice is still open. A
  // failure is ignored, as no result depends on the notice.
  runDetached([](QPointer<QQuickItem> screen, QVariantMap properties) -> QCoro::Task<> {
    co_await sheets::openAt(screen, ours("BookingNotice.qml"), std::move(properties));
  }(screen_, noticeProps(text, error, ms)), [](const QString&) {});
}

}  // namespace tavrin::bookings
