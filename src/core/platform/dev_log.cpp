/*
 * Collects log lines in a bounded ring in memory and copies them, with a delay, to a text file and
 * to the preferences. add stamps a line and append places it in the ring and the file queue, then
 * starts the two timers whose timeouts run writeFile and persist. load restores the stored lines
 * and is also what turns file writing on, so it belongs before the first add. Failures while
 * logging are swallowed so that callers can log from anywhere.
 */
#include "core/platform/dev_log.h"

#include "core/platform/clock.h"
#include "core/domain/json.h"
#include "core/platform/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <exception>

namespace tavrin {

const char* logLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::warn: return "warn";
    case LogLevel::error: return "error";
    default: return "info";
  }
}

namespace {

// Pads short tags to six characters so that messages line up: "app" gets three spaces, while a
// longer tag is kept whole.
QString padTag(const QString& tag) { return tag.size() >= 6 ? tag : tag + QString(6 - tag.size(), QLatin1Char(' ')); }

QString withDetail(QString s, const std::optional<QString>& detail) {
  if (detail) {
    s += QStringLiteral("   [");
    s += *detail;
    s += QLatin1Char(']');
  }
  return s;
}

// ISO 8601 local time with milliseconds, and microseconds only when there are any.
QString isoLocal(const QDateTime& at, int micros) {
  QString s = at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  // Three padded digits continue the milliseconds: .123 with 7 microseconds becomes .123007.
  if (micros > 0) s += QString::number(micros).rightJustified(3, QLatin1Char('0'));
  return s;
}

}  // namespace

QString LogLine::encode() const {
  Json j = Json::object();
  // Whole milliseconds only; the microseconds are not stored, so they do not survive a reload.
  j["t"] = at.toMSecsSinceEpoch();
  j["g"] = tag.toStdString();
  j["m"] = message.toStdString();
  j["l"] = static_cast<int>(level);
  if (detail) j["d"] = detail->toStdString();
  return QString::fromStdString(j.dump());
}

std::optional<LogLine> LogLine::tryParse(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  auto parsed = jr::parse(std::string_view(utf8.constData(), utf8.size()));
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& j = *parsed;
  const Json* t = jr::field(j, "t");
  if (!t || !t->is_number_integer()) return std::nullopt;
  // QDateTime covers far more than JavaScript's ±8.64e15 ms; keep to that range of valid dates.
  const std::int64_t ms = t->is_number_unsigned() ? jr::clampToInt64(static_cast<double>(t->get<std::uint64_t>()))
                                                  : t->get<std::int64_t>();
  // Both limits themselves are still accepted.
  if (ms > 8'640'000'000'000'000LL || ms < -8'640'000'000'000'000LL) return std::nullopt;
  LogLine line;
  line.at = QDateTime::fromMSecsSinceEpoch(ms);
  line.tag = jr::textOr(j, {"g"});
  line.message = jr::textOr(j, {"m"});
  const Json* l = jr::field(j, "l");
  // A line without a level is read as level 0, but one with a level outside 0 to 2 is rejected
  // whole, which keeps the cast below within range.
  int level = 0;
  if (l) {
    if (!l->is_number_integer()) return std::nullopt;
    auto v = l->get<std::int64_t>();
    if (v < 0 || v > 2) return std::nullopt;
    level = static_cast<int>(v);
  }
  line.level = static_cast<LogLevel>(level);
  if (const Json* d = jr::field(j, "d")) line.detail = jr::textOf(*d);
  return line;
}

QString LogLine::stamp() const { return at.toString(QStringLiteral("HH:mm:ss")); }

QString LogLine::fileLine() const {
  return withDetail(isoLocal(at, micros) + QStringLiteral("  ") + padTag(tag) + QStringLiteral("  ") + message, detail);
}

QString LogLine::textLine() const {
  return withDetail(stamp() + QStringLiteral("  ") + padTag(tag) + QStringLiteral("  ") + message, detail);
}

DevLog::DevLog(Preferences& prefs, const Clock& clock, QString filePath, QObject* parent)
    : QObject(parent), prefs_(&prefs), clock_(clock), path_(std::move(filePath)) {
  // Both timers fire once and are started only when idle. A burst of lines therefore shares one
  // write, at a fixed delay after its first line, and steady logging cannot keep putting it off.
  fileTimer_ = new QTimer(this);
  fileTimer_->setSingleShot(true);
  fileTimer_->setInterval(kFileDelayMs);
  connect(fileTimer_, &QTimer::timeout, this, [this] { writeFile(); });
  persistTimer_ = new QTimer(this);
  persistTimer_->setSingleShot(true);
  persistTimer_->setInterval(kPersistDelayMs);
  connect(persistTimer_, &QTimer::timeout, this, [this] { persist(); });
  connect(prefs_, &Preferences::writeFailed, this, [this](const QString& why) {
    // Limited because each logged line schedules another preference write, which may fail in turn;
    // unlimited, the failure would keep logging itself.
    addLimited(QStringLiteral("app"), QStringLiteral("The preferences file could not be written"), why,
               LogLevel::error);
  });
  // Lines still waiting for the file or the preference copy are written on the way out, so the last words
  // before a deliberate quit are not lost.
  if (auto* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { flushPending(); });
}

