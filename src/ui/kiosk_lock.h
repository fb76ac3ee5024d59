#pragma once
// The kiosk lock: the platform pins the device to the application through the native channel "tavrin/app"
// ("kioskLockEngage", "kioskLockRelease"), and while it is locked a hidden corner (`KioskEscape`) offers a keypad on
// which staff type the venue code to release it.
//
// `init` settles whether the platform offers a screen lock at all. This platform offers none (the default
// option), so `available` stays false, `engage` does nothing and no escape corner is ever shown.
//
// The venue code is never held: the session keeps its hash (code, ":", branch subdomain and a salt, SHA-256 as
// lower-case hex). The salt is a setting whose default is the one the cloud hashes with.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

class QQmlEngine;
class QJSEngine;

namespace tavrin {

class DevLog;
class NativeChannels;
class Preferences;
class SessionView;

class KioskLock : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool available READ available NOTIFY changed)
  Q_PROPERTY(bool locked READ locked NOTIFY changed)
  // The session holds an unlock hash, so a long press on the corner opens the unlock sheet.
  Q_PROPERTY(bool canUnlock READ canUnlock NOTIFY changed)

 public:
  static constexpr const char* kChannel = "tavrin/app";
  static constexpr const char* kSaltKey = "kiosk.unlockSalt";
  static constexpr const char* kDefaultSalt = ":merola.vqtsd.x4";

  struct Options {
    // The platform offers a screen lock. None does here.
    bool platformLock = false;
  };

  KioskLock(const NativeChannels& channels, DevLog& log, const Preferences& prefs, SessionView& session,
            Options options, QObject* parent = nullptr);
  static KioskLock* create(QQmlEngine* engine, QJSEngine*);

  static QString hashOf(const QString& code, const QString& subdomain, const QString& salt);

  bool available() const { return available_; }
  bool locked() const { return locked_; }
  bool canUnlock() const;

  // None of these fails.
  QCoro::Task<> init();
  QCoro::Task<> engage();
  QCoro::Task<> release();

  // The venue code typed on the unlock sheet: when its hash is the session's unlock hash, the lock is released
  // and the answer is true.
  bool tryUnlock(const QString& code);

 Q_SIGNALS:
  void changed();

 private:
  void releaseNow();

  const NativeChannels& channels_;
  DevLog& log_;
  const Preferences& prefs_;
  SessionView& session_;
  Options options_;
  bool available_ = false;
  bool locked_ = false;
};

// The unlock sheet's keypad: up to 8 digits, "Not that one." after a wrong code, and the sheet closes after the
// fifth wrong code (a fresh sheet starts again at 0). The typed code stays here; screens see only its length.
class UnlockEntry : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int filled READ filled NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(int attempts READ attempts NOTIFY changed)
  Q_PROPERTY(KioskLock* lock READ lock WRITE setLock NOTIFY changed)

 public:
  static constexpr int kMaxDigits = 8;
  static constexpr int kTries = 5;

  explicit UnlockEntry(QObject* parent = nullptr);
  int filled() const { return int(entry_.size()); }
  QString error() const { return error_; }
  int attempts() const { return attempts_; }
  KioskLock* lock() const { return lock_; }
  void setLock(KioskLock* lock);

  // A digit key; anything but one digit, or a ninth digit, is ignored.
  Q_INVOKABLE void press(const QString& key);
  // "←".
  Q_INVOKABLE void back();
  // "✓".
  Q_INVOKABLE void submit();

 Q_SIGNALS:
  void changed();
  // The sheet closes: the lock was released, or the last try was used.
  void closeRequested();
  // The venue code was right (told just before `closeRequested`).
  void unlocked();

 private:
  QPointer<KioskLock> lock_;
  QString entry_;
  QString error_;
  int attempts_ = 0;
};

}  // namespace tavrin
