#pragma once
// The Hub tab's state: the shop hub's record of one trading day (every order it holds for the day, by sitting, as a
// sheet or as cards, with the money it booked) over every hub link the till holds, merged with the till's live
// order feed for today; the day list and reprints; the Payments view of the day (`HubPayments`).
//
// It asks every open link for the day's orders at start and then on a 2-second tick: every 6 s until the hub has
// answered, every 30 s after. A large answer is read into orders on a worker; the newest answer to arrive is
// shown. Links are held only while they live, and the statuses it remembers are those of the day's orders.
// Its lists are item models worked out on each change, never on a tick where nothing changed.
//
// Made once per till, with the tab's screen; everything runs on the user-interface thread.

#include "core/domain/order.h"
#include "core/platform/task_scope.h"
#include "lan/hub_book.h"
#include "printing/receipt.h"
#include "roles/terminal/hubday/hub_day_rules.h"
#include "roles/terminal/hubday/hub_payments.h"
#include "roles/terminal/hubday/hub_rows_model.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QQuickItem;

namespace tavrin {

class Clock;
class DevLog;
class StationPrinters;

namespace lan {
class MasterClient;
}
namespace refunds {
class CardRefundMachine;
class RefundAsks;
class RefundBook;
}

namespace hubday {

struct HubDayServices {
  const Clock& clock;
  DevLog& log;
  StationPrinters* printers = nullptr;  // none: nothing prints
  std::function<QString()> currency{};
  std::function<QString()> branchName{};
  std::function<QString()> deviceName{};
  std::function<int()> startHour{};  // the shop's trading-day start hour (the hub's money of the day)
  // The hub links to ask (the feed's, the table store's, the current one); entries may be none.
  std::function<std::vector<lan::MasterClient*>()> hubClients{};
  std::function<lan::MasterClient*()> currentClient{};
  // The live order feed.
  std::function<QList<Order>()> liveOrders{};
  std::function<bool()> liveConnected{};
  std::function<std::optional<QDateTime>()> lastApplied{};
  std::function<QStringList()> roomScreens{};  // the names of the screens the hub's last room message listed
  std::function<void(Order order, QString status, QString station)> setStatus{};
  // The road this till's outbox used for an order ("lan", "hub", "cloud"), by client order id.
  std::function<QString(const QString&)> road{};
  // The customer receipt of an order, marked as a reprint.
  std::function<QCoro::Task<Receipt>(Order)> receiptFor{};
  // The paired Star printer; true when it printed.
  std::function<QCoro::Task<bool>(Receipt)> printStar{};
  // Tells the hub a receipt was printed for these order ids.
  std::function<void(QStringList orderIds)> markPrinted{};
  // Combines several orders into one bill.
  std::function<Order(const QList<Order>&)> billOf{};
  refunds::RefundBook* refunds = nullptr;
  std::shared_ptr<refunds::CardRefundMachine> machine{};
};

struct HubDayOptions {
  int tickMs = 2000;
  int hubTimeoutMs = 4000;
  bool tick = true;            // false: the tests run the ticks themselves
  int maxOrders = 20000;       // a day answer with more orders is refused whole
};

class HubDayState : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString chosen READ chosen NOTIFY changed)
  Q_PROPERTY(bool narrow READ narrow WRITE setNarrow NOTIFY changed)
  Q_PROPERTY(bool showLive READ showLive NOTIFY changed)
  Q_PROPERTY(QString day READ dayText NOTIFY changed)
  Q_PROPERTY(QString summaryLine READ summaryLine NOTIFY changed)
  Q_PROPERTY(QString takenLine READ takenLine NOTIFY changed)
  Q_PROPERTY(bool printing READ printing NOTIFY changed)
  Q_PROPERTY(QString search READ search NOTIFY changed)
  Q_PROPERTY(bool connected READ connected NOTIFY changed)
  Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
  Q_PROPERTY(QString lastChange READ lastChange NOTIFY changed)
  Q_PROPERTY(QString screensLine READ screensLine NOTIFY changed)
  Q_PROPERTY(int screenCount READ screenCount NOTIFY changed)
  Q_PROPERTY(QStringList screenNames READ screenNames NOTIFY changed)
  Q_PROPERTY(QString narrowLine READ narrowLine NOTIFY changed)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
  Q_PROPERTY(QObject* listModel READ listObject CONSTANT)
  Q_PROPERTY(QObject* cardsModel READ cardsObject CONSTANT)
  Q_PROPERTY(QObject* sheetModel READ sheetObject CONSTANT)
  Q_PROPERTY(QVariantMap sheetTotals READ sheetTotals NOTIFY changed)
  Q_PROPERTY(QObject* payments READ paymentsObject NOTIFY paymentsChanged)

 public:
  HubDayState(HubDayServices services, HubDayOptions options = {}, QObject* parent = nullptr);
  ~HubDayState() override;

  // --- what the screen shows -------------------------------------------------------------------------------------
  QString chosen() const;
  bool narrow() const { return narrow_; }
  bool showLive() const { return showLive_; }
  QString dayText() const;
  QString summaryLine() const { return summaryLine_; }
  QString takenLine() const { return takenLine_; }
  bool printing() const { return printing_; }
  const QString& search() const { return search_; }
  bool connected() const;
  QString countLine() const { return countLine_; }
  QString lastChange() const;
  QString screensLine() const;
  int screenCount() const;
  QStringList screenNames() const;
  QString narrowLine() const { return narrowLine_; }
  QString emptyText() const { return emptyText_; }
  QObject* listObject() { return &list_; }
  QObject* cardsObject() { return &cards_; }
  QObject* sheetObject() { return &sheet_; }
  const HubRowsModel& list() const { return list_; }
  const HubRowsModel& cards() const { return cards_; }
  const HubRowsModel& sheet() const { return sheet_; }
  QVariantMap sheetTotals() const { return sheetTotals_; }
  QObject* paymentsObject() const { return payments_.get(); }
  HubPayments* payments() const { return payments_.get(); }

