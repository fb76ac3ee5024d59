// The table bill's state: loading, the rows and figures it shows, taking a line off, split tables, adding items.
#include "floor/table_detail_state.h"

#include "floor/floor_rules.h"

#include "core/domain/format.h"
#include "core/platform/tasks.h"
#include "session/device_session.h"
#include "tables/tables_state.h"

#include <QTimer>

#include <algorithm>

namespace tavrin::floorplan {

// Keeps an open table's bill on screen and in step with the store. loadNow fetches the bill, show
// stores its tab and rounds, and rebuildView turns them into the plain maps and rows the page
// draws. Store and session changes queue a rebuild from the rounds already held, while taking a
// line off, rejoining a split and adding items end with a fresh load. Failures are shown to staff
// and leave the last loaded bill in place.
TableDetailScreenState::TableDetailScreenState(FloorServices services, BillArgs args, QObject* parent)
    : FloorScreen(std::move(services), parent), args_(std::move(args)) {
  auto redraw = [this] {
    // Several changes in one turn of the event loop give a single rebuild: the first queues the
    // timer and the rest return here.
    if (viewQueued_ || disposed_) return;
    viewQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      // Cleared before the rebuild, so a change arriving during it can queue another one instead
      // of being lost.
      viewQueued_ = false;
      rebuildView();
    });
  };
  heard_ << connect(&s_.tables, &TablesState::changed, this, redraw);
  heard_ << connect(&s_.session, &DeviceSession::changed, this, redraw);
}

TableDetailScreenState::~TableDetailScreenState() { dispose(); }

void TableDetailScreenState::dispose() {
  if (disposed()) return;
  FloorScreen::dispose();
}

QString TableDetailScreenState::title() const {
  return tab_ ? QStringLiteral("Table ") + tab_->tableNumber : QStringLiteral("Table");
}

BillTerms TableDetailScreenState::terms() const {
  BillTerms t;
  t.sessionRate = s_.session.serviceChargeRate();
  t.sessionServices = s_.session.fields().serviceChargeServices;
  // Before a bill is loaded just the session's own service terms are known; the rest are asked of
  // the store by tab.
  if (!tab_) return t;
  t.split = s_.tables.splitTermsOf(*tab_);
  t.serviceStillOn = s_.tables.serviceStillOn(*tab_);
  t.serviceWaived = s_.tables.serviceWaivedOf(*tab_);
  t.tableDiscount = s_.tables.tableDiscountOf(*tab_);
  t.paidPlates = s_.tables.paidPlatesOf(*tab_);
  return t;
}

BillFigures TableDetailScreenState::figures() const {
  return tab_ ? billFigures(*tab_, rounds_, terms()) : BillFigures{};
}

// --- loading --------------------------------------------------------------------------------------------------------

void TableDetailScreenState::load() { run(loadNow(), "loading a table's bill"); }

QCoro::Task<> TableDetailScreenState::loadNow() {
  if (disposed_) co_return;
  const Kept<TableBill> bill = co_await scope_(keepingFailure(s_.tables.bill(args_.tabId)));
  if (!bill.value) {
    // A failed reload keeps the bill last loaded on screen.
    loadError_ = failureText(bill.text());
    Q_EMIT changed();
    co_return;
  }
  show(*bill.value);
  // The payment starts once per screen, however often the bill reloads. A bill without rounds does
  // not use up the chance: if items are added later, the load that finds them starts it.
  if (args_.autoTender && !autoStarted_ && !rounds_.isEmpty()) {
    autoStarted_ = true;
    // "ask" opens the payment with no tender chosen, so it is passed on as none; "cash", for
    // example, goes through unchanged.
    const std::optional<QString> tender =
        *args_.autoTender == QLatin1String("ask") ? std::nullopt : args_.autoTender;
    const double tendered = args_.tendered;
    const double tip = args_.tip;
    // Once the bill has been drawn.
    QTimer::singleShot(0, this, [this, tender, tendered, tip] {
      // The screen may have been disposed between queuing and running, so this is tested again
      // before any payment starts.
      if (!disposed_) run(closeNow(tender, tendered, tip), "paying a table");
    });
  }
}

void TableDetailScreenState::show(const TableBill& bill) {
  tab_ = bill.tab;
  rounds_ = bill.rounds;
  // A good load also wipes the error of an earlier failed one, before the views are announced as
  // changed.
  loadError_.reset();
  rebuildView();
}

// --- what the bill shows ------------------------------------------------------------------------------------------

