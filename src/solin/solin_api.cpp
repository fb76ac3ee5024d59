/*
 * Talks to the account service over HTTP. Each public method builds a `Call`, `send` or
 * `sendForJson` resolves its address, `exchange` carries it out, and a small coroutine such as
 * `authFrom` turns the answer into the caller's type. Failures of the exchange, answers outside
 * 200 to 299 and answers lacking a needed part are thrown as `SolinApiException`, whose message is
 * meant for the screen. Nothing is sent again from here.
 */
#include "solin/solin_api.h"

#include "net/zone_client.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <cmath>

namespace tavrin {

namespace {

const QString kTooLong =
    QStringLiteral("Tavrin took too long to answer. Check the internet connection and try again.");
const QString kUnreachable = QStringLiteral("Could not reach Tavrin. Check the internet connection and try again.");
const QString kNoAccount = QStringLiteral("The server did not send the account back. Please try again.");
const QString kNoRegistration = QStringLiteral("The server did not start the registration. Please try again.");
const QString kNoBackupAnswer = QStringLiteral("The server did not answer the backup. It goes again next time.");
// Answers nest a few levels at most; a deeper one is not the service's.
constexpr int kDeepestAnswer = 32;

// These three carry status 0 instead of an HTTP status; callers tell them apart by the code.
SolinApiException timedOut() { return SolinApiException(kTooLong, QStringLiteral("timeout"), 0); }
SolinApiException unreachable() { return SolinApiException(kUnreachable, QStringLiteral("network"), 0); }
SolinApiException badResponse(const QString& message) {
  return SolinApiException(message, QStringLiteral("bad_response"), 0);
}

// A body as JSON: nothing when it is empty, too deep, or not JSON (malformed UTF-8 is replaced, not refused).
std::optional<Json> jsonOf(const QByteArray& body) {
  // The depth is measured before parsing, so a body nested deeper than 32 levels does not reach
  // the parser.
  if (body.isEmpty() || jr::nestingDepth(body, kDeepestAnswer + 1) > kDeepestAnswer) return std::nullopt;
  return jr::parse(QString::fromUtf8(body).toStdString());
}

QString textAt(const Json& m, std::string_view key) {
  const Json* v = jr::field(m, key);
  return v ? jr::textOf(*v) : QString();
}

// A whole number of seconds as the service wrote it, cut to what anyone would wait.
std::optional<int> secondsOf(const Json& v) {
  // Takes a number or a text holding one and drops the fraction: 12.9 and "12.9" both give 12, and
  // -3 gives 0. Other kinds give nothing.
  double n = 0;
  if (v.is_number()) {
    n = v.get<double>();
  } else if (v.is_string()) {
    bool ok = false;
    n = QString::fromStdString(v.get<std::string>()).trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(n)) return std::nullopt;
  return int(std::trunc(std::clamp(n, 0.0, double(SolinApi::kLongestRetryAfterSec))));
}

// The failure of an answer outside 200..299.
SolinApiException refusal(int status, const QByteArray& body) {
  // The service's own sentence is used when there is one. An HTML page with status 500 ends
  // instead as "Something went wrong on our side (500)", with an empty code and no retry time.
  if (auto json = jsonOf(body); json && json->is_object()) {
    // An error that is a list or a map is no sentence for the screen.
    const Json* e = jr::field(*json, "error");
    const QString error = e && !e->is_structured() ? jr::textOf(*e).trimmed() : QString();
    if (!error.isEmpty()) {
      std::optional<int> retry;
      if (const Json* r = jr::field(*json, "retryAfterSec")) retry = secondsOf(*r);
      return SolinApiException(error, textAt(*json, "code"), status, retry);
    }
  }
  return SolinApiException(
      QStringLiteral("Something went wrong on our side (%1). Please try again.").arg(status), QString(), status);
}

// One exchange: the head within the time-out, then the whole body within it again, at most `largest` bytes.
QCoro::Task<SolinApi::Answer> exchange(QPointer<ZoneClient> http, QUrl url, SolinApi::Call c) {
  // The parameters are taken by value and so live in the coroutine's frame for the whole exchange,
  // whatever becomes of the caller.
  HttpRequest request;
  request.method = c.method;
  request.url = url;
  request.headers.append({QByteArrayLiteral("accept"), c.accept});
  if (!c.contentType.isEmpty()) request.headers.append({QByteArrayLiteral("content-type"), c.contentType});
  // Registration, sign-in and password reset pass no token, and their requests go without this
  // header.
  if (!c.token.isEmpty())
    request.headers.append({QByteArrayLiteral("authorization"), QByteArrayLiteral("Bearer ") + c.token.toUtf8()});
  request.body = std::move(c.body);
  request.timeoutMs = c.timeoutMs;

  std::unique_ptr<HttpStream> stream;
  bool late = false;
  bool failed = false;
  try {
    // Thrown inside the `try` so that a client that has gone takes the same way out as a
    // connection that fails.
    if (!http) throw HttpError("no client");
    auto opening = http->stream(std::move(request));
    stream = co_await std::move(opening);
  } catch (const HttpError& e) {
    late = e.timedOut();
    failed = true;
  } catch (const std::exception&) {
    failed = true;
  }
  if (late) throw timedOut();
  if (failed || !stream) throw unreachable();

  HttpStream* s = stream.get();
  // Declared after `stream`, `late` and `s`, so it is destroyed before them and its callback
  // cannot meet a stream that has gone. The body gets the full time again: with a limit of 1000
  // ms, head and body together may take almost 2000 ms.
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [&late, s] {
    late = true;
    s->cancel();
  });
  deadline.start(c.timeoutMs);
  QByteArray body;
  bool tooLarge = false;
  try {
    for (;;) {
      std::optional<QByteArray> piece = co_await s->next();
      if (!piece) break;
      body += *piece;
      // Checked after each piece, so memory use goes past the limit by one piece at most. The
      // limit holds for the body of a refusal too.
      if (body.size() > c.largest) {
        tooLarge = true;
        s->cancel();
        break;
      }
    }
  } catch (const std::exception&) {
    failed = true;
  }
  deadline.stop();
  // Comes before `failed`, since cancelling the stream may itself end the loop with an exception;
  // the user should read about the time-out, not about the connection.
  if (late) throw timedOut();
  if (failed || tooLarge) throw unreachable();

