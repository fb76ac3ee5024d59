#pragma once
// The kiosk's menu and what keeps it current. At start the cached bootstrap ("kiosk.bootstrap.v2") is shown at
// once; the menu check asks the device API whether the menu version moved and, when it did (or the session has no
// branch key yet), reads the whole bootstrap on a worker and applies it; the shop hub hands over menus and the
// ids that have run out; the cloud's event stream says when the menu changed (a burst of events gives one check,
// a moment after the last). Every menu picture is fetched ahead, six at a time, once per picture version.
//
// The cache keeps the bootstrap as it came without the staff list and the branch key; the key goes to the
// session. Checks may overlap (the tick, the attract screen and events each start one): only the answer of the
// newest applies, so an older answer that arrives late never puts an older menu back. The hub link is the
// kiosk's own, lent to this part to answer on.

#include "core/domain/json.h"
#include "core/domain/menu.h"
#include "core/platform/task_scope.h"
#include "roles/kiosk/menu/kiosk_timer.h"
#include "roles/kiosk/rules/kiosk_bootstrap.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>

namespace tavrin {

class CloudEvents;
class DevLog;
class DeviceSession;
class HttpClient;
class PicturePrefetch;
class Preferences;
class ZoneClient;
namespace lan {
class MasterClient;
}

struct KioskMenuServices {
  HttpClient& http;
  Preferences& prefs;
  DevLog& log;
  // Where the pictures are fetched into.
  PicturePrefetch& pictures;
  // The paired device (its token, addresses, branch key); none: no check runs.
  DeviceSession* session = nullptr;
  // The client the cloud's event stream runs on; none: no stream.
  ZoneClient* stream = nullptr;
  // None: timers of the event loop.
  KioskTimerMaker timers{};
};

struct KioskMenuTimings {
  int versionTimeoutMs = 8000;
  int bootstrapTimeoutMs = 20000;
  // After the last of a burst of menu events.
  int eventDelayMs = 400;
  // Pictures fetched at the same time.
  int pictureGroup = 6;
  // The sync tick checks the menu on every so many ticks.
  int checkEveryTicks = 4;
};

class KioskMenuSync : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool precaching READ precaching NOTIFY precacheChanged)
  Q_PROPERTY(double precacheProgress READ precacheProgress NOTIFY precacheChanged)

 public:
  static constexpr const char* kChannel = "menu";

  explicit KioskMenuSync(KioskMenuServices services, KioskMenuTimings timings = {}, QObject* parent = nullptr);
  ~KioskMenuSync() override;

  // The kiosk's hub link, lent (none: nothing is sent to a hub). Told the device's name and the branch when a
  // bootstrap is applied, and answers the hub's menus.
  void setHubLink(lan::MasterClient* link);

  // Removes the older cache and shows the cached bootstrap, read on a worker; an unreadable cache is logged and
  // left as it is. Never fails.
  QCoro::Task<> loadCached();
  // The menu check; any failure or time-out ends it quietly.
  QCoro::Task<> refreshMenuIfChanged();
  // Fetches the menu's pictures (groups of six) unless this picture version was fetched whole already. Asked for
  // while it runs, it runs once more after.
  QCoro::Task<> precacheAllImages();

  // A message of the kiosk's hub link: "disabledItems" and "menu" are taken, other kinds ignored.
  void onHubMessage(const Json& message);
  // An event of the cloud's stream: "order.paid" is announced, "menu.changed" (or "diag" asking "refresh") starts
  // the delayed check and branding refresh.
  void onCloudEvent(const Json& event);
  // One tick of the kiosk's sync timer: every fourth starts a menu check.
  void syncTick();
  // Starts the cloud's event stream with the device token (a running one is stopped first).
  void startEvents();
  QCoro::Task<> stopEvents();
  // Stops the timers and the stream and ends the tasks under way.
  QCoro::Task<> dispose();

  const kiosk::KioskShop& shop() const { return shop_; }
  const QString& menuVersion() const { return menuVersion_; }
  const QString& imageVersion() const { return imageVersion_; }
  const QList<Category>& categories() const { return categories_; }
  // Every kiosk item, the sold-out ones too, so that one comes back when the hub says so.
  const QList<MenuItem>& allItems() const { return allItems_; }
  // The items on offer: `allItems` without the sold-out ids.
  const QList<MenuItem>& items() const { return items_; }
  const QSet<QString>& disabledIds() const { return disabledIds_; }
  bool precaching() const { return precaching_; }
  double precacheProgress() const { return precacheProgress_; }
  // Whether the delayed check of a burst of menu events is waiting.
  bool checkPending() const { return eventTimer_ && eventTimer_->active(); }

 Q_SIGNALS:
  // The menu, the shop's details or the sold-out ids changed.
  void menuChanged();
  void precacheChanged();
  // The cloud booked an order as paid.
  void orderPaid(const QString& orderId, const QString& clientOrderId);

 public:
  // A bootstrap read on a worker.
  struct Read;

 private:
  QCoro::Task<> takeHubMenu(Json message);
  QCoro::Task<> precacheOnce();
  QCoro::Task<> fetchPicture(QString url, int total);
  void apply(Read read, bool save);
  void soldOut(const Json& message);
  // A message or answer of the wrong kind: one line for each kind, the first time.
  void skipped(const QString& what, const QString& why);
  std::optional<QString> token() const;
  QString apiBase() const;

  KioskMenuServices s_;
  KioskMenuTimings t_;
  QPointer<lan::MasterClient> hub_;
  std::unique_ptr<KioskTimer> eventTimer_;
  std::unique_ptr<CloudEvents> events_;

  kiosk::KioskShop shop_;
  QString menuVersion_;
  QString imageVersion_;
  QList<Category> categories_;
  QList<MenuItem> allItems_;
  QList<MenuItem> items_;
  QSet<QString> disabledIds_;

  // Each check or hub menu takes the next number; an answer applies only while its number is the newest.
  int generation_ = 0;
  int ticks_ = 0;
  bool precaching_ = false;
  double precacheProgress_ = 0;
  bool precacheBusy_ = false;
  bool precacheAgain_ = false;
  int fetchesEnded_ = 0;
  QSet<QString> skippedKinds_;
  // What its tasks wait through; the last member, so that it closes before the others go.
  TaskScope scope_;
};

}  // namespace tavrin
