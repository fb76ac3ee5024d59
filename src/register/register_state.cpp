#include "register/register_state.h"

#include "core/domain/format.h"
#include "register/rules/menu_rules.h"
#include "register/rules/ticket_rules.h"
#include "register/register_tables.h"
#include "core/platform/tasks.h"
#include "services/menu_repo.h"
#include "session/device_session.h"
#include "ui/menu_arrange.h"
#include "ui/till_customise.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QVariantMap>

namespace tavrin {

namespace {
const QString kTill = QStringLiteral("till");
QString noDecimals(double rate) { return QString::number(rate, 'f', 0); }
}  // namespace

RegisterState::RegisterState(RegisterServices services, RegisterInputs inputs, QObject* parent)
    : QObject(parent), c_(services, std::move(inputs)), ticket_(c_), sending_(c_), browse_(c_) {
  c_.owner = this;
  c_.ticket = &ticket_;
  c_.sending = &sending_;
  c_.browse = &browse_;
  troubles_ = new PrintTroubles(c_.s.tables, c_.s.log, this);
  ticket_.start();
  connect(&c_.s.tables, &RegisterTables::changed, this, [this] {
    ticket_.recoveredLater();
    notifyChanged();
  });
  connect(&c_.s.menu, &MenuRepo::changed, this, [this] {
    browse_.menuChanged();
    notifyChanged();
  });
  connect(&c_.s.customise, &TillCustomise::changed, this, &RegisterState::notifyChanged);
  connect(&c_.s.arrange, &MenuArrange::changed, this, &RegisterState::notifyChanged);
  connect(&c_.s.session, &DeviceSession::changed, this, &RegisterState::notifyChanged);
  browse_.refresh();
}

RegisterState::~RegisterState() { dispose(); }

void RegisterState::dispose() {
  if (disposedOnce_) return;
  disposedOnce_ = true;
  disconnect(&c_.s.tables, nullptr, this, nullptr);
  disconnect(&c_.s.menu, nullptr, this, nullptr);
  disconnect(&c_.s.customise, nullptr, this, nullptr);
  disconnect(&c_.s.arrange, nullptr, this, nullptr);
  disconnect(&c_.s.session, nullptr, this, nullptr);
  sending_.dispose();
  browse_.dispose();
  ticket_.dispose();
}

void RegisterState::notifyChanged() {
  if (c_.disposed) return;
  browse_.refresh();
  Q_EMIT changed();
}

void RegisterState::setScreenWidth(double width) {
  if (!(width > 0) || width == c_.screenWidth) return;
  c_.screenWidth = width;
  Q_EMIT changed();
}

void RegisterState::run(QCoro::Task<> task, const char* what) {
  runDetached(std::move(task), &c_.s.log, kTill, QString::fromUtf8(what));
}

// --- the ticket --------------------------------------------------------------------------------------------------

QVariantList RegisterState::lines() const {
  QVariantList out;
  const QString currency = c_.currency();
  for (int i = 0; i < int(c_.lines.size()); ++i) {
    const PosLine& l = c_.lines[i];
    QStringList options;
    for (const ChosenOption& o : l.selections) {
      const double price = l.eatIn ? o.price : o.takeawayPrice;
      options.append(price > 0 ? QStringLiteral("+ ") + o.value : o.value);
    }
    const QString note = l.note.trimmed();
    out.append(QVariantMap{
        {QStringLiteral("index"), i},
        {QStringLiteral("name"), l.item.name},
        {QStringLiteral("qty"), l.qty},
        {QStringLiteral("options"), options.join(QStringLiteral(", "))},
        {QStringLiteral("note"), note.isEmpty() ? QString() : QStringLiteral("✎ ") + note},
        {QStringLiteral("removed"), l.removed},
        {QStringLiteral("description"), l.item.description.value_or(QString())},
        {QStringLiteral("total"), format::money(l.unitPrice() * l.qty, currency)},
        {QStringLiteral("unit"), l.qty > 1 ? format::money(l.unitPrice(), currency) : QString()},
        {QStringLiteral("togo"), c_.tableMode() && !l.eatIn}});
  }
  return out;
}

QVariantList RegisterState::lineGroups() const {
  QVariantList out;
  for (const reg::LineGroup& g : reg::groupLines(c_.lines, c_.tableMode())) {
    QVariantList indexes;
    for (int i : g.lines) indexes.append(i);
    const QString kind = g.kind == reg::LineGroup::Kind::flat   ? QStringLiteral("flat")
                         : g.kind == reg::LineGroup::Kind::togo ? QStringLiteral("togo")
                                                                : QStringLiteral("seat");
    out.append(QVariantMap{{QStringLiteral("kind"), kind},
                           {QStringLiteral("title"), g.title()},
                           {QStringLiteral("summary"), QString::number(g.qty) + QStringLiteral(" · ") + c_.money(g.sum)},
                           {QStringLiteral("lines"), indexes}});
  }
  return out;
}

int RegisterState::itemCount() const { return reg::itemCount(c_.lines); }

QString RegisterState::countText() const {
  const int n = itemCount();
  return n == 1 ? QStringLiteral("1 ITEM") : QString::number(n) + QStringLiteral(" ITEMS");
}

QString RegisterState::sheetCountText() const {
  const int n = itemCount();
  return QString::number(n) + (n == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

QString RegisterState::totalText() const { return c_.money(reg::cartTotal(c_.lines)); }

QVariantMap RegisterState::lastLine() const {
  if (c_.lines.isEmpty()) return {};
  const PosLine& l = c_.lines.back();
  return {{QStringLiteral("index"), int(c_.lines.size()) - 1},
          {QStringLiteral("qtyText"), QString::number(l.qty) + QStringLiteral("× ")},
          {QStringLiteral("name"), l.item.name},
          {QStringLiteral("total"), c_.money(l.unitPrice() * l.qty)},
          {QStringLiteral("options"), l.billOptions(c_.currency()).join(QStringLiteral(" · "))},
          {QStringLiteral("single"), l.qty == 1}};
}

QString RegisterState::eatInLabel() const {
  return reg::eatInLabel(c_.tableMode(), c_.eatIn,
                         c_.eatInTable ? std::optional<QString>(c_.eatInTable->tableNumber) : std::nullopt);
}

bool RegisterState::serveRowShown() const {
  return !c_.adding() && !c_.s.session.eatInOnly() && !c_.s.session.takeawayOnly();
}

bool RegisterState::serveBarShown() const { return !c_.orderOnly() && !c_.s.session.oneServiceOnly(); }

QString RegisterState::pickupText() const {
  return c_.pickupTime ? c_.pickupTime->toString(QStringLiteral("HH:mm")) : QStringLiteral("time?");
}

// --- totals and keys ---------------------------------------------------------------------------------------------

reg::TicketTotals RegisterState::totals() const {
  const DeviceSession& s = c_.s.session;
  reg::TicketTerms terms{.tableMode = c_.tableMode(),
                         .serviceOn = c_.withService,
                         .eatIn = c_.eatIn,
                         .serviceRate = s.serviceChargeRate(),
                         .serviceDoors = s.fields().serviceChargeServices,
                         .vatRegistered = s.vatRegistered(),
                         .vatRate = s.vatRate()};
  return reg::ticketTotals(c_.lines, terms);
}

reg::PanelKeys RegisterState::keys() const {
  reg::PanelInputs in{.hasLines = !c_.lines.isEmpty(),
                      .busy = c_.busy,
                      .orderOnly = c_.orderOnly(),
                      .tableMode = c_.tableMode(),
                      .eatIn = c_.eatIn,
                      .addingToRef = c_.adding() ? std::optional<QString>(addingToRef()) : std::nullopt,
                      .sum = c_.money(reg::cartTotal(c_.lines)),
                      .tableService = c_.s.session.tableService(),
                      .payBeforeKitchen = c_.s.session.payBeforeKitchen(),
                      .invoiceOffered = c_.s.session.invoice() != QLatin1String("off")};
  return reg::panelKeys(in);
}

QString RegisterState::subTotalText() const { return c_.money(totals().total); }
bool RegisterState::serviceRow() const { return totals().serviceRow; }

QString RegisterState::serviceLabel() const {
  return QStringLiteral("Service ") + noDecimals(c_.s.session.serviceChargeRate()) + QStringLiteral("%") +
         (c_.withService ? QString() : QStringLiteral(" — removed"));
}

QString RegisterState::serviceText() const { return c_.money(totals().service); }
bool RegisterState::serviceRemovable() const { return c_.s.session.fields().serviceChargeRemovable; }
bool RegisterState::vatRow() const { return totals().vatRow; }

QString RegisterState::vatLabel() const {
  return QStringLiteral("VAT ") + noDecimals(c_.s.session.vatRate()) + QStringLiteral("% (incl.)");
}

QString RegisterState::vatText() const { return c_.money(totals().vat); }

QString RegisterState::ticketTotalText() const {
  const reg::TicketTotals t = totals();
  return c_.money(c_.tableMode() ? t.total : t.ticketTotal);
}

QString RegisterState::panelForm() const {
  switch (keys().form) {
    case reg::PanelForm::orderOnly: return QStringLiteral("orderOnly");
    case reg::PanelForm::table: return QStringLiteral("table");
    case reg::PanelForm::counter: return QStringLiteral("counter");
  }
  return {};
}

QString RegisterState::mainText() const {
  if (c_.paidUnrecorded() && !c_.busy) return QStringLiteral("RECORD SALE");
  return keys().mainText;
}

bool RegisterState::mainEnabled() const {
  if (c_.paidUnrecorded()) return !c_.busy;
  return keys().mainEnabled;
}

bool RegisterState::saveShown() const { return keys().saveShown; }
bool RegisterState::saveEnabled() const { return keys().saveEnabled && !c_.paidUnrecorded(); }
bool RegisterState::sendKitchenEnabled() const { return keys().sendKitchenEnabled && !c_.paidUnrecorded(); }
bool RegisterState::invoiceShown() const { return keys().invoiceShown; }
bool RegisterState::invoiceEnabled() const { return keys().invoiceEnabled; }
bool RegisterState::quickEnabled() const { return keys().quickEnabled; }

QString RegisterState::unrecordedText() const {
  if (c_.unrecorded.isEmpty()) return {};
  const UnrecordedSale& u = c_.unrecorded.front();
  const QString what = u.kind == UnrecordedSale::Kind::counter ? QStringLiteral("This ticket")
                                                               : QStringLiteral("A quick sale");
  return what + QStringLiteral(" is paid (") + c_.money(u.total) + QStringLiteral(" by ") +
         format::paymentLabel(u.result.method) +
         QStringLiteral(") but not recorded yet. Do not charge it again: press RECORD SALE to record it.");
}

// --- allergies, persons, tables --------------------------------------------------------------------------------------

QString RegisterState::allergyText() const {
  if (c_.counterAllergens.isEmpty()) return {};
  return QStringLiteral("ALLERGY: ") + c_.counterAllergens.join(QStringLiteral(", ")).toUpper();
}

QString RegisterState::seatLabel() const {
  return c_.seat == 0 ? QStringLiteral("Shared") : QStringLiteral("P") + QString::number(c_.seat);
}

bool RegisterState::seatHasAllergies() const { return !ticket_.seatAllergens(c_.seat).isEmpty(); }

QString RegisterState::seatAllergyTip() const {
  return c_.seat == 0 ? QStringLiteral("Allergies — everyone at the table")
                      : QStringLiteral("Allergies — Person ") + QString::number(c_.seat);
}

QVariantList RegisterState::persons() const {
  QVariantList out;
  if (!c_.tableMode()) return out;
  for (int n = 1; n <= ticket_.guests(); ++n)
    out.append(QVariantMap{{QStringLiteral("seat"), n},
                           {QStringLiteral("chip"), QStringLiteral("P") + QString::number(n)},
                           {QStringLiteral("label"), QStringLiteral("Person ") + QString::number(n)},
                           {QStringLiteral("allergic"), !ticket_.seatAllergens(n).isEmpty()}});
  return out;
}

QVariantList RegisterState::otherTabs() const {
  QVariantList out;
  if (!c_.tableMode()) return out;
  for (const TableTab& t : c_.s.tables.tabs()) {
    if (t.id == c_.in.tab->id) continue;
    out.append(QVariantMap{{QStringLiteral("id"), t.id},
                           {QStringLiteral("label"), QStringLiteral("Table ") + t.tableNumber},
                           {QStringLiteral("amount"), format::currencySymbol(t.currency) + format::decimals2(t.total)}});
  }
  return out;
}

int RegisterState::heldCount() const { return int(c_.s.tables.heldTickets().size()); }

QVariantList RegisterState::heldRows() const {
  QVariantList out;
  for (const HeldTicket& t : c_.s.tables.heldTickets())
    out.append(QVariantMap{{QStringLiteral("id"), t.id},
                           {QStringLiteral("title"), reg::heldTitle(t, c_.currency())},
                           {QStringLiteral("subtitle"), reg::heldSubtitle(t)},
                           {QStringLiteral("eatIn"), t.eatIn},
                           {QStringLiteral("allergic"), !t.allergens.isEmpty()}});
  return out;
}

// --- modes -------------------------------------------------------------------------------------------------------

bool RegisterState::fastShown() const { return !c_.tableMode() && c_.fastOffered(); }
bool RegisterState::drawerShown() const { return c_.s.session.hasDrawer(); }
int RegisterState::tileColumns() const { return c_.s.session.tileColumns(); }

// --- the grid ----------------------------------------------------------------------------------------------------

QString RegisterState::emptyGroupText() const {
  return c_.group == QLatin1String("drink") ? QStringLiteral("No drink categories on this menu.")
                                            : QStringLiteral("No food categories on this menu.");
}

QString RegisterState::otherGroupText() const {
  return c_.group == QLatin1String("drink") ? QStringLiteral("Show foods") : QStringLiteral("Show drinks");
}

QString RegisterState::pageTitle() const { return const_cast<RegisterBrowse&>(browse_).pageTitle(); }
bool RegisterState::favoritesPage() const { return c_.page == QLatin1String(reg::kFavorites); }
bool RegisterState::grouped() const { return const_cast<RegisterBrowse&>(browse_).grouped(); }

QVariantList RegisterState::topSlots() const {
  return const_cast<RegisterBrowse&>(browse_).slot(QStringLiteral("top"));
}

QVariantList RegisterState::sideSlots() const {
  return const_cast<RegisterBrowse&>(browse_).slot(QStringLiteral("side"));
}

bool RegisterState::sideShown() const { return !sideSlots().isEmpty() || grouped(); }
bool RegisterState::menuLoading() const { return c_.s.menu.loading(); }
bool RegisterState::offline() const { return c_.s.menu.offline(); }
bool RegisterState::precaching() const { return c_.s.menu.precaching(); }
double RegisterState::precacheProgress() const { return c_.s.menu.precacheProgress(); }
bool RegisterState::arranging() const { return c_.s.arrange.active(); }

// --- actions -----------------------------------------------------------------------------------------------------

void RegisterState::tapProduct(const QString& id) { browse_.tapProduct(id); }
void RegisterState::longPressProduct(const QString& id) { browse_.longPressProduct(id); }

void RegisterState::tapCategoryTile(const QString& kind, const QString& id) {
  if (kind == QLatin1String("product")) {
    // A home tile sells, also while the menu is unlocked.
    if (const MenuItem* item = browse_.itemById(id)) run(ticket_.add(*item), "adding a product");
    return;
  }
  browse_.openPage(id);
}

void RegisterState::moveTile(bool categories, int from, int to) { browse_.moveTile(categories, from, to); }
void RegisterState::stepLine(int index, int delta) { ticket_.step(index, delta); }
void RegisterState::editLine(int index) { run(ticket_.editLine(index), "editing a line"); }
void RegisterState::clearTicket() { ticket_.clear(); }
void RegisterState::setServeMode(bool eatIn) { ticket_.setServeMode(eatIn); }

void RegisterState::tapEatIn() {
  if (!c_.eatIn) ticket_.setServeMode(true);
  else if (!c_.tableMode()) pickEatInTable();
}

void RegisterState::pickEatInTable() { run(ticket_.pickEatInTable(), "choosing the table of an eat-in ticket"); }
void RegisterState::setSeat(int seat) { ticket_.setSeat(seat); }
void RegisterState::nextPerson() { ticket_.nextPerson(); }
void RegisterState::pickAllergens() { run(ticket_.pickAllergens(), "the allergies of a table"); }
void RegisterState::pickCounterAllergens() { run(ticket_.pickCounterAllergens(), "the allergies of an order"); }
void RegisterState::clearCounterAllergens() { ticket_.clearCounterAllergens(); }

void RegisterState::setPickupTime(const QString& time) {
  const QTime t = QTime::fromString(time.trimmed(), QStringLiteral("HH:mm"));
  ticket_.setPickupTime(t.isValid() ? std::optional<QTime>(t) : std::nullopt);
}

void RegisterState::setWithService(bool on) { ticket_.setWithService(on); }
void RegisterState::setFastMode(bool on) { ticket_.setFastMode(on); }

void RegisterState::mainKey() {
  if (c_.paidUnrecorded()) {
    run(sending_.recordAgain(), "recording a sale again");
    return;
  }
  switch (keys().mainAction) {
    case reg::MainAction::sendEatIn: run(sending_.sendEatIn(), "sending an eat-in ticket"); break;
    case reg::MainAction::sendTakeaway: run(sending_.sendTakeaway(), "sending a takeaway"); break;
    case reg::MainAction::sendToTable: run(sending_.sendToTable(), "sending a round"); break;
    case reg::MainAction::charge: run(sending_.charge(), "charging a ticket"); break;
  }
}

void RegisterState::sendKitchenKey() {
  if (c_.eatIn) run(sending_.sendEatIn(), "sending an eat-in ticket");
  else run(sending_.sendTakeaway(), "sending a takeaway");
}

void RegisterState::sendToTable() { run(sending_.sendToTable(), "sending a round"); }
void RegisterState::save() { run(sending_.save(), "holding a ticket"); }
void RegisterState::openSaved() { run(sending_.openSaved(), "the parked tickets"); }
void RegisterState::restoreHeld(const QString& id) { sending_.restoreHeld(id); }
void RegisterState::removeHeld(const QString& id) { sending_.removeHeld(id); }
void RegisterState::quickSale() { run(sending_.quickSale(), "a quick sale"); }
void RegisterState::addCustomItem() { run(sending_.addCustomItem(), "a custom item"); }
void RegisterState::printInvoice() { sending_.printInvoice(); }
void RegisterState::recordAgain() { run(sending_.recordAgain(), "recording a sale again"); }
void RegisterState::kickDrawer() { run(sending_.kickDrawer(), "opening the drawer"); }
void RegisterState::openPage(const QString& page) { browse_.openPage(page); }
void RegisterState::togglePage(const QString& page) { browse_.togglePage(page); }
void RegisterState::closePage() { browse_.closePage(); }
void RegisterState::pickGroup(const QString& group) { browse_.pickGroup(group); }
void RegisterState::otherGroup() { browse_.otherGroup(); }
void RegisterState::openSearch() { browse_.openSearch(); }
void RegisterState::setSearch(const QString& text) { browse_.setSearch(text); }
void RegisterState::exitSearch() { browse_.exitSearch(); }
void RegisterState::editLayout() { run(browse_.editLayout(), "editing the till layout"); }

void RegisterState::switchTable(const QString& tabId) {
  for (const TableTab& t : c_.s.tables.tabs())
    if (t.id == tabId) {
      Q_EMIT openTable(tabId);
      return;
    }
  c_.toast(QStringLiteral("That table is no longer open"), true);
}

double RegisterState::tileExtent(double screenWidth) const { return reg::tileExtent(screenWidth, tileColumns()); }
int RegisterState::gridColumns(double usableWidth, double extent) const { return reg::gridColumns(usableWidth, extent); }
double RegisterState::labelStartSize(double available) const { return reg::labelStartSize(available); }
double RegisterState::labelSize(double available, double widestWord) const {
  return reg::labelSize(available, widestWord);
}
double RegisterState::categoryLabelSize(const QString& label, double available) const {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  QFont font = QGuiApplication::font();
  font.setPixelSize(100);
  font.setWeight(QFont::Black);
  const QFontMetricsF metrics(font);
  const double start = reg::labelStartSize(available);
  double widest = 0;
  for (const QString& word : label.trimmed().split(blanks, Qt::SkipEmptyParts))
    widest = std::max(widest, metrics.horizontalAdvance(word) * start / 100);
  return reg::labelSize(available, widest);
}

void RegisterState::loadMenu() { run(c_.s.menu.refreshIfChanged(), "loading the menu"); }

bool RegisterState::flingClosesPage(double velocityX) const { return reg::flingClosesPage(velocityX); }
double RegisterState::pullAfter(double pull, double up) const { return reg::pullAfter(pull, up); }
bool RegisterState::releaseOpensSheet(double pull, double velocityY) const {
  return reg::releaseOpensSheet(pull, velocityY);
}
double RegisterState::sheetDragged(double fraction, double dy, double height) const {
  return reg::sheetDragged(fraction, dy, height);
}
double RegisterState::sheetReleased(double fraction, double velocityY) const {
  return reg::sheetReleased(fraction, velocityY).value_or(-1);
}

}  // namespace tavrin
