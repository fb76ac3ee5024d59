/*
 * Lets code written against `RegisterTables` work on the till's `TablesState`. The calls cover
 * baskets, held tickets, sales, tables and kitchen print alerts, and they share nothing here but
 * one reference, so an earlier call affects a later one only through the store. Operations that
 * return a `QCoro::Task` take their arguments by value, because the caller's may be gone before
 * the work ends.
 */
#pragma once
// The till's table store as the register's store of the counter's sales (`RegisterTables`): every question and
// operation handed to the store as it is, and a paid sale recorded as the store's counter sale with what the
// checkout took. The store outlives this.

#include "register/register_tables.h"

namespace tavrin {

class TablesState;

class TillRegisterTables : public RegisterTables {
  Q_OBJECT

 public:
  // Takes no ownership of the store; `parent` governs the lifetime of this object alone.
  explicit TillRegisterTables(TablesState& tables, QObject* parent = nullptr);

  // An empty optional (no draft) is a different answer from a draft with an empty list of lines.
  std::optional<QList<PosLine>> draftFor(const QString& key) const override;
  void saveDraft(const QString& key, QList<PosLine> lines) override;
  QCoro::Task<QString> basketFor(QString key, QList<PosLine> lines) override;
  bool hasRecovered(const QString& key) const override;
  std::optional<QList<PosLine>> recoveredFor(const QString& key) const override;
  bool claimRecoveryQuestion(const QString& key) override;
  void releaseRecoveryQuestion(const QString& key) override;
  std::optional<QList<PosLine>> acceptRecovered(const QString& key) override;
  void discardRecovered(const QString& key) override;

  void holdTicket(QStringList allergens, bool eatIn, QString label, QList<PosLine> lines) override;
  QList<HeldTicket> heldTickets() const override;
  void removeHeld(const QString& id) override;

  QCoro::Task<std::optional<QString>> takeawayTicket(QList<PosLine> lines, std::optional<Order> addTo,
                                                     QStringList allergens, std::optional<QDateTime> pickupAt) override;
  QCoro::Task<> sendRound(TableTab tab, QList<PosLine> lines, std::optional<QDateTime> pickupAt,
                          QStringList extraAllergens) override;
  QCoro::Task<> printKitchenFor(QList<PosLine> lines, QStringList allergens) override;
  // Answers at once with the order, where `recordSale` returns a task; its result fits that
  // method's `order` argument.
  PaidOrder paidOrder(const QList<PosLine>& lines, const checkout::CheckoutResult& result, const QString& orderType,
                      const QStringList& allergens, const std::optional<QString>& tableNumber) override;
  QCoro::Task<std::optional<QString>> recordSale(QList<PosLine> lines, checkout::CheckoutResult result,
                                                 QString orderType, QStringList allergens,
                                                 std::optional<QString> tableNumber, std::function<void()> kept,
                                                 std::optional<PaidOrder> order) override;

  QList<TableTab> tabs() override;
  // Accepts any id the tab's document carries, not just the one it is listed under. Gives nothing
  // for an empty id, for a match by table number only, or when the tab is not among the open ones.
  std::optional<TableTab> tabById(const QString& id) override;
  const std::vector<Json>& tableDefs() const override;
  QCoro::Task<TableTab> openTable(QString tableNumber) override;
  int guestsOf(const QString& key) const override;
  void setGuests(const QString& key, int count) override;
  QStringList allergensOf(const QString& key, int seat) const override;
  void toggleAllergen(const QString& key, int seat, const QString& name) override;

  std::optional<QString> printAlert() const override;
  QString printAlertWhy() const override;
  QCoro::Task<bool> printKitchenAgain() override;
  void clearPrintAlert() override;

 private:
  TablesState& tables_;
};

}  // namespace tavrin
