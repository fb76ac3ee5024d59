/*
 * Stands between the register's screen and the parts that do its work: calls from the screen go to
 * the ticket, the sending or the browsing part, and work that waits is started through `run`. The
 * parts share one core, `c_`, which also holds pointers to them. When the tables, the menu, the
 * layout settings or the session change, the panels are refreshed from that core. `dispose` cuts
 * those signals and then shuts the parts down.
 */
#include "register/register_state.h"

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

namespace tavrin {

namespace {
const QString kTill = QStringLiteral("till");
}  // namespace

// The core's pointers are filled in first, because the parts and panels reach one another through
// it; `start` and the first refresh come after that. The panels are given this object as parent,
// so Qt deletes them with it.
RegisterState::RegisterState(RegisterServices services, RegisterInputs inputs, QObject* parent)
    : QObject(parent), c_(services, std::move(inputs)), ticket_(c_), sending_(c_), browse_(c_) {
  c_.owner = this;
  c_.ticket = &ticket_;
  c_.sending = &sending_;
  c_.browse = &browse_;
  troubles_ = new PrintTroubles(c_.s.tables, c_.s.log, this);
  ticketPanel_ = new RegisterTicketPanel(c_, this);
  totals_ = new RegisterTotals(c_, this);
  bars_ = new RegisterBars(c_, this);
  picker_ = new RegisterPicker(c_, this);
  grid_ = new RegisterGrid(c_, browse_.grid(), this);
  ticket_.start();
  // The ticket hears of the change before the panels are refreshed, so that they show its state
  // afterwards.
  connect(&c_.s.tables, &RegisterTables::changed, this, [this] {
    ticket_.recoveredLater();
    notifyChanged();
  });
  // Same order here: the browsing part takes in the new menu first, then the panels are redrawn
  // from it.
  connect(&c_.s.menu, &MenuRepo::changed, this, [this] {
    browse_.menuChanged();
    notifyChanged();
  });
  connect(&c_.s.customise, &TillCustomise::changed, this, &RegisterState::notifyChanged);
  connect(&c_.s.arrange, &MenuArrange::changed, this, &RegisterState::notifyChanged);
  connect(&c_.s.session, &DeviceSession::changed, this, &RegisterState::notifyChanged);
  // No store has signalled yet, so the panels are filled once by hand.
  refreshPanels();
}

// Runs the shutdown while the parts still exist; after an earlier `dispose` it does nothing.
RegisterState::~RegisterState() { dispose(); }

// May be called early and again by the destructor; the flag lets the work run once. The signals
// are cut before the parts close, or a late change would call into a ticket or browsing part
// already shut down. Passing this object as receiver also removes the lambda connections, since it
// is their context.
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
  // After the core is marked disposed, a late change leaves the panels as they are.
  if (c_.disposed) return;
  refreshPanels();
}

// The browsing part goes before the grid, which was built on `browse_.grid()`.
void RegisterState::refreshPanels() {
  browse_.refresh();
  ticketPanel_->refresh();
  totals_->refresh();
  bars_->refresh();
  picker_->refresh();
  grid_->refresh();
}

void RegisterState::setScreenWidth(double width) {
  // Written as a negated comparison so that NaN is refused along with zero and negative widths. An
  // unchanged width sends no signal.
  if (!(width > 0) || width == c_.screenWidth) return;
  c_.screenWidth = width;
  Q_EMIT screenWidthChanged();
}

// Starts a task without waiting for it, so the calls below return to the screen while the work
// goes on. `what` names the task for the log.
void RegisterState::run(QCoro::Task<> task, const char* what) {
  runDetached(std::move(task), &c_.s.log, kTill, QString::fromUtf8(what));
}

// --- actions -----------------------------------------------------------------------------------------------------

void RegisterState::tapProduct(const QString& id) { browse_.tapProduct(id); }
void RegisterState::longPressProduct(const QString& id) { browse_.longPressProduct(id); }

