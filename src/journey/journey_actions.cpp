// The journey sheet's buttons and their actions.

#include "journey/journey_actions.h"

#include "checkout/checkout_host.h"
#include "checkout/pay_together.h"
#include "core/domain/format.h"
#include "core/platform/tasks.h"
#include "journey/journey_rules.h"

namespace tavrin::journey {

namespace {

// The log's source names: kTill for payments and button actions, kPrint for the course of a
// reprint.
const QString kTill = QStringLiteral("till");
const QString kPrint = QStringLiteral("print");

// The questions' values, made outside the coroutines (docs/layout.md, "Coroutines", rule 5).
QVariantMap cancelQuestion(const Order& o) {
  QVariantMap m;
  m.insert(QStringLiteral("title"), QStringLiteral("Cancel #") + o.shortRef());
  // The same test decides in cancel() whether the money question follows this one.
  m.insert(QStringLiteral("paid"), !o.isUnpaid());
  m.insert(QStringLiteral("reasons"), quickReasons());
  return m;
}

// Copies the checkout's own money-back wording into the map the dialog reads. The answer is a yes
// or no that cancel() sends on as `moneyBack`.
QVariantMap moneyBackData(const Order& o) {
  const checkout::MoneyBackQuestion q = checkout::moneyBackQuestion(o, o.currency);
  QVariantMap m;
  m.insert(QStringLiteral("title"), q.title);
  m.insert(QStringLiteral("text"), q.text);
  m.insert(QStringLiteral("byCard"), q.byCard);
  return m;
}

// `table` counts only on the way to a table: "5" reads "Table 5" in the dialog. On the way to
// takeaway the entry is an empty string, whatever was passed.
QVariantMap moveQuestion(bool toTable, const QString& table) {
  QVariantMap m;
  m.insert(QStringLiteral("toTable"), toTable);
  m.insert(QStringLiteral("title"), toTable ? QStringLiteral("Move to a table") : QStringLiteral("Change to takeaway"));
  m.insert(QStringLiteral("text"),
           toTable ? QStringLiteral("The bill will be worked out again at eat-in prices, and service charge will apply "
                                    "if the venue charges it.")
                   : QStringLiteral("The bill will be worked out again at takeaway prices. Service charge comes off, "
                                    "and cold food loses its VAT."));
  m.insert(QStringLiteral("table"), toTable ? QStringLiteral("Table ") + table : QString());
  m.insert(QStringLiteral("yes"), toTable ? QStringLiteral("Seat it") : QStringLiteral("Make it takeaway"));
  return m;
}

// `amount` is already formatted money. The title and the yes button repeat the same text, so staff
// confirm the figure they were asked about.
QVariantMap refundQuestion(const Order& o, const QString& amount) {
  QVariantMap m;
  m.insert(QStringLiteral("title"), QStringLiteral("Refund ") + amount + QStringLiteral(" to the card?"));
  m.insert(QStringLiteral("text"), QStringLiteral("Order #") + o.shortRef() +
                                       QStringLiteral(". The refund goes to this till's card machine; the customer "
                                                      "presents the card it was paid with. A full refund also cancels "
                                                      "the order."));
  m.insert(QStringLiteral("yes"), QStringLiteral("Yes, refund ") + amount);
  return m;
}

QVariantMap managerQuestion(const QString& reason) {
  QVariantMap m;
  m.insert(QStringLiteral("reason"), reason);
  m.insert(QStringLiteral("alwaysPin"), true);
  return m;
}

// A question left without an answer counts as no, so a refund goes ahead only when both of its
// questions came back true.
bool yes(const std::optional<QVariant>& answer) { return answer && answer->toBool(); }

QString pickNote() {
  return QStringLiteral("Worked out again at eat-in prices, with service charge if the venue charges it, and put on "
                        "the table's bill. A free table is opened.");
}

// The steps below run to their end without the button that started them: they hold what they need themselves (the
// till's links outlive every sheet) and never touch the button.

// Takes the payment, keeps what the checkout took for the orders and says so; false when nothing was taken.
QCoro::Task<bool> payAndKeep(JourneyLinks* links, QList<Order> group, Order chosen, checkout::CheckoutInputs inputs) {
  std::optional<checkout::CheckoutResult> result = co_await links->checkout(std::move(inputs));
  if (!result) co_return false;
  // Built while the checkout's result is at hand: one settlement for each order of the group, not
  // just for the chosen one.
  QList<Settlement> settlements = settlementsOf(group, *result, chosen);
  try {
    co_await links->queueSettlements(std::move(settlements));
  } catch (const std::exception& e) {
    // The money is taken by now but has no record, hence the error level and the orders'
    // references. The line is written here because this step can outlast the button. The rethrow
    // skips the slip and the "paid" note and lets pay() show the failure if it is still waiting.
    links->log().add(kTill, QStringLiteral("a payment the checkout took could not be kept"),
                     refs(group) + QStringLiteral(": ") + failureText(e), LogLevel::error);
    throw;
  }
  // Reached once the settlements are kept, so no slip is printed for a payment that failed to be
  // recorded. The group gets one slip, for its combined bill.
  const Order bill = checkout::pay_together::billOrderOf(group);
  links->printSlip(bill, servedByOf(bill, links->deviceName()));
  links->notice(refs(group) + QStringLiteral(" paid"), QString(), 4000);
  co_return true;
}

// Cancels the order and says so.
QCoro::Task<> cancelAndTell(JourneyLinks* links, Order order, StatusChange change) {
  // Put together before the status call, which moves `order` away. The note itself waits until the
  // change has gone through; a throw skips it.
  const QString told = QStringLiteral("#") + order.shortRef() + QStringLiteral(" cancelled — ") + change.reason.value_or(QString());
  co_await links->setStatus(std::move(order), QStringLiteral("cancelled"), change);
  links->notice(told, kRedNote, 4000);
}

// Refunds the card and lets the order's refund guard go, however the refund ended.
QCoro::Task<bool> refundAndRelease(JourneyLinks* links, RefundGuard* refunds, Order order, QString amountText,
                                   double amount) {
  // The id and the label are copied first because `order` is moved into the refund call, and the
  // id is still needed to release the guard.
  const QString id = order.id;
  const QString label = QStringLiteral("#") + order.shortRef();
  bool refunded = false;
  try {
    refunded = co_await links->refundCard(std::move(order), std::move(amountText), label, amount);
  } catch (const std::exception&) {
    // Without this release a failed refund would leave the id claimed, and claim() would turn down
    // each later refund of the order.
    refunds->release(id);
    throw;
  }
  refunds->release(id);
  co_return refunded;
}

}  // namespace

QList<Settlement> settlementsOf(const QList<Order>& group, const checkout::CheckoutResult& r, const Order& chosen) {
  // Both lists of shares run in the order of `group`, so index i means the same order in all
  // three. `value(i)` gives 0 for a missing share instead of reading past the end.
  const QList<double> discounts = checkout::pay_together::shareOver(group, r.discount);
  const QList<double> services = checkout::pay_together::shareOver(group, r.service);
  // Worked out once from the chosen order, so the whole group is recorded under one method.
  const QString method = wireMethod(r.method, chosen);
  QList<Settlement> out;
  for (qsizetype i = 0; i < group.size(); ++i)
    out.push_back(Settlement{group[i], method, r.discountReason, discounts.value(i), services.value(i)});
  return out;
}

// Checks and inserts with no wait in between, so two flows cannot both get the same id. A caller
// told false does not hold the claim and must not release it, or it would free the refund that
// does.
bool RefundGuard::claim(const QString& orderId) {
  if (running_.contains(orderId)) return false;
  running_.insert(orderId);
  return true;
}

QString failureText(const std::exception& e) {
  QString text = QString::fromUtf8(e.what());
  // The prefix is 11 characters long: "Exception: Card declined" becomes "Card declined". One
  // prefix is cut; text without it passes unchanged.
  if (text.startsWith(QLatin1String("Exception: "))) text = text.mid(11);
  return text;
}

// The button works on its own copy of the order, as it stood when the sheet was opened. The links
// and the guard are held by reference and must outlive the button.
JourneyButton::JourneyButton(QString kind, Order order, JourneyLinks& links, RefundGuard& refunds, QObject* parent)
    : QObject(parent), kind_(std::move(kind)), order_(std::move(order)), links_(links), refunds_(refunds) {}

// Pay is the fallback here, while print is the fallback in run(), so a new kind needs its own
// branch in both.
QString JourneyButton::label() const {
  if (kind_ == QLatin1String("print")) return busy_ ? QStringLiteral("Printing…") : QStringLiteral("Print");
  if (kind_ == QLatin1String("refund")) return refundLabel(order_);
  if (kind_ == QLatin1String("cancel")) return QStringLiteral("Cancel order");
  if (kind_ == QLatin1String("service")) return serviceLabel(order_);
  if (kind_ == QLatin1String("collect")) return collectLabel(order_);
  return payLabel(order_);
}

// `changed` also refreshes the label, which for print depends on the busy flag. Setting the same
// value again sends nothing.
void JourneyButton::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  Q_EMIT changed();
}

