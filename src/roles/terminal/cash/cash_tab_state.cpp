// The Cash tab's state over the till's drawer.
#include "roles/terminal/cash/cash_tab_state.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "printing/station_printers.h"
#include "roles/terminal/cash/cash_report.h"
#include "roles/terminal/cash/cash_rules.h"

namespace tavrin::cash {

namespace {

const QString kTill = QStringLiteral("till");

// Lets a service be left unset: an empty `std::function` would throw when called, so it gives an
// empty text instead.
QString call(const std::function<QString()>& f) { return f ? f() : QString(); }

// The kinds the screen may record as a movement. The float, sales and no-sales come in by other
// ways, so their names give nothing here and `movementNow` stops.
std::optional<CashMove> movementKind(const QString& kind) {
  if (kind == QLatin1String("payout")) return CashMove::payout;
  if (kind == QLatin1String("payin")) return CashMove::payin;
  if (kind == QLatin1String("drop")) return CashMove::drop;
  return std::nullopt;
}

}  // namespace

// `s_` is declared before `drawer_`, so the services are already in place when the pointer is
// taken from them. The first `refresh` fills the tab at once, without waiting for the drawer to
// change.
CashTabState::CashTabState(CashTabServices services, QObject* parent)
    : QObject(parent), s_(std::move(services)), drawer_(&s_.drawer) {
  connect(&s_.drawer, &CashDrawer::changed, this, &CashTabState::refresh);
  refresh();
}

bool CashTabState::open() const { return drawer_ && drawer_->isOpen(); }

QString CashTabState::currency() const {
  const QString c = call(s_.currency);
  // A shop without a currency code is shown in pounds.
  return c.isEmpty() ? QStringLiteral("GBP") : c;
}

QString CashTabState::amountPrefix() const { return cash::amountPrefix(currency()); }

// Rebuilds the tab's texts from the drawer from scratch. Clearing first means that a closed shift
// leaves nothing of the old one on the screen, and `changed` is emitted in both cases so that the
// bound properties are read again.
void CashTabState::refresh() {
  figures_.clear();
  shift_.clear();
  expected_.clear();
  openedLine_.clear();
  if (drawer_ && drawer_->isOpen()) {
    const QString c = currency();
    const CashDrawer& d = *drawer_;
    expected_ = tabMoney(d.expected(), c);
    openedLine_ = QStringLiteral("Opened ") + (d.openedAt() ? hhmm(*d.openedAt()) : QStringLiteral("—"));
    if (!d.openedBy().isEmpty()) openedLine_ += QStringLiteral(" by ") + d.openedBy();
    auto figure = [&](const QString& title, double amount) {
      figures_.append(QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("value"), tabMoney(amount, c)}});
    };
    figure(QStringLiteral("Opening float"), d.floatAmount());
    figure(QStringLiteral("Cash sales"), d.sales());
    if (d.paidIn() > 0) figure(QStringLiteral("Paid in"), d.paidIn());
    // The drawer gives money out as a positive sum; it is negated so that `tabMoney` shows it with
    // a minus.
    if (d.paidOut() > 0) figure(QStringLiteral("Paid out"), -d.paidOut());
    if (d.drops() > 0) figure(QStringLiteral("Safe drops"), -d.drops());
    for (const CashEntry& e : d.entries()) {
      // Sales are skipped before the row count is checked, so a busy till does not push payouts
      // and drops off the list. The entries come newest first, so the cap of `kShiftRows` cuts off
      // the oldest.
      if (e.kind == CashMove::sale) continue;
      shift_.append(shiftRow(e, c));
      if (shift_.size() >= kShiftRows) break;
    }
  }
  Q_EMIT changed();
}

QString CashTabState::amountProblem(const QString& text) const { return cash::amountProblem(text); }

QString CashTabState::reasonProblem(const QString& text, bool needed) const { return cash::reasonProblem(text, needed); }

QVariantMap CashTabState::countQuestion(const QString& amountText) const {
  const auto counted = readAmount(amountText);
  // An empty map tells the screen that there is nothing to ask.
  if (!counted || !drawer_) return {};
  return cash::countQuestion(drawer_->expected(), *counted, currency());
}

// The screen's actions cannot await, so their tasks run detached here, and a failure that escapes
// one is logged as a warning with `what` as its description.
void CashTabState::run(QCoro::Task<> task, const QString& what) {
  runDetached(std::move(task), QPointer<DevLog>(&s_.log), kTill, what, LogLevel::warn);
}

void CashTabState::startShift(const QString& amountText) { run(startShiftNow(amountText), QStringLiteral("starting a shift")); }

void CashTabState::movement(const QString& kind, const QString& amountText, const QString& note) {
  run(movementNow(kind, amountText, note), QStringLiteral("recording a drawer movement"));
}

void CashTabState::noSale(const QString& reason) { run(noSaleNow(reason), QStringLiteral("opening the drawer")); }

