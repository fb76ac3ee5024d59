#include "core/platform/prefs_rescue.h"

#include "core/platform/clock.h"
#include "core/domain/json.h"
#include "core/platform/dev_log.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTimer>
#include <QtDebug>
#include <optional>

namespace tavrin {

namespace {


std::optional<QByteArray> readAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  return f.readAll();
}

// Writes bytes to `path` through a temporary file, flushed to disk.
bool writeFlushed(const QString& path, const QByteArray& bytes) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

// The backup copy at `path` holds `bytes`: written through a flushed temporary file unless it holds them already,
// when it is only marked as changed now, so that it stays the newest copy to come back on. A start on unchanged
// preferences then writes nothing to the disk.
void keepBackup(const QString& path, const QByteArray& bytes) {
  if (readAll(path) == bytes) {
    QFile f(path);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (f.open(QIODevice::ReadWrite) && f.setFileTime(now, QFileDevice::FileModificationTime)) return;
  }
  writeFlushed(path, bytes);
}

}  // namespace

PrefsRescue::PrefsRescue(QString prefsPath, const Clock& clock, QObject* parent)
    : QObject(parent), path_(std::move(prefsPath)), clock_(clock) {}

bool PrefsRescue::holds(const QByteArray& bytes) {
  try {
    if (bytes.isEmpty() || bytes.at(0) != '{') return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return false;
    auto parsed = jr::parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    return parsed && parsed->is_object();
  } catch (...) {
    return false;
  }
}

QString PrefsRescue::stampNow(const Clock& clock) {
  const std::int64_t us = clock.nowMicros();
  const std::int64_t ms = us / 1000 - (us % 1000 < 0 ? 1 : 0);
  return stampFor(QDateTime::fromMSecsSinceEpoch(ms), static_cast<int>(us - ms * 1000));
}

QString PrefsRescue::stampFor(const QDateTime& at, int micros) {
  QString iso = at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  if (micros > 0) iso += QString::number(micros).rightJustified(3, QLatin1Char('0'));
  QString digits;
  digits.reserve(iso.size());
  for (QChar c : iso)
    if (c.isDigit()) digits += c;
  return digits;
}

void PrefsRescue::refreshCopy() {
  try {
    const QString& p = path_;
    if (!QFile::exists(p)) return;
    auto bytes = readAll(p);
    if (!bytes || !holds(*bytes)) return;
    if (!writeFlushed(p + QStringLiteral(".backup"), *bytes) && log_)
      log_->add(QStringLiteral("app"), QStringLiteral("The preferences backup copy could not be written."), QString(),
                LogLevel::warn);
  } catch (const std::exception& e) {
    if (log_)
      log_->add(QStringLiteral("app"), QStringLiteral("The preferences backup copy could not be written."),
                QString::fromUtf8(e.what()), LogLevel::warn);
  }
}

void PrefsRescue::keepCopyFresh() {
  if (!copyTimer_) {
    copyTimer_ = new QTimer(this);
    copyTimer_->setInterval(kCopyIntervalMs);
    connect(copyTimer_, &QTimer::timeout, this, [this] { refreshCopy(); });
  }
  copyTimer_->start();
}

bool PrefsRescue::copyTimerRunning() const { return copyTimer_ && copyTimer_->isActive(); }

void PrefsRescue::removeStaleTemporaries() {
  // A write that was killed half-way leaves its temporary file ("preferences.json.Ab12Cd", and the same for the
  // ".backup" copy) beside the real one; nothing else ever removes it.
  const QFileInfo info(path_);
  const QRegularExpression temporary(QStringLiteral("^") + QRegularExpression::escape(info.fileName()) +
                                     QStringLiteral(R"((\.backup)?\.[A-Za-z0-9]{6}$)"));
  const QString backup = info.fileName() + QStringLiteral(".backup");  // six letters too, but the real copy
  const QDir dir = info.absoluteDir();
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
    if (name != backup && temporary.match(name).hasMatch()) QFile::remove(dir.filePath(name));
  }
}

void PrefsRescue::settingsMustBeReadable() {
  try {
    removeStaleTemporaries();
    const QString& p = path_;
    bool anything = QFile::exists(p);  // a file or a copy of one was there to come back on
    if (anything) {
      auto bytes = readAll(p);
      // A file that cannot be read at all (locked, no permission) is not known to be damaged: leave it alone.
      if (!bytes) return;
      if (holds(*bytes)) {
        keepBackup(p + QStringLiteral(".backup"), *bytes);
        keepCopyFresh();
        return;
      }
      const QString stamp = stampNow(clock_);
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
        anything = true;
        auto bytes = readAll(c);
        if (!bytes || !holds(*bytes)) continue;
        const QDateTime modified = QFileInfo(c).lastModified();
        // Equal times: the later candidate wins.
        if (chosen.isEmpty() || modified >= chosenTime) {
          chosen = c;
          chosenTime = modified;
        }
      } catch (const std::exception&) {
        // A copy that cannot be looked at is no candidate; the next one is.
      }
    }
    if (chosen.isEmpty()) {
      // A first start has nothing saved, and that is as it should be; a file or copy that was there and could not
      // be read is a loss worth saying.
      if (!anything)
        qDebug().noquote() << QStringLiteral("settings: nothing saved yet — a first start");
      else
        qDebug().noquote() << QStringLiteral(
            "settings: nothing readable to come back on — this screen will ask to be paired");
      return;
    }
    if (!QFile::copy(chosen, p)) return;
    qDebug().noquote() << QStringLiteral("settings: restored from ") + QFileInfo(chosen).fileName() +
                              QStringLiteral(" (") + chosenTime.toString(Qt::ISODateWithMs) + QStringLiteral(")");
    keepCopyFresh();
  } catch (...) {
    // The rescue never stops the start.
  }
}

}  // namespace tavrin
