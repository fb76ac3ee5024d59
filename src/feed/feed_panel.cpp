// The live order feed: the back office's diagnostics commands and print jobs.
#include "feed/feed_panel.h"

#include "core/domain/brand.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "printing/star_printing.h"
#include "printing/station_printers.h"
#include "printing/tickets/card_receipt.h"
#include "printing/tickets/customer_slip.h"
#include "feed/feed_kitchen.h"
#include "session/device_session.h"

#include <QUrl>

#include <exception>

namespace tavrin {

namespace {

// Carries out commands sent from the back office: shipping the device log, printing a ruler or a
// sample slip, asking for a refresh, and printing a posted job. A diagnostics command returns
// nothing, so its outcome is read in the device log, while a print job answers with a bool. Both
// printing paths try one printer after another until one reports success, in opposite orders: a
// test print starts with the Star unit and ends at the device's own roll, a job starts with the
// roll and falls back to Star.
const QString kDiag = QStringLiteral("diag");
const QString kPrint = QStringLiteral("print");

// Milliseconds are kept so that lines logged within the same second can still be told apart in the
// shipped log.
QString isoOf(const LogLine& line) { return line.at.toString(Qt::ISODateWithMs); }

}  // namespace

FeedPanel::FeedPanel(FeedCore& core) : c_(core), s_(core.s), options_(core.options) {}

FeedPanel::~FeedPanel() = default;

// Runs one command chosen by its exact name; a name that matches no branch leaves just the "Panel
// asked" line.
QCoro::Task<> FeedPanel::handleDiag(QString action) {
  // Held in the coroutine frame: after the waits not wrapped in `scope_`, the code touches locals
  // and this reference but no member. Keep it so when adding lines there.
  DevLog& log = s_.log;
  log.add(kDiag, QStringLiteral("Panel asked: ") + action);

  if (action == QLatin1String("sendLog")) {
    // Without a device token nothing is sent, and no further line is logged.
    if (!c_.deviceToken) co_return;
    Json lines = Json::array();
    for (const LogLine& line : log.lines()) {
      Json l = Json::object();
      l["at"] = jr::ss(isoOf(line));
      l["tag"] = jr::ss(line.tag);
      l["message"] = jr::ss(line.message);
      l["level"] = logLevelName(line.level);
      if (line.detail) l["detail"] = jr::ss(*line.detail);
      lines.push_back(std::move(l));
    }
    // Counted before the array is moved into the request body, since the success message needs the
    // number afterwards.
    const int count = int(lines.size());
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(c_.apiBase() + QStringLiteral("/api/device/me/log"));
    request.headers = c_.headers();
    request.body = QByteArray::fromStdString(Json{{"lines", std::move(lines)}}.dump());
    request.timeoutMs = options_.logShipTimeoutMs;
    try {
      const HttpResponse response = co_await s_.http.send(std::move(request));
      // Only an answer that took the lines counts as shipped.
      if (response.ok())
        log.add(kDiag, QStringLiteral("Log shipped — %1 lines").arg(count));
      else
        log.add(kDiag, QStringLiteral("Log ship failed"), QStringLiteral("HTTP %1").arg(response.status),
                LogLevel::warn);
    } catch (const std::exception& e) {
      log.add(kDiag, QStringLiteral("Log ship failed"), QString::fromUtf8(e.what()), LogLevel::warn);
    }
    co_return;
  }

  if (action == QLatin1String("testRuler")) {
    try {
      const PrintResult r = co_await c_.kitchen->printRuler();
      log.add(kDiag, r.printed() ? QStringLiteral("ruler printed") : QStringLiteral("ruler refused"), r.message);
    } catch (const std::exception& e) {
      log.add(kDiag, QStringLiteral("ruler failed"), QString::fromUtf8(e.what()), LogLevel::warn);
    }
    co_return;
  }

  // Falls through in order: Star unit, counter printer, own roll. With no station printers set up
  // it goes from Star straight to the roll. A counter print that fails outright also goes on to
  // the roll, but an unconfirmed one ends the command.
  if (action == QLatin1String("testPrint")) {
    const Receipt ticket = testSlip();
    const StarPrinting& star = s_.star;
    const bool sentToStar = co_await scope_(star.printReceipt(ticket));
    if (sentToStar) {
      log.add(kDiag, QStringLiteral("Test print sent to paired Star unit"));
      co_return;
    }
    if (c_.printers && !c_.printers->printers().empty()) {
      const QString counter = QStringLiteral("counter");
      const PrintResult r = co_await scope_(c_.printers->printForResult(counter, ticket));
      if (r.printed()) {
        log.add(kDiag, QStringLiteral("Test print sent to the counter printer"));
        co_return;
      }
      log.add(kDiag, QStringLiteral("Test print failed"), r.message, LogLevel::warn);
      // Handed to the own roll without a confirmation: it may be on paper, so it is not sent again.
      if (r.outcome == PrintOutcome::unconfirmed) co_return;
    }
    // The local shared pointer keeps the printer alive for the whole wait.
    const std::shared_ptr<ReceiptPrinter> roll = c_.kitchen->ownRoll();
    ReceiptPrintOptions options;
    options.ownRoll = true;
    try {
      const PrintResult r = co_await roll->print(ticket, options);
      if (r.printed())
        log.add(kDiag, QStringLiteral("Test print printed on roll"));
      else
        log.add(kDiag, QStringLiteral("Test print failed: ") + r.message, std::nullopt, LogLevel::warn);
    } catch (const std::exception& e) {
      log.add(kDiag, QStringLiteral("Test print asked — no printers answered here"), QString::fromUtf8(e.what()),
              LogLevel::warn);
    }
    co_return;
  }

  // Spawned rather than awaited, so the command ends without waiting for the refresh.
  if (action == QLatin1String("refresh")) c_.spawnRefresh();
}

// Builds a paid card slip from the branch's own details, so the paper shows the real header and
// legal lines. Works without a session too: the currency is then GBP, the server "Till", and the
// branch fields stay empty. Nothing here waits, so the pointer into the session's fields is not
// held across a suspension.
Receipt FeedPanel::testSlip() const {
  const DeviceFields* f = c_.session ? &c_.session->fields() : nullptr;
  const QString currency = f && !f->currency.isEmpty() ? f->currency : QStringLiteral("GBP");
  SlipParts parts;
  parts.addressLine = f ? f->branchAddress : QString();
  parts.shopName = f ? f->branchName : QString();
  parts.phone = f ? f->branchPhone : QString();
  parts.postcode = f ? f->branchPostcode : QString();
  parts.printedName = s_.brand.onPaper();
  parts.callout = QString();
  parts.server = f && !f->deviceName.isEmpty() ? f->deviceName : QStringLiteral("Till");
  parts.place = QStringLiteral("Table 1");
  parts.items = {SlipItem{.meal = false, .name = QStringLiteral("Sample dish"), .qty = 1, .subtotal = 6.90},
                 SlipItem{.meal = false, .name = QStringLiteral("Sample drink"), .qty = 1, .subtotal = 3.95}};
  parts.money = customer_slip::moneyIn(currency);
  parts.date = customer_slip::slipDate(s_.clock.now());
  // Written by hand, not summed: 6.90 + 3.95 = 10.85. The card amount below repeats it, so a
  // changed item price means changing both.
  parts.total = 10.85;
  SlipOptions options;
  options.branchEmail = f ? f->branchEmail : QString();
  options.branchWebsite = f ? f->branchWebsite : QString();
  options.legalName = f ? f->legalName : QString();
  options.legalAddress = f ? f->legalAddress : QString();
  options.receiptNo = QStringLiteral("TEST");
  options.paid = true;
  options.paidBy = QStringLiteral("card");
  options.vatRegistered = f && f->vatRegistered;
  options.vatNumber = f ? f->vatNumber : QString();
  options.vatRate = f ? f->vatRate : 0;
  options.cards = {customer_slip::slipCardOf(QStringLiteral("Visa DEBIT"), QStringLiteral("TEST"),
                                             QStringLiteral("VISA"), QStringLiteral("CONTACTLESS"),
                                             QStringLiteral("**** **** **** 0000"), QStringLiteral("TEST"), 10.85)};
  // The finished slip is copied line by line under a heading that marks it as a test, and its
  // scale is carried over so that it prints at the size it was built for.
  const Receipt slip = customer_slip::buildCustomerSlip(parts, options);
  std::vector<ReceiptLine> lines;
  lines.push_back(ReceiptLine{.text = QStringLiteral("*** TEST PRINT ***"), .align = LineAlign::center, .bold = true});
  lines.push_back(ReceiptLine{.text = QStringLiteral("Nothing was sold"), .align = LineAlign::center});
  lines.push_back(ReceiptLine::spacer(1));
  for (const ReceiptLine& l : slip.lines()) lines.push_back(l);
  return Receipt(std::move(lines), slip.scale());
}

// True when the roll printed the ticket or, failing that, when Star took it.
QCoro::Task<bool> FeedPanel::acceptPrintJobs(Json job) {
  s_.log.add(kPrint, QStringLiteral("print job from the panel"), QString::fromStdString(job.dump()));
  const Json* list = job.is_object() ? jr::first(job, {"receipt", "lines"}) : nullptr;
  Receipt ticket;
  // A job that is not an object, or whose list is missing, not an array or empty, still prints:
  // `{"lines": []}` gives the short ticket with the device name and "Test print".
  if (list && list->is_array() && !list->empty()) {
    ticket = card_receipt::buildCardReceipt(*list);
  } else {
    const QString name = c_.deviceName.isEmpty() ? QStringLiteral("Tavrin") : c_.deviceName;
    ticket = Receipt({ReceiptLine{.text = name, .align = LineAlign::center, .bold = true},
                      ReceiptLine{.text = QStringLiteral("Test print"), .align = LineAlign::center},
                      ReceiptLine::spacer(3)});
  }
  const std::shared_ptr<ReceiptPrinter> roll = c_.kitchen->ownRoll();
  // Taken before the wait, so the fallback after it uses locals alone.
  const StarPrinting& star = s_.star;
  const PrintResult r = co_await roll->print(ticket);
  if (r.printed()) co_return true;
  co_return co_await star.printReceipt(ticket);
}

}  // namespace tavrin
