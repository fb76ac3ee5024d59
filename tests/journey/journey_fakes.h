/*
 * Gives a test one object for everything the flows reach outside themselves: FakeLinks is both the
 * links and the receipt paths, and it owns the asker and the two gates. A test sets the public
 * fields, runs a flow, and then reads the calls, notices, settlements and counters. Answers are
 * looked up when a call is made, so they can change between two runs. Nothing is reset by itself:
 * a test that goes through several cases clears the lists and counters between them.
 */
#pragma once
// The journey's links as a script: a dialog answerer that answers each kind of question from a queue (none left:
// the dialog is dismissed), and a record of every call the flows made. The checkout and the refund can be held
// open until the test lets them go.

#include "journey/journey_links.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <deque>
#include <stdexcept>

namespace tavrin::journey::test {

class Gate : public QObject {
  Q_OBJECT
 public:
  bool holding = false;
  // The flag is cleared before the signal goes out, so code woken by it that comes to the gate
  // again does not wait a second time. Setting `holding` to false by hand wakes nobody who is
  // already waiting.
  void open() {
    holding = false;
    Q_EMIT opened();
  }
 Q_SIGNALS:
  void opened();
};

class ScriptedAsker : public checkout::CheckoutAsker {
 public:
  // One queue for each kind of question, first in, first out; answers left over from one run are
  // served to the next unless cleared.
  QHash<QString, std::deque<QVariant>> answers;
  QList<checkout::Question> asked;
  QCoro::Task<std::optional<QVariant>> ask(checkout::Question question) override;
  void show(const QString&, QObject*) override {}
  void hide(const QString&) override {}
  void dismiss(const QString&) override {}
  void dismissAll() override {}
  int count(const QString& kind) const;
};

class FakeLinks : public JourneyLinks, public ReceiptPaths {
 public:
  // The log is kept by reference and has to outlive this object.
  explicit FakeLinks(DevLog& log) : log_(log) {}

  ScriptedAsker scripted;
  // Stands still unless a test moves it, so texts and times made from it are the same in each run.
  QDateTime clock = QDateTime(QDate(2026, 3, 2), QTime(12, 30), Qt::LocalTime);
  bool tables = true;
  std::optional<QString> staffName = QStringLiteral("Ann");
  // Empty stands for going back from the checkout without paying.
  std::optional<checkout::CheckoutResult> checkoutAnswer;
  Gate checkoutGate;
  int checkouts = 0;
  QList<Order> group;  // payTogether's answer; empty: the order alone
  QList<Settlement> queued;
  QStringList calls;
  QString failOn;  // a call that throws "Exception: refused"
  QStringList notes;
  QList<Order> awaiting;
  QList<Order> collected;
  std::optional<QString> table;
  bool refundAnswer = true;
  Gate refundGate;
  int refunds = 0;
  // The printing paths.
  bool starTakes = false;
  PrintResult roll;
  bool printers = true;
  bool counterTakes = true;
  bool kitchen = false;
  int marked = 0;

  checkout::CheckoutAsker& asker() override { return scripted; }
  DevLog& log() override { return log_; }
  QDateTime now() override { return clock; }
  bool tablesEnabled() override { return tables; }
  std::optional<QString> staff() override { return staffName; }
  QCoro::Task<std::optional<checkout::CheckoutResult>> checkout(checkout::CheckoutInputs inputs) override;
  // A group that is set is returned whichever order is asked about, so clear it before paying a
  // different order alone.
  QList<Order> payTogether(const Order& order) override { return group.isEmpty() ? QList<Order>{order} : group; }
  QList<QList<Order>> groupAddOns(const QList<Order>& orders) override;
  QCoro::Task<> queueSettlements(QList<Settlement> settlements) override;
  bool settlementQueued(const QString& orderId) override;
  QCoro::Task<> setStatus(Order order, QString status, StatusChange change) override;
  QCoro::Task<std::optional<Order>> changeService(Order order, std::optional<QString> by, bool toTable, QString table,
                                                  std::optional<QString> reason) override;
  QCoro::Task<> seatOrder(Order order, QString table) override;
  QCoro::Task<std::optional<QString>> pickTable(QString note, QString title) override;
  QCoro::Task<> markCollected(Order order, std::optional<QString> note) override;
  QCoro::Task<bool> refundCard(Order order, QString amountText, QString label, double amount) override;
  void printSlip(Order bill, QString servedBy) override;
  QString deviceName() override { return QStringLiteral("Front till"); }
  void addToTakeaway(Order order) override { calls << QStringLiteral("addItems ") + order.id; }
  // The same object again, so printing attempts land in the same `calls` list as the rest and
  // their order can be checked.
  ReceiptPaths& receipts() override { return *this; }
  // Only the text is kept; the other two arguments are dropped and cannot be checked through this
  // fake.
  void notice(const QString& text, const QString&, int) override { notes << text; }
  QList<Order> awaitingCollection() override { return awaiting; }
  QList<Order> collectedToday() override { return collected; }
  std::optional<QString> takeActionAlert() override { return std::nullopt; }
  void webArrivalsSeen() override {}
  QCoro::Task<> refreshShelf() override { co_return; }

  QCoro::Task<bool> star(Order order) override;
  QCoro::Task<PrintResult> ownRoll(Order order) override;
  bool printersConfigured() override { return printers; }
  QCoro::Task<bool> counter(Order order) override;
  void markPrinted(const Order&) override { ++marked; }
  bool kitchenDisplay() override { return kitchen; }
  QCoro::Task<PrintResult> kitchenTicket(Order order) override;

 private:
  void maybeFail(const QString& call);
  DevLog& log_;
};

}  // namespace tavrin::journey::test
