#pragma once
// Keeps the preferences file readable across power cuts: a known-good ".backup" copy, a damaged file moved
// aside, and the newest good copy put back in its place. Runs once at start-up, before the store is opened, and
// then refreshes the copy every 30 minutes for as long as it lives.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

class QTimer;

namespace tavrin {

class Clock;
class DevLog;

class PrefsRescue : public QObject {
  Q_OBJECT

 public:
  static constexpr int kCopyIntervalMs = 1800 * 1000;

  PrefsRescue(QString prefsPath, const Clock& clock, QObject* parent = nullptr);

  // The four tests a preferences file must pass: not empty, starts with "{", valid UTF-8, a JSON object.
  static bool holds(const QByteArray& bytes);

  // Removes temporary files that killed writes left behind, rescues the preferences file if needed and starts
  // the 30-minute ".backup" copy. Never fails.
  void settingsMustBeReadable();
  // Once the device log exists, the periodic copy reports its failures there (the start-up rescue runs before it
  // and writes to the console).
  void attachLog(DevLog& log) { log_ = &log; }
  // (Re)starts the periodic ".backup" copy.
  void keepCopyFresh();
  // One tick of the copy timer.
  void refreshCopy();
  bool copyTimerRunning() const;

  // The stamp of a file moved aside: the local ISO time with every non-digit removed (17 digits, or 20 with the
  // microseconds when there are any).
  static QString stampFor(const QDateTime& at, int micros = 0);
  static QString stampNow(const Clock& clock);

 private:
  void removeStaleTemporaries();

  QString path_;
  const Clock& clock_;
  DevLog* log_ = nullptr;
  QTimer* copyTimer_ = nullptr;
};

}  // namespace tavrin
