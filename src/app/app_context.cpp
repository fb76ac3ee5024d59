#include "app/app_context.h"

#include "app/hub_wiring.h"
#include "roles/kiosk/screens/kiosk_activity.h"

#include "core/platform/dev_log.h"
#include "core/platform/native_channel.h"
#include "core/platform/preferences.h"
#include "core/platform/prefs_rescue.h"
#include "core/platform/secure_store.h"
#include "core/storage/callout.h"
#include "core/storage/local_store.h"
#include "core/storage/printed_registry.h"
#include "feed/feed_memory.h"
#include "ui/shared_elements.h"
#include "printing/printer_settings.h"
#include "printing/raw_printer.h"
#include "printing/receipt_printer.h"
#include "printing/star_printing.h"
#include "printing/station_printers.h"
#include "printing/ticket_raster.h"
#include "starxpand/starxpand.h"
#include "printing/tickets/hub_ticket.h"
#include "printing/tickets/print_templates.h"
#include "net/zone_client.h"
#include "session/device_session.h"
#include "session/self_update.h"
#include "session/session_links.h"
#include "printing/printer_share.h"
#include "shell/failure_hooks.h"
#include "shell/side_sessions.h"
#include "solin/local/dojo_rules.h"
#include "solin/mode/solin_stack.h"
#include "ui/staff_pin.h"
#include "roles/manager/manager_entry.h"
#include "roles/manager/manager_session.h"
#include "printing/printer_scan.h"
#include "services/ble_sensors.h"
#include "services/device_agent.h"
#include "services/menu_cache_store.h"
#include "services/partner_passes.h"
#include "payments/hub_takings.h"
#include "payments/pending_takings.h"
#include "payments/zettle_ledger.h"
#include "checkout/sale_book.h"
#include "services/picture_files.h"
#include "services/screen_picture.h"
#include "vesko_support/vesko_support.h"
#include "tables/tables_state.h"

#include <QCoreApplication>

#include <QDir>
#include <QUrl>