// Frees the button before telling staff. The callers return without `closeSheet`, so the sheet
// stays open for another try.
void JourneyButton::fail(const std::exception& e) {
  setBusy(false);
  links_.notice(failureText(e), kRedNote, 4000);
}

void JourneyButton::press() {
  // Nobody awaits the task, so a failure that escapes run() can only go to the log. The QPointer
  // turns null if the log is destroyed before the task ends.
  runDetached(run(), QPointer<DevLog>(&links_.log()), kTill, QStringLiteral("a journey action"));
}

// The arguments are taken by value so that they live in the coroutine across the wait. None comes
// back when the question was left unanswered.
QCoro::Task<std::optional<QVariant>> JourneyButton::ask(QString kind, QVariantMap data) {
  checkout::Question q{std::move(kind), std::move(data)};
  std::optional<QVariant> answer = co_await scope_(links_.asker().ask(std::move(q)));
  co_return answer;
}

QCoro::Task<> JourneyButton::run() {
  // Each flow raises the flag itself: pay, collect and print at once; change, cancel and refund
  // after staff have answered, so backing out of their dialogs has nothing to reset.
  if (busy_) co_return;
  if (kind_ == QLatin1String("pay"))
    co_await pay();
  else if (kind_ == QLatin1String("collect"))
    co_await collect();
  else if (kind_ == QLatin1String("service"))
    co_await change();
  else if (kind_ == QLatin1String("cancel"))
    co_await cancel();
  else if (kind_ == QLatin1String("refund"))
    co_await refund();
  else
    co_await print();
}

