// The table close screen's state: the ledger, the figures and rows it shows, the split panel, closing and voids.
#include "floor/table_close_state.h"

#include "floor/bill_rules.h"

#include "core/domain/format.h"
#include "core/platform/tasks.h"
#include "tables/tables_state.h"

#include <algorithm>

namespace tavrin::floorplan {

// Runs the screen where a part-paid table is settled: it reads the payment ledger, shows figures
// worked out from the tab and that ledger, and leaves once with an answer for the caller.
// Construction starts loadLedger, and a change in the store drops the cached tab so the next
// redraw looks it up again. The tender, split and back actions end in answerWith and take no money
// themselves. Closing and voiding go to the store, holding the busy flag during the call, and turn
// a failure into a notice.
TableCloseScreenState::TableCloseScreenState(FloorServices services, TableTab tab, QObject* parent)
    : FloorScreen(std::move(services), parent), tab_(std::move(tab)) {
  heard_ << connect(&s_.tables, &TablesState::changed, this, [this] {
    // The cached tab must go before the signal, since listeners read the header and figures again
    // at once and would otherwise get the old tab.
    current_.reset();
    if (!disposed_) Q_EMIT changed();
  });
  run(loadLedger(), "reading a table's ledger");
}

TableCloseScreenState::~TableCloseScreenState() { dispose(); }

void TableCloseScreenState::dispose() {
  if (disposed()) return;
  FloorScreen::dispose();
}

QString TableCloseScreenState::m(double amount) const { return format::money(amount, currentTab().currency); }

void TableCloseScreenState::setNotice(std::optional<QString> text) {
  notice_ = std::move(text);
  Q_EMIT changed();
}

void TableCloseScreenState::answerWith(const std::optional<QString>& answer) {
  // The first answer wins, so a second tap or a close finishing late cannot make the screen leave
  // twice. No answer is sent as an empty QVariant.
  if (answered_ || disposed_) return;
  answered_ = true;
  Q_EMIT leave(answer ? QVariant(*answer) : QVariant());
}

// --- the figures and rows ---------------------------------------------------------------------------------------------

TableTab TableCloseScreenState::currentTab() const {
  // Looked up once per change of the store: every figure and row of a redraw reads it.
  if (!current_) {
    // Starts from the tab the screen was opened with, so a tab that has gone from the store still
    // has a header and figures.
    current_ = tab_;
    for (const TableTab& t : s_.tables.tabs())
      if (t.id == tab_.id) {
        current_ = t;
        break;
      }
  }
  return *current_;
}

CloseFigures TableCloseScreenState::closeFigures() const { return floorplan::closeFigures(currentTab(), ledger_); }

QVariantMap TableCloseScreenState::header() const {
  const TableTab tab = currentTab();
  QVariantMap h{{"title", QStringLiteral("Table ") + tab.tableNumber}};
  // An opening time at or before the epoch counts as unknown and is left out.
  if (tab.openedAt && tab.openedAt->isValid() && tab.openedAt->toMSecsSinceEpoch() > 0)
    h.insert(QStringLiteral("since"), QStringLiteral("open since ") + format::hhmm(*tab.openedAt));
  if (tab.lockedByStaff && !tab.lockedByStaff->isEmpty()) h.insert(QStringLiteral("lockedBy"), *tab.lockedByStaff);
  return h;
}

QVariantList TableCloseScreenState::docket() const {
  const TableTab tab = currentTab();
  QVariantList rows;
  for (const TablePayment& p : tab.payments)
    rows << QVariantMap{{"label", methodLabel(p.method)}, {"amount", format::money(finiteOr0(p.amount), tab.currency)}};
  return rows;
}

QVariantList TableCloseScreenState::ledgerRows() const {
  const QString currency = currentTab().currency;
  QVariantList rows;
  for (int i = 0; i < ledger_.payments.size(); ++i) {
    const LedgerPayment& p = ledger_.payments[i];
    // The index is the row's place in the ledger and is what voidPayment takes back. The test for
    // canVoid is the same as the guard in voidNow, so the two must change together.
    rows << QVariantMap{{"index", i},
                        {"type", methodLabel(p.method)},
                        {"detail", detailLine(p, currency)},
                        {"voidedLine", p.voided && !p.voidReason.isEmpty() ? QStringLiteral("voided — ") + p.voidReason
                                                                            : QString()},
                        {"time", ledgerTime(p)},
                        {"amount", format::money(p.amount, currency)},
                        {"voided", p.voided},
                        {"canVoid", !p.voided && !p.id.isEmpty() && !p.orderId.isEmpty()}};
  }
  return rows;
}

QVariantList TableCloseScreenState::shares() const {
  // One figure is worked out for the whole panel and repeated on each row; marking a share as
  // taken does not lower the others.
  const QString share = m(shareOf(closeFigures().remaining, people_));
  QVariantList rows;
  for (int i = 0; i < people_; ++i)
    rows << QVariantMap{{"index", i},
                        {"label", QStringLiteral("Person ") + QString::number(i + 1)},
                        {"share", share},
                        {"taken", taken_.contains(i)}};
  return rows;
}

QVariantMap TableCloseScreenState::figuresView() const {
  const CloseFigures f = closeFigures();
  return QVariantMap{{"bill", m(f.bill)},
                     {"paid", m(f.paidShown)},
                     {"remaining", m(f.remaining)},
                     {"settled", f.settled},
                     {"closeText", f.settled ? QStringLiteral("CLOSE TABLE") : QStringLiteral("CLOSE UNPAID")},
                     {"splitTitle", splitMode_ == QStringLiteral("item") ? QStringLiteral("Split by item")
                                                                          : QStringLiteral("Split equally")}};
}

// --- the ledger -----------------------------------------------------------------------------------------------------------

QCoro::Task<> TableCloseScreenState::loadLedger() {
  const Kept<Json> read = co_await scope_(keepingFailure(s_.tables.bills().tableLedger(tab_)));
  // A failed read leaves ledger_ as it was: empty on opening, or the earlier rows when the reload
  // after a void fails.
  if (read.value) ledger_ = readLedger(*read.value);
  else notice_ = QStringLiteral("Ledger unavailable — showing the table total only.");
  loading_ = false;
  Q_EMIT changed();
}

// --- the tender row and the split panel --------------------------------------------------------------------------------

void TableCloseScreenState::tender(const QString& way) {
  if (busy_) return;
  if (way == QLatin1String("cash") || way == QLatin1String("card")) answerWith(way);
}

void TableCloseScreenState::addPayment() {
  if (!busy_) answerWith(QStringLiteral("add-payment"));
}

void TableCloseScreenState::chooseSplit(const QString& mode) {
  if (busy_ || (mode != QLatin1String("equal") && mode != QLatin1String("item"))) return;
  splitMode_ = mode;
  Q_EMIT changed();
}

void TableCloseScreenState::backToLedger() {
  splitMode_.reset();
  // The marks belong to the split being left, so a panel opened later starts with none taken.
  taken_.clear();
  Q_EMIT changed();
}

void TableCloseScreenState::setPeople(int count) {
  // Kept between 2 and 8: asking for 1 gives 2 and asking for 12 gives 8. The marks are cleared
  // because each share's size changes with the count.
  people_ = std::clamp(count, 2, 8);
  taken_.clear();
  Q_EMIT changed();
}

void TableCloseScreenState::take(int person) {
  if (person < 0 || person >= people_) return;
  taken_.insert(person);
  Q_EMIT changed();
  // Taking any share leaves the screen with "equal"; neither the person nor the amount is part of
  // the answer.
  answerWith(QStringLiteral("equal"));
}

// --- closing and voiding -----------------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> TableCloseScreenState::askReason(QString title, QString prompt) {
  const QVariantMap question{{"title", title}, {"prompt", prompt}, {"hint", QStringLiteral("Reason")}};
  const std::optional<QVariant> answer = co_await scope_(ask(QStringLiteral("reason"), question));
  if (!answer) co_return std::nullopt;
  const QString reason = answer->toString().trimmed();
  // A blank reason counts as leaving the dialog, so neither a void nor an unpaid close goes ahead
  // without words to record.
  if (reason.isEmpty()) co_return std::nullopt;
  co_return reason;
}

