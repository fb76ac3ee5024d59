#pragma once
// The process-wide services of the application, created once at start-up in the order they depend on each other
// and handed to every object that needs them. Nothing else in the application creates a service of its own, and
// nothing reaches one through a global.

#include "core/domain/brand.h"
#include "core/platform/clock.h"
#include "core/platform/paths.h"
#include "printing/tickets/ticket_device.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin {

class AllowanceLedger;
class BleSensorService;
class Callout;
class DeviceAgent;
class HubTakings;
class DeviceSession;
class MenuCacheStore;
class MenuHubRoute;
class PartnerPasses;
class PictureFiles;
class PictureFilesClient;
class PrinterScan;
class VeskoSupport;
class WindowPicture;
class DevLog;
class FeedMemory;
class HttpClient;
class HubTicket;
class LocalStore;
class PendingTakings;
class NativeChannels;
class Preferences;
class PrefsRescue;
class PrintedRegistry;
class PrinterSettings;
class RawPrinter;
class ReceiptPrinter;
class PrintTemplates;
class SecureStore;
class StarPrinting;
class StarXpand;
class StationPrinters;
class ZettleLedger;
namespace checkout {
class SaleBook;
}
class HubWiring;
class SelfUpdate;
class SharedElements;
class StationPrinterList;
class TicketDesigns;
class ZoneClient;
class FailureHooks;
class ManagerSession;
class ManagerSessionLink;
class ManagerSignIn;
class PrinterShare;
class SolinSession;
class SolinStack;
class TablesState;
struct TablesOptions;

namespace day_orders {
class AddOnLinks;
}
namespace lan {
class MasterClient;
}

class KioskActivity;

class AppContext {
 public:
  // `channels`: the native channels the runner serves (it outlives the context).
  AppContext(Paths paths, NativeChannels& channels);
  ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  // The synchronous part of start-up: rescues the preferences file, opens it, loads the device log (which the
  // failure hooks write to from then on), makes the device database's store (opened at its first use) and reads
  // the printer list.
  void open();
  // What waits until the first screen has been drawn: the device database is opened unless it is already (a
  // damaged one is salvaged, never a reason not to start; one that cannot be opened is logged) and the ticket
  // font is loaded (a missing face is logged). Once.
  void afterFirstFrame();
  // The part that waits: chooses the secure store.
  QCoro::Task<> openSecrets();
  // Makes the three sessions that live as long as the process (device, manager, stand-alone) once the secure
  // store is chosen. Nothing is loaded yet.
  void makeSessions();
  // A table store for a role app, made once the sessions are (none before). The till's store borrows its order
  // feed's hub link through `lanOwner`; the waiter's, made without one, dials a link of its own. The role app
  // hands it the menu, printers and station lookup right after, and disposes it when it ends.
  std::unique_ptr<TablesState> makeTables(std::function<lan::MasterClient*()> lanOwner);
  std::unique_ptr<TablesState> makeTables(std::function<lan::MasterClient*()> lanOwner, const TablesOptions& options);

  const Paths& paths() const { return paths_; }
  const Clock& clock() const { return clock_; }
  NativeChannels& channels() { return channels_; }
  Preferences& prefs() { return *prefs_; }
  DevLog& log() { return *log_; }
  // None until `openSecrets` has chosen the store.
  SecureStore* secrets() { return secrets_.get(); }
  // Made by `open`; while its file cannot be opened every call of it throws (the log says why).
  LocalStore* store() { return store_.get(); }
  BrandState& brand() { return brand_; }
  // The kiosk's activity pulse, one for the process: the kiosk role app pokes it, its screens read it.
  KioskActivity& kioskActivity() { return *kioskActivity_; }
  PrintedRegistry& printed() { return *printed_; }
  // What this device remembers of the kitchen orders it announced and printed, shared by the live order feeds of
  // the role apps one after another.
  FeedMemory& feedMemory() { return *feedMemory_; }
  Callout& callout() { return *callout_; }
  // The application-wide HTTP client; every cloud request goes through it.
  HttpClient& http();
  ZoneClient& zone() { return *http_; }
  SelfUpdate& selfUpdate() { return *selfUpdate_; }
  // None until `makeSessions` has made them.
  DeviceSession* session() { return session_.get(); }
  ManagerSession* manager() { return manager_.get(); }
  SolinSession* solin();
  // The stand-alone shop: its session, the mode switch with the installed shop, and backups.
  SolinStack* solinStack() { return solin_.get(); }
  // The hooks that log and report screens that fail and errors that escape; they exist from the start.
  FailureHooks& hooks() { return *hooks_; }
  // Sharing this device's printer on the network (the role gate turns it on and off).
  PrinterShare& printerShare() { return *printerShare_; }
  // The state objects of the shared screen elements; the session joins them when it is made.
  SharedElements& elements() { return *elements_; }
  const PrinterSettings& printerSettings() const { return *printerSettings_; }
  StationPrinters& printers() { return *printers_; }
  const RawPrinter& rawPrinter() const { return *rawPrinter_; }
  const StarPrinting& starPrinting() const { return *starPrinting_; }
  StarPrinting& starPrinting() { return *starPrinting_; }
  // The Star bridge (its printer search) and the search for network printers.
  StarXpand& star() { return *star_; }
  const PrinterScan& printerScan() const { return *printerScan_; }
  const ReceiptPrinter& receiptPrinter() const { return *receiptPrinter_; }
  ReceiptPrinter& receiptPrinter() { return *receiptPrinter_; }
  // The shop hub's objects: none until `makeSessions` has made them.
  HubWiring* hub() { return hub_.get(); }
  // What the ticket builders read of the device: the hub server as last remembered ("hub.host", "hub.port") and
  // the own head's width; the device session hands in the API base when it starts.
  FunctionTicketDevice& ticketDevice() { return ticketDevice_; }
  // The ticket designs from the office, read from the preferences at start-up.
  PrintTemplates& printTemplates() { return *printTemplates_; }
  // Kitchen tickets drawn by the hub server.
  HubTicket& hubTicket() { return *hubTicket_; }

