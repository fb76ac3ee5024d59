#pragma once
// The paired device's one session for the whole process: who the device is (device token, role, device and
// branch identity), what the cloud's console configured for it and its branch, and the few choices made on the
// device itself. Screens bind to its properties, which notify per group (below: `identityChanged`, `hubChanged`,
// …), each told only when one of its values changed; state objects that follow the whole device listen to
// `changed`, told once after any change of its fields. A refresh that changes nothing tells nobody.
//
// Every field that must survive a restart is kept under an "app." or "device." preferences key; the device token
// and the branch key live in the secure store only. The session also owns the device API's base addresses
// (`Config`) and the link to a hub server on the shop's network (`HubLink`), pairs and unpairs the device, applies
// the device profile whole and in part, and keeps the heartbeat (profile refresh, build check, branding, log
// shipping) running while the device is paired.
//
// This object keeps the names that screens and state objects read; each job is a part of its own around a shared
// core (session_core.h has the map), and each field of the device is declared once, in the table of
// device_fields.h.

#include "core/domain/json.h"
#include "net/http_client.h"
#include "session/config.h"
#include "session/device_fields.h"
#include "session/hub_link.h"
#include "session/profile_reader.h"
#include "session/session_core.h"
#include "session/session_links.h"
#include "session/session_settings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin {

