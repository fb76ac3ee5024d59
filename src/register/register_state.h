#pragma once
// The register: the till's order entry (the Sales tab, a table's round, lines added to a takeaway order, the
// waiter's order page). One state object per screen, given the application's services and the screen's inputs; it
// owns one part per job (register_core.h has the map) and keeps the names the screens use. The screens are thin
// views over it: they read its properties, call its actions and show its `toast` messages.
//
// Its questions (the option picker, sheets, dialogs, the keyboard) go to the `RegisterAsks` it is given: the screen's
// own (`QmlRegisterAsks`) or a test's script.
//
// The screens bind to its panels ("ticket", "totals", "bars", "picker", "grid"), each told on its own when what it
// shows changed, and call its actions.

#include "register/register_browse.h"
#include "register/register_core.h"
#include "register/register_panels.h"
#include "register/register_sending.h"
#include "register/print_troubles.h"
#include "register/register_ticket.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

namespace tavrin {

class RegisterState : public QObject {
  Q_OBJECT
  Q_PROPERTY(double screenWidth READ screenWidth WRITE setScreenWidth NOTIFY screenWidthChanged)
  Q_PROPERTY(bool tableMode READ tableMode CONSTANT)
  Q_PROPERTY(QString tableNumber READ tableNumber CONSTANT)
  Q_PROPERTY(bool adding READ adding CONSTANT)
  Q_PROPERTY(QString addingToRef READ addingToRef CONSTANT)
  Q_PROPERTY(bool orderOnly READ orderOnly CONSTANT)
  // The panels (register_panels.h), each with its own `changed`.
  Q_PROPERTY(tavrin::RegisterTicketPanel* ticket READ ticketPanelObject CONSTANT)
  Q_PROPERTY(tavrin::RegisterTotals* totals READ totalsObject CONSTANT)
  Q_PROPERTY(tavrin::RegisterBars* bars READ barsObject CONSTANT)
  Q_PROPERTY(tavrin::RegisterPicker* picker READ pickerObject CONSTANT)
  Q_PROPERTY(tavrin::RegisterGrid* grid READ gridObject CONSTANT)
  // What did not print (the receipt, the bill, a kitchen ticket), with "Print again".
  Q_PROPERTY(QObject* printTroubles READ printTroubles CONSTANT)

 public:
  RegisterState(RegisterServices services, RegisterInputs inputs, QObject* parent = nullptr);
  ~RegisterState() override;

  // The register's questions; set right after construction (the register does not own them).
  void setAsks(RegisterAsks* asks) { c_.asks = asks; }
  // The screen has gone: the ticket is kept as a draft; later changes are ignored.
  Q_INVOKABLE void dispose();
  RegisterCore& core() { return c_; }
  const RegisterCore& core() const { return c_; }
  RegisterTicket& ticket() { return ticket_; }
  RegisterSending& sending() { return sending_; }
  PrintTroubles* printTroubles() const { return troubles_; }
  RegisterBrowse& browse() { return browse_; }
  // After every change: the grid is worked out again and each panel told what changed for it.
  void notifyChanged();

  const RegisterTicketPanel& ticketPanel() const { return *ticketPanel_; }
  const RegisterTotals& totals() const { return *totals_; }
  const RegisterBars& bars() const { return *bars_; }
  const RegisterPicker& picker() const { return *picker_; }
  const RegisterGrid& gridPanel() const { return *grid_; }
  RegisterTicketPanel* ticketPanelObject() const { return ticketPanel_; }
  RegisterTotals* totalsObject() const { return totals_; }
  RegisterBars* barsObject() const { return bars_; }
  RegisterPicker* pickerObject() const { return picker_; }
  RegisterGrid* gridObject() const { return grid_; }

  double screenWidth() const { return c_.screenWidth; }
  void setScreenWidth(double width);
  bool tableMode() const { return c_.tableMode(); }
  QString tableNumber() const { return c_.in.tab ? c_.in.tab->tableNumber : QString(); }
  bool adding() const { return c_.adding(); }
  QString addingToRef() const { return c_.in.addingTo ? c_.in.addingTo->shortRef() : QString(); }
  bool orderOnly() const { return c_.orderOnly(); }

