// Money off the bill and the service switch: the discount sheet and its questions, scans of loyalty cards and
// partner passes, service on and off for the bill, a guest or a seat, today's partner allowance, and the discount
// that stays on a table between visits.

#include "core/domain/scan_codes.h"
#include "core/platform/dev_log.h"
#include <qcoro/qcorotimer.h>
#include "checkout/checkout_core.h"
#include "checkout/checkout_rules.h"

#include <QRegularExpression>

#include <chrono>
#include <cmath>

namespace tavrin::checkout {

namespace {

// The sheet answers with an index into this list, and the text picked becomes the discount's name.
// A reason carries no rate, so askAmount() has to follow.
const QStringList kReasons{QStringLiteral("Family"),       QStringLiteral("Staff"),
                           QStringLiteral("Neighbour"),    QStringLiteral("Manager comp"),
                           QStringLiteral("Made good — our mistake"), QStringLiteral("Other")};

const QString kAllowanceOn =
    QStringLiteral("Today's allowance is on this bill. Take it off first to give a different discount.");
const QString kSeatNoAllowance =
    QStringLiteral("By person does not carry today's allowance. Use Whole bill, Split or By item.");

}  // namespace

// Runs up to three questions in turn: why, on which items, and how much. The bill is changed only
// after the last one, so dismissing a question leaves it as it was.
QCoro::Task<> Discounts::applyDiscount() {
  if (c_.bill.s.allowance) {
    c_.say(kAllowanceOn);
    co_return;
  }
  // A copy, so the index that comes back still points into the list that was shown, even if the
  // device's rules change while the sheet is open.
  std::vector<DiscountRule> rules = c_.device.discountRules;
  std::vector<DiscountRule> vip;
  // Each partner becomes a rule without categories, so both kinds go through the same code below.
  for (const VenuePartner& p : c_.venuePartners) vip.push_back(DiscountRule{p.name + QStringLiteral(" VIP"), p.percent, {}, {}});
  QVariantList ruleLabels, vipLabels;
  for (const DiscountRule& r : rules) ruleLabels << r.label();
  for (const DiscountRule& r : vip) vipLabels << r.label();
  Question sheet{QStringLiteral("discount"),
                 {{"title", QStringLiteral("Why the discount?")},
                  {"rules", ruleLabels},
                  {"vipHeading", QStringLiteral("VIP Partner Passes (Apple / Google Wallet)")},
                  {"vip", vipLabels},
                  {"reasons", QVariant(kReasons)}}};
  const std::optional<QVariant> picked = co_await c_.scope(c_.ask.ask(std::move(sheet)));
  if (!picked) co_return;
  const QVariantMap choice = picked->toMap();
  const QString kind = choice.value(QStringLiteral("kind")).toString();
  const int index = choice.value(QStringLiteral("index")).toInt();
  if (kind == QLatin1String("scan")) {
    if (!c_.sv.pages) co_return;
    const std::optional<QString> code = co_await c_.scope(c_.sv.pages->scanWithCamera());
    if (!code || code->isEmpty()) co_return;
    // A scanned code takes over from here: onBarcodeScanned() puts on its own discount and does
    // its own logging and saving.
    co_await onBarcodeScanned(*code);
    co_return;
  }
  std::optional<DiscountRule> rule;
  QString name;
  if (kind == QLatin1String("rule") && index >= 0 && index < int(rules.size())) {
    rule = rules[std::size_t(index)];
  } else if (kind == QLatin1String("vip") && index >= 0 && index < int(vip.size())) {
    rule = vip[std::size_t(index)];
  } else if (kind == QLatin1String("reason") && index >= 0 && index < kReasons.size()) {
    name = kReasons[index];
  } else {
    // An unknown kind or an index outside its list ends here without touching the bill.
    co_return;
  }
  if (rule) name = rule->name;
  // Copied before the next questions, so ticks changed while they are open do not alter which
  // units get the discount.
  const std::vector<int> ticked = c_.bill.s.tickedUnits;
  bool onlyTicked = false;
  if (c_.bill.s.mode == QLatin1String("item") && !ticked.empty()) {
    const int n = int(ticked.size());
    Question scope{QStringLiteral("discountScope"),
                   {{"title", name + QStringLiteral(" discount on…")},
                    {"only", QStringLiteral("Only the %1 ticked %2").arg(n).arg(n == 1 ? QStringLiteral("item")
                                                                                         : QStringLiteral("items"))},
                    {"whole", QStringLiteral("The whole table")}}};
    const std::optional<QVariant> where = co_await c_.scope(c_.ask.ask(std::move(scope)));
    if (!where) co_return;
    // Any answer other than "only" means the whole table.
    onlyTicked = where->toString() == QLatin1String("only");
  }
  // Exactly one of these is set from here on: a rule always brings a percentage, while a typed
  // reason brings either a percentage or a sum.
  std::optional<double> pct;
  std::optional<double> amount;
  if (rule) {
    pct = rule->percent;
  } else {
    const std::optional<std::pair<double, bool>> asked = co_await c_.scope(askAmount(name));
    if (!asked) co_return;
    if (asked->second)
      pct = asked->first;
    else
      amount = asked->first;
  }
  Bill& b = c_.bill;
  // Measured after the last question, so the difference taken later is what this discount alone
  // changed: from 5.00 to 8.00 is logged as 3.00.
  const double before = b.discount();
  const QStringList cats = rule ? rule->categories : QStringList();
  if (onlyTicked) {
    b.offUnits(ticked, amount, cats, pct);
  } else if (amount) {
    // A sum for the whole bill goes only on plates not yet paid.
    b.offUnits(b.unpaidPlates(), amount);
  } else {
    // A whole-bill percentage is stored as a rate and replaces any earlier one. Only a device rule
    // limits it to categories.
    b.s.percentOff = PercentOff{kind == QLatin1String("rule") ? cats : QStringList(), *pct, name};
  }
  b.s.discountReason = name;
  c_.changed();
  // A discount on ticked items belongs to this payment, so it is not sent to be kept on the table.
  if (!onlyTicked) keepTableDiscount();
  const double off = round2(b.discount() - before);
  const QString who = c_.staff().isEmpty() ? QStringLiteral("the till") : c_.staff();
  c_.log(c_.m(off) + QStringLiteral(" discount (") + name + (onlyTicked ? QStringLiteral(", ticked items") : QString()) +
             QStringLiteral(") — to pay ") + c_.m(b.remainingBalance()),
         QStringLiteral("given by ") + who + QStringLiteral(" · ") +
             (pct ? percentText(*pct) + QStringLiteral("%") : c_.m(amount.value_or(0))));
  if (off > 0.004)
    c_.say(c_.m(off) + QStringLiteral(" discount applied — to pay ") + c_.m(b.remainingBalance()));
  else
    c_.say(QStringLiteral("Nothing on this bill is covered by ") + name);
}

// Returns the number and whether it is a percentage. A dismissed question, text that does not
// parse, zero, a negative number or a percentage above 100 all give nothing; 100 itself is
// accepted, and a sum has no upper limit here. The name is taken by value because the coroutine
// may outlive the caller's string.
QCoro::Task<std::optional<std::pair<double, bool>>> Discounts::askAmount(QString name) {
  Question q{QStringLiteral("discountAmount"), {{"title", name + QStringLiteral(" discount")}}};
  const std::optional<QVariant> answer = co_await c_.ask.ask(std::move(q));
  if (!answer) co_return std::nullopt;
  const QVariantMap m = answer->toMap();
  const std::optional<double> v = parseAmount(m.value(QStringLiteral("text")).toString());
  const bool percent = m.value(QStringLiteral("percent")).toBool();
  if (!v || *v <= 0 || (percent && *v > 100)) co_return std::nullopt;
  co_return std::make_pair(*v, percent);
}

// Tries the text as a partner pass first and as a loyalty card second; text that is neither is
// ignored without a message. A pass then gives either a daily allowance or a percentage, never
// both.
QCoro::Task<> Discounts::onBarcodeScanned(QString raw) {
  // A scan is capped before it goes anywhere.
  const QString text = raw.left(kScanBufferMax);
  const QString host = c_.sv.partnerLinkHost ? c_.sv.partnerLinkHost() : PartnerScan::kDefaultLinkHost;
  const std::optional<PartnerScan> pass = partnerScanOf(text, host);
  Bill& b = c_.bill;
  if (!pass) {
    if (!loyaltyScanOf(text)) co_return;
    // A reason alone is enough to refuse the stamp, even when the discount comes to nothing. A
    // loyalty code added earlier is dropped too.
    if (b.discount() > 0.004 || b.s.discountReason) {
      c_.loyaltyCode.reset();
      c_.say(QStringLiteral("Discount active: Loyalty stamp cannot be earned on discounted orders."));
    } else {
      c_.loyaltyCode = text.trimmed();
      c_.say(QStringLiteral("Loyalty card added: the stamp and points go on when the bill is paid."));
    }
    c_.changed();
    co_return;
  }
  if (!pass->code) {
    c_.say(QStringLiteral("This pass does not name its holder. Ask them to take their own pass from the partner page."));
    co_return;
  }
  if (!c_.sv.partners) {
    c_.say(QStringLiteral("The pass could not be checked."));
    co_return;
  }
  // The bill can change while the check is under way, so its state is read after this point and
  // not before.
  const PartnerVerification checked = co_await c_.scope(c_.sv.partners->verify(c_.device.deviceToken, text));
  if (!checked.member) {
    c_.say(checked.error.value_or(QStringLiteral("The pass could not be checked.")));
    co_return;
  }
  const PartnerMember member = *checked.member;
  if (!partnerGivesSomething(member)) {
    c_.say(member.partnerName + QStringLiteral(" — ") + member.name +
           QStringLiteral(": this pass has no discount on it here."));
    co_return;
  }
  // A pass with a daily amount takes the allowance route, and its percentage is not put on the
  // bill.
  if (member.dailyAmount > 0.004) {
    bool spent = false;
    if (c_.sv.allowances) {
      const bool answer = co_await c_.scope(c_.sv.allowances->spentHereToday(member.code));
      spent = answer;
    }
    if (spent) {
      c_.say(QStringLiteral("Today's allowance on this pass has already been used. It is back tomorrow."));
      co_return;
    }
    applyAllowance(member);
    co_return;
  }
  // Only the percentage route needs this check here; applyAllowance() makes its own.
  if (b.s.allowance) {
    c_.say(kAllowanceOn);
    co_return;
  }
  const double before = b.discount();
  const QString reason = partnerReason(member);
  // Replaces any whole-bill percentage already there, so two passes do not add up.
  b.s.percentOff = PercentOff{{}, member.percent, reason};
  b.s.discountReason = reason;
  c_.changed();
  keepTableDiscount();
  const double off = round2(b.discount() - before);
  c_.log(c_.m(off) + QStringLiteral(" partner discount (") + member.partnerName + QStringLiteral(", ") + member.code +
         QStringLiteral(") — to pay ") + c_.m(b.remainingBalance()));
  if (off > 0.004)
    c_.say(member.partnerName + QStringLiteral(" — ") + member.name + QStringLiteral(": ") +
           wholePercent(member.percent) + QStringLiteral("% off, to pay ") + c_.m(b.remainingBalance()));
  else
    c_.say(member.partnerName + QStringLiteral(" — ") + member.name + QStringLiteral(" applied"));
}

// Switches service for one of three targets: a guest of an equal split, a seat, or the whole bill.
// A guest whose share is paid, or who has no service to waive, falls through to the whole-bill
// switch.
void Discounts::toggleService() {
  Bill& b = c_.bill;
  BillState& s = b.s;
  // The same field holds a guest or a seat, and the mode decides which, so at most one of these
  // two is set.
  const std::optional<int> seat = s.mode == QLatin1String("seat") ? s.guest : std::nullopt;
  const std::optional<int> guest = s.mode == QLatin1String("equal") ? s.guest : std::nullopt;
  if (s.serviceRate <= 0) {
    c_.say(QStringLiteral("This venue does not charge service on this door."));
    return;
  }
  if (guest && b.serviceApplies() && !b.shareIsPaid(*guest)) {
    // Being in the set means the person pays no service, so putting it back erases the entry.
    const bool was = s.waivedGuests.count(*guest) > 0;
    if (was)
      s.waivedGuests.erase(*guest);
    else
      s.waivedGuests.insert(*guest);
    c_.changed();
    // Guests of an equal split count from 0, so guest 0 is shown as person 1. Seats further down
    // are shown with their own number.
    const QString g = QString::number(*guest + 1);
    c_.log((was ? QStringLiteral("Put service back on person ") : QStringLiteral("Took service off person ")) + g +
               QStringLiteral(" of ") + QString::number(s.people),
           std::nullopt, 1);
    c_.say((was ? QStringLiteral("Service back on person ") : QStringLiteral("Service off person ")) + g +
           QStringLiteral(" — ") + c_.m(b.equalDue(*guest)));
    return;
  }
  if (!seat) {
    if (s.orderType != QLatin1String("eatin")) {
      c_.say(QStringLiteral("Service is only charged on eat-in."));
      return;
    }
    // Logged before the switch, so the text is chosen from the old state; the message to staff
    // comes after it and reads the new one.
    c_.log(s.serviceOn ? QStringLiteral("Took the service charge off this bill")
                       : QStringLiteral("Put the service charge back on this bill"),
           std::nullopt, 1);
    s.serviceOn = !s.serviceOn;
    c_.changed();
    if (s.serviceOn)
      c_.say(QStringLiteral("Service ") + wholePercent(s.serviceRate) + QStringLiteral("% added — ") +
             c_.m(b.serviceCharge()));
    else
      c_.say(QStringLiteral("Service charge taken off this bill"));
    return;
  }
  const bool was = s.waivedSeats.count(*seat) > 0;
  if (was)
    s.waivedSeats.erase(*seat);
  else
    s.waivedSeats.insert(*seat);
  c_.changed();
  const QString n = QString::number(*seat);
  c_.log((was ? QStringLiteral("Put service back on person ") : QStringLiteral("Took service off person ")) + n,
         std::nullopt, 1);
  if (was)
    c_.say(QStringLiteral("Service back on person ") + n + QStringLiteral(" — ") + c_.m(b.seatService(*seat)));
  else
    c_.say(QStringLiteral("Service off person ") + n);
}

// Puts a pass's daily amount on the unpaid plates. All refusals come before the first change, so a
// refused pass leaves the bill untouched.
void Discounts::applyAllowance(const PartnerMember& member) {
  Bill& b = c_.bill;
  BillState& s = b.s;
  if (s.mode == QLatin1String("seat")) {
    c_.say(kSeatNoAllowance);
    return;
  }
  std::optional<QString> label;
  // A percentage on the bill counts as a discount even when it takes nothing off, and its reason
  // is handed on for the refusal text.
  if (b.discount() > 0.004 || s.percentOff) label = s.discountReason.value_or(QStringLiteral("Discount"));
  if (const std::optional<QString> refusal = allowanceRefusal(s.allowance.has_value(), label)) {
    c_.say(*refusal);
    return;
  }
  const std::vector<int> open = b.unpaidPlates();
  double remaining = 0;
  // Only what is still owed on unpaid plates can carry the allowance: plates of 12.00 and 8.00
  // with nothing off them leave 20.00.
  for (int k : open) remaining += b.unitSub(k) - b.unitOff(k);
  const double off = allowanceOff(remaining, member.dailyAmount);
  if (off <= 0.004) {
    c_.say(QStringLiteral("Nothing left on this bill for ") + member.partnerName + QLatin1Char('.'));
    return;
  }
  const QString reason = partnerReason(member);
  const double before = b.discount();
  b.offUnits(open, off);
  s.allowance = AllowanceOff{member.dailyAmount, reason};
  // Remembers which units were already paid when the allowance went on.
  s.allowanceBase = s.paidUnits;
  s.discountReason = reason;
  c_.changed();
  keepTableDiscount();
  // The log and the message use what the bill's discount really moved by, not the sum that was
  // asked for.
  const double taken = double(pence(b.discount() - before)) / 100.0;
  c_.log(c_.m(taken) + QStringLiteral(" partner allowance (") + member.partnerName + QStringLiteral(", ") +
         member.code + QStringLiteral(") — to pay ") + c_.m(b.remainingBalance()));
  c_.say(member.partnerName + QStringLiteral(" — ") + member.name + QStringLiteral(": ") + allowancePounds(taken) +
         QStringLiteral(" off today, to pay ") + c_.m(b.remainingBalance()));
}

// Must run after the bill has changed, since it takes a snapshot of the discount as it now stands.
// The write runs in the background, and the new number marks any earlier one still retrying as out
// of date.
void Discounts::keepTableDiscount() {
  if (!c_.in.onKeepDiscount) return;
  const int seq = ++c_.keepSeq;
  const std::optional<Json> map = c_.bill.tableDiscountNow();
  c_.spawn(keepOnHub(c_.in.onKeepDiscount, map, seq, c_.bill.s.allowance.has_value()),
           QStringLiteral("table discount"));
}

// Everything is taken by value, because the write goes on after keepTableDiscount() has returned.
QCoro::Task<> Discounts::keepOnHub(CheckoutInputs::OnKeepDiscount write, std::optional<Json> map, int seq,
                                   bool allowance) {
  // An allowance gets three tries and a warning to staff if they all fail; any other discount gets
  // one try and only a log entry.
  const int tries = allowance ? 3 : 1;
  DevLog& log = c_.sv.log;
  const int unit = c_.sv.timings.keepRetryUnitMs;
  for (int i = 1;; ++i) {
    // Carries the error text out of the handler, because C++ does not allow co_await inside a
    // catch block and the retry has to wait.
    QString failure;
    try {
      co_await c_.scope(write(map));
      co_return;
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
    // A newer save has started and carries the later state, so this one stops quietly. Retrying
    // could put the old discount back over the new one.
    if (seq != c_.keepSeq) co_return;
    if (i >= tries) {
      log.add(QStringLiteral("till"), QStringLiteral("Could not keep the table discount on the hub"), failure,
              LogLevel::warn);
      if (allowance)
        c_.say(QStringLiteral("The hub did not take what is left of today's allowance. Check the table discount "
                              "before the table is paid again."));
      co_return;
    }
    // The wait grows with each failure: with a unit of 500 ms it is 1000 ms after the first and
    // 2000 ms after the second. The third failure gives up above.
    co_await c_.scope(QCoro::sleepFor(std::chrono::milliseconds(2 * i * unit)));
    // Checked again because a newer save may have started during the wait.
    if (seq != c_.keepSeq) co_return;
  }
}

// Takes off every kind of discount at once, unless part of an allowance has already gone towards a
// payment.
void Discounts::clearDiscount() {
  Bill& b = c_.bill;
  if (b.s.allowance && b.allowanceUsed() > 0.004) {
    c_.say(QStringLiteral("Part of today's allowance is already paid on this bill. It cannot be taken off now."));
    return;
  }
  // Reason and amount are read before the fields are cleared, because the log entry below still
  // needs them.
  const QString was = b.s.discountReason.value_or(QStringLiteral("Discount"));
  const double off = b.discount();
  b.s.lineOff.clear();
  b.s.percentOff.reset();
  b.s.allowance.reset();
  b.s.discountReason.reset();
  c_.changed();
  c_.log(QStringLiteral("Took the discount off this bill"),
         was + QStringLiteral(" · ") + c_.m(off) + QStringLiteral(" · by ") +
             (c_.staff().isEmpty() ? QStringLiteral("the till") : c_.staff()));
  // Passes the cleared state on, so the table does not keep the old discount for its next visit.
  // With the allowance gone, this write gets a single try.
  keepTableDiscount();
}

}  // namespace tavrin::checkout
