#pragma once
// The register: the till's order entry (the Sales tab, a table's round, lines added to a takeaway order, the
// waiter's order page). One state object per screen, given the application's services and the screen's inputs; it
// owns one part per job (register_core.h has the map) and keeps the names the screens use. The screens are thin
// views over it: they read its properties, call its actions and show its `toast` messages.
//
// Its questions (the option picker, sheets, dialogs, the keyboard) go to the `RegisterAsks` it is given: the screen's
// own (`QmlRegisterAsks`) or a test's script.

#include "register/register_browse.h"
#include "register/register_core.h"
#include "register/register_sending.h"
#include "register/print_troubles.h"
#include "register/register_ticket.h"
#include "register/rules/ticket_rules.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <memory>

namespace tavrin {

class RegisterState : public QObject {
  Q_OBJECT
  // Bumped by every change of the register's state.
  Q_PROPERTY(int revision READ revision NOTIFY changed)
  Q_PROPERTY(double screenWidth READ screenWidth WRITE setScreenWidth NOTIFY changed)
  Q_PROPERTY(QString currency READ currency NOTIFY changed)

  // --- the ticket ----------------------------------------------------------------------------------------------------
  // {index, name, qty, options, note, removed, description, total, unit, togo}
  Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
  // {kind ("flat", "seat", "togo"), title, summary, lines}
  Q_PROPERTY(QVariantList lineGroups READ lineGroups NOTIFY changed)
  Q_PROPERTY(bool hasLines READ hasLines NOTIFY changed)
  Q_PROPERTY(int itemCount READ itemCount NOTIFY changed)
  Q_PROPERTY(QString countText READ countText NOTIFY changed)
  Q_PROPERTY(QString sheetCountText READ sheetCountText NOTIFY changed)
  Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
  // {qtyText, name, total, options, single}; empty on an empty ticket.
  Q_PROPERTY(QVariantMap lastLine READ lastLine NOTIFY changed)
  Q_PROPERTY(bool tableMode READ tableMode CONSTANT)
  Q_PROPERTY(QString tableNumber READ tableNumber CONSTANT)
  Q_PROPERTY(bool adding READ adding CONSTANT)
  Q_PROPERTY(QString addingToRef READ addingToRef CONSTANT)
  Q_PROPERTY(bool orderOnly READ orderOnly CONSTANT)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool eatIn READ eatIn NOTIFY changed)
  Q_PROPERTY(QString eatInLabel READ eatInLabel NOTIFY changed)
  // The ticket panel's serve row and the narrow layout's serve toggle bar.
  Q_PROPERTY(bool serveRowShown READ serveRowShown NOTIFY changed)
  Q_PROPERTY(bool serveBarShown READ serveBarShown NOTIFY changed)
  Q_PROPERTY(QString pickupText READ pickupText NOTIFY changed)
  Q_PROPERTY(bool hasPickupTime READ hasPickupTime NOTIFY changed)
  Q_PROPERTY(bool withService READ withService NOTIFY changed)

