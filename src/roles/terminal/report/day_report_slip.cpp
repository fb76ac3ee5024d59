/*
 * Turns a day-report map into receipt lines from top to bottom: heading, period, print stamp,
 * figures, then what is unpaid. The tenders are summed first, because the daily layout prints
 * those sums and the bank layout falls back on them when its net figures are absent. The totals
 * themselves are taken from the map's "takings" and are not added up here. Optional amounts are
 * printed only above half a penny, which keeps rounding dust off the paper.
 */
#include "roles/terminal/report/day_report_slip.h"

#include "core/domain/format.h"

namespace tavrin::report {

namespace {

// Pads to at least two digits for hours, minutes and dates: 4 becomes "04", 14 stays "14".
QString two(std::int64_t n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

ReceiptLine centred(const QString& text, bool bold = false, int scale = 1) {
  return ReceiptLine{.text = text, .align = LineAlign::center, .bold = bold, .scale = scale};
}

// The label sits on the left and the value goes in the line's right-hand field, so the two share
// one printed row.
ReceiptLine row(const QString& label, const QString& value, bool bold = false, int scale = 1) {
  return ReceiptLine{.text = label, .bold = bold, .scale = scale, .right = value};
}

}  // namespace

Receipt dayReportSlip(const Json& map, const QString& shopName, const QString& currency, const QString& printedBy,
                      const QDateTime& now) {
  auto money = [&](double amount) { return format::money(amount, currency); };
  auto n = [](const Json& obj, const char* key) { return jr::numberOr(obj, {key}, 0); };
  auto whole = [](const Json& obj, const char* key) { return QString::number(jr::integerOr(obj, {key}, 0)); };

  double card = 0, cash = 0, other = 0;
  // Methods are compared in lower case, so "Card" and "card" add up together. A method that is
  // neither card nor cash, a missing one included, counts as other.
  if (const Json* tenders = jr::list(map, {"tenders"})) {
    for (const Json& t : *tenders) {
      if (!t.is_object()) throw JsonError("an entry of \"tenders\" is not a map");
      const QString method = jr::textOr(t, {"method"}).toLower();
      const double amount = jr::numberOr(t, {"amount"}, 0);
      if (method == QLatin1String("card")) card += amount;
      else if (method == QLatin1String("cash")) cash += amount;
      else other += amount;
    }
  }
  const bool bankView = jr::textOr(map, {"mode"}) == QLatin1String("bank");
  const Json* bank = jr::field(map, "bank");
  // A "bank" entry of the wrong kind is treated as absent, so the layout choice below needs to
  // test only the pointer.
  if (bank && !bank->is_object()) bank = nullptr;
  // The hour is used for both ends of the printed period: 4 gives "(04:00 - 04:00)", one full day.
  // A bank view prints midnight to midnight instead.
  const QString startHour = two(jr::integerOr(map, {"dayStartsAt"}, 4));
  const QString day = jr::textOr(map, {"day"});
  const QDateTime local = now.toLocalTime();

  std::vector<ReceiptLine> lines;
  lines.push_back(centred(shopName, true, 2));
  lines.push_back(centred(bankView ? QStringLiteral("BANK RECONCILIATION") : QStringLiteral("DAILY TURNOVER REPORT"), true));
  lines.push_back(centred(bankView ? day + QStringLiteral(" (00:00 - 24:00)")
                                   : day + QStringLiteral(" (") + startHour + QStringLiteral(":00 - ") + startHour +
                                         QStringLiteral(":00)")));
  lines.push_back(centred(QStringLiteral("Printed ") + two(local.date().day()) + QLatin1Char('/') +
                          two(local.date().month()) + QLatin1Char(' ') + two(local.time().hour()) + QLatin1Char(':') +
                          two(local.time().minute()) + QStringLiteral(" · ") + printedBy));
  lines.push_back(ReceiptLine::rule());

  // The bank layout needs both the bank mode and the bank's figures; otherwise the daily rows are
  // printed from the tenders and the map's own totals.
  if (!bankView || !bank) {
    lines.push_back(row(QStringLiteral("Card"), money(card)));
    lines.push_back(row(QStringLiteral("Cash"), money(cash)));
    if (other > 0.005) lines.push_back(row(QStringLiteral("Other"), money(other)));
    lines.push_back(ReceiptLine::rule());
    lines.push_back(row(QStringLiteral("TOTAL"), money(n(map, "takings")), true, 2));
    if (n(map, "service") > 0.005) lines.push_back(row(QStringLiteral("of which service charge"), money(n(map, "service"))));
    lines.push_back(row(QStringLiteral("Orders"), whole(map, "orders"), true));
    lines.push_back(row(QStringLiteral("Items"), whole(map, "items")));
  } else {
    const Json& b = *bank;
    // The bank's own net figure wins, even when it is 0; the sum of the card tenders stands in
    // only when the key has no value. Cash net below works the same way.
    const double cardNet = jr::number(b, {"cardNet"}).value_or(card);
    lines.push_back(row(QStringLiteral("CARD NET (BANK)"), money(cardNet), true, 2));
    lines.push_back(row(QStringLiteral("Card transactions"), whole(b, "cardCount")));
    if (n(b, "cardRefunds") > 0.005) {
      lines.push_back(row(QStringLiteral("Card gross"), money(n(b, "cardGross"))));
      // Refunds are held as a positive amount, so the minus sign is added here: 7.5 prints as the
      // money text of 7.50 with "-" before it.
      lines.push_back(row(QStringLiteral("Card refunds"), QLatin1Char('-') + money(n(b, "cardRefunds"))));
    }
    if (n(b, "cardTips") > 0.005) lines.push_back(row(QStringLiteral("Card tips included"), money(n(b, "cardTips"))));
    lines.push_back(ReceiptLine::rule());
    lines.push_back(row(QStringLiteral("Cash net"), money(jr::number(b, {"cashNet"}).value_or(cash))));
    lines.push_back(row(QStringLiteral("Cash transactions"), whole(b, "cashCount")));
    lines.push_back(ReceiptLine::rule());
    lines.push_back(row(QStringLiteral("TOTAL TAKEN"), money(n(map, "takings")), true));
  }

  if (n(map, "owed") > 0.005) {
    lines.push_back(ReceiptLine::rule());
    lines.push_back(row(QStringLiteral("Unpaid (") + whole(map, "owedCount") + QLatin1Char(')'), money(n(map, "owed"))));
  }
  lines.push_back(ReceiptLine::spacer(2));
  return Receipt(std::move(lines));
}

}  // namespace tavrin::report
