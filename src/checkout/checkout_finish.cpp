// Ending a checkout: finishing the sale (the result, the day book row and the hub's takings through the sale book,
// the allowance and the loyalty earning), leaving a part-paid bill open, and reporting each share to the table and
// the hub as it is taken.

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "payments/hub_takings.h"
#include "payments/pending_recovery.h"
#include "payments/pending_takings.h"
#include "checkout/checkout_core.h"
#include "checkout/checkout_rules.h"
#include "checkout/sale_book.h"

#include <QRegularExpression>

#include <cmath>
#include <utility>

namespace tavrin::checkout {

namespace {

const QString kCash = QStringLiteral("cash");
const QString kCard = QStringLiteral("card");

Json nullOr(const std::optional<QString>& v) { return v ? Json(jr::ss(*v)) : Json(nullptr); }

QCoro::Task<> writeShare(CheckoutInputs::OnShare onShare, CheckoutInputs::Share share, PendingTakings* pending,
                         QStringList settled, QPointer<DevLog> log) {
  try {
    co_await onShare(share);
  } catch (const std::exception& e) {
    if (log)
      log->add(QStringLiteral("till"), QStringLiteral("Could not write a share to the table as it was taken"),
               QString::fromUtf8(e.what()), LogLevel::error);
    co_return;
  }
  // The table holds the share now: the card sale behind it is booked there.
  for (const QString& id : settled) co_await pending->drop(id);
}

}  // namespace

QList<Leg> Finisher::takenHere() const {
  const BillState& s = c_.bill.s;
  QList<Leg> taken = s.legs;
  for (int k : s.paidShares) {
    const auto a = s.shareAmounts.find(k);
    if (a == s.shareAmounts.end() || a->second <= 0.001) continue;
    const auto m = s.shareMethods.find(k);
    const auto t = s.shareTips.find(k);
    taken.push_back(Leg{a->second, m != s.shareMethods.end() ? m->second : kCash, t != s.shareTips.end() ? t->second : 0});
  }
  taken.append(s.plateLegs);
  if (taken.isEmpty()) {
    taken.push_back(Leg{std::max(c_.bill.grand() - c_.in.paidBefore, 0.0), s.byCard ? kCard : kCash, s.tipTaken});
    return taken;
  }
  // A tip no payment carries (change the guest left as a tip) goes with the last cash payment, else the last one.
  double carried = 0;
  for (const Leg& l : taken) carried += l.tip;
  if (const double loose = s.tipTaken - carried; loose > 0.004) {
    int at = int(taken.size()) - 1;
    for (int i = at; i >= 0; --i)
      if (taken[i].method == kCash) {
        at = i;
        break;
      }
    taken[at].tip += loose;
  }
  return taken;
}

Json Finisher::paymentsList() const {
  // A bill paid in part on an earlier visit: its row holds every payment of the bill, so that it adds up to its
  // total. Only the payments taken here are reported to the hub.
  Json list = Json::array();
  double earlier = 0;
  for (const EarlierPayment& p : c_.in.earlierPayments) {
    if (p.amount <= 0.001) continue;
    earlier += p.amount;
    list.push_back(Json{{"method", jr::ss(p.method.isEmpty() ? kCash : p.method)}, {"amount", p.amount}});
  }
  // Earlier payments the opener did not list: one entry for what was paid before.
  if (c_.in.paidBefore - earlier > 0.005)
    list.push_back(Json{{"method", jr::ss(kCash)}, {"amount", c_.in.paidBefore - earlier}});
  for (const Leg& l : takenHere()) list.push_back(Json{{"method", jr::ss(l.method)}, {"amount", l.amount}});
  return list;
}

Json Finisher::saleRow(const QDateTime& at, const Json& payments) const {
  const Bill& b = c_.bill;
  const QString table = c_.table();
  const bool eatIn = b.s.orderType == QLatin1String("eatin");
  Json row = Json::object();
  row["ref"] = jr::ss(c_.saleRef());
  row["at"] = jr::ss(at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
  row["openedAt"] = c_.in.openedAt
                       ? Json(jr::ss(c_.in.openedAt->toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))))
                       : Json(nullptr);
  row["orderNumber"] = nullOr(c_.in.orderNumber);
  row["orderType"] = jr::ss(b.s.orderType);
  row["table"] = eatIn && !table.isEmpty() ? Json(jr::ss(table)) : Json(nullptr);
  row["staff"] = nullOr(c_.in.servedBy);
  row["total"] = b.grand();
  row["service"] = b.serviceReported();
  row["discount"] = b.discountReported() - b.manualTotal();
  row["discountReason"] = nullOr(b.s.discountReason);
  row["tip"] = b.s.tipTaken;
  row["cashTaken"] = b.s.cashTaken;
  row["change"] = b.s.change;
  row["payments"] = payments;
  Json items = Json::array();
  for (const BillLine& l : c_.in.lines)
    items.push_back(Json{{"name", jr::ss(l.name)}, {"qty", l.qty}, {"subtotal", l.subtotal}});
  row["items"] = std::move(items);
  return row;
}

