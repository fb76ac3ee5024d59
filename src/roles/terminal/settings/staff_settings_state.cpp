/*
 * Lists the shop's people from the menu repo, adds new ones and puts PINs back. Both changes take
 * the same path: the invokable checks the context and busy_, then starts a coroutine that asks its
 * questions first and raises busy_ only when it is ready to send. After an addition the menu is
 * fetched again; after a reset the member's hash is cleared in place. The context may be missing
 * before the page is attached, so the getters and invokables check for it, while addNow and
 * resetPinNow expect it to be there.
 */
#include "roles/terminal/settings/staff_settings_state.h"

#include "core/platform/tasks.h"
#include "roles/manager/manager_session.h"
#include "roles/terminal/settings/settings_rules.h"
#include "services/menu_repo.h"
#include "session/device_session.h"
#include "ui/screen_links.h"
#include "ui/staff_pin.h"

#include <QVariantMap>

namespace tavrin {

namespace {

const QString kApostrophe = QStringLiteral("’");

Json accountOf(const NewPersonAnswer& a) {
  Json j = Json::object();
  j["firstName"] = jr::ss(a.firstName.trimmed());
  j["lastName"] = jr::ss(a.lastName.trimmed());
  j["role"] = a.manager ? "manager" : "staff";
  j["password"] = jr::ss(settings_rules::randomPassword(16));
  return j;
}

QVariantMap nameEntry(const QString& name) { return {{QStringLiteral("label"), name}, {QStringLiteral("current"), false}}; }

StaffMember withRole(const char* role) {
  // A blank person with only the role set, so startingPinOf can name a role's PIN before the
  // person exists.
  StaffMember m;
  m.role = QString::fromLatin1(role);
  return m;
}

}  // namespace

StaffSettingsState::StaffSettingsState(QObject* parent) : SettingsPageState(parent) {}

StaffSettingsState::~StaffSettingsState() = default;

void StaffSettingsState::onAttached() {
  if (MenuRepo* menu = context()->s().menu) connect(menu, &MenuRepo::changed, this, &StaffSettingsState::changed);
  // A roster read before this point was empty for want of a context, so it has to be read again.
  Q_EMIT changed();
}

void StaffSettingsState::run(QCoro::Task<> task, const QString& what) {
  runDetached(std::move(task), &context()->s().log, QStringLiteral("settings"), what);
}

void StaffSettingsState::setBusy(bool on) {
  if (busy_ == on) return;
  busy_ = on;
  Q_EMIT changed();
}

QString StaffSettingsState::startingPinOf(const StaffMember& member) const {
  const StaffPin* pins = context() ? context()->s().pins : nullptr;
  const std::optional<QString> pin = pins ? pins->defaultFor(member) : std::nullopt;
  // Without a context, a pin service or a default for this member, these words fill the gap, and
  // the question still reads well: "It goes back to the starting PIN."
  return pin.value_or(QStringLiteral("the starting PIN"));
}

QVariantList StaffSettingsState::roster() const {
  QVariantList out;
  const MenuRepo* menu = context() ? context()->s().menu.data() : nullptr;
  if (!menu) return out;
  for (const StaffMember& m : menu->staff())
    out << QVariantMap{{QStringLiteral("id"), m.id},
                       {QStringLiteral("name"), m.name},
                       {QStringLiteral("badge"), settings_rules::badgeOf(m.name)},
                       {QStringLiteral("line"), settings_rules::personLine(m.role, m.pinHash.has_value())},
                       {QStringLiteral("canReset"), m.pinHash.has_value()}};
  return out;
}

void StaffSettingsState::refresh() {
  if (!context()) return;
  QPointer<MenuRepo> menu = context()->s().menu;
  if (menu) run(menu->forceRefresh(), QStringLiteral("staff list"));
}

void StaffSettingsState::add() {
  if (context() && !busy_) run(addNow(), QStringLiteral("new member"));
}

QCoro::Task<> StaffSettingsState::addNow() {
  if (!context()->needManager()) co_return;
  SettingsAsks* asks = context()->asks();
  if (!asks) co_return;
  const QString bossPin = startingPinOf(withRole("manager"));
  const QString staffPin = startingPinOf(withRole("staff"));
  const auto answer = co_await scope_(asks->addPerson(bossPin, staffPin));
  // A first name of spaces alone counts as empty and stops here, while the last name may be left
  // blank.
  if (!answer || answer->firstName.trimmed().isEmpty()) co_return;
  QPointer<ManagerSession> manager = context()->s().manager;
  QPointer<MenuRepo> menu = context()->s().menu;
  if (!manager) co_return;
  setBusy(true);
  try {
    co_await scope_(manager->send(QStringLiteral("POST"), QStringLiteral("/api/admin/staff"), accountOf(*answer)));
    // The roster is read from the menu, so the new person appears only after this.
    if (menu) co_await scope_(menu->forceRefresh());
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    context()->sayError(SettingsContext::failureText(std::current_exception()));
  }
  setBusy(false);
}

void StaffSettingsState::resetPin(const QString& staffId) {
  if (context() && !busy_) run(resetPinNow(staffId), QStringLiteral("PIN reset"));
}

// The id is taken by value because the coroutine outlives the call that started it, and a
// reference could dangle after the first wait.
QCoro::Task<> StaffSettingsState::resetPinNow(QString staffId) {
  const SettingsServices& s = context()->s();
  QPointer<MenuRepo> menu = s.menu;
  StaffPin* pins = s.pins;
  SettingsAsks* asks = context()->asks();
  if (!menu || !pins || !asks) co_return;
  const QList<StaffMember> staff = menu->staff();
  std::optional<StaffMember> member;
  for (const StaffMember& m : staff)
    if (m.id == staffId) member = m;
  // Ends quietly when the id is no longer on the roster.
  if (!member) co_return;
  const QString startingPin = startingPinOf(*member);
  const QString title = QStringLiteral("Reset ") + member->name + kApostrophe + QStringLiteral("s PIN?");
  const QString text = QStringLiteral("It goes back to ") + startingPin + QStringLiteral(". ") + member->name +
                       QStringLiteral(" changes it at the pad the next time they sign in.");
  const bool yes = co_await scope_(asks->confirm(title, text, QStringLiteral("Reset")));
  if (!yes) co_return;

  // Nobody approves their own reset. With managers A and B, resetting A leaves B alone and no
  // question is asked; with A, B and C, the user picks between B and C.
  QList<StaffMember> approvers;
  for (const StaffMember& m : staff)
    if (StaffPin::isBoss(m) && m.id != member->id) approvers << m;
  if (approvers.isEmpty()) {
    context()->say(QStringLiteral("Nobody else on the roster is a manager."), kNoticeMs);
    co_return;
  }
  StaffMember approver = approvers.first();
  asks = context()->asks();
  if (!asks) co_return;
  if (approvers.size() > 1) {
    QVariantList entries;
    for (const StaffMember& m : approvers) entries << nameEntry(m.name);
    const auto picked = co_await scope_(asks->choose(QStringLiteral("Which manager?"), entries));
    if (!picked || *picked < 0 || *picked >= approvers.size()) co_return;
    approver = approvers[*picked];
    // Fetched anew after each question, as the earlier pointer may not hold after a wait.
    asks = context()->asks();
    if (!asks) co_return;
  }
  QPointer<MenuRepoLink> link = s.menuLink;
  const QString approverId = approver.id;
  // Stores a new hash for the approver, should the sheet report one, through the link if it is
  // there and otherwise in the menu. It holds weak pointers and its own copy of the id, not this
  // object, so it can still be called after the screen has gone.
  auto onNewHash = [link, menu, approverId](const QString& hash) {
    if (link)
      link->setPinHash(approverId, hash);
    else if (menu)
      menu->setPinHash(approverId, hash);
  };
  const std::optional<QString> pin = co_await scope_(asks->managerPin(approver, onNewHash));
  if (!pin) co_return;

  setBusy(true);
  const QString token = context()->s().session.fields().deviceToken.value_or(QString());
  try {
    const QString now = co_await scope_(pins->reset(token, approverId, *pin, member->id));
    // Cleared only after the reset went through; a call that throws leaves the roster as it was.
    if (menu) menu->setPinHash(member->id, std::nullopt);
    // The PIN named in the answer goes first; an empty answer falls back to the text shown in the
    // question.
    const QString shown = now.isEmpty() ? startingPin : now;
    context()->say(member->name + kApostrophe + QStringLiteral("s PIN is ") + shown +
                       QStringLiteral(" again — they change it when they next sign in."),
                   kNoticeMs);
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    const QString text = SettingsContext::failureText(std::current_exception());
    // The failure may come without words, and an empty notice would tell the user nothing.
    context()->sayError(text.isEmpty() ? QStringLiteral("Could not reset the PIN") : text);
  }
  setBusy(false);
}

}  // namespace tavrin