void TableCloseScreenState::close() { run(closeNow(), "closing a table"); }

QCoro::Task<> TableCloseScreenState::closeNow() {
  // Copied by value, because the store may replace its tabs while this coroutine waits.
  const TableTab tab = currentTab();
  const CloseFigures f = closeFigures();
  Kept<void> done;
  if (!f.settled) {
    // Still owing: recorded against the till with its reason; nobody else is asked.
    const std::optional<QString> reason =
        co_await askReason(QStringLiteral("Close with ") + m(f.remaining) + QStringLiteral(" owing"),
                           QStringLiteral("This is recorded against the till. Why is the table closing unpaid?"));
    // Busy is not set yet, so giving up on the reason leaves the screen as it was with nothing to
    // undo.
    if (!reason) co_return;
    busy_ = true;
    Q_EMIT changed();
    // With no staff member chosen the close is recorded under "till".
    const QString by = s_.tables.currentStaff().value_or(QStringLiteral("till"));
    done = co_await scope_(keepingFailure(s_.tables.forceCloseTable(tab, by, *reason)));
  } else {
    busy_ = true;
    Q_EMIT changed();
    const Kept<CloseResult> closed =
        co_await scope_(keepingFailure(s_.tables.closeTable(tab, settledMethod(ledger_, tab))));
    done.failure = closed.failure;
  }
  if (!done.failed()) {
    // Busy stays on after a success, so tender, addPayment and printBill remain refused while the
    // screen goes. The caller gets no answer, as there is nothing left to pay through the
    // checkout.
    answerWith(std::nullopt);
    co_return;
  }
  busy_ = false;
  setNotice(QStringLiteral("Exception: ") + failureText(done.text()));
}

void TableCloseScreenState::voidPayment(int index) { run(voidNow(index), "voiding a payment"); }

QCoro::Task<> TableCloseScreenState::voidNow(int index) {
  if (index < 0 || index >= ledger_.payments.size()) co_return;
  // A copy, since a reload during the waits may replace the ledger and leave a reference dangling.
  const LedgerPayment payment = ledger_.payments[index];
  // Checked again here because the index may come from a row drawn before the ledger changed.
  // Without both ids the payment cannot be named to the store.
  if (payment.voided || payment.id.isEmpty() || payment.orderId.isEmpty()) co_return;
  const std::optional<QString> reason =
      co_await askReason(QStringLiteral("Void this payment"), QStringLiteral("Why is it being reversed?"));
  if (!reason) co_return;
  busy_ = true;
  Q_EMIT changed();
  const Kept<void> voided = co_await scope_(keepingFailure(s_.tables.voidPayment(payment.orderId, payment.id, *reason)));
  if (voided.failed()) {
    busy_ = false;
    setNotice(QStringLiteral("Exception: ") + failureText(voided.text()));
    co_return;
  }
  // The ledger is read again before busy is cleared, so the actions that check it stay refused
  // until the rows and the paid figure reflect the void.
  co_await loadLedger();
  busy_ = false;
  Q_EMIT changed();
}

}  // namespace tavrin::floorplan
