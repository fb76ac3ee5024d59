/*
 * Decides who may act by combining the staff list, the sheets and the manager sign-in. The
 * `staff_gate` coroutines do the work: `askManager` and `signInShift` let the user pick a person
 * and then go through `askStaffPin`, and `openManagerMode` goes through `askManager`. `StaffQml`
 * turns script values into C++ ones, runs the same coroutines and hands QML their results. Screens
 * can close during each wait, so callers are held in a `QPointer` and tested again after it.
 */
#include "ui/staff_gate.h"

#include "ui/approval_rules.h"
#include "ui/pin_sheet_state.h"
#include "ui/qml_services.h"
#include "ui/screen_links.h"
#include "ui/shared_elements.h"
#include "ui/sheets.h"
#include "ui/staff_pin.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QVariantList>
#include <QVariantMap>

namespace tavrin {

namespace staff_gate {

namespace {

// Without a menu repository the list is empty, which `askManager` treats as having nobody to
// approve and `signInShift` as a branch without staff.
QList<StaffMember> staffOf(QQuickItem* caller) {
  MenuRepoLink* repo = screen_tree::menuRepo(caller);
  return repo ? repo->staff() : QList<StaffMember>{};
}

// Stores a new PIN hash in the staff list of the caller's menu repository, if it is still there.
std::function<void(const QString&)> storeHashIn(QQuickItem* caller, const QString& staffId) {
  // Looked up now, while the caller is there. The returned function runs later, so it holds the
  // repository weakly.
  QPointer<MenuRepoLink> repo = screen_tree::menuRepo(caller);
  return [repo, staffId](const QString& hash) {
    if (repo) repo->setPinHash(staffId, hash);
  };
}

QVariantMap personRow(const StaffMember& m) {
  return {{QStringLiteral("name"), m.name},
          {QStringLiteral("role"), m.role},
          {QStringLiteral("initial"), approval::initialOf(m.name)}};
}

// The sheets' properties, built outside the coroutines (docs/layout.md, "Coroutines", rule 5).
QVariantMap pinProps(PinSheetState* state) { return {{QStringLiteral("pin"), QVariant::fromValue(state)}}; }

// The rows keep the order of `people`, because the picker answers with a row number that callers
// use as an index into the same list.
QVariantMap pickerProps(const QString& heading, const QList<StaffMember>& people, bool withInitials) {
  QVariantList rows;
  for (const StaffMember& m : people) rows << personRow(m);
  return {{QStringLiteral("heading"), heading},
          {QStringLiteral("people"), rows},
          {QStringLiteral("withInitials"), withInitials}};
}

QVariantMap noticeProps(const QString& text) {
  return {{QStringLiteral("text"), text}, {QStringLiteral("durationMs"), 4000}};
}

QVariantMap confirmProps(const approval::SignOutQuestion& q) {
  return {{QStringLiteral("title"), q.title},
          {QStringLiteral("text"), q.text},
          {QStringLiteral("cancelText"), QStringLiteral("Stay signed in")},
          {QStringLiteral("confirmText"), QStringLiteral("Sign out")}};
}

const QString kPinSheet = QStringLiteral("PinSheet.qml");
const QString kPicker = QStringLiteral("PeoplePicker.qml");
const QString kNotice = QStringLiteral("Notice.qml");
const QString kConfirm = QStringLiteral("ConfirmDialog.qml");
const QString kNoStaff = QStringLiteral("No staff on this branch yet — add them in Settings.");
const QString kWhoIsOn = QStringLiteral("Who is on?");
const QString kSignInTitle = QStringLiteral("Manager sign in");
const QString kSignInSubtitle = QStringLiteral("Sign in to manage this branch");

}  // namespace

QCoro::Task<std::optional<bool>> askStaffPin(SharedElements& elements, QPointer<QQuickItem> caller,
                                             QString deviceToken, int digits, StaffMember member,
                                             std::function<void(const QString&)> onNewHash, bool change,
                                             std::function<void(const QString&)> onVerified) {
  if (!caller) co_return std::nullopt;
  PinSheetState::Params params{std::move(member), std::move(deviceToken), digits, change, std::move(onNewHash),
                               std::move(onVerified)};
  // The state lives exactly as long as the sheet is open.
  auto* state = new PinSheetState(elements.staffPin(), std::move(params));
  QPointer<PinSheetState> alive(state);
  // The state is handed to QML as a property; C++ ownership keeps the garbage collector from
  // deleting it while the sheet uses it.
  QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
  const auto answer =
      co_await sheets::open(caller, kPinSheet, pinProps(state));
  // Queued after `sheets::open` has queued the deletion of a sheet that still exists, so the sheet
  // goes before the state it reads.
  if (alive) alive->deleteLater();
  if (!answer || !caller) co_return std::nullopt;
  // An answer of false counts as a dismissal, so the result is true or none and never false.
  if (answer->toBool()) co_return true;
  co_return std::nullopt;
}

QString onShiftName(QQuickItem* caller) {
  TableStoreLink* tables = screen_tree::tableStore(caller);
  return tables ? tables->currentStaff().value_or(QString()) : QString();
}

// Makes the same check that `askManager` starts with, with `always` as false, but opens no sheet,
// so it can answer at once.
bool managerOnShift(SharedElements& elements, QQuickItem* caller) {
  const ManagerSignIn* manager = elements.managerSignIn();
  return approval::atHand(manager && manager->signedIn(), onShiftName(caller), staffOf(caller), false);
}

// Works in three steps: approval that is already at hand, then the PIN of a boss from the staff
// list, then the manager sign-in when the list has no boss. A failed or dismissed PIN gives false
// and does not go on to the sign-in.
QCoro::Task<bool> askManager(SharedElements& elements, QPointer<QQuickItem> caller, QString title, bool always) {
  if (!caller) co_return false;
  // Held weakly because it is used again after the waits below.
  QPointer<ManagerSignIn> manager = elements.managerSignIn();
  const QList<StaffMember> staff = staffOf(caller);
  if (approval::atHand(manager && manager->signedIn(), onShiftName(caller), staff, always)) co_return true;

  const QList<StaffMember> bosses = approval::bossesOf(staff);
  if (!bosses.isEmpty()) {
    // A single boss is not worth a picker, so the PIN sheet opens for them directly.
    StaffMember boss = bosses.first();
    if (bosses.size() > 1) {
      const auto picked = co_await sheets::open(caller, kPicker, pickerProps(title, bosses, false));
      if (!picked || !caller) co_return false;
      bool ok = false;
      const int index = picked->toInt(&ok);
      // With three bosses the rows 0 to 2 pass; -1, 3 or an answer that is no number means no
      // approval.
      if (!ok || index < 0 || index >= bosses.size()) co_return false;
      boss = bosses[index];
    }
    if (!caller) co_return false;
    // Read after the picker has closed, so a token that changed in the meantime is the one used.
    const QString token = elements.session().deviceToken();
    const int digits = StaffPin::digitsFor(boss);
    auto onNewHash = storeHashIn(caller, boss.id);
    const auto verified = co_await askStaffPin(elements, caller, token, digits, boss, std::move(onNewHash));
    // None and false both become false, and so does a verified PIN whose screen has gone.
    co_return verified.value_or(false) && caller;
  }

  // Nobody on the staff list can approve: a manager signs in instead.
  if (!manager) co_return false;
  co_await manager->signIn(caller, kSignInTitle, kSignInSubtitle);
  // Both can go during the sign-in, so `manager` has to be tested before it is read.
  if (!caller || !manager) co_return false;
  co_return manager->signedIn();
}

// Goes from the picker to the PIN sheet, and changes the table store only after the PIN was
// verified. An empty result therefore means that the staff on shift were left as they were.
QCoro::Task<std::optional<QString>> signInShift(SharedElements& elements, QPointer<QQuickItem> caller) {
  if (!caller) co_return std::nullopt;
  const QList<StaffMember> staff = staffOf(caller);
  if (staff.isEmpty()) {
    // Not waited for: the notice closes itself, and the caller gets its empty result at once.
    sheets::show(caller, kNotice, noticeProps(kNoStaff));
    co_return std::nullopt;
  }
  const auto picked = co_await sheets::open(caller, kPicker, pickerProps(kWhoIsOn, staff, true));
  if (!picked || !caller) co_return std::nullopt;
  bool ok = false;
  const int index = picked->toInt(&ok);
  if (!ok || index < 0 || index >= staff.size()) co_return std::nullopt;
  // Copied, as the member is needed again after the PIN sheet for the name on shift.
  const StaffMember member = staff[index];
  const QString token = elements.session().deviceToken();
  const auto verified = co_await askStaffPin(elements, caller, token, StaffPin::digitsFor(member), member,
                                             storeHashIn(caller, member.id));
  if (!verified.value_or(false) || !caller) co_return std::nullopt;
  // Without a table store nothing is recorded, yet the verified name is still returned.
  if (TableStoreLink* tables = screen_tree::tableStore(caller)) tables->setStaff(member.name);
  co_return member.name;
}

// Takes the current name and the shift list before the dialog opens, so the question and the
// sign-out that follows concern the same person even if the current staff changes meanwhile.
QCoro::Task<> signOutShift(SharedElements& elements, QPointer<QQuickItem> caller) {
  if (!caller) co_return;
  QPointer<TableStoreLink> tables = screen_tree::tableStore(caller);
  const QString current = tables ? tables->currentStaff().value_or(QString()) : QString();
  const QStringList onShift = tables ? tables->onShift() : QStringList{};
  const approval::SignOutQuestion q = approval::signOutQuestion(current, onShift);
  const auto answer = co_await sheets::open(caller, kConfirm, confirmProps(q));
  // Only a clear yes signs out: a dismissal, a false answer, or a caller or table store that has
  // gone leaves the shift as it is.
  if (!answer || !answer->toBool() || !caller || !tables) co_return;
  // With a current name, that person's shift ends; without one, the current staff is just cleared.
  if (!current.isEmpty())
    tables->endShiftFor(current);
  else
    tables->setStaff(std::nullopt);
  (void)elements;
}

QCoro::Task<> openManagerMode(SharedElements& elements, QPointer<QQuickItem> caller) {
  const QString reason = QString::fromLatin1(kManagerTools);
  const bool approved = co_await askManager(elements, caller, reason);
  // The approval may have outlived the screen; the shared elements live as long as the application.
  const QPointer<ManagerSignIn> console = elements.managerSignIn();
  if (!approved || !caller || !console) co_return;
  co_await console->openConsole(caller);
}

}  // namespace staff_gate

namespace {

// Accepts a variant map or a script object that converts to one; a number, a text or a list gives
// none. Missing keys do not refuse the member: {name: "Ann"} gives a member with that name and an
// empty id and role.
std::optional<StaffMember> memberOf(const QVariant& value) {
  QVariant v = value;
  if (v.typeId() == qMetaTypeId<QJSValue>()) v = v.value<QJSValue>().toVariant();
  if (v.typeId() != QMetaType::QVariantMap) return std::nullopt;
  const QVariantMap m = v.toMap();
  StaffMember s;
  s.id = m.value(QStringLiteral("_id")).toString();
  s.name = m.value(QStringLiteral("name")).toString();
  s.role = m.value(QStringLiteral("role")).toString();
  const QVariant hash = m.value(QStringLiteral("pinHash"));
  // Set only from a text, so a missing or null "pinHash" leaves the member's hash as it was built.
  if (hash.isValid() && !hash.isNull() && hash.typeId() == QMetaType::QString) s.pinHash = hash.toString();
  return s;
}

// Wraps a script function as a C++ one, keeping its own handle to it. A missing option or a value
// that cannot be called gives an empty `std::function`, which has to be tested before it is
// called.
std::function<void(const QString&)> callbackOf(const QVariant& value) {
  if (value.typeId() != qMetaTypeId<QJSValue>()) return {};
  QJSValue fn = value.value<QJSValue>();
  if (!fn.isCallable()) return {};
  return [fn](const QString& text) mutable { fn.call({QJSValue(text)}); };
}

}  // namespace

StaffQml::StaffQml(SharedElements& elements, QQmlEngine* engine, QObject* parent)
    : QObject(parent), elements_(elements), engine_(engine) {}

StaffQml* StaffQml::create(QQmlEngine* engine, QJSEngine*) {
  // Made without a parent, because the QML engine takes ownership of the singleton that `create`
  // returns.
  return new StaffQml(qml_services::elementsOf(*engine), engine);
}

bool StaffQml::isBoss(const QVariant& member) const {
  const auto m = memberOf(member);
  return m && StaffPin::isBoss(*m);
}

int StaffQml::digitsFor(const QVariant& member) const {
  const auto m = memberOf(member);
  // A value that is no member gets the ordinary staff length, while `isBoss` and `isDefault`
  // answer false for it.
  return m ? StaffPin::digitsFor(*m) : StaffPin::kStaffDigits;
}

bool StaffQml::isDefault(const QVariant& member) const {
  const auto m = memberOf(member);
  return m && StaffPin::isDefault(*m);
}

QmlAnswer* StaffQml::askStaffPin(QQuickItem* caller, const QVariant& member, const QVariantMap& options) {
  const auto m = memberOf(member);
  if (!m) {
    // Still returns an answer object, so a script can use `then` on it for an unusable member too;
    // it resolves with an empty value and no sheet opens.
    return QmlAnswer::of(engine_, []() -> QCoro::Task<QVariant> { co_return QVariant(); }());
  }
  // With {digits: 6} the sheet asks for 6 digits; without the key the member's own length counts.
  const int digits = options.contains(QStringLiteral("digits")) ? options.value(QStringLiteral("digits")).toInt()
                                                                 : StaffPin::digitsFor(*m);
  // The lambda captures nothing and gets everything as parameters, because the lambda object is
  // gone at the end of this statement. Parameters are copied into the coroutine and survive its
  // waits; captures would not. The other methods here follow the same pattern.
  return QmlAnswer::of(engine_, [](SharedElements* elements, QPointer<QQuickItem> caller, StaffMember member, int digits, bool change,
            std::function<void(const QString&)> onNewHash,
            std::function<void(const QString&)> onVerified) -> QCoro::Task<QVariant> {
    const QString token = elements->session().deviceToken();
    const auto answer = co_await staff_gate::askStaffPin(*elements, caller, token, digits, std::move(member),
                                                         std::move(onNewHash), change, std::move(onVerified));
    // No answer becomes an invalid variant, which keeps a dismissal apart from true.
    co_return answer ? QVariant(*answer) : QVariant();
  }(&elements_, caller, *m, digits, options.value(QStringLiteral("change")).toBool(),
         callbackOf(options.value(QStringLiteral("onNewHash"))), callbackOf(options.value(QStringLiteral("onVerified")))));
}

// Resolves with a bool in each case, so a script can test the result directly.
QmlAnswer* StaffQml::askManager(QQuickItem* caller, const QString& title, bool always) {
  return QmlAnswer::of(engine_, [](SharedElements* elements, QPointer<QQuickItem> caller, QString title, bool always) -> QCoro::Task<QVariant> {
    co_return QVariant(co_await staff_gate::askManager(*elements, caller, std::move(title), always));
  }(&elements_, caller, title, always));
}

bool StaffQml::managerOnShift(QQuickItem* caller) { return staff_gate::managerOnShift(elements_, caller); }

QmlAnswer* StaffQml::signInShift(QQuickItem* caller) {
  return QmlAnswer::of(engine_, [](SharedElements* elements, QPointer<QQuickItem> caller) -> QCoro::Task<QVariant> {
    const auto name = co_await staff_gate::signInShift(*elements, caller);
    // A name becomes text and no sign-in an invalid variant, so a script can tell the two apart.
    co_return name ? QVariant(*name) : QVariant();
  }(&elements_, caller));
}

// Resolves with an empty value whether the person signed out or stayed, so the outcome has to be
// read from the table store.
QmlAnswer* StaffQml::signOutShift(QQuickItem* caller) {
  return QmlAnswer::of(engine_, [](SharedElements* elements, QPointer<QQuickItem> caller) -> QCoro::Task<QVariant> {
    co_await staff_gate::signOutShift(*elements, caller);
    co_return QVariant();
  }(&elements_, caller));
}

// Goes straight to the manager sign-in, without the staff list and PIN steps of `askManager`.
QmlAnswer* StaffQml::signInManager(QQuickItem* caller, const QString& title, const QString& subtitle) {
  const QPointer<ManagerSignIn> signIn = elements_.managerSignIn();
  const QPointer<QQuickItem> over = caller;
  return QmlAnswer::of(engine_, [](QPointer<ManagerSignIn> manager, QPointer<QQuickItem> caller, QString title,
                                   QString subtitle) -> QCoro::Task<QVariant> {
    if (!manager) co_return QVariant(false);
    co_await manager->signIn(caller, std::move(title), std::move(subtitle));
    // The result is the state after the sign-in sheet, so it is also true for a manager who was
    // signed in before.
    co_return QVariant(manager && manager->signedIn());
  }(signIn, over, title, subtitle));
}

QmlAnswer* StaffQml::openManagerMode(QQuickItem* caller) {
  const QPointer<QQuickItem> over = caller;
  return QmlAnswer::of(engine_, [](SharedElements* elements, QPointer<QQuickItem> caller) -> QCoro::Task<QVariant> {
    // Waits for the approval and the console together, so the script hears nothing until both are
    // over.
    co_await staff_gate::openManagerMode(*elements, caller);
    co_return QVariant();
  }(&elements_, over));
}

QmlAnswer* StaffQml::openManagerConsole(QQuickItem* caller) {
  const QPointer<ManagerSignIn> signIn = elements_.managerSignIn();
  const QPointer<QQuickItem> over = caller;
  return QmlAnswer::of(engine_, [](QPointer<ManagerSignIn> manager, QPointer<QQuickItem> caller) -> QCoro::Task<QVariant> {
    // Has no approval step of its own; `openManagerMode` is the way that asks first. Without a
    // manager sign-in it resolves at once.
    if (manager) co_await manager->openConsole(caller);
    co_return QVariant();
  }(signIn, over));
}

}  // namespace tavrin