  // --- the services beside the device session -------------------------------------------------------------------
  // A picture of the application (the root item, else the window) for remote jobs and the support agent.
  WindowPicture& screen() { return *screen_; }
  // Remote jobs of the back office; the session starts and stops its poll, the roles that print install their
  // print handler here.
  DeviceAgent& agent() { return *agent_; }
  // The menu cache file and the process-wide menu version, shared by the role apps' menu repositories.
  MenuCacheStore& menuCache() { return *menuCache_; }
  // The menu pictures kept on disk (fetched ahead by the menu repositories), and the client through which the
  // screens' picture loader reads them.
  PictureFiles& pictureFiles() { return *pictureFiles_; }
  HttpClient& pictureClient();
  // The shop hub as the till's menu edits reach it; none before `makeSessions`.
  MenuHubRoute* menuHubRoute();
  BleSensorService& sensors() { return *sensors_; }
  VeskoSupport& support() { return *support_; }
  PartnerPasses& partners() { return *partners_; }
  AllowanceLedger& allowances() { return *allowances_; }
  // The payments being taken, kept on disk until their sale is recorded (the recovery settles what a crash left).
  PendingTakings& pendingTakings() { return *pendingTakings_; }
  // The in-app card reader's payments, for receipts and the back office's jobs.
  ZettleLedger& cardReaderLedger() { return *cardReader_; }
  // The payments taken here on their way to the shop hub, and the book that records each finished sale once: none
  // before `makeSessions` (they follow the hub link).
  HubTakings* hubTakings() { return hubTakings_.get(); }
  checkout::SaleBook* saleBook() { return saleBook_.get(); }
  // The remote-support service's address: the build's setting, or the environment's "TAVRIN_SUPPORT_BASE" when
  // that is set (tests point it at 127.0.0.1). Its host is the one the application-wide client gates.
  const QString& supportBase() const { return supportBase_; }
  // The cloud's base address when nothing is stored on the device: the environment's "TAVRIN_CLOUD_BASE" when
  // that is set (a stand-in account service on this machine, or tests), else the built-in one.
  const QString& defaultCloudBase() const { return defaultCloudBase_; }
  // Dojo's card-terminal API: the build's setting, or the environment's "TAVRIN_DOJO_BASE" when that is set; none
  // (logged) when it is not "https://" and a host.
  std::optional<QString> dojoBase();

 private:
  Paths paths_;
  Clock clock_;
  NativeChannels& channels_;
  std::unique_ptr<FailureHooks> hooks_;
  std::unique_ptr<PrefsRescue> rescue_;
  std::unique_ptr<Preferences> prefs_;
  std::unique_ptr<DevLog> log_;
  std::unique_ptr<SecureStore> secrets_;
  std::unique_ptr<LocalStore> store_;
  BrandState brand_;
  std::unique_ptr<KioskActivity> kioskActivity_;
  std::unique_ptr<PrintedRegistry> printed_;
  std::unique_ptr<FeedMemory> feedMemory_;
  std::unique_ptr<Callout> callout_;
  std::unique_ptr<ZoneClient> http_;
  std::unique_ptr<SelfUpdate> selfUpdate_;
  std::unique_ptr<TicketDesigns> designsLink_;
  std::unique_ptr<StationPrinterList> printersLink_;
  std::unique_ptr<DeviceSession> session_;
  std::unique_ptr<ManagerSession> manager_;
  std::unique_ptr<ManagerSignIn> managerLogin_;
  std::unique_ptr<SolinStack> solin_;
  std::unique_ptr<PrinterShare> printerShare_;
  std::unique_ptr<HubWiring> hub_;
  std::unique_ptr<SharedElements> elements_;
  std::unique_ptr<PrinterSettings> printerSettings_;
  std::unique_ptr<RawPrinter> rawPrinter_;
  std::unique_ptr<ReceiptPrinter> receiptPrinter_;
  std::unique_ptr<StarXpand> star_;
  std::unique_ptr<StarPrinting> starPrinting_;
  std::unique_ptr<StationPrinters> printers_;
  FunctionTicketDevice ticketDevice_;
  std::unique_ptr<PrintTemplates> printTemplates_;
  std::unique_ptr<HubTicket> hubTicket_;
  std::unique_ptr<WindowPicture> screen_;
  std::unique_ptr<PrinterScan> printerScan_;
  std::unique_ptr<DeviceAgent> agent_;
  std::unique_ptr<MenuCacheStore> menuCache_;
  std::unique_ptr<PictureFiles> pictureFiles_;
  std::unique_ptr<PictureFilesClient> pictureClient_;
  std::unique_ptr<BleSensorService> sensors_;
  std::unique_ptr<VeskoSupport> support_;
  std::unique_ptr<PartnerPasses> partners_;
  std::unique_ptr<AllowanceLedger> allowances_;
  std::unique_ptr<PendingTakings> pendingTakings_;
  std::unique_ptr<ZettleLedger> cardReader_;
  std::unique_ptr<HubTakings> hubTakings_;
  std::unique_ptr<checkout::SaleBook> saleBook_;
  // Which order each add-on order was added to: one map for every table store of the process.
  std::unique_ptr<day_orders::AddOnLinks> addOns_;
  QString supportBase_;
  QString defaultCloudBase_;
  bool settled_ = false;
  QString dojoBase_;
};

}  // namespace tavrin
