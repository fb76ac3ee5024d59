/*
 * Turns what a flow does into short texts in one list and hands back the answers the test has set,
 * so a whole run can be compared with one joined string. Calls that can be made to fail go through
 * maybeFail, which writes the text down before it throws. The checkout and the card refund count
 * themselves and then wait on their gates while these are held. Settlements that were queued stay
 * in a list, which settlementQueued searches afterwards.
 */
#include "journey_fakes.h"

#include <QCoro/QCoroSignal>

namespace tavrin::journey::test {

namespace {
// Call texts, made out of the coroutines (docs/layout.md, "Coroutines", rule 4).
QString serviceCall(const Order& o, bool toTable, const QString& table, const std::optional<QString>& reason) {
  // Gives texts such as "service 41 table 7 reason=wants to sit" or "service 41 takeaway". No
  // reason leaves the last part out, while an empty one would still show as " reason=".
  QString call = QStringLiteral("service ") + o.id;
  call += toTable ? QStringLiteral(" table ") + table : QStringLiteral(" takeaway");
  if (reason) call += QStringLiteral(" reason=") + *reason;
  return call;
}
QString collectedCall(const Order& o, const std::optional<QString>& note) {
  QString call = QStringLiteral("collected ") + o.id;
  if (note) call += QStringLiteral(" note=") + *note;
  return call;
}
}  // namespace

QCoro::Task<std::optional<QVariant>> ScriptedAsker::ask(checkout::Question question) {
  // Recorded before an answer is looked for, so questions that end up dismissed are in the list
  // and in count() too.
  asked.push_back(question);
  auto it = answers.find(question.kind);
  if (it == answers.end() || it->empty()) co_return std::nullopt;
  QVariant answer = it->front();
  it->pop_front();
  // An invalid QVariant in the queue is a dismissal at a chosen place. It is taken off first, so
  // the next question of this kind gets the answer behind it.
  if (!answer.isValid()) co_return std::nullopt;
  co_return answer;
}

int ScriptedAsker::count(const QString& kind) const {
  return int(std::count_if(asked.begin(), asked.end(), [&](const checkout::Question& q) { return q.kind == kind; }));
}

void FakeLinks::maybeFail(const QString& call) {
  calls << call;
  // The match is on the start of the text: "status 42" refuses "status 42 accepted" and lets
  // "status 41 accepted" through. The check for an empty failOn is needed because every text
  // starts with an empty one.
  if (!failOn.isEmpty() && call.startsWith(failOn)) throw std::runtime_error("Exception: refused");
}

QCoro::Task<std::optional<checkout::CheckoutResult>> FakeLinks::checkout(checkout::CheckoutInputs inputs) {
  ++checkouts;
  calls << QStringLiteral("checkout ") + inputs.title;
  // The count above goes up before this wait, which is how a test knows that a flow has reached
  // the checkout. The answer is read only after the gate opens.
  if (checkoutGate.holding) co_await qCoro(&checkoutGate, &Gate::opened);
  co_return std::optional<checkout::CheckoutResult>(checkoutAnswer);
}

QList<QList<Order>> FakeLinks::groupAddOns(const QList<Order>& orders) {
  QList<QList<Order>> out;
  for (const Order& o : orders) {
    bool added = false;
    // An order joins the group whose first order it was added to. That order has to come earlier
    // in the list; otherwise the added one starts a group of its own.
    for (QList<Order>& g : out)
      if (o.details->addTo && *o.details->addTo == g.front().id) {
        g.push_back(o);
        added = true;
      }
    if (!added) out.push_back(QList<Order>{o});
  }
  return out;
}

QCoro::Task<> FakeLinks::queueSettlements(QList<Settlement> settlements) {
  // Comes before the append, so a refused group leaves nothing in the queue.
  maybeFail(QStringLiteral("queue"));
  queued.append(settlements);
  co_return;
}

bool FakeLinks::settlementQueued(const QString& orderId) {
  return std::any_of(queued.begin(), queued.end(), [&](const Settlement& s) { return s.order.id == orderId; });
}

QCoro::Task<> FakeLinks::setStatus(Order order, QString status, StatusChange change) {
  QString call = QStringLiteral("status ") + order.id + QLatin1Char(' ') + status;
  if (change.reason) call += QStringLiteral(" reason=") + *change.reason;
  if (change.note) call += QStringLiteral(" note=") + *change.note;
  if (change.moneyBack) call += QStringLiteral(" moneyBack");
  maybeFail(call);
  co_return;
}

QCoro::Task<std::optional<Order>> FakeLinks::changeService(Order order, std::optional<QString>, bool toTable,
                                                           QString table, std::optional<QString> reason) {
  maybeFail(serviceCall(order, toTable, table, reason));
  co_return std::nullopt;
}

QCoro::Task<> FakeLinks::seatOrder(Order order, QString t) {
  maybeFail(QStringLiteral("seat ") + order.id + QLatin1Char(' ') + t);
  co_return;
}

QCoro::Task<std::optional<QString>> FakeLinks::pickTable(QString, QString title) {
  calls << QStringLiteral("pick ") + title;
  co_return table;
}

QCoro::Task<> FakeLinks::markCollected(Order order, std::optional<QString> note) {
  maybeFail(collectedCall(order, note));
  co_return;
}

QCoro::Task<bool> FakeLinks::refundCard(Order order, QString amountText, QString, double) {
  ++refunds;
  calls << QStringLiteral("refund ") + order.id + QLatin1Char(' ') + amountText;
  if (refundGate.holding) co_await qCoro(&refundGate, &Gate::opened);
  co_return refundAnswer;
}

void FakeLinks::printSlip(Order bill, QString servedBy) { calls << QStringLiteral("slip ") + bill.id + QLatin1Char(' ') + servedBy; }

QCoro::Task<bool> FakeLinks::star(Order) {
  calls << QStringLiteral("star");
  co_return starTakes;
}

QCoro::Task<PrintResult> FakeLinks::ownRoll(Order) {
  calls << QStringLiteral("roll");
  co_return PrintResult(roll);
}

QCoro::Task<bool> FakeLinks::counter(Order) {
  calls << QStringLiteral("counter");
  co_return counterTakes;
}

QCoro::Task<PrintResult> FakeLinks::kitchenTicket(Order) {
  calls << QStringLiteral("kitchen");
  co_return PrintResult(PrintOutcome::printed, QStringLiteral("Printed"));
}

}  // namespace tavrin::journey::test
