/*
 * Gives the set-up screens one object through which they reach the application's services, found
 * by way of a property on the QML engine. `s_` holds plain pointers that are not owned here, and
 * `setServices` swaps them as a whole and tells QML to read everything again. The getters answer
 * with empty values when their service is absent. Opening the till, signing out and the card
 * machine run as detached tasks whose failures go to the device log under `kSolin`.
 */
#include "solin/screens/solin_link.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/tasks.h"
#include "session/device_session.h"
#include "solin/mode/solin_backup.h"
#include "solin/mode/solin_mode.h"
#include "solin/screens/card_machine_setup.h"
#include "solin/solin_session.h"
#include "ui/staff_pin.h"

#include <QQmlEngine>

namespace tavrin {

namespace {
constexpr const char* kLinkProperty = "tavrinSolin";
const QString kSolin = QStringLiteral("solin");
}  // namespace

SolinLink::SolinLink(QObject* parent) : QObject(parent) {}

SolinLink::~SolinLink() = default;

SolinLink* SolinLink::create(QQmlEngine* engine, QJSEngine*) {
  // QML takes ownership of a singleton that `create` returns. Without the explicit C++ ownership
  // the engine would delete the application's link along with itself.
  if (SolinLink* attached = of(engine)) {
    QQmlEngine::setObjectOwnership(attached, QQmlEngine::CppOwnership);
    return attached;
  }
  return new SolinLink(nullptr);
}

void SolinLink::attach(QQmlEngine& engine, SolinLink& link) {
  // Stored as a `QPointer`, so `of` answers null once the link has been deleted, not a dangling
  // address.
  engine.setProperty(kLinkProperty, QVariant::fromValue(QPointer<QObject>(&link)));
}

SolinLink* SolinLink::of(QQmlEngine* engine) {
  if (!engine) return nullptr;
  return qobject_cast<SolinLink*>(engine->property(kLinkProperty).value<QPointer<QObject>>().data());
}

void SolinLink::setServices(SolinScreenServices services) {
  // The former session is let go first, or its changes would go on emitting `shopChanged` for a
  // shop no longer shown.
  disconnect(sessionWatch_);
  s_ = services;
  if (s_.session) sessionWatch_ = connect(s_.session, &SolinSession::changed, this, &SolinLink::shopChanged);
  Q_EMIT partsChanged();
  Q_EMIT shopChanged();
}

SolinApi SolinLink::api() const { return s_.backup->api(); }

QObject* SolinLink::sessionObject() const { return s_.session; }

QString SolinLink::businessName() const { return s_.session ? s_.session->businessName() : QString(); }

QString SolinLink::notice() const {
  return s_.session ? s_.session->backup().notice.value_or(QString()) : QString();
}

QString SolinLink::backupStatus() const {
  return s_.session ? SolinBackup::statusLine(s_.session->backup()) : QString();
}

bool SolinLink::quietTooLong() const {
  return s_.session && s_.clock && SolinBackup::serverQuietTooLong(s_.session->backup(), s_.clock->now());
}

// `ensureStartingPins` has to run before the read, which otherwise could find no PIN under the
// key.
QString SolinLink::managerPin() const {
  if (!s_.prefs || !s_.mode) return QString();
  s_.mode->ensureStartingPins();
  return s_.prefs->getString(StaffPin::kBossStartKey).value_or(QString());
}

void SolinLink::setOpening(bool on) {
  if (opening_ == on) return;
  opening_ = on;
  Q_EMIT openingChanged();
}

QCoro::Task<bool> SolinLink::openTillNow() {
  // `opening_` keeps a second press from starting another activation while the first is still
  // waiting.
  if (!ready() || !s_.device || opening_) co_return false;
  setOpening(true);
  SolinSession& session = *s_.session;
  session.release();
  auto activating = keepingFailure(s_.mode->activate(session, *s_.device));
  const Kept<void> done = co_await scope_(std::move(activating));
  // Falls before the result is looked at, so the user can try again after a failure.
  setOpening(false);
  if (done.failed()) {
    s_.log->add(kSolin, QStringLiteral("the till could not be opened"), done.text(), LogLevel::error);
    Q_EMIT noticeRequested(QStringLiteral("The till could not be opened. Please try again."), kNoticeMs);
    co_return false;
  }
  QPointer<SolinBackup> backup(s_.backup);
  // Captures nothing and takes the pointer as a parameter: a coroutine copies its parameters into
  // its frame, while captures would die with the lambda. The till counts as open without waiting
  // for this backup.
  auto owed = [](QPointer<SolinBackup> b) -> QCoro::Task<> {
    if (!b) co_return;
    auto sending = b->whenOwed(QStringLiteral("setup"));
    co_await std::move(sending);
  };
  runDetached(owed(backup), QPointer<DevLog>(s_.log), kSolin, QStringLiteral("the backup after set-up"));
  co_return true;
}

void SolinLink::openTill() {
  auto task = [](QPointer<SolinLink> self) -> QCoro::Task<> {
    if (!self) co_return;
    auto opening = self->openTillNow();
    co_await std::move(opening);
  };
  runDetached(task(QPointer<SolinLink>(this)), QPointer<DevLog>(s_.log), kSolin, QStringLiteral("opening the till"));
}

void SolinLink::signOut() {
  if (!ready()) return;
  auto task = [](SolinLink* self) -> QCoro::Task<> {
    // A copy, so both steps work on the same services even if `setServices` runs during the wait.
    // The till is closed before the session gives up the account; without a device only the
    // session signs out.
    const SolinScreenServices s = self->s_;
    if (s.device) {
      auto off = s.mode->deactivate(*s.device);
      co_await self->scope_(std::move(off));
    }
    auto out = s.session->signOut();
    co_await std::move(out);
  };
  runDetached(task(this), QPointer<DevLog>(s_.log), kSolin, QStringLiteral("signing out"));
}

void SolinLink::openCardMachine(QQuickItem* caller) {
  runDetached(openSolinCardMachine(QPointer<SolinLink>(this), QPointer<QQuickItem>(caller)), QPointer<DevLog>(s_.log),
              kSolin, QStringLiteral("the card machine set-up"));
}

DevLog* solinLogOf(const QPointer<SolinLink>& link) { return link ? link->services().log : nullptr; }

}  // namespace tavrin