std::vector<Json> Finisher::hubPayments(const QList<Leg>& taken, const QString& at) const {
  const BillState& s = c_.bill.s;
  QList<ZettlePayment> readers = c_.readerPayments;
  QList<Leg> live = s.liveLegs;
  std::optional<QString> earlier = c_.earlierSale;
  const int count = int(taken.size());
  // Each payment carries the tip that was taken with it.
  const QString table = c_.table();
  const QString ref = c_.saleRef();
  std::vector<Json> out;
  for (int i = 0; i < count; ++i) {
    const Leg& p = taken[i];
    const QString method = p.method;
    const double tip = p.tip > 0.004 ? p.tip : 0;
    const double amount = p.amount + tip;
    const std::int64_t tipPence = pence(tip);
    bool reported = false;
    for (int l = 0; l < live.size(); ++l)
      if (live[l].method == method && std::fabs(live[l].amount - amount) <= 0.005) {
        live.removeAt(l);
        reported = true;
        break;
      }
    if (reported) continue;
    std::optional<ZettlePayment> reader;
    if (method == kCard && !readers.isEmpty()) {
      const std::int64_t want = pence(amount);
      int found = -1;
      for (int r = 0; r < readers.size() && found < 0; ++r)
        if (std::llabs(readers[r].amountMinor - want) <= 1) found = r;
      for (int r = 0; r < readers.size() && found < 0; ++r) {
        const std::int64_t d = readers[r].amountMinor - want;
        if (d >= -1 && d <= tipPence + 1) found = r;
      }
      if (found >= 0) {
        reader = readers.takeAt(found);
        if (c_.readerRefsBooked.contains(reader->reference)) continue;
      }
    }
    Json m = Json::object();
    m["id"] = jr::ss(ref + QLatin1Char('-') + QString::number(i));
    // The basket's earlier payment, which a crash cut off: under the recovery's id, so the hub holds it once.
    if (method == kCard && !reader && earlier && std::fabs(amount - c_.earlierAmount) <= 0.005) {
      m["id"] = jr::ss(PendingRecovery::terminalPaymentId(*earlier));
      earlier.reset();
    }
    m["at"] = jr::ss(at);
    m["amount"] = amount;
    m["method"] = jr::ss(method);
    if (tip > 0) m["tip"] = tip;
    if (reader) {
      m["provider"] = "zettle";
      m["zettleRef"] = jr::ss(reader->reference);
      m["card"] = jr::ss(reader->card);
    } else if (method == kCard && c_.readerPayments.isEmpty() && c_.providerRef && !c_.providerRef->isEmpty()) {
      m["provider"] = "dojo";
      m["providerRef"] = jr::ss(*c_.providerRef);
      if (c_.cardLabel && !c_.cardLabel->isEmpty()) m["card"] = jr::ss(*c_.cardLabel);
      if (c_.terminalReceipt && c_.terminalReceipt->is_array() && !c_.terminalReceipt->empty())
        m["receipt"] = *c_.terminalReceipt;
    }
    c_.addPaymentTail(m, table);
    out.push_back(std::move(m));
  }
  return out;
}