void RegisterState::tapCategoryTile(const QString& kind, const QString& id) {
  // The tile goes straight to the ticket, not through `tapProduct`. An id the menu no longer has
  // adds nothing, and still returns here so that it is not opened as a page.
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

// The first tap turns a takeaway ticket into eat-in; a tap when it is eat-in already opens the
// choice of table. At a table that second tap does nothing, as the table is settled.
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

// "18:30" sets half past six in the evening; an empty text or "25:00" is no valid time and clears
// the pickup time.
void RegisterState::setPickupTime(const QString& time) {
  const QTime t = QTime::fromString(time.trimmed(), QStringLiteral("HH:mm"));
  ticket_.setPickupTime(t.isValid() ? std::optional<QTime>(t) : std::nullopt);
}

void RegisterState::setWithService(bool on) { ticket_.setWithService(on); }
void RegisterState::setFastMode(bool on) { ticket_.setFastMode(on); }

void RegisterState::mainKey() {
  // Asked before the key's usual action: the money for this ticket has been taken, and charging
  // again would take it twice.
  if (c_.paidUnrecorded()) {
    run(sending_.recordAgain(), "recording a sale again");
    return;
  }
  // The action is worked out at the press, from the core as it is now, and not from what a panel
  // last showed.
  switch (panelKeysOf(c_).mainAction) {
    case reg::MainAction::sendEatIn: run(sending_.sendEatIn(), "sending an eat-in ticket"); break;
    case reg::MainAction::sendTakeaway: run(sending_.sendTakeaway(), "sending a takeaway"); break;
    case reg::MainAction::sendToTable: run(sending_.sendToTable(), "sending a round"); break;
    case reg::MainAction::charge: run(sending_.charge(), "charging a ticket"); break;
  }
}

// Goes by the serve mode alone, whatever the main key's action is at the moment.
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
// Called directly, as it gives back no task to run; the slip prints without being waited for.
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

// The tab may have gone since the screen listed it, so the id is looked up in the store first; the
// operator is told when it is missing.
void RegisterState::switchTable(const QString& tabId) {
  for (const TableTab& t : c_.s.tables.tabs())
    if (t.id == tabId) {
      Q_EMIT openTable(tabId);
      return;
    }
  c_.toast(QStringLiteral("That table is no longer open"), true);
}

double RegisterState::tileExtent(double screenWidth) const {
  return reg::tileExtent(screenWidth, c_.s.session.tileColumns());
}
int RegisterState::gridColumns(double usableWidth, double extent) const { return reg::gridColumns(usableWidth, extent); }
double RegisterState::labelStartSize(double available) const { return reg::labelStartSize(available); }
double RegisterState::labelSize(double available, double widestWord) const {
  return reg::labelSize(available, widestWord);
}
// Sizes a label by its widest word, since a word is not broken across lines. Widths are measured
// at 100 pixels and scaled to the starting size: a word 310 wide at 100 is 62 wide at 20. The
// measure holds for the application's font in black weight, so the label has to be drawn that way.
// An empty label has a widest word of 0.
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

// Refreshes nothing itself: the panels follow when the menu store signals a change.
void RegisterState::loadMenu() { run(c_.s.menu.refreshIfChanged(), "loading the menu"); }

bool RegisterState::flingClosesPage(double velocityX) const { return reg::flingClosesPage(velocityX); }
double RegisterState::pullAfter(double pull, double up) const { return reg::pullAfter(pull, up); }
bool RegisterState::releaseOpensSheet(double pull, double velocityY) const {
  return reg::releaseOpensSheet(pull, velocityY);
}
double RegisterState::sheetDragged(double fraction, double dy, double height) const {
  return reg::sheetDragged(fraction, dy, height);
}
// The screen gets a plain number, so -1 stands for no answer from the rule; the caller must test
// for it before using the value as a fraction.
double RegisterState::sheetReleased(double fraction, double velocityY) const {
  return reg::sheetReleased(fraction, velocityY).value_or(-1);
}

}  // namespace tavrin
