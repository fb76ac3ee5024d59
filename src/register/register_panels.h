/*
 * Every panel follows one pattern: a `Values` struct holds all that the screens may read, the
 * getters return its fields, and one `changed` signal serves all properties that can change.
 * `refresh` is the only way in for new data: it compares a new set with the one held and replaces
 * it as a whole, so a handler never sees half of an update. Until the first `refresh` the getters
 * give the defaults written in the struct. To show something new, add a field, its getter and its
 * property, and fill it in `refresh`.
 */
#pragma once
// The register's panels as the screens bind to them, each a small object over the register's core with its own
// `changed`, told only when something it shows changed (every change of the register refreshes each, and a panel
// whose values stayed the same stays quiet):
//  - `RegisterTicketPanel` ("ticket"): the ticket's lines by group as item models, its counts and total, the last
//    line, the serve mode and pickup time, the allergy banner and the sale paid but not recorded;
//  - `RegisterTotals` ("totals"): the totals foot and the keys under it;
//  - `RegisterBars` ("bars"): the person bar, the other tables, the parked tickets, fast mode and the drawer;
//  - `RegisterPicker` ("picker"): the category browser, pages and search, and the shortcut slots;
//  - `RegisterGrid` ("grid"): the product grid's tiles (`ProductGridModel`) and the menu's state under them.

#include "register/register_values.h"
#include "register/rules/ticket_rules.h"
#include "register/ticket_lines.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

// Declared only, as references are all this header needs; it keeps the core and the grid model out
// of every file that includes the panels.
class ProductGridModel;
struct RegisterCore;

// The keys under the ticket as the register's state has them now.
reg::PanelKeys panelKeysOf(const RegisterCore& c);

// QML cannot create this type, it only receives an instance. `groups` is constant because the
// model object stays the same for the panel's life; its rows change through the model's own
// signals, not through `changed`.
class RegisterTicketPanel : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QObject* groups READ groups CONSTANT)
  Q_PROPERTY(bool hasLines READ hasLines NOTIFY changed)
  Q_PROPERTY(int itemCount READ itemCount NOTIFY changed)
  Q_PROPERTY(QString countText READ countText NOTIFY changed)
  Q_PROPERTY(QString sheetCountText READ sheetCountText NOTIFY changed)
  Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
  Q_PROPERTY(tavrin::LastLine lastLine READ lastLine NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool eatIn READ eatIn NOTIFY changed)
  Q_PROPERTY(QString eatInLabel READ eatInLabel NOTIFY changed)
  // The ticket panel's serve row and the narrow layout's serve toggle bar.
  Q_PROPERTY(bool serveRowShown READ serveRowShown NOTIFY changed)
  Q_PROPERTY(bool serveBarShown READ serveBarShown NOTIFY changed)
  Q_PROPERTY(QString pickupText READ pickupText NOTIFY changed)
  Q_PROPERTY(bool hasPickupTime READ hasPickupTime NOTIFY changed)
  Q_PROPERTY(QString allergyText READ allergyText NOTIFY changed)
  Q_PROPERTY(QStringList counterAllergens READ counterAllergens NOTIFY changed)
  Q_PROPERTY(QStringList activeAllergens READ activeAllergens NOTIFY changed)
  // A sale paid at the checkout that could not be recorded yet: what to do next; "" when none.
  Q_PROPERTY(QString unrecordedText READ unrecordedText NOTIFY changed)

 public:
  // One full picture of the ticket panel. Built anew on each refresh, so no field keeps a value
  // from the one before.
  struct Values {
    bool hasLines = false;
    int itemCount = 0;
    // The same count in two spellings, "2 ITEMS" here and "2 items" in the field below.
    QString countText;
    QString sheetCountText;
    QString totalText;
    // Stays at its defaults while the ticket has no lines, so `hasLines` should be read first.
    LastLine lastLine;
    bool busy = false;
    bool eatIn = false;
    QString eatInLabel;
    bool serveRowShown = false;
    bool serveBarShown = false;
    // Never empty after a refresh: either the time, such as "18:30", or the placeholder "time?".
    QString pickupText;
    bool hasPickupTime = false;
    // Made from the counter allergens alone and empty without them; `activeAllergens` can hold
    // entries while this is "".
    QString allergyText;
    QStringList counterAllergens;
    QStringList activeAllergens;
    QString unrecordedText;
    // Compares field by field, so a new field counts at once. Its type needs an equality operator
    // too, or the comparison is deleted and the panel no longer compiles.
    bool operator==(const Values&) const = default;
  };

  // The core is kept by reference and must outlive the panel. Nothing is read from it here; the
  // first `refresh` does that.
  explicit RegisterTicketPanel(const RegisterCore& core, QObject* parent = nullptr);
  void refresh();

  // Points at a member, so the model lives and dies with the panel and must not be deleted by a
  // caller.
  TicketGroupsModel* groups() { return &groups_; }
  // The same model for C++ code that only reads it.
  const TicketGroupsModel& groupRows() const { return groups_; }
  bool hasLines() const { return v_.hasLines; }
  int itemCount() const { return v_.itemCount; }
  QString countText() const { return v_.countText; }
  QString sheetCountText() const { return v_.sheetCountText; }
  QString totalText() const { return v_.totalText; }
  LastLine lastLine() const { return v_.lastLine; }
  bool busy() const { return v_.busy; }
  bool eatIn() const { return v_.eatIn; }
  QString eatInLabel() const { return v_.eatInLabel; }
  bool serveRowShown() const { return v_.serveRowShown; }
  bool serveBarShown() const { return v_.serveBarShown; }
  QString pickupText() const { return v_.pickupText; }
  bool hasPickupTime() const { return v_.hasPickupTime; }
  QString allergyText() const { return v_.allergyText; }
  QStringList counterAllergens() const { return v_.counterAllergens; }
  QStringList activeAllergens() const { return v_.activeAllergens; }
  QString unrecordedText() const { return v_.unrecordedText; }

 Q_SIGNALS:
  // Shared by all the properties, so one changed field makes the bindings of all of them run
  // again; the getters should stay plain reads.
  void changed();

 private:
  const RegisterCore& c_;
  // Kept out of `Values`, so new rows alone do not emit `changed`.
  TicketGroupsModel groups_;
  // Replaced only through `refresh`; writing to it elsewhere would leave the screens with old
  // values, as no signal would follow.
  Values v_;
};