void Finisher::finish() {
  if (c_.finished || !*c_.alive) return;
  c_.finished = true;
  CheckoutResult r = c_.booked ? *std::exchange(c_.booked, std::nullopt) : book();
  keepSummarysChoices(r);
  c_.close(std::move(r));
}

void Finisher::keepSummarysChoices(CheckoutResult& r) const {
  // What the staff did on the summary goes with the result, booked ahead or not: the receipt asked for and the
  // papers printed meanwhile.
  r.printReceipt = c_.receiptAsked;
  r.papers = c_.bill.s.papers;
}

void Finisher::bookAhead(double change) {
  if (c_.finished || c_.booked || !*c_.alive) return;
  if (c_.bill.remainingBalance() > 0.005 || change > 0.004) return;
  c_.booked = book();
}

CheckoutResult Finisher::book() {
  const Bill& b = c_.bill;
  const QString table = c_.table();
  const bool partial = b.paidTotal() > 0.001 && b.remainingBalance() > 0.001;

  const QDateTime now = c_.sv.clock.now();
  const QList<Leg> taken = takenHere();
  CheckoutResult r;
  r.method = b.s.byCard ? kCard : kCash;
  r.service = b.serviceReported();
  r.orderType = b.s.orderType;
  if (b.s.orderType == QLatin1String("eatin") && !table.isEmpty()) r.tableNumber = table;
  r.discount = b.discountReported() - b.manualTotal();
  r.tip = b.s.tipTaken;
  r.discountReason = b.s.discountReason;
  r.partial = partial;
  r.partAmount = partial ? std::max(std::max(b.paidTotal() - c_.in.paidBefore, 0.0) - b.s.sharesTaken, 0.0) : 0;
  if (b.s.mode == QLatin1String("equal")) r.person = b.s.lastShare;
  r.providerRef = c_.providerRef;
  r.cashTaken = b.s.cashTaken;
  r.change = b.s.change;
  r.cardSlips = b.s.cardSlips;
  r.printReceipt = c_.receiptAsked;
  r.saleRef = c_.saleRef();
  r.papers = b.s.papers;
  r.taken = taken;
  r.tipWithShares = b.s.tipWithShares;

  FinishedSale sale;
  sale.ref = c_.saleRef();
  sale.atMs = now.toMSecsSinceEpoch();
  sale.row = saleRow(now, paymentsList());
  sale.hubPayments = hubPayments(taken, c_.utcNow());
  sale.pendingIds = c_.inFlight;
  c_.inFlight.clear();
  sale.cashTaken = b.s.cashTaken;
  sale.change = b.s.change;
  if (b.s.allowance && !partial) {
    static const QRegularExpression code(QStringLiteral("#([A-Z0-9]{10})"));
    const QRegularExpressionMatch m = code.match(b.s.allowance->reason);
    if (m.hasMatch()) sale.allowanceCode = m.captured(1);
  }
  if (c_.loyaltyCode && !partial && b.discountReported() - b.manualTotal() <= 0.004 && !b.s.discountReason) {
    LoyaltyEarn earn;
    earn.token = c_.device.deviceToken.value_or(QString());
    earn.code = *c_.loyaltyCode;
    earn.writeBase = c_.sv.device.writeBase();
    earn.staff = c_.staff();
    earn.currency = c_.in.currency;
    earn.amount = b.grand();
    sale.loyalty = earn;
  }

  // What the opener keeps with the sale goes to disk in the sale's own write, before the result is handed back.
  if (c_.in.rowsWithSale) {
    try {
      sale.rows = c_.in.rowsWithSale(r);
    } catch (const std::exception& e) {
      c_.sv.log.add(QStringLiteral("till"), QStringLiteral("What goes with the sale could not be made"),
                    QString::fromUtf8(e.what()), LogLevel::error);
    }
  }
  r.rowsKept = c_.sv.book.record(std::move(sale));
  return r;
}

