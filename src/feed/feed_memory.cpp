#include "feed/feed_memory.h"

#include "core/domain/trading_day.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"

#include <QMap>
#include <QTimer>

#include <exception>

namespace tavrin {

namespace {

const QString kPrint = QStringLiteral("print");

QString isoOf(const QDateTime& t) { return t.toString(Qt::ISODateWithMs); }

}  // namespace

FeedMemory::FeedMemory(Preferences& prefs, DevLog& log, const Clock& clock, FeedMemoryOptions options,
                       QObject* parent)
    : QObject(parent), prefs_(prefs), log_(log), clock_(clock), options_(options) {}

FeedMemory::~FeedMemory() {
  if (saveQueued_) writeNow();
}

qint64 FeedMemory::today() const {
  return trading_day::dayOf(clock_.now(), options_.dayStartHour).toJulianDay();
}

void FeedMemory::load() {
  if (loaded_) return;
  loaded_ = true;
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
          into.insert(key, std::max(into.value(key, 0), d.toJulianDay()));
        }
    }
  };
  readDays("seen", seen_);
  readDays("cancels", cancels_);
  daysStale_ = true;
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
        retry.lastTry = jr::time(r, {"at"}).value_or(QDateTime());
      } catch (const std::exception&) {
      }
      retries_.insert(retry.key, retry);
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
    for (const QString& key : unsure) retries_.remove(key);
    log_.add(kPrint,
             QStringLiteral("A kitchen ticket was being printed when the till stopped; it is not printed again"),
             unsure.join(QStringLiteral(", ")), LogLevel::warn);
    writeNow();
  }
  // What is older than yesterday's trading day goes, unless the first list brings the order again.
  pruneNow({});
}

void FeedMemory::see(const QStringList& keys) {
  const qint64 day = today();
  bool changed = false;
  for (const QString& key : keys) {
    if (key.isEmpty()) continue;
    auto it = seen_.find(key);
    if (it == seen_.end()) {
      seen_.insert(key, day);
      changed = true;
    } else if (*it != day) {
      *it = day;
      changed = true;
    }
  }
  if (changed) {
    daysStale_ = true;
    save();
  }
}

void FeedMemory::seeCancel(const QString& id) {
  if (id.isEmpty()) return;
  const qint64 day = today();
  auto it = cancels_.find(id);
  if (it != cancels_.end() && *it == day) return;
  cancels_.insert(id, day);
  daysStale_ = true;
  save();
}

void FeedMemory::owe(const QString& key, const QStringList& keys) {
  if (key.isEmpty() || retries_.contains(key)) return;
  Retry r;
  r.key = key;
  r.keys = keys;
  r.lastTry = clock_.now();  // owed today: kept through a restart until this trading day ends
  retries_.insert(key, r);
  save();
}

QCoro::Task<bool> FeedMemory::beginPrint(const QString& key) {
  if (key.isEmpty()) co_return true;
  printing_.insert(key);
  writeNow();
  Preferences& prefs = prefs_;
  QPointer<DevLog> log(&log_);
  const bool kept = co_await prefs.written();
  if (!kept && log)
    log->add(kPrint, QStringLiteral("The kitchen orders could not be stored"),
             QStringLiteral("the preferences file could not be written"), LogLevel::warn);
  co_return kept;
}

void FeedMemory::printDone(const QString& key) {
  const bool a = printing_.remove(key);
  const bool b = retries_.remove(key) > 0;
  if (a || b) save();
}

void FeedMemory::printNotStarted(const QString& key) {
  if (printing_.remove(key)) writeNow();
}

void FeedMemory::printFailed(const QString& key, const QStringList& keys) {
  printing_.remove(key);
  Retry& r = retries_[key];
  r.key = key;
  r.keys = keys;
  r.tries += 1;
  r.lastTry = clock_.now();
  save();
}

void FeedMemory::dropRetry(const QString& key) {
  if (retries_.remove(key) > 0) save();
}

void FeedMemory::alive(bool force) {
  aliveAt_ = clock_.now();
  const std::int64_t now = clock_.nowMs();
  if (force || now - aliveStoredMs_ >= options_.aliveEveryMs || now < aliveStoredMs_) {
    aliveStoredMs_ = now;
    save();
  }
}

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
  const qint64 oldest = day - 1;
  bool changed = false;
  auto cut = [&](QHash<QString, qint64>& tags) {
    for (auto it = tags.begin(); it != tags.end();) {
      if (*it < oldest && !present.contains(it.key())) {
        it = tags.erase(it);
        changed = true;
      } else {
        ++it;
      }
    }
  };
  cut(seen_);
  cut(cancels_);
  for (auto it = retries_.begin(); it != retries_.end();) {
    const qint64 tried = it->lastTry.isValid()
                             ? trading_day::dayOf(it->lastTry, options_.dayStartHour).toJulianDay()
                             : 0;
    if (tried < day) {  // a ticket is retried only within the trading day it failed in
      it = retries_.erase(it);
      changed = true;
    } else {
      ++it;
    }
  }
  seen_.squeeze();
  cancels_.squeeze();
  if (changed) {
    daysStale_ = true;
    save();
  }
}

std::vector<std::pair<std::string, std::shared_ptr<const Json>>> FeedMemory::toMembers() const {
  auto byDay = [](const QHash<QString, qint64>& tags) {
    QMap<qint64, QStringList> days;
    for (auto it = tags.cbegin(); it != tags.cend(); ++it) days[it.value()] << it.key();
    Json out = Json::object();
    for (auto it = days.cbegin(); it != days.cend(); ++it) {
      Json keys = Json::array();
      for (const QString& k : it.value()) keys.push_back(jr::ss(k));
      out[jr::ss(trading_day::keyOf(QDate::fromJulianDay(it.key())))] = std::move(keys);
    }
    return out;
  };
  std::vector<std::pair<std::string, std::shared_ptr<const Json>>> m;
  if (daysStale_ || !seenJson_ || !cancelsJson_) {
    seenJson_ = std::make_shared<const Json>(byDay(seen_));
    cancelsJson_ = std::make_shared<const Json>(byDay(cancels_));
    daysStale_ = false;
  }
  m.emplace_back("seen", seenJson_);
  m.emplace_back("cancels", cancelsJson_);
  Json printing = Json::array();
  for (const QString& k : printing_) printing.push_back(jr::ss(k));
  m.emplace_back("printing", std::make_shared<const Json>(std::move(printing)));
  Json retry = Json::array();
  for (const Retry& r : retries_) {
    Json keys = Json::array();
    for (const QString& k : r.keys) keys.push_back(jr::ss(k));
    retry.push_back(Json{{"key", jr::ss(r.key)},
                         {"keys", std::move(keys)},
                         {"tries", r.tries},
                         {"at", jr::ss(isoOf(r.lastTry))}});
  }
  m.emplace_back("retry", std::make_shared<const Json>(std::move(retry)));
  if (aliveAt_) m.emplace_back("aliveAt", std::make_shared<const Json>(jr::ss(isoOf(*aliveAt_))));
  return m;
}

void FeedMemory::save() {
  if (saveQueued_) return;
  saveQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    if (saveQueued_) writeNow();
  });
}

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