class DeviceSession : public QObject {
  Q_OBJECT
  // Who the device is and its branch (identityChanged).
  Q_PROPERTY(bool loaded READ loaded NOTIFY identityChanged)
  Q_PROPERTY(bool paired READ isPaired NOTIFY identityChanged)
  Q_PROPERTY(QString role READ role NOTIFY identityChanged)
  Q_PROPERTY(QString deviceId READ deviceId NOTIFY identityChanged)
  Q_PROPERTY(QString deviceName READ deviceName NOTIFY identityChanged)
  Q_PROPERTY(QString branchName READ branchName NOTIFY identityChanged)
  Q_PROPERTY(QString branchSubdomain READ branchSubdomain NOTIFY identityChanged)
  Q_PROPERTY(QString branchCode READ branchCode NOTIFY identityChanged)
  Q_PROPERTY(QString currency READ currency NOTIFY identityChanged)
  Q_PROPERTY(int tradingDayStartHour READ tradingDayStartHour NOTIFY identityChanged)
  Q_PROPERTY(bool isMobileTill READ isMobileTill NOTIFY identityChanged)
  Q_PROPERTY(bool isTill READ isTill NOTIFY identityChanged)
  Q_PROPERTY(bool isSolin READ isSolin NOTIFY identityChanged)
  // Its paper, printers and drawer (printingChanged).
  Q_PROPERTY(QString station READ station NOTIFY printingChanged)
  Q_PROPERTY(QString prints READ prints NOTIFY printingChanged)
  Q_PROPERTY(QString invoice READ invoice NOTIFY printingChanged)
  Q_PROPERTY(bool sharePrinter READ sharePrinter NOTIFY printingChanged)
  Q_PROPERTY(bool printArrivals READ printArrivals NOTIFY printingChanged)
  Q_PROPERTY(bool hasDrawer READ hasDrawer NOTIFY printingChanged)
  // The card terminal chosen here (cardTerminalChanged).
  Q_PROPERTY(QString terminalId READ terminalId NOTIFY cardTerminalChanged)
  // The order-status board (boardChanged).
  Q_PROPERTY(QString boardTemplate READ boardTemplate NOTIFY boardChanged)
  Q_PROPERTY(QString boardImageUrl READ boardImageUrl NOTIFY boardChanged)
  Q_PROPERTY(QString boardImageFit READ boardImageFit NOTIFY boardChanged)
  Q_PROPERTY(double boardX READ boardX NOTIFY boardChanged)
  Q_PROPERTY(double boardY READ boardY NOTIFY boardChanged)
  Q_PROPERTY(double boardZoom READ boardZoom NOTIFY boardChanged)
  // Signage (signageChanged).
  Q_PROPERTY(QVariantList slides READ slidesForScreens NOTIFY signageChanged)
  Q_PROPERTY(int dwellSeconds READ dwellSeconds NOTIFY signageChanged)
  Q_PROPERTY(QString slideFit READ slideFit NOTIFY signageChanged)
  Q_PROPERTY(int slot READ slot NOTIFY signageChanged)
  Q_PROPERTY(int slotCount READ slotCount NOTIFY signageChanged)
  // The kiosk (kioskChanged).
  Q_PROPERTY(bool kioskLock READ kioskLock NOTIFY kioskChanged)
  Q_PROPERTY(QString kioskReceipt READ kioskReceipt NOTIFY kioskChanged)
  Q_PROPERTY(int kioskReceiptFromHour READ kioskReceiptFromHour NOTIFY kioskChanged)
  // The shop hub: whether this device runs it, its standby, the link to it (hubChanged).
  Q_PROPERTY(bool isMaster READ isMaster NOTIFY hubChanged)
  Q_PROPERTY(bool isStandbyMaster READ isStandbyMaster NOTIFY hubChanged)
  Q_PROPERTY(QString realtime READ realtime NOTIFY hubChanged)
  Q_PROPERTY(bool lanOnly READ lanOnly NOTIFY hubChanged)
  // The branch's money and service rules (rulesChanged).
  Q_PROPERTY(bool payBeforeKitchen READ payBeforeKitchen NOTIFY rulesChanged)
  Q_PROPERTY(bool tableService READ tableService NOTIFY rulesChanged)
  Q_PROPERTY(bool unpaidToKitchen READ unpaidToKitchen NOTIFY rulesChanged)
  Q_PROPERTY(bool askFeedback READ askFeedback NOTIFY rulesChanged)
  Q_PROPERTY(bool loyaltyCard READ loyaltyCard NOTIFY rulesChanged)
  Q_PROPERTY(bool vatRegistered READ vatRegistered NOTIFY rulesChanged)
  Q_PROPERTY(double vatRate READ vatRate NOTIFY rulesChanged)
  Q_PROPERTY(double serviceChargeRate READ serviceChargeRate NOTIFY rulesChanged)
  Q_PROPERTY(QStringList services READ services NOTIFY rulesChanged)
  Q_PROPERTY(bool eatInOnly READ eatInOnly NOTIFY rulesChanged)
  Q_PROPERTY(bool takeawayOnly READ takeawayOnly NOTIFY rulesChanged)
  Q_PROPERTY(bool oneServiceOnly READ oneServiceOnly NOTIFY rulesChanged)
  Q_PROPERTY(bool collectionsEnabled READ collectionsEnabled NOTIFY rulesChanged)
  Q_PROPERTY(bool tablesEnabled READ tablesEnabled NOTIFY rulesChanged)
  Q_PROPERTY(bool reservationsEnabled READ reservationsEnabled NOTIFY rulesChanged)
  // The device's own screens (screensChanged).
  Q_PROPERTY(QString screens READ screens NOTIFY screensChanged)
  Q_PROPERTY(QString orientation READ orientation NOTIFY screensChanged)
  Q_PROPERTY(QStringList tabs READ tabs NOTIFY screensChanged)
  Q_PROPERTY(QString ordersView READ ordersView NOTIFY screensChanged)
  Q_PROPERTY(bool ordersAsList READ ordersAsList NOTIFY screensChanged)
  Q_PROPERTY(bool oneScreen READ oneScreen NOTIFY screensChanged)
  Q_PROPERTY(bool takesPayment READ takesPayment NOTIFY screensChanged)
  Q_PROPERTY(bool requireSignIn READ requireSignIn NOTIFY screensChanged)
  Q_PROPERTY(bool productSummary READ productSummary NOTIFY screensChanged)
  Q_PROPERTY(int kdsLanesHere READ kdsLanesHere NOTIFY screensChanged)
  Q_PROPERTY(bool bell READ bell NOTIFY screensChanged)
  Q_PROPERTY(int tileColumns READ tileColumns NOTIFY screensChanged)

 public:
  static constexpr int kMaxLogLinesShipped = 80;

  DeviceSession(SessionServices services, SessionLinks links = {}, SessionOptions options = {},
                QObject* parent = nullptr);
  ~DeviceSession() override;

  // Every field as it stands.
  const DeviceFields& fields() const { return f_; }
  Config& config() { return c_.config; }
  const Config& config() const { return c_.config; }
  HubLink& hubLink() { return c_.hub; }
  const HubLink& hubLink() const { return c_.hub; }
  bool heartbeatRunning() const;