QCoro::Task<> JourneyButton::pay() {
  // Guarded from the first tap: a second tap cannot open a second checkout.
  setBusy(true);
  // A payment of this order is already kept and waiting to be sent, so opening the checkout again
  // could charge the customer twice.
  if (links_.settlementQueued(order_.id)) {
    setBusy(false);
    co_return;
  }
  // Copies, because payAndKeep can go on after the button and its `order_` are gone.
  const Order chosen = order_;
  const QList<Order> group = links_.payTogether(chosen);
  checkout::CheckoutInputs inputs =
      checkout::inputsForOrders(group, chosen, chosen.orderType == QLatin1String("table"));
  bool paid = false;
  try {
    // The payment runs to its end whatever becomes of the sheet; only the button's own part waits for the button.
    paid = co_await scope_(payAndKeep(&links_, group, chosen, std::move(inputs)));
  } catch (const std::exception& e) {
    fail(e);
    co_return;
  }
  // Staff left the checkout without paying: the button is freed and the sheet stays open.
  if (!paid) {
    setBusy(false);
    co_return;
  }
  // The busy flag stays up on success, so the button cannot start a second checkout while the
  // sheet closes. collect() and cancel() end the same way.
  Q_EMIT closeSheet();
}

QCoro::Task<> JourneyButton::collect() {
  setBusy(true);
  try {
    StatusChange change;
    change.by = links_.staff();
    // A status change, once asked for, finishes whatever becomes of the button.
    co_await scope_(links_.setStatus(order_, QStringLiteral("delivered"), change));
  } catch (const std::exception& e) {
    fail(e);
    co_return;
  }
  Q_EMIT closeSheet();
}

