// The X and Z slips of the cash drawer.
#include "roles/terminal/cash/cash_report.h"

#include "core/domain/format.h"

#include <cmath>

namespace tavrin::cash {

namespace {

// Puts the label on the left and the value on the right of one slip line. An empty value leaves
// the right side blank, which is how a no-sale is shown.
ReceiptLine row(const QString& label, const QString& value, bool bold = false) {
  return ReceiptLine{.text = label, .bold = bold, .right = value};
}

ReceiptLine centred(const QString& text, bool bold, int scale, int feed = 0) {
  return ReceiptLine{.text = text, .align = LineAlign::center, .bold = bold, .scale = scale, .feed = feed};
}

// Pads to two digits, so 7 gives "07" and the times and dates on the slip keep one width.
QString two(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

// A name from the map: "—" when the key is missing or null.
QString nameOr(const Json& map, const char* key) {
  const Json* v = jr::field(map, key);
  return v ? jr::textOf(*v) : QStringLiteral("—");
}

// Builds the foot of the slip from the map's "entries", in the order they are stored there. A
// movement takes one line with its time, label and amount, and a second, indented line when a
// reason or a staff name was kept.
std::vector<ReceiptLine> movements(const Json& map, const QString& currency) {
  std::vector<ReceiptLine> lines;
  const Json* entries = jr::list(map, {"entries"});
  if (entries) {
    for (const Json& e : *entries) {
      const QString kind = e.is_object() ? jr::textOr(e, {"kind"}) : QString();
      // Sales and the float are left out here because `cashReport` already prints them as totals
      // higher up the slip.
      if (kind == QLatin1String("sale") || kind == QLatin1String("float")) continue;
      QString prefix;
      // An entry whose time does not read is still printed, just without the "HH:mm " in front.
      if (const auto at = jr::time(e, {"at"})) {
        const QTime t = at->toLocalTime().time();
        prefix = two(t.hour()) + QLatin1Char(':') + two(t.minute()) + QLatin1Char(' ');
      }
      // The label starts as the stored kind, so a kind that matches none of the names below prints
      // under its own stored name instead of vanishing from the slip.
      QString label = kind;
      if (kind == QLatin1String("payout")) label = QStringLiteral("Paid out");
      else if (kind == QLatin1String("payin")) label = QStringLiteral("Paid in");
      else if (kind == QLatin1String("drop")) label = QStringLiteral("Safe drop");
      else if (kind == QLatin1String("noSale")) label = QStringLiteral("No sale");
      const bool noSale = kind == QLatin1String("noSale");
      // Amounts are printed without a sign, so it is the label ("Paid out", "Paid in") that tells
      // the direction. A no-sale moves no cash and gets no figure.
      lines.push_back(row(prefix + label, noSale ? QString() : format::money(jr::numberOr(e, {"amount"}, 0), currency)));
      QStringList detail;
      for (const char* key : {"reason", "staff"}) {
        const QString text = jr::textOr(e, {key});
        if (!text.isEmpty()) detail << text;
      }
      if (!detail.isEmpty()) lines.push_back(ReceiptLine{.text = QStringLiteral("    ") + detail.join(QStringLiteral(" · "))});
    }
  }
  // A shift that held nothing but its float and cash sales ends up here, since the loop skipped
  // them, and so does a map without a list of entries.
  if (lines.empty()) return {ReceiptLine{.text = QStringLiteral("No payouts or no-sales this shift")}};
  // The heading goes in last, because until the loop has run it is not known whether there is
  // anything to put under it.
  lines.insert(lines.begin(), ReceiptLine{.text = QStringLiteral("Movements"), .bold = true});
  return lines;
}

}  // namespace

// The parts are joined by hand with padding: 5 March at 9:07 gives "05/03 09:07". The year is not
// printed.
QString slipClock(const Json& map, const char* key) {
  const auto at = jr::time(map, {key});
  if (!at) return QStringLiteral("—");
  const QDateTime t = at->toLocalTime();
  return two(t.date().day()) + QLatin1Char('/') + two(t.date().month()) + QLatin1Char(' ') + two(t.time().hour()) +
         QLatin1Char(':') + two(t.time().minute());
}

// Lays the slip out from top to bottom: headings, who opened and counted, the money lines, the
// verdict, no-sales, the note, the movements and the closing line. `counted` switches the wording
// and adds the parts that exist after a count. The figures are taken from the map as they stand
// and not worked out again from the entries, so the slip agrees with what the drawer reported.
Receipt cashReport(const Json& map, const QString& shopName, const QString& currency, const QString& tillName,
                   bool counted) {
  auto money = [&](double amount) { return format::money(amount, currency); };
  auto figure = [&](const char* key) { return jr::numberOr(map, {key}, 0); };
  std::vector<ReceiptLine> lines;
  lines.push_back(centred(shopName, true, 2));
  lines.push_back(centred(counted ? QStringLiteral("CASH UP") : QStringLiteral("DRAWER READING"), true, 2));
  lines.push_back(centred(counted ? QStringLiteral("Z report") : QStringLiteral("X report"), false, 1, 1));
  lines.push_back(ReceiptLine::rule());
  lines.push_back(row(QStringLiteral("Till"), tillName));
  lines.push_back(row(QStringLiteral("Opened"), slipClock(map, "openedAt")));
  lines.push_back(row(QStringLiteral("by"), nameOr(map, "openedBy")));
  // A reading has no closing time or closing name to show, so these two lines belong to the Z
  // report.
  if (counted) {
    lines.push_back(row(QStringLiteral("Counted"), slipClock(map, "closedAt")));
    lines.push_back(row(QStringLiteral("by"), nameOr(map, "closedBy")));
  }
  lines.push_back(ReceiptLine::rule());
  lines.push_back(row(QStringLiteral("Opening float"), money(figure("float"))));
  lines.push_back(row(QStringLiteral("Cash sales"), money(figure("sales"))));
  // Paid in, paid out and safe drops appear when above zero, so a quiet shift prints a short slip.
  // Float and cash sales are printed even at 0.
  if (figure("paidIn") > 0) lines.push_back(row(QStringLiteral("Paid in"), money(figure("paidIn"))));
  // The map holds money out as a positive figure, and the minus is added here: a paidOut of 20
  // prints as 20 with "-" in front.
  if (figure("paidOut") > 0) lines.push_back(row(QStringLiteral("Paid out"), QLatin1Char('-') + money(figure("paidOut"))));
  if (figure("drops") > 0) lines.push_back(row(QStringLiteral("Safe drops"), QLatin1Char('-') + money(figure("drops"))));
  lines.push_back(ReceiptLine::rule());
  lines.push_back(row(QStringLiteral("SHOULD BE IN DRAWER"), money(figure("expected")), true));
  if (counted) {
    lines.push_back(row(QStringLiteral("COUNTED"), money(figure("counted")), true));
    lines.push_back(ReceiptLine::rule());
    // The verdict follows the map's own "variance", which is negative when the drawer is short.
    // The half-penny margin keeps rounding leftovers of double arithmetic from being called a
    // difference: -0.004 prints BALANCED, -2.5 prints SHORT BY with 2.5 as money.
    const double variance = figure("variance");
    QString verdict = QStringLiteral("BALANCED");
    if (variance < -0.005) verdict = QStringLiteral("SHORT BY ") + money(std::abs(variance));
    else if (variance > 0.005) verdict = QStringLiteral("OVER BY ") + money(variance);
    lines.push_back(centred(verdict, true, 2, 1));
  }
  const std::int64_t noSales = jr::integerOr(map, {"noSales"}, 0);
  if (noSales > 0) lines.push_back(row(QStringLiteral("Drawer opened, no sale"), QString::number(noSales)));
  const QString note = jr::textOr(map, {"note"});
  if (!note.isEmpty()) {
    lines.push_back(ReceiptLine::rule());
    lines.push_back(ReceiptLine{.text = QLatin1Char('"') + note + QLatin1Char('"')});
  }
  lines.push_back(ReceiptLine::rule());
  // The lines are moved out of the temporary vector, which lives until the loop ends.
  for (ReceiptLine& l : movements(map, currency)) lines.push_back(std::move(l));
  lines.push_back(ReceiptLine::spacer(1));
  // The Z slip ends with a place to sign. The X slip says instead that the shift goes on, so that
  // it is not taken for a cash-up.
  lines.push_back(centred(counted ? QStringLiteral("Signed ............................")
                                  : QStringLiteral("Not a close — the drawer stays open"),
                          false, 1, 2));
  return Receipt(std::move(lines));
}

}  // namespace tavrin::cash
