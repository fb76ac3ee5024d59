#pragma once
// The printable ticket: every ticket, receipt and slip is built as a `Receipt`, an ordered list of `ReceiptLine`s
// with a zoom factor. Builders only fill this model; the renderers (ESC/POS raster and text, the device's own roll,
// Star printers) decide how a line looks on paper. A print answers a `PrintResult`, whose `PrintOutcome` tells the
// caller whether the ticket may still be tried on another printer.

#include <QString>

#include <optional>
#include <vector>

namespace tavrin {

// Horizontal alignment of a line. Where it travels as a number it is its position: 0 left, 1 center, 2 right.
enum class LineAlign { left = 0, center = 1, right = 2 };

// The module matrix of a QR code: square, row by row, true for a dark module.
using QrModules = std::vector<std::vector<bool>>;

// The kinds of line, decided by the first rule that applies (see `ReceiptLine::kind`).
enum class LineKind { qr, divider, blank, row, text };

// One printable line: an immutable value, freely copied between tickets. Build it with designated initialisers,
// naming only the fields that differ from their defaults:
//   ReceiptLine{.text = u"Total"_s, .bold = true, .right = u"£12.50"_s}
// The fields are declared in the order in which initialisers must name them.
struct ReceiptLine {
  QString text{};                          // the text, or the left column of a row; may be empty
  LineAlign align = LineAlign::left;       // alignment of a text line
  bool bold = false;                       // heavy type
  int scale = 1;                           // size step, 1 (normal) to 5 (the largest)
  bool boxed = false;                      // white bold text on a black band (raster)
  bool divider = false;                    // a horizontal rule; `text` is ignored
  bool struck = false;                     // struck through (raster only)
  std::optional<QString> right{};          // right-hand column (a price): the line is then a row
  int feed = 0;                            // blank lines after the line; for a blank line, how many it stands for
  std::optional<QrModules> modules{};      // a QR code's modules: the line prints the code and nothing else
  int group = 0;                           // 1-based ticket item the line belongs to; 0 for none

  // A spacer: empty text standing for `lines` blank lines.
  static ReceiptLine spacer(int lines = 1) { return ReceiptLine{.feed = lines}; }
  // A rule across the paper.
  static ReceiptLine rule() { return ReceiptLine{.divider = true}; }

  // QR line (modules present), divider, blank line (empty text, no right column), row (right column), text line.
  LineKind kind() const;
  // A blank line stands for at least one blank line.
  int blankLines() const { return feed > 1 ? feed : 1; }

  bool operator==(const ReceiptLine&) const = default;
};

// A printable ticket. The ticket owns its lines: it keeps its own copy of the list it is given.
class Receipt {
 public:
  Receipt() = default;
  // Every given line passes through `onPaper` on the way in.
  explicit Receipt(std::vector<ReceiptLine> lines, double scale = 1.0);

  const std::vector<ReceiptLine>& lines() const { return lines_; }
  // The zoom as given.
  double scale() const { return scale_; }
  // The zoom that the raster uses: a zoom of 0 or less counts as 1.
  double effectiveScale() const { return scale_ > 0 ? scale_ : 1.0; }

  // True when no line carries anything printable: every text is blank after trimming, no line is a divider and
  // no line has modules. A right column does not count. Printers send nothing for an empty ticket.
  bool isEmpty() const;

  // The screens mark a customer's note with the pencil sign "✎"; on paper it reads as a word.
  static ReceiptLine onPaper(const ReceiptLine& line);

 private:
  std::vector<ReceiptLine> lines_;
  double scale_ = 1.0;
};

// The outcome of one attempt to print.
enum class PrintOutcome {
  printed,     // a printer took the ticket
  notSent,     // nothing reached a printer; another printer may be tried
  unconfirmed  // handed to the device's own roll without confirmation: it must not be printed anywhere else
};

// The result of printing on one path.
struct PrintResult {
  PrintOutcome outcome = PrintOutcome::notSent;
  QString message;         // a short account for the log and the screen ("Printed")
  bool noPrinter = false;  // only when the device has no printing facility of its own at all

  PrintResult() = default;
  PrintResult(PrintOutcome outcome, QString message, bool noPrinter = false)
      : outcome(outcome), message(std::move(message)), noPrinter(noPrinter) {}

  bool printed() const { return outcome == PrintOutcome::printed; }
};

}  // namespace tavrin