  SolinApi::Answer answer;
  answer.status = s->status();
  // Judged only after the whole body is in, because the service's sentence and code are read from
  // it.
  if (answer.status < 200 || answer.status > 299) throw refusal(answer.status, body);
  answer.backupAt = s->header("x-backup-at");
  answer.body = std::move(body);
  co_return answer;
}

// A JSON answer's object; an empty object for an empty body, one that does not decode, or one that is no object.
Json objectOf(const QByteArray& body) {
  auto json = jsonOf(body);
  return json && json->is_object() ? std::move(*json) : Json::object();
}

SolinAuth authOf(const Json& answer) {
  SolinAuth auth;
  auth.token = textAt(answer, "token");
  const Json* account = jr::field(answer, "account");
  // An answer with status 200 but without a token or an account object is a failure: a session
  // could not be opened with half of it. The Dojo ids may be absent.
  if (auth.token.isEmpty() || !account || !account->is_object()) throw badResponse(kNoAccount);
  auth.account = SolinAccount::fromJson(*account);
  auth.dojoIds = DojoIds::fromAnswer(answer);
  return auth;
}

QCoro::Task<Json> sendJson(QPointer<ZoneClient> http, QUrl url, SolinApi::Call c) {
  auto sending = exchange(http, url, std::move(c));
  const SolinApi::Answer answer = co_await std::move(sending);
  co_return objectOf(answer.body);
}

std::string u8(const QString& s) { return s.toStdString(); }

}  // namespace

// The base is initialised before the members, so `message` is copied into it before being moved
// from.
SolinApiException::SolinApiException(QString message, QString code, int status, std::optional<int> retryAfterSec)
    : std::runtime_error(message.toStdString()),
      message_(std::move(message)),
      code_(std::move(code)),
      status_(status),
      retryAfterSec_(retryAfterSec) {}

