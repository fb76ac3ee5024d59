#pragma once
// The order journey on a kitchen display: the journey's links filled from the kitchen's own live order feed, and
// the journey host that makes a sheet for an order each time a card's "Details" is tapped (`host.showOrder`), shown
// over the kitchen screen by `JourneyOverlay`. The pass moves orders through the feed (status, eat in or take
// away) and its print is the kitchen ticket on this device; it takes no money and has no table store, so those
// buttons say so instead of acting.

#include "checkout/checkout_dialogs.h"
#include "journey/journey_host.h"
#include "journey/journey_links.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace tavrin {

class Clock;
class DeviceSession;
class TerminalState;

struct KdsJourneyServices {
  TerminalState& feed;
  DeviceSession& session;
  const Clock& clock;
  DevLog& log;
  // Who signed in on the pass ("" when nobody did).
  std::function<QString()> staff;
};

class KdsJourney : public QObject, public journey::JourneyLinks, public journey::ReceiptPaths {
  Q_OBJECT
  Q_PROPERTY(QObject* host READ hostObject CONSTANT)
  Q_PROPERTY(QObject* dialogs READ dialogsObject CONSTANT)

 public:
  explicit KdsJourney(KdsJourneyServices services, QObject* parent = nullptr);
  ~KdsJourney() override;

  journey::JourneyHost& host() { return *host_; }
  QObject* hostObject() { return host_.get(); }
  QObject* dialogsObject() { return &asker_; }

  // --- the links ---
  checkout::CheckoutAsker& asker() override { return asker_; }
  DevLog& log() override { return s_.log; }
  QDateTime now() override;
  bool tablesEnabled() override;
  std::optional<QString> staff() override;
  QCoro::Task<std::optional<checkout::CheckoutResult>> checkout(checkout::CheckoutInputs inputs) override;
  QList<Order> payTogether(const Order& order) override { return {order}; }
  QList<QList<Order>> groupAddOns(const QList<Order>& orders) override;
  QCoro::Task<> queueSettlements(QList<journey::Settlement> settlements) override;
  bool settlementQueued(const QString&) override { return false; }
  QCoro::Task<> setStatus(Order order, QString status, StatusChange change) override;
  QCoro::Task<std::optional<Order>> changeService(Order order, std::optional<QString> by, bool toTable, QString table,
                                                  std::optional<QString> reason) override;
  QCoro::Task<> seatOrder(Order order, QString table) override;
  QCoro::Task<std::optional<QString>> pickTable(QString note, QString title) override;
  QCoro::Task<> markCollected(Order order, std::optional<QString> note) override;
  QCoro::Task<bool> refundCard(Order order, QString amountText, QString label, double amount) override;
  void printSlip(Order, QString) override {}
  QString deviceName() override;
  void addToTakeaway(Order) override {}
  journey::ReceiptPaths& receipts() override { return *this; }
  void notice(const QString& text, const QString& colour, int ms) override;
  QList<Order> awaitingCollection() override { return {}; }
  QList<Order> collectedToday() override { return {}; }
  std::optional<QString> takeActionAlert() override { return std::nullopt; }
  void webArrivalsSeen() override {}
  QCoro::Task<> refreshShelf() override { co_return; }

  // --- the receipt's paths: the pass prints its kitchen ticket ---
  QCoro::Task<bool> star(Order) override { co_return false; }
  QCoro::Task<PrintResult> ownRoll(Order) override;
  bool printersConfigured() override { return false; }
  QCoro::Task<bool> counter(Order) override { co_return false; }
  void markPrinted(const Order&) override {}
  bool kitchenDisplay() override { return true; }
  QCoro::Task<PrintResult> kitchenTicket(Order order) override;

 private:
  std::optional<Order> find(const QString& id) const;

  KdsJourneyServices s_;
  // The feed goes before this object does; what is under way when it has gone answers that it has.
  QPointer<TerminalState> feed_;
  checkout::QmlCheckoutAsker asker_;
  std::unique_ptr<journey::JourneyHost> host_;
};

}  // namespace tavrin
