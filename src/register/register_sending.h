#pragma once
// The ways a ticket leaves the register: sent to the kitchen as a takeaway, as a table's round or as an eat-in
// counter order paid at the table; charged at once through the checkout; held (parked) and put back; the quick
// sale of a typed amount; the custom item; the unpaid bill (invoice) and the paid slip.
//
// A sale paid at the checkout is recorded with the table store; when that fails, the money is not taken again:
// the sale is kept as not recorded, the ticket stays on screen marked paid, and "RECORD SALE" records it later.
// A sale that finishes after its screen has gone is recorded all the same, and its draft cleared.

#include "register/register_core.h"

#include <QList>
#include <QString>
#include "core/platform/task_scope.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tavrin {

class RegisterSending {
 public:
  explicit RegisterSending(RegisterCore& core);
  ~RegisterSending() { scope_->close(); }
  RegisterSending(const RegisterSending&) = delete;
  RegisterSending& operator=(const RegisterSending&) = delete;
  void dispose() { scope_->close(); }

  QCoro::Task<> sendTakeaway();
  QCoro::Task<> sendEatIn();
  QCoro::Task<> sendToTable();
  QCoro::Task<> charge();
  QCoro::Task<> save();
  QCoro::Task<> openSaved();
  void restoreHeld(const QString& id);
  void removeHeld(const QString& id);
  QCoro::Task<> quickSale();
  QCoro::Task<> addCustomItem();
  void printInvoice();
  // Records the oldest sale that was paid but not recorded, without opening the checkout again.
  QCoro::Task<> recordAgain();
  // The drawer key: opens the cash drawer.
  QCoro::Task<> kickDrawer();

  // Builds the slip and starts printing it (not awaited).
  void printSlip(QList<PosLine> lines, bool paid, std::optional<QString> number,
                 std::optional<checkout::CheckoutResult> result);

 // What recording a paid sale came to: the order's number, or the failure as the screen tells it.
  struct Recorded {
    std::optional<QString> number;
    std::optional<QString> failure;
  };

 private:
  QCoro::Task<> record(UnrecordedSale sale);
  // Opens the checkout for a sale and records what it took.
  QCoro::Task<> charged(checkout::CheckoutInputs request, UnrecordedSale sale);
  // What the screen shows of a sale recorded, or kept to be recorded again.
  void recorded(UnrecordedSale sale, const Recorded& r);
  void keepUnrecorded(UnrecordedSale sale);
  void dropUnrecorded(const QString& saleRef);
  // Closes what stands above the Sales screen (not at a table).
  void maybePopTicket();
  // Waits for a send the ticket is busy with, which finishes (its draft gone, when `clearsDraft`) whether or not the
  // register is still there: the failure's text (the ticket is then no longer busy and the failure shown: whole, or
  // without its first "Exception: "), or none.
  QCoro::Task<std::optional<QString>> awaitSend(QCoro::Task<> send, QString sig, bool clearsDraft, bool wholeText);

  RegisterCore& c_;
  // Its tasks' scope, closed when the register goes; shared, so that a task whose work lets the register go before
  // that work first waits (a checkout answered at once) still finds it.
  std::shared_ptr<TaskScope> scope_ = std::make_shared<TaskScope>();
};

}  // namespace tavrin
