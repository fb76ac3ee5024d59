#pragma once
// The order journey on this till: the journey's links filled from the till's live order feed, table store,
// checkout host, register host and printers, the dialogs' asker the screens answer, and the journey host (the
// Collections tab's state and the sheets). The Collections tab's state object; the tab shell opens a journey sheet
// for an order through it (`PosTabs.showOrderDetails`).
//
// Payments the checkout took go into the table store's durable action queue in one step, and leave it on the
// records' answer. The card refund is the card refund flow (`runCardRefund`) on the feed's card machine.

#include "checkout/checkout_dialogs.h"
#include "journey/journey_host.h"
#include "journey/journey_links.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <memory>

namespace tavrin {

class TerminalRoleApp;

class TillJourney : public QObject, public journey::JourneyLinks, public journey::ReceiptPaths {
  Q_OBJECT
  Q_PROPERTY(QObject* host READ hostObject CONSTANT)
  Q_PROPERTY(QObject* collections READ collectionsObject CONSTANT)
  Q_PROPERTY(QObject* dialogs READ dialogsObject CONSTANT)

 public:
  explicit TillJourney(TerminalRoleApp& till, QObject* parent = nullptr);
  ~TillJourney() override;

  QObject* hostObject() { return host_.get(); }
  QObject* collectionsObject() { return host_->collections(); }
  QObject* dialogsObject() { return &asker_; }
  // The register for a screen that adds items to the order last asked for (`addItemsAsked`).
  Q_INVOKABLE QObject* open(QQuickItem* screen, const QString& tabId = {}, bool orderOnly = false);

  // --- the links ---
  checkout::CheckoutAsker& asker() override { return asker_; }
  DevLog& log() override;
  QDateTime now() override;
  bool tablesEnabled() override;
  std::optional<QString> staff() override;
  QCoro::Task<std::optional<checkout::CheckoutResult>> checkout(checkout::CheckoutInputs inputs) override;
  QList<Order> payTogether(const Order& order) override;
  QList<QList<Order>> groupAddOns(const QList<Order>& orders) override;
  qsizetype groupCount(const QList<Order>& orders) override;
  QCoro::Task<> queueSettlements(QList<journey::Settlement> settlements) override;
  bool settlementQueued(const QString& orderId) override;
  QCoro::Task<> setStatus(Order order, QString status, StatusChange change) override;
  QCoro::Task<std::optional<Order>> changeService(Order order, std::optional<QString> by, bool toTable, QString table,
                                                  std::optional<QString> reason) override;
  QCoro::Task<> seatOrder(Order order, QString table) override;
  QCoro::Task<std::optional<QString>> pickTable(QString note, QString title) override;
  QCoro::Task<> markCollected(Order order, std::optional<QString> note) override;
  QCoro::Task<bool> refundCard(Order order, QString amountText, QString label, double amount) override;
  void printSlip(Order bill, QString servedBy) override;
  QString deviceName() override;
  void addToTakeaway(Order order) override;
  journey::ReceiptPaths& receipts() override { return *this; }
  void notice(const QString& text, const QString& colour, int ms) override;
  QList<Order> awaitingCollection() override;
  QList<Order> collectedToday() override;
  qsizetype collectedTodayGroups() override;
  std::optional<QString> takeActionAlert() override;
  void webArrivalsSeen() override;
  QCoro::Task<> refreshShelf() override;

  // --- the receipt's paths ---
  QCoro::Task<bool> star(Order order) override;
  QCoro::Task<PrintResult> ownRoll(Order order) override;
  bool printersConfigured() override;
  QCoro::Task<bool> counter(Order order) override;
  void markPrinted(const Order& order) override;
  bool kitchenDisplay() override { return false; }
  QCoro::Task<PrintResult> kitchenTicket(Order order) override;

 Q_SIGNALS:
  void noticeShown(const QString& text, const QString& colour, int ms);
  void addItemsAsked(const QString& orderId);

 private:
  std::optional<Order> find(const QString& id);
  QCoro::Task<Receipt> reprintOf(Order order);

  TerminalRoleApp& till_;
  checkout::QmlCheckoutAsker asker_;
  std::optional<Order> adding_;
  std::unique_ptr<journey::JourneyHost> host_;
};

}  // namespace tavrin