// Amounts leave this panel as finished text, so a screen cannot add them up or round them a second
// time. Whether a row is shown and what it says are separate values.
class RegisterTotals : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(bool withService READ withService NOTIFY changed)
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

 public:
  // The service and tax texts are filled even when their rows are hidden; `serviceRow` and
  // `vatRow` decide what is seen.
  struct Values {
    // True until the first refresh, unlike the other flags here.
    bool withService = true;
    QString subTotalText;
    bool serviceRow = false;
    QString serviceLabel;
    QString serviceText;
    bool serviceRemovable = false;
    bool vatRow = false;
    QString vatLabel;
    QString vatText;
    // Equals `subTotalText` for a table's round; for other tickets it comes from the ticket terms.
    QString ticketTotalText;
    QString panelForm;
    // Reads "RECORD SALE" in place of the usual text when a paid sale waits to be recorded and
    // nothing is running.
    QString mainText;
    bool mainEnabled = false;
    bool saveShown = false;
    // Off while a paid sale waits to be recorded, whatever the key rules say; the same holds for
    // sending to the kitchen.
    bool saveEnabled = false;
    bool sendKitchenEnabled = false;
    bool invoiceShown = false;
    bool invoiceEnabled = false;
    bool quickEnabled = false;
    bool operator==(const Values&) const = default;
  };

  // Holds the core by reference, so it must be destroyed before the core.
  explicit RegisterTotals(const RegisterCore& core, QObject* parent = nullptr);
  void refresh();

  bool withService() const { return v_.withService; }
  QString subTotalText() const { return v_.subTotalText; }
  bool serviceRow() const { return v_.serviceRow; }
  QString serviceLabel() const { return v_.serviceLabel; }
  QString serviceText() const { return v_.serviceText; }
  bool serviceRemovable() const { return v_.serviceRemovable; }
  bool vatRow() const { return v_.vatRow; }
  QString vatLabel() const { return v_.vatLabel; }
  QString vatText() const { return v_.vatText; }
  QString ticketTotalText() const { return v_.ticketTotalText; }
  QString panelForm() const { return v_.panelForm; }
  QString mainText() const { return v_.mainText; }
  bool mainEnabled() const { return v_.mainEnabled; }
  bool saveShown() const { return v_.saveShown; }
  bool saveEnabled() const { return v_.saveEnabled; }
  bool sendKitchenEnabled() const { return v_.sendKitchenEnabled; }
  bool invoiceShown() const { return v_.invoiceShown; }
  bool invoiceEnabled() const { return v_.invoiceEnabled; }
  bool quickEnabled() const { return v_.quickEnabled; }

 Q_SIGNALS:
  void changed();

 private:
  const RegisterCore& c_;
  Values v_;
};

