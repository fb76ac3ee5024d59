#pragma once
// The table bill's rules without a screen: its figures (lines, service, waived service, discount, plates, total and
// what remains), which tabs are split from which, the rounds' rows (lines grouped by person, headers, payments),
// the take-off dialog's labels, and what paying decides: whether it may start, what the hub's second reading
// must agree with, what the checkout is handed, the service share of a part payment, which plates may be split
// out, and who served.
//
// Money is a double in the tab's currency; round2 is x × 100 rounded half away from zero, divided by 100.

#include "checkout/checkout_types.h"
#include "core/domain/json.h"
#include "tables/domain/table_tab.h"
#include "tables/domain/table_values.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrin::floorplan {

// A finite amount, else 0.
double finiteOr0(double x);

// --- the figures ----------------------------------------------------------------------------------------------------

// What the store and the device session say of the bill's terms.
struct BillTerms {
  SplitTerms split;
  std::optional<bool> serviceStillOn;
  double serviceWaived = 0;
  std::optional<Json> tableDiscount;
  PaidPlates paidPlates;
  double sessionRate = 0;        // the shop's service rate in percent
  QStringList sessionServices;   // the services it is charged on ("dine-in", ...)
};

struct BillFigures {
  double lines = 0;       // S: what the rounds' lines come to
  double rate = 0;        // R: the service rate in percent
  double waived = 0;      // W
  double discount = 0;    // D: the larger of the split discount and the table discount
  double net = 0;         // N
  int units = 0;          // U: plates with a price
  int paidPlates = 0;     // P
  bool allPlatesPaid = false;
  double total = 0;       // the bill total
  double remaining = 0;   // what is still to pay
};

// The table discount of the map: a numeric "pct" above 0 gives round2(lines × pct ÷ 100), else a numeric "amount",
// else 0; never below 0.
double tableDiscountAmount(const std::optional<Json>& discount, double lines);
// Whether service is off for the bill (the split terms say so, or the store says it is no longer on).
bool serviceOff(const BillTerms& terms);
BillFigures billFigures(const TableTab& tab, const QList<RoundView>& rounds, const BillTerms& terms);

// --- split tables ---------------------------------------------------------------------------------------------------

// Digits then letters ("12A").
bool isSplitPart(const QString& tableNumber);
// The first open tab split from this one (its number, taken literally, followed by letters, in any case); none for a
// split part itself.
std::optional<TableTab> splitChildOf(const TableTab& tab, const QList<TableTab>& tabs);

// --- the rounds' rows -------------------------------------------------------------------------------------------------

// The round's lines gathered by person: the lines without a label first, then each label in ascending order; each
// group keeps the round's order of its lines (positions in the round).
struct LineGroup {
  QString label;
  QList<int> lines;
};
QList<LineGroup> groupedLines(const RoundView& round);
// "Round 2 (Table 7) · 12:05 · sent".
QString roundHeader(const QList<RoundView>& rounds, int index, const QString& tableNumber);
// Lines of a round with an order and neither cancelled nor refunded can be taken off.
bool canTakeOff(const RoundView& round);
// A round whose kitchen has started: its lines need a manager to come off.
bool kitchenStarted(const RoundView& round);
// "CASH Payment · 12:05"; a method not of the four kinds as it stands.
QString paymentLabel(const TablePayment& payment);
// "- £12.00", or "+ £3.00" for a negative amount.
QString paymentAmount(const TablePayment& payment, const QString& currency);

// The take-off dialog's button ("Take off 3", "Take off") and what is said after ("Taken off: 2 × Soup").
QString takeOffButton(int count);
QString takenOffText(int count, const QString& name);
inline const QStringList kTakeOffReasons = {QStringLiteral("Rung by mistake"), QStringLiteral("Entered twice"),
                                            QStringLiteral("Customer changed their mind"),
                                            QStringLiteral("Out of stock")};

// --- paying -----------------------------------------------------------------------------------------------------------

int unsentRounds(const QList<RoundView>& rounds);
// Paid in part: more than 0.001 paid, or a payment listed.
bool partPaid(const TableTab& tab);
// The bill only closes (no rounds, or nothing owed).
bool closesEmpty(const TableTab& tab, const QList<RoundView>& rounds);
// The split mode of the close screen's answer; none for an answer that ends the flow.
std::optional<QString> splitModeFor(const std::optional<QString>& answer);

// What the hub's second reading is compared with.
struct HubSnapshot {
  QSet<QString> orderIds;
  double due = 0;
};
HubSnapshot snapshotOf(const TableBill& bill);
enum class HubVerdict { same, unsent, changed };
HubVerdict hubVerdict(const HubSnapshot& before, const TableBill& now);

// Every line of every round, in order, as the checkout takes it.
QList<checkout::BillLine> checkoutLinesOf(const QList<RoundView>& rounds);
// Who served: the rounds' staff, trimmed, each once in order of first appearance, joined by ", "; else the till's
// current staff.
QString servedBy(const QList<RoundView>& rounds, const std::optional<QString>& currentStaff);
// The checkout's inputs for the bill, without the callbacks.
struct PayRequest {
  QString mode = QStringLiteral("whole");
  std::optional<QString> presetTender;
  double tendered = 0;
  double tip = 0;
  bool allowSplitOut = false;
};
checkout::CheckoutInputs checkoutInputsFor(const TableBill& bill, const BillTerms& terms, const QString& servedBy,
                                           const PayRequest& request);
// The service share of a part payment: the service charge over what the lines come to.
double serviceShareOf(const QList<RoundView>& rounds, double service);

// The plates the checkout ticked, each with its round's order ("o") and its position in the round ("x"); none when
// an entry's "i" is missing, not a whole number, out of the bill's lines or on a round without an order.
std::optional<Json> platesForSplit(const QList<RoundView>& rounds, const Json& plates);

// What the table store records of a checkout that ended: a part payment or the close, in the terms of the
// checkout's settlement.
struct Recording {
  enum class Kind { keptOpen, part, close };
  Kind kind = Kind::keptOpen;
  QString method;
  std::optional<QString> person;
  double amount = 0;
  double serviceShare = 0;
  double service = 0;
  double discount = 0;
  std::optional<QString> discountReason;
  double tip = 0;
};
Recording recordingOf(const checkout::CheckoutResult& result, const QList<RoundView>& rounds);

}  // namespace tavrin::floorplan