void DevLog::add(const QString& tag, const QString& message, std::optional<QString> detail, LogLevel level) {
  try {
    const std::int64_t us = clock_.nowMicros();
    // Rounds down for times before 1970 as well: -1 microsecond becomes millisecond -1 with 999
    // microseconds, so the remainder is never negative.
    const std::int64_t ms = us / 1000 - (us % 1000 < 0 ? 1 : 0);
    append(LogLine{QDateTime::fromMSecsSinceEpoch(ms), tag, message, level, std::move(detail),
                              static_cast<int>(us - ms * 1000)});
  } catch (...) {
    // Logging must never take the caller down.
  }
}

void DevLog::addLimited(const QString& tag, const QString& message, std::optional<QString> detail, LogLevel level,
                        std::int64_t everyMs) {
  try {
    // The null character keeps tag and message apart, so "a" with "bc" and "ab" with "c" get
    // different keys.
    const QString key = tag + QChar(0) + message;
    const std::int64_t now = clock_.monotonicMs();
    auto it = limited_.find(key);
    // With a window of 1000 ms and a line logged at 0, repeats at 400 and 900 are held and one at
    // 1000 is logged with "and 2 more". A reading earlier than the stored one also lets the line
    // through.
    if (it != limited_.end() && now - it->at < everyMs && now >= it->at) {
      ++it->held;
      return;
    }
    // Read before the table may be cleared, which would leave the iterator invalid.
    const int held = it != limited_.end() ? it->held : 0;
    if (limited_.size() >= 256) limited_.clear();  // a bound on what is remembered; the worst is a repeat
    limited_.insert(key, Limited{now, 0});
    if (held > 0)
      detail = detail.value_or(QString()) + QStringLiteral(" (and %1 more like it since the last)").arg(held);
    add(tag, message, std::move(detail), level);
  } catch (...) {
    // Logging must never take the caller down.
  }
}

void DevLog::append(LogLine line) {
  // file_ stays empty until load() has made sure of the folder; lines added before that reach the
  // ring but not the file.
  if (!file_.isEmpty()) {
    // The text has to be taken before the line is moved into the ring.
    fileQueue_.push_back(line.fileLine());
    if (!fileTimer_->isActive()) fileTimer_->start();
  }
  ring_.push_back(std::move(line));
  // Counts lines as they arrive and does not go down when the ring drops old ones.
  ++total_;
  while (ring_.size() > static_cast<size_t>(kRingSize)) ring_.pop_front();
  Q_EMIT changed();
  if (!persistTimer_->isActive()) persistTimer_->start();
}

std::vector<LogLine> DevLog::newest(int n) const {
  // A negative n gives no lines, and an n beyond the ring's size gives all of them, oldest first.
  const size_t count = std::min(ring_.size(), static_cast<size_t>(std::max(n, 0)));
  return std::vector<LogLine>(ring_.end() - static_cast<std::ptrdiff_t>(count), ring_.end());
}

void DevLog::writeFile() {
  fileTimer_->stop();
  if (file_.isEmpty() || fileQueue_.isEmpty()) return;
  const QByteArray batch = (fileQueue_.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
  // Emptied before the write, so a batch gets one attempt and cannot pile up while the file is out
  // of reach.
  fileQueue_.clear();
  try {
    QFileInfo info(file_);
    // The size is checked before appending, so the file can pass the limit by one batch. One
    // rotated file is kept, and the next rotation replaces it.
    if (info.exists() && info.size() > kRotateBytes) {
      const QString rotated = info.dir().filePath(QString::fromLatin1(kRotatedName));
      // A log that cannot be moved aside takes no more lines: the batch is dropped rather than letting the file
      // grow without end.
      if (QFile::exists(rotated) && !QFile::remove(rotated)) return;
      if (!QFile::rename(file_, rotated)) return;
    }
    QFile f(file_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    f.write(batch);
    f.flush();
  } catch (...) {
    // A batch that cannot be written is dropped.
  }
}

void DevLog::persist() {
  persistTimer_->stop();
  if (!prefs_) return;
  Json list = Json::array();
  for (const auto& line : newest(kPrefsLines)) list.push_back(line.encode().toStdString());
  prefs_->setJson(kPrefsKey, std::move(list));
}

void DevLog::load() {
  if (const Json* stored = prefs_->value(kPrefsKey); stored && stored->is_array()) {
    for (const auto& e : *stored) {
      // A damaged entry is skipped by itself and the rest still load.
      if (!e.is_string()) continue;
      if (auto line = LogLine::tryParse(QString::fromStdString(e.get_ref<const std::string&>()))) {
        ring_.push_back(std::move(*line));
        ++total_;
      }
    }
  }
  // Without a path or a folder that can be made, the log carries on in memory and in the
  // preferences only.
  if (!path_.isEmpty() && QDir().mkpath(QFileInfo(path_).absolutePath())) file_ = path_;
  Q_EMIT changed();
}

void DevLog::clear() {
  ring_.clear();
  Q_EMIT changed();
  // The stored copy goes too, or the next load would bring the lines back. The text file and its
  // queue are not touched.
  if (prefs_) prefs_->remove(kPrefsKey);
}

QString DevLog::asText() const {
  QStringList out;
  out.reserve(static_cast<int>(ring_.size()));
  for (const auto& line : ring_) out.push_back(line.textLine());
  return out.join(QLatin1Char('\n'));
}

void DevLog::flushPending() {
  if (fileTimer_->isActive() || !fileQueue_.isEmpty()) writeFile();
  // A copy that is still due is made now, followed by a flush, because the timer may not get to
  // fire before the program ends.
  if (persistTimer_->isActive()) {
    persist();
    if (prefs_) prefs_->flush();
  }
}

}  // namespace tavrin
