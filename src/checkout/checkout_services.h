#pragma once
// What a checkout uses of the rest of the till, passed in through its constructor: the device session's values,
// the question asker (the screen's dialogs, or a script in tests), the printers and designs, the payment services,
// the hub link, and the small interfaces in front of services that other parts of the till provide (the cash
// drawer, the loyalty camera page, the log screen, the table store).

#include "core/domain/json.h"
#include "core/domain/order.h"
#include "net/http_client.h"
#include "payments/terminal_sale.h"
#include "session/device_fields.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tavrin {

class AllowanceLedger;
class BrandState;
class CardMachines;
class Clock;
class DeviceSession;
class DevLog;
class HubTakings;
class MenuRepo;
class PartnerPasses;
class PaymentGateway;
class PendingTakings;
class PrintTemplates;
class StationPrinters;
class ZettleLedger;

namespace lan {
class LanRegistry;
}

namespace checkout {

class SaleBook;

// The device session as the checkout reads it.
class CheckoutDevice {
 public:
  virtual ~CheckoutDevice() = default;
  virtual const DeviceFields& fields() const = 0;
  virtual void chooseTerminal(const QString& id) = 0;
  virtual QString writeBase() const = 0;
  virtual QString apiBase() const = 0;
  virtual QString cloudBase() const = 0;
  virtual HttpHeaders headers() const = 0;
  // Reads the device profile again (a card machine chosen in the back office is then used); never fails.
  virtual QCoro::Task<> refreshProfile() = 0;
  // The business name printed on paper.
  virtual QString nameOnPaper() const = 0;
};

// The checkout's view of the paired device session.
class SessionCheckoutDevice : public CheckoutDevice {
 public:
  SessionCheckoutDevice(DeviceSession& session, const BrandState& brand) : session_(session), brand_(brand) {}
  const DeviceFields& fields() const override;
  void chooseTerminal(const QString& id) override;
  QString writeBase() const override;
  QString apiBase() const override;
  QString cloudBase() const override;
  HttpHeaders headers() const override;
  QCoro::Task<> refreshProfile() override;
  QString nameOnPaper() const override;

 private:
  DeviceSession& session_;
  const BrandState& brand_;
};

// One question put to staff: its kind (the dialog) and the values it shows.
struct Question {
  QString kind;
  QVariantMap data;
};

// The checkout's dialogs. Questions answer a value, or none when dismissed; a live dialog ("cardWaiting",
// "summary", "picker") shows an object of its own while something runs and is hidden when it ends.
class CheckoutAsker {
 public:
  virtual ~CheckoutAsker() = default;
  virtual QCoro::Task<std::optional<QVariant>> ask(Question question) = 0;
  virtual void show(const QString& kind, QObject* live) = 0;
  virtual void hide(const QString& kind) = 0;
  // Closes an open question of that kind, which answers none (the card machine moved on).
  virtual void dismiss(const QString& kind) = 0;
  // Closes every open question; each answers none (the screen is going).
  virtual void dismissAll() = 0;
};

// The till's cash drawer session: a sale movement of cash − change, while a session is open.
class CashDrawerLink {
 public:
  virtual ~CashDrawerLink() = default;
  virtual void recordSale(double change, double cash) = 0;
};

// Pages the checkout opens over itself.
class CheckoutPages {
 public:
  virtual ~CheckoutPages() = default;
  // The loyalty desk's camera page: the text of the first code it reads, or none when it is closed.
  virtual QCoro::Task<std::optional<QString>> scanWithCamera() = 0;
  // The diagnostics log screen.
  virtual void openLogScreen() = 0;
};

// A table tab as the table store's part payments and discounts name it.
struct TableRef {
  QString id;
  QString tableNumber;
  QString currency = QStringLiteral("GBP");
};

struct SplitOutAnswer {
  QString tabId;
  QString table;
};

// What the checkout's openers use of the till's table store.
class CheckoutTables {
 public:
  virtual ~CheckoutTables() = default;
  // The orders paid together with the given one; never empty.
  virtual QList<Order> payTogether(const Order& order) = 0;
  // Queues the payment of a takeaway order.
  virtual QCoro::Task<> settleTakeaway(Order order, QString method, double serviceCharge, double discount,
                                       std::optional<QString> discountReason) = 0;
  // Stores the table's discount (none clears it); fails with "HTTP <status>".
  virtual QCoro::Task<> setTableDiscount(TableRef tab, std::optional<Json> discount) = 0;
  // Moves plates to a tab of their own; fails with the answer's error.
  virtual QCoro::Task<SplitOutAnswer> splitOut(TableRef tab, Json plates, std::optional<QString> discountReason,
                                               bool serviceOff, std::optional<Json> tableDiscount, double discount) = 0;
  // Records a share paid at checkout on the table's tab; never fails towards the caller.
  virtual QCoro::Task<> payPartial(TableRef tab, QString method, std::optional<QString> person, double amount,
                                   double serviceShare, bool inRoomBook, double serviceWaived, double tip) = 0;
};

// The intervals of a checkout (tests shorten them).
struct CheckoutTimings {
  int noticeMs = 1800;
  int longNoticeMs = 6000;
  int summarySecondMs = 1000;   // one step of the summary's countdown
  int keepRetryUnitMs = 1000;   // the table discount's retries wait 2 and then 4 of these
  int loyaltyTimeoutMs = 15000;
};

// Runs one card sale on the network card machine.
using TerminalCharge = std::function<QCoro::Task<TerminalResult>(QString currency, double amount,
                                                                  TerminalChargeCalls calls)>;

struct CheckoutServices {
  DevLog& log;
  const Clock& clock;
  HttpClient& http;
  CheckoutDevice& device;
  SaleBook& book;
  PendingTakings& pending;
  ZettleLedger& ledger;
  HubTakings& hub;
  CheckoutAsker* asker = nullptr;  // none: the screen's own dialogs
  PartnerPasses* partners = nullptr;
  AllowanceLedger* allowances = nullptr;
  StationPrinters* printers = nullptr;
  PrintTemplates* templates = nullptr;
  lan::LanRegistry* registry = nullptr;
  QPointer<PaymentGateway> gateway{};
  CardMachines* machines = nullptr;
  CheckoutPages* pages = nullptr;
  // The lower-case category, parent and group names of the menu item named as a bill line.
  std::function<QSet<QString>(const QString& lineName)> categoryNames{};
  // The host of the partner pages (the setting "partner.linkHost"); none: the built-in one.
  std::function<QString()> partnerLinkHost{};
  // Runs a card sale on the network card machine; none: this device's sale through the device API.
  TerminalCharge terminalCharge{};
  TerminalSaleTimings terminalTimings{};
  CheckoutTimings timings{};
};

// The category names of the first menu item of that name (trimmed, any case): its category's and group's, and its
// parent category's and group's, lower-cased; empty when the item or its category is not on the menu.
QSet<QString> menuCategoryNames(const MenuRepo& menu, const QString& lineName);

}  // namespace checkout
}  // namespace tavrin
