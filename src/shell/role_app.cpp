/*
 * Holds the table that maps device roles to role apps, the start and stop sequence shared by the
 * role apps, and the factory that makes them. A caller finds the entry of a role, derives the key
 * from it and passes both to the factory, which falls back to a placeholder page when no maker
 * delivers. Starting and stopping go through the base class, which keeps the running flag and
 * calls the hooks of the derived class.
 */
#include "shell/role_app.h"

#include "session/device_session.h"

namespace tavrin {

namespace role_table {

// Built on the first call and never changed afterwards, so the entry pointers that find() hands
// out stay valid while the program runs.
const QList<RoleEntry>& entries() {
  static const QList<RoleEntry> table = {
      {QStringLiteral("pos"), QStringLiteral("TerminalRoleApp"), QStringLiteral("pos_")},
      {QStringLiteral("mobile-till"), QStringLiteral("TerminalRoleApp"), QStringLiteral("mobiletill_")},
      {QStringLiteral("kitchen"), QStringLiteral("KdsRoleApp"), QStringLiteral("kitchen_")},
      {QStringLiteral("waiter"), QStringLiteral("WaiterRoleApp"), QStringLiteral("waiter_")},
      {QStringLiteral("status-board"), QStringLiteral("BoardRoleApp"), QStringLiteral("board_")},
      {QStringLiteral("signage"), QStringLiteral("SignageRoleApp"), QStringLiteral("signage_")},
      {QStringLiteral("kiosk"), QStringLiteral("KioskRoleApp"), QStringLiteral("kiosk_")},
  };
  return table;
}

const RoleEntry* find(const QString& role) {
  for (const RoleEntry& e : entries())
    if (e.role == role) return &e;
  return nullptr;
}

// The prefix need not repeat the role's spelling: "mobile-till" on a hub in mode "client" gives
// mobiletill_mobile-till_true_client. A change in any of the parts gives another key, and with it
// another role app.
QString keyFor(const RoleEntry& entry, bool isMaster, const QString& realtime) {
  return entry.prefix + entry.role + QLatin1Char('_') +
         (isMaster ? QLatin1String("true") : QLatin1String("false")) + QLatin1Char('_') + realtime;
}

// This list is separate from the table above: a role added there runs in a window, and is not
// lockable, until it is named here too. Text that is no known role gives false.
bool isFullScreenRole(const QString& role) {
  static const QStringList roles = {QStringLiteral("pos"),          QStringLiteral("kiosk"),
                                    QStringLiteral("kitchen"),      QStringLiteral("status-board"),
                                    QStringLiteral("signage"),      QStringLiteral("waiter")};
  return roles.contains(role);
}

}  // namespace role_table

// The session is kept by reference and must outlive the role app; the key and the entry are its
// own copies.
RoleApp::RoleApp(DeviceSession& session, QString key, RoleEntry entry, QObject* parent)
    : QObject(parent), session_(session), key_(std::move(key)), entry_(std::move(entry)) {}

RoleApp::~RoleApp() = default;

// Defined here because the conversion to QObject needs the full session class, which the header
// only declares.
QObject* RoleApp::sessionObject() const { return &session_; }

void RoleApp::start() {
  if (running_) return;
  // Set before the hook, so code run by onStart() already sees the role app as running and a
  // nested start() returns at once. An exception from the hook goes on to the caller, without the
  // signal.
  running_ = true;
  onStart();
  Q_EMIT runningChanged();
}

void RoleApp::stop() {
  if (!running_) return;
  // Cleared first, so a stop() called again from within the hook does nothing. The signal below is
  // sent even when the hook threw.
  running_ = false;
  try {
    onStop();
  } catch (...) {
    // A role app never fails towards the gate.
  }
  Q_EMIT runningChanged();
}

PlaceholderRoleApp::PlaceholderRoleApp(DeviceSession& session, QString key, RoleEntry entry, QObject* parent)
    : RoleApp(session, std::move(key), std::move(entry), parent) {}

QString PlaceholderRoleApp::title() const {
  // Tested by role and ahead of the kinds, because "mobile-till" shares the kind TerminalRoleApp
  // with "pos" and would otherwise be titled "Till".
  if (role() == QLatin1String("mobile-till")) return QStringLiteral("Mobile till");
  if (kind() == QLatin1String("TerminalRoleApp")) return QStringLiteral("Till");
  if (kind() == QLatin1String("KdsRoleApp")) return QStringLiteral("Kitchen display");
  if (kind() == QLatin1String("WaiterRoleApp")) return QStringLiteral("Waiter");
  if (kind() == QLatin1String("BoardRoleApp")) return QStringLiteral("Order-status board");
  if (kind() == QLatin1String("SignageRoleApp")) return QStringLiteral("Signage");
  if (kind() == QLatin1String("KioskRoleApp")) return QStringLiteral("Self-order kiosk");
  return kind();
}

// Goes by kind alone, so both till roles get the same text. An unlisted kind gives an empty text,
// whereas title() falls back to the kind itself.
QString PlaceholderRoleApp::purpose() const {
  if (kind() == QLatin1String("TerminalRoleApp"))
    return QStringLiteral("The till: home tiles, register, tables, orders, checkout, printing and the day report.");
  if (kind() == QLatin1String("KdsRoleApp"))
    return QStringLiteral("The kitchen display: order lanes, bump and take back, ticket ages.");
  if (kind() == QLatin1String("WaiterRoleApp"))
    return QStringLiteral("The waiter's handset: tables, rounds and orders.");
  if (kind() == QLatin1String("BoardRoleApp"))
    return QStringLiteral("The customers' order-status board.");
  if (kind() == QLatin1String("SignageRoleApp")) return QStringLiteral("The shop's signage slides.");
  if (kind() == QLatin1String("KioskRoleApp"))
    return QStringLiteral("The self-order kiosk: attract screen, menu, basket and payment.");
  return {};
}

// Never returns null: a kind without a maker, an empty maker and a maker that returns null all end
// in the placeholder. An exception from a maker is not caught here and reaches the caller.
std::unique_ptr<RoleApp> RoleAppFactory::make(DeviceSession& session, const QString& key,
                                              const RoleEntry& entry) const {
  const auto it = makers_.find(entry.kind);
  if (it != makers_.end() && it->second) {
    if (auto app = it->second(session, key, entry)) return app;
  }
  return std::make_unique<PlaceholderRoleApp>(session, key, entry);
}

}  // namespace tavrin
