#pragma once
// The table close screen's rules without a screen: the payments ledger as the device API gives it (read strictly:
// what is not of the right kind is skipped, never thrown), the figures the screen shows (bill, paid, remaining,
// settled), the ledger's labels and detail lines, the method a settled close records, the split panel's shares,
// and the printed bill's amounts and the values handed to its two layouts.
//
// Money is a double in the tab's currency; the close screen settles within a penny (0.01).

#include "printing/tickets/customer_slip.h"
#include "printing/tickets/ticket_template.h"
#include "core/domain/json.h"
#include "tables/domain/table_tab.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrin::floorplan {

struct LedgerPayment {
  QString id;
  QString orderId;
  QString method;
  double amount = 0;
  double tip = 0;
  std::optional<QDateTime> at;
  QString takenBy;  // text form, empty when missing
  QString person;   // text form, empty when missing
  bool voided = false;
  QString voidReason;
};

struct LedgerLine {
  QString name;
  QStringList options;
  int qty = 1;
  double subtotal = 0;
};

struct Ledger {
  QList<LedgerPayment> payments;
  double paid = 0;
  QString servedBy;
  QList<LedgerLine> lines;
};

// The ledger of the device API's answer; entries that are not objects, and values of the wrong kind, count as
// absent. A "qty" too large for a whole number is clamped.
Ledger readLedger(const Json& answer);

// The close screen's figures.
struct CloseFigures {
  double bill = 0;       // what the tab owes plus what was paid
  double paid = 0;       // the ledger's paid figure while it lists payments, else the tab's payments added up
  double paidShown = 0;  // `paid`, else the tab's paid amount
  double remaining = 0;
  bool settled = false;  // less than a penny remains
};
CloseFigures closeFigures(const TableTab& tab, const Ledger& ledger);

// "Cash", "Card" (for "card" and "card_online"), "Online", any other method as it stands, "Payment" for none.
QString methodLabel(const QString& method);
// "Person 2 · Ann · tip £1.50"; empty when the payment names none of the three.
QString detailLine(const LedgerPayment& payment, const QString& currency);
// "12:05", or "—" without a readable time.
QString ledgerTime(const LedgerPayment& payment);
// The method of a settled close: "card", "cash" or "split" from the ledger's payments not voided (else the tab's
// own); "cash" when none says.
QString settledMethod(const Ledger& ledger, const TableTab& tab);
// The split panel's share per person.
double shareOf(double remaining, int people);

// --- the printed bill ---------------------------------------------------------------------------------------------

struct PrintedBillAmounts {
  double lines = 0;
  double service = 0;
  double total = 0;
  double servicePassed = 0;  // the service handed to the layouts: 0 when it is 0.004 or less
};
// Service at `rate` percent on the lines, capped at what the tab's bill holds beyond the lines when it holds more
// than 0.004 beyond them.
PrintedBillAmounts printedBillAmounts(const QList<LedgerLine>& lines, double rate, const TableTab& tab);
// Who served: the ledger's names, else the current staff, else empty.
QString printedServedBy(const Ledger& ledger, const std::optional<QString>& currentStaff);

// The bill's values for a shop's ticket design.
BillFieldArgs designFieldsOf(const TableTab& tab, const PrintedBillAmounts& amounts, const QString& servedBy,
                             const QString& branchName, const QString& address, const QString& deviceName,
                             const QDateTime& now);
QList<TemplateLine> designLinesOf(const QList<LedgerLine>& lines);

// The built-in bill's parts (the slip's "Bill" form): the served-by name falls back to the device's name, then
// "Till".
struct PrintedBillShop {
  QString address;
  QString branchName;
  QString phone;
  QString postcode;
  QString onPaper;
  QString email;
  QString website;
  QString deviceName;
  double rate = 0;
};
SlipParts builtInBillParts(const TableTab& tab, const QList<LedgerLine>& lines, const PrintedBillAmounts& amounts,
                           const QString& servedBy, const PrintedBillShop& shop, const QDateTime& now);
SlipOptions builtInBillOptions(const PrintedBillAmounts& amounts, const PrintedBillShop& shop);

}  // namespace tavrin::floorplan