SolinBackupAnswer SolinBackupAnswer::fromJson(const Json& answer) {
  SolinBackupAnswer a;
  // A notice of blanks only counts as none.
  if (const QString notice = textAt(answer, "notice").trimmed(); !notice.isEmpty()) a.notice = notice;
  a.dojoIds = DojoIds::fromAnswer(answer);
  if (const Json* account = jr::field(answer, "account"); account && account->is_object())
    a.account = SolinAccount::fromJson(*account);
  if (const Json* missing = jr::field(answer, "missingPhotos"); missing && missing->is_array())
    for (const Json& name : *missing) a.missingPhotos << jr::textOf(name);
  return a;
}

// `base` is kept as a function and asked at each request, so a changed address takes effect with
// the next call and needs no new client.
SolinApi::SolinApi(ZoneClient& http, std::function<QString()> base, Options options)
    : http_(&http), base_(std::move(base)), options_(options) {}

// Starts each call with the ordinary time-out and the JSON size limit; the backup and photo
// methods then raise what they need.
SolinApi::Call SolinApi::call(const char* method, QString path, QString token) const {
  Call c;
  c.method = method;
  c.path = std::move(path);
  c.token = std::move(token);
  c.timeoutMs = options_.timeoutMs;
  c.largest = options_.largestJson;
  return c;
}

SolinApi::Call SolinApi::jsonCall(const char* method, QString path, const Json& body, QString token) const {
  Call c = call(method, std::move(path), std::move(token));
  c.body = QByteArray::fromStdString(body.dump());
  c.contentType = "application/json";
  return c;
}

namespace {

QUrl urlOf(const std::function<QString()>& base, const QString& path) {
  // Slashes at the end of the base are cut, so a base written with or without them gives the same
  // address. `path` must begin with a slash and be percent-encoded already.
  QString b = base ? base() : QString();
  while (b.endsWith(QLatin1Char('/'))) b.chop(1);
  return QUrl(b + QStringLiteral("/api/solin") + path, QUrl::StrictMode);
}

// Keeps a name within one path segment: "a/b.jpg" becomes "a%2Fb.jpg".
QString encoded(const QString& name) { return QString::fromLatin1(QUrl::toPercentEncoding(name)); }

QCoro::Task<SolinRegistration> registrationOf(QCoro::Task<Json> sent) {
  const Json answer = co_await std::move(sent);
  SolinRegistration r;
  r.registrationId = textAt(answer, "registrationId");
  // Verifying and resending both need this id, so a start without one is reported at once.
  if (r.registrationId.isEmpty()) throw badResponse(kNoRegistration);
  const Json* sms = jr::field(answer, "smsRequired");
  // A missing value, or one that is no boolean, means that no SMS code is asked for.
  r.smsRequired = sms && sms->is_boolean() && sms->get<bool>();
  co_return r;
}

QCoro::Task<SolinAuth> authFrom(QCoro::Task<Json> sent) {
  const Json answer = co_await std::move(sent);
  co_return authOf(answer);
}

QCoro::Task<int> secondsFrom(QCoro::Task<Json> sent) {
  const Json answer = co_await std::move(sent);
  const Json* r = jr::field(answer, "retryAfterSec");
  // 0 stands for an absent or unreadable time, so the caller cannot tell it from "no wait".
  co_return r ? secondsOf(*r).value_or(0) : 0;
}

QCoro::Task<QString> resetIdFrom(QCoro::Task<Json> sent) {
  const Json answer = co_await std::move(sent);
  // A missing id comes back as an empty text, not as a failure; `SolinResetState` moves on to the
  // code stage with it.
  co_return textAt(answer, "resetId");
}

// The content is dropped, but awaiting still passes a refusal or a lost connection on to the
// caller.
QCoro::Task<> nothingFrom(QCoro::Task<SolinApi::Answer> sent) { co_await std::move(sent); }

QCoro::Task<> nothingFromJson(QCoro::Task<Json> sent) { co_await std::move(sent); }

QCoro::Task<SolinAccount> accountFrom(QCoro::Task<Json> sent) {
  const Json answer = co_await std::move(sent);
  const Json* account = jr::field(answer, "account");
  if (!account || !account->is_object()) throw badResponse(kNoAccount);
  co_return SolinAccount::fromJson(*account);
}

QCoro::Task<SolinBackupAnswer> backupAnswerFrom(QCoro::Task<SolinApi::Answer> sent) {
  const SolinApi::Answer answer = co_await std::move(sent);
  auto json = jsonOf(answer.body);
  // Stricter than `objectOf`, which would make an empty object of this: a success status whose
  // body is no JSON object does not count as a confirmed backup.
  if (!json || !json->is_object()) throw badResponse(kNoBackupAnswer);
  co_return SolinBackupAnswer::fromJson(*json);
}

QCoro::Task<std::optional<SolinLatestBackup>> latestFrom(QCoro::Task<SolinApi::Answer> sent) {
  std::optional<SolinApi::Answer> answer;
  bool none = false;
  try {
    answer = co_await std::move(sent);
  } catch (const SolinApiException& e) {
    // Only the code "no_backup" means that there is nothing to restore. Other failures go on to
    // the caller, who would otherwise take a lost connection for an account without backups.
    if (e.code() != QLatin1String("no_backup")) throw;
    none = true;
  }
  if (none) co_return std::nullopt;
  SolinLatestBackup latest;
  latest.bytes = std::move(answer->body);
  // A missing or unreadable time leaves `backupAt` unset; the bytes are handed over all the same.
  if (answer->backupAt) latest.backupAt = jr::parseTime(QString::fromUtf8(answer->backupAt->trimmed()));
  co_return latest;
}

QCoro::Task<QByteArray> bytesFrom(QCoro::Task<SolinApi::Answer> sent) {
  SolinApi::Answer answer = co_await std::move(sent);
  co_return std::move(answer.body);
}

}  // namespace