namespace tavrin {

AppContext::AppContext(Paths paths, NativeChannels& channels)
    : paths_(std::move(paths)),
      channels_(channels),
      hooks_(std::make_unique<FailureHooks>(clock_)),
      kioskActivity_(std::make_unique<KioskActivity>()) {
  const QString given = qEnvironmentVariable("TAVRIN_SUPPORT_BASE").trimmed();
  supportBase_ = given.isEmpty() ? QString::fromLatin1(TAVRIN_SUPPORT_BASE) : given;
  while (supportBase_.endsWith(QLatin1Char('/'))) supportBase_.chop(1);
  dojoBase_ = qEnvironmentVariable("TAVRIN_DOJO_BASE").trimmed();
  if (dojoBase_.isEmpty()) dojoBase_ = QString::fromLatin1(TAVRIN_DOJO_BASE);
  defaultCloudBase_ = qEnvironmentVariable("TAVRIN_CLOUD_BASE").trimmed();
  if (defaultCloudBase_.isEmpty()) defaultCloudBase_ = QString::fromLatin1(Config::kBuiltInCloudBase);
  while (defaultCloudBase_.endsWith(QLatin1Char('/'))) defaultCloudBase_.chop(1);
}

AppContext::~AppContext() {
  // The stand-alone shop goes first: its device API reads the device session's bases and the elements' PINs.
  solin_.reset();
  // The screen elements and the hub go first (they read the session), then the session (it holds the other
  // services), then the printers and ticket services, before the services they were handed.
  elements_.reset();
  // The sale book and the hub's takings read the hub link's registry.
  saleBook_.reset();
  hubTakings_.reset();
  hub_.reset();
  support_.reset();
  // The manager session reads the device session's API base.
  managerLogin_.reset();
  manager_.reset();
  session_.reset();
  agent_.reset();
  sensors_.reset();
  menuCache_.reset();
  printerShare_.reset();
  hubTicket_.reset();
  printTemplates_.reset();
  printers_.reset();
  if (log_) log_->flushPending();
}

HttpClient& AppContext::http() { return *http_; }

std::optional<QString> AppContext::dojoBase() {
  if (auto base = dojo::apiBase(dojoBase_)) return base;
  // The key would go to whatever the setting names: anything but "https://" and a host is refused.
  if (log_)
    log_->add(QStringLiteral("solin"), QStringLiteral("the Dojo API address is not https and a host; card machines are off"),
              dojoBase_, LogLevel::error);
  return std::nullopt;
}
SolinSession* AppContext::solin() { return solin_ ? &solin_->session : nullptr; }
HttpClient& AppContext::pictureClient() { return *pictureClient_; }
MenuHubRoute* AppContext::menuHubRoute() { return hub_ ? &hub_->menuRoute : nullptr; }

void AppContext::open() {
  QDir().mkpath(paths_.appSupport);
  const QString prefsPath = paths_.supportFile(QString::fromLatin1(Preferences::kFileName));
  // The preferences file must be readable before anything opens it.
  rescue_ = std::make_unique<PrefsRescue>(prefsPath, clock_);
  rescue_->settingsMustBeReadable();
  prefs_ = std::make_unique<Preferences>(prefsPath);
  log_ = std::make_unique<DevLog>(*prefs_, clock_, paths_.documentsFile(QString::fromLatin1(DevLog::kFileName)));
  log_->load();
  rescue_->attachLog(*log_);
  hooks_->attachLog(*log_);
  printed_ = std::make_unique<PrintedRegistry>(*prefs_, *log_);
  feedMemory_ = std::make_unique<FeedMemory>(*prefs_, *log_, clock_);
  callout_ = std::make_unique<Callout>(*prefs_, clock_, *log_);
  http_ = std::make_unique<ZoneClient>(clock_, ZoneClientOptions{{QUrl(supportBase_).host().toLower()}});
  selfUpdate_ = std::make_unique<SelfUpdate>(*http_, 10000, log_.get());
  // The build number travels in the application's version ("1.0.0+5645").
  selfUpdate_->init(QCoreApplication::applicationVersion());
  ticketDevice_.hub = [prefs = prefs_.get()]() -> std::optional<HubServerAddress> {
    const QString host = prefs->getString("hub.host").value_or(QString()).trimmed();
    if (host.isEmpty()) return std::nullopt;
    return HubServerAddress{host, int(prefs->getInt("hub.port").value_or(8790))};
  };
  ticketDevice_.headDots = [prefs = prefs_.get()] { return StoredPrinterSettings(*prefs).head().dots; };
  printTemplates_ = std::make_unique<PrintTemplates>(*prefs_, *log_, *http_, ticketDevice_);
  printTemplates_->load();
  hubTicket_ = std::make_unique<HubTicket>(*log_, clock_, ticketDevice_);
  // The device database opens at its first use, or once the first screen is drawn (`afterFirstFrame`).
  store_ = std::make_unique<LocalStore>(paths_.supportFile(QString::fromLatin1(LocalStore::kFileName)), *prefs_,
                                        *log_, clock_, LocalStore::Opening::atFirstUse);
  store_->setExternalFolder(paths_.externalStorage);

  printerSettings_ = std::make_unique<StoredPrinterSettings>(*prefs_);
  rawPrinter_ = std::make_unique<RawPrinter>(channels_, *log_);
  receiptPrinter_ = std::make_unique<ReceiptPrinter>(channels_, *printerSettings_, *log_);
  star_ = std::make_unique<StarXpand>(channels_);
  starPrinting_ = std::make_unique<StarPrinting>(*prefs_, *star_);
  printers_ = std::make_unique<StationPrinters>(*prefs_, *log_, *printerSettings_, *receiptPrinter_, *starPrinting_,
                                                *rawPrinter_);
  printers_->load();
  printerShare_ = std::make_unique<PrinterShare>(*log_, *rawPrinter_, *printers_);

  // The services beside the session. Their base addresses are the session's, read at each call (the built-in cloud
  // before the session is made).
  screen_ = std::make_unique<WindowPicture>();
  printerScan_ = std::make_unique<PrinterScan>(*log_);
  const QString builtIn = defaultCloudBase_;
  const ApiBases bases{[this, builtIn] { return session_ ? session_->config().apiBase() : builtIn; },
                       [this, builtIn] { return session_ ? session_->config().cloudBase() : builtIn; },
                       [this, builtIn] { return session_ ? session_->config().writeBase() : builtIn; }};
  AgentServices agent{*http_, *log_, clock_, bases};
  agent.screen = screen_.get();
  agent.printers = printers_.get();
  agent.spooler = rawPrinter_.get();
  agent.scan = printerScan_.get();
  pendingTakings_ = std::make_unique<PendingTakings>(paths_.appSupport, log_.get());
  cardReader_ = std::make_unique<ZettleLedger>(*prefs_, clock_, log_.get());
  agent.cardReader = cardReader_.get();
  agent_ = std::make_unique<DeviceAgent>(agent);
  menuCache_ = std::make_unique<MenuCacheStore>(paths_.appSupport);
  pictureFiles_ = std::make_unique<PictureFiles>(*http_, paths_.supportFile(QString::fromLatin1(PictureFiles::kFolder)));
  pictureClient_ = std::make_unique<PictureFilesClient>(*http_, *pictureFiles_);
  sensors_ = std::make_unique<BleSensorService>(clock_);
  support_ = std::make_unique<VeskoSupport>(*http_);
  partners_ = std::make_unique<PartnerPasses>(*http_, bases.write, *prefs_);
  allowances_ = std::make_unique<AllowanceLedger>(*prefs_, clock_);
  elements_ = std::make_unique<SharedElements>(ElementServices{*prefs_, *log_, clock_, *http_, channels_, brand_});
}

void AppContext::afterFirstFrame() {
  if (settled_) return;
  settled_ = true;
  // Opened here at the latest, so that a damaged file is salvaged at start, not in the middle of a sale.
  try {
    store_->open();
  } catch (const std::exception& e) {
    log_->add(QStringLiteral("app"), QStringLiteral("The device database could not be opened."),
              QString::fromUtf8(e.what()), LogLevel::error);
  }
  // The ticket font is checked and added to the fonts here, while nothing else is under way: an added font makes
  // every window lay out its texts again, which the first ticket drawn would otherwise cause in the middle of a rush.
  if (auto problem = TicketRaster::fontProblem())
    log_->add(QStringLiteral("print"), QStringLiteral("ticket font missing — drawing with the default font"), *problem,
              LogLevel::warn);
  TicketRaster::fontFamily();
}

QCoro::Task<> AppContext::openSecrets() {
  secrets_ = co_await openSecureStore(std::make_unique<KeychainSecureStore>(*log_),
                                      paths_.supportFile(QString::fromLatin1(FileSecureStore::kFileName)), *log_);
}

namespace {

// The ticket designs as the session refreshes them.
class DesignsLink : public TicketDesigns {
 public:
  explicit DesignsLink(PrintTemplates& templates) : templates_(templates) {}
  QCoro::Task<> load() override {
    templates_.load();
    co_return;
  }
  QCoro::Task<> refresh(QString token) override { co_await templates_.refresh(std::move(token)); }