// The bars change for reasons outside the ticket too: another table's total or a newly parked
// ticket reaches the screens at the next `refresh`, since the lists are copies and not live views
// of the store.
class RegisterBars : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(int seat READ seat NOTIFY changed)
  Q_PROPERTY(QString seatLabel READ seatLabel NOTIFY changed)
  Q_PROPERTY(bool seatHasAllergies READ seatHasAllergies NOTIFY changed)
  Q_PROPERTY(QString seatAllergyTip READ seatAllergyTip NOTIFY changed)
  Q_PROPERTY(QList<tavrin::PersonChip> persons READ persons NOTIFY changed)
  Q_PROPERTY(QList<tavrin::OtherTab> otherTabs READ otherTabs NOTIFY changed)
  Q_PROPERTY(int heldCount READ heldCount NOTIFY changed)
  Q_PROPERTY(QList<tavrin::HeldRow> heldRows READ heldRows NOTIFY changed)
  Q_PROPERTY(bool fastMode READ fastMode NOTIFY changed)
  Q_PROPERTY(bool fastShown READ fastShown NOTIFY changed)
  Q_PROPERTY(bool drawerShown READ drawerShown NOTIFY changed)

 public:
  // The lists are compared element by element, so a single changed row makes the panel emit
  // `changed`, and their row types need an equality operator.
  struct Values {
    // 0 is the whole table, 1 and up a person; the label and the allergy tip are derived from it.
    int seat = 0;
    QString seatLabel;
    bool seatHasAllergies = false;
    QString seatAllergyTip;
    // Empty outside table mode, as is `otherTabs`.
    QList<PersonChip> persons;
    QList<OtherTab> otherTabs;
    // Filled in every mode, at a table as well as at the counter.
    QList<HeldRow> heldRows;
    bool fastMode = false;
    bool fastShown = false;
    bool drawerShown = false;
    bool operator==(const Values&) const = default;
  };

  explicit RegisterBars(RegisterCore& core, QObject* parent = nullptr);
  void refresh();

  int seat() const { return v_.seat; }
  QString seatLabel() const { return v_.seatLabel; }
  bool seatHasAllergies() const { return v_.seatHasAllergies; }
  QString seatAllergyTip() const { return v_.seatAllergyTip; }
  QList<PersonChip> persons() const { return v_.persons; }
  QList<OtherTab> otherTabs() const { return v_.otherTabs; }
  // Taken from the rows and not stored, so the count can never disagree with the list shown.
  int heldCount() const { return int(v_.heldRows.size()); }
  QList<HeldRow> heldRows() const { return v_.heldRows; }
  bool fastMode() const { return v_.fastMode; }
  bool fastShown() const { return v_.fastShown; }
  bool drawerShown() const { return v_.drawerShown; }

 Q_SIGNALS:
  void changed();

 private:
  RegisterCore& c_;
  Values v_;
};