QCoro::Task<> JourneyButton::change() {
  // The direction comes from the order as opened: eat-in goes to takeaway, anything else to a
  // table. Only the latter needs the picker.
  const bool toTable = !isEatIn(order_);
  QString table;
  if (toTable) {
    const QString title = QStringLiteral("Seat #") + order_.shortRef() + QStringLiteral(" at a table");
    std::optional<QString> picked = co_await scope_(links_.pickTable(pickNote(), title));
    // A name of blanks counts as no choice, and " 12 " is used as "12". Nothing has been changed
    // yet, so leaving here needs no undoing.
    if (!picked || picked->trimmed().isEmpty()) co_return;
    table = picked->trimmed();
  }
  const std::optional<QVariant> answer = co_await ask(QStringLiteral("journeyMove"), moveQuestion(toTable, table));
  if (!answer) co_return;
  const QVariantMap reply = answer->toMap();
  if (!reply.value(QStringLiteral("yes")).toBool()) co_return;
  const QString reason = cleanText(reply.value(QStringLiteral("reason")).toString());
  setBusy(true);
  try {
    // An empty reason is sent as none, not as an empty string.
    std::optional<QString> why;
    if (!reason.isEmpty()) why = reason;
    std::optional<Order> updated =
        co_await scope_(links_.changeService(order_, links_.staff(), toTable, table, why));
    // Seating follows the change of service and uses the order that change returned, falling back
    // to the sheet's copy when it returned none.
    if (toTable && !table.isEmpty()) {
      Order seated = updated ? *updated : order_;
      co_await scope_(links_.seatOrder(std::move(seated), table));
    }
  } catch (const std::exception& e) {
    fail(e);
    co_return;
  }
  setBusy(false);
  links_.notice(toTable ? QStringLiteral("Moved to a table.") : QStringLiteral("Now a takeaway."), kGreenNote, 4000);
  Q_EMIT closeSheet();
}

QCoro::Task<> JourneyButton::cancel() {
  const std::optional<QVariant> answer = co_await ask(QStringLiteral("journeyCancel"), cancelQuestion(order_));
  if (!answer) co_return;
  const QString reason = cleanText(answer->toString());
  // A cancellation needs a reason: one that is empty after cleaning drops the whole action.
  if (reason.isEmpty()) co_return;
  bool moneyBack = false;
  if (!order_.isUnpaid()) {
    const std::optional<QVariant> back = co_await ask(QStringLiteral("moneyBack"), moneyBackData(order_));
    // Leaving the money question abandons the cancellation, while answering no carries on with
    // `moneyBack` false. An unpaid order skips the question and also sends false.
    if (!back) co_return;
    moneyBack = back->toBool();
  }
  setBusy(true);
  try {
    StatusChange change;
    change.reason = reason;
    change.by = links_.staff();
    change.moneyBack = moneyBack;
    // The cancellation, once asked for, finishes and is told whatever becomes of the button.
    co_await scope_(cancelAndTell(&links_, order_, std::move(change)));
  } catch (const std::exception& e) {
    fail(e);
    co_return;
  }
  Q_EMIT closeSheet();
}

