/*
 * Keeps which orders and cancellations were seen, which tickets are owed and which are being
 * printed, so that a restart neither loses a ticket nor prints one twice. `load` reads the stored
 * state once, the calls around a print change it in memory, and `save` or `writeNow` passes it to
 * the preferences. A ticket goes from owed to printing before paper may move, then to done, failed
 * or owed again. Each change also goes into a change log, from which `handOut` brings an older
 * JSON copy up to date instead of building everything again. A changed trading day lets `prune`
 * drop old entries.
 */
#include "feed/feed_memory.h"

#include "core/domain/trading_day.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"

#include <QMap>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <unordered_set>

namespace tavrin {

namespace {

const QString kPrint = QStringLiteral("print");

QString isoOf(const QDateTime& t) { return t.toString(Qt::ISODateWithMs); }

}  // namespace

FeedMemory::FeedMemory(Preferences& prefs, DevLog& log, const Clock& clock, FeedMemoryOptions options,
                       QObject* parent)
    : QObject(parent), prefs_(prefs), log_(log), clock_(clock), options_(options) {}

// The timer set by `save` dies with this object, so a write still queued is made here. The
// preferences and the log must therefore outlive it.
FeedMemory::~FeedMemory() {
  if (saveQueued_) writeNow();
}

qint64 FeedMemory::today() const {
  // Asked for every order of every list: the local time is read again only once the trading day may have changed.
  const std::int64_t nowMs = clock_.nowMs();
  // Holds from the day's start up to, but not including, its end, so the first millisecond of a
  // new trading day is worked out afresh.
  if (nowMs >= dayFromMs_ && nowMs < dayToMs_) return dayCached_;
  const QDateTime now = clock_.now();
  const QDate day = trading_day::dayOf(now, options_.dayStartHour);
  dayCached_ = day.toJulianDay();
  dayFromMs_ = trading_day::dayStart(now, options_.dayStartHour).toMSecsSinceEpoch();
  dayToMs_ = trading_day::dayEnd(now, options_.dayStartHour).toMSecsSinceEpoch();
  // An empty range makes the next call read the clock again.
  if (nowMs < dayFromMs_ || nowMs >= dayToMs_) dayToMs_ = dayFromMs_;  // readings that disagree: not kept
  return dayCached_;
}

void FeedMemory::load() {
  if (loaded_) return;
  loaded_ = true;
  // Set before the early return below: with nothing stored, `prune` still has nothing to do until
  // the trading day changes.
  prunedDay_ = today();
  std::optional<Json> stored;
  try {
    stored = prefs_.getJson(kKey);
  } catch (const std::exception&) {
  }
  if (!stored || !stored->is_object()) return;
  const Json& m = *stored;
  auto readDays = [&](const char* name, QHash<QString, qint64>& into) {
    const auto it = m.find(name);
    if (it == m.end() || !it->is_object()) return;
    for (const auto& [day, keys] : it->items()) {
      const QDate d = QDate::fromString(jr::qs(day), Qt::ISODate);
      if (!d.isValid() || !keys.is_array()) continue;
      for (const Json& k : keys)
        if (k.is_string() && !k.get<std::string>().empty()) {
          const QString key = jr::qs(k.get<std::string>());
          // A key stored under two days keeps the later one: listed under 1 May and 2 May, it
          // counts as seen on 2 May.
          into.insert(key, std::max(into.value(key, 0), d.toJulianDay()));
        }
    }
  };
  readDays("seen", seen_);
  readDays("cancels", cancels_);
  // The tags were filled without `tagged`, so the day lists do not match them yet and must be
  // rebuilt at the first write.
  seenLists_.stale = cancelLists_.stale = true;
  if (const auto it = m.find("retry"); it != m.end() && it->is_array()) {
    for (const Json& r : *it) {
      if (!r.is_object()) continue;
      Retry retry;
      retry.key = jr::textOr(r, {"key"});
      if (retry.key.isEmpty()) continue;
      if (const Json* keys = jr::first(r, {"keys"}); keys && keys->is_array())
        for (const Json& k : *keys)
          if (k.is_string()) retry.keys << jr::qs(k.get<std::string>());
      retry.tries = int(std::max<std::int64_t>(0, jr::integer(r, {"tries"}).value_or(0)));
      try {
        // A time that is missing or cannot be read leaves `lastTry` invalid; `pruneNow` counts
        // that as day 0 and drops the entry.
        retry.lastTry = jr::time(r, {"at"}).value_or(QDateTime());
      } catch (const std::exception&) {
      }
      retries_.insert(retry.key, retry);
      retryChanged(retry.key);
    }
  }
  if (const auto it = m.find("aliveAt"); it != m.end() && it->is_string())
    if (auto t = jr::parseTime(jr::qs(it->get<std::string>()))) aliveAt_ = *t;
  // A print that was under way when the last run stopped may be on paper: it is never printed again.
  QStringList unsure;
  if (const auto it = m.find("printing"); it != m.end() && it->is_array())
    for (const Json& k : *it)
      if (k.is_string() && !k.get<std::string>().empty()) unsure << jr::qs(k.get<std::string>());
  if (!unsure.isEmpty()) {
    for (const QString& key : unsure) {
      retries_.remove(key);
      retryChanged(key);
    }
    log_.add(kPrint,
             QStringLiteral("A kitchen ticket was being printed when the till stopped; it is not printed again"),
             unsure.join(QStringLiteral(", ")), LogLevel::warn);
    // `printing_` is not filled from the store, so this write clears the old marks and the next
    // start does not report them again.
    writeNow();
  }
  // What is older than yesterday's trading day goes, unless the first list brings the order again.
  pruneNow({});
}

// Tags each key with the current trading day. An order still listed on a later day is tagged anew,
// which keeps it from being pruned; a call that changes nothing saves nothing.
void FeedMemory::see(const QStringList& keys) {
  const qint64 day = today();
  bool changed = false;
  for (const QString& key : keys) {
    if (key.isEmpty()) continue;
    auto it = seen_.find(key);
    if (it == seen_.end()) {
      seen_.insert(key, day);
      tagged(seenLists_, key, day, true);
      changed = true;
    } else if (*it != day) {
      *it = day;
      tagged(seenLists_, key, day, false);
      changed = true;
    }
  }
  if (changed) save();
}

void FeedMemory::seeCancel(const QString& id) {
  if (id.isEmpty()) return;
  const qint64 day = today();
  auto it = cancels_.find(id);
  if (it != cancels_.end() && *it == day) return;
  const bool added = it == cancels_.end();
  cancels_.insert(id, day);
  tagged(cancelLists_, id, day, added);
  save();
}

// An entry already there is left alone, so its count of tries and its last time survive a second
// call.
void FeedMemory::owe(const QString& key, const QStringList& keys) {
  if (key.isEmpty() || retries_.contains(key)) return;
  Retry r;
  r.key = key;
  r.keys = keys;
  r.lastTry = clock_.now();  // owed today: kept through a restart until this trading day ends
  retries_.insert(key, r);
  retryChanged(key);
  save();
}

// Marks the ticket as printing and waits until the mark is on disk; false means a stop during the
// print would leave no trace of it. The owed entry stays as it is, and `load` removes it if the
// mark is still found. `key` is read only before the wait, so the caller's string need not last
// longer.
QCoro::Task<bool> FeedMemory::beginPrint(const QString& key) {
  if (key.isEmpty()) co_return true;
  printing_.insert(key);
  writeNow();
  co_return co_await onDisk();
}

// Uses only locals after the wait, since this object may be gone by then; the log is held weakly
// for the same reason.
QCoro::Task<bool> FeedMemory::onDisk() {
  Preferences& prefs = prefs_;
  QPointer<DevLog> log(&log_);
  const bool kept = co_await prefs.written();
  if (!kept && log)
    log->add(kPrint, QStringLiteral("The kitchen orders could not be stored"),
             QStringLiteral("the preferences file could not be written"), LogLevel::warn);
  co_return kept;
}

// Ends the print and the debt together. Until the queued write is made, the disk still has the
// printing mark, so a stop in between does not print the ticket again.
void FeedMemory::printDone(const QString& key) {
  // Two separate statements: joined by `||`, the second removal would be skipped whenever the
  // first succeeded.
  const bool a = printing_.remove(key);
  const bool b = retries_.remove(key) > 0;
  if (b) retryChanged(key);
  if (a || b) save();
}

// Takes back the mark of `beginPrint` but leaves the entry in `retries_`, so a ticket that was
// owed is still owed.
QCoro::Task<> FeedMemory::printNotStarted(const QString& key) {
  if (!printing_.remove(key)) co_return;
  writeNow();
  // On disk before the printers are asked anything: a stop while they are asked must find the ticket owed.
  co_await onDisk();
}

void FeedMemory::printFailed(const QString& key, const QStringList& keys) {
  printing_.remove(key);
  // Creates the entry if the ticket was not owed before; otherwise the earlier tries go on
  // counting.
  Retry& r = retries_[key];
  r.key = key;
  r.keys = keys;
  r.tries += 1;
  r.lastTry = clock_.now();
  retryChanged(key);
  save();
}

void FeedMemory::dropRetry(const QString& key) {
  if (retries_.remove(key) > 0) {
    retryChanged(key);
    save();
  }
}

// Updates the time in memory at each call but stores it only once per `aliveEveryMs`, when forced,
// or when the clock has gone back behind the last stored time.
void FeedMemory::alive(bool force) {
  aliveAt_ = clock_.now();
  const std::int64_t now = clock_.nowMs();
  if (force || now - aliveStoredMs_ >= options_.aliveEveryMs || now < aliveStoredMs_) {
    aliveStoredMs_ = now;
    save();
  }
}

// Tells whether the last `alive` time is at most `windowMs` old and in the same trading day; a
// time in the future counts as no. After `load` this speaks of the previous run, but only until
// `alive` is called and overwrites the time.
bool FeedMemory::ranRecently(std::int64_t windowMs) const {
  if (!aliveAt_ || !aliveAt_->isValid()) return false;
  const QDateTime now = clock_.now();
  const std::int64_t gap = aliveAt_->msecsTo(now);
  if (gap < 0 || gap > windowMs) return false;
  return trading_day::dayOf(*aliveAt_, options_.dayStartHour) == trading_day::dayOf(now, options_.dayStartHour);
}

void FeedMemory::prune(const QSet<QString>& present) {
  const qint64 day = today();
  if (day == prunedDay_) return;
  pruneNow(present);
}

void FeedMemory::pruneNow(const QSet<QString>& present) {
  const qint64 day = today();
  prunedDay_ = day;
  // With today as day 100, tags of days 99 and 100 stay, and those of day 98 go unless the order
  // is in `present`.
  const qint64 oldest = day - 1;
  bool changed = false;
  auto cut = [&](QHash<QString, qint64>& tags, DayLists& lists) {
    for (auto it = tags.begin(); it != tags.end();) {
      if (*it < oldest && !present.contains(it.key())) {
        it = tags.erase(it);
        lists.stale = true;
        ++lists.changes;
        changed = true;
      } else {
        ++it;
      }
    }
  };
  cut(seen_, seenLists_);
  cut(cancels_, cancelLists_);
  for (auto it = retries_.begin(); it != retries_.end();) {
    const qint64 tried = it->lastTry.isValid()
                             ? trading_day::dayOf(it->lastTry, options_.dayStartHour).toJulianDay()
                             : 0;
    if (tried < day) {  // a ticket is retried only within the trading day it failed in
      // Copied first, because erasing the entry destroys the key that `retryChanged` still needs.
      const QString key = it.key();
      it = retries_.erase(it);
      retryChanged(key);
      changed = true;
    } else {
      ++it;
    }
  }
  seen_.squeeze();
  cancels_.squeeze();
  if (changed) save();
}

// Groups the tags into one array of keys per day, with the days in ascending order, which the
// appending in `tagged` relies on.
Json FeedMemory::byDay(const QHash<QString, qint64>& tags) {
  QMap<qint64, QStringList> days;
  for (auto it = tags.cbegin(); it != tags.cend(); ++it) days[it.value()] << it.key();
  Json out = Json::object();
  for (auto it = days.cbegin(); it != days.cend(); ++it) {
    Json keys = Json::array();
    for (const QString& k : it.value()) keys.push_back(jr::ss(k));
    out[jr::ss(trading_day::keyOf(QDate::fromJulianDay(it.key())))] = std::move(keys);
  }
  return out;
}

// Resetting `last` matters too: otherwise `handOut` could take an equal change number for an
// unchanged copy.
void FeedMemory::Copies::drop() {
  copy[0].reset();
  copy[1].reset();
  last = -1;
}

// The change number up to which every existing copy is current; log entries before it are no
// longer needed. A missing copy does not count, as it will be built in full.
std::uint64_t FeedMemory::Copies::oldest(std::uint64_t changes) const {
  std::uint64_t o = changes;
  for (int i = 0; i < 2; ++i)
    if (copy[i]) o = std::min(o, upTo[i]);
  return o;
}

// Two copies take turns: the store may still hold the one handed out last, so the other is brought
// up to date. It is edited in place only if nobody else holds it; otherwise a new one is built,
// and the holder's copy stays unchanged. With no change since the last call, the same copy is
// returned.
template <typename Full, typename Replay>
std::shared_ptr<const Json> FeedMemory::handOut(Copies& c, std::uint64_t changes, Full&& full, Replay&& replay) {
  if (c.last >= 0 && c.upTo[c.last] == changes) return c.copy[c.last];
  const int next = c.last == 0 ? 1 : 0;
  std::shared_ptr<Json>& copy = c.copy[next];
  if (copy && copy.use_count() == 1) {
    // Nothing but this memory holds it any more: the store has let it go, and so has any write that read it.
    std::atomic_thread_fence(std::memory_order_acquire);
    replay(*copy, c.upTo[next]);
  } else {
    copy = std::make_shared<Json>(full());
  }
  c.upTo[next] = changes;
  c.last = next;
  return copy;
}

// Call after the tag itself has changed. A new key on the latest day is appended to the day lists
// and logged for the copies; anything else marks the lists stale, and `storedDays` rebuilds them
// from the tags.
void FeedMemory::tagged(DayLists& lists, const QString& key, qint64 day, bool added) {
  ++lists.changes;
  if (lists.stale) return;
  // A key that moved day leaves its old day's list: the lists are made again at the next write.
  if (!added) {
    lists.stale = true;
    return;
  }
  if (lists.keyDay != day || lists.dayKey.empty()) {
    lists.dayKey = jr::ss(trading_day::keyOf(QDate::fromJulianDay(day)));
    lists.keyDay = day;
  }
  const std::string& dayKey = lists.dayKey;
  if (auto it = lists.days.find(dayKey); it != lists.days.end()) {
    it->push_back(jr::ss(key));
  } else if (lists.days.empty() || std::prev(lists.days.end()).key() < dayKey) {
    // ISO day keys order as their days: a later day goes last, where a full rebuild puts it.
    lists.days[dayKey] = Json::array({jr::ss(key)});
  } else {
    lists.stale = true;  // an earlier day (the clock went back): kept in order by a full rebuild
    return;
  }
  lists.added.emplace_back(dayKey, jr::ss(key));
}

std::shared_ptr<const Json> FeedMemory::storedDays(DayLists& lists, const QHash<QString, qint64>& tags) {
  if (lists.stale) {
    lists.days = byDay(tags);
    lists.stale = false;
    lists.copies.drop();
    lists.added.clear();
    // The log is now empty and starts at the current change number; the replay below finds its
    // place by that difference.
    lists.addedFrom = lists.changes;
  }
  // Every change since the last rebuild is an added key, so the change numbers count the added keys.
  std::shared_ptr<const Json> handed = handOut(
      lists.copies, lists.changes, [&] { return lists.days; },
      [&](Json& copy, std::uint64_t from) {
        // If the log starts at change 10 and this copy is current up to 12, the first two entries
        // are skipped.
        for (auto it = lists.added.cbegin() + std::ptrdiff_t(from - lists.addedFrom); it != lists.added.cend(); ++it)
          copy[it->first].push_back(it->second);  // a day new to the copy is the latest: it goes last
      });
  // Drops the log entries both copies already have, so the log does not grow with each write.
  const std::uint64_t oldest = lists.copies.oldest(lists.changes);
  while (lists.addedFrom < oldest && !lists.added.empty()) {
    lists.added.pop_front();
    ++lists.addedFrom;
  }
  return handed;
}

Json FeedMemory::retryItem(const Retry& r) {
  Json keys = Json::array();
  for (const QString& k : r.keys) keys.push_back(jr::ss(k));
  return Json{{"key", jr::ss(r.key)}, {"keys", std::move(keys)}, {"tries", r.tries}, {"at", jr::ss(isoOf(r.lastTry))}};
}

// Must follow each change to `retries_`: it renews the entry's JSON, or removes it, and logs the
// key. One log entry per change keeps `retryChanges_` equal to `retryFrom_` plus the log's length.
void FeedMemory::retryChanged(const QString& key) {
  if (auto it = retries_.constFind(key); it != retries_.cend())
    retryItems_.insert(key, retryItem(*it));
  else
    retryItems_.remove(key);
  ++retryChanges_;
  retryChangedKeys_.push_back(jr::ss(key));
}

std::shared_ptr<const Json> FeedMemory::storedRetries() {
  auto full = [this] {
    Json retry = Json::array();
    retry.get_ref<Json::array_t&>().reserve(std::size_t(retryItems_.size()));
    for (auto it = retryItems_.cbegin(); it != retryItems_.cend(); ++it) retry.push_back(it.value());
    return retry;
  };
  // The entries of the keys changed since `from` are put in their place, dropped or added at the end.
  auto replay = [this](Json& copy, std::uint64_t from) {
    std::unordered_set<std::string> changed;
    for (auto it = retryChangedKeys_.cbegin() + std::ptrdiff_t(from - retryFrom_); it != retryChangedKeys_.cend(); ++it)
      changed.insert(*it);
    Json::array_t& items = copy.get_ref<Json::array_t&>();
    // Closes gaps in the same pass: from A, B, C with B dropped, C tried again and D new, A stays,
    // C moves into B's place, and D is added after the old tail is cut off.
    auto kept = items.begin();
    for (auto it = items.begin(); it != items.end(); ++it) {
      const auto k = it->find("key");
      const auto c = k != it->end() && k->is_string() ? changed.find(k->get_ref<const std::string&>()) : changed.end();
      if (c != changed.end()) {
        // Looked up before the erase, which destroys the string `c` points to. Keys left in
        // `changed` after the loop were not in this copy.
        const auto now = retryItems_.constFind(jr::qs(*c));
        changed.erase(c);
        if (now == retryItems_.cend()) continue;  // dropped
        *it = now.value();
      }
      if (kept != it) *kept = std::move(*it);
      ++kept;
    }
    items.erase(kept, items.end());
    // A key that was added and dropped again since this copy was made is no longer in
    // `retryItems_` and is passed over.
    for (const std::string& key : changed)
      if (const auto now = retryItems_.constFind(jr::qs(key)); now != retryItems_.cend()) items.push_back(now.value());
  };
  std::shared_ptr<const Json> handed = handOut(retryCopies_, retryChanges_, full, replay);
  const std::uint64_t oldest = retryCopies_.oldest(retryChanges_);
  while (retryFrom_ < oldest && !retryChangedKeys_.empty()) {
    retryChangedKeys_.pop_front();
    ++retryFrom_;
  }
  return handed;
}

std::vector<std::pair<std::string, std::shared_ptr<const Json>>> FeedMemory::toMembers() {
  std::vector<std::pair<std::string, std::shared_ptr<const Json>>> m;
  m.emplace_back("seen", storedDays(seenLists_, seen_));
  m.emplace_back("cancels", storedDays(cancelLists_, cancels_));
  Json printing = Json::array();
  for (const QString& k : printing_) printing.push_back(jr::ss(k));
  m.emplace_back("printing", std::make_shared<const Json>(std::move(printing)));
  m.emplace_back("retry", storedRetries());
  if (aliveAt_) {
    // Written with every print's mark, changed far less often: made again only when it changed.
    if (!aliveJson_ || aliveJsonAt_ != *aliveAt_) {
      aliveJson_ = std::make_shared<const Json>(jr::ss(isoOf(*aliveAt_)));
      aliveJsonAt_ = *aliveAt_;
    }
    m.emplace_back("aliveAt", aliveJson_);
  }
  return m;
}

// Gathers all changes of one turn of the event loop into a single write. If `writeNow` runs first,
// it clears the flag and the timer finds nothing to do.
void FeedMemory::save() {
  if (saveQueued_) return;
  saveQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    if (saveQueued_) writeNow();
  });
}

// Hands the state to the preferences at once; whether it reached the disk is known only through
// `onDisk`. An exception is logged and the state stays in memory, so the next write carries it
// again.
void FeedMemory::writeNow() {
  saveQueued_ = false;
  try {
    prefs_.setMembers(kKey, toMembers());
  } catch (const std::exception& e) {
    log_.add(kPrint, QStringLiteral("The kitchen orders could not be stored"), QString::fromUtf8(e.what()),
             LogLevel::warn);
  }
}

}  // namespace tavrin