void TableDetailScreenState::rebuildView() {
  // The rebuild reads split terms, discounts and tabs from the store, so it stops when either side
  // has been disposed.
  if (disposed_ || s_.tables.disposed()) return;
  // Everything is emptied first because the parts below are filled only when their condition
  // holds; a banner or payment list that no longer applies would otherwise stay.
  paymentsView_.clear();
  bannerView_.clear();
  totalsView_.clear();
  actionView_.clear();
  splitChild_.reset();
  std::vector<MapRowsModel::Row> roundRows;
  if (!tab_) {
    roundsView_.sync(std::move(roundRows));
    Q_EMIT changed();
    return;
  }
  const TableTab& tab = *tab_;
  const QString currency = tab.currency;
  roundRows.reserve(std::size_t(rounds_.size()));
  for (int ri = 0; ri < rounds_.size(); ++ri) {
    const RoundView& r = rounds_[ri];
    const bool takeOff = canTakeOff(r);
    QVariantList groups;
    for (const LineGroup& g : groupedLines(r)) {
      QVariantList lines;
      // The group holds positions in the round's own line list, and that position, not the place
      // within the group, is what goes back to removeLine.
      for (int li : g.lines) {
        const BillLine& l = r.lines[li];
        QStringList options;
        for (const QString& o : l.options) options << QStringLiteral("+ ") + o;
        lines << QVariantMap{{"round", ri},
                             {"line", li},
                             {"qty", QString::number(l.qty) + QStringLiteral("× ")},
                             {"name", l.name},
                             {"takeaway", !l.eatIn},
                             {"subtotal", format::money(finiteOr0(l.subtotal), currency)},
                             {"takeOff", takeOff},
                             {"options", options},
                             {"removed", l.removed}};
      }
      groups << QVariantMap{{"label", g.label.toUpper()}, {"framed", !g.label.isEmpty()}, {"lines", lines}};
    }
    QVariantList removed;
    for (const RemovedBillLine& x : r.removed)
      removed << QVariantMap{{"text", QString::number(x.qty) + QStringLiteral("× ") + x.name}, {"reason", x.reason}};
    // A round is known by its order; one not yet given an id by its place.
    QString key = r.clientOrderId.isEmpty() ? QStringLiteral("#") + QString::number(ri) : r.clientOrderId;
    roundRows.push_back({std::move(key), QVariantMap{{"header", roundHeader(rounds_, ri, tab.tableNumber)},
                                                  {"unsent", !r.synced},
                                                  {"groups", groups},
                                                  {"removed", removed}}});
  }
  roundsView_.sync(std::move(roundRows));

  const double paid = finiteOr0(tab.paidAmount);
  // Shown for listed payments even when the paid figure is 0, and for a paid figure with no
  // payments listed. Amounts up to 0.001 count as nothing, which hides rounding leftovers of
  // doubles.
  if (!tab.payments.isEmpty() || paid > 0.001) {
    QVariantList rows;
    for (const TablePayment& p : tab.payments)
      rows << QVariantMap{{"card", p.method == QLatin1String("card")},
                          {"label", paymentLabel(p)},
                          {"amount", paymentAmount(p, currency)}};
    paymentsView_ = QVariantMap{{"heading", QStringLiteral("Payments Recorded (") + format::money(paid, currency) + QLatin1Char(')')},
                                {"rows", rows}};
  }

  // Being a split part is tested first, so a part shows its way back and is not searched for a
  // child of its own. In the other branch splitChild_ is also what bannerNow later rejoins.
  if (isSplitPart(tab.tableNumber)) {
    bannerView_ = QVariantMap{{"kind", QStringLiteral("part")},
                              {"text", QStringLiteral("Split from Table ") + baseOf(tab.tableNumber.trimmed())},
                              {"button", QStringLiteral("Return to Table")}};
  } else if ((splitChild_ = splitChildOf(tab, s_.tables.tabs()))) {
    const QString child = splitChild_->tableNumber;
    bannerView_ = QVariantMap{{"kind", QStringLiteral("child")},
                              {"text", QStringLiteral("Table ") + child + QStringLiteral(" is split from this bill.")},
                              {"button", QStringLiteral("Rejoin ") + child}};
  }

  const BillFigures f = figures();
  auto row = [](const QString& label, const QString& value) { return QVariantMap{{"label", label}, {"value", value}}; };
  // Once something is paid the bill is spelled out in three rows; before that one row is enough,
  // and it shows the remaining figure under the name Total.
  if (paid > 0.001)
    totalsView_ << row(QStringLiteral("Bill Total"), format::money(f.total, currency))
                << row(QStringLiteral("Paid so far"), QStringLiteral("- ") + format::money(paid, currency))
                << row(QStringLiteral("Remaining Due"), format::money(f.remaining, currency));
  else
    totalsView_ << row(QStringLiteral("Total"), format::money(f.remaining, currency));

  const bool hasRounds = !rounds_.isEmpty();
  QString text;
  // On an editable bill no rounds gives the empty close, 12.00 remaining gives PAY, and 0.0004
  // remaining gives the paid close. A read-only bill never offers PAY: with rounds and a total
  // above 0.001 the text stays empty and no button is shown.
  if (!args_.readOnly) text = !hasRounds ? QStringLiteral("Close Empty Table")
                              : f.remaining > 0.001 ? QStringLiteral("PAY")
                                                    : QStringLiteral("Close Paid Table");
  else if (!hasRounds || finiteOr0(tab.total) <= 0.001)
    text = hasRounds ? QStringLiteral("Close Paid Table") : QStringLiteral("Close Empty Table");
  if (!text.isEmpty()) actionView_ = QVariantMap{{"text", text}, {"pay", text == QLatin1String("PAY")}};
  Q_EMIT changed();
}

// --- taking a line off --------------------------------------------------------------------------------------------------

