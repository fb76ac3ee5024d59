// The client's requests, its key and the machine list, and the reading of a reference. Sales, refunds and their
// tables are in dojo_sales.cpp.

#include "solin/local/dojo_client.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/owed_answer.h"
#include "core/platform/tasks.h"
#include "net/zone_client.h"
#include "solin/local/dojo_keys.h"
#include "solin/local/dojo_rules.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <typeinfo>
#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace tavrin {

namespace {

const QString kSolin = QStringLiteral("solin");

// The name of a failure's type, for the log ("std::runtime_error").
QString typeName(const std::type_info& type) {
#if defined(__GNUG__)
  // __cxa_demangle allocates its result with malloc, hence the free below, which also accepts the
  // null of a failed call.
  int status = 0;
  char* plain = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  const QString name = QString::fromLatin1(status == 0 && plain ? plain : type.name());
  std::free(plain);
  return name;
#else
  return QString::fromLatin1(type.name());
#endif
}

DojoAnswer listRefused(const QString& message) {
  return DojoAnswer{409, Json{{"ok", false}, {"message", jr::ss(message)}}};
}
DojoAnswer listed(Json list) { return DojoAnswer{200, Json{{"ok", true}, {"terminals", std::move(list)}}}; }
DojoAnswer listClosed() { return listRefused(QStringLiteral("Could not reach Dojo: the shop closed")); }

}  // namespace

DojoClient::DojoClient(DojoClientServices services, QString accountId)
    : s_(std::move(services)), accountId_(std::move(accountId)) {}

DojoClient::~DojoClient() = default;

bool DojoClient::ownsAt(const QString& at) const { return dojo::ownsAt(s_.base, at); }

std::optional<QString> DojoClient::keyEnding() const {
  return hasKey() ? dojo::keyEnding(*key_) : std::nullopt;
}

DojoClient::Sizes DojoClient::sizes() const {
  return Sizes{int(idCache_.size()), int(liveSessions_.size()), int(liveOwners_.size()), int(unpaid_.size()),
               int(starting_.size())};
}

// --- the key -----------------------------------------------------------------------------------------------------

QCoro::Task<> DojoClient::load() {
  co_await quietWhenGone(loadHere());
}

QCoro::Task<> DojoClient::loadHere() {
  // The first load waits for the key. A later one only starts a new read after a failure, and not
  // while another is running.
  if (!loaded_) {
    co_await scope_(readKey());
  } else if (readFailed_ && !reading_) {
    // Tried again beside the request that asked; the card operations wait for it, nothing else does.
    runDetached(readKey(), QPointer<DevLog>(&s_.log), kSolin, QStringLiteral("reading the Dojo key again"));
  }
}

QCoro::Task<> DojoClient::ready() {
  // Returning does not mean there is a key: the read may have failed or found none, so callers
  // still check hasKey.
  if (!loaded_ || readFailed_) co_await scope_(readKey());
}