// The seven parameters are all `QString` and stand in alphabetical order, not in the order of the
// body, so the compiler does not notice two swapped ones. Acceptance of the terms is sent as true
// in each call; obtaining it is up to the caller.
QCoro::Task<SolinRegistration> SolinApi::registerStart(QString businessName, QString deviceId, QString email,
                                                       QString kind, QString password, QString phone,
                                                       QString postcode) const {
  Json body = Json::object();
  body["businessName"] = u8(businessName);
  body["kind"] = u8(kind);
  body["postcode"] = u8(postcode);
  body["email"] = u8(email);
  body["phone"] = u8(phone);
  body["password"] = u8(password);
  body["acceptedTerms"] = true;
  body["deviceId"] = u8(deviceId);
  Call c = jsonCall("POST", QStringLiteral("/register/start"), body);
  return registrationOf(sendForJson(std::move(c)));
}

QCoro::Task<SolinApi::Answer> SolinApi::send(Call c) const {
  // Built before `c` is moved, as it reads `c.path`. The exchange receives copies of the client
  // pointer and the address and not `this`, so a temporary client like the one from `link_->api()`
  // may go while the request runs.
  const QUrl url = urlOf(base_, c.path);
  return exchange(http_, url, std::move(c));
}

QCoro::Task<Json> SolinApi::sendForJson(Call c) const {
  const QUrl url = urlOf(base_, c.path);
  return sendJson(http_, url, std::move(c));
}

QCoro::Task<SolinAuth> SolinApi::registerVerify(QString registrationId, QString emailCode,
                                                std::optional<QString> smsCode) const {
  Json body = Json::object();
  body["registrationId"] = u8(registrationId);
  body["emailCode"] = u8(emailCode);
  // Left out when there is no SMS code, not sent as null.
  if (smsCode) body["smsCode"] = u8(*smsCode);
  Call c = jsonCall("POST", QStringLiteral("/register/verify"), body);
  return authFrom(sendForJson(std::move(c)));
}