void TableDetailScreenState::removeLine(int round, int line) { run(removeLineNow(round, line), "taking a line off"); }

QCoro::Task<> TableDetailScreenState::removeLineNow(int round, int line) {
  if (!tab_ || round < 0 || round >= rounds_.size() || line < 0 || line >= rounds_[round].lines.size()) co_return;
  // The round and line are copied because the dialogs below wait, and a reload meanwhile can
  // replace rounds_.
  const RoundView r = rounds_[round];
  const BillLine l = r.lines[line];
  if (!canTakeOff(r)) co_return;
  // A quantity of 0 or less is treated as 1, which also keeps the upper bound of the clamp below
  // from falling under its lower one.
  const int qty = std::max(l.qty, 1);
  const QVariantMap question{{"title", QStringLiteral("Take off: ") + l.name},
                             {"name", l.name},
                             {"qty", qty},
                             {"reasons", kTakeOffReasons},
                             {"hint", QStringLiteral("Or say why")}};
  const std::optional<QVariant> answer = co_await scope_(ask(QStringLiteral("takeOff"), question));
  if (!answer) co_return;
  const QVariantMap chosen = answer->toMap();
  // For a line of 3, an answer of 5 becomes 3 and an answer of 0 becomes 1. An answer with no
  // count takes the whole line off.
  const int count = std::clamp(chosen.value(QStringLiteral("count"), qty).toInt(), 1, qty);
  const QString typed = chosen.value(QStringLiteral("text")).toString().trimmed();
  // Typed words win over a reason picked from the list; with neither, nothing is taken off.
  const QString reason = !typed.isEmpty() ? typed : chosen.value(QStringLiteral("choice")).toString().trimmed();
  if (reason.isEmpty()) co_return;
  // The manager is asked last, after the count and reason are settled, so nobody is called over
  // for a removal that is then abandoned.
  if (kitchenStarted(r)) {
    const QVariantMap manager{{"reason", QStringLiteral("The kitchen has started this — a manager takes it off")},
                              {"always", true}};
    const std::optional<QVariant> approved = co_await scope_(ask(QStringLiteral("manager"), manager));
    // Dismissing the approval counts as a refusal.
    if (!approved || !approved->toBool()) co_return;
  }
  const QString staff = s_.tables.currentStaff().value_or(QString());
  // The removal is always given a name to record: the staff member's, or the device's when none is
  // chosen or the name is empty.
  const QString by = staff.isEmpty() ? s_.session.deviceName() : staff;
  QList<LineRemoval> removals;
  removals << LineRemoval{line, count};
  const Kept<void> taken =
      co_await scope_(keepingFailure(s_.tables.bills().removeLines(r.clientOrderId, removals, by, reason)));
  // On a failure the bill is not reloaded; staff see the message and the line stays shown as
  // before.
  if (taken.failed()) {
    say(failureText(taken.text()), true);
    co_return;
  }
  say(takenOffText(count, l.name));
  // The removal changed the stored bill, so rounds, totals and the button are rebuilt from a fresh
  // read.
  co_await loadNow();
}

// --- split tables ---------------------------------------------------------------------------------------------------------

void TableDetailScreenState::bannerAction() { run(bannerNow(), "rejoining a split table"); }

QCoro::Task<> TableDetailScreenState::bannerNow() {
  if (!tab_) co_return;
  // A copy, because the table number is still needed for the message after the wait, when tab_ may
  // have been replaced.
  const TableTab tab = *tab_;
  if (isSplitPart(tab.tableNumber)) {
    const bool back = co_await scope_(s_.tables.splitBack(tab.tableNumber));
    if (!back) {
      say(QStringLiteral("Could not return plates"), true);
      co_return;
    }
    say(QStringLiteral("Plates returned to Table"));
    // The part's plates are back on the table they came from, so its own bill is left rather than
    // reloaded.
    Q_EMIT leave();
    co_return;
  }
  if (!splitChild_) co_return;
  // The number is copied before the wait, since a store change during the rejoin can run
  // rebuildView, which resets splitChild_.
  const QString child = splitChild_->tableNumber;
  const bool back = co_await scope_(s_.tables.splitBack(child));
  if (!back) {
    say(QStringLiteral("Could not rejoin table ") + child, true);
    co_return;
  }
  say(QStringLiteral("Table ") + child + QStringLiteral(" rejoined to Table ") + tab.tableNumber);
  // The rejoined plates now belong to this bill, so this screen stays open and reads it again.
  co_await loadNow();
}

// --- adding items ---------------------------------------------------------------------------------------------------------

void TableDetailScreenState::addItems() { run(addItemsNow(), "adding items to a table"); }

QCoro::Task<> TableDetailScreenState::addItemsNow() {
  // Before the first load has finished, or after it failed, the id the screen was opened with is
  // used, so items can still be added.
  const QString id = tab_ ? tab_->id : args_.tabId;
  co_await scope_(pages().addItems(id));
  // Reloads whatever happened in the register, as its page reports no result. This load can also
  // start the automatic payment if it finds the first rounds.
  co_await loadNow();
}

}  // namespace tavrin::floorplan