// Reads the key from the store with a time limit, one read at a time. A caller that finds a read
// under way waits for that one to end instead of starting its own. The store's answer goes into a
// shared DojoKeyRead and only this method copies it into the client, so an answer that comes after
// the limit changes nothing here.
QCoro::Task<> DojoClient::readKey() {
  const int waitMs = s_.timings.keyReadMs;
  if (std::shared_ptr<DojoKeyRead> under = reading_) {
    // The signal is not sent twice, so a read that has already ended must not be waited for. The
    // extra second lets the first caller reach its own limit: with a keyReadMs of 5000, this wait
    // lasts at most 6000 ms.
    if (!under->applied)
      co_await scope_(qCoro(under.get(), &DojoKeyRead::ended, std::chrono::milliseconds(waitMs + 1000)));
    co_return;
  }
  auto read = std::make_shared<DojoKeyRead>();
  reading_ = read;
  // Remembered so that a key saved or removed during the read is not overwritten by the older
  // answer.
  const int generation = generation_;
  // Those waiting for the same read are told it ended however this task ends, also when the client goes
  // meanwhile (their waits, through the same scope, then end with it). Only the read is touched here.
  struct TellEnded {
    std::shared_ptr<DojoKeyRead> read;
    ~TellEnded() {
      // Set before the signal, so whoever looks afterwards does not wait. On the normal path this
      // runs when the method's locals are destroyed, after the key and loaded_ are in place.
      read->applied = true;
      Q_EMIT read->ended();
    }
  } tell{read};
  // Captures nothing on purpose: a coroutine's parameters live in its own frame, while captures
  // would live in the lambda object, which is gone when this method ends. The shared read likewise
  // stays alive for a late answer.
  auto reading = [](DojoKeyStore& keys, QString account, std::shared_ptr<DojoKeyRead> out) -> QCoro::Task<> {
    try {
      std::optional<QString> key = co_await keys.read(account);
      out->key = std::move(key);
    } catch (const std::exception& e) {
      out->failed = true;
      out->failure = typeName(typeid(e));
    } catch (...) {
      out->failed = true;
      out->failure = QStringLiteral("unknown failure");
    }
    out->done = true;
    Q_EMIT out->answered();
  };
  runDetached(reading(s_.keys, accountId_, read), QPointer<DevLog>(&s_.log), kSolin, QStringLiteral("reading the Dojo key"));
  QElapsedTimer waited;
  waited.start();
  // Each round waits only for the remainder: with a limit of 5000 and 1200 ms gone, 3800. The
  // minimum of 1 keeps the timeout positive if the limit passes between the check and the
  // subtraction. An answer that is already there skips the wait.
  while (!read->done && waited.elapsed() < waitMs)
    co_await scope_(qCoro(read.get(), &DojoKeyRead::answered,
                          std::chrono::milliseconds(std::max<qint64>(1, waitMs - waited.elapsed()))));
  // Saving or removing a key drops reading_, and a newer read may have taken its place; only this
  // method's own read is cleared.
  if (reading_ == read) reading_.reset();
  if (generation == generation_) {
    if (read->done && !read->failed) {
      // Only what `saveKey` keeps is a key: anything else in the entry would go out in a header as it stands.
      key_ = read->key && dojo::cleanKey(*read->key) == read->key ? read->key : std::nullopt;
      readFailed_ = false;
    } else {
      // A key held from before stays in key_. The flag makes ready and a later load try again,
      // while the log line is written for the first failure only.
      readFailed_ = true;
      if (!failureLogged_) {
        failureLogged_ = true;
        s_.log.add(kSolin, QStringLiteral("the Dojo key could not be read from the device's safe"),
                   read->done ? read->failure : QStringLiteral("timed out"), LogLevel::warn);
      }
    }
  }
  loaded_ = true;
}

QCoro::Task<> DojoClient::saveKey(QString text) {
  // A key the store kept while the client went is kept: the next client reads it.
  co_await quietWhenGone(saveKeyHere(std::move(text)));
}

QCoro::Task<> DojoClient::saveKeyHere(QString text) {
  const std::optional<QString> key = dojo::cleanKey(text);
  if (!key) throw DojoKeyError("That does not look like a Dojo API key.");
  // The store comes first: if the write throws, the key in memory and its state stay as they were.
  co_await scope_(s_.keys.write(accountId_, *key));
  key_ = *key;
  loaded_ = true;
  readFailed_ = false;
  // Makes a read still under way discard its result. Dropping reading_ as well lets the next
  // readKey start afresh instead of joining that read.
  ++generation_;
  reading_.reset();
  // Another key may see other machines; what was started stays followed.
  idCache_.clear();
}

QCoro::Task<> DojoClient::removeKey() {
  co_await quietWhenGone(removeKeyHere());
}

QCoro::Task<> DojoClient::removeKeyHere() {
  try {
    co_await scope_(s_.keys.remove(accountId_));
  } catch (const OwnerGone&) {
    // Passed on so that the lines below do not touch the client's members in this case.
    throw;
  } catch (...) {
    // The key is forgotten here whatever the store did.
  }
  key_.reset();
  loaded_ = true;
  readFailed_ = false;
  ++generation_;
  reading_.reset();
  idCache_.clear();
  // Unlike saving another key, removal also drops the sessions, their owners and the unpaid
  // entries, as there is no key left to ask about them with.
  liveSessions_.clear();
  liveOwners_.clear();
  unpaid_.clear();
}

QString DojoClient::masked(const QString& text) const {
  return hasKey() ? dojo::maskKey(text, *key_) : text;
}

// --- requests ----------------------------------------------------------------------------------------------------

