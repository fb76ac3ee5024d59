#pragma once
// Which tabs a till offers and in which order, before the device's own customisation: the full list, the list its
// role and screen mode give, and the list the shop chose for this device.

#include <QString>
#include <QStringList>

namespace tavrin::till_tabs {

// What the lists depend on (read from the device session).
struct TabInputs {
  QString role;
  bool oneScreen = false;
  bool tablesEnabled = true;
  bool reservationsEnabled = true;
  bool collectionsEnabled = true;
  QStringList venueTabs;  // the device profile's own list; empty: none
};

// Home, Sales, Orders, [Tables], [Reservations], [Collections], Cash, Stock, Hub, Report, Cold.
QStringList fullTabsFor(const TabInputs& in);
// A mobile till's four, a one-screen till's short list, else the full list.
QStringList derivedTabs(const TabInputs& in);
// The derived list, kept to the shop's own labels plus "Sales" and "Report" when the shop gave any.
QStringList venueTabsFor(const TabInputs& in);

}  // namespace tavrin::till_tabs
