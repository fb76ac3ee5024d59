// The till's tabs.
#include "roles/terminal/till_tab_table.h"

#include "core/domain/order.h"
#include "feed/terminal_state.h"
#include "roles/terminal/terminal_role_app.h"
#include "roles/terminal/till_parts.h"
#include "tables/tables_state.h"

namespace tavrin {

namespace {

// The feed's orders with items still received, accepted or preparing.
void ordersBadge(const TerminalRoleApp& till, const QDateTime&, QVariantMap& into) {
  int orders = 0;
  if (TerminalState* feed = till.feed())
    for (const Order& o : feed->orders())
      if (!o.items.isEmpty() && (o.status == QLatin1String("received") || o.status == QLatin1String("accepted") ||
                                 o.status == QLatin1String("preparing")))
        ++orders;
  into.insert(QStringLiteral("Orders"), orders);
}

// Takeaways waiting for collection; "collectionsLate" when one was created 20 minutes ago or more.
void collectionsBadge(const TerminalRoleApp& till, const QDateTime& now, QVariantMap& into) {
  int collections = 0;
  bool late = false;
  if (TablesState* tables = till.tables())
    for (const Order& o : tables->awaitingCollection()) {
      ++collections;
      if (o.createdAt && o.createdAt->secsTo(now) >= 20 * 60) late = true;
    }
  into.insert(QStringLiteral("Collections"), collections);
  into.insert(QStringLiteral("collectionsLate"), late);
}

// Bookings waiting.
void reservationsBadge(const TerminalRoleApp& till, const QDateTime&, QVariantMap& into) {
  into.insert(QStringLiteral("Reservations"), till.reservations() ? till.reservations()->waiting() : 0);
}

const TillTab kTabs[] = {
    {.label = "Sales", .page = TerminalRoleApp::kSalesPage},
    {.label = "Orders", .badge = &ordersBadge},
    {.label = "Tables"},
    {.label = "Reservations", .badge = &reservationsBadge},
    {.label = "Collections", .badge = &collectionsBadge},
    {.label = "Cash"},
    {.label = "Stock", .page = "qrc:/Tavrin/Terminal/Menu86Screen.qml", .manager = true},
    {.label = "Hub", .manager = true},
    {.label = "Report", .manager = true},
    {.label = "Cold"},
};

}  // namespace

namespace till_tab_table {

std::span<const TillTab> all() { return kTabs; }

const TillTab* find(const QString& label) {
  for (const TillTab& tab : kTabs)
    if (label == QLatin1String(tab.label)) return &tab;
  return nullptr;
}

}  // namespace till_tab_table

}  // namespace tavrin