 private:
  PrintTemplates& templates_;
};

// The device's printer list as the branch's profile changes it.
class PrintersLink : public StationPrinterList {
 public:
  PrintersLink(StationPrinters& printers, DevLog& log) : printers_(printers), log_(log) {}
  QCoro::Task<> applyServer(Json list) override {
    try {
      printers_.applyServer(list);
    } catch (const std::exception& e) {
      log_.add(QStringLiteral("print"), QStringLiteral("The printer list from the office could not be saved."),
               QString::fromUtf8(e.what()), LogLevel::warn);
    }
    co_return;
  }

 private:
  StationPrinters& printers_;
  DevLog& log_;
};

}  // namespace

void AppContext::makeSessions() {
  if (session_ || !secrets_) return;
  designsLink_ = std::make_unique<DesignsLink>(*printTemplates_);
  printersLink_ = std::make_unique<PrintersLink>(*printers_, *log_);
  SessionLinks links;
  links.designs = designsLink_.get();
  links.remoteJobs = agent_.get();
  links.menu = menuCache_.get();
  links.sensors = sensors_.get();
  SessionOptions options;
  options.defaultCloudBase = defaultCloudBase_;
  session_ = std::make_unique<DeviceSession>(
      SessionServices{*prefs_, *secrets_, *log_, clock_, *http_, brand_, *selfUpdate_, store_.get()}, links, options);
  session_->attachStationPrinters(printersLink_.get());
  // From here on the ticket code reads the device's addresses from the session.
  ticketDevice_.base = [s = session_.get()] { return s->config().apiBase(); };
  ticketDevice_.hub = [s = session_.get()]() -> std::optional<HubServerAddress> {
    const QString host = s->hubLink().host().value_or(QString()).trimmed();
    if (host.isEmpty()) return std::nullopt;
    return HubServerAddress{host, s->hubLink().port()};
  };
  manager_ = std::make_unique<ManagerSession>(ManagerServices{
      *secrets_, *prefs_, clock_, *http_, *log_, [s = session_.get()] { return s->config().apiBase(); }});
  // The manager gate, the set-up screen and the till's layout save sign a manager in through the console's screen.
  managerLogin_ = std::make_unique<ManagerLogin>(*manager_);
  elements_->setManagerSignIn(managerLogin_.get());
  DeviceSession* device = session_.get();
  SolinStackServices solinServices{
      *prefs_, *secrets_, clock_, *log_, *http_, elements_->staffPin(), paths_.appSupport,
      ApiBases::of(device->config()), [device] { return device->installId(); },
      [device] { return device->config().cloudBase(); }, [agent = agent_.get()] { agent->stop(); }};
  solinServices.dojoBase = dojoBase();
  solin_ = std::make_unique<SolinStack>(std::move(solinServices));
  elements_->setSession(session_.get());
  hub_ = std::make_unique<HubWiring>(*this, *session_);
  hubTakings_ = std::make_unique<HubTakings>(store_.get(), hub_->registry, *log_);
  saleBook_ = std::make_unique<checkout::SaleBook>(checkout::SaleBook::Services{
      store_.get(), *hubTakings_, *pendingTakings_, *log_, clock_, *http_, allowances_.get()});
}

std::unique_ptr<TablesState> AppContext::makeTables(std::function<lan::MasterClient*()> lanOwner) {
  return makeTables(std::move(lanOwner), TablesOptions{});
}

std::unique_ptr<TablesState> AppContext::makeTables(std::function<lan::MasterClient*()> lanOwner,
                                                    const TablesOptions& options) {
  if (!session_) return nullptr;
  if (!addOns_) addOns_ = std::make_unique<day_orders::AddOnLinks>();
  TablesServices services{*session_,      *prefs_,          *log_,         clock_,     *http_,   *callout_,
                          *printed_,      *receiptPrinter_, *addOns_,      store_.get(), http_.get(),
                          hub_ ? &hub_->registry : nullptr, elements_ ? elements_->bell() : nullptr, &channels_};
  return std::make_unique<TablesState>(services, std::move(lanOwner), options);
}

}  // namespace tavrin
