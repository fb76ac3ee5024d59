/*
 * Works out the figures of a checkout from the bill's lines, the opener's terms and the public
 * state `s`. The constructor breaks the lines into plates, whose positions are the plate keys used
 * in the state, so neither lines nor plates change afterwards. Discounts are worked out per line,
 * then shared down to plates or across seats; service is charged on what is left, and the grand
 * total and the balance build on both. The split bank moves shares into `legs` when the mode or
 * people count changes, and back when the same split returns.
 */
#include "checkout/bill.h"

#include "checkout/checkout_rules.h"
#include "services/partner_passes.h"

#include <algorithm>
#include <cmath>

namespace tavrin::checkout {

namespace {

double notBelow0(double x) { return x < 0 ? 0 : x; }

bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

double valueOr0(const std::map<int, double>& m, int key) {
  const auto it = m.find(key);
  return it == m.end() ? 0 : it->second;
}

double sumOf(const QList<Leg>& legs) {
  double sum = 0;
  for (const Leg& l : legs) sum += l.amount;
  return sum;
}

}  // namespace

Bill::Bill(QList<BillLine> lines, BillTerms terms, NamesOf names)
    : lines_(std::move(lines)), terms_(terms), names_(std::move(names)) {
  for (int i = 0; i < lines_.size(); ++i) {
    // A quantity of 0 or less still gives one plate. Lines with quantities 2 and 1 give plates 0
    // and 1 for the first line and plate 2 for the second.
    const int q = std::max(lines_[i].qty, 1);
    for (int j = 0; j < q; ++j) units_.push_back(Plate{i, j});
  }
}

// --- plates and lines ----------------------------------------------------------------------------------------------

double Bill::unitSub(int k) const {
  if (k < 0 || k >= int(units_.size())) return 0;
  const Plate& p = units_[std::size_t(k)];
  const BillLine& line = lines_[p.line];
  // The line is divided in whole pence and its last unit takes what the division leaves, so the
  // plates add up to the line: 10.00 over 3 units gives 3.33, 3.33 and 3.34.
  const std::int64_t c = pence(line.subtotal);
  const std::int64_t q = std::max(line.qty, 1);
  const std::int64_t d = c / q;
  const std::int64_t mine = p.unit == q - 1 ? c - d * (q - 1) : d;
  return double(mine) / 100.0;
}

double Bill::subtotal() const {
  double sum = 0;
  for (const BillLine& l : lines_) sum += l.subtotal;
  return sum;
}

double Bill::eatInSubtotal() const {
  double e = 0;
  for (const BillLine& l : lines_)
    if (l.eatIn) e += l.subtotal;
  // The discount covers the whole bill, so the eat-in part bears it in proportion: with 30 of 40
  // eaten in and 4 off, it bears 3 and 27 remains. A bill worth nothing skips the division.
  const double sub = subtotal();
  const double share = sub >= 0.001 ? e / sub : 0;
  return notBelow0(e - discount() * share);
}

std::map<int, std::vector<int>> Bill::seats() const {
  std::map<int, std::vector<int>> out;
  for (int i = 0; i < lines_.size(); ++i) out[lines_[i].seat].push_back(i);
  return out;
}

// Seat 0 holds the shared lines and is not a person. The order of the map makes the seat numbers
// come out ascending.
std::vector<int> Bill::seatPeople() const {
  std::vector<int> out;
  for (const auto& [seat, idx] : seats())
    if (seat > 0) out.push_back(seat);
  return out;
}

std::optional<int> Bill::plateOf(int line, int unit) const {
  for (int k = 0; k < int(units_.size()); ++k)
    if (units_[std::size_t(k)].line == line && units_[std::size_t(k)].unit == unit) return k;
  return std::nullopt;
}

QSet<QString> Bill::namesOf(int line) const {
  if (auto it = catNames_.constFind(line); it != catNames_.cend()) return *it;
  QSet<QString> names;
  if (names_ && line >= 0 && line < lines_.size()) {
    try {
      for (const QString& n : names_(lines_[line].name)) names.insert(n.toLower());
    } catch (const std::exception&) {
      names.clear();
    }
  }
  // An empty result is kept too, also after a failed lookup, so the line is not looked up again
  // and falls under no named category for the life of this bill.
  catNames_.insert(line, names);
  return names;
}

// --- discount ------------------------------------------------------------------------------------------------------

bool Bill::covers(const QStringList& categories, int line) const {
  if (categories.isEmpty()) return true;
  const QSet<QString> names = namesOf(line);
  for (const QString& c : categories)
    if (names.contains(c.toLower())) return true;
  return false;
}

// The percentage and the amounts already taken off add up but stop at the line's price: 10% and
// 19.00 off a line of 20.00 make 20.00, not 21.00.
double Bill::offOf(int i) const {
  if (i < 0 || i >= lines_.size()) return 0;
  const double sub = lines_[i].subtotal;
  double pct = 0;
  if (s.percentOff && covers(s.percentOff->categories, i)) pct = sub * s.percentOff->pct / 100.0;
  return std::min(sub, pct + valueOr0(s.lineOff, i));
}

double Bill::unitOff(int k) const {
  if (k < 0 || k >= int(units_.size())) return 0;
  const int line = units_[std::size_t(k)].line;
  const double sub = lines_[line].subtotal;
  if (sub <= 0.0001) return 0;
  // The plate bears the line's discount by its share of the price: 3.00 off a line of two 6.00
  // plates is 1.50 each. The check above keeps free lines out of the division.
  return offOf(line) * unitSub(k) / sub;
}

double Bill::discount() const {
  double sum = 0;
  for (int i = 0; i < lines_.size(); ++i) sum += offOf(i);
  return round2(sum);
}

double Bill::seatDiscount(int seat) const {
  const auto all = seats();
  double off = valueOr0(s.seatOff, seat);
  if (const auto it = all.find(seat); it != all.end() && seat > 0)
    for (int i : it->second) off += offOf(i);
  const std::size_t people = seatPeople().size();
  // Each person bears an equal part of the discount on the shared lines, just as `seatFood` gives
  // each an equal part of their price. Both must divide by the same count.
  if (people > 0 && seat > 0)
    if (const auto shared = all.find(0); shared != all.end())
      for (int i : shared->second) off += offOf(i) / double(people);
  return off;
}

double Bill::discountReported() const {
  if (bySeat()) {
    double sum = 0;
    // A seat's discount counts only up to its food, because `seatDue` does not let the food part
    // fall below 0.
    for (int seat : seatPeople()) sum += std::min(seatDiscount(seat), seatFood(seat));
    return sum;
  }
  return discount();
}

// Hand-priced extras raise the bill, so they are set against the discount; the result is negative
// when they exceed it.
double Bill::netDiscount() const { return discountReported() - manualTotal(); }

// --- service -------------------------------------------------------------------------------------------------------

bool Bill::serviceApplies() const { return s.orderType == QLatin1String("eatin") && s.serviceOn; }

double Bill::serviceCharge() const {
  if (!serviceApplies()) return 0;
  // The rate applies to eat-in food after discount, and service waived before this checkout comes
  // off: 12.5% of 80 is 10, less 4 waived leaves 6.
  return notBelow0(eatInSubtotal() * s.serviceRate / 100.0 - terms_.serviceWaived);
}

double Bill::equalSvcEach() const {
  if (s.mode == QLatin1String("equal") && serviceApplies() && s.people > 0) return serviceCharge() / s.people;
  return 0;
}

int Bill::equalWaived() const {
  int n = 0;
  // Guests at or beyond the present people count are skipped, so a waiver left from a larger split
  // takes nothing off.
  for (int g : s.waivedGuests)
    if (g < s.people) ++n;
  return n;
}

double Bill::equalSvcOff() const { return equalSvcEach() * equalWaived(); }

double Bill::svcOff() const {
  // Waivers banked by `bankSplit` count in whatever mode is on; those of the present guests count
  // only in the equal split.
  return (s.mode == QLatin1String("equal") ? equalSvcEach() * equalWaived() : 0) + s.waivedBanked;
}

double Bill::seatService(int seat) const {
  if (!serviceApplies()) return 0;
  if (s.waivedSeats.count(seat)) return 0;
  return notBelow0(seatFood(seat) - seatDiscount(seat)) * s.serviceRate / 100.0;
}

double Bill::serviceReported() const {
  if (bySeat()) {
    double sum = 0;
    for (int seat : seatPeople()) sum += seatService(seat);
    return sum;
  }
  return serviceCharge() - svcOff();
}

double Bill::serviceWaivedSoFar() const {
  if (!serviceApplies()) return 0;
  // Measured from the full charge before any waiver, so outside the by-person split it includes
  // what the terms say was waived earlier.
  return notBelow0(eatInSubtotal() * s.serviceRate / 100.0 - serviceReported());
}

std::optional<int> Bill::serviceGuest() const {
  // A share already paid can no longer have its service changed, so no guest is given for it.
  if (!s.guest || shareIsPaid(*s.guest)) return std::nullopt;
  const int g = *s.guest;
  if (s.mode == QLatin1String("equal") && g < s.people) return g;
  if (s.mode == QLatin1String("seat") && contains(seatPeople(), g)) return g;
  return std::nullopt;
}

// --- totals --------------------------------------------------------------------------------------------------------

double Bill::manualTotal() const {
  double sum = 0;
  for (const auto& [line, amount] : s.extras) sum += amount;
  return sum;
}

double Bill::grand() const {
  double g;
  // The by-person total is the sum of the seats' dues, which already hold their discount and
  // service. With no numbered seat the mode falls back to the ordinary sum. Extras go on top in
  // both cases.
  if (s.mode == QLatin1String("seat") && !seatPeople().empty())
    g = seatGrand();
  else
    g = notBelow0(subtotal() - discount()) + serviceCharge() - svcOff();
  return g + manualTotal();
}

double Bill::factor() const {
  const double sub = subtotal();
  return sub >= 0.001 ? grand() / sub : 1;
}

double Bill::vatLine() const {
  if (!terms_.vatRegistered || s.orderType != QLatin1String("eatin")) return 0;
  const double g = grand();
  // The total already contains the VAT, so it is taken out rather than added: 120 at 20% holds 120
  // - 120 / 1.2 = 20.
  return round2(g - g / (1 + terms_.vatRate / 100.0));
}

// --- paid and due --------------------------------------------------------------------------------------------------

double Bill::paidTotal() const {
  double part = 0;
  if (s.mode == QLatin1String("equal")) {
    for (int g : s.paidShares) {
      const auto it = s.shareAmounts.find(g);
      // A paid guest with no recorded amount counts at the share due. `equalDue` rests on
      // `splittableGrand`, which must not call `paidTotal`, or the two would call each other
      // without end.
      part += it != s.shareAmounts.end() ? it->second : equalDue(g);
    }
  } else if (s.mode == QLatin1String("item")) {
    part = sumOf(s.plateLegs);
  } else if (s.mode == QLatin1String("seat")) {
    for (int seat : s.paidShares) part += valueOr0(s.shareAmounts, seat);
  }
  return terms_.paidBefore + part + sumOf(s.legs);
}

double Bill::takenHere() const { return notBelow0(paidTotal() - terms_.paidBefore); }

// Shares of the current split are left out on purpose: paying one must not shrink the sum that the
// other shares are divided from.
double Bill::splittableGrand() const { return notBelow0(grand() - terms_.paidBefore - sumOf(s.legs)); }

double Bill::platesPrice(const std::vector<int>& plates) const {
  double sum = 0;
  const bool applies = serviceApplies();
  for (int k : plates) {
    if (k < 0 || k >= int(units_.size())) continue;
    const bool eatIn = lines_[units_[std::size_t(k)].line].eatIn;
    // Service is added at the full rate to eat-in plates only; waivers are not taken into account
    // here.
    const double f = eatIn && applies ? 1 + s.serviceRate / 100.0 : 1;
    sum += (unitSub(k) - unitOff(k)) * f;
  }
  return sum;
}

bool Bill::allPricedPlatesPaid() const {
  bool any = false;
  for (int k = 0; k < int(units_.size()); ++k) {
    // Free plates need no payment and are ignored. A bill with no priced plate at all gives false,
    // so it does not count as paid by plates.
    if (unitSub(k) <= 0.0001) continue;
    any = true;
    if (!s.paidUnits.count(k)) return false;
  }
  return any;
}

double Bill::remainingBalance() const {
  const double a = notBelow0(grand() - paidTotal());
  if (s.mode != QLatin1String("item")) return a;
  // Plates are priced one by one, so their sum can differ from the total; once each priced plate
  // is paid, no difference is asked for.
  if (allPricedPlatesPaid()) return 0;
  std::vector<int> open;
  for (int k = 0; k < int(units_.size()); ++k)
    if (!s.paidUnits.count(k)) open.push_back(k);
  // Only earlier money that did not pay for particular plates reduces the open ones. With 20 paid
  // before, 15 of it for plates, 5 counts against them.
  const double earlier = notBelow0(terms_.paidBefore - (s.paidUnits.empty() ? 0 : terms_.paidPlatesAmount));
  const double left = notBelow0(platesPrice(open) - (earlier + sumOf(s.legs)));
  // The larger figure wins, so the open plates can still be charged at their own price when the
  // total alone would ask for less.
  return std::max(a, left);
}

double Bill::selPrice() const { return platesPrice(s.tickedUnits); }

// The ticked plates may cost more than is still owed, for instance after a part payment, so the
// share stops at the balance.
double Bill::selShare() const { return round2(std::min(platesPrice(s.tickedUnits), remainingBalance())); }

double Bill::padValue() const { return parseAmount(s.pad).value_or(0); }

bool Bill::splitsOut() const { return s.mode == QLatin1String("item") && terms_.allowSplitOut; }

// --- splits --------------------------------------------------------------------------------------------------------

bool Bill::shareIsPaid(int key) const { return contains(s.paidShares, key); }

double Bill::equalDue(int g) const {
  if (s.people < 1) return 0;
  const std::int64_t total = pence(splittableGrand());
  std::vector<int> unpaid;
  for (int i = 0; i < s.people; ++i)
    if (!shareIsPaid(i)) unpaid.push_back(i);
  // The last unpaid guest takes the exact remainder, so lost pennies are collected: 100.00 among 3
  // is 33.33 and 33.33, then 33.34.
  if (unpaid.size() == 1 && unpaid.front() == g) {
    std::int64_t paid = 0;
    for (int p : s.paidShares) paid += pence(valueOr0(s.shareAmounts, p));
    return double(std::max<std::int64_t>(total - paid, 0)) / 100.0;
  }
  // The guests' waived service is first added back, so that only those who waived it pay less.
  // With food 90, service 9 and one of 3 guests waiving, the sum is 96: each is (96 + 3) / 3 = 33,
  // and the waiving guest pays 30.
  const std::int64_t each = pence(splittableGrand() + equalSvcOff()) / s.people;
  const std::int64_t off = s.waivedGuests.count(g) ? pence(equalSvcEach()) : 0;
  return double(std::max<std::int64_t>(each - off, 0)) / 100.0;
}

double Bill::seatFood(int seat) const {
  const auto all = seats();
  double food = 0;
  if (const auto it = all.find(seat); it != all.end())
    for (int i : it->second) food += lines_[i].subtotal;
  const std::size_t people = seatPeople().size();
  // Shared lines are divided among the numbered seats. Seat 0 itself is left out, or it would
  // count its own lines twice.
  if (people > 0 && seat != 0)
    if (const auto shared = all.find(0); shared != all.end())
      for (int i : shared->second) food += lines_[i].subtotal / double(people);
  return food;
}

double Bill::seatDue(int seat) const { return notBelow0(seatFood(seat) - seatDiscount(seat)) + seatService(seat); }

double Bill::seatGrand() const {
  double sum = 0;
  for (int seat : seatPeople()) sum += seatDue(seat);
  return sum;
}

bool Bill::bySeat() const { return s.mode == QLatin1String("seat") && !seatPeople().empty(); }

bool Bill::seatTabOffered() const { return seats().size() > 1; }

// --- discounts on plates and the table discount ---------------------------------------------------------------------

std::vector<int> Bill::unpaidPlates() const {
  std::vector<int> out;
  for (int k = 0; k < int(units_.size()); ++k)
    if (!s.paidUnits.count(k)) out.push_back(k);
  return out;
}

double Bill::offUnits(const std::vector<int>& plates, std::optional<double> amount, const QStringList& cats,
                      std::optional<double> pct) {
  std::vector<int> kept;
  for (int k : plates) {
    if (k < 0 || k >= int(units_.size())) continue;
    if (cats.isEmpty() || covers(cats, units_[std::size_t(k)].line)) kept.push_back(k);
  }
  if (kept.empty()) return 0;
  std::vector<double> remaining;
  double total = 0;
  for (int k : kept) {
    // All remaining prices are read before the first write to `lineOff`. `unitOff` follows that
    // map, so reading later would give smaller prices to further plates of the same line.
    remaining.push_back(unitSub(k) - unitOff(k));
    total += remaining.back();
  }
  if (total <= 0.004) return 0;
  double sum = 0;
  for (std::size_t n = 0; n < kept.size(); ++n) {
    // Each plate gives in proportion to what is left of its price, and never more than that: 5.00
    // over plates of 15.00 and 10.00 takes 3.00 and 2.00. A percent, when given, wins over the
    // amount.
    const double share = pct ? *pct * remaining[n] / 100.0 : amount.value_or(0) * remaining[n] / total;
    const double taken = std::min(remaining[n], share);
    s.lineOff[units_[std::size_t(kept[n])].line] += taken;
    sum += taken;
  }
  return round2(sum);
}

std::optional<Json> Bill::tableDiscountNow(const std::vector<int>& leaving) const {
  // A percentage stays on the table as it is, whatever is paid or leaving, because it applies
  // afresh to the lines that remain.
  if (s.percentOff) {
    Json cats = Json::array();
    for (const QString& c : s.percentOff->categories) cats.push_back(jr::ss(c));
    return Json{{"reason", jr::ss(s.percentOff->reason)}, {"pct", s.percentOff->pct}, {"categories", std::move(cats)}};
  }
  auto isLeaving = [&](int k) { return contains(leaving, k); };
  if (!s.allowance) {
    double sum = 0;
    for (int k = 0; k < int(units_.size()); ++k) {
      if (isLeaving(k) || s.paidUnits.count(k)) continue;
      const int line = units_[std::size_t(k)].line;
      const double sub = lines_[line].subtotal;
      if (sub <= 0.0001) continue;
      // Only the part falling on plates that stay unpaid is kept: 6.00 off a line of three equal
      // plates, one of them paid, leaves 4.00.
      sum += valueOr0(s.lineOff, line) * unitSub(k) / sub;
    }
    const double a = round2(sum);
    if (a > 0.004) return Json{{"reason", jr::ss(s.discountReason.value_or(QStringLiteral("Discount")))}, {"amount", a}};
    return std::nullopt;
  }
  double used = 0;
  for (int k = 0; k < int(units_.size()); ++k) {
    // Plates paid before the allowance went on are not counted as using it, although the discount
    // of their line is spread over them as well.
    if (s.allowanceBase.count(k)) continue;
    if (isLeaving(k) || s.paidUnits.count(k)) used += unitOff(k);
  }
  // What paid and leaving plates used comes off the allowance, and the rest stays: 15.00 with 6.00
  // used keeps 9.00.
  const double a = round2(s.allowance->amount - used);
  if (a > 0.004) return Json{{"reason", jr::ss(s.allowance->reason)}, {"amount", a}};
  return std::nullopt;
}

double Bill::allowanceUsed() const {
  if (!s.allowance) return 0;
  // The start is the face value found for the reason, or else the allowance's own amount. A face
  // of 15.00 with 9.00 left means 6.00 used.
  const double face = allowanceFaceValue(s.allowance->reason).value_or(s.allowance->amount);
  double left = 0;
  if (const std::optional<Json> now = tableDiscountNow())
    if (const Json* a = jr::field(*now, "amount"); a && a->is_number()) left = a->get<double>();
  const double used = round2(face - left);
  return used > 0 ? used : 0;
}

// --- split modes and the split bank --------------------------------------------------------------------------------

bool Bill::switchMode(const QString& mode) {
  if (mode == s.mode) return true;
  if (mode == QLatin1String("seat") && s.allowance) return false;
  // Banking must come before the change, since it reads the old mode and people count; restoring
  // must come after, since it looks for the new ones.
  bankSplit();
  s.mode = mode;
  restoreSplit();
  return true;
}

void Bill::setPeople(int people) {
  bankSplit();
  s.people = std::clamp(people, 2, 40);
  restoreSplit();
}

void Bill::bankSplit() {
  if (s.mode == QLatin1String("equal")) {
    int w = 0;
    for (int g : s.waivedGuests)
      if (g < s.people && shareIsPaid(g)) ++w;
    // Guests who paid without service keep that waiver after the split ends: with 12 of service
    // among 4 and one such guest, 3 is banked. Waivers of unpaid guests are only remembered in
    // `waiverBank`.
    const double off = equalSvcEach() * w;
    s.waivedBanked += off;
    s.waiverBank.push_back(BankedWaiver{s.people, off, s.waivedGuests});
    s.waivedGuests.clear();
  }
  const int start = int(s.legs.size());
  QList<Portion> portions;
  for (int k : s.paidShares) {
    const double a = valueOr0(s.shareAmounts, k);
    if (a > 0.001) {
      const auto m = s.shareMethods.find(k);
      const QString method = m != s.shareMethods.end() ? m->second : QStringLiteral("cash");
      const double tip = valueOr0(s.shareTips, k);
      // Money moves into `legs`, which `paidTotal` counts in every mode, so a payment stays
      // counted after the split is closed.
      s.legs.push_back(Leg{a, method, tip});
      portions.push_back(Portion{a, k, method, tip});
    }
  }
  for (const Leg& l : s.plateLegs) s.legs.push_back(l);
  // The plates paid on earlier visits stay paid; only this split's are banked with it.
  std::set<int> paidHere;
  for (int k : s.paidUnits)
    if (!s.earlierUnits.count(k)) paidHere.insert(k);
  // `start` and `count` mark the run of legs this split added, which `restoreSplit` later cuts out
  // again. A split that took no money is not banked.
  if (int(s.legs.size()) > start) {
    s.splitBank.push_back(
        BankedSplit{int(s.legs.size()) - start, s.plateLegs, paidHere, s.mode, s.people, portions, start});
  }
  s.paidShares.clear();
  s.shareAmounts.clear();
  s.shareMethods.clear();
  s.shareTips.clear();
  s.plateLegs.clear();
  s.paidUnits = s.earlierUnits;
}

void Bill::restoreSplit() {
  const bool equal = s.mode == QLatin1String("equal");
  if (equal) {
    // The newest entry for this people count is taken back. Its waived amount leaves
    // `waivedBanked`, because the restored guests count through `equalWaived` again.
    for (int i = int(s.waiverBank.size()) - 1; i >= 0; --i) {
      if (s.waiverBank[i].people != s.people) continue;
      s.waivedBanked = std::max(s.waivedBanked - s.waiverBank[i].off, 0.0);
      s.waivedGuests = s.waiverBank[i].waived;
      s.waiverBank.removeAt(i);
      break;
    }
  }
  std::optional<BankedSplit> taken;
  for (int i = int(s.splitBank.size()) - 1; i >= 0; --i) {
    const BankedSplit& b = s.splitBank[i];
    if (b.mode != s.mode || (equal && b.people != s.people)) continue;
    // An entry pointing past the end of `legs` can no longer be cut out, so it is dropped and the
    // search goes on to older ones.
    if (int(s.legs.size()) < b.start + b.count) {
      s.splitBank.removeAt(i);
      continue;
    }
    taken = b;
    s.splitBank.removeAt(i);
    break;
  }
  if (!taken) return;
  // The legs must go as the shares return, or the same money would be counted twice by
  // `paidTotal`.
  s.legs.remove(taken->start, taken->count);
  // Runs behind the removed one slide forward. With runs at 0 (two legs) and 2 (one leg), taking
  // the first moves the second to 0.
  for (BankedSplit& b : s.splitBank)
    if (b.start > taken->start) b.start -= taken->count;
  for (const Portion& p : taken->portions) {
    if (!shareIsPaid(p.key)) s.paidShares.push_back(p.key);
    s.shareAmounts[p.key] = p.amount;
    s.shareMethods[p.key] = p.method;
    if (p.tip > 0) s.shareTips[p.key] = p.tip;
  }
  for (const Leg& l : taken->items) s.plateLegs.push_back(l);
  s.paidUnits.insert(taken->lines.begin(), taken->lines.end());
}

// --- papers --------------------------------------------------------------------------------------------------------

void Bill::noteLeg(const QString& kindIn, const QString& method, double amount, double change, const QString& labelIn,
                   const std::vector<int>& platesIn) {
  QList<CardSlip> slips;
  // Only card slips added since the previous paper go on this one; `slipsNoted` marks how far they
  // were handed out.
  for (int i = s.slipsNoted; i < s.cardSlips.size(); ++i) slips.push_back(s.cardSlips[i]);
  s.slipsNoted = int(s.cardSlips.size());
  // The payment must already be in the state when this is called, since its amount is subtracted
  // from `paidTotal` to find what others paid.
  const double paidElsewhere = notBelow0(paidTotal() - amount);
  QString kind = kindIn;
  QString label = labelIn;
  std::vector<int> plates = platesIn;
  if (kind == QLatin1String("plates")) s.platesPaid.insert(plates.begin(), plates.end());
  if (kind == QLatin1String("rest") && paidElsewhere > 0.005) {
    std::vector<int> left;
    for (int k = 0; k < int(units_.size()); ++k)
      if (!s.platesPaid.count(k)) left.push_back(k);
    // A closing payment after others cannot be a paper of the whole bill. If earlier papers named
    // plates and some are left, it lists those; otherwise it becomes a labelled part payment.
    if (!s.platesPaid.empty() && !left.empty()) {
      kind = QStringLiteral("plates");
      plates = left;
    } else {
      kind = QStringLiteral("part");
      label = QStringLiteral("Rest of the bill");
    }
  }
  CheckoutPaper paper;
  if (kind == QLatin1String("plates")) {
    std::vector<int> order;  // lines in the order first met
    std::map<int, std::pair<int, double>> groups;
    for (int k : plates) {
      if (k < 0 || k >= int(units_.size())) continue;
      const int line = units_[std::size_t(k)].line;
      if (!groups.count(line)) order.push_back(line);
      auto& g = groups[line];
      g.first += 1;
      g.second += unitSub(k);
    }
    double food = 0;
    for (int line : order) {
      BillLine l = lines_[line];
      l.qty = groups[line].first;
      l.subtotal = groups[line].second;
      food += l.subtotal;
      paper.lines.push_back(l);
    }
    paper.kind = kind;
    // The gap between the money and the food shows on one side only: 22.50 for food of 20.00 is
    // 2.50 service, 18.00 is 2.00 discount.
    paper.service = notBelow0(amount - food);
    paper.discount = notBelow0(food - amount);
  } else if (kind == QLatin1String("rest")) {
    paper.kind = QStringLiteral("whole");
  } else {
    paper.kind = kind;
    paper.label = label;
  }
  paper.method = method;
  paper.amount = amount;
  paper.cardSlips = slips;
  paper.change = change;
  s.papers.push_back(paper);
  s.lastPaper = int(s.papers.size()) - 1;
}

void Bill::dropLastPaper() {
  if (!s.papers.isEmpty()) s.papers.removeLast();
  // The index follows the list, so it points at the paper before the removed one, or at none when
  // the list is empty.
  s.lastPaper = s.papers.isEmpty() ? std::nullopt : std::optional<int>(int(s.papers.size()) - 1);
}

std::optional<CheckoutPaper> Bill::lastPaper() const {
  if (!s.lastPaper || *s.lastPaper < 0 || *s.lastPaper >= s.papers.size()) return std::nullopt;
  return s.papers[*s.lastPaper];
}

Json Bill::plateMaps(const std::vector<int>& plates) const {
  Json out = Json::array();
  for (int k : plates) {
    // Unknown plate numbers are skipped, so the result can be shorter than the list given.
    if (k < 0 || k >= int(units_.size())) continue;
    const Plate& p = units_[std::size_t(k)];
    out.push_back(Json{{"i", p.line}, {"u", p.unit}, {"n", jr::ss(lines_[p.line].name)}});
  }
  return out;
}

}  // namespace tavrin::checkout
