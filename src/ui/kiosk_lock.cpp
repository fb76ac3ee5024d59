/*
 * Asks the platform to pin and unpin the screen, mirrors the outcome in two flags, and checks a
 * typed code against the hash the session holds. `init` has to run before `engage`, which returns
 * at once while `available_` is false. A code collected by `UnlockEntry` goes through `tryUnlock`,
 * which recomputes the hash and, on a match, shares `releaseNow` with `release`.
 */
#include "ui/kiosk_lock.h"

#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/preferences.h"
#include "ui/qml_services.h"
#include "ui/screen_links.h"
#include "ui/shared_elements.h"

#include <QCryptographicHash>
#include <QQmlEngine>

namespace tavrin {

namespace {
const QString kKiosk = QStringLiteral("kiosk");

QString failureText(const MethodResult& r) {
  switch (r.kind) {
    case MethodResult::Kind::Error:
      return r.message.isEmpty() ? r.code : r.code + QStringLiteral(": ") + r.message;
    case MethodResult::Kind::NotImplemented:
      return QStringLiteral("not implemented");
    case MethodResult::Kind::MissingHandler:
      return QStringLiteral("no handler for ") + QLatin1String(KioskLock::kChannel);
    case MethodResult::Kind::Success:
      break;
  }
  return {};
}
}  // namespace

KioskLock::KioskLock(const NativeChannels& channels, DevLog& log, const Preferences& prefs, SessionView& session,
                     Options options, QObject* parent)
    : QObject(parent), channels_(channels), log_(log), prefs_(prefs), session_(session), options_(options) {
  // `canUnlock` reads the session on each call, so a session change has to be passed on for
  // bindings to see it.
  connect(&session_, &SessionView::changed, this, &KioskLock::changed);
}

KioskLock* KioskLock::create(QQmlEngine* engine, QJSEngine*) {
  return qml_services::forQml(qml_services::elementsOf(*engine).kioskLock(), engine);
}

// The salt follows the subdomain with no separator: code 1234, subdomain north and salt :s hash
// the text 1234:north:s. `tryUnlock` compares strings, so this layout and the lower-case hex must
// match what produced the session's hash.
QString KioskLock::hashOf(const QString& code, const QString& subdomain, const QString& salt) {
  const QByteArray text = (code + QLatin1Char(':') + subdomain + salt).toUtf8();
  return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

bool KioskLock::canUnlock() const { return !session_.kioskUnlockHash().isEmpty(); }

QCoro::Task<> KioskLock::init() {
  if (available_ != options_.platformLock) {
    available_ = options_.platformLock;
    Q_EMIT changed();
  }
  co_return;
}

QCoro::Task<> KioskLock::engage() {
  if (!available_) co_return;
  const MethodResult r = channels_.invoke(QLatin1String(kChannel), QStringLiteral("kioskLockEngage"));
  bool now = false;
  if (r.isSuccess()) {
    // Success alone is not enough: the answer must be a bool holding true. The type is tested
    // because `toBool` would also turn other values, such as a non-zero number, into true.
    now = r.value.typeId() == QMetaType::Bool && r.value.toBool();
    if (!now)
      log_.add(kKiosk, QStringLiteral("this screen would not lock"),
               QStringLiteral("device owner reported, startLockTask refused"), LogLevel::warn);
  } else {
    log_.add(kKiosk, QStringLiteral("could not lock the screen"), failureText(r), LogLevel::warn);
  }
  if (locked_ != now) {
    locked_ = now;
    Q_EMIT changed();
  }
  co_return;
}

QCoro::Task<> KioskLock::release() {
  releaseNow();
  co_return;
}

void KioskLock::releaseNow() {
  // The answer and every failure are ignored: the screen counts as unlocked either way.
  channels_.invoke(QLatin1String(kChannel), QStringLiteral("kioskLockRelease"));
  if (locked_) {
    locked_ = false;
    Q_EMIT changed();
  }
}

bool KioskLock::tryUnlock(const QString& code) {
  const QString expected = session_.kioskUnlockHash();
  if (expected.isEmpty()) return false;
  const QString salt = prefs_.getString(kSaltKey).value_or(QString::fromLatin1(kDefaultSalt));
  if (hashOf(code, session_.branchSubdomain(), salt) != expected) return false;
  releaseNow();
  return true;
}

UnlockEntry::UnlockEntry(QObject* parent) : QObject(parent) {}

void UnlockEntry::setLock(KioskLock* lock) {
  if (lock_ == lock) return;
  lock_ = lock;
  Q_EMIT changed();
}

void UnlockEntry::press(const QString& key) {
  if (entry_.size() >= kMaxDigits) return;
  // Compares against ASCII bounds, since a Unicode digit test would admit digits of other scripts
  // and change the text that is hashed.
  if (key.size() != 1 || key[0] < QLatin1Char('0') || key[0] > QLatin1Char('9')) return;
  entry_ += key;
  error_.clear();
  Q_EMIT changed();
}

void UnlockEntry::back() {
  if (entry_.isEmpty()) return;
  entry_.chop(1);
  Q_EMIT changed();
}

void UnlockEntry::submit() {
  // With no lock set, or one already destroyed (`QPointer` then reads null), the entry counts as a
  // wrong try.
  if (lock_ && lock_->tryUnlock(entry_)) {
    entry_.clear();
    Q_EMIT changed();
    Q_EMIT unlocked();
    Q_EMIT closeRequested();
    return;
  }
  ++attempts_;
  // With `kTries` at 5, tries 1 to 4 set the error text and keep the sheet open; the fifth asks to
  // close instead.
  if (attempts_ >= kTries) {
    entry_.clear();
    Q_EMIT changed();
    Q_EMIT closeRequested();
    return;
  }
  entry_.clear();
  error_ = QStringLiteral("Not that one.");
  Q_EMIT changed();
}

}  // namespace tavrin
