#pragma once
// Staff PINs: who counts as a boss, how many digits a PIN has, the PIN a member has before choosing one, the
// stored hash form and its check, and the two device API calls that change and reset a PIN.
//
// The hash salt and the two starting PINs are settings of the installation (preferences keys below). The salt's
// default is the one the cloud and the local shop backend hash with; the starting PINs have no built-in value:
// while one is unset, or not a PIN of its class's length, a member still on the starting PIN of that class cannot
// verify. Nothing here logs a PIN or a PIN hash, and no PIN or hash reaches an error text.

#include "core/domain/menu.h"

#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tavrin {

class HttpClient;
class Preferences;

class StaffPin {
 public:
  static constexpr const char* kSaltKey = "staff.pinSalt";
  static constexpr const char* kDefaultSalt = ":lirota.pqx.w3";
  static constexpr const char* kBossStartKey = "staff.startingPin.boss";
  static constexpr const char* kStaffStartKey = "staff.startingPin.staff";
  static constexpr int kBossDigits = 6;
  static constexpr int kStaffDigits = 4;
  static constexpr int kTimeoutMs = 12000;

  // --- the rules --------------------------------------------------------------------------------------------------
  // Role exactly "manager" or "owner".
  static bool isBoss(const StaffMember& member);
  // 6 for a boss, 4 otherwise.
  static int digitsFor(const StaffMember& member);
  // The member has no PIN hash of their own yet.
  static bool isDefault(const StaffMember& member) { return !member.pinHash.has_value(); }
  // SHA-256 of "<pin>:<staff id><salt>" as 64 lower-case hex digits.
  static QString hashWith(const QString& pin, const QString& staffId, const QString& salt);
  // Exactly `digits` ASCII decimal digits.
  static bool isPinText(const QString& text, int digits);

  // `writeBase`: the device API's write base at the moment of each call.
  StaffPin(const Preferences& prefs, HttpClient& http, std::function<QString()> writeBase);

  QString salt() const;
  // The starting PIN of the member's class; none while that setting is unset or malformed.
  std::optional<QString> defaultFor(const StaffMember& member) const;
  // The staff (four-digit) starting PIN; none while unset or malformed.
  std::optional<QString> staffStartingPin() const;
  QString hash(const QString& pin, const QString& staffId) const { return hashWith(pin, staffId, salt()); }
  // The PIN is the member's own (its hash equals the member's PIN hash, or, without one, the starting PIN's).
  bool verify(const StaffMember& member, const QString& pin) const;

  // --- the device API ---------------------------------------------------------------------------------------------
  // Sets the member's new PIN; the new PIN hash ("" when the answer has none). Throws SessionError with the
  // server's message (or "Could not change the PIN"), JsonError for an answer that is not JSON, HttpError when no
  // answer came.
  QCoro::Task<QString> change(QString current, QString deviceToken, QString next, QString staffId);
  // A boss puts a member back on the starting PIN; the PIN the member now has ("" when the answer has none).
  // Failures as for `change` ("Could not reset the PIN").
  QCoro::Task<QString> reset(QString deviceToken, QString managerId, QString managerPin, QString staffId);

 private:
  QCoro::Task<Json> post(QString path, Json body, QString deviceToken, QString fallback);

  const Preferences& prefs_;
  HttpClient& http_;
  std::function<QString()> writeBase_;
};

}  // namespace tavrin
