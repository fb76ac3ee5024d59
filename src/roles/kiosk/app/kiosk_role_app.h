#pragma once
// The self-order kiosk's role app, made by the role gate for a device paired as "kiosk". When it starts it makes,
// in this order, its printers (loaded from the preferences), its state (`KioskState`, with a hub link of its own),
// its menu (`KioskMenuSync`) and its slips (`KioskSlips`), and joins them: every menu change is handed to the
// state and the shop's details to the slips, each placed order goes to the slips, the hub link's messages go to
// the menu and the sync tick to the menu's check. It then starts the state's load and reads every key of the
// process for the barcode reader (`KioskScanBuffer`): a partner pass is applied on any page unless a scan sheet is
// open, a loyalty card unless the attract screen reads it itself, a voucher or a pass is already on, or the
// branch has no loyalty card. When the role gate replaces it, it ends them in order, so that no link, stream or
// timer is left running. Its page (`KioskApp.qml`) reads the state through `kiosk` (`KioskFace`).

#include "core/domain/menu.h"
#include "core/platform/task_scope.h"
#include "lan/master_client.h"
#include "roles/kiosk/app/kiosk_scan.h"
#include "shell/role_app.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantList>

#include <functional>
#include <memory>

namespace tavrin {

class BrandState;
class Clock;
class DevLog;
class DeviceAgent;
class HttpClient;
class KioskActivity;
class KioskMenuSync;
class KioskSlips;
class PicturePrefetch;
class Preferences;
class ReceiptPrinter;
class StationPrinters;
class ZoneClient;
namespace kiosk {
class KioskState;
}
namespace lan {
class LanRegistry;
}

// What the kiosk app gets of the application; all of it outlives the app.
struct KioskAppServices {
  Preferences& prefs;
  DevLog& log;
  const Clock& clock;
  HttpClient& http;
  ReceiptPrinter& ownRoll;
  PicturePrefetch& pictures;
  // The process's activity pulse, the one the kiosk's screens read.
  KioskActivity& activity;
  std::function<std::unique_ptr<StationPrinters>()> makePrinters{};
  // The registry the kiosk's hub link runs over; none: no hub link.
  lan::LanRegistry* lan = nullptr;
  // The hub link's pauses and beacon port (tests listen on a port of their own).
  lan::MasterClientTimings hubTimings{};
  // The client the cloud's event stream runs on; none: no stream.
  ZoneClient* stream = nullptr;
  DeviceAgent* agent = nullptr;
  const BrandState* brand = nullptr;
  // The sync tick's interval.
  int tickMs = 15000;
  // Whether the process's keys are read for the barcode reader (tests of the parts alone leave it off).
  bool readKeys = true;
};

class KioskRoleApp;

// The kiosk's state as its screens read it: the names the attract screen, the dining choice, the order screen with
// its rail, cards and basket bar, the item sheet and the frame use. The menu's lists (`items`, `categories`: the
// offered items and the categories as maps, in the menu's order) have a notify of their own, `menuChanged`, told
// only when the state's menu lists are new; they are built once per menu, when first read, so that a basket change
// (told by `changed`) rebuilds no item map.
class KioskFace : public QObject {
  Q_OBJECT
  Q_PROPERTY(QVariantList items READ items NOTIFY menuChanged)
  Q_PROPERTY(QVariantList categories READ categories NOTIFY menuChanged)
  Q_PROPERTY(int queuedCount READ queuedCount NOTIFY changed)
  Q_PROPERTY(int cartCount READ cartCount NOTIFY changed)
  Q_PROPERTY(double cartTotal READ cartTotal NOTIFY changed)
  Q_PROPERTY(QString currency READ currency NOTIFY changed)
  Q_PROPERTY(QString dineMode READ dineMode NOTIFY changed)
  Q_PROPERTY(QString whoLabel READ whoLabel NOTIFY changed)
  Q_PROPERTY(int payScreensOpen READ payScreensOpen NOTIFY changed)
  Q_PROPERTY(QString branchName READ branchName NOTIFY changed)
  Q_PROPERTY(QString firstName READ firstName NOTIFY changed)
  Q_PROPERTY(QStringList avoidAllergens READ avoidAllergens NOTIFY changed)
  Q_PROPERTY(QString loyaltyCardName READ loyaltyCardName NOTIFY changed)
  Q_PROPERTY(bool rewardReady READ rewardReady NOTIFY changed)
  Q_PROPERTY(double voucherAmount READ voucherAmount NOTIFY changed)
  Q_PROPERTY(bool precaching READ precaching NOTIFY changed)
  Q_PROPERTY(double precacheProgress READ precacheProgress NOTIFY changed)
  Q_PROPERTY(bool isPaired READ isPaired NOTIFY changed)
  Q_PROPERTY(QString locale READ locale NOTIFY changed)
  Q_PROPERTY(bool lowered READ lowered WRITE setLowered NOTIFY changed)
  Q_PROPERTY(bool loyaltyCardOn READ loyaltyCardOn NOTIFY changed)

 public:
  explicit KioskFace(KioskRoleApp& app, QObject* parent = nullptr);

