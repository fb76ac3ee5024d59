// The till's tab lists.
#include "roles/terminal/rules/till_tabs.h"

namespace tavrin::till_tabs {

QStringList fullTabsFor(const TabInputs& in) {
  QStringList out{QStringLiteral("Home"), QStringLiteral("Sales"), QStringLiteral("Orders")};
  if (in.tablesEnabled) out << QStringLiteral("Tables");
  if (in.reservationsEnabled) out << QStringLiteral("Reservations");
  if (in.collectionsEnabled) out << QStringLiteral("Collections");
  out << QStringLiteral("Cash") << QStringLiteral("Stock") << QStringLiteral("Hub") << QStringLiteral("Report")
      << QStringLiteral("Cold");
  return out;
}

// The role is tested first, so a mobile till gets its four tabs whatever the one-screen and
// feature switches say.
QStringList derivedTabs(const TabInputs& in) {
  if (in.role == QLatin1String("mobile-till"))
    return {QStringLiteral("Home"), QStringLiteral("Sales"), QStringLiteral("Orders"), QStringLiteral("Report")};
  if (in.oneScreen) {
    QStringList out{QStringLiteral("Sales"), QStringLiteral("Orders")};
    if (in.tablesEnabled) out << QStringLiteral("Tables");
    if (in.reservationsEnabled) out << QStringLiteral("Reservations");
    out << QStringLiteral("Stock");
    return out;
  }
  return fullTabsFor(in);
}

// Walks the derived list, so its order wins over the shop's and a label it lacks is dropped. On a
// mobile till, a choice of Orders and Tables gives Sales, Orders, Report.
QStringList venueTabsFor(const TabInputs& in) {
  const QStringList derived = derivedTabs(in);
  if (in.venueTabs.isEmpty()) return derived;
  QStringList wanted = in.venueTabs;
  // These two survive the filter but are not forced in: a one-screen till's derived list has no
  // Report, so none appears there.
  wanted << QStringLiteral("Sales") << QStringLiteral("Report");
  QStringList out;
  for (const QString& label : derived)
    if (wanted.contains(label)) out << label;
  return out;
}

}  // namespace tavrin::till_tabs
