/*
 * Checks staff PINs on the device and sends PIN changes to the device API. The check hashes the
 * typed PIN with the member's id and compares it with the member's stored hash or, without one,
 * with the hash of the starting PIN kept in preferences. Changing and resetting share one POST
 * helper, which turns a refusal into a SessionError. Neither call updates the member record here:
 * the caller gets the new hash or PIN back and has to store it.
 */
#include "ui/staff_pin.h"

#include "core/platform/preferences.h"
#include "net/http_client.h"
#include "session/device_session.h"
#include "session/json_of.h"

#include <QCryptographicHash>
#include <QUrl>

namespace tavrin {

bool StaffPin::isBoss(const StaffMember& member) {
  return member.role == QLatin1String("manager") || member.role == QLatin1String("owner");
}

int StaffPin::digitsFor(const StaffMember& member) { return isBoss(member) ? kBossDigits : kStaffDigits; }

QString StaffPin::hashWith(const QString& pin, const QString& staffId, const QString& salt) {
  // The salt follows the id with no separator: PIN 1234, id "7" and salt "x" hash the text
  // "1234:7x". Any change to this layout stops existing hashes from matching.
  const QByteArray text = (pin + QLatin1Char(':') + staffId + salt).toUtf8();
  return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

bool StaffPin::isPinText(const QString& text, int digits) {
  if (digits <= 0 || text.size() != digits) return false;
  // A plain range test is used because QChar::isDigit also accepts the decimal digits of other
  // scripts.
  for (const QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

StaffPin::StaffPin(const Preferences& prefs, HttpClient& http, std::function<QString()> writeBase)
    : prefs_(prefs), http_(http), writeBase_(std::move(writeBase)) {}

QString StaffPin::salt() const {
  // Read at each call, so a changed setting counts from the next hash on.
  return prefs_.getString(kSaltKey).value_or(QString::fromLatin1(kDefaultSalt));
}

std::optional<QString> StaffPin::defaultFor(const StaffMember& member) const {
  const bool boss = isBoss(member);
  auto pin = prefs_.getString(boss ? kBossStartKey : kStaffStartKey);
  // The length goes by class: a four-digit value in the boss setting gives no PIN at all.
  if (!pin || !isPinText(*pin, boss ? kBossDigits : kStaffDigits)) return std::nullopt;
  return pin;
}

std::optional<QString> StaffPin::staffStartingPin() const {
  auto pin = prefs_.getString(kStaffStartKey);
  if (!pin || !isPinText(*pin, kStaffDigits)) return std::nullopt;
  return pin;
}

bool StaffPin::verify(const StaffMember& member, const QString& pin) const {
  QString expected;
  // A member with a hash of their own is never checked against the starting PIN.
  if (member.pinHash) {
    expected = *member.pinHash;
  } else {
    const auto start = defaultFor(member);
    if (!start) return false;
    expected = hash(*start, member.id);
  }
  return !expected.isEmpty() && hash(pin, member.id) == expected;
}

// The parameters are taken by value because the coroutine can suspend, and its frame must own them
// until it resumes.
QCoro::Task<Json> StaffPin::post(QString path, Json body, QString deviceToken, QString fallback) {
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(writeBase_() + path);
  request.headers = {{"content-type", "application/json"}, {"x-device-token", deviceToken.toUtf8()}};
  request.body = QByteArray::fromStdString(body.dump());
  request.timeoutMs = kTimeoutMs;
  const HttpResponse response = co_await http_.send(std::move(request));
  // The body is read before the status: an answer that is not JSON fails whatever its status.
  Json answer = jsonOf(response);
  // Only 200 counts as success; a 201 with a valid JSON body throws too.
  if (response.status != 200) throw SessionError(messageOf(response, fallback));
  co_return answer;
}

namespace {

QString staffPath(const QString& staffId, const char* tail) {
  // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb".
  return QStringLiteral("/api/device/staff/") + QString::fromLatin1(QUrl::toPercentEncoding(staffId)) +
         QLatin1String(tail);
}

QString textMember(const Json& answer, std::string_view key) {
  if (!answer.is_object()) return {};
  return jr::textOr(answer, {key});
}

}  // namespace

QCoro::Task<QString> StaffPin::change(QString current, QString deviceToken, QString next, QString staffId) {
  Json body = Json::object();
  body["current"] = current.toStdString();
  body["next"] = next.toStdString();
  const Json answer = co_await post(staffPath(staffId, "/pin"), std::move(body), std::move(deviceToken),
                                    QStringLiteral("Could not change the PIN"));
  co_return textMember(answer, "pinHash");
}

QCoro::Task<QString> StaffPin::reset(QString deviceToken, QString managerId, QString managerPin, QString staffId) {
  Json body = Json::object();
  body["managerId"] = managerId.toStdString();
  body["managerPin"] = managerPin.toStdString();
  const Json answer = co_await post(staffPath(staffId, "/pin/reset"), std::move(body), std::move(deviceToken),
                                    QStringLiteral("Could not reset the PIN"));
  co_return textMember(answer, "pin");
}

}  // namespace tavrin
