#pragma once
// What the register keeps and sends through the store of the counter's sales, behind one small interface, so that
// a screen that rings orders (the till's Sales tab, a table's round, a kiosk, a waiter's handset) uses the
// register's parts with whatever store it has: the till's table store answers it through `TillRegisterTables`
// (register/till/till_register_tables.h).
//
// `changed` follows every change of what it answers (the tabs, the parked tickets, the drafts' guests and allergies,
// the kitchen tickets that did not print).

#include "checkout/checkout_types.h"
#include "core/domain/json.h"
#include "core/domain/order.h"
#include "tables/domain/pos_line.h"
#include "tables/domain/table_tab.h"
#include "tables/domain/table_values.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace tavrin {

class RegisterTables : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // --- the ticket's draft, kept under its key (a tab's id, or "__counter__") until it leaves the register ---------
  virtual std::optional<QList<PosLine>> draftFor(const QString& key) const = 0;
  // Empty lines remove the draft.
  virtual void saveDraft(const QString& key, QList<PosLine> lines) = 0;
  // The identity of the key's ticket holding `lines`, on disk with its draft once this ends: the same while the
  // ticket keeps the same lines (across a restart too), a new one for other lines or once its draft was removed.
  // A store that keeps no drafts gives a new one each time.
  virtual QCoro::Task<QString> basketFor(QString key, QList<PosLine> lines);

  // --- lines left over from before a restart, offered back once per key ----------------------------------------------
  virtual bool hasRecovered(const QString& key) const = 0;
  // The waiting lines, looked at without taking them.
  virtual std::optional<QList<PosLine>> recoveredFor(const QString& key) const = 0;
  // One question at a time per key, across screens: false when another screen asks it already.
  virtual bool claimRecoveryQuestion(const QString& key) = 0;
  virtual void releaseRecoveryQuestion(const QString& key) = 0;
  virtual std::optional<QList<PosLine>> acceptRecovered(const QString& key) = 0;
  virtual void discardRecovered(const QString& key) = 0;

  // --- parked tickets --------------------------------------------------------------------------------------------------
  virtual void holdTicket(QStringList allergens, bool eatIn, QString label, QList<PosLine> lines) = 0;
  virtual QList<HeldTicket> heldTickets() const = 0;
  virtual void removeHeld(const QString& id) = 0;

  // --- what leaves the register ----------------------------------------------------------------------------------------
  // A takeaway (or lines added to the takeaway order `addTo`) sent to the kitchen; its callout number, or none.
  virtual QCoro::Task<std::optional<QString>> takeawayTicket(QList<PosLine> lines, std::optional<Order> addTo,
                                                             QStringList allergens,
                                                             std::optional<QDateTime> pickupAt) = 0;
  // A round sent to the tab of a table, with the allergies of the whole order beside the lines' own.
  virtual QCoro::Task<> sendRound(TableTab tab, QList<PosLine> lines, std::optional<QDateTime> pickupAt,
                                  QStringList extraAllergens) = 0;
  // The kitchen tickets of lines sent as a takeaway.
  virtual QCoro::Task<> printKitchenFor(QList<PosLine> lines, QStringList allergens) = 0;
  // The order a sale paid at the checkout becomes, made at once (nothing awaited) from what the checkout took, so
  // that the checkout keeps it on disk in the same write as the sale itself; the same values as `recordSale`.
  virtual PaidOrder paidOrder(const QList<PosLine>& lines, const checkout::CheckoutResult& result,
                              const QString& orderType, const QStringList& allergens,
                              const std::optional<QString>& tableNumber) = 0;
  // A sale paid at the checkout, recorded with what the checkout took (its discount, service charge and each payment
  // with its tip); `allergens` and `tableNumber` go with a counter ticket's sale; `kept` runs once the sale is kept
  // on this device (before its hand-over to the hub is awaited); `order`, when given, is the order made for it by
  // `paidOrder`, queued rather than a new one. The callout number, or none.
  virtual QCoro::Task<std::optional<QString>> recordSale(QList<PosLine> lines, checkout::CheckoutResult result,
                                                         QString orderType, QStringList allergens,
                                                         std::optional<QString> tableNumber,
                                                         std::function<void()> kept,
                                                         std::optional<PaidOrder> order) = 0;

  // --- tables ------------------------------------------------------------------------------------------------------------
  virtual QList<TableTab> tabs() = 0;
  // The open tab known by `id`: a tab's id changes from the one it was opened with to the records' once they have
  // heard of it, and a page opened before that still holds the first.
  virtual std::optional<TableTab> tabById(const QString& id) {
    for (const TableTab& t : tabs())
      if (t.id == id) return t;
    return std::nullopt;
  }
  // The tables defined for the floor: {number, name, room}.
  virtual const std::vector<Json>& tableDefs() const = 0;
  // The tab of a table opened now; fails with the reason.
  virtual QCoro::Task<TableTab> openTable(QString tableNumber) = 0;
  // The guests of a tab and the allergies of each seat (0: everyone at the table), kept with its draft.
  virtual int guestsOf(const QString& key) const = 0;
  virtual void setGuests(const QString& key, int count) = 0;
  virtual QStringList allergensOf(const QString& key, int seat) const = 0;
  virtual void toggleAllergen(const QString& key, int seat, const QString& name) = 0;

  // --- kitchen tickets that did not print ------------------------------------------------------------------------------
  // The notice ("2 kitchen tickets did not print"), none when every one printed.
  virtual std::optional<QString> printAlert() const = 0;
  // Why the last of them did not print.
  virtual QString printAlertWhy() const = 0;
  // Prints them again; whether every one printed.
  virtual QCoro::Task<bool> printKitchenAgain() = 0;
  virtual void clearPrintAlert() = 0;

 Q_SIGNALS:
  void changed();
};

}  // namespace tavrin
