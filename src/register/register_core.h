#pragma once
// What every part of the register shares: the application's services, the screen's inputs, the ticket and every
// choice made on it, the menu grid's page, group and search, and the sales paid at the checkout that could not be
// recorded yet.
//
// The register is one `RegisterState` (register_state.h) for each screen that shows it; it owns one part per job
// and keeps the names the screens use:
//  - `RegisterTicket` (register_ticket.h): the ticket and its choices (serve mode, person, allergies, pickup time,
//    service), the one guarded step every change goes through, the draft that keeps the ticket alive, the
//    left-over lines' question, the customer display, taps on products and line edits through the option picker;
//  - `RegisterSending` (register_sending.h): sending, holding, charging, the quick sale, the custom item, parked
//    tickets, the customer slip and the sales not recorded yet;
//  - `RegisterBrowse` (register_browse.h): the menu grid: visible categories, pages, search, favourites, tiles,
//    shortcut slots, the drawer and layout editing.
// Each part holds this core and reaches the others through it.

#include "core/domain/order.h"
#include "register/register_links.h"
#include "tables/domain/pos_line.h"
#include "tables/domain/table_tab.h"
#include "tables/domain/table_values.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <optional>

namespace tavrin {

class BrandState;
class Clock;
class CustomerDisplay;
class DeviceSession;
class DevLog;
class MenuArrange;
class MenuRepo;
class Preferences;
class ReceiptPrinter;
class RegisterAsks;
class RegisterBrowse;
class RegisterSending;
class RegisterState;
class RegisterTicket;
class StarPrinting;
class StationPrinters;
class RegisterTables;
class TillCustomise;
namespace lan {
class LanRegistry;
}

// The application's services the register uses; every one outlives the register and every print it started.
struct RegisterServices {
  DeviceSession& session;
  RegisterTables& tables;  // the store of the counter's sales (and the tabs of the tables)
  MenuRepo& menu;
  Preferences& prefs;
  DevLog& log;
  const Clock& clock;
  TillCustomise& customise;
  MenuArrange& arrange;
  BrandState& brand;
  ReceiptPrinter& ownRoll;
  const StarPrinting& star;
  StationPrinters* printers = nullptr;  // none: this till knows no station printers
  CustomerDisplay* display = nullptr;   // none: no customer display
  lan::LanRegistry* lan = nullptr;      // none: no hub link to tell of printed receipts
  CheckoutOpener* checkout = nullptr;   // none: the checkout cannot be opened here
  SaleRecorder* recorder = nullptr;     // none: paid sales are recorded with `tables`
};

// What the screen is opened with, fixed for its life.
struct RegisterInputs {
  std::optional<TableTab> tab{};    // a table's round
  std::optional<Order> addingTo{};  // lines added to a takeaway order
  bool orderOnly = false;          // order-taking only (the waiter)
};

// A sale paid at the checkout whose recording failed: kept, so that it is recorded later and never paid again.
struct UnrecordedSale {
  enum class Kind { counter, quick };
  Kind kind = Kind::counter;
  QList<PosLine> lines;
  checkout::CheckoutResult result;
  QStringList allergens;
  bool eatIn = false;
  double total = 0;
  QString failure;
  // The order the sale becomes, made as the checkout finished it (and kept on disk with the sale): the one every
  // try at recording it queues.
  std::optional<PaidOrder> order;
};

struct RegisterCore {
  RegisterCore(RegisterServices services, RegisterInputs inputs) : s(services), in(std::move(inputs)) {}

  RegisterServices s;
  RegisterInputs in;
  RegisterAsks* asks = nullptr;
  RegisterState* owner = nullptr;
  RegisterTicket* ticket = nullptr;
  RegisterSending* sending = nullptr;
  RegisterBrowse* browse = nullptr;

  // The screen has gone: later changes are ignored.
  bool disposed = false;
  int revision = 0;
  // The screen's width (the picker is a sheet below 600).
  double screenWidth = 1280;

  // --- the ticket --------------------------------------------------------------------------------------------------
  // The lines, and beside them an identity for each, so that an edit finds its line after a wait. Change them only
  // through the helpers below.
  QList<PosLine> lines;
  QList<quint64> lineIds;
  quint64 nextLineId = 1;
  bool eatIn = false;
  int seat = 0;
  QStringList counterAllergens;
  std::optional<QTime> pickupTime;
  std::optional<TableTab> eatInTable;
  bool withService = true;
  bool busy = false;
  bool fastMode = false;
  QString parkedSig;
  bool askingRecovered = false;
  QList<UnrecordedSale> unrecorded;

  // --- the grid ------------------------------------------------------------------------------------------------------
  std::optional<QString> page;
  QString group = QStringLiteral("food");
  bool searching = false;
  QString search;

  void appendLine(PosLine line);
  void removeLine(int index);
  void setLines(QList<PosLine> lines);
  // The position of the line with that identity; -1 when it has left the ticket.
  int indexOfLine(quint64 id) const { return int(lineIds.indexOf(id)); }

  // --- what every part asks ------------------------------------------------------------------------------------------
  bool tableMode() const { return in.tab.has_value(); }
  bool adding() const { return in.addingTo.has_value(); }
  bool orderOnly() const { return in.orderOnly || adding(); }
  // The draft's key: the tab's id, or "__counter__".
  QString key() const;
  QString currency() const;
  bool fastOffered() const;
  // A counter sale paid here is waiting to be recorded: the ticket cannot change meanwhile.
  bool paidUnrecorded() const;
  QString money(double amount) const;
  // A short message for the screen; red when `error`; `ms` 0 for the usual time.
  void toast(const QString& text, bool error = false, int ms = 0) const;
  void log(const QString& message, const QString& detail = {}, int level = 0) const;
};

}  // namespace tavrin