// Shows where the staff are in the menu but does not move them: page, group and search text live
// in the core, and setting them there has no effect on the screens until `refresh` copies them.
class RegisterPicker : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QList<tavrin::CategoryTileEntry> categoryTiles READ categoryTiles NOTIFY changed)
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
  Q_PROPERTY(QList<tavrin::ShortcutSlot> topSlots READ topSlots NOTIFY changed)
  Q_PROPERTY(QList<tavrin::ShortcutSlot> sideSlots READ sideSlots NOTIFY changed)
  Q_PROPERTY(bool sideShown READ sideShown NOTIFY changed)
  Q_PROPERTY(bool arranging READ arranging NOTIFY changed)

 public:
  struct Values {
    QList<CategoryTileEntry> categoryTiles;
    QString emptyGroupText;
    QString otherGroupText;
    // The defaults agree with each other: browsing, with no page open.
    bool browsing = true;
    // "" while browsing, as a property cannot hold an unset optional.
    QString page;
    QString pageTitle;
    bool favoritesPage = false;
    QString group;
    bool grouped = false;
    bool searching = false;
    QString searchText;
    // Both strips come from the same call on the browser, told apart by the names "top" and
    // "side".
    QList<ShortcutSlot> topSlots;
    QList<ShortcutSlot> sideSlots;
    bool arranging = false;
    bool operator==(const Values&) const = default;
  };

  // The core's browser must exist by the first `refresh`, which uses it without a check.
  explicit RegisterPicker(RegisterCore& core, QObject* parent = nullptr);
  void refresh();

  QList<CategoryTileEntry> categoryTiles() const { return v_.categoryTiles; }
  QString emptyGroupText() const { return v_.emptyGroupText; }
  QString otherGroupText() const { return v_.otherGroupText; }
  bool browsing() const { return v_.browsing; }
  QString page() const { return v_.page; }
  QString pageTitle() const { return v_.pageTitle; }
  bool favoritesPage() const { return v_.favoritesPage; }
  QString group() const { return v_.group; }
  bool grouped() const { return v_.grouped; }
  bool searching() const { return v_.searching; }
  QString searchText() const { return v_.searchText; }
  QList<ShortcutSlot> topSlots() const { return v_.topSlots; }
  QList<ShortcutSlot> sideSlots() const { return v_.sideSlots; }
  // The side strip stays visible without any slots when the menu is grouped. Both inputs are
  // fields of `Values`, so `changed` covers this property as well.
  bool sideShown() const { return !v_.sideSlots.isEmpty() || v_.grouped; }
  bool arranging() const { return v_.arranging; }

 Q_SIGNALS:
  void changed();

 private:
  RegisterCore& c_;
  Values v_;
};

// Carries the tile model and the menu's state side by side. `refresh` updates the state only; the
// tiles are not touched by it, so `products` is constant here.
class RegisterGrid : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QObject* products READ products CONSTANT)
  Q_PROPERTY(int tileColumns READ tileColumns NOTIFY changed)
  Q_PROPERTY(bool hasProducts READ hasProducts NOTIFY changed)
  Q_PROPERTY(bool menuLoading READ menuLoading NOTIFY changed)
  // Nothing to sell because every item of the menu waits for its price.
  Q_PROPERTY(bool awaitingPrices READ awaitingPrices NOTIFY changed)
  Q_PROPERTY(bool offline READ offline NOTIFY changed)
  Q_PROPERTY(bool precaching READ precaching NOTIFY changed)
  Q_PROPERTY(double precacheProgress READ precacheProgress NOTIFY changed)

 public:
  struct Values {
    // 0 until the first refresh, so a screen must not divide its width by it before then.
    int tileColumns = 0;
    bool hasProducts = false;
    bool menuLoading = false;
    bool awaitingPrices = false;
    bool offline = false;
    bool precaching = false;
    // Compared exactly, so each step of the progress, however small, emits `changed`.
    double precacheProgress = 0;
    bool operator==(const Values&) const = default;
  };

  // Both references are borrowed: the core and the model must outlive the panel, which deletes
  // neither.
  RegisterGrid(const RegisterCore& core, ProductGridModel& products, QObject* parent = nullptr);
  void refresh();

  // Not inline, unlike the other getters, because the model's type is incomplete in this header.
  QObject* products() const;
  int tileColumns() const { return v_.tileColumns; }
  bool hasProducts() const { return v_.hasProducts; }
  bool menuLoading() const { return v_.menuLoading; }
  bool awaitingPrices() const { return v_.awaitingPrices; }
  bool offline() const { return v_.offline; }
  bool precaching() const { return v_.precaching; }
  double precacheProgress() const { return v_.precacheProgress; }

 Q_SIGNALS:
  void changed();

 private:
  const RegisterCore& c_;
  // Only handed on to QML by `products()`; the panel itself never reads or changes it.
  ProductGridModel& products_;
  Values v_;
};

}  // namespace tavrin