  // --- loading -------------------------------------------------------------------------------------------------
  // Reads every stored field and starts the paired device's background work. Called once at start-up.
  QCoro::Task<> load();
  // Stops the heartbeat.
  void dispose();

  // The choices made on the device itself (bell, product summary, lanes, printer sharing, arrivals, hub flag,
  // card terminal, cloud address, papers, the trading day's start hour): each stored once loaded, then announced.
  SessionSettings& settings() { return *settings_; }
  // Sends the current values of the paper keys named ("prints", "invoice") to the console, one send at a time; a
  // 200 ends their pending state. The status, 0 when no answer came; never throws.
  QCoro::Task<int> sendPapers(QStringList names);

  // --- branch key ------------------------------------------------------------------------------------------------
  QCoro::Task<> ensureBranchKey();
  QCoro::Task<> rememberBranchKey(QString key);

  // --- pairing ---------------------------------------------------------------------------------------------------
  // A six-digit code from the back office, or a device token of 20 characters or more. Throws SessionError (or
  // HttpError when no answer came) with the text for the screen. A pairing that fails changes nothing.
  QCoro::Task<> pair(QString code);
  // A mobile till set up by a signed-in manager (the manager API's headers) under an optional name.
  QCoro::Task<> enrolMobileTill(HttpHeaders managerHeaders, QString name);
  // Forgets the pairing; never fails.
  QCoro::Task<> unpair();
  UnpairQuestion unpairQuestion() const;
  // The same for the confirmation dialog: "title", "text", "keep" and "unpair".
  Q_INVOKABLE QVariantMap unpairQuestionForScreens() const;
  // Unpairs without waiting (the confirmation dialog's "Unpair").
  Q_INVOKABLE void unpairNow();
  // The per-install identifier (made and stored when absent).
  QString installId();

  // --- the device profile --------------------------------------------------------------------------------------
  // Applies a whole profile. Throws JsonError for a profile with a value of the wrong kind; nothing is applied then.
  QCoro::Task<> applyMe(Json profile);
  // The profile read at start-up; never fails.
  QCoro::Task<> refreshMe();
  // The periodic refresh of what can change while the device runs; never fails.
  QCoro::Task<> refreshMaster();
  // The shop's look; never fails.
  QCoro::Task<> refreshBranding();
  // Ships the newest device log lines; never fails.
  QCoro::Task<> shipLog();
  // The build check, at most hourly and only while no hub server is known.
  QCoro::Task<> maybeAskForBuild();
  void offerBuild();
  // One heartbeat tick (the timer's).
  void beat();

  // --- reports -------------------------------------------------------------------------------------------------
  // That an order's kitchen ticket printed or failed here; best effort, never fails.
  QCoro::Task<> reportOrderPrint(QString orderId, QString station, QString status,
                                 std::optional<QString> printer = std::nullopt,
                                 std::optional<QString> error = std::nullopt);
  // A closed cash-drawer session; throws SessionError when refused, HttpError when no answer came.
  QCoro::Task<> postCashSession(Json record);

  // --- later subsystems register here ----------------------------------------------------------------------------
  // The table store's branch-change hook; a newer one replaces an older one.
  void setBranchChangeHook(std::function<void()> hook) { c_.branchChangeHook = std::move(hook); }
  void attachStationPrinters(StationPrinterList* printers) { c_.stationPrinters = printers; }
  void detachStationPrinters(StationPrinterList* printers);
  void attachHubClient(HubClientLink* client) { c_.hubClient = client; }
  void detachHubClient(HubClientLink* client);

  // --- derived ---------------------------------------------------------------------------------------------------
  HttpHeaders headers() const;
  HeadersProvider headersProvider() const;
  bool isPaired() const { return f_.deviceToken.has_value() && !f_.role.isEmpty(); }
  bool isMobileTill() const { return f_.role == QLatin1String("mobile-till"); }
  bool isTill() const { return f_.role == QLatin1String("pos") || isMobileTill(); }
  bool isSolin() const;
  bool shouldHostMaster() const { return f_.realtime == QLatin1String("hostWs"); }
  // The cloud has said, this start, which role the device plays (or could not be asked): until then a hosting till
  // does not take the hub's part it last stored, which another till may hold now.
  bool roleHeard() const { return f_.roleHeard || !f_.deviceToken; }
  std::optional<QString> masterUrl() const;
  std::optional<QString> standbyUrl() const;
  bool lanOnly() const;
  bool ordersAsList() const { return f_.ordersView == QLatin1String("list"); }
  bool oneScreen() const { return f_.screens == QLatin1String("single"); }
  bool eatInOnly() const;
  bool takeawayOnly() const;
  bool oneServiceOnly() const { return eatInOnly() || takeawayOnly(); }
  bool collectionsEnabled() const;
  bool tablesEnabled() const;
  bool reservationsEnabled() const { return !isMobileTill(); }
  QString branchCode() const;

