// Routing a ticket to the printers of a station, and the cash drawer.
#include "core/platform/dev_log.h"
#include "printing/escpos.h"
#include "printing/printer_settings.h"
#include "printing/raw_printer.h"
#include "printing/receipt_printer.h"
#include "printing/star_printing.h"
#include "printing/station_printers.h"

#include <QStringList>
#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrent>

#include <algorithm>
#include <exception>

namespace tavrin {

namespace {
const QString kPrint = QStringLiteral("print");

// A ticket's raster as the worker drew it, or why it could not be drawn.
struct Drawn {
  QByteArray bytes;
  QString tooLong;
};

Drawn drawRaster(const Receipt& receipt, int dots, int shift) {
  Drawn d;
  d.bytes = EscPos::render(receipt, dots, shift, &d.tooLong);
  return d;
}
}  // namespace

// One print under way: the services and nothing of the list object, so that the print may outlive the list.
class StationPrinters::Route {
 public:
  explicit Route(const Services& services, BeforeBytes beforeBytes = {})
      : s_(services), beforeBytes_(std::move(beforeBytes)) {
    ++*s_.underWay;
  }
  ~Route() { --*s_.underWay; }
  Route(const Route&) = delete;
  Route& operator=(const Route&) = delete;

  const Services& services() const { return s_; }

  struct SendAnswer {
    bool took = false;
    bool unconfirmed = false;  // the own roll got it without confirming: nothing else may print it
  };

  void log(const QString& message, std::optional<QString> detail = std::nullopt,
           LogLevel level = LogLevel::info) const {
    s_.log.add(kPrint, message, std::move(detail), level);
  }

  // Awaits the caller's step before the first byte of the ticket goes out, once for the route.
  QCoro::Task<> aboutToSend() const {
    if (!beforeBytes_ || *beforeDone_) co_return;
    *beforeDone_ = true;
    co_await beforeBytes_();
  }

  // The paired Star printer when there is one and it takes the ticket, else the device's own roll.
  QCoro::Task<PrintResult> ownRoll(Receipt receipt, bool wide) const {
    co_await aboutToSend();
    if (co_await s_.star.saved() && co_await s_.star.printReceipt(receipt)) {
      log(QStringLiteral("the till’s paired Star took it"), QStringLiteral("sent over the Star SDK"));
      co_return PrintResult(PrintOutcome::printed, QStringLiteral("the till’s paired Star printer"));
    }
    ReceiptPrintOptions options;
    options.ownRoll = true;
    options.width = paper::dotsFor(wide);
    co_return co_await s_.ownRoll.print(std::move(receipt), options);
  }

  // One ticket to one configured printer.
  QCoro::Task<SendAnswer> send(StationPrinter printer, Receipt receipt) const {
    if (receipt.isEmpty()) co_return SendAnswer{};
    try {
      if (!printer.local() && !printer.integrated()) {
        if (!co_await s_.link.ready(printer.host(), printer.port())) {
          log(QStringLiteral("printer %1 not ready (paper/cover/offline)").arg(printer.host()), std::nullopt,
              LogLevel::warn);
          co_return SendAnswer{};
        }
      }
      if (printer.integrated() && printer.host().isEmpty()) {
        const PrintResult r = co_await ownRoll(std::move(receipt), printer.wide());
        co_return SendAnswer{r.outcome == PrintOutcome::printed, r.outcome == PrintOutcome::unconfirmed};
      }
      // The raster is drawn on a worker, so that a run of tickets never holds the screen; only its bytes come back.
      QFuture<Drawn> drawing = QtConcurrent::run(drawRaster, receipt, printer.dots(), s_.settings.head().shift);
      const Drawn drawn = co_await drawing;
      const QByteArray& bytes = drawn.bytes;
      const QString& tooLong = drawn.tooLong;
      if (!tooLong.isEmpty()) {
        // No raster to send: the printer has not taken the ticket.
        log(QString::fromLatin1(EscPos::kTooLong), tooLong, LogLevel::warn);
        co_return SendAnswer{};
      }
      co_await aboutToSend();
      if (printer.integrated() || printer.local())
        co_return SendAnswer{co_await s_.spooler.printRaw(printer.host(), bytes), false};
      co_await s_.link.sendRaw(printer.host(), printer.port(), bytes);
      co_return SendAnswer{true, false};
    } catch (const std::exception& e) {
      log(QStringLiteral("printer %1 failed").arg(printer.host()), QString::fromUtf8(e.what()), LogLevel::warn);
    }
    co_return SendAnswer{};
  }

