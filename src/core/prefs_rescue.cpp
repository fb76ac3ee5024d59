/*
 * Checks the preferences file at start and, when it is damaged or absent, puts the most recently
 * modified readable copy in its place. `settingsMustBeReadable` drives this: `holds` judges the
 * bytes of the file and of each candidate, `stampNow` names a damaged file moved aside, and
 * `keepCopyFresh` starts the timer once a readable file is in place. From then on each tick runs
 * `refreshCopy`, which judges the file again before it copies. The timer is the only state shared
 * between calls.
 */
#include "core/prefs_rescue.h"

#include "core/clock.h"
#include "core/json.h"
#include "core/preferences.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTimer>
#include <QtDebug>
#include <optional>

namespace tavrin::PrefsRescue {

namespace {

constexpr int kCopyIntervalMs = 1800 * 1000;
// Has no parent object, so `stopCopyTimer` is what frees it; null while no copy is scheduled.
QTimer* g_copyTimer = nullptr;

std::optional<QByteArray> readAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return f.readAll();
}

// Writes bytes to `path` through a temporary file, flushed to disk.
bool writeFlushed(const QString& path, const QByteArray& bytes) {
  // QSaveFile leaves the old file at `path` untouched until commit, so a write cut short costs
  // nothing of the previous copy.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

}  // namespace

bool holds(const QByteArray& bytes) {
  try {
    if (bytes.isEmpty() || bytes.at(0) != '{') return false;
    // Stateless makes a character cut off at the end of the bytes an error instead of a remainder
    // kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // `decode` does its work only on conversion to a QString, so this assignment must come before
    // `hasError` is asked.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return false;
    auto parsed = jr::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    return parsed && parsed->is_object();
  } catch (...) {
    return false;
  }
}

QString stampNow() {
  const std::int64_t us = Clock::get().nowMicros();
  // Rounds down, where division alone rounds towards zero, so the microseconds left over stay
  // within 0 to 999: -1 gives ms -1 and 999 over, 1234567 gives ms 1234 and 567 over.
  const std::int64_t ms = us / 1000 - (us % 1000 < 0 ? 1 : 0);
  return stampFor(QDateTime::fromMSecsSinceEpoch(ms), static_cast<int>(us - ms * 1000));
}

QString stampFor(const QDateTime& at, int micros) {
  QString iso = at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  // Padded to three digits so that stamps keep their width: 7 is appended as "007".
  if (micros > 0) iso += QString::number(micros).rightJustified(3, QLatin1Char('0'));
  QString digits;
  digits.reserve(iso.size());
  for (QChar c : iso)
    if (c.isDigit()) digits += c;
  return digits;
}

void refreshCopy() {
  try {
    const QString p = Preferences::filePath();
    if (!QFile::exists(p)) return;
    auto bytes = readAll(p);
    // A damaged file must not replace the last good backup.
    if (!bytes || !holds(*bytes)) return;
    writeFlushed(p + QStringLiteral(".backup"), *bytes);
  } catch (...) {
  }
}

void keepCopyFresh() {
  stopCopyTimer();
  g_copyTimer = new QTimer();
  g_copyTimer->setInterval(kCopyIntervalMs);
  QObject::connect(g_copyTimer, &QTimer::timeout, [] { refreshCopy(); });
  g_copyTimer->start();
}

bool copyTimerRunning() { return g_copyTimer && g_copyTimer->isActive(); }

void stopCopyTimer() {
  delete g_copyTimer;
  g_copyTimer = nullptr;
}

void settingsMustBeReadable() {
  try {
    const QString p = Preferences::filePath();
    if (QFile::exists(p)) {
      auto bytes = readAll(p);
      // A file that cannot be read at all (locked, no permission) is not known to be damaged: leave it alone.
      if (!bytes) return;
      if (holds(*bytes)) {
        writeFlushed(p + QStringLiteral(".backup"), *bytes);
        keepCopyFresh();
        return;
      }
      const QString stamp = stampNow();
      if (!QFile::rename(p, p + QStringLiteral(".unreadable-") + stamp)) return;
      qDebug().noquote() << QStringLiteral("settings file was unreadable — moved aside as .unreadable-") + stamp;
    }

    const QString candidates[] = {p + QStringLiteral(".backup"), p + QStringLiteral(".bak"),
                                  p + QStringLiteral(".before-restart")};
    QString chosen;
    QDateTime chosenTime;
    for (const auto& c : candidates) {
      try {
        if (!QFile::exists(c)) continue;
        auto bytes = readAll(c);
        if (!bytes || !holds(*bytes)) continue;
        const QDateTime modified = QFileInfo(c).lastModified();
        // Equal times: the later candidate wins.
        if (chosen.isEmpty() || modified >= chosenTime) {
          chosen = c;
          chosenTime = modified;
        }
      } catch (...) {
      }
    }
    if (chosen.isEmpty()) {
      qDebug().noquote() << QStringLiteral(
          "settings: nothing readable to come back on — this screen will ask to be paired");
      return;
    }
    // QFile::copy does not overwrite, so this relies on the damaged file having been moved aside
    // above. The candidate itself stays where it is.
    if (!QFile::copy(chosen, p)) return;
    qDebug().noquote() << QStringLiteral("settings: restored from ") + QFileInfo(chosen).fileName() +
                              QStringLiteral(" (") + chosenTime.toString(Qt::ISODateWithMs) + QStringLiteral(")");
    keepCopyFresh();
  } catch (...) {
    // The rescue never stops the start.
  }
}

}  // namespace tavrin::PrefsRescue
