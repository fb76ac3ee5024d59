#pragma once
// What the floor plan, the table bill and the close screen are given: the table store, the device session and the
// application's services they print and log with, the pages they open over themselves (the bill, the close screen,
// the register, the checkout), and the one dialog interface every question goes through (the checkout's
// `CheckoutAsker`: the screens' own dialogs on a till, a script in tests).
//
// Questions, by kind (each answers none when dismissed):
//   "confirm"     {title, text, cancelText, confirmText, note?, noteTone? ("amber", "green"), icon?, confirmTone?}
//                 → true / false
//   "takeOff"     {title, name, qty, reasons, hint} → {count, choice, text}
//   "manager"     {reason, always} → true / false (a manager's approval)
//   "reason"      {title, prompt, hint} → the text typed
//   "moveSource"  {title, rows: [{id, title, subtitle}]} → the chosen row's id
//   "moveTarget"  {title, occupied: [{title, subtitle}], free: [{title, subtitle}]} → {occupied, index}
//   "splitSheet"  {title, groups: [{text, title, subtitle}], tabs: [{id, title, subtitle}], none} → "unlink:…" or
//                 "split:…"
//   "staff"       {title, rows: [{name, role, current}], none, loggedIn} → {name} or "logout"
//   "printMenu"   {entries: [{value, title, subtitle}]} → the chosen value

#include "checkout/checkout_services.h"
#include "checkout/checkout_types.h"
#include "core/domain/menu.h"
#include "tables/domain/table_tab.h"

#include <QList>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tavrin {

class BrandState;
class Clock;
class DeviceSession;
class DevLog;
class PrintTemplates;
class ReceiptPrinter;
class StationPrinters;
class TablesState;
namespace lan {
class LanRegistry;
}

namespace floorplan {

// How a table's bill is opened.
struct BillArgs {
  QString tabId;
  // A tender to start paying with once the bill has rounds ("ask": without a preset tender); none: no start.
  std::optional<QString> autoTender;
  double tendered = 0;
  double tip = 0;
  bool readOnly = false;
};

// The pages the floor's screens open over themselves.
class FloorPages {
 public:
  virtual ~FloorPages() = default;
  // The bill of a tab over the caller; completes when it has gone.
  virtual QCoro::Task<> bill(BillArgs args) = 0;
  // The close screen of a part-paid tab; its answer ("add-payment", "cash", "card", "equal"), or none.
  virtual QCoro::Task<std::optional<QString>> closeScreen(TableTab tab) = 0;
  // The register for the tab; completes when staff leave it.
  virtual QCoro::Task<> addItems(QString tabId) = 0;
  // The checkout; its result, or none when it was left without paying.
  virtual QCoro::Task<std::optional<checkout::CheckoutResult>> checkout(checkout::CheckoutInputs inputs) = 0;
};

struct FloorTimings {
  int tickerMs = 30000;     // the floor's redraw while shown
  int toastMs = 3000;
  int splitLookMs = 150;    // the wait between looks for a tab split out
  int splitLooks = 20;
};

struct FloorServices {
  TablesState& tables;
  DeviceSession& session;
  DevLog& log;
  const Clock& clock;
  const BrandState& brand;
  ReceiptPrinter* ownRoll = nullptr;         // none: copies go to the counter's printers
  FloorPages* pages = nullptr;               // none: nothing opens (a bill, the close screen or the register)
  StationPrinters* printers = nullptr;       // none: only the own roll prints
  PrintTemplates* templates = nullptr;       // none: the built-in bill
  lan::LanRegistry* lan = nullptr;           // the hub link a printed receipt is told to; none: nobody
  checkout::CheckoutTables* checkoutTables = nullptr;  // the checkout's part payments and discounts of a table
  std::function<QList<StaffMember>()> roster{};         // the staff the waiter chooses from
  checkout::CheckoutAsker* asker = nullptr;  // none: each screen's own dialogs
  FloorTimings timings{};
};

// Pages that open nothing: a bill or the register is gone at once, the close screen and the checkout answer none.
FloorPages& noPages();

// The failure's text without a leading "Exception: ".
QString failureText(const QString& text);

}  // namespace floorplan
}  // namespace tavrin
