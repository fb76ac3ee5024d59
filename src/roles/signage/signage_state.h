#pragma once
// Signage's one state object: the menu from the device bootstrap (kept in "signage.bootstrap" for the next start),
// the call this screen holds (polled from the device API), its own link to the shop hub (which says at once when
// orders or the menu change) and the advert slides worked out from them. The role app makes it when it starts,
// loads it with the device session and disposes of it when the role gate replaces it.
//
// Polls and refreshes may overlap (a hub message starts one while a timed one is under way): of their answers only
// the newest applies, so an older answer arriving late never takes a call back from "ready". Every task waits
// through the state's scope, and a hub link's report that comes after `dispose` (its stop reports once more)
// touches nothing.

#include "core/platform/task_scope.h"
#include "lan/master_client.h"
#include "roles/signage/signage_rules.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace tavrin {

class BrandState;
class Clock;
class DevLog;
class DeviceSession;
class HttpClient;
class NativeChannels;
class Preferences;
namespace lan {
class LanRegistry;
}

struct SignageServices {
  Preferences& prefs;
  DevLog& log;
  const Clock& clock;
  HttpClient& http;
  lan::LanRegistry* lan = nullptr;  // none: no hub link
  NativeChannels* channels = nullptr;
  const BrandState* brand = nullptr;  // none: the default brand
};

struct SignageOptions {
  int bootstrapEveryMs = 600'000;
  int callsEveryMs = 10'000;
  int bootstrapTimeoutMs = 20'000;
  int callsTimeoutMs = 10'000;
  // Bodies larger than these are not read at all.
  qsizetype maxBootstrapBytes = 32 * 1024 * 1024;
  qsizetype maxBoardBytes = 1024 * 1024;
  lan::MasterClientTimings hubTimings;
};

class SignageState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the signage role app")
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QVariantList slides READ slidesForScreens NOTIFY changed)
  Q_PROPERTY(QVariantMap mine READ mineForScreens NOTIFY changed)
  Q_PROPERTY(bool holdsCall READ holdsCall NOTIFY changed)
  Q_PROPERTY(QString heldImage READ heldImage NOTIFY changed)
  Q_PROPERTY(QVariantMap heldItem READ heldItemForScreens NOTIFY changed)
  Q_PROPERTY(int blinkSeconds READ blinkSeconds NOTIFY changed)
  Q_PROPERTY(int waiting READ waiting NOTIFY changed)
  Q_PROPERTY(QString fit READ fit NOTIFY changed)
  Q_PROPERTY(QString currency READ currency NOTIFY changed)
  Q_PROPERTY(QString branchName READ branchName NOTIFY changed)

 public:
  static constexpr const char* kBootstrapKey = "signage.bootstrap";

  SignageState(SignageServices services, SignageOptions options = {}, QObject* parent = nullptr);
  ~SignageState() override;

  QCoro::Task<> load(DeviceSession& session);
  void applySession(DeviceSession& session);
  QCoro::Task<> refresh();
  QCoro::Task<> refreshCalls();
  void dispose();

  // The hub link's message and connection handlers; after `dispose` they do nothing (a link's report can still
  // come while it stops).
  void onHubMessage(const Json& message);
  void onHubConnection(bool up);

  // What the screen reads.
  bool loading() const { return loadingCount_ > 0; }
  std::vector<AdvertSlide> advertSlides() const;
  int dwell() const { return signage_rules::clampDwell(dwellSeconds_); }
  int dwellFor(int index) const { return signage_rules::dwellFor(slides_, index, dwellSeconds_); }
  QString fit() const;
  const std::optional<HeldCall>& mine() const { return mine_; }
  bool holdsCall() const { return mine_.has_value(); }
  const MenuItem* heldItem() const { return signage_rules::heldPicture(mine_, menuItems_).item; }
  QString heldImage() const { return signage_rules::heldPicture(mine_, menuItems_).image; }
  int blinkSeconds() const { return numbers_.blinkSeconds; }
  int waiting() const { return numbers_.waiting; }
  int slot() const { return numbers_.slot; }
  int slotCount() const { return numbers_.slotCount; }
  int callsSeen() const { return callsSeen_; }
  qsizetype seenCallsHeld() const { return seenCalls_.size(); }
  int advertCount() const { return advertCount_; }
  bool hubConnected() const { return hubConnected_; }
  const QString& currency() const { return currency_; }
  const QString& branchName() const { return branchName_; }
  const QString& deviceName() const { return deviceName_; }
  const std::vector<MenuItem>& menuItems() const { return menuItems_; }
  bool timersRunning() const { return bootstrapTimer_.isActive() || callsTimer_.isActive(); }
  lan::MasterClient* hubClient() const { return hubClient_.get(); }

  QVariantList slidesForScreens() const;
  QVariantMap mineForScreens() const;
  QVariantMap heldItemForScreens() const;

  // One more change of advert; the count before it.
  Q_INVOKABLE int advanceAdvert() { return advertCount_++; }
  // How long the held call goes on pulsing, in milliseconds; 0 when it does not pulse.
  Q_INVOKABLE double blinkLeftMs() const;
  // A price in the shop's currency.
  Q_INVOKABLE QString money(double amount) const;
  // The long press opened the device setup (`askedForCode`: after the venue code was asked for and typed) or asked
  // for the venue code; each is a line on the shell's channel.
  Q_INVOKABLE void noteLongPress(const QString& what);

 Q_SIGNALS:
  void changed();

 private:
  // Dials the hub at `url` when it is not the one the link dials.
  QCoro::Task<> followHub(QString url);
  void copySession(DeviceSession& session);
  void takeSlot(DeviceSession& session);
  void apply(const signage_rules::BootstrapView& view);
  QCoro::Task<> initHubLink();
  void notify();

  SignageServices s_;
  SignageOptions o_;
  QPointer<DeviceSession> session_;
  QTimer bootstrapTimer_;
  QTimer callsTimer_;
  std::unique_ptr<lan::MasterClient> hubClient_;
  bool hubConnected_ = false;
  std::optional<QString> deviceToken_;
  QString deviceName_;
  QString branchName_;
  QString currency_ = QStringLiteral("GBP");
  std::vector<SignageSlide> slides_;
  int dwellSeconds_ = 8;
  QString fitSetting_ = QStringLiteral("cover");
  std::vector<MenuItem> menuItems_;
  std::optional<HeldCall> mine_;
  signage_rules::BoardNumbers numbers_;
  int callsSeen_ = 0;
  QSet<QString> seenCalls_;
  int loadingCount_ = 0;
  int advertCount_ = 0;
  // Tickets of the polls and refreshes asked for, and of the newest whose answer applied.
  quint64 callsAsked_ = 0;
  quint64 callsApplied_ = 0;
  quint64 refreshAsked_ = 0;
  quint64 refreshApplied_ = 0;
  bool disposed_ = false;
  TaskScope scope_;  // last: closes before the rest goes
};

}  // namespace tavrin
