// The close screen's PRINT BILL: the table's bill from the ledger's lines with the shop's service, laid out by the
// shop's customer ticket design or the built-in bill, printed on the counter's printers. A bill no printer took is
// said, like any other failure.
#include "floor/table_close_state.h"

#include "core/domain/brand.h"
#include "core/platform/clock.h"
#include "core/platform/tasks.h"
#include "printing/station_printers.h"
#include "printing/tickets/print_templates.h"
#include "session/device_session.h"
#include "tables/tables_state.h"

namespace tavrin::floorplan {

// Prints a table's bill when staff ask for it on the close screen. printBill starts printBillNow,
// which has billReceipt build the receipt and then hands it to the counter's printers. billReceipt
// works out the amounts once and tries billFromDesign first, falling back to the built-in layout
// when that gives none. The busy flag is shared with closing and voiding, and a thrown error and a
// refused print end in the same message.
std::optional<Receipt> TableCloseScreenState::billFromDesign(const TableTab& tab, const QString& servedBy,
                                                             const PrintedBillAmounts& amounts) {
  if (!s_.templates) return std::nullopt;
  const QString name = s_.session.fields().printerTemplate.trimmed();
  // A blank or space-filled template name is passed as no name, leaving the choice of a customer
  // design to the template store.
  const std::optional<Json> design =
      s_.templates->pick(name.isEmpty() ? std::nullopt : std::optional<QString>(name), QStringLiteral("customer"));
  if (!design) return std::nullopt;
  const DeviceSession& session = s_.session;
  const FieldSet fields = ticket_template::billFields(designFieldsOf(
      tab, amounts, servedBy, session.branchName(), session.fields().branchAddress, session.deviceName(), s_.clock.now()));
  return ticket_template::buildFromFields(*design, fields, tab.currency, designLinesOf(ledger_.lines));
}

void TableCloseScreenState::printBill() { run(printBillNow(), "printing a table's bill"); }

Receipt TableCloseScreenState::billReceipt() {
  const TableTab tab = currentTab();
  const DeviceSession& session = s_.session;
  const QString servedBy = printedServedBy(ledger_, s_.tables.currentStaff());
  const PrintedBillAmounts amounts = printedBillAmounts(ledger_.lines, session.serviceChargeRate(), tab);
  // Both layouts get the same amounts and served-by text, so switching the design cannot change
  // what the table owes.
  if (std::optional<Receipt> designed = billFromDesign(tab, servedBy, amounts)) return *designed;
  const DeviceFields& f = session.fields();
  PrintedBillShop shop{f.branchAddress, session.branchName(), f.branchPhone,          f.branchPostcode,
                       s_.brand.onPaper(), f.branchEmail,     f.branchWebsite,        session.deviceName(),
                       session.serviceChargeRate()};
  return customer_slip::buildCustomerSlip(builtInBillParts(tab, ledger_.lines, amounts, servedBy, shop, s_.clock.now()),
                                          builtInBillOptions(amounts, shop));
}

QCoro::Task<> TableCloseScreenState::printBillNow() {
  // The flag is tested and set before the first wait, so a second press while the printer is
  // working does not print the bill twice.
  if (busy_ || disposed_) co_return;
  busy_ = true;
  setNotice(std::nullopt);
  std::optional<QString> failure;
  try {
    // Built when it is printed, never while the screen is drawn.
    const Receipt bill = billReceipt();
    bool took = false;
    // Without station printers `took` stays false, which is reported below just like a printer's
    // refusal.
    if (s_.printers) took = co_await scope_(s_.printers->printFor(QStringLiteral("counter"), bill));
    if (!took) failure = QStringLiteral("no printer at the counter took it");
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (failure) {
    setNotice(QStringLiteral("Could not print the bill: ") + *failure);
    say(QStringLiteral("Could not print: ") + *failure, true);
  }
  // Reached after a failure as well as a success, because the exception was caught above;
  // otherwise the screen would stay locked.
  busy_ = false;
  Q_EMIT changed();
}

}  // namespace tavrin::floorplan