  // --- the day's data ------------------------------------------------------------------------------------------
  QString todayKey() const;
  QString wantKey() const;
  const std::optional<QList<Order>>& hubDay() const { return hubDay_; }
  const std::optional<lan::HubBookTotal>& hubBook() const { return hubBook_; }
  // The day's orders, newest first (the tab's merged day).
  const QList<Order>& day() const { return day_; }
  const SeenStatuses& seen() const { return seen_; }
  int ticks() const { return ticks_; }
  // The links listened to now.
  int heardLinks() const;
  QSet<QString> busyPrints() const { return busyPrints_; }

  // --- what staff do ---------------------------------------------------------------------------------------------
  // "list", "sheet", "live" or "payments": the chips.
  Q_INVOKABLE void choose(const QString& view);
  // The day stepper: "" for today, else "YYYY-MM-DD".
  Q_INVOKABLE void showDay(const QString& day);
  Q_INVOKABLE void setSearch(const QString& text);
  Q_INVOKABLE void toggleOrder(const QString& key);
  Q_INVOKABLE void toggleSitting(const QString& key);
  // The narrow layout's switch between the room and the list.
  Q_INVOKABLE void toggleLive();
  void setNarrow(bool narrow);
  // Moves every kitchen station of the order to a stage (the taps are not checked further).
  Q_INVOKABLE void advance(const QString& key, const QString& status);
  Q_INVOKABLE void reprint(const QString& key);
  Q_INVOKABLE void reprintSitting(const QString& sittingKey);
  Q_INVOKABLE void printDay();
  // The page that asks the refund questions.
  Q_INVOKABLE void attach(QQuickItem* screen);
  void setAsks(std::shared_ptr<refunds::RefundAsks> asks) { asks_ = std::move(asks); }

  // --- the tick, the asks and the answers (the timer and the tests) -----------------------------------------------
  void tick();
  void askDay();
  void onDay(const Json& message);
  // The screen is drawn again from what is held (a change of the feed, the tick, a choice).
  void rebuild(bool force = false);
  QCoro::Task<> printDayNow();
  QCoro::Task<> reprintNow(QString key);
  QCoro::Task<> reprintBillNow(QList<Order> orders, QString busyKey);
  QCoro::Task<> printPayment(Taking taking);
  // Waits until no day answer is being read on a worker (tests and benchmarks).
  QCoro::Task<> settled();
  // The live order feed changed.
  void liveChanged();

 Q_SIGNALS:
  void changed();
  void paymentsChanged();
  // A short message for the screen ("Could not print: …").
  void notice(const QString& text);
  // A day answer has been read on its worker, and applied unless a newer one was (tests and benchmarks).
  void dayRead();

 private:
  void listen();
  QCoro::Task<> askBook(QString key, std::optional<QString> day);
  QCoro::Task<> readDay(std::shared_ptr<Json> orders, std::uint64_t serial, QString want);
  void applyDay(QList<Order> orders);
  void buildModels();
  void logShown(const DayTotals& totals, const QList<Order>& live);
  void makePayments();
  QString money(double amount) const;
  QVariantMap orderRow(const Order& order, const QDateTime& now) const;
  QVariantMap sittingRow(const QList<Order>& group, const QDateTime& now) const;
  QVariantMap sheetRow(const Order& order, int index) const;
  QVariantList linesOf(const Order& order) const;
  std::vector<lan::MasterClient*> clients() const;
  const Order* byKey(const QString& key) const;

  HubDayServices s_;
  HubDayOptions options_;
  QTimer timer_;
  int ticks_ = 0;
  bool showLive_ = false, showPayments_ = false, showSheet_ = false;
  bool narrow_ = false;
  std::optional<QDate> day_picked_;
  std::optional<QList<Order>> hubDay_;
  std::optional<lan::HubBookTotal> hubBook_;
  QList<Order> day_;  // the merged day, newest first
  QList<Order> shown_;
  SeenStatuses seen_;
  QSet<QString> openOrders_, openSittings_;
  QSet<QString> busyPrints_;
  bool printing_ = false;
  bool linkOpen_ = false;  // a link was open at the last build
  QString search_;
  QString dayLogged_, shownLogged_;
  QString summaryLine_, takenLine_, countLine_, narrowLine_, emptyText_;
  QVariantMap sheetTotals_;
  HubRowsModel list_, cards_, sheet_;
  std::unique_ptr<HubPayments> payments_;
  QString paymentsKey_;
  std::shared_ptr<refunds::RefundAsks> asks_;
  struct Heard {
    QPointer<lan::MasterClient> client;
    QMetaObject::Connection events;
  };
  std::vector<Heard> heard_;
  std::uint64_t answers_ = 0;   // day answers taken so far (each numbered)
  std::uint64_t applied_ = 0;   // the number of the newest one applied
  int reading_ = 0;             // answers being read on a worker
  // What the last build was made from, so a tick with nothing new builds nothing.
  std::uint64_t version_ = 1, builtVersion_ = 0;
  QSet<QString> tinted_;
  TaskScope scope_;  // last: its tasks end before the members above go
};

}  // namespace hubday
}  // namespace tavrin
