/*
 * Turns a ticket into a document of styled text and sends it to the Star printer stored in the
 * preferences. A print reads the stored printer anew, lets its model decide the column count,
 * builds the document line by line and waits for the channel's answer. Pairing and unpairing
 * change only the stored values, so the next print sees them without further notice. The test page
 * takes its printer as an argument and works before anything has been stored.
 */
#include "printing/star_printing.h"

#include "core/platform/preferences.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace tavrin {

namespace {

// With no default case, `left` and a value outside the enumeration both end at the final return.
StarXpandStyleAlignment starAlign(LineAlign a) {
  switch (a) {
    case LineAlign::center: return StarXpandStyleAlignment::center;
    case LineAlign::right: return StarXpandStyleAlignment::right;
    case LineAlign::left: break;
  }
  return StarXpandStyleAlignment::left;
}

// Padding worked out by subtraction can be zero or negative; such a count gives an empty string.
QString spaces(qsizetype n) { return n > 0 ? QString(n, QLatin1Char(' ')) : QString(); }

}  // namespace

QCoro::Task<std::optional<StarXpandPrinter>> StarPrinting::saved() const {
  const QString identifier = prefs_.getString(kIdentifierKey).value_or(QString());
  // `value_or` folds a missing identifier into an empty one, so both mean that no printer is
  // paired, whatever the other two keys hold.
  if (identifier.isEmpty()) co_return std::nullopt;
  try {
    co_return StarXpandPrinter::fromMap(
        {{QStringLiteral("identifier"), identifier},
         {QStringLiteral("model"), prefs_.getString(kModelKey).value_or(QStringLiteral("unknown"))},
         {QStringLiteral("interface"), prefs_.getString(kInterfaceKey).value_or(QStringLiteral("bluetooth"))}});
  } catch (const StarXpandError&) {
    // A stored name that matches no value: the printer counts as not paired.
    co_return std::nullopt;
  }
}

QCoro::Task<void> StarPrinting::remember(StarXpandPrinter printer) {
  prefs_.setString(kIdentifierKey, printer.identifier);
  prefs_.setString(kModelKey, starName(printer.model));
  prefs_.setString(kInterfaceKey, starName(printer.interface));
  Preferences& prefs = prefs_;
  // All three values are set before this one wait, so a single answer covers them together.
  const bool kept = co_await prefs.written();
  if (!kept) throw std::runtime_error("The paired printer could not be saved.");
}

QCoro::Task<void> StarPrinting::forget() {
  prefs_.remove(kIdentifierKey);
  prefs_.remove(kModelKey);
  prefs_.remove(kInterfaceKey);
  Preferences& prefs = prefs_;
  // The three removals come before the wait, and the exception tells the caller that they did not
  // reach the disk.
  const bool kept = co_await prefs.written();
  if (!kept) throw std::runtime_error("The paired printer could not be forgotten.");
  co_return;
}

bool StarPrinting::isWide(const StarXpandPrinter& printer) {
  const auto papers = starPapers(printer.model);
  if (papers.isEmpty()) return true;
  return !papers.contains(StarXpandPrinterPaper::mm58);
}

