#pragma once
// The one client of the stand-alone account API ("/api/solin/" on the cloud base): registration, sign-in,
// password reset, the card provider, backups and the menu photographs. Every call is one HTTP exchange through
// the application-wide client (which always sends these paths to the network), every answer becomes a small
// record, and every failure one exception, `SolinApiException`, whose message a screen shows as it stands.
//
//   SolinApi api(zone, [&] { return session.config().cloudBase(); });
//   SolinAuth auth = co_await api.signIn(email, password, deviceId);
//
// The object holds no state of its own beyond what it was made with; each call copies what it needs before it
// waits, so a screen may go (and its client with it) while a call runs. The answer's head and then its body must
// each come within the call's time-out (20 s; 90 s for backups and photographs); answers larger than any the
// service sends are cut off as a broken connection. The token never reaches a message or the log.

#include "core/domain/json.h"
#include "solin/solin_account.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace tavrin {

class ZoneClient;

class SolinApiException : public std::runtime_error {
 public:
  SolinApiException(QString message, QString code, int status, std::optional<int> retryAfterSec = std::nullopt);

  const QString& message() const { return message_; }
  // A short machine word; "" when the server gave none.
  const QString& code() const { return code_; }
  // The HTTP status, or 0 when no answer came or it could not be used.
  int status() const { return status_; }
  std::optional<int> retryAfterSec() const { return retryAfterSec_; }

 private:
  QString message_;
  QString code_;
  int status_;
  std::optional<int> retryAfterSec_;
};

struct SolinAuth {
  QString token;
  SolinAccount account;
  std::optional<DojoIds> dojoIds;
};

struct SolinRegistration {
  QString registrationId;
  // Only the JSON value true.
  bool smsRequired = false;
};

struct SolinBackupAnswer {
  std::optional<QString> notice;
  std::optional<DojoIds> dojoIds;
  std::optional<SolinAccount> account;
  QStringList missingPhotos;

  static SolinBackupAnswer fromJson(const Json& answer);
};

struct SolinLatestBackup {
  QByteArray bytes;
  std::optional<QDateTime> backupAt;
};

struct SolinApiOptions {
  int timeoutMs = 20000;
  int longTimeoutMs = 90000;
  // The largest answers taken: JSON answers, a photograph, a backup file.
  qsizetype largestJson = 4 * 1024 * 1024;
  qsizetype largestPhoto = 16 * 1024 * 1024;
  qsizetype largestBackup = qsizetype(512) * 1024 * 1024;
};

class SolinApi {
 public:
  using Options = SolinApiOptions;
  static constexpr int kLongestRetryAfterSec = 86400;

  // `base`: the cloud base (scheme and host, no trailing "/"), read anew for every request.
  SolinApi(ZoneClient& http, std::function<QString()> base, Options options = {});

  QCoro::Task<SolinRegistration> registerStart(QString businessName, QString deviceId, QString email, QString kind,
                                               QString password, QString phone, QString postcode) const;
  // `smsCode` is sent only when given.
  QCoro::Task<SolinAuth> registerVerify(QString registrationId, QString emailCode,
                                        std::optional<QString> smsCode) const;
  // The seconds to wait before the next resend; 0 when the answer names none.
  QCoro::Task<int> registerResend(QString registrationId, QString channel) const;
  QCoro::Task<SolinAuth> signIn(QString email, QString password, QString deviceId) const;
  // The reset id; "" when the answer names none.
  QCoro::Task<QString> resetStart(QString email) const;
  QCoro::Task<> resetFinish(QString resetId, QString code, QString newPassword) const;
  QCoro::Task<SolinAccount> updateCards(QString token, QString cardProvider, std::optional<QString> dojoMid) const;
  QCoro::Task<SolinBackupAnswer> backup(QString token, QByteArray bytes) const;
  // None when the account has no backup yet (the code "no_backup").
  QCoro::Task<std::optional<SolinLatestBackup>> latestBackup(QString token) const;
  QCoro::Task<> putPhoto(QString token, QString name, QByteArray bytes, QString contentType) const;
  QCoro::Task<QByteArray> photo(QString token, QString name) const;

  // One request as it goes out, for the exchange below.
  struct Call {
    QByteArray method;
    QString path;  // after "/api/solin"
    QString token;
    QByteArray accept = "application/json";
    QByteArray body;
    QByteArray contentType;
    int timeoutMs = 0;
    qsizetype largest = 0;
  };
  struct Answer {
    int status = 0;
    QByteArray body;
    std::optional<QByteArray> backupAt;  // the "x-backup-at" header
  };

 private:
  Call call(const char* method, QString path, QString token = {}) const;
  Call jsonCall(const char* method, QString path, const Json& body, QString token = {}) const;
  // A call sent to the account service: its whole answer, or the JSON object it answered with.
  QCoro::Task<Answer> send(Call c) const;
  QCoro::Task<Json> sendForJson(Call c) const;

  ZoneClient* http_;
  std::function<QString()> base_;
  Options options_;
};

}  // namespace tavrin
