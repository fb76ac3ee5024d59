// Paying and closing a table from its bill: the checks before paying, the close screen of a part-paid table, the
// hub's second reading, the checkout, and what its result is recorded as: a part payment, the close, or plates
// split out to a table of their own whose bill opens in turn.
#include "floor/table_detail_state.h"

#include "checkout/checkout_host.h"
#include "core/domain/format.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "tables/tables_book.h"
#include "tables/tables_state.h"

#include <QCoro/QCoroTimer>

#include <chrono>

namespace tavrin::floorplan {

namespace {

const QString kTill = QStringLiteral("till");

// Whether the store still holds the tab named `tabId`. A tab opened here is known by the session id the till made
// until the records give it theirs, and by the records' id after: it is the same tab under either.
bool holds(const QPointer<TablesState>& store, const QString& tabId) {
  if (!store || tabId.isEmpty()) return false;
  QSet<QString> ids{tabId};
  for (const TableBook::Doc& d : store->tableBook().docs()) {
    const QString session = jr::textOr(*d, {"clientSessionId"});
    const QString server = jr::textOr(*d, {"serverId"});
    if (session == tabId || server == tabId) ids.unite({session, server});
  }
  ids.remove(QString());
  for (const TableTab& t : store->tabs())
    if (ids.contains(t.id)) return true;
  return false;
}

// Sets or clears the paying lock without waiting for it.
void lock(QPointer<TablesState> store, const QString& id, bool locked, QPointer<DevLog> log) {
  if (!store) return;
  runDetached(store->pay().lockTable(id, locked), log, kTill, QStringLiteral("the paying lock"),
              LogLevel::warn);
}

// The paying lock held while a payment is under way; let go when the flow ends before the checkout answers, the
// bill gone in a wait included (the store's, not the bill's: it may outlive the bill).
struct HeldLock {
  QPointer<TablesState> store;
  QString id;
  DevLog* log;
  bool held = true;
  ~HeldLock() {
    if (held) lock(store, id, false, log);
  }
};

// What became of a checkout: its result, and what the table store recorded from it.
struct Handoff {
  std::optional<checkout::CheckoutResult> result;
  Recording recording{};
  Kept<void> recorded{};
};

// The checkout, then the money it took recorded by the table store in the turn its answer arrives, on this till's
// disk first. A task of its own, which the bill awaits through its scope: it goes to its end whether the bill is
// still shown or not, so a bill that goes while the checkout is open still leaves the table paid. It may outlive
// the services that made it as well (a store ended meanwhile), so it holds the log by a guarded pointer.
QCoro::Task<Handoff> checkoutAndRecord(FloorPages& pages, QPointer<TablesState> store, TableTab tab,
                                       QList<RoundView> rounds, checkout::CheckoutInputs inputs, QPointer<DevLog> log) {
  Handoff out;
  out.result = co_await pages.checkout(std::move(inputs));
  lock(store, tab.id, false, log);
  if (!out.result || out.result->splitPlates) co_return out;
  out.recording = recordingOf(*out.result, rounds);
  const Recording& recording = out.recording;
  if (store && recording.kind == Recording::Kind::part) {
    PartialOptions options;
    options.tip = recording.tip;
    out.recorded = co_await keepingFailure(
        store->payPartial(tab, recording.method, recording.person, recording.amount, recording.serviceShare, options));
  } else if (store && recording.kind == Recording::Kind::close) {
    CloseOptions options;
    options.discount = recording.discount;
    options.discountReason = recording.discountReason;
    options.service = recording.service;
    options.tip = recording.tip;
    const Kept<CloseResult> closed = co_await keepingFailure(store->closeTable(tab, recording.method, options));
    out.recorded.failure = closed.failure;
  }
  if (out.recorded.failed() && log)
    log->add(kTill, QStringLiteral("Table ") + tab.tableNumber + QStringLiteral(" was paid but its tab did not take it"),
            out.recorded.text(), LogLevel::error);
  co_return out;
}

// The bill of a split part over the bill it came from; plates not paid there go back to the table they came from,
// whether that table's bill is still shown or not. True when they went back.
QCoro::Task<bool> partThenBack(FloorPages& pages, QPointer<TablesState> store, BillArgs part) {
  co_await pages.bill(part);
  if (!holds(store, part.tabId)) co_return false;
  const bool back = co_await store->splitBack(part.tabId);
  co_return back;
}

}  // namespace

void TableDetailScreenState::close() { run(closeNow(std::nullopt, 0, 0), "paying a table"); }

QCoro::Task<> TableDetailScreenState::closeNow(std::optional<QString> autoTender, double tendered, double tip) {
  if (!tab_ || disposed_ || busy_) co_return;
  TableTab tab = *tab_;
  QList<RoundView> rounds = rounds_;
  if (const int n = unsentRounds(rounds); n > 0) {
    say(QString::number(n) + QStringLiteral(" round(s) on Table ") + tab.tableNumber +
            QStringLiteral(" still waiting to send — settle once they land"),
        true);
    co_return;
  }

  // Nothing owed: the table only closes.
  if (closesEmpty(tab, rounds)) {
    const QVariantMap question{{"title", QStringLiteral("Close Table ") + tab.tableNumber + QLatin1Char('?')},
                               {"text", QStringLiteral("Nothing was ordered — the table just closes.")},
                               {"cancelText", QStringLiteral("Keep open")},
                               {"confirmText", QStringLiteral("Close table")}};
    const std::optional<QVariant> yes = co_await scope_(ask(QStringLiteral("confirm"), question));
    if (!yes || !yes->toBool()) co_return;
    const Kept<CloseResult> closed = co_await scope_(keepingFailure(s_.tables.closeTable(tab, QStringLiteral("none"))));
    if (closed.failed()) say(failureText(closed.text()), true);
    else Q_EMIT leave();
    co_return;
  }

  // The way: a part-paid table passes through its close screen.
  std::optional<QString> answer = QStringLiteral("cash");
  if (partPaid(tab)) {
    answer = co_await scope_(pages().closeScreen(tab));
  }
  const std::optional<QString> mode = splitModeFor(answer);
  if (!mode) {
    Q_EMIT leave();
    co_return;
  }

  busy_ = true;
  Q_EMIT changed();
  const QPointer<TablesState> store(&s_.tables);
  lock(store, tab.id, true, &s_.log);
  HeldLock held{store, tab.id, &s_.log};
  TableBill bill{rounds, tab};

  // With the hub as the source, the bill is read again: rounds still on their way or a change made elsewhere stop
  // the payment.
  if (s_.tables.hubIsSource()) {
    const HubSnapshot before = snapshotOf(bill);
    const Kept<TableBill> again = co_await scope_(keepingFailure(s_.tables.bill(tab.id)));
    if (!again.value) {
      busy_ = false;
      say(QStringLiteral("Could not check the bill with the hub — try again"), true);
      co_return;
    }
    const HubVerdict verdict = hubVerdict(before, *again.value);
    if (verdict != HubVerdict::same) {
      busy_ = false;
      show(*again.value);
      const QString table = again.value->tab.tableNumber;
      if (verdict == HubVerdict::unsent)
        say(QString::number(unsentRounds(again.value->rounds)) + QStringLiteral(" round(s) on Table ") + table +
                QStringLiteral(" have not reached the hub yet — take payment once they land"),
            true);
      else
        say(QStringLiteral("The bill for Table ") + table + QStringLiteral(" changed on the hub — check it, then take payment"),
            true);
      co_return;
    }
    bill = *again.value;
    tab = bill.tab;
    rounds = bill.rounds;
  }

  PayRequest request;
  request.mode = *mode;
  request.presetTender = autoTender;
  request.tendered = tendered;
  request.tip = tip;
  request.allowSplitOut = s_.tables.hubIsSource();  // plates split out are the hub's to keep
  checkout::CheckoutInputs inputs =
      checkoutInputsFor(bill, terms(), servedBy(rounds, s_.tables.currentStaff()), request);
  if (s_.checkoutTables) {
    const checkout::TableRef ref{tab.id, tab.tableNumber, tab.currency};
    inputs.onShare = checkout::tableShareWriter(*s_.checkoutTables, ref);
    inputs.onKeepDiscount = checkout::tableDiscountKeeper(*s_.checkoutTables, ref);
  }
  // What the result is recorded with is held here: the bill may have gone when the checkout answers.
  const QList<checkout::BillLine> lines = inputs.lines;
  held.held = false;  // the handoff lets the lock go once the checkout has answered
  const Handoff handoff = co_await scope_(checkoutAndRecord(pages(), store, tab, rounds, std::move(inputs), &s_.log));
  busy_ = false;
  Q_EMIT changed();
  if (!handoff.result) co_return;
  const checkout::CheckoutResult& result = *handoff.result;
  if (result.splitPlates) {
    co_await splitPlates(tab, rounds, result);
    co_return;
  }
  if (handoff.recorded.failed()) {
    say(failureText(handoff.recorded.text()), true);
    co_return;
  }
  const Recording& recording = handoff.recording;
  switch (recording.kind) {
    case Recording::Kind::keptOpen:
      say(QStringLiteral("Table ") + tab.tableNumber + QStringLiteral(" stays open"));
      co_await loadNow();
      co_return;
    case Recording::Kind::part:
      say(QStringLiteral("Paid ") + format::money(recording.amount, tab.currency) + QStringLiteral(" — Table ") +
          tab.tableNumber + QStringLiteral(" stays open"));
      printLegs(tab, result, partCopy(result, lines, recording.amount));
      Q_EMIT leave();
      co_return;
    case Recording::Kind::close:
      printLegs(tab, result, closeCopy(result, lines));
      Q_EMIT leave();
      co_return;
  }
}

QCoro::Task<> TableDetailScreenState::splitPlates(TableTab tab, QList<RoundView> rounds,
                                                  checkout::CheckoutResult result) {
  const std::optional<Json> plates = platesForSplit(rounds, result.splitPlates.value_or(Json::array()));
  if (!plates) {
    say(QStringLiteral("This bill has changed — open the table again."), true);
    co_await loadNow();
    co_return;
  }
  const QPointer<TablesState> store(&s_.tables);
  const Kept<SplitOutcome> made = co_await scope_(keepingFailure(
      s_.tables.splitOut(tab, *plates, result.splitDiscountReason.value_or(QString()), result.splitServiceOff,
                         result.tableDiscountLeft, result.splitDiscount)));
  if (!store) co_return;
  if (!made.value) {
    say(failureText(made.text()), true);
    co_return;
  }
  const SplitOutcome split = *made.value;
  say(QStringLiteral("Table ") + split.table + QStringLiteral(" opened for these plates"));
  co_await scope_(store->refresh());
  const int looks = s_.timings.splitLooks;
  const int pause = s_.timings.splitLookMs;
  for (int i = 0; i < looks && !holds(store, split.tabId); ++i)
    co_await scope_(QCoro::sleepFor(std::chrono::milliseconds(pause)));
  BillArgs next;
  next.tabId = split.tabId;
  next.autoTender = result.splitTender.value_or(QStringLiteral("ask"));
  next.tendered = result.splitTendered;
  next.tip = result.splitTip;
  next.readOnly = args_.readOnly;
  const bool back = co_await scope_(partThenBack(pages(), store, next));
  if (back) say(QStringLiteral("Not paid — the plates are back on Table ") + tab.tableNumber);
  co_await loadNow();
}

}  // namespace tavrin::floorplan
