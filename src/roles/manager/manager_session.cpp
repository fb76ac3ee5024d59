/*
 * Holds the manager's login in memory, keeps it on the device and sends the web requests that
 * carry it. The token goes to the secure store, while slug, names and role go to the preferences;
 * load brings both back. signIn checks the answer, fills the fields, announces them and then has
 * store write them, and signOut undoes the personal part. Requests take their headers from the
 * current token and slug, so load or signIn has to finish first for them to carry a login. Refused
 * requests surface as ManagerError, whose text screenText prepares for display.
 */
#include "roles/manager/manager_session.h"

#include "roles/manager/manager_rules.h"

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/platform/tasks.h"
#include "session/json_of.h"

#include <QUrl>

namespace tavrin {

namespace {

const QString kSignInFailed = QStringLiteral("Sign-in failed.");
const QString kStaffOnly =
    QStringLiteral("This login is for branch staff. Operator and brand accounts use the web console.");
const QString kNotKept = QStringLiteral("This device could not keep the sign-in.");
const QString kUnreadable = QStringLiteral("The server's answer could not be read.");
const QString kTooLarge = QStringLiteral("The server's answer is too large.");
const QString kChannel = QStringLiteral("manager");

QByteArray bodyOf(const Json& json) { return QByteArray::fromStdString(json.dump()); }

// The body as JSON, or none when it is not JSON, too large or too deeply nested.
std::optional<Json> decoded(const QByteArray& body) {
  const jr::ParseLimits limits{std::size_t(ManagerSession::kMaxBytes), jr::kPeerLimits.maxDepth};
  jr::Parsed raw = jr::read(std::string_view(body.constData(), std::size_t(body.size())), limits);
  // A refusal for size or depth ends here as none; only text that is not JSON gets the second
  // reading.
  if (raw.json || raw.refusal != jr::Refusal::notJson) return std::move(raw.json);
  // Again through QString so that malformed UTF-8 is replaced rather than refused.
  return jr::parse(QString::fromUtf8(body).toStdString(), limits);
}

// A field of an object as text; empty when it is absent or the value is no object.
QString textIn(const Json& obj, std::string_view key) { return jr::textOr(obj, {key}); }

}  // namespace

ManagerSession::ManagerSession(ManagerServices services, QObject* parent)
    : ManagerSessionLink(parent), services_(std::move(services)) {}

ManagerSession::~ManagerSession() = default;

HttpHeaders ManagerSession::headers() const {
  HttpHeaders h;
  h.append({QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json")});
  // Without a token the header still goes out, as "Bearer " with nothing after it, so it is the
  // server's status that tells the caller.
  h.append({QByteArrayLiteral("authorization"), QByteArrayLiteral("Bearer ") + token_.value_or(QString()).toUtf8()});
  h.append({QByteArrayLiteral("x-tenant-subdomain"), slug_.toUtf8()});
  return h;
}

QCoro::Task<> ManagerSession::load() {
  std::optional<QString> token;
  try {
    const QString key = QString::fromLatin1(manager_keys::token);
    token = co_await scope_(services_.secrets.read(key));
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    // A secure store that fails is treated like one without a token, so the load carries on and
    // looks in the preferences.
    token.reset();
  }
  // An empty text counts as no token, so that later code has a single form of "not signed in" to
  // test.
  if (token && token->isEmpty()) token.reset();
  Preferences& prefs = services_.prefs;
  // From here on signOut also removes the name and role from the preferences, since it looks at
  // this flag first.
  loaded_ = true;
  if (!token) {
    // An earlier version kept the token in the preferences: it moves into the secure store.
    const std::optional<QString> old = prefs.getString(manager_keys::token);
    if (old && !old->isEmpty()) {
      // Used whether or not the write below succeeds. If it fails, the copy in the preferences is
      // removed all the same, and the login is then held in memory only.
      token = *old;
      bool kept = false;
      try {
        const QString key = QString::fromLatin1(manager_keys::token);
        const QString value = *old;
        kept = co_await scope_(services_.secrets.write(key, value));
      } catch (const OwnerGone&) {
        throw;
      } catch (...) {
        kept = false;
      }
      if (!kept)
        services_.log.add(kChannel, QStringLiteral("The manager's sign-in could not be moved into the secure store."),
                          std::nullopt, LogLevel::error);
    }
  }
  // The preferences never keep a token, moved or not.
  if (prefs.contains(manager_keys::token)) {
    prefs.remove(manager_keys::token);
  }
  // The fields are set together after the last await, so nothing can see a token from one login
  // beside names from another while this method is suspended.
  token_ = token;
  slug_ = prefs.getString(manager_keys::slug).value_or(QString());
  managerName_ = prefs.getString(manager_keys::name).value_or(QString());
  tenantName_ = prefs.getString(manager_keys::branch).value_or(QString());
  staffRole_ = prefs.getString(manager_keys::role).value_or(QString());
  Q_EMIT changed();
}

QCoro::Task<> ManagerSession::signIn(QString email, QString password, std::optional<QString> subdomain) {
  Json body = Json::object();
  body["email"] = jr::ss(email.trimmed());
  body["password"] = jr::ss(password);
  if (subdomain) body["subdomain"] = jr::ss(*subdomain);
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(services_.apiBase() + QStringLiteral("/api/auth/login"));
  // headers() is not used here: there is no token yet, and the slug in memory may belong to an
  // earlier login.
  request.headers.append({QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json")});
  request.body = bodyOf(body);
  request.timeoutMs = kSignInTimeoutMs;
  const HttpResponse response = co_await scope_(services_.http.send(std::move(request)));

  // Decoded before the status is looked at, so a body that cannot be read ends as a failed sign-in
  // whatever the status.
  const std::optional<Json> answer = decoded(response.body);
  if (!answer) throw ManagerError(kSignInFailed);
  // Here the login fits several branches. Nothing is stored; the exception carries their names and
  // subdomains, and one of these can be passed as `subdomain` in a second call.
  if (response.status == 300) {
    QList<Branch> branches;
    const Json* list = jr::field(*answer, "branches");
    if (list && list->is_array())
      for (const Json& b : *list) branches.append(Branch{textIn(b, "name"), textIn(b, "subdomain")});
    throw MultipleBranches(std::move(branches));
  }
  if (response.status == 200) {
    // This check and the one on the token come before the first assignment, so a refused answer
    // leaves the login in memory untouched.
    if (textIn(*answer, "kind") != QLatin1String("staff")) throw ManagerError(kStaffOnly);
    const Json* token = jr::field(*answer, "token");
    if (!token || !token->is_string() || token->get_ref<const std::string&>().empty())
      throw ManagerError(kSignInFailed);
    const Json* tenant = jr::field(*answer, "tenant");
    const Json* staff = jr::field(*answer, "staff");
    // `t` and `s` are references, so their fallback has to be a named object that lives as long as
    // they do. A missing tenant or staff then simply gives empty texts.
    const Json empty = Json::object();
    const Json& t = tenant && tenant->is_object() ? *tenant : empty;
    const Json& s = staff && staff->is_object() ? *staff : empty;
    token_ = jr::qs(token->get_ref<const std::string&>());
    slug_ = textIn(t, "subdomain");
    tenantName_ = textIn(t, "name");
    managerName_ = manager_rules::staffDisplayName(s);
    staffRole_ = textIn(s, "role");
    // Bindings follow what is held in memory, also when keeping it on the device fails below.
    Q_EMIT changed();
    co_await scope_(store());
    services_.log.add(kChannel, QStringLiteral("A manager signed in."), slug_);
    co_return;
  }
  // For other statuses the server's own message is preferred, and the general text is used when
  // there is none.
  if (answer->is_object()) {
    const Json* message = jr::field(*answer, "message");
    if (message) throw ManagerError(jr::textOf(*message));
  }
  throw ManagerError(kSignInFailed);
}

QCoro::Task<> ManagerSession::store() {
  bool kept = false;
  try {
    const QString key = QString::fromLatin1(manager_keys::token);
    const QString value = token_.value_or(QString());
    // The token goes first: if the secure store does not take it, the method throws before any
    // preference has changed.
    kept = co_await scope_(services_.secrets.write(key, value));
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    kept = false;
  }
  if (!kept) {
    services_.log.add(kChannel, QStringLiteral("The manager's sign-in could not be kept in the secure store."),
                      std::nullopt, LogLevel::error);
    throw ManagerError(kNotKept);
  }
  Preferences& prefs = services_.prefs;
  prefs.setString(manager_keys::slug, slug_);
  prefs.setString(manager_keys::name, managerName_);
  prefs.setString(manager_keys::branch, tenantName_);
  prefs.setString(manager_keys::role, staffRole_);
  // Awaited because the outcome of the setString calls is only learnt here; a failed write counts
  // as a sign-in that was not kept.
  const bool written = co_await scope_(prefs.written());
  if (!written) {
    services_.log.add(kChannel, QStringLiteral("The manager's sign-in could not be written to the preferences."),
                      std::nullopt, LogLevel::error);
    throw ManagerError(kNotKept);
  }
}

QCoro::Task<> ManagerSession::signOut() {
  // Cleared before the first await, so a request started while the secure store is still busy no
  // longer carries the token. The slug and the branch name stay, in memory and in the preferences.
  token_.reset();
  managerName_.clear();
  staffRole_.clear();
  try {
    const QString key = QString::fromLatin1(manager_keys::token);
    const bool removed = co_await scope_(services_.secrets.remove(key));
    // A token that could not be removed is logged and does not stop the sign-out; the preferences
    // are still cleaned and the change announced.
    if (!removed)
      services_.log.add(kChannel, QStringLiteral("The manager's sign-in could not be removed from the secure store."),
                        std::nullopt, LogLevel::warn);
  } catch (const std::exception& e) {
    services_.log.addLimited(kChannel, QStringLiteral("The manager's sign-in could not be removed from the secure store."),
                             QString::fromUtf8(e.what()));
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    services_.log.addLimited(kChannel, QStringLiteral("The manager's sign-in could not be removed from the secure store."));
  }
  if (loaded_) {
    services_.prefs.remove(manager_keys::name);
    services_.prefs.remove(manager_keys::role);
  }
  services_.log.add(kChannel, QStringLiteral("The manager signed out."));
  Q_EMIT changed();
}

void ManagerSession::signOutNow() {
  // Returns without waiting for the sign-out, whose end is told by signedOut. The log is passed as
  // a QPointer, which turns null should the log be destroyed before the task ends.
  runDetached(signOutAndSay(), QPointer<DevLog>(&log()), kChannel, QStringLiteral("signing out"));
}

QCoro::Task<> ManagerSession::signOutAndSay() {
  // The failure is turned into a value here, so signedOut is emitted after a failed sign-out as
  // well.
  const Kept<void> out = co_await scope_(keepingFailure(signOut()));
  if (out.failed()) log().add(kChannel, QStringLiteral("The sign-out failed."), out.text(), LogLevel::warn);
  Q_EMIT signedOut();
}

QCoro::Task<HttpResponse> ManagerSession::fetch(QString path) {
  HttpRequest request;
  request.url = QUrl(services_.apiBase() + path);
  request.headers = headers();
  request.timeoutMs = kGetTimeoutMs;
  // Awaited without scope_, unlike the sign-in request; no field of the session is read after this
  // point.
  HttpResponse response = co_await services_.http.send(std::move(request));
  // Only 200 is accepted here, whereas send takes any status below 400.
  if (response.status != 200) throw ManagerError(messageOf(response));
  if (response.body.size() > kMaxBytes) throw ManagerError(kTooLarge);
  co_return response;
}

Json ManagerSession::decodeOrThrow(const QByteArray& body) {
  // Tested first to give its own message: decoded also gives none for a body over the limit, which
  // would then be reported as unreadable.
  if (body.size() > kMaxBytes) throw ManagerError(kTooLarge);
  std::optional<Json> json = decoded(body);
  if (!json) throw ManagerError(kUnreadable);
  return std::move(*json);
}

QCoro::Task<Json> ManagerSession::get(QString path) {
  // getRead wants a function that makes the result from the parsed answer; here that is a plain
  // copy of the whole.
  std::function<Json(const Json&)> whole = [](const Json& j) { return j; };
  const QString unreadable = kUnreadable;
  Json json = co_await getRead<Json>(std::move(path), std::move(whole), unreadable);
  co_return json;
}

QCoro::Task<std::optional<Json>> ManagerSession::send(QString method, QString path, Json body) {
  HttpRequest request;
  const bool withBody = method == QLatin1String("POST") || method == QLatin1String("PUT") ||
                        method == QLatin1String("PATCH");
  // Any method other than the three above goes out as DELETE, and its `body` argument is ignored.
  // The comparison is case-sensitive, so "post" would count as DELETE.
  request.method = withBody ? method.toLatin1() : QByteArrayLiteral("DELETE");
  request.url = QUrl(services_.apiBase() + path);
  request.headers = headers();
  if (withBody) request.body = bodyOf(body);
  request.timeoutMs = kSendTimeoutMs;
  // The answer is the caller's whatever becomes of the session meanwhile; telling the screens that the menu changed
  // is the session's part, and only while it is here.
  std::function<void()> tellMenu = scope_.guard([this] { Q_EMIT menuChanged(); });
  HttpClient& http = services_.http;
  const HttpResponse response = co_await http.send(std::move(request));
  if (response.status >= 400) throw ManagerError(messageOf(response));
  // Told only after the status has passed, and before the answer is read, so an empty or
  // unreadable answer to a menu change still refreshes the listeners.
  if (path.startsWith(QLatin1String("/api/admin/menu"))) tellMenu();
  if (response.body.trimmed().isEmpty()) co_return std::nullopt;
  // The server has already accepted the request, so an unreadable answer is no error: it comes
  // back as none, just like an empty one.
  std::optional<Json> answer = decoded(response.body);
  co_return answer;
}

QString ManagerSession::messageOf(const HttpResponse& response) {
  // The qualification is needed because the member of the same name hides the free function. The
  // second argument is the fallback text, such as "HTTP 503".
  return tavrin::messageOf(response, QStringLiteral("HTTP %1").arg(response.status));
}

QString ManagerSession::screenText(const QString& message) {
  static const QString prefix = QStringLiteral("Exception: ");
  const qsizetype at = message.indexOf(prefix);
  // Only the first occurrence is cut, wherever it stands: "Save failed: Exception: no table"
  // becomes "Save failed: no table".
  return at < 0 ? message : message.left(at) + message.mid(at + prefix.size());
}

QString ManagerSession::screenText(std::exception_ptr error) {
  try {
    // Rethrowing is how the type inside an exception_ptr is reached. `error` must not be null, as
    // rethrowing a null pointer is undefined.
    std::rethrow_exception(error);
  } catch (const ManagerError& e) {
    return screenText(e.text());
  } catch (const std::exception& e) {
    return screenText(QString::fromUtf8(e.what()));
  } catch (...) {
    return QStringLiteral("Something went wrong.");
  }
}

}  // namespace tavrin