QCoro::Task<int> SolinApi::registerResend(QString registrationId, QString channel) const {
  Json body = Json::object();
  body["registrationId"] = u8(registrationId);
  body["channel"] = u8(channel);
  Call c = jsonCall("POST", QStringLiteral("/register/resend"), body);
  return secondsFrom(sendForJson(std::move(c)));
}

QCoro::Task<SolinAuth> SolinApi::signIn(QString email, QString password, QString deviceId) const {
  Json body = Json::object();
  body["email"] = u8(email);
  body["password"] = u8(password);
  body["deviceId"] = u8(deviceId);
  Call c = jsonCall("POST", QStringLiteral("/signin"), body);
  return authFrom(sendForJson(std::move(c)));
}

QCoro::Task<QString> SolinApi::resetStart(QString email) const {
  Json body = Json::object();
  body["email"] = u8(email);
  Call c = jsonCall("POST", QStringLiteral("/password/reset/start"), body);
  return resetIdFrom(sendForJson(std::move(c)));
}

QCoro::Task<> SolinApi::resetFinish(QString resetId, QString code, QString newPassword) const {
  Json body = Json::object();
  body["resetId"] = u8(resetId);
  body["code"] = u8(code);
  body["newPassword"] = u8(newPassword);
  Call c = jsonCall("POST", QStringLiteral("/password/reset/finish"), body);
  return nothingFromJson(sendForJson(std::move(c)));
}

QCoro::Task<SolinAccount> SolinApi::updateCards(QString token, QString cardProvider,
                                                std::optional<QString> dojoMid) const {
  Json body = Json::object();
  body["cardProvider"] = u8(cardProvider);
  // Derived from the provider so that the two fields cannot disagree: "dojo" sends true, "zettle"
  // sends false. A missing merchant id goes as an explicit null.
  body["usesDojo"] = cardProvider == QLatin1String("dojo");
  body["dojoMid"] = dojoMid ? Json(u8(*dojoMid)) : Json(nullptr);
  Call c = jsonCall("PATCH", QStringLiteral("/account"), body, std::move(token));
  return accountFrom(sendForJson(std::move(c)));
}

QCoro::Task<SolinBackupAnswer> SolinApi::backup(QString token, QByteArray bytes) const {
  Call c = call("POST", QStringLiteral("/backup"), std::move(token));
  c.body = std::move(bytes);
  c.contentType = "application/gzip";
  // Sending the backup may take long, so the longer time-out applies. The answer is a short JSON
  // object and keeps the JSON size limit.
  c.timeoutMs = options_.longTimeoutMs;
  return backupAnswerFrom(send(std::move(c)));
}

QCoro::Task<std::optional<SolinLatestBackup>> SolinApi::latestBackup(QString token) const {
  Call c = call("GET", QStringLiteral("/backup/latest"), std::move(token));
  // JSON is accepted too because a refusal, "no_backup" among them, is read as JSON and not as an
  // archive.
  c.accept = "application/gzip, application/json";
  c.timeoutMs = options_.longTimeoutMs;
  c.largest = options_.largestBackup;
  return latestFrom(send(std::move(c)));
}

QCoro::Task<> SolinApi::putPhoto(QString token, QString name, QByteArray bytes, QString contentType) const {
  // The name becomes part of the path and is encoded here, so callers pass it plain. An empty
  // `contentType` sends no such header.
  Call c = call("PUT", QStringLiteral("/photos/") + encoded(name), std::move(token));
  c.body = std::move(bytes);
  c.contentType = contentType.toUtf8();
  c.timeoutMs = options_.longTimeoutMs;
  return nothingFrom(send(std::move(c)));
}

QCoro::Task<QByteArray> SolinApi::photo(QString token, QString name) const {
  Call c = call("GET", QStringLiteral("/photos/") + encoded(name), std::move(token));
  c.accept = "image/*";
  c.timeoutMs = options_.longTimeoutMs;
  // Photos have a limit of their own; a larger one is cancelled and reported like an unreachable
  // service.
  c.largest = options_.largestPhoto;
  return bytesFrom(send(std::move(c)));
}

}  // namespace tavrin
