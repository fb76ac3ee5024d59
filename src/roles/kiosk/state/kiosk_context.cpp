// The helpers every part of the kiosk's state shares: addresses, headers, stored lists and the runner of tasks.

#include "roles/kiosk/state/kiosk_context.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/tasks.h"
#include "session/device_session.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

namespace tavrin::kiosk {

// False without a session, so the kitchen then does not wait for payment.
bool KioskContext::payBeforeKitchen() const { return session && session->payBeforeKitchen(); }

// A missing device token is sent as an empty header value, not left out.
HttpHeaders KioskContext::headers() const {
  return HttpHeaders{{"content-type", "application/json"},
                     {"x-device-token", deviceToken.value_or(QString()).toUtf8()}};
}

// Without a session these three addresses are empty text, whereas hubServerBase gives none.
QString KioskContext::apiBase() const { return session ? session->config().apiBase() : QString(); }
QString KioskContext::writeBase() const { return session ? session->config().writeBase() : QString(); }
QString KioskContext::cloudBase() const { return session ? session->config().cloudBase() : QString(); }

std::optional<QString> KioskContext::hubServerBase() const {
  if (!session) return std::nullopt;
  const std::optional<QString> address = session->hubLink().address();
  if (!address || address->isEmpty()) return std::nullopt;
  return QStringLiteral("http://") + *address;
}

HttpRequest KioskContext::request(QByteArray method, const QString& url, const std::optional<Json>& body,
                                  int timeoutMs) const {
  HttpRequest r;
  r.method = std::move(method);
  // Strict parsing leaves a malformed address as an invalid QUrl instead of quietly repairing it.
  r.url = QUrl(url, QUrl::StrictMode);
  r.headers = headers();
  // Without a body the request's own default stays, so no JSON "null" is sent.
  if (body) r.body = QByteArray::fromStdString(body->dump());
  r.timeoutMs = timeoutMs;
  return r;
}

// For work nobody awaits. The log goes in as a QPointer, which turns null if the log is destroyed
// while the task still runs.
void KioskContext::spawn(QCoro::Task<> task, const char* what) const {
  runDetached(std::move(task), QPointer<DevLog>(&s.log), QStringLiteral("order"), QString::fromLatin1(what),
              LogLevel::warn);
}

namespace {

// The stored value decoded: JSON text is read as JSON, a value stored as JSON itself as it is.
std::optional<Json> decoded(const Json& raw) {
  // writeList stores JSON as text, so this is the usual form; text that does not parse gives none.
  if (raw.is_string()) return jr::parse(raw.get_ref<const std::string&>());
  return raw;
}

}  // namespace

// Keeps an unreadable value under a new key, so that the next write to the old key cannot destroy
// it.
void KioskContext::moveAside(std::string_view key, const QString& why) const {
  const Json* raw = s.prefs.value(key);
  if (!raw) return;
  QString stamp = s.clock.now().toString(Qt::ISODateWithMs);
  // Only digits stay, to the millisecond: a time of 09:05:07.030 ends the key in 090507030, which
  // keeps copies made at different moments apart.
  stamp.remove(QRegularExpression(QStringLiteral("[^0-9]")));
  const std::string aside = std::string(key) + ".unreadable." + stamp.toStdString();
  // Copied before the original is removed, so a stop in between cannot lose it.
  s.prefs.setJson(aside, *raw);
  s.prefs.remove(key);
  s.log.add(QStringLiteral("order"), QString::fromStdString(std::string(key)) + QStringLiteral(" could not be read — moved aside"),
            QString::fromStdString(aside) + QStringLiteral(": ") + why, LogLevel::error);
}

// Callers always get an array: a missing key gives an empty one, and so does an unreadable value
// once it is moved aside.
Json KioskContext::readList(std::string_view key) const {
  const Json* raw = s.prefs.value(key);
  if (!raw) return Json::array();
  const std::optional<Json> value = decoded(*raw);
  if (!value || !value->is_array()) {
    moveAside(key, value ? QStringLiteral("not a list") : QStringLiteral("not JSON"));
    return Json::array();
  }
  return *value;
}

void KioskContext::writeList(std::string_view key, const Json& list) const {
  // Does not wait for the disk; a caller that needs the list stored has to await the store's
  // written().
  s.prefs.setString(key, QString::fromStdString(list.dump()));
}

// None stands for both a missing and an unreadable value; only the second is moved aside and
// logged.
std::optional<Json> KioskContext::readObject(std::string_view key) const {
  const Json* raw = s.prefs.value(key);
  if (!raw) return std::nullopt;
  const std::optional<Json> value = decoded(*raw);
  if (!value || !value->is_object()) {
    moveAside(key, value ? QStringLiteral("not an object") : QStringLiteral("not JSON"));
    return std::nullopt;
  }
  return *value;
}

std::optional<Json> answerObject(const QByteArray& body) {
  // The body comes from another machine, so it is parsed under the peer limits. The view borrows
  // the bytes and needs no closing zero.
  std::optional<Json> j = jr::parse(std::string_view(body.constData(), std::size_t(body.size())), jr::kPeerLimits);
  if (!j || !j->is_object()) return std::nullopt;
  return j;
}

std::optional<QString> answerMessage(const std::optional<Json>& answer) {
  if (!answer) return std::nullopt;
  const auto it = answer->find("message");
  if (it == answer->end() || !it->is_string()) return std::nullopt;
  // Trimmed before the empty check, so a message of spaces gives none; one of 250 characters comes
  // back as its first 200.
  const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text.left(200);
}

}  // namespace tavrin::kiosk
