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
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tavrin {

class RegisterSending {
 public:
  explicit RegisterSending(RegisterCore& core);
  void dispose() { *alive_ = false; }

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

 private:
  QCoro::Task<> record(UnrecordedSale sale);
  void keepUnrecorded(UnrecordedSale sale);
  void dropUnrecorded(const QString& saleRef);
  // Closes what stands above the Sales screen (not at a table).
  void maybePopTicket();
  // Waits for a send the ticket is busy with: whether the screen went meanwhile (a sent ticket's draft then goes,
  // when `clearsDraft`), and the failure's text (the ticket is then no longer busy and the failure shown: whole, or
  // without its first "Exception: ").
  struct Sent {
    bool gone = false;
    std::optional<QString> failure;
  };
  QCoro::Task<Sent> awaitSend(QCoro::Task<> send, QString sig, bool clearsDraft, bool wholeText);

  RegisterCore& c_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavrin
