#pragma once
// The bill of one checkout and every figure worked out from it: plates and their prices, the subtotal and its
// eat-in part, the discount of each line, the service charge and its waivers, the grand total with hand-priced
// extras, the VAT in it, what was paid and what remains, the shares of the equal and by-person splits; and the
// bookkeeping that changes it without taking money: discounts spread over plates, the discount that stays on a
// table, the split bank, and the paper of each payment. Plain code over plain values (Qt Core and nlohmann).
//
// Nothing is cached but the category names of a line: every figure follows the state as it stands.

#include "checkout/checkout_types.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tavrin::checkout {

// One unit of a line's quantity; plates are known by their position in `Bill::units()`.
struct Plate {
  int line = 0;
  int unit = 0;
};

struct PercentOff {
  QStringList categories;  // empty: every line
  double pct = 0;
  QString reason;
};

// Today's partner allowance on the bill: the pass's daily amount (or what a table has left of it) and its reason.
struct AllowanceOff {
  double amount = 0;
  QString reason;
};

struct Portion {
  double amount = 0;
  int key = 0;  // guest index or seat number
  QString method;
  double tip = 0;
};

struct BankedSplit {
  int count = 0;           // legs the split put into `legs`
  QList<Leg> items;        // its plate payments
  std::set<int> lines;     // the plates it paid
  QString mode;
  int people = 0;
  QList<Portion> portions;
  int start = 0;           // position in `legs` of its first leg
};

struct BankedWaiver {
  int people = 0;
  double off = 0;
  std::set<int> waived;
};

// The state of one checkout that the figures read and the bookkeeping writes.
struct BillState {
  QString mode = QStringLiteral("whole");  // "whole", "seat", "equal", "item", "custom"
  int people = 2;                           // 2 to 40
  QString orderType = QStringLiteral("takeaway");  // "eatin" or "takeaway"
  bool serviceOn = false;
  double serviceRate = 0;  // percent
  QString pad;             // typed on the number pad
  std::map<int, double> lineOff;    // line → amount taken off by amount discounts and allowances
  std::optional<PercentOff> percentOff;
  std::optional<AllowanceOff> allowance;
  std::set<int> allowanceBase;      // plates paid when the allowance went on
  std::map<int, double> extras;     // line → price typed for its extras
  std::vector<int> paidShares;      // guests or seats paid in the current split, in the order paid
  std::map<int, double> shareAmounts;
  std::map<int, QString> shareMethods;
  std::map<int, double> shareTips;  // the tip taken with a guest's or seat's share
  std::set<int> paidUnits;          // plates paid (on earlier visits and in the current item split)
  std::set<int> earlierUnits;       // the plates of `paidPlates`, paid on earlier visits
  std::vector<int> tickedUnits;     // plates ticked for the next payment, in the order ticked
  std::set<int> waivedSeats;
  std::set<int> waivedGuests;
  double waivedBanked = 0;
  std::map<int, double> seatOff;    // read by the by-person figures; nothing fills it
  std::optional<int> guest;         // guest index ("equal") or seat number ("seat") picked
  QList<Leg> plateLegs;
  QList<Leg> legs;
  QList<BankedSplit> splitBank;
  QList<BankedWaiver> waiverBank;
  double tipTaken = 0;
  double tipWithShares = 0;  // the part of `tipTaken` handed to the table with the shares
  double tip = 0;
  double tipCharging = 0;
  double cashTaken = 0;
  double change = 0;
  bool byCard = false;
  std::optional<QString> discountReason;
  std::optional<int> lastShare;
  QList<CardSlip> cardSlips;
  QList<CheckoutPaper> papers;
  std::optional<int> lastPaper;     // index into `papers`
  std::set<int> platesPaid;         // plates already on a paper
  int slipsNoted = 0;
  double sharesTaken = 0;
  QList<Leg> liveLegs;              // shares reported to the hub while open
};

// What the bill is over: its lines and the terms the opener gave.
struct BillTerms {
  double paidBefore = 0;
  double serviceWaived = 0;
  double paidPlatesAmount = 0;
  bool allowSplitOut = false;
  bool vatRegistered = false;
  double vatRate = 20;
};

