/*
 * Holds the menu the kiosk shows and replaces it from three sources: the cached bootstrap, the
 * device API and the hub. Each of these takes the next generation number, has the bootstrap parsed
 * on a worker and reaches apply() only if its number is still the newest. apply() swaps the lists,
 * hands the branch key on and, when asked, writes the cache; its callers emit menuChanged. The
 * sold-out ids are kept apart from the menu and filter whatever menu is in place. Events and ticks
 * start checks, and a menu from the API or the hub also starts the picture fetch.
 */
#include "roles/kiosk/menu/kiosk_menu_sync.h"

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/tasks.h"
#include "lan/master_client.h"
#include "net/http_client.h"
#include "net/zone_client.h"
#include "services/cloud_events.h"
#include "services/menu_reading.h"
#include "services/picture_files.h"
#include "session/device_session.h"

#include <QtConcurrent/QtConcurrent>

#include <algorithm>
#include <vector>

namespace tavrin {

// A bootstrap read on a worker, with the cache's text ready to be stored.
struct KioskMenuSync::Read {
  // Its own `stored` bytes are emptied by readWhole, which keeps the text in the field below
  // instead.
  kiosk::KioskBootstrap boot;
  // The cache text as a JSON string, built on the worker so that apply() has only to move it into
  // the preferences.
  Json stored;
};

namespace {

using Read = KioskMenuSync::Read;

// Parsing errors come back as `error` with no `value`, so the callers test the outcome after their
// wait instead of catching.
Outcome<Read> readWhole(const QByteArray& body) {
  Outcome<Read> out;
  try {
    Read r;
    r.boot = kiosk::readKioskBootstrap(body);
    r.stored = Json(std::string(r.boot.stored.constData(), std::size_t(r.boot.stored.size())));
    // The text now lives in the JSON string; the bytes are dropped so that a large bootstrap is
    // not carried twice.
    r.boot.stored = QByteArray();
    out.value = std::move(r);
  } catch (const std::exception& e) {
    out.error = QString::fromUtf8(e.what());
  }
  return out;
}

// The body is moved into the worker's function, which owns its bytes whatever the caller does
// next.
QFuture<Outcome<Read>> readLater(QByteArray body) {
  return QtConcurrent::run([body = std::move(body)] { return readWhole(body); });
}

// Lays the hub's menu over the cached bootstrap and reads the result as one whole. The message is
// shared as const, so the worker and takeHubMenu use one copy without a lock.
QFuture<Outcome<Read>> readWithHubMenuLater(QByteArray cached, std::shared_ptr<const Json> message) {
  return QtConcurrent::run([cached = std::move(cached), message = std::move(message)] {
    return readWhole(kiosk::withHubMenu(cached, *message));
  });
}

// The cache's text as the preferences hold it (copied, not converted).
QByteArray cachedText(const Preferences& prefs) {
  const Json* v = prefs.value(kiosk::kBootstrapKey);
  // No cache, or a cache that is not a string, gives empty bytes.
  if (!v || !v->is_string()) return {};
  const std::string& s = v->get_ref<const std::string&>();
  // With a pointer and a size QByteArray makes a deep copy, so the worker can go on reading while
  // the preferences change.
  return QByteArray(s.data(), qsizetype(s.size()));
}

}  // namespace

KioskMenuSync::KioskMenuSync(KioskMenuServices services, KioskMenuTimings timings, QObject* parent)
    : QObject(parent), s_(std::move(services)), t_(timings) {
  // Without a maker the timer runs on the event loop. The one timer made here is started again for
  // each burst of events.
  if (!s_.timers) s_.timers = [] { return eventLoopTimer(); };
  eventTimer_ = s_.timers();
}

KioskMenuSync::~KioskMenuSync() {
  scope_.close();
  if (eventTimer_) eventTimer_->stop();
}

void KioskMenuSync::setHubLink(lan::MasterClient* link) { hub_ = link; }

// An empty token counts as none, so the callers have only the optional to test.
std::optional<QString> KioskMenuSync::token() const {
  if (!s_.session) return std::nullopt;
  const std::optional<QString>& t = s_.session->fields().deviceToken;
  if (!t || t->isEmpty()) return std::nullopt;
  return t;
}

QString KioskMenuSync::apiBase() const { return s_.session ? s_.session->config().apiBase() : QString(); }

// The kinds are remembered as long as this object lives: a peer that repeats a bad message gives
// one line, and a second reason for the same kind is not logged either.
void KioskMenuSync::skipped(const QString& what, const QString& why) {
  if (skippedKinds_.contains(what)) return;
  skippedKinds_.insert(what);
  s_.log.add(QString::fromLatin1(kChannel), QStringLiteral("skipped a %1 of the wrong kind").arg(what), why,
             LogLevel::warn);
}

QCoro::Task<> KioskMenuSync::loadCached() {
  s_.prefs.remove(kiosk::kOldBootstrapKey);
  const Json* stored = s_.prefs.value(kiosk::kBootstrapKey);
  if (!stored) co_return;
  if (!stored->is_string()) {
    s_.log.add(QString::fromLatin1(kChannel), QStringLiteral("the cached menu could not be read"),
               QStringLiteral("it is not a text"), LogLevel::warn);
    co_return;
  }
  // Taken before the wait: if the cache takes 1 and a check takes 2 while the worker reads, 1 is
  // no longer the newest and the cache is not applied.
  const int generation = ++generation_;
  Outcome<Read> read = co_await scope_(takeWhenDone(readLater(cachedText(s_.prefs))));
  if (!read.value) {
    s_.log.add(QString::fromLatin1(kChannel), QStringLiteral("the cached menu could not be read"), read.error,
               LogLevel::warn);
    co_return;
  }
  if (generation != generation_) co_return;
  // A cache kept with the staff list or the branch key is written again without them.
  const bool rewrite = read.value->boot.heldSecrets;
  apply(std::move(*read.value), rewrite);
  Q_EMIT menuChanged();
}

// Runs without a wait from start to end, so no other task sees a half-swapped menu. The caller
// checks the generation before and emits menuChanged after.
void KioskMenuSync::apply(Read read, bool save) {
  kiosk::KioskBootstrap& b = read.boot;
  // Compared before shop_ is replaced below, as the old name is needed to see a change. An empty
  // or unchanged name tells the hub nothing.
  if (!b.shop.deviceName.isEmpty() && b.shop.deviceName != shop_.deviceName && hub_)
    hub_->introduce(Json{{"name", jr::ss(b.shop.deviceName)}, {"role", "kiosk"}, {"station", ""}});
  shop_ = std::move(b.shop);
  // The key goes to the session, never to the cache. A bootstrap without one (the cache) leaves the session's.
  QString key = b.branchKey;
  if (s_.session) {
    if (!key.isEmpty() && s_.session->fields().branchKey != key)
      runDetached(s_.session->rememberBranchKey(key), &s_.log, QString::fromLatin1(kChannel),
                  QStringLiteral("keeping the branch key"));
    // The session's key stands in, so that setBranch below gets the known key and not an empty
    // one.
    if (key.isEmpty()) key = s_.session->fields().branchKey;
  }
  if (hub_) hub_->setBranch(key, shop_.subdomain);
  menuVersion_ = b.menu.menuVersion;
  imageVersion_ = b.menu.imageVersion;
  // The menu shown until now is let go on a worker: freeing a large one here would hold the screen.
  MenuSnapshot old;
  old.categories = std::move(categories_);
  old.items = std::move(allItems_);
  old.offInPanel = std::move(items_);
  dropLater(std::move(old));
  categories_ = std::move(b.menu.categories);
  allItems_ = std::move(b.menu.allItems);
  // The ids outlive the menu: a new menu is filtered at once by the sold-out list the hub last
  // sent.
  items_ = kiosk::offeredItems(allItems_, disabledIds_);
  if (save) s_.prefs.setJson(kiosk::kBootstrapKey, std::move(read.stored));
}

// Two steps: a small request for the version, then the whole bootstrap if it is needed. Without a
// device token nothing is asked.
QCoro::Task<> KioskMenuSync::refreshMenuIfChanged() {
  const std::optional<QString> tok = token();
  if (!tok) co_return;
  // Numbered before the first request, so the order in which checks start decides which one
  // stands, not the order of their answers.
  const int generation = ++generation_;
  const HttpHeaders headers{{QByteArrayLiteral("content-type"), QByteArrayLiteral("application/json")},
                            {QByteArrayLiteral("x-device-token"), tok->toUtf8()}};
  HttpRequest ask;
  ask.url = QUrl(apiBase() + QStringLiteral("/api/device/menu-version"));
  ask.headers = headers;
  ask.timeoutMs = t_.versionTimeoutMs;
  HttpResponse answer;
  try {
    answer = co_await scope_(s_.http.send(ask));
  } catch (const std::exception&) {
    co_return;  // no answer: the kiosk goes on with what it has
  }
  if (answer.status != 200) co_return;
  const std::optional<Json> version =
      jr::parse(std::string_view(answer.body.constData(), std::size_t(answer.body.size())), jr::kPeerLimits);
  if (!version || !version->is_object()) co_return;
  const QString offered = jr::textOr(*version, {"menuVersion"});
  // An unchanged version is not enough to stop here: with version "12" on both sides and no branch
  // key in the session, the bootstrap is still fetched for its key.
  const bool keyKnown = s_.session && !s_.session->fields().branchKey.isEmpty();
  if (offered == menuVersion_ && keyKnown) co_return;

  HttpRequest fetch;
  fetch.url = QUrl(apiBase() + QStringLiteral("/api/device/bootstrap"));
  fetch.headers = headers;
  fetch.timeoutMs = t_.bootstrapTimeoutMs;
  try {
    answer = co_await scope_(s_.http.send(fetch));
  } catch (const std::exception&) {
    co_return;
  }
  if (answer.status != 200) co_return;
  Outcome<Read> read = co_await scope_(takeWhenDone(readLater(std::move(answer.body))));
  if (!read.value) {
    skipped(QStringLiteral("bootstrap"), read.error);
    co_return;
  }
  // Compared after the last wait, since other tasks run during each one. A check numbered 5 that
  // finds 6 here, taken by a hub menu meanwhile, is logged and dropped.
  if (generation != generation_) {
    // A newer check (or the hub's menu) started after this one: its answer is the one that stands.
    s_.log.add(QString::fromLatin1(kChannel), QStringLiteral("an older menu answer came after a newer check"),
               QStringLiteral("version ") + read.value->boot.menu.menuVersion);
    co_return;
  }
  apply(std::move(*read.value), true);
  Q_EMIT menuChanged();
  // Detached, so the check ends without waiting for the pictures.
  runDetached(precacheAllImages(), &s_.log, QString::fromLatin1(kChannel), QStringLiteral("fetching the pictures"));
}

// One loop runs at a time. A call made meanwhile leaves a mark and returns at once, before its
// pictures are there; several such calls together give one more run.
QCoro::Task<> KioskMenuSync::precacheAllImages() {
  if (precacheBusy_) {
    precacheAgain_ = true;
    co_return;
  }
  precacheBusy_ = true;
  do {
    // Cleared before the run, not after it, so that a call made during the wait below is not lost.
    precacheAgain_ = false;
    co_await precacheOnce();
  } while (precacheAgain_);
  precacheBusy_ = false;
}

QCoro::Task<> KioskMenuSync::precacheOnce() {
  // Kept for the whole run: a new menu may change imageVersion_ during the waits, and the version
  // stored at the end must be the one whose pictures were listed here.
  const QString version = imageVersion_;
  // An empty version never counts as fetched.
  if (!version.isEmpty() && s_.prefs.getString(kiosk::kPrecachedVersionKey) == version) co_return;
  const QStringList urls = kiosk::pictureAddresses(categories_, items_);
  // A menu without pictures is complete as it stands, so its version is stored straight away.
  if (urls.isEmpty()) {
    s_.prefs.setString(kiosk::kPrecachedVersionKey, version);
    co_return;
  }
  precaching_ = true;
  precacheProgress_ = 0;
  fetchesEnded_ = 0;
  Q_EMIT precacheChanged();
  bool whole = false;
  try {
    const int total = int(urls.size());
    // At least one, because a step of zero would keep `at` in place and the loop would not end.
    const int group = std::max(1, t_.pictureGroup);
    // With 14 pictures and groups of 6 the rounds cover 0 to 5, 6 to 11, and 12 and 13.
    for (int at = 0; at < total; at += group) {
      std::vector<QCoro::Task<>> fetches;
      // A QCoro task starts running when it is made, so the whole group is under way before the
      // loop below waits for each in turn.
      for (int i = at; i < std::min(total, at + group); ++i) fetches.push_back(fetchPicture(urls[i], total));
      for (QCoro::Task<>& f : fetches) co_await scope_(std::move(f));
    }
    whole = true;
  } catch (const OwnerGone&) {
    // The owner is closing, so the steps below, which write to its members, must not run.
    throw;
  } catch (const std::exception& e) {
    s_.log.add(QString::fromLatin1(kChannel), QStringLiteral("fetching the pictures stopped"),
               QString::fromUtf8(e.what()), LogLevel::warn);
  }
  // A run that stopped halfway leaves the old version, so the next one fetches again.
  if (whole) s_.prefs.setString(kiosk::kPrecachedVersionKey, version);
  precaching_ = false;
  Q_EMIT precacheChanged();
}

QCoro::Task<> KioskMenuSync::fetchPicture(QString url, int total) {
  try {
    co_await scope_(s_.pictures.fetch(std::move(url)));
  } catch (const OwnerGone&) {
    throw;
  } catch (const std::exception&) {
    // A picture that fails is fetched again by the screens when shown.
  }
  // A failed picture counts as ended too, so the progress still reaches 1: 7 ended of 14 gives
  // 0.5, and 14 gives 1.
  ++fetchesEnded_;
  precacheProgress_ = double(fetchesEnded_) / double(total);
  Q_EMIT precacheChanged();
}

void KioskMenuSync::onHubMessage(const Json& message) {
  const QString type = jr::textOr(message, {"type"});
  if (type == QLatin1String("disabledItems")) {
    soldOut(message);
  } else if (type == QLatin1String("menu")) {
    // Tested before takeHubMenu takes a number, so a message refused here does not overtake a
    // check under way.
    if (!kiosk::hubMenuReadable(message)) {
      skipped(QStringLiteral("hub menu"), QStringLiteral("its \"menu\" is not an object or a version is not a text"));
      return;
    }
    runDetached(takeHubMenu(message), &s_.log, QString::fromLatin1(kChannel),
                QStringLiteral("taking the hub's menu"));
  }
}

void KioskMenuSync::soldOut(const Json& message) {
  std::optional<QSet<QString>> ids = kiosk::soldOutIdsOf(message);
  if (!ids) {
    skipped(QStringLiteral("sold-out list"), QStringLiteral("neither \"disabledItems\" nor \"ids\" is a list"));
    return;
  }
  // The same set again changes nothing, so the screens are not told.
  if (*ids == disabledIds_) return;
  disabledIds_ = std::move(*ids);
  // Filtered from the full list, not from the last offer, so items can come back: of A, B and C,
  // the ids {B} leave A and C, and an empty list then gives all three again.
  items_ = kiosk::offeredItems(allItems_, disabledIds_);
  Q_EMIT menuChanged();
  // A set has no fixed order; sorting makes the same ids give the same log line.
  QStringList sorted(disabledIds_.cbegin(), disabledIds_.cend());
  sorted.sort();
  s_.log.add(QString::fromLatin1(kChannel), QStringLiteral("the room says what has run out"),
             sorted.isEmpty() ? QStringLiteral("nothing") : sorted.join(QStringLiteral(", ")));
}

// The message is taken by value because the coroutine goes on after the hub's callback has
// returned.
QCoro::Task<> KioskMenuSync::takeHubMenu(Json message) {
  const int generation = ++generation_;
  auto shared = std::make_shared<const Json>(std::move(message));
  const QString version = jr::textOr(*shared, {"menuVersion"});
  Outcome<Read> read = co_await scope_(takeWhenDone(readWithHubMenuLater(cachedText(s_.prefs), shared)));
  if (!read.value) {
    skipped(QStringLiteral("hub menu"), read.error);
    co_return;
  }
  if (generation == generation_) {
    apply(std::move(*read.value), true);
    runDetached(precacheAllImages(), &s_.log, QString::fromLatin1(kChannel),
                QStringLiteral("fetching the pictures"));
    Q_EMIT menuChanged();
    s_.log.add(QString::fromLatin1(kChannel), QStringLiteral("the hub gave us the menu"),
               QStringLiteral("version ") + version);
  }
  // Sent for an overtaken menu too, but not for an unreadable one, which returned above. The link
  // is tested here because it may have gone during the wait.
  if (hub_) hub_->send(Json{{"type", "menuAck"}, {"version", jr::ss(version)}});
}

void KioskMenuSync::onCloudEvent(const Json& event) {
  const QString type = jr::textOr(event, {"type"});
  if (type == QLatin1String("order.paid")) {
    Q_EMIT orderPaid(jr::textOr(event, {"orderId"}), jr::textOr(event, {"clientOrderId"}));
    return;
  }
  const bool refresh = type == QLatin1String("menu.changed") ||
                       (type == QLatin1String("diag") && jr::textOr(event, {"action"}) == QLatin1String("refresh"));
  if (!refresh || !eventTimer_) return;
  // Each start forgets the wait under way: with a delay of 400 ms, events at 0, 100 and 300 ms
  // give one check at 700 ms.
  eventTimer_->start(t_.eventDelayMs, [this] {
    runDetached(refreshMenuIfChanged(), &s_.log, QString::fromLatin1(kChannel), QStringLiteral("the menu check"));
    if (s_.session)
      runDetached(s_.session->refreshBranding(), &s_.log, QString::fromLatin1(kChannel),
                  QStringLiteral("refreshing the branding"));
  });
}

void KioskMenuSync::syncTick() {
  if (!token()) return;
  ++ticks_;
  // Zero or less turns the check off and keeps the remainder from dividing by zero. With 4, ticks
  // 4, 8 and 12 start one; ticks without a token are not counted.
  if (t_.checkEveryTicks > 0 && ticks_ % t_.checkEveryTicks == 0)
    runDetached(refreshMenuIfChanged(), &s_.log, QString::fromLatin1(kChannel), QStringLiteral("the menu check"));
}

void KioskMenuSync::startEvents() {
  const std::optional<QString> tok = token();
  if (!s_.stream || !tok) return;
  if (events_) {
    // The running stream is stopped and let go once it has ended.
    std::shared_ptr<CloudEvents> old(events_.release());
    // The stream is passed as a parameter, not captured: the lambda is gone after this statement,
    // while a coroutine's parameters live on in its own frame.
    runDetached(
        [](std::shared_ptr<CloudEvents> stream) -> QCoro::Task<> { co_await stream->stop(); }(std::move(old)),
        &s_.log, QString::fromLatin1(kChannel), QStringLiteral("stopping the event stream"));
  }
  // token() gave a value, so the session is set and the callback need not test it.
  DeviceSession* session = s_.session;
  events_ = std::make_unique<CloudEvents>(
      *s_.stream, s_.log, [session] { return session->config().apiBase(); },
      [this](const Json& event) { onCloudEvent(event); }, [](bool) {});
  events_->start(*tok);
}

QCoro::Task<> KioskMenuSync::stopEvents() {
  if (!events_) co_return;
  // Taken out of events_ before the wait, so a second call finds nothing to stop and a new stream
  // may be started meanwhile.
  std::shared_ptr<CloudEvents> stream(events_.release());
  co_await stream->stop();
}

QCoro::Task<> KioskMenuSync::dispose() {
  if (eventTimer_) eventTimer_->stop();
  hub_ = nullptr;
  std::shared_ptr<CloudEvents> stream(events_.release());
  scope_.close();
  // Awaited directly and not through scope_, which is already closed here.
  if (stream) co_await stream->stop();
}

}  // namespace tavrin