  // --- the totals foot and the keys ---------------------------------------------------------------------------------
  Q_PROPERTY(QString subTotalText READ subTotalText NOTIFY changed)
  Q_PROPERTY(bool serviceRow READ serviceRow NOTIFY changed)
  Q_PROPERTY(QString serviceLabel READ serviceLabel NOTIFY changed)
  Q_PROPERTY(QString serviceText READ serviceText NOTIFY changed)
  Q_PROPERTY(bool serviceRemovable READ serviceRemovable NOTIFY changed)
  Q_PROPERTY(bool vatRow READ vatRow NOTIFY changed)
  Q_PROPERTY(QString vatLabel READ vatLabel NOTIFY changed)
  Q_PROPERTY(QString vatText READ vatText NOTIFY changed)
  Q_PROPERTY(QString ticketTotalText READ ticketTotalText NOTIFY changed)
  // "orderOnly", "table" or "counter"
  Q_PROPERTY(QString panelForm READ panelForm NOTIFY changed)
  Q_PROPERTY(QString mainText READ mainText NOTIFY changed)
  Q_PROPERTY(bool mainEnabled READ mainEnabled NOTIFY changed)
  Q_PROPERTY(bool saveShown READ saveShown NOTIFY changed)
  Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY changed)
  Q_PROPERTY(bool sendKitchenEnabled READ sendKitchenEnabled NOTIFY changed)
  Q_PROPERTY(bool invoiceShown READ invoiceShown NOTIFY changed)
  Q_PROPERTY(bool invoiceEnabled READ invoiceEnabled NOTIFY changed)
  Q_PROPERTY(bool quickEnabled READ quickEnabled NOTIFY changed)
  // What did not print (the receipt, the bill, a kitchen ticket), with "Print again".
  Q_PROPERTY(QObject* printTroubles READ printTroubles CONSTANT)
  // A sale paid at the checkout that could not be recorded yet: what to do next; "" when none.
  Q_PROPERTY(QString unrecordedText READ unrecordedText NOTIFY changed)

  // --- allergies, persons and tables -------------------------------------------------------------------------------
  Q_PROPERTY(QStringList counterAllergens READ counterAllergens NOTIFY changed)
  Q_PROPERTY(QString allergyText READ allergyText NOTIFY changed)
  Q_PROPERTY(QStringList activeAllergens READ activeAllergens NOTIFY changed)
  Q_PROPERTY(int seat READ seat NOTIFY changed)
  Q_PROPERTY(QString seatLabel READ seatLabel NOTIFY changed)
  Q_PROPERTY(bool seatHasAllergies READ seatHasAllergies NOTIFY changed)
  Q_PROPERTY(QString seatAllergyTip READ seatAllergyTip NOTIFY changed)
  // {seat, chip ("P2"), label ("Person 2"), allergic}
  Q_PROPERTY(QVariantList persons READ persons NOTIFY changed)
  // {id, label ("Table 4"), amount}
  Q_PROPERTY(QVariantList otherTabs READ otherTabs NOTIFY changed)
  Q_PROPERTY(int heldCount READ heldCount NOTIFY changed)
  // {id, title, subtitle, eatIn, allergic}
  Q_PROPERTY(QVariantList heldRows READ heldRows NOTIFY changed)

  // --- modes and settings --------------------------------------------------------------------------------------------
  Q_PROPERTY(bool fastMode READ fastMode NOTIFY changed)
  Q_PROPERTY(bool fastShown READ fastShown NOTIFY changed)
  Q_PROPERTY(bool drawerShown READ drawerShown NOTIFY changed)
  Q_PROPERTY(int tileColumns READ tileColumns NOTIFY changed)

  // --- the grid ------------------------------------------------------------------------------------------------------
  Q_PROPERTY(QObject* grid READ gridObject CONSTANT)
  Q_PROPERTY(QVariantList categoryTiles READ categoryTiles NOTIFY changed)
  Q_PROPERTY(QString emptyGroupText READ emptyGroupText NOTIFY changed)
  Q_PROPERTY(QString otherGroupText READ otherGroupText NOTIFY changed)
  Q_PROPERTY(bool browsing READ browsing NOTIFY changed)
  Q_PROPERTY(QString page READ page NOTIFY changed)
  Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY changed)
  Q_PROPERTY(bool favoritesPage READ favoritesPage NOTIFY changed)
  Q_PROPERTY(QString group READ group NOTIFY changed)
  Q_PROPERTY(bool grouped READ grouped NOTIFY changed)
  Q_PROPERTY(bool searching READ searching NOTIFY changed)
  Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
  Q_PROPERTY(QVariantList topSlots READ topSlots NOTIFY changed)
  Q_PROPERTY(QVariantList sideSlots READ sideSlots NOTIFY changed)
  Q_PROPERTY(bool sideShown READ sideShown NOTIFY changed)
  Q_PROPERTY(bool hasProducts READ hasProducts NOTIFY changed)
  Q_PROPERTY(bool menuLoading READ menuLoading NOTIFY changed)
  Q_PROPERTY(bool offline READ offline NOTIFY changed)
  Q_PROPERTY(bool precaching READ precaching NOTIFY changed)
  Q_PROPERTY(double precacheProgress READ precacheProgress NOTIFY changed)
  Q_PROPERTY(bool arranging READ arranging NOTIFY changed)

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
  // After every change: the grid is worked out again and the screens told.
  void notifyChanged();

  int revision() const { return c_.revision; }
  double screenWidth() const { return c_.screenWidth; }
  void setScreenWidth(double width);
  QString currency() const { return c_.currency(); }

  QVariantList lines() const;
  QVariantList lineGroups() const;
  bool hasLines() const { return !c_.lines.isEmpty(); }
  int itemCount() const;
  QString countText() const;
  QString sheetCountText() const;
  QString totalText() const;
  QVariantMap lastLine() const;
  bool tableMode() const { return c_.tableMode(); }
  QString tableNumber() const { return c_.in.tab ? c_.in.tab->tableNumber : QString(); }
  bool adding() const { return c_.adding(); }
  QString addingToRef() const { return c_.in.addingTo ? c_.in.addingTo->shortRef() : QString(); }
  bool orderOnly() const { return c_.orderOnly(); }
  bool busy() const { return c_.busy; }
  bool eatIn() const { return c_.eatIn; }
  QString eatInLabel() const;
  bool serveRowShown() const;
  bool serveBarShown() const;
  QString pickupText() const;
  bool hasPickupTime() const { return c_.pickupTime.has_value(); }
  bool withService() const { return c_.withService; }

  QString subTotalText() const;
  bool serviceRow() const;
  QString serviceLabel() const;
  QString serviceText() const;
  bool serviceRemovable() const;
  bool vatRow() const;
  QString vatLabel() const;
  QString vatText() const;
  QString ticketTotalText() const;
  QString panelForm() const;
  QString mainText() const;
  bool mainEnabled() const;
  bool saveShown() const;
  bool saveEnabled() const;
  bool sendKitchenEnabled() const;
  bool invoiceShown() const;
  bool invoiceEnabled() const;
  bool quickEnabled() const;
  QString unrecordedText() const;

  QStringList counterAllergens() const { return c_.counterAllergens; }
  QString allergyText() const;
  QStringList activeAllergens() const { return ticket_.activeAllergens(); }
  int seat() const { return c_.seat; }
  QString seatLabel() const;
  bool seatHasAllergies() const;
  QString seatAllergyTip() const;
  QVariantList persons() const;
  QVariantList otherTabs() const;
  int heldCount() const;
  QVariantList heldRows() const;

  bool fastMode() const { return c_.fastMode; }
  bool fastShown() const;
  bool drawerShown() const;
  int tileColumns() const;

  QObject* gridObject() { return &browse_.grid(); }
  QVariantList categoryTiles() const { return browse_.categoryTiles(); }
  QString emptyGroupText() const;
  QString otherGroupText() const;
  bool browsing() const { return !c_.page.has_value(); }
  QString page() const { return c_.page.value_or(QString()); }
  QString pageTitle() const;
  bool favoritesPage() const;
  QString group() const { return c_.group; }
  bool grouped() const;
  bool searching() const { return c_.searching; }
  QString searchText() const { return c_.search; }
  QVariantList topSlots() const;
  QVariantList sideSlots() const;
  bool sideShown() const;
  bool hasProducts() const { return browse_.hasProducts(); }
  bool menuLoading() const;
  bool offline() const;
  bool precaching() const;
  double precacheProgress() const;
  bool arranging() const;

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
  void changed();
  // A short message: red when `error`; `ms` 0 for the usual time.
  void toast(const QString& text, bool error, int ms);
  // Close what stands above the first screen of the navigator (the ticket sheet, dialogs, a table's register).
  void closeRoutes();
  // Close this register screen (lines were added to an order).
  void leave();
  // Replace this register screen by the register of another table's tab.
  void openTable(const QString& tabId);

 private:
  reg::TicketTotals totals() const;
  reg::PanelKeys keys() const;
  void run(QCoro::Task<> task, const char* what);

  RegisterCore c_;
  RegisterTicket ticket_;
  RegisterSending sending_;
  RegisterBrowse browse_;
  bool disposedOnce_ = false;
  PrintTroubles* troubles_ = nullptr;
};

}  // namespace tavrin
