#pragma once
// How a role's screens get the floor plan, the table bill and the close screen: the role app makes one host with
// its services and puts it in its screen tree ("floorHost"). The host is every screen state's pages: asked for a
// bill, the close screen, the register or the table picker, it asks the role's navigator to open the page
// (`pageRequested`), the page asks the host for its state (`openPage`), and when the page has gone the navigator
// hands back its answer (`pageClosed`), which the waiting flow receives. It is also the floor plan's pick mode,
// which the table store's `pickTable` asks (a role sets it with `TableMoves::setTablePicker`).
//
// Other screens of the till reach the floor through two entry points here (the till's role app hands the host out
// as `TerminalRoleApp::floorHost()` in C++ and "floorHost" in its screen tree):
//   - a table's bill opened from outside (bookings' "seat"): `openBill(tabId)`, or `openTableBill(number)`, which
//     opens the table first when nobody sits at it; in C++ `billOf(number)` awaits the bill until it has gone;
//   - the table picker: in C++ the table store's `pickTable(note, title)` (this host is its `TablePicker`); in QML
//     `floorHost.pickTable(screen, title, note).then(function(number) { … })`, undefined when nothing was picked.
//
// A page's state belongs to its screen; the host disposes every state still alive when it goes, and answers every
// page still open with nothing.

#include "core/platform/task_scope.h"
#include "lan/lan_wait.h"
#include "floor/floor_services.h"
#include "floor/table_close_state.h"
#include "floor/table_detail_state.h"
#include "floor/tables_screen_state.h"
#include "tables/tables_moves.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace tavrin::floorplan {

// Opens the role's checkout.
using OpenCheckout =
    std::function<QCoro::Task<std::optional<checkout::CheckoutResult>>(checkout::CheckoutInputs inputs)>;

class FloorHost : public QObject, public FloorPages, public TablePicker {
  Q_OBJECT
  QML_ANONYMOUS

 public:
  // `services` without pages (the host is the pages); `checkout` none: no bill can be paid here.
  FloorHost(FloorServices services, OpenCheckout checkout, QObject* parent = nullptr);
  ~FloorHost() override;

  // The services every state of this host is made with.
  const FloorServices& services() const { return s_; }
  // The floor plan of a tab that keeps it (the till's Tables tab).
  std::unique_ptr<TablesScreenState> makeFloor(bool orderOnly);

  // For screens: a floor plan of their own (the waiter's tables page), and the state of a page the host asked for
  // (none for a page that is not open). Owned by the screen.
  Q_INVOKABLE QObject* openFloor(QQuickItem* screen, bool orderOnly, bool picking = false);
  Q_INVOKABLE QObject* openPage(QQuickItem* screen, int pageId);
  // The page has gone with its answer (a close screen's word, a picked table), or nothing.
  Q_INVOKABLE void pageClosed(int pageId, const QVariant& answer);
  int openPages() const { return int(pages_.size()); }

  // --- the entry points of the till's other screens ------------------------------------------------------------
  // The bill of the tab over the till; nothing happens without a navigator.
  Q_INVOKABLE void openBill(const QString& tabId);
  // The bill of the table `number`: its open tab's, else a tab opened on it first. A failure is said on the
  // floor's log ("till") and nothing opens.
  Q_INVOKABLE void openTableBill(const QString& number);
  QCoro::Task<> billOf(QString number);
  // The floor plan in pick mode; the answer is the table tapped (undefined: none).
  Q_INVOKABLE QObject* pickTable(QQuickItem* screen, const QString& title, const QString& note);

  // --- the pages ---------------------------------------------------------------------------------------------------
  QCoro::Task<> bill(BillArgs args) override;
  QCoro::Task<std::optional<QString>> closeScreen(TableTab tab) override;
  QCoro::Task<> addItems(QString tabId) override;
  QCoro::Task<std::optional<checkout::CheckoutResult>> checkout(checkout::CheckoutInputs inputs) override;
  // The table picker: the floor plan in pick mode under its own title and note.
  QCoro::Task<std::optional<QString>> pick(QString note, QString title) override;

 Q_SIGNALS:
  // Open the page `kind` ("bill", "close", "register", "pick") with `args`; call `pageClosed(pageId, …)` when it
  // has gone.
  void pageRequested(int pageId, const QString& kind, const QVariantMap& args);

 private:
  struct Page {
    QString kind;
    BillArgs bill;
    TableTab tab;
    lan::OneShot<QVariant> shot;
  };
  // Asks the navigator for the page and waits for its answer; nothing when no navigator listens.
  QCoro::Task<QVariant> request(QString kind, QVariantMap args, std::shared_ptr<Page> page);
  QObject* keep(FloorScreen* state, QQuickItem* screen);

  FloorServices s_;
  OpenCheckout checkout_;
  QHash<int, std::shared_ptr<Page>> pages_;
  QList<QPointer<FloorScreen>> opened_;
  int next_ = 1;
  TaskScope scope_;  // last: the host's own waits end with it (see "Coroutines" in docs/layout.md)
};

}  // namespace tavrin::floorplan