  // Property readers.
  bool loaded() const { return f_.loaded; }
  QString role() const { return f_.role; }
  QString deviceId() const { return f_.deviceId; }
  QString deviceName() const { return f_.deviceName; }
  QString branchName() const { return f_.branchName; }
  QString branchSubdomain() const { return f_.branchSubdomain; }
  QString currency() const { return f_.currency; }
  int tradingDayStartHour() const { return f_.tradingDayStartHour; }
  QString station() const { return f_.station; }
  QString prints() const { return f_.prints; }
  QString invoice() const { return f_.invoice; }
  QString terminalId() const { return f_.terminalId; }
  QString boardTemplate() const { return f_.boardTemplate; }
  QString boardImageUrl() const { return f_.boardImageUrl; }
  QString boardImageFit() const { return f_.boardImageFit; }
  double boardX() const { return f_.boardX; }
  double boardY() const { return f_.boardY; }
  double boardZoom() const { return f_.boardZoom; }
  QVariantList slidesForScreens() const;
  int dwellSeconds() const { return f_.dwellSeconds; }
  QString slideFit() const { return f_.slideFit; }
  int slot() const { return f_.slot; }
  int slotCount() const { return f_.slotCount; }
  bool kioskLock() const { return f_.kioskLock; }
  bool payBeforeKitchen() const { return f_.payBeforeKitchen; }
  bool tableService() const { return f_.tableService; }
  bool unpaidToKitchen() const { return f_.unpaidToKitchen; }
  bool askFeedback() const { return f_.askFeedback; }
  bool loyaltyCard() const { return f_.loyaltyCard; }
  QString kioskReceipt() const { return f_.kioskReceipt; }
  int kioskReceiptFromHour() const { return f_.kioskReceiptFromHour; }
  bool isMaster() const { return f_.isMaster; }
  bool isStandbyMaster() const { return f_.isStandbyMaster; }
  QString realtime() const { return f_.realtime; }
  bool vatRegistered() const { return f_.vatRegistered; }
  double vatRate() const { return f_.vatRate; }
  double serviceChargeRate() const { return f_.serviceChargeRate; }
  QStringList services() const { return f_.services; }
  QString screens() const { return f_.screens; }
  QString orientation() const { return f_.orientation; }
  QStringList tabs() const { return f_.tabs; }
  bool hasDrawer() const { return f_.hasDrawer; }
  bool sharePrinter() const { return f_.sharePrinter; }
  bool printArrivals() const { return f_.printArrivals; }
  QString ordersView() const { return f_.ordersView; }
  bool takesPayment() const { return f_.takesPayment; }
  bool requireSignIn() const { return f_.requireSignIn; }
  bool productSummary() const { return f_.productSummary; }
  int kdsLanesHere() const { return f_.kdsLanesHere; }
  bool bell() const { return f_.bell; }
  int tileColumns() const { return f_.tileColumns; }

 Q_SIGNALS:
  // The property groups, each told when one of its values changed.
  void identityChanged();
  void printingChanged();
  void cardTerminalChanged();
  void boardChanged();
  void signageChanged();
  void kioskChanged();
  void hubChanged();
  void rulesChanged();
  void screensChanged();
  // Any field of the device (or the cloud address) changed, after the groups were told.
  void changed();
  // The office answered a read of this device's profile (after each such read that succeeds): whatever waits on
  // the device for the office can be offered again now.
  void officeAnswered();

 private:
  SessionCore c_;
  const DeviceFields& f_ = c_.f;
  // The parts, made in this order and gone with the session.
  std::unique_ptr<SessionSettings> settings_;
  std::unique_ptr<SessionProfile> profile_;
  std::unique_ptr<SessionPairing> pairing_;
  std::unique_ptr<SessionHeartbeat> heartbeat_;
  std::unique_ptr<SessionPapers> papers_;
};

}  // namespace tavrin
