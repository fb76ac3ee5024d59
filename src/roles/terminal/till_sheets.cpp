// The clock-in code's dialog and the home screen's sign-in sheets.
#include "roles/terminal/till_sheets.h"

#include "roles/terminal/clock_qr.h"
#include "roles/terminal/terminal_role_app.h"
#include "session/device_session.h"
#include "ui/qml_services.h"
#include "ui/screen_links.h"
#include "ui/sheets.h"
#include "ui/shared_elements.h"
#include "ui/staff_gate.h"
#include "ui/staff_pin.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QVariantList>
#include <QVariantMap>

namespace tavrin {

namespace till_sheets {

namespace {

// `word` is what the sheet answers when the row is chosen, and the functions below compare against
// it literally, so a word changed here must change in their branches too.
QVariantMap row(const QString& icon, const QString& title, const QString& subtitle, const QString& word,
                const QString& tone = {}) {
  return {{QStringLiteral("icon"), icon},   {QStringLiteral("title"), title}, {QStringLiteral("subtitle"), subtitle},
          {QStringLiteral("word"), word},   {QStringLiteral("tone"), tone}};
}

// Both sheets use this same row, so both have to handle the answer "clock_qr".
QVariantMap clockRow() {
  return row(QStringLiteral("qr"), QStringLiteral("Clock In / Out (QR)"),
             QStringLiteral("1-minute QR code for staff attendance"), QStringLiteral("clock_qr"),
             QStringLiteral("primary"));
}

QVariantMap sheetProps(const QString& heading, const QVariantList& rows) {
  return {{QStringLiteral("heading"), heading}, {QStringLiteral("rows"), rows}};
}

QVariantMap clockProps(ClockQrState* state) { return {{QStringLiteral("clock"), QVariant::fromValue(state)}}; }

QVariantMap noticeProps(const QString& text) {
  return {{QStringLiteral("text"), text}, {QStringLiteral("durationMs"), 4000}};
}

// `isVisible` also takes the parents into account, so a screen inside a hidden page counts as not
// shown, just like one that was destroyed or taken out of its window.
bool stillShown(const QPointer<QQuickItem>& caller) { return caller && caller->window() && caller->isVisible(); }

}  // namespace

QString whoIsOnHeading(const QString& name, const QStringList& onShift) {
  // With one name or none on shift the heading is `name`. With "A" and "B" on shift it becomes "On
  // now: A, B", and `name` itself is not used.
  if (onShift.size() <= 1) return name;
  return QStringLiteral("On now: ") + onShift.join(QStringLiteral(", "));
}

QCoro::Task<> showClockQr(QPointer<QQuickItem> caller) {
  if (!caller) co_return;
  // The till is found through the caller's screen tree; from a screen outside the till nothing
  // opens and the task just ends.
  TerminalRoleApp* app = screen_tree::find<TerminalRoleApp>(caller, "tillApp");
  if (!app) co_return;
  const FeedServices& s = app->services().feed.feed;
  // The state lives exactly as long as the dialog is open.
  auto* state = new ClockQrState(s.http, app->session(), s.prefs, s.clock);
  QPointer<ClockQrState> alive(state);
  // The state has no parent, so C++ ownership is set explicitly to keep the QML engine from
  // collecting it while the dialog uses it. Deleting it is therefore up to the end of this
  // function.
  QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
  state->generate();
  const QUrl dialog(QString::fromLatin1(kClockDialog));
  QVariantMap props = clockProps(state);
  co_await sheets::openAt(caller, dialog, std::move(props));
  if (alive) {
    alive->close();
    // Deletion waits for the event loop, so whatever is still running as the dialog closes does
    // not lose the object under it.
    alive->deleteLater();
  }
}

QCoro::Task<> whoIsOn(SharedElements& elements, QPointer<QQuickItem> caller, QString name, QStringList onShift) {
  if (!caller) co_return;
  // The order here only sets how the rows appear; the answer is matched by its word, not by its
  // position.
  QVariantList rows{
      row(QStringLiteral("switch"), QStringLiteral("Somebody else is taking over"),
          QStringLiteral("Pick a name and put a PIN in"), QStringLiteral("switch")),
      row(QStringLiteral("pin"), QStringLiteral("Change my PIN"), QStringLiteral("The one you just used, then a new one"),
          QStringLiteral("pin")),
      clockRow(),
      row(QStringLiteral("out"), QStringLiteral("Sign ") + name + QStringLiteral(" out"), QString(),
          QStringLiteral("out"), QStringLiteral("danger"))};
  const QUrl sheet(QString::fromLatin1(kWhoIsOnSheet));
  QVariantMap props = sheetProps(whoIsOnHeading(name, onShift), rows);
  const auto answer = co_await sheets::openAt(caller, sheet, std::move(props));
  // The sheet may have been dismissed, or the screen may have changed while it was open. In either
  // case nothing further is opened.
  if (!answer || !stillShown(caller)) co_return;
  const QString word = answer->toString();
  if (word == QLatin1String("clock_qr")) {
    co_await showClockQr(caller);
  } else if (word == QLatin1String("switch")) {
    co_await staff_gate::signInShift(elements, caller);
  } else if (word == QLatin1String("out")) {
    co_await staff_gate::signOutShift(elements, caller);
  } else if (word == QLatin1String("pin")) {
    // The sheet knows the member only by name, so the roster is searched for that name, with
    // spaces around it ignored on both sides.
    QPointer<MenuRepoLink> repo = screen_tree::menuRepo(caller);
    std::optional<StaffMember> member;
    if (repo)
      for (const StaffMember& m : repo->staff())
        if (m.name.trimmed() == name.trimmed()) {
          // Copied, because the list `staff()` returned is gone after the loop.
          member = m;
          break;
        }
    // This is reached when the name is not on the roster and also when the screen tree has no menu
    // repository.
    if (!member) {
      sheets::show(caller, QStringLiteral("Notice.qml"),
                   noticeProps(name + QStringLiteral(
                                          " is not in this branch's roster any more — sign in again to change a PIN.")));
      co_return;
    }
    const QString staffId = member->id;
    // The callback keeps the id and a weak repository pointer rather than the member, so it can
    // run late; if the repository has gone, the new hash is not written.
    std::function<void(const QString&)> onNewHash = [repo, staffId](const QString& hash) {
      if (repo) repo->setPinHash(staffId, hash);
    };
    const QString token = elements.session().deviceToken();
    // The number of digits is taken from the member found above, so the PIN prompt fits that
    // member.
    const int digits = StaffPin::digitsFor(*member);
    StaffMember who = *member;
    co_await staff_gate::askStaffPin(elements, caller, token, digits, std::move(who), std::move(onNewHash), true);
  }
}

QCoro::Task<> whoIsOnSignedOut(SharedElements& elements, QPointer<QQuickItem> caller) {
  if (!caller) co_return;
  const QVariantList rows{row(QStringLiteral("in"), QStringLiteral("Sign in to Shift (PIN)"),
                              QStringLiteral("Log in as active server on this till"), QStringLiteral("signin")),
                          clockRow()};
  const QUrl sheet(QString::fromLatin1(kWhoIsOnSheet));
  QVariantMap props = sheetProps(QStringLiteral("Staff Attendance & Shifts"), rows);
  const auto answer = co_await sheets::openAt(caller, sheet, std::move(props));
  // The same rule as in `whoIsOn`: no answer, or a caller no longer shown, ends it here.
  if (!answer || !stillShown(caller)) co_return;
  const QString word = answer->toString();
  if (word == QLatin1String("signin"))
    co_await staff_gate::signInShift(elements, caller);
  else if (word == QLatin1String("clock_qr"))
    co_await showClockQr(caller);
}

}  // namespace till_sheets

TillQml::TillQml(SharedElements& elements, QQmlEngine* engine, QObject* parent)
    : QObject(parent), elements_(elements), engine_(engine) {}

// The QML engine calls this to make the singleton, because the constructor needs the shared
// elements, which are looked up from the engine.
TillQml* TillQml::create(QQmlEngine* engine, QJSEngine*) {
  return new TillQml(qml_services::elementsOf(*engine), engine);
}

namespace {

// Gives a task without a result a value that `QmlAnswer` can carry. True only says that the flow
// has ended: a dismissed sheet answers the same as a completed sign-in.
QCoro::Task<QVariant> done(QCoro::Task<> task) {
  co_await std::move(task);
  co_return QVariant(true);
}

}  // namespace

// The caller is wrapped in a weak pointer at once, since the screen may be destroyed while the
// dialog is open. The same holds for the two calls below.
QmlAnswer* TillQml::showClockQr(QQuickItem* caller) {
  return QmlAnswer::of(engine_, done(till_sheets::showClockQr(QPointer<QQuickItem>(caller))));
}

QmlAnswer* TillQml::whoIsOn(QQuickItem* caller, const QString& name, const QStringList& onShift) {
  return QmlAnswer::of(engine_, done(till_sheets::whoIsOn(elements_, QPointer<QQuickItem>(caller), name, onShift)));
}

QmlAnswer* TillQml::whoIsOnSignedOut(QQuickItem* caller) {
  return QmlAnswer::of(engine_, done(till_sheets::whoIsOnSignedOut(elements_, QPointer<QQuickItem>(caller))));
}

}  // namespace tavrin
