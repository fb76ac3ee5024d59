/*
 * Keeps the questions and live dialogs the checkout puts on screen, and runs the sale summary.
 * ask() lists a question and suspends; finish() finds it by id, takes it off the list and wakes
 * the waiting coroutine, with an invalid value standing for a dismissal. The summary follows the
 * same pattern: a button or the countdown leads to end(), which settles one answer for whoever
 * awaits closedAnswer(). Both objects announce changes through changed(), which the screens'
 * properties are bound to.
 */
#include "checkout/checkout_dialogs.h"

#include "lan/lan_wait.h"
#include "checkout/checkout_core.h"
#include "checkout/checkout_rules.h"

#include <limits>

namespace tavrin::checkout {

namespace {
// A question waits for staff as long as it takes.
constexpr int kNoLimitMs = std::numeric_limits<int>::max();
}  // namespace

// Shared by the list and the suspended ask(), so the shot stays alive after the question has left
// the list.
struct QmlCheckoutAsker::Open {
  int id = 0;
  Question question;
  lan::OneShot<QVariant> shot;
};

QmlCheckoutAsker::QmlCheckoutAsker(QObject* parent) : QObject(parent) {}

QmlCheckoutAsker::~QmlCheckoutAsker() { dismissAll(); }

QCoro::Task<std::optional<QVariant>> QmlCheckoutAsker::ask(Question question) {
  auto open = std::make_shared<Open>();
  open->id = next_++;
  open->question = std::move(question);
  open_.push_back(open);
  Q_EMIT changed();
  const std::optional<QVariant> value = co_await open->shot.wait(kNoLimitMs);
  // finish() sends an invalid QVariant for a dismissal, so an answer that is itself invalid also
  // reads as dismissed.
  if (!value || !value->isValid()) co_return std::nullopt;
  co_return value;
}

void QmlCheckoutAsker::finish(int id, std::optional<QVariant> value) {
  for (int i = 0; i < open_.size(); ++i) {
    if (open_[i]->id != id) continue;
    // The question leaves the list before its answer is given, so handlers of changed() and the
    // woken coroutine no longer find it open. An id that is not in the list, such as a second tap
    // on the same dialog, does nothing.
    std::shared_ptr<Open> o = open_.takeAt(i);
    Q_EMIT changed();
    o->shot.give(value.value_or(QVariant()));
    return;
  }
}

void QmlCheckoutAsker::answer(int id, const QVariant& value) { finish(id, value); }

void QmlCheckoutAsker::dismissQuestion(int id) { finish(id, std::nullopt); }

void QmlCheckoutAsker::dismiss(const QString& kind) {
  // Goes from the newest down, because finish() removes the entry at i. The size is checked again
  // each time, since a handler of changed() may have closed further questions.
  for (int i = int(open_.size()) - 1; i >= 0; --i)
    if (i < open_.size() && open_[i]->question.kind == kind) finish(open_[i]->id, std::nullopt);
}

void QmlCheckoutAsker::dismissAll() {
  while (!open_.isEmpty()) finish(open_.last()->id, std::nullopt);
  live_.clear();
}

void QmlCheckoutAsker::show(const QString& kind, QObject* live) {
  live_.insert(kind, live);
  Q_EMIT changed();
}

void QmlCheckoutAsker::hide(const QString& kind) {
  if (live_.remove(kind) > 0) Q_EMIT changed();
}

QVariantMap QmlCheckoutAsker::question() const {
  if (open_.isEmpty()) return {};
  QVariantMap m = open_.last()->question.data;
  // Inserted after the question's own data, so these two win over values of the same name.
  m.insert(QStringLiteral("id"), open_.last()->id);
  m.insert(QStringLiteral("kind"), open_.last()->question.kind);
  return m;
}

// --- the sale summary ------------------------------------------------------------------------------------------------

SaleSummary::SaleSummary(CheckoutCore& core, double change, QObject* parent) : QObject(parent), c_(core) {
  // Total, change and the two flags are fixed here for the life of the summary; what is still to
  // pay is read from the bill each time it is shown.
  total_ = c_.bill.grand();
  change_ = change;
  paidInFull_ = c_.bill.remainingBalance() <= 0.005;
  closesByItself_ = c_.cardTaken && c_.bill.s.cashTaken <= 0.004;
  timer_.setInterval(c_.sv.timings.summarySecondMs);
  connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
  armCountdown();
}

// Gives the answer once more so that a waiter is released even if the summary was never closed; in
// that case the answer is false.
SaleSummary::~SaleSummary() {
  scope_.close();
  shot_.give(answer_);
}

QCoro::Task<bool> SaleSummary::closedAnswer() {
  if (done_) co_return answer_;
  // Waits on a local copy, so nothing after the suspension touches the summary, which may be gone
  // by then.
  lan::OneShot<bool> shot = shot_;
  const std::optional<bool> answer = co_await shot.wait(kNoLimitMs);
  co_return answer.value_or(false);
}

void SaleSummary::armCountdown() {
  if (paidInFull_ && closesByItself_ && !held_ && !done_ && !timer_.isActive()) timer_.start();
}

void SaleSummary::tick() {
  if (done_ || held_) {
    timer_.stop();
    return;
  }
  // Starting from 10, the tenth tick brings the count to 0 and closes the sale.
  --countdown_;
  Q_EMIT changed();
  if (countdown_ < 1) {
    timer_.stop();
    if (paidInFull_) c_.finisher->finish();
    end(true);
  }
}

void SaleSummary::end(bool answer) {
  if (done_) return;
  timer_.stop();
  // Set before the signals go out, so a handler that calls back into a button or end() returns at
  // once and the first answer stands.
  done_ = true;
  answer_ = answer;
  Q_EMIT changed();
  Q_EMIT closed();
  shot_.give(answer_);
}

void SaleSummary::hold() {
  if (held_) return;
  held_ = true;
  timer_.stop();
  Q_EMIT changed();
}

void SaleSummary::resume() {
  if (done_ || !paidInFull_ || !closesByItself_ || answer_) return;
  held_ = false;
  timer_.stop();
  // The count starts over instead of going on from where it was held: held at 3, it resumes at 10.
  countdown_ = 10;
  Q_EMIT changed();
  armCountdown();
}

QString SaleSummary::title() const {
  if (paidInFull_) return QStringLiteral("SALE COMPLETE");
  return QStringLiteral("PART PAID · ") + c_.m(c_.bill.remainingBalance()) + QStringLiteral(" STILL TO PAY");
}

QString SaleSummary::headline() const {
  if (paidInFull_ && closesByItself_) return QStringLiteral("Card payment approved");
  if (paidInFull_) return QStringLiteral("Payment taken");
  return QStringLiteral("Part payment taken");
}

QString SaleSummary::line() const {
  if (paidInFull_ && closesByItself_) return c_.m(total_) + QStringLiteral(" paid in full. The sale closes by itself.");
  if (paidInFull_) return c_.m(total_) + QStringLiteral(" paid in full.");
  return c_.m(c_.bill.remainingBalance()) + QStringLiteral(" still to pay on this bill.");
}

QString SaleSummary::closingText() const {
  if (paidInFull_ && closesByItself_ && !held_ && !done_)
    return QStringLiteral("Closing in %1…").arg(countdown_);
  return {};
}

QVariantList SaleSummary::rows() const {
  auto row = [](const QString& label, const QString& value) {
    return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
  };
  const BillState& s = c_.bill.s;
  QVariantList out{row(QStringLiteral("Total"), c_.m(total_))};
  if (s.cashTaken > 0) out << row(QStringLiteral("Cash"), c_.m(s.cashTaken));
  if (s.byCard) {
    // What this checkout took by card: the whole bill less the cash when it paid the bill alone, else the card
    // payments it recorded.
    double card = 0;
    // Example: a total of 50.00 with 20.00 in cash and nothing paid before shows 30.00 by card.
    // With an earlier payment that subtraction would count money this checkout did not take, so
    // the recorded card payments are added up instead.
    if (paidInFull_ && c_.in.paidBefore <= 0.001) {
      card = total_ - s.cashTaken;
    } else {
      for (const Leg& l : s.legs)
        if (l.method == QLatin1String("card")) card += l.amount;
      for (const Leg& l : s.plateLegs)
        if (l.method == QLatin1String("card")) card += l.amount;
      for (int k : s.paidShares) {
        const auto method = s.shareMethods.find(k);
        const auto amount = s.shareAmounts.find(k);
        if (method != s.shareMethods.end() && method->second == QLatin1String("card") && amount != s.shareAmounts.end())
          card += amount->second;
      }
    }
    out << row(QStringLiteral("Card"), c_.m(card));
  }
  if (s.tipTaken > 0) out << row(QStringLiteral("Tip"), c_.m(s.tipTaken));
  return out;
}

QString SaleSummary::changeText() const { return c_.m(change_); }

QString SaleSummary::keepTipText() const { return QStringLiteral("Keep ") + c_.m(change_) + QStringLiteral(" as tip"); }

QString SaleSummary::leftText() const { return paidInFull_ ? QString() : c_.m(c_.bill.remainingBalance()); }

QString SaleSummary::mainText() const {
  if (paidInFull_ && closesByItself_) return QStringLiteral("New order");
  if (paidInFull_) return QStringLiteral("Confirm · print receipt");
  return QStringLiteral("Take the rest");
}

bool SaleSummary::printing() const { return c_.printingBill; }

// Holds the countdown so the summary cannot close by itself while the step runs, then resumes it.
// The lambda captures nothing and takes its values as parameters, because those live in the
// coroutine's frame while captures would go with the lambda.
void SaleSummary::whileHeld(QCoro::Task<> step) {
  hold();
  auto run = [](SaleSummary* self, QCoro::Task<> step) -> QCoro::Task<> {
    co_await self->scope_(std::move(step));
    self->resume();
  };
  c_.spawn(run(this, std::move(step)), QStringLiteral("summary print"));
}

void SaleSummary::printReceipt() {
  if (done_ || c_.printingBill) return;
  whileHeld(c_.papers->printReceipt(change_));
}

void SaleSummary::printTableBill() {
  if (done_ || c_.printingBill) return;
  whileHeld(c_.papers->printBill());
}

void SaleSummary::email() {
  if (done_) return;
  whileHeld(c_.papers->emailReceipt());
}

void SaleSummary::keepChangeAsTip() {
  if (done_) return;
  c_.log(QStringLiteral("Customer left the ") + c_.m(change_) + QStringLiteral(" change as a tip"));
  // Moves the change into the tip: with 1.50 change and no tip yet, the tip becomes 1.50 and the
  // bill's change 0. The done_ check above keeps a second press from adding it twice.
  c_.bill.s.tipTaken += change_;
  c_.bill.s.change = std::max(c_.bill.s.change - change_, 0.0);
  c_.changed();
  if (paidInFull_) c_.finisher->finish();
  end(true);
}

void SaleSummary::confirm() {
  if (done_) return;
  timer_.stop();
  // Set before finish() so it is already in place when the sale is finished.
  if (paidInFull_ && !closesByItself_) c_.receiptAsked = true;
  if (paidInFull_) c_.finisher->finish();
  end(true);
}

void SaleSummary::closeSummary() {
  if (done_) return;
  // A part payment closed this way answers false, as back() does, whereas confirm() answers true
  // for it.
  end(paidInFull_);
}

void SaleSummary::back() {
  if (done_) return;
  end(false);
}

}  // namespace tavrin::checkout
