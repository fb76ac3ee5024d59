/*
 * Chooses between the home and the staff picker. The session, the table store and the menu are all
 * followed into follow(), which reads the roster again and emits gateChanged, the signal behind
 * every property here. A pick runs askFor detached; a yes goes to the table store through
 * setStaff, and showHome reads the name back from there.
 */
#include "roles/waiter/waiter_gate_state.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "roles/waiter/waiter_follow.h"
#include "session/device_session.h"
#include "tables/tables_state.h"

namespace tavrin {

WaiterGateState::WaiterGateState(DeviceSession* session, TablesState* tables, QObject* menu, Roster roster,
                                 DevLog& log, AskPin askPin, QObject* parent)
    : QObject(parent),
      session_(session),
      tables_(tables),
      menu_(menu),
      roster_(std::move(roster)),
      log_(log),
      askPin_(std::move(askPin)) {
  // The slot is looked up by its text at run time, so renaming follow() breaks these connections
  // without a compile error. A null source is skipped.
  waiter::followProperties(session, this, "follow()");
  waiter::followProperties(tables, this, "follow()");
  waiter::followProperties(menu, this, "follow()");
  if (roster_) members_ = roster_();
}

WaiterGateState::~WaiterGateState() { dispose(); }

void WaiterGateState::dispose() {
  scope_.close();
  for (QObject* source : {static_cast<QObject*>(session_.data()), static_cast<QObject*>(tables_.data()),
                          static_cast<QObject*>(menu_.data())})
    if (source) disconnect(source, nullptr, this, nullptr);
}

void WaiterGateState::follow() {
  if (roster_) members_ = roster_();
  Q_EMIT gateChanged();
}

// No session counts as no sign-in needed. When sign-in is required, a name of spaces alone, or no
// table store, keeps the picker up.
bool WaiterGateState::showHome() const {
  if (!session_ || !session_->requireSignIn()) return true;
  return tables_ && !tables_->currentStaff().value_or(QString()).trimmed().isEmpty();
}

QString WaiterGateState::badgeOf(const QString& name) {
  return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper();
}

QVariantList WaiterGateState::staff() const {
  QVariantList out;
  out.reserve(members_.size());
  for (const StaffMember& m : members_)
    out.append(QVariantMap{{QStringLiteral("name"), m.name},
                           {QStringLiteral("role"), m.role},
                           {QStringLiteral("badge"), badgeOf(m.name)}});
  return out;
}

bool WaiterGateState::rosterEmpty() const { return members_.isEmpty(); }

void WaiterGateState::pick(int row) {
  if (asking_ || row < 0 || row >= members_.size() || !askPin_) return;
  asking_ = true;
  Q_EMIT gateChanged();
  runDetached(askFor(members_[row]), &log_, QStringLiteral("waiter"), QStringLiteral("asking for a PIN"));
}

// Takes the member by value, since follow() can replace members_ while the sheet is open.
QCoro::Task<> WaiterGateState::askFor(StaffMember member) {
  std::optional<bool> answer;
  try {
    answer = co_await scope_(askPin_(screen_, member));
  } catch (const std::exception& e) {
    log_.add(QStringLiteral("waiter"), QStringLiteral("the PIN sheet failed"), QString::fromUtf8(e.what()),
             LogLevel::warn);
  }
  // Reached after a failed sheet too: the answer is then still empty, which counts as a refusal,
  // and the picker takes taps again.
  asking_ = false;
  if (answer.value_or(false) && tables_) tables_->setStaff(member.name);
  Q_EMIT gateChanged();
}

}  // namespace tavrin
