#pragma once
// The device log: the one place where every subsystem writes what happened on this device.
//
// Lines are kept in memory (newest 1200), copied to the preferences store (newest 400, every 4 s at most) and
// appended to tavrin-devlog.txt in the documents folder (batched, once a second at most), which is rotated to
// tavrin-devlog.1.txt past 2 MiB.

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <optional>

class QTimer;

namespace tavrin {

class Clock;
class Preferences;

enum class LogLevel { info = 0, warn = 1, error = 2 };
const char* logLevelName(LogLevel level);

struct LogLine {
  QDateTime at;
  QString tag;
  QString message;
  LogLevel level = LogLevel::info;
  std::optional<QString> detail;
  int micros = 0;  // the microseconds below `at`'s millisecond (0 to 999); the stored form keeps milliseconds

  // Stored form: {"t": epoch ms, "g": tag, "m": message, "l": level index, "d": detail?}.
  QString encode() const;
  static std::optional<LogLine> tryParse(const QString& text);
  // HH:MM:SS of the local time.
  QString stamp() const;
  // The file line: ISO time, two blanks, tag padded to 6, two blanks, message, then "   [detail]".
  QString fileLine() const;
  // The text line: as the file line with the time of day in place of the full time.
  QString textLine() const;
};

class DevLog : public QObject {
  Q_OBJECT

 public:
  static constexpr int kRingSize = 1200;
  static constexpr int kPrefsLines = 400;
  static constexpr int kPersistDelayMs = 4000;
  static constexpr int kFileDelayMs = 1000;
  static constexpr qint64 kRotateBytes = 2'097'152;
  static constexpr const char* kPrefsKey = "devlog.lines";
  static constexpr const char* kFileName = "tavrin-devlog.txt";
  static constexpr const char* kRotatedName = "tavrin-devlog.1.txt";

  // `filePath`: the log file (tavrin-devlog.txt in the documents folder); empty for none. Nothing is read or
  // written before `load`.
  DevLog(Preferences& prefs, const Clock& clock, QString filePath, QObject* parent = nullptr);

  // Adds one line to the log; never throws and never waits.
  void add(const QString& tag, const QString& message, std::optional<QString> detail = std::nullopt,
                  LogLevel level = LogLevel::info);
  // The same for a failure that may repeat: a line with the same tag and message goes in at most once every
  // `everyMs` (on the monotonic clock); the ones between are counted into the next line's detail.
  void addLimited(const QString& tag, const QString& message, std::optional<QString> detail = std::nullopt,
                  LogLevel level = LogLevel::warn, std::int64_t everyMs = 600'000);

  // Reads the stored lines and opens the log file's folder. Called once at start-up.
  void load();
  void clear();
  QString asText() const;
  const std::deque<LogLine>& lines() const { return ring_; }
  // How many lines have entered the lines in memory since this log was made (read at `load` or added), cleared
  // ones included: the line at index i of `lines()` is the (total() - lines().size() + i)-th. Lines only join at
  // the end and leave at the front (or all at once), so a reader that remembers this count and the number of
  // lines it saw knows which lines are new and how many left.
  std::uint64_t total() const { return total_; }
  // The newest `n` lines, oldest first.
  std::vector<LogLine> newest(int n) const;
  QString filePath() const { return file_; }

  // Writes whatever is pending (file batch and preference copy) now. Runs on the way out of the process.
  void flushPending();

 Q_SIGNALS:
  void changed();

 private:
  void append(LogLine line);
  void writeFile();
  void persist();

  struct Limited {
    std::int64_t at = 0;
    int held = 0;  // lines not added since
  };
  QHash<QString, Limited> limited_;
  std::deque<LogLine> ring_;
  std::uint64_t total_ = 0;
  Preferences* prefs_;
  const Clock& clock_;
  QString path_;  // where the file goes
  QString file_;  // the file once `load` has made its folder
  QStringList fileQueue_;
  QTimer* fileTimer_ = nullptr;
  QTimer* persistTimer_ = nullptr;
};

}  // namespace tavrin