  // --- actions (each runs on its own; failures are shown or logged) --------------------------------------------------
  Q_INVOKABLE void tapProduct(const QString& id);
  Q_INVOKABLE void longPressProduct(const QString& id);
  Q_INVOKABLE void tapCategoryTile(const QString& kind, const QString& id);
  Q_INVOKABLE void moveTile(bool categories, int from, int to);
  Q_INVOKABLE void stepLine(int index, int delta);
  Q_INVOKABLE void editLine(int index);
  Q_INVOKABLE void clearTicket();
  Q_INVOKABLE void setServeMode(bool eatIn);
  // The eat-in serve button: switch to eat in, or (already eating in at the counter) choose the table.
  Q_INVOKABLE void tapEatIn();
  Q_INVOKABLE void pickEatInTable();
  Q_INVOKABLE void setSeat(int seat);
  Q_INVOKABLE void nextPerson();
  Q_INVOKABLE void pickAllergens();
  Q_INVOKABLE void pickCounterAllergens();
  Q_INVOKABLE void clearCounterAllergens();
  // A time of day ("HH:mm"), or "" to clear it.
  Q_INVOKABLE void setPickupTime(const QString& time);
  Q_INVOKABLE void setWithService(bool on);
  Q_INVOKABLE void setFastMode(bool on);
  Q_INVOKABLE void mainKey();
  Q_INVOKABLE void sendKitchenKey();
  Q_INVOKABLE void sendToTable();
  Q_INVOKABLE void save();
  Q_INVOKABLE void openSaved();
  Q_INVOKABLE void restoreHeld(const QString& id);
  Q_INVOKABLE void removeHeld(const QString& id);
  Q_INVOKABLE void quickSale();
  Q_INVOKABLE void addCustomItem();
  Q_INVOKABLE void printInvoice();
  Q_INVOKABLE void recordAgain();
  Q_INVOKABLE void kickDrawer();
  Q_INVOKABLE void openPage(const QString& page);
  Q_INVOKABLE void togglePage(const QString& page);
  Q_INVOKABLE void closePage();
  Q_INVOKABLE void pickGroup(const QString& group);
  Q_INVOKABLE void otherGroup();
  Q_INVOKABLE void openSearch();
  Q_INVOKABLE void setSearch(const QString& text);
  Q_INVOKABLE void exitSearch();
  Q_INVOKABLE void editLayout();
  // The table switch of a round: the other tab's id.
  Q_INVOKABLE void switchTable(const QString& tabId);
  // The tile width limit for a screen this wide.
  Q_INVOKABLE double tileExtent(double screenWidth) const;
  Q_INVOKABLE int gridColumns(double usableWidth, double extent) const;
  // The size of a category label whose widest word measures `widestWord` at the start size.
  Q_INVOKABLE double labelStartSize(double available) const;
  Q_INVOKABLE double labelSize(double available, double widestWord) const;
  // The size of a category label inside `available` px, its widest word measured in the screens' font.
  Q_INVOKABLE double categoryLabelSize(const QString& label, double available) const;
  // The "Load menu" key of an empty menu.
  Q_INVOKABLE void loadMenu();
  // The gestures of the screen.
  Q_INVOKABLE bool flingClosesPage(double velocityX) const;
  Q_INVOKABLE double pullAfter(double pull, double up) const;
  Q_INVOKABLE bool releaseOpensSheet(double pull, double velocityY) const;
  Q_INVOKABLE double sheetDragged(double fraction, double dy, double height) const;
  // The share a released sheet moves to; -1 to close it.
  Q_INVOKABLE double sheetReleased(double fraction, double velocityY) const;

 Q_SIGNALS:
  void screenWidthChanged();
  // A short message: red when `error`; `ms` 0 for the usual time.
  void toast(const QString& text, bool error, int ms);
  // Close what stands above the first screen of the navigator (the ticket sheet, dialogs, a table's register).
  void closeRoutes();
  // Close this register screen (lines were added to an order).
  void leave();
  // Replace this register screen by the register of another table's tab.
  void openTable(const QString& tabId);

 private:
  void refreshPanels();
  void run(QCoro::Task<> task, const char* what);

  RegisterCore c_;
  RegisterTicket ticket_;
  RegisterSending sending_;
  RegisterBrowse browse_;
  bool disposedOnce_ = false;
  PrintTroubles* troubles_ = nullptr;
  RegisterTicketPanel* ticketPanel_ = nullptr;
  RegisterTotals* totals_ = nullptr;
  RegisterBars* bars_ = nullptr;
  RegisterPicker* picker_ = nullptr;
  RegisterGrid* grid_ = nullptr;
};

}  // namespace tavrin
