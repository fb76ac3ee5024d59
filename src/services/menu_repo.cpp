/*
 * Keeps the menu and staff list that screens show, fed by the cache file, the device API and the
 * shop hub. Each source is read on a worker into plain records, and `take` swaps them in on this
 * side. Every answer draws a number from `answersSeen_`, and one numbered below the last applied
 * is dropped, so overlapping readings cannot put an older menu back. While the hub feeds the menu
 * the watch timer stays stopped, and `hubGone` starts it again. Coroutines wait through `scope_`,
 * and state changes are announced with `notify`.
 */
#include "services/menu_repo.h"

#include "core/domain/option_pricing.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "net/http_client.h"
#include "core/platform/tasks.h"
#include "services/menu_cache_store.h"
#include "services/menu_hub_route.h"
#include "services/picture_files.h"
#include "session/device_session.h"
#include "session/json_of.h"

#include <QCoroFuture>
#include <QUrl>

namespace tavrin {

namespace {

const QString kMenu = QStringLiteral("menu");

// Percent-encodes an id so that it stays one path segment: "a/b" becomes "a%2Fb" and cannot split
// the request path.
QString segment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

}  // namespace

MenuRepo::MenuRepo(Services services, Options options, QObject* parent)
    : QObject(parent),
      session_(services.session),
      cache_(services.cache),
      prefs_(services.prefs),
      log_(services.log),
      http_(services.http),
      pictures_(services.pictures),
      hub_(services.hub),
      options_(options) {
  // `precache` steps through the pictures by this number, so with 0 its loop would never advance.
  if (options_.picturesAtOnce < 1) options_.picturesAtOnce = 1;
  watch_.setInterval(options_.watchMs);
  connect(&watch_, &QTimer::timeout, this, [this] { spawn(refreshIfChanged(), "menu check"); });
}

MenuRepo::~MenuRepo() = default;

// Starts a task nobody awaits. The log goes along as a QPointer, which turns null if the log is
// destroyed before the task ends.
void MenuRepo::spawn(QCoro::Task<> task, const char* what) {
  runDetached(std::move(task), QPointer<DevLog>(&log_), kMenu, QString::fromLatin1(what));
}

QString MenuRepo::channel() const { return menuChannelFor(session_.role()); }

void MenuRepo::take(MenuSnapshot snapshot) {
  if (snapshot.skipped > 0)
    log_.add(kMenu, QStringLiteral("menu entries that could not be read were left out"),
             QString::number(snapshot.skipped) + QStringLiteral(" left out; the first: ") + snapshot.skippedFault,
             LogLevel::warn);
  // Swapping leaves the old lists inside `snapshot`, which goes to the worker below; assigning
  // over them could free them here.
  std::swap(categories_, snapshot.categories);
  std::swap(offInPanel_, snapshot.offInPanel);
  std::swap(offSale_, snapshot.offSale);
  std::swap(items_, snapshot.items);
  // `awaitingPrices` compares this count with the size of `offInPanel_`, so the two have to change
  // together.
  awaitingPrice_ = snapshot.awaitingPrice;
  // The menu shown before is let go on a worker: a thousand items take longer to free than a frame lasts.
  dropLater(std::move(snapshot));
}

void MenuRepo::takeStaff(QList<StaffMember> staff) { std::swap(staff_, staff); }

// Safe to call in any state: it restarts the full interval, and leaves the timer stopped while the
// hub feeds the menu or after `dispose`.
void MenuRepo::startWatch() {
  watch_.stop();
  if (!hubFed_ && !disposed_) watch_.start(options_.watchMs);
}

void MenuRepo::setPinHash(const QString& staffId, std::optional<QString> hash) {
  for (StaffMember& member : staff_) {
    if (member.id != staffId) continue;
    member.pinHash = std::move(hash);
    // Screens are told only when a member matched; an unknown id changes nothing.
    notify();
    return;
  }
}

void MenuRepo::dispose() {
  // The flag outlives the stop: a `load` still running when this is called ends in `startWatch`,
  // which would otherwise start the timer again.
  disposed_ = true;
  watch_.stop();
}

// --- loading ----------------------------------------------------------------------------------------------------

QCoro::Task<> MenuRepo::load() {
  prefs_.remove(kOldCacheKey);

  // The number is drawn before the file is read. If the load holds 1 and a hub menu arrives
  // meanwhile as 2 and is applied, 1 > 2 fails below and the saved menu is not shown over it.
  const std::uint64_t answer = ++answersSeen_;
  std::optional<QByteArray> text = co_await scope_(cache_.read());
  if (!text) {
    // The older form kept in the preferences moves into the file.
    std::optional<QByteArray> old;
    // The old entry may be stored as text or as a JSON object; both end up as the same bytes for
    // the reader.
    if (auto s = prefs_.getString(kOldCacheV2Key)) old = s->toUtf8();
    else if (auto j = prefs_.getJson(kOldCacheV2Key); j && j->is_object()) old = QByteArray::fromStdString(j->dump());
    if (old) {
      text = old;
      // Written to the file before the preference is removed, so a write that throws leaves the
      // old copy in place.
      co_await scope_(cache_.write(*old));
      prefs_.remove(kOldCacheV2Key);
    }
  }

  if (text) {
    QFuture<Outcome<CachedMenu>> reading = readCachedMenuLater(*text, channel());
    Outcome<CachedMenu> cached = co_await scope_(takeWhenDone(std::move(reading)));
    if (!cached.value) {
      log_.add(kMenu, QStringLiteral("the saved menu could not be read"), cached.error, LogLevel::warn);
    } else {
      if (answer > answerApplied_) {
        answerApplied_ = answer;
        menuVersion_ = cached.value->menuVersion;
        cache_.setCurrentVersion(menuVersion_);
        imageVersion_ = cached.value->imageVersion;
        take(std::move(cached.value->menu));
      }
      // Tested apart from the menu: a hub menu moves only `answerApplied_`, so the saved staff are
      // still taken when the saved menu has been overtaken.
      if (answer > staffApplied_) {
        staffApplied_ = answer;
        takeStaff(std::move(cached.value->staff));
      }
    }
  }
  notify();

  spawn(precacheAllImages(), "menu pictures");
  // Started after the saved menu is applied, so that the check compares the offered version with
  // the saved one and can skip the download.
  spawn(refreshIfChanged(), "menu check");
  startWatch();
}

// --- version check ----------------------------------------------------------------------------------------------

QCoro::Task<> MenuRepo::refreshIfChanged() {
  if (!session_.fields().deviceToken) co_return;
  // Shown as loading only when there is nothing on sale to show; a check behind a held menu does
  // not disturb the screen.
  loading_ = items_.isEmpty();
  notify();
  try {
    co_await scope_(check());
  } catch (const JsonError& e) {
    offline_ = true;
    log_.add(kMenu, QStringLiteral("the menu from the office could not be read — kept the one held"),
             QString::fromUtf8(e.what()), LogLevel::warn);
  } catch (const std::exception&) {
    offline_ = true;
  }
  loading_ = false;
  notify();
}

QCoro::Task<> MenuRepo::check() {
  HttpRequest ask;
  ask.url = QUrl(session_.config().apiBase() + QStringLiteral("/api/device/menu-version"));
  ask.headers = session_.headers();
  ask.timeoutMs = options_.versionTimeoutMs;
  const HttpResponse version = co_await scope_(http_.send(std::move(ask)));
  // Any HTTP answer counts as online, even one that is not 200; only a failure that throws sets
  // `offline_`.
  offline_ = false;
  if (version.status != 200) co_return;
  const Json answer = jsonOf(version);
  if (!answer.is_object()) throw JsonError("the menu version answer is not an object");
  const QString offered = jr::strictText(answer, {"menuVersion"}).value_or(QString());
  // The download is skipped only when all three hold: same version, items present, branch key
  // known. A matching version with an empty item list still downloads.
  if (offered == menuVersion_ && !items_.isEmpty() && !session_.fields().branchKey.isEmpty()) co_return;

  HttpRequest boot;
  boot.url = QUrl(session_.config().apiBase() + QStringLiteral("/api/device/bootstrap"));
  boot.headers = session_.headers();
  boot.timeoutMs = options_.bootstrapTimeoutMs;
  HttpResponse bootstrap = co_await scope_(http_.send(std::move(boot)));
  if (bootstrap.status != 200) co_return;

  // Numbered when the body has arrived, not when it was asked for. A hub menu that came during the
  // download has a lower number and gives way; one that comes while this body is being read has a
  // higher one and wins if it is applied first.
  const std::uint64_t order = ++answersSeen_;
  // The cache content is also built as an object only when a handler is set to receive it, which
  // spares a second large tree otherwise.
  QFuture<Outcome<BootstrapMenu>> reading =
      readBootstrapLater(std::move(bootstrap.body), channel(), bool(cache_.onDownloaded()));
  Outcome<BootstrapMenu> outcome = co_await scope_(takeWhenDone(std::move(reading)));
  // Thrown as a JsonError so that `refreshIfChanged` logs it and keeps the held menu.
  if (!outcome.value) throw JsonError(outcome.error.toStdString());
  if (order < answerApplied_) co_return;  // a later answer is already showing
  answerApplied_ = order;
  // The bootstrap brings staff as well, so both marks move; a saved staff list read later with a
  // lower number is then ignored.
  staffApplied_ = order;
  BootstrapMenu& read = *outcome.value;

  menuVersion_ = read.menuVersion;
  cache_.setCurrentVersion(menuVersion_);
  co_await scope_(session_.rememberBranchKey(read.branchKey));
  if (read.tradingDayStartHour) session_.settings().setTradingDayStartHour(*read.tradingDayStartHour);
  imageVersion_ = read.imageVersion;
  take(std::move(read.menu));
  takeStaff(std::move(read.staff));
  notify();

  // Comes after `notify`, so screens have the new menu without waiting for the disk.
  co_await scope_(cache_.write(std::move(read.cacheText)));
  if (read.cacheObject) {
    // Looked up again because the handler may have changed during the waits since the reading was
    // started.
    if (const auto& handed = cache_.onDownloaded()) {
      // A failing handler is only logged: the menu is already applied and saved, and the picture
      // fetch below must still start.
      try {
        handed(*read.cacheObject);
      } catch (const std::exception& e) {
        log_.add(kMenu, QStringLiteral("the new menu could not be handed to the hub"), QString::fromUtf8(e.what()),
                 LogLevel::warn);
      }
    }
    // A menu tree of megabytes is let go on a worker, not here.
    dropLater(std::move(*read.cacheObject));
  }
  spawn(precacheAllImages(), "menu pictures");
}

void MenuRepo::changedElsewhere() {
  if (hubFed_ || disposed_) return;
  // Announcements during a running check collapse into one flag: three of them cause one further
  // check, not three.
  if (askedBusy_) {
    askedAgain_ = true;
    return;
  }
  spawn(checkWhileAsked(), "menu check");
}

QCoro::Task<> MenuRepo::checkWhileAsked() {
  askedBusy_ = true;
  do {
    // Cleared before the check starts, so that an announcement arriving during it is seen by the
    // loop condition.
    askedAgain_ = false;
    co_await scope_(refreshIfChanged());
  } while (askedAgain_ && !disposed_);
  askedBusy_ = false;
}

QCoro::Task<> MenuRepo::forceRefresh() {
  menuVersion_.clear();
  co_await scope_(refreshIfChanged());
}

// --- the hub's menu ---------------------------------------------------------------------------------------------

QCoro::Task<> MenuRepo::applyFromHub(Json message) {
  const QString offered = jr::textOr(message, {"menuVersion"});
  const std::int64_t offeredCut = menuCutTime(offered);
  const std::int64_t heldCut = menuCutTime(menuVersion_);
  // Refused only when both versions carry a cut time and the offered one is smaller: 1700000000
  // against a held 1700000500 is dropped. An equal time, or a version without one, goes on to be
  // read.
  if (offeredCut > 0 && heldCut > 0 && offeredCut < heldCut) {
    log_.add(kMenu, QStringLiteral("the hub offered an older menu — kept the newer one"),
             QStringLiteral("have ") + menuVersion_ + QStringLiteral(", offered ") + offered);
    co_return;
  }

  const std::uint64_t order = ++answersSeen_;
  // One read-only tree serves both the worker's reading and the later cache write, without a copy.
  auto shared = std::make_shared<const Json>(std::move(message));
  QFuture<Outcome<HubMenu>> reading = readHubMenuLater(shared, channel());
  Outcome<HubMenu> read = co_await scope_(takeWhenDone(std::move(reading)));
  // Leaves before `hubFed_` is set, so an unreadable hub menu does not stop the device's own
  // checks.
  if (!read.value) {
    log_.add(kMenu, QStringLiteral("the hub's menu could not be read — kept the one held"), read.error,
             LogLevel::warn);
    co_return;
  }
  if (order < answerApplied_) co_return;
  // `staffApplied_` stays as it is, since no staff are taken from this message here.
  answerApplied_ = order;

  hubFed_ = true;
  watch_.stop();
  menuVersion_ = read.value->menuVersion;
  cache_.setCurrentVersion(menuVersion_);
  imageVersion_ = read.value->imageVersion;
  take(std::move(read.value->menu));
  offline_ = false;
  notify();
  spawn(precacheAllImages(), "menu pictures");
  // The hub's menu is kept in the cache file too, without waiting for the write.
  spawn(keepHubMenu(std::move(shared)), "menu cache");
}

namespace {

// Gives the cache a function instead of finished text, because the staff may have to come from the
// old cache text passed to it. The function shares ownership of the message, so the tree lives as
// long as it does.
std::function<QByteArray(const std::optional<QByteArray>&)> hubCacheMaker(std::shared_ptr<const Json> message) {
  return [message = std::move(message)](const std::optional<QByteArray>& old) { return hubCacheText(*message, old); };
}

}  // namespace

QCoro::Task<> MenuRepo::keepHubMenu(std::shared_ptr<const Json> message) {
  auto make = hubCacheMaker(std::move(message));
  co_await cache_.write(std::move(make));
}

void MenuRepo::hubGone() {
  if (!hubFed_) return;
  // Cleared before `startWatch`, which would not start the timer while the flag is set.
  hubFed_ = false;
  spawn(refreshIfChanged(), "menu check");
  startWatch();
}

// --- pictures ---------------------------------------------------------------------------------------------------

QCoro::Task<> MenuRepo::precacheAllImages() {
  // One fetch at a time per repository; a request made meanwhile runs once more afterwards.
  if (precaching_) {
    precacheAgain_ = true;
    co_return;
  }
  do {
    precacheAgain_ = false;
    co_await scope_(precache());
  } while (precacheAgain_);
}

QCoro::Task<> MenuRepo::precache() {
  // Copied because `imageVersion_` may change during the waits below. The version recorded at the
  // end is then the one this run began with, and a newer one still counts as not fetched.
  const QString version = imageVersion_;
  // An empty version can never match, so a menu without one has its pictures gone through each
  // time.
  if (!version.isEmpty() && prefs_.getString(kPrecachedKey).value_or(QString()) == version) co_return;

  QStringList urls;
  // Items may share a picture; each address is fetched once and counted once in the progress
  // total.
  QSet<QString> seen;
  auto collect = [&](const std::optional<QString>& picture) {
    if (!picture || picture->isEmpty() || seen.contains(*picture)) return;
    seen.insert(*picture);
    urls.append(*picture);
  };
  for (const Category& c : categories_) collect(c.image);
  for (const MenuItem& i : items_) collect(i.image);
  if (urls.isEmpty() || !pictures_) {
    // Recorded as done only when there was nothing to fetch. With pictures but no fetcher, the
    // version stays unrecorded.
    if (urls.isEmpty()) prefs_.setString(kPrecachedKey, version);
    co_return;
  }

  precaching_ = true;
  precacheProgress_ = 0;
  notify();
  const int total = int(urls.size());
  auto done = std::make_shared<int>(0);
  // With 14 pictures and six at once, the batches are 0 to 5, 6 to 11 and 12 to 13.
  for (int start = 0; start < total; start += options_.picturesAtOnce) {
    std::vector<QCoro::Task<>> batch;
    for (int i = start; i < std::min(total, start + options_.picturesAtOnce); ++i)
      batch.push_back(fetchOne(urls[i], total, done));
    // The batch's fetches run at once; the next batch starts when all of them have ended.
    for (auto& fetch : batch) co_await scope_(std::move(fetch));
  }
  // Recorded even when single pictures failed, since `fetchOne` swallows those failures.
  prefs_.setString(kPrecachedKey, version);
  precaching_ = false;
  notify();
}

QCoro::Task<> MenuRepo::fetchOne(QString url, int total, std::shared_ptr<int> done) {
  PicturePrefetch* pictures = pictures_;
  try {
    // OwnerGone must pass through: the lines after the catch write to members, which may no longer
    // exist then.
    co_await scope_(pictures->fetch(std::move(url)));
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    // A picture that cannot be fetched is left to the screens to fetch when they show it.
  }
  ++*done;
  // Counts ended fetches, failed ones included, so the progress reaches 1: the third of twelve
  // gives 0.25.
  precacheProgress_ = double(*done) / double(total);
  notify();
}

// --- reading ----------------------------------------------------------------------------------------------------

QList<MenuItem> MenuRepo::itemsIn(const QString& categoryId) const {
  for (const Category& c : categories_)
    if (c.id == categoryId) return itemsOnPage(c, items_);
  QList<MenuItem> out;
  // Reached only for a category not among those shown; pages gathered by label are not considered
  // here.
  for (const MenuItem& i : items_)
    if (i.categoryId == categoryId) out.append(i);
  return out;
}

QString MenuRepo::stationFor(const MenuItem& item) const {
  if (!item.station.isEmpty()) return item.station;
  for (const Category& c : categories_)
    if (c.id == item.categoryId && !c.station.isEmpty()) return c.station;
  return QStringLiteral("kitchen");
}

// --- menu edits -------------------------------------------------------------------------------------------------

QCoro::Task<> MenuRepo::toggleFavorite(QString itemId, bool favorite) {
  HttpRequest request;
  request.method = "PATCH";
  request.url = QUrl(session_.config().writeBase() + QStringLiteral("/api/device/menu/items/") + segment(itemId) +
                     QStringLiteral("/feature"));
  request.headers = session_.headers();
  request.body = QByteArray::fromStdString(Json{{"favorite", favorite}}.dump());
  request.timeoutMs = options_.editTimeoutMs;
  const HttpResponse response = co_await scope_(http_.send(std::move(request)));
  if (response.status != 200) throw SessionError(QStringLiteral("HTTP %1").arg(response.status));
  // The favourite comes back with the menu's new version.
  co_await scope_(refreshIfChanged());
}

QCoro::Task<> MenuRepo::setAvailability(QString itemId, bool active) {
  // Changes only the local set and tells the screens; used both to show the switch at once and to
  // take it back.
  auto show = [this](const QString& id, bool on) {
    if (on)
      offSale_.remove(id);
    else
      offSale_.insert(id);
    notify();
  };
  show(itemId, active);

  if (hub_) {
    // The hub is told whether the item is off, the opposite of `active`. A true result from this
    // or from the link ends the edit, and the device API is not asked.
    if (hub_->markOnHub(itemId, !active)) co_return;
    Json message{{"type", active ? "enableItem" : "disableItem"}, {"id", jr::ss(itemId)}};
    if (hub_->sendOnLink(message)) co_return;
  }

  HttpRequest request;
  request.method = "PATCH";
  request.url = QUrl(session_.config().writeBase() + QStringLiteral("/api/device/menu/items/") + segment(itemId) +
                     QStringLiteral("/availability"));
  request.headers = session_.headers();
  request.body = QByteArray::fromStdString(Json{{"active", active}}.dump());
  request.timeoutMs = options_.editTimeoutMs;
  // The failure is held instead of thrown, so that an unreachable server and a refusal both pass
  // through the undo below.
  const Kept<HttpResponse> answer = co_await scope_(keepingFailure(http_.send(std::move(request))));
  if (!answer.failed() && answer.value->status == 200) co_return;
  // Not taken: the item shows as it was.
  show(itemId, !active);
  // Throws the held failure if there was one; otherwise an answer came, and its status goes into
  // the error, such as "HTTP 409".
  answer.rethrow();
  throw SessionError(QStringLiteral("HTTP %1").arg(answer.value->status));
}

QCoro::Task<> MenuRepo::setOptionAvailable(QString value, bool active, std::optional<QString> by) {
  Json body{{"value", jr::ss(value)}, {"active", active}};
  const QString who = by.value_or(QString()).trimmed();
  // A missing or blank name leaves "by" out of the body instead of sending an empty text.
  if (!who.isEmpty()) body["by"] = jr::ss(who);
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(session_.config().writeBase() + QStringLiteral("/api/device/menu/option-availability"));
  request.headers = session_.headers();
  request.body = QByteArray::fromStdString(body.dump());
  request.timeoutMs = options_.editTimeoutMs;
  const HttpResponse response = co_await http_.send(std::move(request));
  if (response.status != 200) throw SessionError(QStringLiteral("HTTP %1").arg(response.status));
}

}  // namespace tavrin