void CashTabState::closeDrawer(const QString& amountText, const QString& note) {
  run(closeNow(amountText, note), QStringLiteral("closing the drawer"));
}

void CashTabState::printReading() { run(printReadingNow(), QStringLiteral("printing the drawer reading")); }

// The texts are taken by value because a coroutine goes on after its caller has returned, when a
// reference could point to a string that is gone.
QCoro::Task<> CashTabState::startShiftNow(QString amountText) {
  const auto amount = readAmount(amountText);
  QPointer<CashDrawer> drawer = drawer_;
  if (!amount || !drawer) co_return;
  co_await drawer->open(call(s_.staffName), *amount);
}

QCoro::Task<> CashTabState::movementNow(QString kind, QString amountText, QString note) {
  const auto move = movementKind(kind);
  const auto amount = readAmount(amountText);
  if (!move || !amount) co_return;
  // A reason is required when cash leaves the drawer: a payout and a drop have sign -1, a paid in
  // has +1 and may go without one.
  if (!reasonProblem(note, signOf(*move) < 0).isEmpty()) co_return;
  QPointer<CashDrawer> drawer = drawer_;
  if (!drawer) co_return;
  // The movement is recorded first, and `record` completes once it is on disk. If that throws, the
  // drawer is not kicked open for cash that was not written down.
  co_await scope_(drawer->record(*move, *amount, note.trimmed(), call(s_.staffName)));
  // The drawer is kicked open; whether a printer answered is not asked here.
  StationPrinters* printers = s_.printers;
  if (printers) co_await scope_(printers->kickDrawer());
}

QCoro::Task<> CashTabState::noSaleNow(QString reason) {
  QPointer<CashDrawer> drawer = drawer_;
  if (!drawer) co_return;
  // With no shift open the drawer records nothing, yet the kick below still happens.
  co_await scope_(drawer->record(CashMove::noSale, 0, reason, call(s_.staffName)));
  StationPrinters* printers = s_.printers;
  // Starts as false so that a till without printers gives the same notice as a printer that did
  // not answer.
  bool opened = false;
  if (printers) opened = co_await scope_(printers->kickDrawer());
  if (!opened)
    Q_EMIT notice(QStringLiteral("No drawer answered. It opens off the counter printer — check that printer is on and "
                                 "the drawer cable is in it."));
}

// Closes the shift, then prints the Z slip. The order matters: the slip is built from the cash-up
// that `close` returns, and by then the shift is closed, so a failed print does not undo it.
QCoro::Task<> CashTabState::closeNow(QString amountText, QString note) {
  const auto counted = readAmount(amountText);
  QPointer<CashDrawer> drawer = drawer_;
  if (!counted || !drawer) co_return;
  // The names and the currency as they are now: the slip describes this close.
  const QString c = currency();
  const QString shop = call(s_.shopName);
  const QString till = call(s_.tillName);
  // `keepingFailure` hands an exception back as a value, so that a refusal for want of an open
  // shift can be told apart from other failures.
  Kept<Json> closed = co_await scope_(keepingFailure(drawer->close(*counted, note.trimmed(), call(s_.staffName))));
  if (const auto refused = closed.failureAs<NoShiftOpen>()) {
    // Nothing was counted: no slip, and the screen says why.
    Q_EMIT notice(QString::fromUtf8(refused->what()));
    co_return;
  }
  // Other failures go on to the caller, which for the screen's action means the log. Past this
  // line the value is there to be read.
  closed.rethrow();
  const Json cashUp = *closed.value;
  co_await scope_(print(cashReport(cashUp, shop, c, till, true), QStringLiteral("The cash-up")));
}

QCoro::Task<> CashTabState::printReadingNow() {
  // A reading needs an open shift; without one nothing is printed and no notice is given.
  if (!drawer_ || !drawer_->isOpen()) co_return;
  co_await print(cashReport(drawer_->reading(), call(s_.shopName), currency(), call(s_.tillName), false),
                 QStringLiteral("The reading"));
}

// Sends a slip to the "counter" printer and turns the result into one of three notices: the print
// failed with an error, it was printed, or nothing took it. Without printers `printed` keeps its
// default and ends in the last case.
QCoro::Task<> CashTabState::print(Receipt receipt, QString what) {
  StationPrinters* printers = s_.printers;
  Kept<bool> printed;
  if (printers)
    printed = co_await scope_(keepingFailure(printers->printFor(QStringLiteral("counter"), std::move(receipt))));
  if (printed.failed()) {
    Q_EMIT notice(QStringLiteral("Could not print: ") + printed.text());
  } else if (printed.value.value_or(false)) {
    Q_EMIT notice(QStringLiteral("Printed"));
  } else {
    // Nothing took it: said plainly, so a cash-up never goes unprinted without anyone knowing.
    s_.log.add(kTill, what.toLower() + QStringLiteral(" did not print"), QStringLiteral("no printer took it"),
               LogLevel::warn);
    Q_EMIT notice(what + QStringLiteral(" did not print — no printer took it."));
  }
}

}  // namespace tavrin::cash