HttpHeaders DojoClient::headers(bool withBody) const {
  HttpHeaders h;
  h.emplaceBack(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Basic ") + key_.value_or(QString()).toUtf8());
  h.emplaceBack(QByteArrayLiteral("version"), QByteArray(dojo::kApiVersion));
  h.emplaceBack(QByteArrayLiteral("accept"), QByteArrayLiteral("application/json"));
  if (withBody) h.emplaceBack(QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json"));
  // The account service's ids go out only as plain header values.
  const auto plain = [](const QString& v) {
    // Printable ASCII only, 0x20 to 0x7E: a line break in an id could otherwise start another
    // header. An id that is empty or has any other character is left out, and the request goes
    // without it.
    return !v.isEmpty() && std::all_of(v.cbegin(), v.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
  };
  const DojoIds ids = s_.ids ? s_.ids() : DojoIds();
  if (plain(ids.softwareHouseId)) h.emplaceBack(QByteArrayLiteral("software-house-id"), ids.softwareHouseId.toUtf8());
  if (plain(ids.resellerId)) h.emplaceBack(QByteArrayLiteral("reseller-id"), ids.resellerId.toUtf8());
  return h;
}

// Sends one request and returns its status with the parsed body. An error status is not thrown
// here: callers judge it themselves. What throws is a failed transfer, a body that is too slow or
// one that is too large. headMs goes with the request, and bodyMs covers the reading of the body.
QCoro::Task<DojoClient::Reply> DojoClient::call(QByteArray method, QString path, std::optional<Json> body) {
  // Nothing of the client is read after the first wait: a request left running may outlive it.
  HttpRequest request;
  request.method = std::move(method);
  request.url = QUrl(s_.base + path);
  request.headers = headers(body.has_value());
  if (body) request.body = QByteArray::fromStdString(body->dump());
  request.timeoutMs = s_.timings.headMs;
  const int bodyMs = s_.timings.bodyMs;
  const qsizetype largest = s_.timings.largestBody;
  // The key this request carries: whatever the provider says back is masked with it, also when the key has been
  // saved anew or removed while the request was on its way.
  const QString sent = key_.value_or(QString());
  ZoneClient& http = s_.http;

  std::unique_ptr<HttpStream> stream = co_await http.stream(std::move(request));
  HttpStream* open = stream.get();
  bool late = false;
  bool tooLarge = false;
  QByteArray whole;
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, [&late, open] {
    // Lets the check after the loop tell a body ended by this cancel from a complete one.
    late = true;
    open->cancel();
  });
  // Started once for the whole body and not renewed for each piece, so a slow trickle cannot keep
  // the request open.
  limit.start(bodyMs);
  for (;;) {
    std::optional<QByteArray> piece = co_await open->next();
    if (!piece) break;
    whole += *piece;
    // Checked after appending, so the buffer can pass the limit by no more than the last piece.
    if (whole.size() > largest) {
      tooLarge = true;
      open->cancel();
      break;
    }
  }
  limit.stop();
  if (late) throw HttpError("Dojo's answer did not arrive in time", true);
  if (tooLarge) throw HttpError("Dojo's answer was too large");
  Reply reply;
  reply.status = stream->status();
  std::optional<Json> parsed = whole.isEmpty() ? std::nullopt
                                                : jr::parse(std::string_view(whole.constData(), std::size_t(whole.size())),
                                                            jr::kPeerLimits);
  // Done before the reply leaves this method, so callers only ever see the masked body. An empty
  // or unreadable body is no error: it becomes a discarded value, for which is_object is false.
  if (parsed) dojo::maskKey(*parsed, sent);
  reply.body = parsed ? std::move(*parsed) : Json(Json::value_t::discarded);
  co_return reply;
}

// --- the machines ------------------------------------------------------------------------------------------------

QCoro::Task<DojoAnswer> DojoClient::terminals() {
  const DojoAnswer closed = listClosed();
  DojoAnswer a = co_await answeredWhenGone(terminalsHere(), closed);
  co_return a;
}

// Fetches the machine list and, on the way, refills the id cache that apiIdFor looks in. Refusals
// and failures of the request come back as a 409 answer with a message.
QCoro::Task<DojoAnswer> DojoClient::terminalsHere() {
  co_await scope_(ready());
  if (!hasKey()) co_return listRefused(dojo::kNoKey);
  try {
    const Reply r = co_await scope_(call("GET", QStringLiteral("/terminals")));
    if (r.status >= 200 && r.status <= 299) {
      const std::int64_t now = s_.clock.monotonicMs();
      // Expired entries go before the new ones are added. With an idCacheMs of 60,000, an entry
      // stored at 10,000 is dropped from 70,000 on, the same moment from which apiIdFor stops
      // using it.
      for (auto it = idCache_.begin(); it != idCache_.end();)
        it = now - it->atMs >= s_.timings.idCacheMs ? idCache_.erase(it) : std::next(it);
      Json list = Json::array();
      for (Json& entry : dojo::terminalList(r.json() ? r.body : Json())) {
        const QString apiId = jr::textOr(entry, {"apiId"});
        // The key is lower-cased here and in apiIdFor, so the two match whatever the case. A
        // machine without an apiId is still listed but not cached.
        if (!apiId.isEmpty()) idCache_.insert(jr::textOr(entry, {"tpi"}).toLower(), CachedId{apiId, now});
        list.push_back(std::move(entry));
      }
      co_return listed(std::move(list));
    }
    if (r.status == 401 || r.status == 403) co_return listRefused(dojo::kKeyRefused);
    co_return listRefused(QStringLiteral("Dojo answered %1.").arg(r.status));
  } catch (const std::exception& e) {
    // Masked before it is cut: a cut through the middle of the key could leave a part that the
    // mask no longer finds.
    co_return listRefused(dojo::cut(QStringLiteral("Could not reach Dojo: ") + masked(QString::fromUtf8(e.what()))));
  }
}

// Finds the id to use for a machine, cheapest source first: an id that already starts with "tm_",
// the one the caller knows, a fresh cache entry, then a new list. If none of these helps, the
// given id is returned unchanged, so the result is never an error.
QCoro::Task<QString> DojoClient::apiIdFor(QString terminalId, QString knownApiId) {
  if (terminalId.startsWith(QLatin1String("tm_"))) co_return terminalId;
  if (!knownApiId.isEmpty()) co_return knownApiId;
  const QString lower = terminalId.toLower();
  if (auto it = idCache_.constFind(lower);
      it != idCache_.cend() && s_.clock.monotonicMs() - it->atMs < s_.timings.idCacheMs)
    co_return QString(it->apiId);
  const DojoAnswer listed = co_await scope_(terminalsHere());
  if (listed.status < 200 || listed.status > 299) co_return terminalId;
  // No age check is needed: the list just fetched removed the expired entries and stamped its own
  // with the current time.
  if (auto it = idCache_.constFind(lower); it != idCache_.cend()) co_return QString(it->apiId);
  co_return terminalId;
}

// --- reads -------------------------------------------------------------------------------------------------------

QCoro::Task<QString> DojoClient::intentStatus(QString intentId) {
  // The id becomes part of the request's path, so anything that is not an id is turned away first.
  // An empty result means the status is not known; a 404 is a definite answer and gives "Deleted".
  if (!dojo::isId(intentId)) co_return QString();
  try {
    const Reply r = co_await scope_(call("GET", QStringLiteral("/payment-intents/") + intentId));
    if (r.status == 404) co_return QStringLiteral("Deleted");
    if (r.status == 200 && r.body.is_object()) co_return jr::textOf(r.body.value("status", Json()));
  } catch (const std::exception&) {
  }
  co_return QString();
}

// Starts the deletion and returns at once. It does not go through scope_, so it may outlive the
// client: self is used only to start call, which takes what it needs from the client before its
// first wait.
void DojoClient::deleteIntent(const QString& intentId) {
  auto deleting = [](DojoClient* self, QString id) -> QCoro::Task<> {
    try {
      co_await self->call("DELETE", QStringLiteral("/payment-intents/") + id);
    } catch (const std::exception&) {
      // Neither waited for nor read: a cancelled sale's intent is only tidied away.
    }
  };
  runDetached(deleting(this, intentId), QPointer<DevLog>(&s_.log), QStringLiteral("pay"),
              QStringLiteral("deleting a cancelled sale's payment intent"));
}

QCoro::Task<Json> DojoClient::read(QString at) {
  const Json closed = dojo::unreachable();
  Json r = co_await answeredWhenGone(readHere(std::move(at)), closed);
  co_return r;
}

// Asks for the terminal session first, if the reference names one. A 200 with an object settles
// the answer; any other status or an exception falls through to the payment intent.
QCoro::Task<Json> DojoClient::readHere(QString at) {
  co_await scope_(ready());
  // The key goes to this shop's own references only.
  if (!hasKey() || !ownsAt(at)) co_return dojo::unreachable();
  const QString session = sessionOf(at);
  if (!session.isEmpty()) {
    try {
      const Reply r = co_await scope_(call("GET", QStringLiteral("/terminal-sessions/") + session));
      if (r.status == 200 && r.body.is_object()) {
        QString linked;
        // The second request is made only for sessions that need it. linked stays empty otherwise,
        // and also when the intent's status could not be read.
        if (dojo::wantsIntentStatus(r.body)) {
          const QString status = co_await scope_(intentStatus(dojo::linkedIntent(r.body)));
          linked = status;
        }
        const dojo::SessionRead mapped = dojo::readSession(session, r.body, linked);
        if (mapped.deleteIntent) deleteIntent(dojo::linkedIntent(r.body));
        co_return Json(mapped.read);
      }
    } catch (const std::exception&) {
      // Read from the intent instead.
    }
  }
  // Without an intent to fall back on, a session that could not be read counts as still in
  // progress, not as unreachable.
  if (!at.contains(QLatin1String("/payment-intents/"))) co_return dojo::inProgress(session);
  try {
    const Reply r = co_await scope_(call("GET", QStringLiteral("/payment-intents/") + intentOf(at)));
    // The status is not looked at: an answer whose body is not an object is read as an empty one.
    // Only an exception leads to unreachable below.
    co_return dojo::readIntent(r.body.is_object() ? r.body : Json::object());
  } catch (const std::exception&) {
  }
  co_return dojo::unreachable();
}

}  // namespace tavrin
