/*
 * Turns each question into a dialog, sheet or flow over the asking page and its result into a
 * plain answer. The simple questions share one path: build the properties, open the dialog through
 * `sheets`, wait, then unpack the returned variant into an optional or a struct. The staff and
 * manager questions go through the engine's shared elements, and the card-machine ones through
 * their own helpers. Pointers are copied from the members before the first wait, and no member may
 * be read after it, because this object may be gone by then.
 */
#include "solin/screens/card_machine_setup.h"
#include "solin/screens/solin_link.h"
#include "roles/terminal/settings/qml_settings_asks.h"

#include "core/platform/tasks.h"
#include "roles/manager/manager_entry.h"
#include "ui/qml_services.h"
#include "ui/shared_elements.h"
#include "ui/sheets.h"
#include "ui/staff_gate.h"
#include "ui/staff_pin.h"

#include <QQmlEngine>
#include <QUrl>
#include <QVariantMap>

namespace tavrin {

namespace {

const QString kModule = QStringLiteral("qrc:/Tavrin/Settings/");

// For this module's own dialogs, which go to `openAt` by full address; the shared ones go to
// `open` by file name alone.
QUrl dialog(const char* file) { return QUrl(kModule + QString::fromLatin1(file)); }

// The properties of each dialog, built outside the coroutines (docs/layout.md, "Coroutines", rule 5).
QVariantMap listProps(const QString& title, const QVariantList& entries) {
  return {{QStringLiteral("title"), title}, {QStringLiteral("entries"), entries}};
}
QVariantMap pinProps(const QString& name, int digits) {
  return {{QStringLiteral("name"), name}, {QStringLiteral("digits"), digits}};
}
QVariantMap textProps(const QString& title, const QString& hint, const QString& initial) {
  return {{QStringLiteral("title"), title}, {QStringLiteral("hint"), hint}, {QStringLiteral("initial"), initial}};
}
QVariantMap tableProps(const QVariantMap& table, const QStringList& rooms) {
  return {{QStringLiteral("table"), table}, {QStringLiteral("rooms"), rooms}};
}
QVariantMap roomsProps(const QStringList& rooms) { return {{QStringLiteral("rooms"), rooms}}; }
QVariantMap personProps(const QString& bossPin, const QString& staffPin) {
  return {{QStringLiteral("bossPin"), bossPin}, {QStringLiteral("staffPin"), staffPin}};
}
QVariantMap confirmProps(const QString& title, const QString& text, const QString& confirm) {
  return {{QStringLiteral("title"), title},
          {QStringLiteral("text"), text},
          {QStringLiteral("cancelText"), QStringLiteral("Cancel")},
          {QStringLiteral("confirmText"), confirm}};
}
QVariantMap unpairProps(QObject* session) { return {{QStringLiteral("session"), QVariant::fromValue(session)}}; }
// Stored as a plain QObject pointer, as the session is above, so the variant holds the base type
// and not the picker's own.
QVariantMap pickerProps(TerminalPicker* picker) { return {{QStringLiteral("picker"), QVariant::fromValue<QObject*>(picker)}}; }

// A key the dialog left out reads as an empty text, so callers cannot tell it from a field left
// blank.
QString field(const QVariantMap& m, const char* key) { return m.value(QString::fromLatin1(key)).toString(); }

}  // namespace

// Neither object is owned. Both are held by guarded pointers, which turn null when the page or the
// session is destroyed.
QmlSettingsAsks::QmlSettingsAsks(QQuickItem* screen, QObject* session) : screen_(screen), session_(session) {}

// Gives null when the page has gone or has no engine, so each caller checks before use. It reads
// `screen_`, so it has to be called before a wait.
SharedElements* QmlSettingsAsks::elements() const {
  QQmlEngine* engine = screen_ ? qmlEngine(screen_) : nullptr;
  return engine ? &qml_services::elementsOf(*engine) : nullptr;
}

QCoro::Task<std::optional<int>> QmlSettingsAsks::choose(QString title, QVariantList entries) {
  QPointer<QQuickItem> screen = screen_;
  const auto answer = co_await sheets::openAt(screen, dialog("ListDialog.qml"), listProps(title, entries));
  if (!answer) co_return std::nullopt;
  bool ok = false;
  const int index = answer->toInt(&ok);
  // Without this check an answer that is no number would read as 0, which is also the index of the
  // first entry.
  if (!ok) co_return std::nullopt;
  co_return index;
}

// Hands back the three entries as typed. Whether `next` and `repeat` agree is not compared here,
// so that is left to the caller.
QCoro::Task<std::optional<PinChangeAnswer>> QmlSettingsAsks::changePin(QString name, int digits) {
  QPointer<QQuickItem> screen = screen_;
  const auto answer = co_await sheets::openAt(screen, dialog("ChangePinDialog.qml"), pinProps(name, digits));
  if (!answer) co_return std::nullopt;
  const QVariantMap m = answer->toMap();
  co_return PinChangeAnswer{field(m, "current"), field(m, "next"), field(m, "repeat")};
}

QCoro::Task<std::optional<QString>> QmlSettingsAsks::sensorKey() {
  QPointer<QQuickItem> screen = screen_;
  const auto answer = co_await sheets::openAt(screen, dialog("SensorKeyDialog.qml"), QVariantMap());
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}

// A dialog closed without an answer gives none, while a confirmed empty line gives an empty text.
// Callers that need a name have to test for both, as the room rename does.
QCoro::Task<std::optional<QString>> QmlSettingsAsks::text(QString title, QString hint, QString initial) {
  QPointer<QQuickItem> screen = screen_;
  const auto answer = co_await sheets::openAt(screen, dialog("AskTextDialog.qml"), textProps(title, hint, initial));
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}

// The number and seats come back as text, not yet checked; the floor editor trims the one and
// parses the other.
QCoro::Task<std::optional<TableEditAnswer>> QmlSettingsAsks::editTable(QVariantMap table, QStringList rooms) {
  QPointer<QQuickItem> screen = screen_;
  const auto answer = co_await sheets::openAt(screen, dialog("TableEditDialog.qml"), tableProps(table, rooms));
  if (!answer) co_return std::nullopt;
  const QVariantMap m = answer->toMap();
  co_return TableEditAnswer{m.value(QStringLiteral("remove")).toBool(), field(m, "number"), field(m, "seats"),
                            field(m, "room")};
}

// Both ends of the run stay text here, and the floor editor works out the numbers between them.
QCoro::Task<std::optional<TableRunAnswer>> QmlSettingsAsks::addTables(QStringList rooms) {
  QPointer<QQuickItem> screen = screen_;
  const auto answer = co_await sheets::openAt(screen, dialog("AddTablesDialog.qml"), roomsProps(rooms));
  if (!answer) co_return std::nullopt;
  const QVariantMap m = answer->toMap();
  co_return TableRunAnswer{field(m, "from"), field(m, "to"), field(m, "seats"), field(m, "room")};
}

QCoro::Task<std::optional<NewPersonAnswer>> QmlSettingsAsks::addPerson(QString bossPin, QString staffPin) {
  QPointer<QQuickItem> screen = screen_;
  const auto answer = co_await sheets::openAt(screen, dialog("AddPersonDialog.qml"), personProps(bossPin, staffPin));
  if (!answer) co_return std::nullopt;
  const QVariantMap m = answer->toMap();
  // A missing manager mark reads as false, so the person is then added as ordinary staff.
  co_return NewPersonAnswer{field(m, "firstName"), field(m, "lastName"), m.value(QStringLiteral("manager")).toBool()};
}

QCoro::Task<bool> QmlSettingsAsks::confirm(QString title, QString text, QString confirm) {
  QPointer<QQuickItem> screen = screen_;
  const auto answer = co_await sheets::open(screen, QStringLiteral("ConfirmDialog.qml"), confirmProps(title, text, confirm));
  // Closing the dialog counts as a no, the same as Cancel, so only an explicit yes lets the caller
  // go on.
  co_return answer && answer->toBool();
}

QCoro::Task<bool> QmlSettingsAsks::confirmUnpair() {
  QPointer<QQuickItem> screen = screen_;
  QPointer<QObject> session = session_;
  // The dialog is given the session to work on, so with none left the question is not opened and
  // the answer is no.
  if (!session) co_return false;
  const auto answer = co_await sheets::open(screen, QStringLiteral("ConfirmUnpair.qml"), unpairProps(session));
  co_return answer && answer->toBool();
}

// Returns no result: a cancelled sign-in and a completed one look alike here, so the caller has to
// look at the manager session afterwards.
QCoro::Task<> QmlSettingsAsks::managerSignIn() {
  QPointer<QQuickItem> screen = screen_;
  SharedElements* shared = elements();
  QPointer<ManagerSignIn> signIn = shared ? shared->managerSignIn() : nullptr;
  if (!signIn) co_return;
  co_await signIn->signIn(screen, QStringLiteral("Manager sign in"), QStringLiteral("Sign in to manage this branch"));
}

QCoro::Task<bool> QmlSettingsAsks::askManager(QString reason) {
  QPointer<QQuickItem> screen = screen_;
  SharedElements* shared = elements();
  // With the page gone there is nobody to ask, which counts as not approved.
  if (!shared) co_return false;
  const bool approved = co_await staff_gate::askManager(*shared, screen, reason);
  co_return approved;
}

// The sheet's own result only says whether the PIN was right, so the digits are caught on the side
// through a callback and returned once it has said yes.
QCoro::Task<std::optional<QString>> QmlSettingsAsks::managerPin(StaffMember manager,
                                                                std::function<void(const QString&)> onNewHash) {
  QPointer<QQuickItem> screen = screen_;
  SharedElements* shared = elements();
  if (!shared) co_return std::nullopt;
  // Shared between this frame and the callback, so the slot lives for as long as either of them
  // still holds it.
  auto entered = std::make_shared<std::optional<QString>>();
  const QString token = shared->session().deviceToken();
  const int digits = StaffPin::digitsFor(manager);
  const auto verified = co_await staff_gate::askStaffPin(*shared, screen, token, digits, manager, std::move(onNewHash),
                                                         false, [entered](const QString& pin) { *entered = pin; });
  // Both are needed: a closed sheet gives no result, a wrong PIN gives false, and in either case
  // the caught digits are not passed on.
  if (!verified.value_or(false) || !*entered) co_return std::nullopt;
  co_return **entered;
}

QCoro::Task<> QmlSettingsAsks::managerMode() {
  QPointer<QQuickItem> screen = screen_;
  SharedElements* shared = elements();
  if (!shared) co_return;
  co_await manager_entry::openManagerMode(*shared, screen);
}

QCoro::Task<> QmlSettingsAsks::cardMachine() {
  QPointer<QQuickItem> screen = screen_;
  // Checked before the engine is looked up, since that lookup needs a live item.
  if (!screen) co_return;
  QPointer<SolinLink> link = SolinLink::of(qmlEngine(screen.data()));
  if (!link) co_return;
  co_await openSolinCardMachine(link, screen);
}

// The answer is read from the picker, not from the sheet, whose own result is ignored.
QCoro::Task<TerminalPick> QmlSettingsAsks::pickTerminal(TerminalPicker* picker) {
  QPointer<QQuickItem> screen = screen_;
  QPointer<TerminalPicker> alive(picker);
  if (!picker) co_return TerminalPick::none();
  // Started without waiting, so the sheet can open while the list is still loading. A failure here
  // goes to the log and does not end the question.
  runDetached(picker->open(), [](const QString& failure) { qWarning("The card machine list failed: %s", qPrintable(failure)); });
  co_await sheets::openAt(screen, QUrl(QStringLiteral("qrc:/Tavrin/Payments/TerminalPickerSheet.qml")), pickerProps(picker));
  // The picker belongs to the caller and may be destroyed while the sheet is up, so it is reached
  // only through the guarded pointer from here on.
  if (!alive) co_return TerminalPick::none();
  // The sheet can be dismissed with nothing picked; the picker is then closed first and its answer
  // read after that.
  if (!alive->answeredYet()) alive->close();
  co_return alive->answer();
}

}  // namespace tavrin
