#pragma once
// The manager who is signed in on this device, and the one client of the manager API. One object for the whole
// process: the application makes it at start-up, loads it with the device log, and every screen reaches it
// (`Shell.manager`). A manager counts as signed in while the session holds a token.
//
// What is kept where:
//   "manager.token"   the secure store (never the preferences file, the log or an error text)
//   "manager.slug"    preferences, written by a sign-in, never removed
//   "manager.name"    preferences, written by a sign-in, removed by a sign-out
//   "manager.branch"  preferences, written by a sign-in, never removed
//   "manager.role"    preferences, written by a sign-in, removed by a sign-out
//
// Requests go to the API base of the moment (the hub server while it is named, else the cloud); in stand-alone
// mode the application-wide client hands the same paths to the local shop backend, so nothing here differs.
//
// Failures reach the caller as exceptions whose message a screen shows as it stands: the server's "message", or
// "HTTP " and the status, or one of the sign-in's own sentences. A refusal never signs the manager out.

#include "core/domain/json.h"
#include "core/platform/task_scope.h"
#include "net/http_client.h"
#include "shell/side_sessions.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <stdexcept>

namespace tavrin {

class Clock;
class DevLog;
class Preferences;
class SecureStore;

// A failure with a text for the screen.
class ManagerError : public std::runtime_error {
 public:
  explicit ManagerError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
  const QString& text() const { return text_; }

 private:
  QString text_;
};

struct Branch {
  QString name;
  QString subdomain;
};

// The login works at more than one branch: the caller signs in again naming one of them.
class MultipleBranches : public ManagerError {
 public:
  explicit MultipleBranches(QList<Branch> branches)
      : ManagerError(QStringLiteral("Choose a branch.")), branches_(std::move(branches)) {}
  const QList<Branch>& branches() const { return branches_; }

 private:
  QList<Branch> branches_;
};

struct ManagerServices {
  SecureStore& secrets;
  Preferences& prefs;
  const Clock& clock;
  HttpClient& http;
  DevLog& log;
  // The API base of the moment, without a trailing "/".
  std::function<QString()> apiBase;
};

namespace manager_keys {
inline constexpr const char* token = "manager.token";
inline constexpr const char* slug = "manager.slug";
inline constexpr const char* name = "manager.name";
inline constexpr const char* branch = "manager.branch";
inline constexpr const char* role = "manager.role";
}  // namespace manager_keys

class ManagerSession : public ManagerSessionLink {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The application makes the one manager session.")
  Q_PROPERTY(QString slug READ slug NOTIFY changed)
  Q_PROPERTY(QString managerName READ managerName NOTIFY changed)
  Q_PROPERTY(QString tenantName READ tenantName NOTIFY changed)
  Q_PROPERTY(QString staffRole READ staffRole NOTIFY changed)

 public:
  static constexpr int kSignInTimeoutMs = 20000;
  static constexpr int kGetTimeoutMs = 20000;
  static constexpr int kSendTimeoutMs = 30000;
  // Answers above this are decoded on a worker, so the screen never waits for them.
  static constexpr qsizetype kInlineBytes = 16 * 1024;
  // Answers above this are refused unread.
  static constexpr qsizetype kMaxBytes = 32 * 1024 * 1024;

  explicit ManagerSession(ManagerServices services, QObject* parent = nullptr);
  ~ManagerSession() override;

  // ManagerSessionLink
  bool signedIn() const override { return token_.has_value(); }
  QString name() const override { return managerName_; }
  HttpHeaders headers() const override;
  // Reads the stored sign-in (moving a token that an earlier version kept in the preferences into the secure
  // store). Never fails.
  QCoro::Task<> load() override;

  const std::optional<QString>& token() const { return token_; }
  const QString& slug() const { return slug_; }
  const QString& managerName() const { return managerName_; }
  const QString& tenantName() const { return tenantName_; }
  const QString& staffRole() const { return staffRole_; }
  const Clock& clock() const { return services_.clock; }
  DevLog& log() { return services_.log; }

  // Completes when the manager is signed in; throws MultipleBranches or ManagerError (or the HTTP client's error).
  QCoro::Task<> signIn(QString email, QString password, std::optional<QString> subdomain = std::nullopt);
  QCoro::Task<> signOut();
  // For screens: signs out and then says `signedOut`.
  Q_INVOKABLE void signOutNow();

  // GET `path` (beginning with "/") on the API base; 200 only. Throws ManagerError.
  QCoro::Task<Json> get(QString path);
  // As `get`, then `read` turns the decoded answer into plain values; both run on a worker when the answer is
  // large. `read` must touch nothing but its argument; what it throws fails the call with `unreadable`.
  template <typename T>
  QCoro::Task<T> getRead(QString path, std::function<T(const Json&)> read, QString unreadable);
  // "POST", "PUT" or "PATCH" with `body`; any other method is a DELETE without a body. Below 400: the decoded
  // answer, or none when it is empty or not JSON. Throws ManagerError.
  QCoro::Task<std::optional<Json>> send(QString method, QString path, Json body = Json::object());

  // The error text of a refused answer: its "message" when that is a text, else "HTTP " and the status.
  static QString messageOf(const HttpResponse& response);
  // A screen's text of a failure: without its first "Exception: ".
  static QString screenText(const QString& message);
  static QString screenText(std::exception_ptr error);

 Q_SIGNALS:
  void signedOut();
  // A write to the shop's menu went through: a till that sells from it reads its menu again at once.
  void menuChanged();

 private:
  // Signs out, logs a sign-out that failed, and says `signedOut` in every case.
  QCoro::Task<> signOutAndSay();
  QCoro::Task<HttpResponse> fetch(QString path);
  static Json decodeOrThrow(const QByteArray& body);
  // Stores the fields of a sign-in; throws when the secure store or the preferences refuse.
  QCoro::Task<> store();

  ManagerServices services_;
  bool loaded_ = false;
  std::optional<QString> token_;
  QString slug_;
  QString managerName_;
  QString tenantName_;
  QString staffRole_;
  // What its tasks wait through; the last member, so that it closes before the others go.
  TaskScope scope_;
};

template <typename T>
QCoro::Task<T> ManagerSession::getRead(QString path, std::function<T(const Json&)> read, QString unreadable) {
  const HttpResponse response = co_await fetch(std::move(path));
  auto work = [body = response.body, read = std::move(read), unreadable]() -> std::pair<std::optional<T>, QString> {
    try {
      const Json json = decodeOrThrow(body);
      return {read(json), QString()};
    } catch (const ManagerError& e) {
      return {std::nullopt, e.text()};
    } catch (...) {
      return {std::nullopt, unreadable};
    }
  };
  std::pair<std::optional<T>, QString> out;
  if (response.body.size() > kInlineBytes) {
    auto done = co_await QtConcurrent::run(std::move(work));
    out = std::move(done);
  } else {
    out = work();
  }
  if (!out.first) throw ManagerError(out.second);
  T value = std::move(*out.first);
  co_return value;
}

}  // namespace tavrin
