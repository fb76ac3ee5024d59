/*
 * Maps a parsed JSON list to a `Receipt` in one pass, keeping the order of the elements.
 * `buildCardReceipt` walks the list and hands objects to `lineOf`, which reads every field first
 * and then picks one line shape: row, rule, feed, box or text. No state is kept between elements,
 * and a TicketError from any of them ends the whole build.
 */
#include "printing/tickets/card_receipt.h"

#include "printing/tickets/ticket_error.h"

#include <cmath>
#include <vector>

namespace tavrin::card_receipt {

namespace {

QString textAt(const Json& element, std::string_view key) {
  const Json* v = jr::field(element, key);
  return v ? jr::textOf(*v) : QString();
}

// A whole number from a value that must be a number when present.
std::optional<int> wholeAt(const Json& element, std::string_view key) {
  const Json* v = jr::field(element, key);
  if (!v) return std::nullopt;
  if (!v->is_number())
    throw TicketError("A card receipt line's \"" + std::string(key) + "\" must be a number.");
  // The fraction is dropped toward zero, so 2.9 reads as 2 and -0.5 as 0.
  return jr::clampToInt(std::trunc(v->get<double>()));
}

ReceiptLine lineOf(const Json& element) {
  const Json* textValue = jr::first(element, {"value", "text"});
  const QString text = textValue ? jr::textOf(*textValue) : QString();
  // "text" stands in for both "value" and "left", so an element with "text" and "right" becomes a
  // row.
  const Json* leftValue = jr::first(element, {"left", "text"});
  const QString left = leftValue ? jr::textOf(*leftValue) : QString();
  const Json* boldValue = jr::field(element, "bold");
  const bool boldFlag = boldValue && boldValue->is_boolean() && boldValue->get<bool>();

  QStringList format;
  if (const Json* f = jr::field(element, "format")) {
    if (!f->is_array()) throw TicketError("A card receipt line's \"format\" must be a list.");
    for (const Json& word : *f) format.push_back(jr::textOf(word).toUpper());
  }
  // Read before any shape is chosen, so a wrong type throws even on an element whose shape ignores
  // the number.
  const std::optional<int> size = wholeAt(element, "size");
  const std::optional<int> scaleValue = wholeAt(element, "scale");
  const std::optional<int> feed = wholeAt(element, "feed");

  // Tested before "type", so an element with both sides filled is a row whatever its type. Only
  // the "bold" flag carries over; format words and sizes do not reach a row.
  if (jr::field(element, "right") && !left.isEmpty())
    return ReceiptLine{.text = left, .bold = boldFlag, .right = textAt(element, "right")};

  const bool doubleWidth = format.contains(QStringLiteral("DOUBLE_WIDTH"));
  const QString align = textAt(element, "align");
  const LineAlign lineAlign = align == QLatin1String("center")  ? LineAlign::center
                              : align == QLatin1String("right") ? LineAlign::right
                              : doubleWidth                     ? LineAlign::center
                                                                : LineAlign::left;
  const bool bold = boldFlag || format.contains(QStringLiteral("BOLD"));
  // "size" beats "scale", and either beats the format words: size 1 with DOUBLE_HEIGHT stays 1.
  const int scale = size ? *size
                    : scaleValue
                        ? *scaleValue
                        : (doubleWidth || format.contains(QStringLiteral("DOUBLE_HEIGHT")) ? 2 : 1);

  const Json* typeValue = jr::field(element, "type");
  const QString type = typeValue ? jr::textOf(*typeValue).toUpper() : QStringLiteral("TEXT");
  if (type == QLatin1String("DIVIDER") || type == QLatin1String("LINE_SEPARATOR_SINGLE") ||
      type == QLatin1String("LINE_SEPARATOR_DOUBLE"))
    return ReceiptLine::rule();
  if (type == QLatin1String("FEED") || type == QLatin1String("CARRIAGE_RETURN") ||
      type == QLatin1String("TICKET_FEED"))
    return ReceiptLine{.feed = feed.value_or(1)};
  // Without a text of its own the box shows the type after its four-character prefix: BOX_VOID
  // gives "VOID".
  if (type == QLatin1String("BOX_DECLINE") || type == QLatin1String("BOX_VOID"))
    return ReceiptLine{.text = text.isEmpty() ? type.mid(4) : text, .align = LineAlign::center, .bold = true,
                       .boxed = true};
  return ReceiptLine{.text = text, .align = lineAlign, .bold = bold, .scale = scale};
}

}  // namespace

Receipt buildCardReceipt(const Json& lines) {
  if (!lines.is_array()) throw TicketError("A card receipt must come as a list of lines.");
  std::vector<ReceiptLine> out;
  out.reserve(lines.size() + 1);
  for (const Json& element : lines) {
    if (element.is_string())
      out.push_back(ReceiptLine{.text = jr::qs(element.get<std::string>())});
    else if (element.is_object())
      out.push_back(lineOf(element));
  }
  out.push_back(ReceiptLine{.feed = 4});
  return Receipt(std::move(out), 0.75);
}

}  // namespace tavrin::card_receipt
