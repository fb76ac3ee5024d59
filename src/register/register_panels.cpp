/*
 * Turns the register's core into the values its screens show. Each `refresh` builds a new `Values`
 * from the core, the session and the stores, then hands it to `take`, which replaces the old one
 * and emits `changed` only on a difference. Amounts, labels and key states are worked out here,
 * with the arithmetic left to the `reg` rules, so the screens only display them. The panels never
 * write to each other; what they share is the core they read.
 */
#include "register/register_panels.h"

#include "core/domain/format.h"
#include "register/register_browse.h"
#include "register/register_core.h"
#include "register/register_tables.h"
#include "register/register_ticket.h"
#include "register/rules/menu_rules.h"
#include "register/rules/ticket_rules.h"
#include "services/menu_repo.h"
#include "session/device_session.h"
#include "ui/menu_arrange.h"

namespace tavrin {

namespace {

// For labels only: a rate of 17.6 shows as "18", while the sums still use the exact rate.
QString noDecimals(double rate) { return QString::number(rate, 'f', 0); }

// Takes the new values; tells the screens only when they differ.
template <typename Values, typename Panel>
void take(Values& now, Values next, Panel* panel) {
  // Without this check each refresh would make every binding of the panel run again.
  if (next == now) return;
  // Stored before the signal goes out, because bindings read the getters as soon as `changed` is
  // emitted.
  now = std::move(next);
  Q_EMIT panel->changed();
}

}  // namespace

// --- the ticket --------------------------------------------------------------------------------------------------

RegisterTicketPanel::RegisterTicketPanel(const RegisterCore& core, QObject* parent) : QObject(parent), c_(core) {}

void RegisterTicketPanel::refresh() {
  // The lines' model is refreshed on every call, outside the comparison below, and before
  // `changed`, so a handler of that signal already finds the new rows.
  groups_.refresh(c_);
  const DeviceSession& session = c_.s.session;
  // Starts from the defaults, so whatever is not set below, such as the last line of an empty
  // ticket, is cleared and not carried over.
  Values v;
  v.hasLines = !c_.lines.isEmpty();
  v.itemCount = reg::itemCount(c_.lines);
  // Only exactly one is singular; an empty ticket reads "0 ITEMS".
  v.countText = v.itemCount == 1 ? QStringLiteral("1 ITEM") : QString::number(v.itemCount) + QStringLiteral(" ITEMS");
  v.sheetCountText =
      QString::number(v.itemCount) + (v.itemCount == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
  v.totalText = c_.money(reg::cartTotal(c_.lines));
  // `back()` must not be called on an empty list.
  if (!c_.lines.isEmpty()) {
    const PosLine& l = c_.lines.back();
    // Position in the core's own list, not in the grouped rows: with three lines it is 2.
    v.lastLine.index = int(c_.lines.size()) - 1;
    v.lastLine.qtyText = QString::number(l.qty) + QStringLiteral("× ");
    v.lastLine.name = l.item.name;
    v.lastLine.total = c_.money(l.unitPrice() * l.qty);
    v.lastLine.options = l.billOptions(c_.currency()).join(QStringLiteral(" · "));
    v.lastLine.single = l.qty == 1;
  }
  v.busy = c_.busy;
  v.eatIn = c_.eatIn;
  v.eatInLabel = reg::eatInLabel(c_.tableMode(), c_.eatIn,
                                 c_.eatInTable ? std::optional<QString>(c_.eatInTable->tableNumber) : std::nullopt);
  // The two serve controls follow different rules: the row goes away while adding to an order, the
  // bar on the order page. A change to one condition does not carry over to the other.
  v.serveRowShown = !c_.adding() && !session.eatInOnly() && !session.takeawayOnly();
  v.serveBarShown = !c_.orderOnly() && !session.oneServiceOnly();
  // "time?" is a placeholder; `hasPickupTime` tells the screens whether a real time is set, so
  // they need not compare the text.
  v.pickupText = c_.pickupTime ? c_.pickupTime->toString(QStringLiteral("HH:mm")) : QStringLiteral("time?");
  v.hasPickupTime = c_.pickupTime.has_value();
  if (!c_.counterAllergens.isEmpty())
    v.allergyText = QStringLiteral("ALLERGY: ") + c_.counterAllergens.join(QStringLiteral(", ")).toUpper();
  v.counterAllergens = c_.counterAllergens;
  v.activeAllergens = c_.ticket->activeAllergens();
  // One sale is shown at a time: the first in the list, with any further ones waiting behind it.
  if (!c_.unrecorded.isEmpty()) {
    const UnrecordedSale& u = c_.unrecorded.front();
    const QString what = u.kind == UnrecordedSale::Kind::counter ? QStringLiteral("This ticket")
                                                                 : QStringLiteral("A quick sale");
    v.unrecordedText = what + QStringLiteral(" is paid (") + c_.money(u.total) + QStringLiteral(" by ") +
                       format::paymentLabel(u.result.method) +
                       QStringLiteral(") but not recorded yet. Do not charge it again: press RECORD SALE to record it.");
  }
  take(v_, std::move(v), this);
}

// --- the totals foot and the keys --------------------------------------------------------------------------------

reg::PanelKeys panelKeysOf(const RegisterCore& c) {
  const DeviceSession& s = c.s.session;
  // Designated initialisers have to follow the order in which `PanelInputs` declares its fields.
  // An invoice is offered for every setting other than "off".
  const reg::PanelInputs in{
      .hasLines = !c.lines.isEmpty(),
      .busy = c.busy,
      .orderOnly = c.orderOnly(),
      .tableMode = c.tableMode(),
      .eatIn = c.eatIn,
      .addingToRef = c.in.addingTo ? std::optional<QString>(c.in.addingTo->shortRef()) : std::nullopt,
      .sum = c.money(reg::cartTotal(c.lines)),
      .tableService = s.tableService(),
      .payBeforeKitchen = s.payBeforeKitchen(),
      .invoiceOffered = s.invoice() != QLatin1String("off")};
  return reg::panelKeys(in);
}

RegisterTotals::RegisterTotals(const RegisterCore& core, QObject* parent) : QObject(parent), c_(core) {}

void RegisterTotals::refresh() {
  const DeviceSession& s = c_.s.session;
  const reg::TicketTerms terms{.tableMode = c_.tableMode(),
                               .serviceOn = c_.withService,
                               .eatIn = c_.eatIn,
                               .serviceRate = s.serviceChargeRate(),
                               .serviceDoors = s.fields().serviceChargeServices,
                               .vatRegistered = s.vatRegistered(),
                               .vatRate = s.vatRate()};
  const reg::TicketTotals t = reg::ticketTotals(c_.lines, terms);
  const reg::PanelKeys keys = panelKeysOf(c_);
  // A sale paid but not recorded overrides part of what the key rules say, in the assignments
  // further down.
  const bool paid = c_.paidUnrecorded();
  Values v;
  v.withService = c_.withService;
  v.subTotalText = c_.money(t.total);
  v.serviceRow = t.serviceRow;
  // With a rate of 10 this reads "Service 10%", or "Service 10% — removed" once the staff took it
  // off.
  v.serviceLabel = QStringLiteral("Service ") + noDecimals(s.serviceChargeRate()) + QStringLiteral("%") +
                   (c_.withService ? QString() : QStringLiteral(" — removed"));
  v.serviceText = c_.money(t.service);
  v.serviceRemovable = s.fields().serviceChargeRemovable;
  v.vatRow = t.vatRow;
  v.vatLabel = QStringLiteral("VAT ") + noDecimals(s.vatRate()) + QStringLiteral("% (incl.)");
  v.vatText = c_.money(t.vat);
  // A table's round shows the plain total of its lines; only other tickets show the total worked
  // out under the terms above.
  v.ticketTotalText = c_.money(c_.tableMode() ? t.total : t.ticketTotal);
  // The screens get the form as a string, so these words are a contract with the QML. A form
  // without a case here would leave the string empty.
  switch (keys.form) {
    case reg::PanelForm::orderOnly: v.panelForm = QStringLiteral("orderOnly"); break;
    case reg::PanelForm::table: v.panelForm = QStringLiteral("table"); break;
    case reg::PanelForm::counter: v.panelForm = QStringLiteral("counter"); break;
  }
  // While the recording runs the key goes back to its usual text, and the next line keeps it
  // disabled.
  v.mainText = paid && !c_.busy ? QStringLiteral("RECORD SALE") : keys.mainText;
  // For a paid sale the key rules are passed over: the main key has to work even where they would
  // disable it.
  v.mainEnabled = paid ? !c_.busy : keys.mainEnabled;
  v.saveShown = keys.saveShown;
  // A paid ticket must not be parked or sent to the kitchen before it is recorded.
  v.saveEnabled = keys.saveEnabled && !paid;
  v.sendKitchenEnabled = keys.sendKitchenEnabled && !paid;
  v.invoiceShown = keys.invoiceShown;
  v.invoiceEnabled = keys.invoiceEnabled;
  v.quickEnabled = keys.quickEnabled;
  take(v_, std::move(v), this);
}

// --- the bars ----------------------------------------------------------------------------------------------------

RegisterBars::RegisterBars(RegisterCore& core, QObject* parent) : QObject(parent), c_(core) {}

void RegisterBars::refresh() {
  const RegisterTicket& ticket = *c_.ticket;
  Values v;
  v.seat = c_.seat;
  // Seat 0 stands for the whole table, seats from 1 for a person: 2 gives "P2".
  v.seatLabel = c_.seat == 0 ? QStringLiteral("Shared") : QStringLiteral("P") + QString::number(c_.seat);
  v.seatHasAllergies = !ticket.seatAllergens(c_.seat).isEmpty();
  v.seatAllergyTip = c_.seat == 0 ? QStringLiteral("Allergies — everyone at the table")
                                  : QStringLiteral("Allergies — Person ") + QString::number(c_.seat);
  // `c_.in.tab` is read without a check below, so this relies on table mode having a tab. In other
  // modes both lists stay empty.
  if (c_.tableMode()) {
    // Chips start at 1; the shared seat gets none. Three guests give P1, P2 and P3.
    for (int n = 1; n <= ticket.guests(); ++n)
      v.persons.append(PersonChip{n, QStringLiteral("P") + QString::number(n),
                                  QStringLiteral("Person ") + QString::number(n), !ticket.seatAllergens(n).isEmpty()});
    // The register's own table is left out, and each total is shown in that tab's currency, not
    // the register's.
    for (const TableTab& t : c_.s.tables.tabs())
      if (t.id != c_.in.tab->id)
        v.otherTabs.append(OtherTab{t.id, QStringLiteral("Table ") + t.tableNumber,
                                    format::currencySymbol(t.currency) + format::decimals2(t.total)});
  }
  for (const HeldTicket& t : c_.s.tables.heldTickets())
    v.heldRows.append(HeldRow{t.id, reg::heldTitle(t, c_.currency()), reg::heldSubtitle(t), t.eatIn,
                              !t.allergens.isEmpty()});
  v.fastMode = c_.fastMode;
  v.fastShown = !c_.tableMode() && c_.fastOffered();
  v.drawerShown = c_.s.session.hasDrawer();
  take(v_, std::move(v), this);
}

// --- the category picker -----------------------------------------------------------------------------------------

RegisterPicker::RegisterPicker(RegisterCore& core, QObject* parent) : QObject(parent), c_(core) {}

void RegisterPicker::refresh() {
  RegisterBrowse& browse = *c_.browse;
  // Any group other than "drink" is treated as food.
  const bool drinks = c_.group == QLatin1String("drink");
  Values v;
  v.categoryTiles = browse.categoryTiles();
  v.emptyGroupText = drinks ? QStringLiteral("No drink categories on this menu.")
                            : QStringLiteral("No food categories on this menu.");
  v.otherGroupText = drinks ? QStringLiteral("Show foods") : QStringLiteral("Show drinks");
  v.browsing = !c_.page.has_value();
  // No page becomes "", so `browsing` is the value to test for it.
  v.page = c_.page.value_or(QString());
  v.pageTitle = browse.pageTitle();
  // An unset page compares unequal, so this is false while browsing.
  v.favoritesPage = c_.page == QLatin1String(reg::kFavorites);
  v.group = c_.group;
  v.grouped = browse.grouped();
  v.searching = c_.searching;
  v.searchText = c_.search;
  v.topSlots = browse.slot(QStringLiteral("top"));
  v.sideSlots = browse.slot(QStringLiteral("side"));
  v.arranging = c_.s.arrange.active();
  take(v_, std::move(v), this);
}

// --- the product grid --------------------------------------------------------------------------------------------

RegisterGrid::RegisterGrid(const RegisterCore& core, ProductGridModel& products, QObject* parent)
    : QObject(parent), c_(core), products_(products) {}

// Defined here because the header only declares `ProductGridModel`; turning it into a `QObject*`
// needs the full type.
QObject* RegisterGrid::products() const { return &products_; }

void RegisterGrid::refresh() {
  const MenuRepo& menu = c_.s.menu;
  Values v;
  v.tileColumns = c_.s.session.tileColumns();
  // Looks at the whole menu, so a page or search without hits does not make it false.
  v.hasProducts = !menu.items().isEmpty();
  v.menuLoading = menu.loading();
  v.awaitingPrices = menu.awaitingPrices();
  v.offline = menu.offline();
  v.precaching = menu.precaching();
  v.precacheProgress = menu.precacheProgress();
  take(v_, std::move(v), this);
}

}  // namespace tavrin
