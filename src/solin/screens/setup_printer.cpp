/*
 * Runs the printer search and gathers its results into one line of text. find() starts findNow()
 * detached, which resets the state and passes searchPrinters a callback; each call of it reaches
 * land(), which adds to found_ and, on the last expected call, writes the line and ends the
 * search.
 */
#include "solin/screens/setup_printer.h"

#include "core/platform/tasks.h"
#include "printing/printer_search.h"
#include "solin/screens/solin_link.h"

#include <QQmlEngine>

namespace tavrin {

SolinPrinterSearchState::SolinPrinterSearchState(QObject* parent) : QObject(parent) {}

void SolinPrinterSearchState::componentComplete() {
  if (!link_) link_ = SolinLink::of(qmlEngine(this));
}

void SolinPrinterSearchState::find() {
  runDetached(findNow(), [](const QString& failure) {
    qWarning("The set-up's printer search failed: %s", qPrintable(failure));
  });
}

QCoro::Task<> SolinPrinterSearchState::findNow() {
  if (looking_) co_return;
  PrinterSearchParts parts;
  if (link_) parts = link_->services().printers;
  looking_ = true;
  // Two landings are awaited: the first takes the count to 1 and land() returns without a signal,
  // the second takes it to 0 and the line is written.
  pending_ = 2;
  found_.clear();
  line_.clear();
  Q_EMIT changed();
  // The callback may run after the page has gone; the guarded pointer is null by then.
  const QPointer<SolinPrinterSearchState> self(this);
  // Named: a temporary handed to a coroutine in the awaited expression goes twice.
  std::function<void(const PrinterHits&)> landed = [self](const PrinterHits& hits) {
    if (self) self->land(hits);
  };
  co_await searchPrinters(std::move(parts), std::move(landed));
}

void SolinPrinterSearchState::land(const PrinterHits& hits) {
  for (const StarXpandPrinter& p : hits.stars)
    found_ << QStringLiteral("a Star printer (") + p.identifier + QLatin1Char(')');
  for (const QString& address : hits.addresses) found_ << QStringLiteral("a network printer at ") + address;
  if (--pending_ > 0) return;
  looking_ = false;
  if (found_.isEmpty())
    line_ = kNothing;
  else
    line_ = QStringLiteral("Found ") + found_.join(QStringLiteral(", ")) +
            QStringLiteral(". Choose it later in Settings › Printing › Printer.");
  Q_EMIT changed();
}

}  // namespace tavrin