  QVariantList items() const;
  QVariantList categories() const;
  int queuedCount() const;
  int cartCount() const;
  double cartTotal() const;
  QString currency() const;
  QString dineMode() const;
  QString whoLabel() const;
  int payScreensOpen() const;
  QString branchName() const;
  QString firstName() const;
  QStringList avoidAllergens() const;
  QString loyaltyCardName() const;
  bool rewardReady() const;
  double voucherAmount() const;
  bool precaching() const;
  double precacheProgress() const;
  bool isPaired() const;
  QString locale() const;
  bool lowered() const;
  bool loyaltyCardOn() const;
  // How many times the menu's maps were built (tests count it).
  int menuBuilds() const { return menuBuilds_; }

  Q_INVOKABLE void setLowered(bool lowered);
  Q_INVOKABLE void startFresh();
  Q_INVOKABLE void refreshMenuIfChanged();
  Q_INVOKABLE void flushQueue();
  Q_INVOKABLE void flushLoyaltyStamps();
  Q_INVOKABLE void setLocale(const QString& code);
  Q_INVOKABLE void resetLocale();
  Q_INVOKABLE void toggleAllergen(const QString& name);
  // Started, not awaited: the screens follow the state as it answers.
  Q_INVOKABLE bool applyLoyaltyCard(const QString& text);
  Q_INVOKABLE void setDineMode(const QString& mode);
  Q_INVOKABLE void clearCart();
  // Puts `quantity` of the item (a map of `items`, matched by its "_id") into the basket with the chosen options
  // ([{optionName, value, price, none}]). An item the kiosk no longer offers is not added: false.
  Q_INVOKABLE bool add(const QVariant& item, int quantity, const QVariant& options);
  Q_INVOKABLE void setQuantity(const QString& key, int quantity);

 Q_SIGNALS:
  void changed();
  void menuChanged();

 private:
  friend class KioskRoleApp;
  // Told on each notify of the state: `changed`, and `menuChanged` when its menu lists are others than those read.
  void stateChanged();
  void buildMenu() const;

  KioskRoleApp& app_;
  // The lists the maps were made from, held so that a new list of the state is told apart by its data.
  QList<MenuItem> shownItems_;
  QList<Category> shownCategories_;
  mutable bool menuBuilt_ = false;
  mutable QVariantList itemMaps_;
  mutable QVariantList categoryMaps_;
  mutable QHash<QString, int> itemAt_;
  mutable int menuBuilds_ = 0;
};

class KioskRoleApp : public RoleApp {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QObject* kiosk READ faceObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* printers READ printersObject NOTIFY runningChanged)
  // Set by the page while the attract screen reads loyalty cards itself.
  Q_PROPERTY(bool attractReadsLoyalty MEMBER attractReadsLoyalty_ NOTIFY attractReadsLoyaltyChanged)
  // The state and the slips themselves, for the pay screen and the sheets (`Tavrin.KioskPay`).
  Q_PROPERTY(QObject* kioskState READ stateObject NOTIFY runningChanged)
  Q_PROPERTY(QObject* kioskSlips READ slipsObject NOTIFY runningChanged)

 public:
  static constexpr const char* kPage = "qrc:/Tavrin/KioskApp/KioskApp.qml";

  KioskRoleApp(KioskAppServices services, DeviceSession& session, QString key, RoleEntry entry,
               QObject* parent = nullptr);
  ~KioskRoleApp() override;

  QUrl page() const override { return QUrl(QString::fromLatin1(kPage)); }
  QString title() const { return QStringLiteral("Tavrin Kiosk"); }

  kiosk::KioskState* state() const { return state_.get(); }
  KioskMenuSync* menu() const { return menu_.get(); }
  KioskSlips* slips() const { return slips_.get(); }
  StationPrinters* printers() const { return printers_.get(); }
  KioskFace* face() const { return face_.get(); }
  QObject* faceObject() const;
  QObject* printersObject() const;
  bool tickRunning() const { return tick_.isActive(); }
  bool readingKeys() const { return readingKeys_; }
  const kiosk::KioskScanBuffer& scanBuffer() const { return scan_; }
  QObject* stateObject() const;
  QObject* slipsObject() const;

  // One finished scan, as the key reader hands it over.
  Q_INVOKABLE void processScan(const QString& text);

 Q_SIGNALS:
  void attractReadsLoyaltyChanged();
  // A partner pass scanned on a page was applied (its label) or refused (the state's error text, maybe empty).
  void partnerAccepted(const QString& label);
  void partnerRefused(const QString& error);

 protected:
  void onStart() override;
  void onStop() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class KioskFace;
  QCoro::Task<> applyPartner(QString text);

  KioskAppServices s_;
  std::unique_ptr<StationPrinters> printers_;
  std::unique_ptr<kiosk::KioskState> state_;
  std::unique_ptr<KioskMenuSync> menu_;
  std::unique_ptr<KioskSlips> slips_;
  std::unique_ptr<KioskFace> face_;
  QTimer tick_;
  QElapsedTimer keyClock_;
  kiosk::KioskScanBuffer scan_;
  bool readingKeys_ = false;
  bool attractReadsLoyalty_ = false;
  // Closed when the app stops, before its state goes.
  TaskScope scope_;
};

// Registers the self-order kiosk ("KioskRoleApp") with the role gate's factory; `services` gives what each new role
// app gets.
void registerKioskRoleApp(RoleAppFactory& factory, std::function<KioskAppServices(DeviceSession&)> services);

}  // namespace tavrin
