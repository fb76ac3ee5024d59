#pragma once
// The table bill's state: the tab and its rounds as the table store last gave them, the figures and rows worked
// out from them (again whenever the store or the device session changes), and what the bill does: load, take a
// line off (with a manager's approval once the kitchen has started), rejoin or return a split table, add items
// through the register, print the customer copy, and pay or close the table (the flow in bill_paying.cpp): the
// close screen for a part-paid table, the hub's second reading, the checkout, and from its result a part payment,
// the close, or plates split out to a new table whose bill it opens.
//
// The checkout's result reaches the table store in the turn it arrives, whether the bill is still shown or not, and
// the store writes it on this till's disk before it tells anyone: a till that stops after the checkout answered
// never leaves a paid table owing. Guest copies count as printed only when a printer took them.

#include "floor/bill_rules.h"
#include "floor/floor_screen.h"
#include "floor/floor_services.h"
#include "floor/guest_copies.h"
#include "ui/map_rows.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tavrin::floorplan {

class TableDetailScreenState : public FloorScreen {
  Q_OBJECT
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(QString loadError READ loadErrorText NOTIFY changed)
  Q_PROPERTY(bool readOnly READ readOnly CONSTANT)
  Q_PROPERTY(QObject* rounds READ roundsObject CONSTANT)
  Q_PROPERTY(QVariantMap payments READ payments NOTIFY changed)
  Q_PROPERTY(QVariantMap banner READ banner NOTIFY changed)
  Q_PROPERTY(QVariantList totals READ totals NOTIFY changed)
  Q_PROPERTY(QVariantMap action READ action NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  TableDetailScreenState(FloorServices services, BillArgs args, QObject* parent = nullptr);
  ~TableDetailScreenState() override;

  QString title() const;
  bool loaded() const { return tab_.has_value(); }
  QString loadErrorText() const { return tab_ ? QString() : loadError_.value_or(QString()); }
  bool readOnly() const { return args_.readOnly; }
  // The rounds as the bill shows them, one row per round keyed by its order (a rebuild redraws only the rounds
  // that changed).
  const MapRowsModel& rounds() const { return roundsView_; }
  QObject* roundsObject() { return &roundsView_; }
  const QVariantMap& payments() const { return paymentsView_; }
  const QVariantMap& banner() const { return bannerView_; }
  const QVariantList& totals() const { return totalsView_; }
  const QVariantMap& action() const { return actionView_; }
  bool busy() const { return busy_; }

  const std::optional<TableTab>& tab() const { return tab_; }
  const QList<RoundView>& roundViews() const { return rounds_; }
  bool autoStarted() const { return autoStarted_; }
  // The bill's figures now.
  BillFigures figures() const;
  BillTerms terms() const;

  // --- what the screen starts -----------------------------------------------------------------------------------
  Q_INVOKABLE void load();
  Q_INVOKABLE void removeLine(int round, int line);
  Q_INVOKABLE void bannerAction();
  Q_INVOKABLE void addItems();
  Q_INVOKABLE void printMenu();
  // The bill's pay or close button.
  Q_INVOKABLE void close();

  // --- the same, awaited ----------------------------------------------------------------------------------------
  QCoro::Task<> loadNow();
  QCoro::Task<> removeLineNow(int round, int line);
  QCoro::Task<> bannerNow();
  QCoro::Task<> addItemsNow();
  QCoro::Task<> printMenuNow();
  QCoro::Task<> closeNow(std::optional<QString> autoTender, double tendered, double tip);

  // Prints the copies of a checkout's end: each leg, else `whole`.
  void printLegs(const TableTab& tab, const checkout::CheckoutResult& result, const GuestCopy& whole);
  // Prints the copy when it has something to show and is forced or the shop prints every receipt.
  void printGuestCopy(const TableTab& tab, const GuestCopy& copy);
  void dispose() override;

 Q_SIGNALS:
  void changed();
  // The bill's page goes (after paying, closing, or returning a split part).
  void leave();

 private:
  void show(const TableBill& bill);
  void rebuildView();
  ShopPaper shopPaper() const;
  QCoro::Task<> splitPlates(TableTab tab, QList<RoundView> rounds, checkout::CheckoutResult result);
  QCoro::Task<> tellPrinted(QCoro::Task<std::optional<QString>> printing);

  BillArgs args_;
  std::optional<TableTab> tab_;
  QList<RoundView> rounds_;
  std::optional<QString> loadError_;
  bool autoStarted_ = false;
  bool busy_ = false;
  bool viewQueued_ = false;
  MapRowsModel roundsView_;
  QVariantMap paymentsView_;
  QVariantMap bannerView_;
  QVariantList totalsView_;
  QVariantMap actionView_;
  std::optional<TableTab> splitChild_;
};

}  // namespace tavrin::floorplan