void Finisher::popKeepOpen() {
  if (c_.finished || !*c_.alive) return;
  // A sale booked already (a card that settled the bill, its summary still showing) is no bill to keep open.
  if (c_.booked) {
    finish();
    return;
  }
  c_.finished = true;
  const Bill& b = c_.bill;
  const QString table = c_.table();
  CheckoutResult r;
  r.method = b.s.byCard ? kCard : kCash;
  r.service = b.serviceReported();
  r.orderType = b.s.orderType;
  if (b.s.orderType == QLatin1String("eatin") && !table.isEmpty()) r.tableNumber = table;
  r.discount = b.netDiscount();
  r.tip = b.s.tipTaken;
  r.discountReason = b.s.discountReason;
  r.partial = true;
  r.partAmount = std::max(b.takenHere() - b.s.sharesTaken, 0.0);
  r.cashTaken = b.s.cashTaken;
  r.change = b.s.change;
  r.cardSlips = b.s.cardSlips;
  r.saleRef = c_.saleRef();
  r.taken = takenHere();
  r.tipWithShares = b.s.tipWithShares;
  // The caller records the part payment with this result: the card sales behind it leave the pending file.
  for (const QString& id : c_.inFlight) c_.spawn(c_.sv.pending.drop(id), QStringLiteral("pending taking"));
  c_.inFlight.clear();
  c_.close(std::move(r));
}

void Finisher::shareTaken(const QString& method, double amount, std::optional<int> person,
                          const std::vector<int>& plates, double tip) {
  if (!c_.in.onShare) return;
  Bill& b = c_.bill;
  if (b.remainingBalance() <= 0.005) return;
  b.s.sharesTaken += amount;
  b.s.tipWithShares += tip;
  bool inRoomBook = false;
  if (method == kCard) {
    const std::int64_t want = pence(amount + tip);
    for (int i = int(c_.readerPayments.size()) - 1; i >= 0; --i) {
      const ZettlePayment& p = c_.readerPayments[i];
      if (!c_.readerRefsBooked.contains(p.reference) || c_.readerRefsShared.contains(p.reference)) continue;
      if (std::llabs(p.amountMinor - want) > 1) continue;
      c_.readerRefsShared.insert(p.reference);
      b.s.liveLegs.push_back(Leg{amount + tip, method});
      inRoomBook = true;
      break;
    }
  }
  if (!inRoomBook && c_.hubUp() && !c_.table().isEmpty()) {
    Json m = Json::object();
    m["id"] = jr::ss(c_.saleRef() + QStringLiteral("-live") + QString::number(b.s.liveLegs.size()));
    m["at"] = jr::ss(c_.utcNow());
    m["amount"] = amount + tip;
    m["method"] = jr::ss(method);
    if (tip > 0) m["tip"] = tip;
    c_.addPaymentTail(m, c_.table());
    if (!plates.empty()) m["plates"] = b.plateMaps(plates);
    if (c_.sv.hub.sendNow(m)) {
      b.s.liveLegs.push_back(Leg{amount + tip, method});
      inRoomBook = true;
    }
  }
  CheckoutInputs::Share share;
  share.amount = amount;
  share.method = method;
  share.person = person;
  share.serviceShare = b.serviceApplies() && b.eatInSubtotal() > 0.001 ? b.s.serviceRate / 100.0 : 0;
  share.serviceWaived = b.serviceWaivedSoFar();
  share.inRoomBook = inRoomBook;
  share.tip = tip;
  const QStringList settled = c_.inFlight;
  c_.inFlight.clear();
  c_.spawn(writeShare(c_.in.onShare, share, &c_.sv.pending, settled, QPointer<DevLog>(&c_.sv.log)),
           QStringLiteral("table share"));
}

}  // namespace tavrin::checkout