class Bill {
 public:
  // The lower-case category and group names of a menu item named as the line; empty when it is not on the menu.
  using NamesOf = std::function<QSet<QString>(const QString& lineName)>;

  Bill(QList<BillLine> lines, BillTerms terms, NamesOf names = {});

  BillState s;

  const QList<BillLine>& lines() const { return lines_; }
  const BillTerms& terms() const { return terms_; }
  const std::vector<Plate>& units() const { return units_; }

  // --- plates and lines ------------------------------------------------------------------------------------------
  double unitSub(int plate) const;
  double subtotal() const;
  double eatInSubtotal() const;
  std::map<int, std::vector<int>> seats() const;
  std::vector<int> seatPeople() const;
  // The plate (line, unit); none when the line has no such unit.
  std::optional<int> plateOf(int line, int unit) const;
  QSet<QString> namesOf(int line) const;

  // --- discount --------------------------------------------------------------------------------------------------
  bool covers(const QStringList& categories, int line) const;
  double offOf(int line) const;
  double unitOff(int plate) const;
  double discount() const;
  double discountReported() const;
  double netDiscount() const;
  // The discount falling on a seat in the by-person split: its own lines' and its part of the shared lines', plus
  // `seatOff`.
  double seatDiscount(int seat) const;

  // --- service ---------------------------------------------------------------------------------------------------
  bool serviceApplies() const;
  double serviceCharge() const;
  double equalSvcEach() const;
  int equalWaived() const;
  double equalSvcOff() const;
  double svcOff() const;
  double seatService(int seat) const;
  double serviceReported() const;
  double serviceWaivedSoFar() const;
  std::optional<int> serviceGuest() const;

  // --- totals ----------------------------------------------------------------------------------------------------
  double manualTotal() const;
  double grand() const;
  double factor() const;
  double vatLine() const;

  // --- paid and due ----------------------------------------------------------------------------------------------
  double paidTotal() const;
  double takenHere() const;
  double splittableGrand() const;
  double remainingBalance() const;
  double platesPrice(const std::vector<int>& plates) const;
  bool allPricedPlatesPaid() const;
  double selPrice() const;
  double selShare() const;
  double padValue() const;
  bool splitsOut() const;

  // --- splits ----------------------------------------------------------------------------------------------------
  double equalDue(int guest) const;
  double seatFood(int seat) const;
  double seatDue(int seat) const;
  double seatGrand() const;
  bool bySeat() const;
  bool shareIsPaid(int key) const;
  // Whether the "By person" tab is offered: the lines carry more than one distinct seat number.
  bool seatTabOffered() const;

  // --- discounts on plates and the table discount -----------------------------------------------------------------
  // Spreads an amount (or a percent) over the plates whose line falls under the categories; the amount taken off.
  double offUnits(const std::vector<int>& plates, std::optional<double> amount, const QStringList& cats = {},
                  std::optional<double> pct = std::nullopt);
  std::vector<int> unpaidPlates() const;
  // The table discount to keep after this checkout, with the plates `leaving` about to leave the bill.
  std::optional<Json> tableDiscountNow(const std::vector<int>& leaving = {}) const;
  // How much of today's allowance this bill used.
  double allowanceUsed() const;

  // --- split modes and the split bank --------------------------------------------------------------------------
  // Changes the mode through the bank; false (nothing changes) when "seat" is asked for while an allowance is on.
  bool switchMode(const QString& mode);
  // Changes the people count of the equal split through the bank (kept within 2 to 40).
  void setPeople(int people);
  void bankSplit();
  void restoreSplit();

  // --- papers --------------------------------------------------------------------------------------------------
  // Records the paper of one payment: kind "rest", "part", "share" or "plates".
  void noteLeg(const QString& kind, const QString& method, double amount, double change = 0,
               const QString& label = {}, const std::vector<int>& plates = {});
  // Takes the newest paper back.
  void dropLastPaper();
  std::optional<CheckoutPaper> lastPaper() const;

  // The plates as {"i", "u", "n"} maps.
  Json plateMaps(const std::vector<int>& plates) const;

 private:
  QList<BillLine> lines_;
  BillTerms terms_;
  NamesOf names_;
  std::vector<Plate> units_;
  mutable QHash<int, QSet<QString>> catNames_;
};

}  // namespace tavrin::checkout
