/*
 * Holds the hub's payments for one day and makes from them the list rows, the detail of one
 * payment, receipt prints and card refunds. The constructor asks the hub; heard() takes the answer
 * into takings_, and rebuild() filters it by the search and the day's orders into rows. A change
 * in the refund book, the link, the search or the orders leads to the same rebuild. The positions
 * in shown_ point into takings_, so a new answer must be followed by a rebuild. Prints and refunds
 * run one at a time, marked by printingId_ and refundingId_, which the rows read to set their
 * buttons.
 */
#include "roles/terminal/hubday/hub_payments.h"

#include "core/domain/format.h"
#include "core/domain/order_rules.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "lan/master_client.h"
#include "roles/terminal/refunds/refund_book.h"

#include <QVariantList>

namespace tavrin::hubday {

namespace {

const QString kHub = QStringLiteral("hub");

QString methodWord(const Taking& t) {
  if (t.isZettle()) return QStringLiteral("Card (Zettle)");
  if (t.method == QLatin1String("card")) return QStringLiteral("Card");
  return QStringLiteral("Cash");
}

// A payment with method "card" and card digits 1234 reads "Card (Dojo) · •••• 1234". A method
// without words of its own is shown in capitals, so "cash" reads "CASH".
QString detailMethod(const Taking& t) {
  QString word;
  if (t.isZettle())
    word = QStringLiteral("Card (Zettle)");
  else if (t.method == QLatin1String("card"))
    word = QStringLiteral("Card (Dojo)");
  else if (t.method.isEmpty())
    word = QStringLiteral("Card");
  else
    word = t.method.toUpper();
  if (!t.card.isEmpty()) word += QStringLiteral(" · •••• ") + t.card;
  return word;
}

QVariantMap detailRow(const QString& label, const QString& value) {
  return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

// The prefix is 11 characters with its space, so "Exception: no paper" becomes "no paper" for
// staff to read.
QString failureText(const std::exception& e) {
  QString text = QString::fromUtf8(e.what());
  if (text.startsWith(QLatin1String("Exception: "))) text = text.mid(11);
  return text;
}

}  // namespace

// The index is built from the member orders_, not from the parameter, which has been moved from by
// then. orders_ must therefore be initialised before index_.
HubPayments::HubPayments(HubPaymentsServices services, std::optional<QString> day, QList<Order> orders,
                         QObject* parent)
    : QObject(parent), s_(std::move(services)), day_(std::move(day)), orders_(std::move(orders)), index_(orders_) {
  // The rows add refunds that only the book knows of, so they must be made again when the book
  // changes.
  if (s_.book) connect(s_.book, &refunds::RefundBook::changed, this, &HubPayments::rebuild);
  client_ = s_.current;
  if (client_) {
    // The handler is connected before the question is sent, so the answer cannot slip past.
    // Exceptions are caught here because they must not leave a Qt slot.
    sub_ = connect(client_.data(), &lan::MasterClient::event, this, [this](const Json& m) {
      try {
        heard(m);
      } catch (const std::exception& e) {
        s_.log.add(kHub, QStringLiteral("the hub's payments could not be read"), QString::fromUtf8(e.what()),
                   LogLevel::warn);
      }
    });
    // Only a redraw is needed, because stage() looks at the link itself each time it is asked.
    link_ = connect(client_.data(), &lan::MasterClient::connectivity, this, [this](bool) { rebuild(); });
    Json ask = Json::object();
    ask["type"] = "takingsGet";
    if (day_) ask["day"] = jr::ss(*day_);
    client_->send(ask);
  }
  rebuild();
}

// Both handlers use this object, so they are cut before its members go; Qt's own clean-up in
// QObject's destructor would come after that.
HubPayments::~HubPayments() {
  disconnect(sub_);
  disconnect(link_);
}

QString HubPayments::money(double amount) const {
  return format::money(amount, s_.currency ? s_.currency() : format::kFallbackCurrency);
}

QString HubPayments::deviceName() const { return s_.deviceName ? s_.deviceName() : QString(); }

// True also while the book is busy with a refund begun elsewhere, so a second one cannot be
// started from this list.
bool HubPayments::refunding() const { return !refundingId_.isEmpty() || (s_.book && s_.book->busy()); }

// The link is tested first, so a list already held is still reported as offline when the hub
// cannot be reached. No answer yet is "loading"; an answer with no payments is "empty".
QString HubPayments::stage() const {
  lan::MasterClient* now = s_.currentNow ? s_.currentNow() : client_.data();
  if (!now || !now->isOpen()) return QStringLiteral("offline");
  if (!takings_) return QStringLiteral("loading");
  if (takings_->empty()) return QStringLiteral("empty");
  return QStringLiteral("list");
}

QString HubPayments::message() const {
  const QString st = stage();
  if (st == QLatin1String("offline")) return QStringLiteral("Not connected to the hub — the payments list lives there.");
  if (st == QLatin1String("empty")) return QStringLiteral("Nothing taken in the last 24 hours.");
  if (noneMatch()) return QStringLiteral("No payments matching your search.");
  return {};
}

// With a search, 3 matches among 12 payments read "3 of 12 payments"; without one the text is "12
// payments".
QString HubPayments::countText() const {
  const int all = takings_ ? int(takings_->size()) : 0;
  if (!search_.isEmpty())
    return QString::number(shown_.size()) + QStringLiteral(" of ") + QString::number(all) + QStringLiteral(" payments");
  return QString::number(all) + QStringLiteral(" payments");
}

// Adds up only the payments the search leaves in view, each less its refunds, including those the
// book knows of and the hub's figures do not yet hold.
QString HubPayments::keptText() const {
  double kept = 0;
  if (takings_)
    for (std::size_t i : shown_) kept += (*takings_)[i].remaining(unshown((*takings_)[i]));
  return money(kept) + QStringLiteral(" kept");
}

void HubPayments::setOrders(QList<Order> orders) {
  orders_ = std::move(orders);
  // The index must be made again from the new list before the rebuild, which uses it to match
  // payments to the search.
  index_ = OrderIndex(orders_);
  rebuild();
}

void HubPayments::setSearch(const QString& text) {
  const QString s = text.trimmed().toLower();
  if (s == search_) return;
  search_ = s;
  rebuild();
}

void HubPayments::heard(const Json& m) {
  if (jr::textOr(m, {"type"}) != QLatin1String("takings")) return;
  const std::optional<QString> said = jr::text(m, {"day"});
  // An absent day must match an absent day: the view of today takes only answers that name none,
  // and the view of a picked day only answers that name that day.
  if (said != day_) return;
  std::optional<std::vector<Taking>> read = takingsOf(m);
  if (!read) {
    s_.log.addLimited(kHub, QStringLiteral("the hub's payments are not in a shape this till reads; the list stays"));
    return;
  }
  // The old list goes here, and with it every pointer find() gave out and the meaning of the
  // positions in shown_, so the rebuild follows at once.
  takings_ = std::move(read);
  rebuild();
}

// The pointer lasts only until the next answer replaces the list. Callers that wait copy what they
// need first.
const Taking* HubPayments::find(const QString& id) const {
  if (!takings_) return nullptr;
  for (const Taking& t : *takings_)
    if (t.id == id) return &t;
  return nullptr;
}

// The amount refunded according to this till's book that the payment's own refund ids do not
// account for; 0 when there is no book.
double HubPayments::unshown(const Taking& t) const {
  return s_.book ? s_.book->unshownFor(t.id, t.zettleRef, t.refundIds) : 0;
}

QVariantMap HubPayments::rowOf(const Taking& t) const {
  const double extra = unshown(t);
  const bool refunded = t.refundedSome(extra);
  QString title = hm(t.at) + QStringLiteral("  ") + (t.label.isEmpty() ? QStringLiteral("Sale") : t.label) +
                  QStringLiteral("  ·  ") + money(t.amount);
  // With 5.00 refunded by the hub's figures and 3.00 more known to the book, the title says 8.00.
  if (refunded) title += QStringLiteral("  ·  REFUNDED ") + money(t.refunded + extra);
  QStringList parts{methodWord(t)};
  if (!t.card.isEmpty()) parts << QStringLiteral("•••• ") + t.card;
  if (!t.staff.isEmpty()) parts << t.staff;
  if (!t.device.isEmpty()) parts << t.device;
  QString receipt;
  // The time shown is that of the first print, and the number in brackets counts the later ones:
  // three prints give "(+2)".
  if (t.receipts.size() == 1)
    receipt = QStringLiteral("Receipt printed ") + hm(t.receipts.first());
  else if (t.receipts.size() > 1)
    receipt = QStringLiteral("Receipt printed ") + hm(t.receipts.first()) + QStringLiteral(" (+") +
              QString::number(t.receipts.size() - 1) + QLatin1Char(')');
  else
    receipt = QStringLiteral("No receipt");
  QString action, actionText;
  // The order decides the button. A free payment never gets as far as a refund, a Zettle one only
  // names the device to refund it on, and a payment of no known kind gets no action.
  if (t.isFree()) {
    action = QStringLiteral("free");
    actionText = QStringLiteral("FREE");
  } else if (t.isZettle()) {
    action = t.fullyRefunded(extra) ? QStringLiteral("refunded") : QStringLiteral("elsewhere");
    actionText = t.fullyRefunded(extra) ? QStringLiteral("REFUNDED") : QStringLiteral("Refund on ") + t.device;
  } else if (t.isDojo()) {
    action = t.fullyRefunded(extra) ? QStringLiteral("refunded") : QStringLiteral("refund");
    actionText = t.fullyRefunded(extra) ? QStringLiteral("REFUNDED")
                 : refundingId_ == t.id ? QStringLiteral("Refunding…")
                                        : QStringLiteral("Refund");
  }
  return {{QStringLiteral("id"), t.id},
          {QStringLiteral("title"), title},
          {QStringLiteral("refunded"), refunded},
          {QStringLiteral("subtitle"), parts.join(QStringLiteral(" · "))},
          {QStringLiteral("receipt"), receipt},
          {QStringLiteral("receiptPrinted"), !t.receipts.isEmpty()},
          {QStringLiteral("printing"), printingId_ == t.id},
          {QStringLiteral("printEnabled"), printingId_.isEmpty()},
          {QStringLiteral("action"), action},
          {QStringLiteral("actionText"), actionText},
          {QStringLiteral("refundEnabled"), !refunding() && s_.refund != nullptr && s_.book != nullptr}};
}

// The rows and shown_ are filled in one pass, so they stay in the same order. Before the first
// answer both come out empty, and changed() still goes out so that the stage is read again.
void HubPayments::rebuild() {
  shown_.clear();
  QList<KeyedRow> rows;
  if (takings_) {
    for (std::size_t i = 0; i < takings_->size(); ++i) {
      const Taking& t = (*takings_)[i];
      if (!paymentMatches(t, search_, index_)) continue;
      shown_.push_back(i);
      // Payments without an id keep their place by position.
      rows.push_back({t.id.isEmpty() ? QStringLiteral("#%1").arg(i) : t.id, rowOf(t)});
    }
  }
  rows_.apply(std::move(rows));
  Q_EMIT changed();
}

// The result is a snapshot made when asked for; it does not follow later changes. An id that is
// not in the list gives an empty map.
QVariantMap HubPayments::detail(const QString& id) const {
  const Taking* found = find(id);
  if (!found) return {};
  const Taking& t = *found;
  const double extra = unshown(t);
  const bool refunded = t.refundedSome(extra);
  // Amounts here are plain two-decimal numbers with a sign put in front only for GBP; in another
  // currency they stand without one.
  const bool gbp = (s_.currency ? s_.currency() : format::kFallbackCurrency).toUpper() == QLatin1String("GBP");
  const QString sign = gbp ? QStringLiteral("£") : QString();
  QVariantList rows;
  rows << detailRow(QStringLiteral("Payment Method"), detailMethod(t));
  if (!t.device.isEmpty()) rows << detailRow(QStringLiteral("Device / Register"), t.device);
  if (!t.staff.isEmpty()) rows << detailRow(QStringLiteral("Staff"), t.staff);
  if (!t.orders.isEmpty()) rows << detailRow(QStringLiteral("Order Reference(s)"), t.orders.join(QStringLiteral(", ")));
  if (!t.providerRef.isEmpty()) rows << detailRow(QStringLiteral("Transaction Ref"), t.providerRef);
  if (!t.zettleRef.isEmpty()) rows << detailRow(QStringLiteral("Zettle Ref"), t.zettleRef);
  // Here the time is that of the last print, while the row in the list shows the first.
  rows << detailRow(QStringLiteral("Receipts"),
                    t.receipts.isEmpty() ? QStringLiteral("No receipt printed yet")
                                         : QStringLiteral("Printed ") + QString::number(t.receipts.size()) +
                                               QStringLiteral(" time(s) · Last at ") + hm(t.receipts.last()));
  QVariantList orders;
  for (const Order& o : ordersOfPayment(t, orders_, true)) {
    QVariantList items;
    for (const OrderItem& i : o.items)
      items << QVariantMap{{QStringLiteral("text"), QString::number(i.quantity) + QStringLiteral("× ") + i.name},
                           {QStringLiteral("money"), sign + format::decimals2(i.subtotal)}};
    const QString note = o.note.value_or(QString()).trimmed();
    orders << QVariantMap{{QStringLiteral("title"), QStringLiteral("Order #") + o.orderNumber + QStringLiteral(" · ") +
                                                        order_models::orderPlace(o)},
                          {QStringLiteral("items"), items},
                          {QStringLiteral("note"), note.isEmpty() ? QString() : QStringLiteral("Note: \"") + note + QLatin1Char('"')}};
  }
  // Free comes before refunded, and badgeRed follows the same rule, so a free payment never has a
  // red badge.
  QString badge = QStringLiteral("PAID");
  if (t.isFree())
    badge = QStringLiteral("FREE — LOYALTY REWARD");
  else if (refunded)
    badge = QStringLiteral("REFUNDED ") + sign + format::decimals2(t.refunded + extra);
  return {{QStringLiteral("id"), t.id},
          {QStringLiteral("title"), t.label.isEmpty() ? QStringLiteral("Payment Details") : t.label},
          {QStringLiteral("when"), t.at ? t.at->toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') + hm(t.at) : QString()},
          {QStringLiteral("amount"), sign + format::decimals2(t.amount)},
          {QStringLiteral("badge"), badge},
          {QStringLiteral("badgeRed"), !t.isFree() && refunded},
          {QStringLiteral("rows"), rows},
          {QStringLiteral("orders"), orders},
          {QStringLiteral("refundCard"), t.isDojo() && !t.isFree() && !refunded && s_.refund != nullptr && s_.book != nullptr}};
}

// Returns at once while the print goes on by itself; what escapes printNow() ends up in the log.
void HubPayments::print(const QString& id) {
  runDetached(printNow(id), QPointer<DevLog>(&s_.log), kHub, QStringLiteral("printing a payment's receipt"),
              LogLevel::warn);
}

QCoro::Task<> HubPayments::printNow(QString id) {
  if (!printingId_.isEmpty() || !s_.print) co_return;
  const Taking* found = find(id);
  if (!found) co_return;
  // The print is waited for, and an answer from the hub may replace takings_ meanwhile, so a copy
  // is used from here on.
  const Taking taking = *found;
  // Set before the first wait, so a second tap finds it filled and stops at the check above. The
  // rebuild turns off the print button on each row.
  printingId_ = id;
  rebuild();
  QString failure;
  try {
    co_await scope_(s_.print(taking));
  } catch (const std::exception& e) {
    failure = failureText(e);
  }
  // Reached after a failure too, since the exception is caught above; otherwise the buttons would
  // stay off. The notice is sent once the rows are usable again.
  printingId_.clear();
  rebuild();
  const QString said = QStringLiteral("Could not print: ") + failure;
  if (!failure.isEmpty()) Q_EMIT notice(said);
}

void HubPayments::refund(const QString& id) {
  runDetached(refundNow(id), QPointer<DevLog>(&s_.log), QStringLiteral("pay"), QStringLiteral("refunding a payment"),
              LogLevel::warn);
}

// The conditions are checked again here, because the payment or the book may have changed since
// the row was drawn. Only Dojo payments that are not free go on.
QCoro::Task<> HubPayments::refundNow(QString id) {
  if (refunding() || !s_.refund || !s_.book) co_return;
  const Taking* found = find(id);
  if (!found || !found->isDojo() || found->isFree()) co_return;
  const double left = found->remaining(unshown(*found));
  // Amounts are doubles, so a payment given back in full may leave a trace such as 0.003, which
  // counts as nothing left. A single penny, 0.01, still passes.
  if (left <= 0.004) co_return;
  // Everything needed is copied out before the wait, and the pointer into the list is not used
  // after it.
  refunds::HubPaymentRefund p;
  p.paymentId = found->id;
  p.providerRef = found->providerRef;
  p.label = found->label;
  p.orders = found->orders;
  p.paidAt = found->at;
  p.refundable = left;
  p.amountText = money(left);
  p.by = deviceName();
  // Marks the row as "Refunding…" and makes refunding() true, which holds back other refunds until
  // it is cleared below.
  refundingId_ = id;
  rebuild();
  try {
    // The refund itself runs to its end whatever happens to this view; this view goes on only while it is shown.
    co_await scope_(s_.refund(std::move(p)));
  } catch (const std::exception& e) {
    // A failure is only logged at this point; the marker is then cleared as after a success, so
    // the payment can be tried again.
    s_.log.add(QStringLiteral("pay"), QStringLiteral("a card refund failed"), failureText(e), LogLevel::warn);
  }
  refundingId_.clear();
  rebuild();
}

}  // namespace tavrin::hubday