 private:
  const Services s_;
  const BeforeBytes beforeBytes_;
  const std::shared_ptr<bool> beforeDone_ = std::make_shared<bool>(false);
};

QCoro::Task<bool> StationPrinters::printFor(QString station, Receipt receipt) {
  const PrintResult r = co_await printForResult(std::move(station), std::move(receipt));
  co_return r.printed();
}

namespace {
// A printer of the cloud's list on the shop's network: the shop hub prints on it too.
bool shopPrinter(const StationPrinter& p) {
  return p.synced() && !p.local() && !p.integrated() && !p.host().trimmed().isEmpty();
}

std::vector<StationPrinter> usable(const std::vector<StationPrinter>& all, bool leaveShopPrinters) {
  std::vector<StationPrinter> out;
  for (const auto& p : all)
    if (!leaveShopPrinters || !shopPrinter(p)) out.push_back(p);
  return out;
}
}  // namespace

bool StationPrinters::reaches(const QString& station, bool leaveShopPrinters) const {
  const QString s = StationPrinter::normalised(station);
  const std::vector<StationPrinter> printers = usable(printers_, leaveShopPrinters);
  // As the route goes: those that serve the station, else every one that is not a backup.
  return std::any_of(printers.begin(), printers.end(), [&](const StationPrinter& p) { return p.matches(s); }) ||
         std::any_of(printers.begin(), printers.end(), [](const StationPrinter& p) { return !p.backup(); });
}

QCoro::Task<PrintResult> StationPrinters::printForResult(QString station, Receipt receipt, bool leaveShopPrinters,
                                                         BeforeBytes beforeBytes) {
  // The list and the services as they are now; nothing of this object is used after the first wait.
  const std::vector<StationPrinter> printers = usable(printers_, leaveShopPrinters);
  const bool integratedWide = this->integratedWide();
  const Route route(services_, std::move(beforeBytes));
  try {
    const QString s = StationPrinter::normalised(station);

    if (StationPrinter::isCounter(s) && co_await route.services().star.saved()) {
      co_await route.aboutToSend();
      if (co_await route.services().star.printReceipt(receipt)) {
        route.log(QStringLiteral("receipt printed on the till's own Star unit"));
        co_return PrintResult(PrintOutcome::printed, QStringLiteral("the till's paired Star printer"));
      }
    }

    std::vector<StationPrinter> targets;
    for (const auto& p : printers)
      if (p.matches(s)) targets.push_back(p);
    if (targets.empty())
      for (const auto& p : printers)
        if (!p.backup()) targets.push_back(p);

    if (targets.empty()) {
      const PrintResult r = co_await route.ownRoll(std::move(receipt), integratedWide);
      if (r.outcome != PrintOutcome::printed)
        route.log(QStringLiteral("nothing took the ticket"),
                  QStringLiteral("no printer on the network, and this machine’s own roll said: ") + r.message,
                  LogLevel::warn);
      co_return r;
    }

    QStringList addresses;
    for (const auto& p : targets) addresses.push_back(p.address());
    route.log(QStringLiteral("sending to the network"),
              QStringLiteral("station \"%1\" -> %2").arg(s, addresses.join(QStringLiteral(", "))));

    bool anyTook = false;
    bool unconfirmed = false;
    QString tookBy;
    for (const auto& p : targets) {
      if (p.backup()) continue;
      const Route::SendAnswer a = co_await route.send(p, receipt);
      const QString detail = QStringLiteral("station \"%1\" port %2").arg(p.station()).arg(p.port());
      if (a.took) route.log(QStringLiteral("took it: ") + p.host(), detail);
      else route.log(QStringLiteral("refused it: ") + p.host(), detail, LogLevel::warn);
      if (a.took && tookBy.isEmpty()) tookBy = p.host();
      anyTook = anyTook || a.took;
      unconfirmed = unconfirmed || a.unconfirmed;
    }
    if (anyTook) co_return PrintResult(PrintOutcome::printed, QStringLiteral("Printed on ") + tookBy);
    // The ticket may already be on the own roll's paper: neither a backup nor the roll may print it again.
    if (unconfirmed)
      co_return PrintResult(PrintOutcome::unconfirmed,
                            QStringLiteral("Sent to the roll, but the printer did not answer"));

    for (const auto& p : targets) {
      if (!p.backup()) continue;
      const Route::SendAnswer a = co_await route.send(p, receipt);
      if (a.took) co_return PrintResult(PrintOutcome::printed, QStringLiteral("Printed on ") + p.host());
      if (a.unconfirmed)
        co_return PrintResult(PrintOutcome::unconfirmed,
                              QStringLiteral("Sent to the roll, but the printer did not answer"));
    }

    route.log(QStringLiteral("every network printer refused — trying the roll"),
              QStringLiteral("%1 address(es) tried for \"%2\"").arg(targets.size()).arg(s));
    const PrintResult r = co_await route.ownRoll(std::move(receipt), integratedWide);
    if (r.outcome != PrintOutcome::printed)
      route.log(QStringLiteral("no printer took the ticket"),
                QStringLiteral("%1 on the network refused it; this machine’s roll said: ").arg(targets.size()) +
                    r.message,
                LogLevel::warn);
    if (r.outcome == PrintOutcome::notSent)
      co_return PrintResult(
          PrintOutcome::notSent,
          QStringLiteral("%1 printer(s) refused it; the roll said: ").arg(targets.size()) + r.message);
    co_return r;
  } catch (const std::exception& e) {
    route.log(QStringLiteral("printing failed"), QString::fromUtf8(e.what()), LogLevel::error);
  } catch (...) {
    route.log(QStringLiteral("printing failed"), QStringLiteral("an unknown error"), LogLevel::error);
  }
  co_return PrintResult(PrintOutcome::notSent, QStringLiteral("printing failed"));
}

QCoro::Task<bool> StationPrinters::kickDrawer() {
  // As in printFor: nothing of this object after the first wait.
  const std::vector<StationPrinter> printers = printers_;
  const Route route(services_);
  std::vector<StationPrinter> targets;
  for (const auto& p : printers)
    if (StationPrinter::normalised(p.station()) == QLatin1String("counter") || p.local()) targets.push_back(p);
  if (targets.empty())
    for (const auto& p : printers)
      if (p.station().trimmed().isEmpty() && !p.backup()) targets.push_back(p);

  bool anyTook = false;
  for (const auto& p : targets) {
    try {
      if (p.local()) {
        if (!co_await route.services().spooler.printRaw(p.host(), kDrawerPulse))
          throw PrinterError("the spooler refused it");
      } else {
        co_await route.services().link.sendRaw(p.host(), p.port(), kDrawerPulse);
      }
      anyTook = true;
    } catch (const std::exception& e) {
      route.log(QStringLiteral("drawer kick failed on %1").arg(p.host()), QString::fromUtf8(e.what()),
                LogLevel::warn);
    }
  }
  co_return anyTook;
}

}  // namespace tavrin