QCoro::Task<> JourneyButton::refund() {
  // Read once, so the amount staff approve in both dialogs is the amount sent to the machine.
  const double amount = order_.cardRefundable;
  const QString amountText = format::money(amount, order_.currency);
  const std::optional<QVariant> sure = co_await ask(QStringLiteral("journeyRefund"), refundQuestion(order_, amountText));
  if (!yes(sure)) co_return;
  const std::optional<QVariant> approved =
      co_await ask(QStringLiteral("manager"), managerQuestion(QStringLiteral("Manager PIN to refund ") + amountText));
  if (!yes(approved)) co_return;
  const QString id = order_.id;
  // Claimed after both questions, so an open dialog does not block the order. The busy flag covers
  // just this button; the guard is shared by the sheets. No return lies between the claim and
  // refundAndRelease, which lets it go.
  if (!refunds_.claim(id)) {
    links_.notice(QStringLiteral("A refund of #") + order_.shortRef() + QStringLiteral(" is already under way."),
                  kRedNote, 4000);
    co_return;
  }
  setBusy(true);
  bool refunded = false;
  try {
    // The machine's refund runs to its end and the guard is let go whatever becomes of the sheet.
    refunded = co_await scope_(refundAndRelease(&links_, &refunds_, order_, amountText, amount));
  } catch (const std::exception& e) {
    fail(e);
    co_return;
  }
  setBusy(false);
  // False means the card was not refunded. The refund flow has told staff why, so this adds no
  // note and leaves the sheet open.
  if (!refunded) co_return;
  Q_EMIT closeSheet();
  links_.notice(QStringLiteral("#") + order_.shortRef() + QStringLiteral(" — ") + amountText +
                    QStringLiteral(" refunded to the card"),
                kRedNote, 4000);
}

QCoro::Task<> JourneyButton::print() {
  setBusy(true);
  ReceiptPaths& paths = links_.receipts();
  DevLog& log = links_.log();
  try {
    // A kitchen display prints its ticket and tries nothing else. Otherwise the receipt goes to
    // the Star unit, then the device's roll, then the counter's printer, stopping at the first
    // that takes it.
    if (paths.kitchenDisplay()) {
      const PrintResult r = co_await scope_(paths.kitchenTicket(order_));
      if (r.printed())
        links_.notice(QStringLiteral("Printing."), QString(), 4000);
      else
        links_.notice(QStringLiteral("Nothing printed — ") + r.message, kRedNote, 4000);
    } else {
      const bool star = co_await scope_(paths.star(order_));
      if (star) {
        paths.markPrinted(order_);
        log.add(kPrint, QStringLiteral("reprint went to the till's own Star unit"));
      } else {
        const PrintResult roll = co_await scope_(paths.ownRoll(order_));
        if (roll.outcome == PrintOutcome::printed) {
          paths.markPrinted(order_);
          links_.notice(QStringLiteral("Printing."), QString(), 4000);
        } else if (roll.outcome == PrintOutcome::unconfirmed) {
          // An unconfirmed print ends the search: going on to the counter could give the customer
          // a second receipt. It is not marked as printed, and the note stays longer, 6 seconds
          // against 4, as staff must check the paper.
          log.add(kPrint, QStringLiteral("reprint not repeated — the roll may already have it"), roll.message,
                  LogLevel::warn);
          links_.notice(QStringLiteral("The printer did not confirm — check the paper before pressing Print again (") +
                            roll.message + QLatin1Char(')'),
                        kRedNote, 6000);
        } else if (paths.printersConfigured()) {
          // Reached when the roll neither printed nor may have printed. With no printers set up,
          // the roll's own message is the one shown.
          const bool took = co_await scope_(paths.counter(order_));
          if (took) {
            paths.markPrinted(order_);
            links_.notice(QStringLiteral("Printing."), QString(), 4000);
          } else {
            links_.notice(QStringLiteral("Nothing printed — no printer took the receipt."), kRedNote, 4000);
          }
        } else {
          links_.notice(QStringLiteral("Nothing printed — ") + roll.message, kRedNote, 4000);
        }
      }
    }
  } catch (const std::exception& e) {
    links_.notice(QStringLiteral("Could not print: ") + QString::fromUtf8(e.what()), kRedNote, 4000);
  }
  // The paths all meet here, with failures caught above, so one reset is enough. Print does not
  // close the sheet.
  setBusy(false);
}

}  // namespace tavrin::journey