// Walks the ticket once and sets the style before each printed line, so a line does not depend on
// the look of the one before. The column count holds at magnification 1; larger text has `columns
// / m` cells to fill.
StarXpandDocument StarPrinting::document(const Receipt& receipt, bool wide) {
  const int columns = wide ? 48 : 32;
  StarXpandDocumentPrint print;
  for (const ReceiptLine& line : receipt.lines()) {
    if (line.divider) {
      print.style(StarXpandStyleAlignment::left, false, std::nullopt, StarXpandStyleMagnification{1, 1});
      print.actionPrintText(QString(columns, QLatin1Char('-')) + QLatin1Char('\n'));
      continue;
    }
    // Star documents carry text only.
    if (line.modules) continue;

    // A line with a right-hand part stays at magnification 1 to have the full column count for
    // both parts. Other scales are held within 1 to 3, so 0 becomes 1 and 5 becomes 3.
    int m = line.right ? 1 : std::clamp(line.scale, 1, 3);
    const QString trimmed = line.text.trimmed();
    // A box ignores the line's own scale. On wide paper magnification 3 leaves 48 / 3 = 16 cells,
    // so up to 14 characters keep at least one blank on either side; longer text drops to 2, with
    // 24 cells. Narrow paper uses 2, with 16 cells.
    if (line.boxed) m = (trimmed.size() <= 14 && wide) ? 3 : 2;
    print.style(starAlign(line.align), line.bold || line.boxed, line.boxed, StarXpandStyleMagnification{m, m});

    if (line.boxed) {
      // The inverted, padded text forms the box.
      const qsizetype w = columns / m;
      // "TABLE 7" on wide paper has 16 - 7 = 9 cells to spare: 4 go before it and 5 after, the odd
      // one to the right. Text as long as the row or longer gets no padding.
      const qsizetype pad = w - trimmed.size();
      const qsizetype before = pad >= 1 ? pad / 2 : 0;
      const qsizetype after = pad >= 1 ? pad - pad / 2 : 0;
      print.actionPrintText(spaces(before) + trimmed + spaces(after) + QLatin1Char('\n'));
      // The inversion is switched off explicitly, because a divider that follows passes no value
      // for it.
      print.style(std::nullopt, std::nullopt, false);
    } else if (!line.right) {
      // An empty line prints nothing here, yet its feed below still applies, so it can serve as
      // pure spacing.
      if (!line.text.isEmpty()) print.actionPrintText(line.text + QLatin1Char('\n'));
    } else {
      const qsizetype w = columns / m;
      // At 48 columns "2x Soup" and "9.80" leave 48 - 7 - 4 = 37 blanks, which puts the price at
      // the right edge. When the parts do not fit, one blank still separates them and the text
      // runs past the column count.
      const qsizetype gap = w - line.text.size() - line.right->size();
      print.actionPrintText(line.text + spaces(std::max<qsizetype>(gap, 1)) + *line.right + QLatin1Char('\n'));
    }
    if (line.feed > 0) print.actionFeedLine(line.feed);
  }
  // The last line may have been magnified, so the size goes back to 1 before the closing feed and
  // cut.
  print.style(std::nullopt, std::nullopt, std::nullopt, StarXpandStyleMagnification{1, 1});
  print.actionFeedLine(1);
  print.actionCut();
  StarXpandDocument doc;
  doc.contents.push_back(std::move(print));
  return doc;
}

QCoro::Task<bool> StarPrinting::printReceipt(Receipt receipt) const {
  try {
    const std::optional<StarXpandPrinter> printer = co_await saved();
    if (!printer) co_return false;
    if (receipt.isEmpty()) co_return false;

    QStringList texts;
    for (const ReceiptLine& line : receipt.lines()) {
      // Dividers and lines with modules may have no text of their own, but they do print or stand
      // for content, so they are not counted as blank.
      const bool blank = line.text.trimmed().isEmpty() && !line.divider && !line.modules;
      if (blank) continue;
      texts << (line.right ? line.text + QStringLiteral(" | ") + *line.right : line.text);
    }
    // The number includes blank lines while the texts leave them out, so the two can differ. The
    // texts are filled in last, so a "%1" inside a ticket is not taken for a placeholder.
    qDebug().noquote() << QStringLiteral("[star] %1 lines: %2")
                              .arg(receipt.lines().size())
                              .arg(texts.join(QStringLiteral(" / ")));

    // The send is awaited inside the `try`; this is what lets the handler below turn its failure
    // into false.
    co_return co_await star_.printDocument(*printer, document(receipt, isWide(*printer)));
  } catch (...) {
    // No native side, a native error or an answer that is not a boolean: not printed. The callers log the
    // refusal and go on to their other printers.
    co_return false;
  }
}

QCoro::Task<bool> StarPrinting::testPrint(StarXpandPrinter printer, QString from) const {
  StarXpandDocumentPrint print;
  print.style(StarXpandStyleAlignment::center, true, std::nullopt, StarXpandStyleMagnification{2, 2});
  print.actionPrintText(QStringLiteral("Tavrin\n"));
  print.style(StarXpandStyleAlignment::center, false, std::nullopt, StarXpandStyleMagnification{1, 1});
  print.actionPrintText(QStringLiteral("Receipt printer test\n"));
  print.actionPrintText(starLabel(printer.model) + QStringLiteral(" (") + starName(printer.interface) +
                        QStringLiteral(")\n"));
  if (!from.isEmpty()) print.actionPrintText(QStringLiteral("From: ") + from + QLatin1Char('\n'));
  print.style(StarXpandStyleAlignment::left);
  // The rule has 32 dashes for every model, the narrow column count, since this page does not ask
  // for the paper width.
  print.actionPrintText(QString(32, QLatin1Char('-')) + QLatin1Char('\n'));
  print.actionPrintText(
      QStringLiteral("If you can read this, the printer is\npaired and ready to print orders.\n"));
  print.actionFeedLine(1);
  print.actionCut();
  StarXpandDocument doc;
  doc.contents.push_back(std::move(print));
  co_return co_await star_.printDocument(std::move(printer), std::move(doc));
}

}  // namespace tavrin
