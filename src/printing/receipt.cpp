/*
 * Classifies lines, decides whether a ticket has content and rewrites the pencil sign; the
 * constructor rewrites each line, so readers of a Receipt find no pencil in its texts.
 */
#include "printing/receipt.h"

namespace tavrin {

namespace {

const QChar kPencil(0x270E);

QString noteAsWord(QString text) {
  text.replace(QString(kPencil) + QLatin1Char(' '), QStringLiteral("Note: "));
  // A pencil with no space after it gets none: "✎no ice" becomes "Note:no ice".
  text.replace(kPencil, QStringLiteral("Note:"));
  return text;
}

}  // namespace

LineKind ReceiptLine::kind() const {
  if (modules) return LineKind::qr;
  if (divider) return LineKind::divider;
  // A right column that is set but empty still makes the line a row.
  if (text.isEmpty() && !right) return LineKind::blank;
  if (right) return LineKind::row;
  return LineKind::text;
}

Receipt::Receipt(std::vector<ReceiptLine> lines, double scale) : lines_(std::move(lines)), scale_(scale) {
  for (auto& line : lines_) line = onPaper(line);
}

bool Receipt::isEmpty() const {
  for (const auto& line : lines_) {
    if (line.divider || line.modules || !line.text.trimmed().isEmpty()) return false;
  }
  return true;
}

ReceiptLine Receipt::onPaper(const ReceiptLine& line) {
  const bool inText = line.text.contains(kPencil);
  const bool inRight = line.right && line.right->contains(kPencil);
  if (!inText && !inRight) return line;
  ReceiptLine out = line;
  out.text = noteAsWord(line.text);
  if (line.right) out.right = noteAsWord(*line.right);
  return out;
}

}  // namespace tavrin
