/*
 * Puts the register's calls through to one `TablesState`, moving by-value arguments on and
 * returning the store's own task where the work is asynchronous. Two paths do more than forward. A
 * checkout result is turned into `CounterSaleOptions`, which both the building of a paid order and
 * the recording of a sale use, and an id that no open tab carries is looked up in the table book
 * to find the tab under another of its ids. Nothing is cached here, so each answer is the store's
 * at the time of the call.
 */
#include "register/till/till_register_tables.h"

#include "tables/tables_state.h"

namespace tavrin {

TillRegisterTables::TillRegisterTables(TablesState& tables, QObject* parent) : RegisterTables(parent), tables_(tables) {
  // Joined signal to signal: a change in the store comes out as this object's own `changed`, so a
  // listener needs to know only `RegisterTables`. Qt drops the connection when either object is
  // destroyed.
  connect(&tables_, &TablesState::changed, this, &RegisterTables::changed);
}

std::optional<QList<PosLine>> TillRegisterTables::draftFor(const QString& key) const { return tables_.draftFor(key); }
void TillRegisterTables::saveDraft(const QString& key, QList<PosLine> lines) { tables_.saveDraft(key, std::move(lines)); }
QCoro::Task<QString> TillRegisterTables::basketFor(QString key, QList<PosLine> lines) {
  return tables_.basketFor(std::move(key), std::move(lines));
}
bool TillRegisterTables::hasRecovered(const QString& key) const { return tables_.hasRecovered(key); }
std::optional<QList<PosLine>> TillRegisterTables::recoveredFor(const QString& key) const {
  return tables_.recoveredFor(key);
}
bool TillRegisterTables::claimRecoveryQuestion(const QString& key) { return tables_.claimRecoveryQuestion(key); }
void TillRegisterTables::releaseRecoveryQuestion(const QString& key) { tables_.releaseRecoveryQuestion(key); }
std::optional<QList<PosLine>> TillRegisterTables::acceptRecovered(const QString& key) {
  return tables_.acceptRecovered(key);
}
void TillRegisterTables::discardRecovered(const QString& key) { tables_.discardRecovered(key); }

void TillRegisterTables::holdTicket(QStringList allergens, bool eatIn, QString label, QList<PosLine> lines) {
  tables_.holdTicket(std::move(allergens), eatIn, std::move(label), std::move(lines));
}
QList<HeldTicket> TillRegisterTables::heldTickets() const { return tables_.heldTickets(); }
void TillRegisterTables::removeHeld(const QString& id) { tables_.removeHeld(id); }

// The store's coroutines take their arguments into their own frames: handing the task on is enough.
QCoro::Task<std::optional<QString>> TillRegisterTables::takeawayTicket(QList<PosLine> lines,
                                                                       std::optional<Order> addTo,
                                                                       QStringList allergens,
                                                                       std::optional<QDateTime> pickupAt) {
  return tables_.takeawayTicket(std::move(lines), std::move(addTo), std::move(allergens), std::move(pickupAt));
}

// The tab, like the lines, travels by value and is moved on, so the round does not depend on the
// caller's objects living until the task ends.
QCoro::Task<> TillRegisterTables::sendRound(TableTab tab, QList<PosLine> lines, std::optional<QDateTime> pickupAt,
                                            QStringList extraAllergens) {
  return tables_.sendRound(std::move(tab), std::move(lines), std::move(pickupAt), std::move(extraAllergens));
}

QCoro::Task<> TillRegisterTables::printKitchenFor(QList<PosLine> lines, QStringList allergens) {
  return tables_.printKitchenFor(std::move(lines), std::move(allergens));
}

namespace {
// The counter sale's options from what the checkout took.
CounterSaleOptions saleOptions(const checkout::CheckoutResult& result, QStringList allergens,
                               std::optional<QString> tableNumber) {
  // Shared by `paidOrder` and `recordSale`, so both describe one payment in the same way. The
  // method, the provider and sale references and the tip are not set here: both callers pass them
  // to the store as separate arguments.
  CounterSaleOptions options;
  options.discount = result.discount;
  options.discountReason = result.discountReason;
  options.serviceCharge = result.service;
  // One part for each leg, in the order taken: a cash leg of 10 without a tip and a card leg of 15
  // with a tip of 2 give two parts, (cash, 10, 0) and (card, 15, 2). No legs add no parts.
  for (const checkout::Leg& l : result.taken) options.paidWith.push_back(payload::PaidPart{l.method, l.amount, l.tip});
  options.allergens = std::move(allergens);
  options.tableNumber = std::move(tableNumber);
  return options;
}
}  // namespace

PaidOrder TillRegisterTables::paidOrder(const QList<PosLine>& lines, const checkout::CheckoutResult& result,
                                        const QString& orderType, const QStringList& allergens,
                                        const std::optional<QString>& tableNumber) {
  // `kept` and `order` stay at their defaults in these options; only `recordSale` fills them. The
  // allergens and table number are copied, so the caller's values are left as they were.
  return tables_.paidOrder(lines, result.method, result.providerRef, orderType, result.saleRef, result.tip,
                           saleOptions(result, allergens, tableNumber));
}

QCoro::Task<std::optional<QString>> TillRegisterTables::recordSale(QList<PosLine> lines,
                                                                   checkout::CheckoutResult result, QString orderType,
                                                                   QStringList allergens,
                                                                   std::optional<QString> tableNumber,
                                                                   std::function<void()> kept,
                                                                   std::optional<PaidOrder> order) {
  // `saleOptions` only reads `result`, so its method, references and tip are still whole for the
  // call below. The allergens and table number are moved from and must not be used after this
  // line.
  CounterSaleOptions options = saleOptions(result, std::move(allergens), std::move(tableNumber));
  options.kept = std::move(kept);
  // Can carry a `PaidOrder` such as `paidOrder` returns; when the caller has none, the empty
  // optional goes to the store as it is.
  options.order = std::move(order);
  return tables_.counterSale(std::move(lines), result.method, result.providerRef, std::move(orderType), result.saleRef,
                             result.tip, std::move(options));
}

QList<TableTab> TillRegisterTables::tabs() { return tables_.tabs(); }

std::optional<TableTab> TillRegisterTables::tabById(const QString& id) {
  // Stops an empty id from matching a tab whose own id is empty.
  if (id.isEmpty()) return std::nullopt;
  // One copy of the open tabs serves both searches, so the ids found in the book are compared with
  // the same list that the direct match went through.
  const QList<TableTab> open = tables_.tabs();
  for (const TableTab& t : open)
    if (t.id == id) return t;
  // The tab under the other of its ids (the one it was opened with, or the records' once synchronised), as this
  // till or the hub's room holds it.
  const TableBook& book = tables_.tableBook();
  std::optional<Json> doc;
  // A document this till holds wins; the room's is asked for only when there is none. Either way
  // `doc` is a copy of its own.
  if (const TableBook::Doc local = book.find(id)) doc = *local;
  if (!doc) doc = book.findLan(id);
  if (!doc) return std::nullopt;
  QStringList ids;
  // Collects the ids the document carries, skipping absent or empty ones so that they can match
  // nothing below.
  for (std::string_view key : {"clientSessionId", "serverId", "_id"})
    if (const QString other = jr::textOr(*doc, {key}); !other.isEmpty()) ids << other;
  if (!ids.contains(id)) return std::nullopt;  // found by its table number only: not this tab
  // For example, asked for "c1" while the open tab is listed as "s9": the document holds "c1" and
  // "s9", the check above passes on "c1", and this loop returns the tab "s9".
  for (const TableTab& t : open)
    if (ids.contains(t.id)) return t;
  // The book knows the id, but no open tab carries any of the ids in its document.
  return std::nullopt;
}
// Passes on a reference rather than a copy; a caller that needs the definitions past a later
// change in the store should take its own copy.
const std::vector<Json>& TillRegisterTables::tableDefs() const { return tables_.tableDefs(); }
QCoro::Task<TableTab> TillRegisterTables::openTable(QString tableNumber) {
  return tables_.openTable(std::move(tableNumber));
}
int TillRegisterTables::guestsOf(const QString& key) const { return tables_.guestsOf(key); }
void TillRegisterTables::setGuests(const QString& key, int count) { tables_.setGuests(key, count); }
QStringList TillRegisterTables::allergensOf(const QString& key, int seat) const {
  return tables_.allergensOf(key, seat);
}
void TillRegisterTables::toggleAllergen(const QString& key, int seat, const QString& name) {
  tables_.toggleAllergen(key, seat, name);
}

std::optional<QString> TillRegisterTables::printAlert() const { return tables_.printAlert(); }
QString TillRegisterTables::printAlertWhy() const { return tables_.printAlertWhy(); }
QCoro::Task<bool> TillRegisterTables::printKitchenAgain() { return tables_.printKitchenAgain(); }
void TillRegisterTables::clearPrintAlert() { tables_.clearPrintAlert(); }

}  // namespace tavrin
