/*
 * Builds the paper tickets of an order as lists of receipt lines: kitchen, collection,
 * cancellation and table round. The kitchen ticket has two routes, a design made of JSON blocks
 * and a fixed standard layout that takes over when the design is unusable or prints nothing; both
 * print their items through `renderItems`. The other three builders lay out their lines directly
 * and share the allergy heading and the text helpers. Kitchen and cancellation tickets take one
 * station's lines, the collection ticket takes the whole order, and the round ticket works from
 * plain values without an order.
 */
#include "printing/tickets/kitchen_ticket.h"

#include "core/domain/format.h"
#include "printing/tickets/print_templates.h"
#include "printing/tickets/ticket_error.h"
#include "printing/tickets/ticket_text.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace tavrin::kitchen_ticket {

using namespace ticket_text;

namespace {

const QString kDot = QStringLiteral("  ·  ");

// The three words mean the same thing here: text at scale 2. Other sizes, and a missing one, print
// at scale 1.
bool isTallSize(const QString& size) {
  return size == QLatin1String("giant") || size == QLatin1String("huge") || size == QLatin1String("tall");
}

// The allergy heading of the standard layout and the block designs.
void allergyLines(std::vector<ReceiptLine>& out, const QStringList& allergens, int headingScale) {
  out.push_back(centred(QStringLiteral("*** ALLERGY ***"), true, headingScale));
  out.push_back(centred(upperJoin(allergens), true));
}

// The items of a kitchen ticket; nothing is wrapped here, long texts are left to the renderer.
void renderItems(std::vector<ReceiptLine>& out, const QList<OrderItem>& lines, int scale = 1) {
  // Whether the lines are mixed is settled before the first one prints, because the eat-in or
  // take-away mark goes under each item only when both kinds are present.
  bool anyEatIn = false;
  bool anyTakeAway = false;
  for (const OrderItem& line : lines) (line.eatIn ? anyEatIn : anyTakeAway) = true;
  const bool mixed = anyEatIn && anyTakeAway;

  int group = 0;
  for (const OrderItem& line : lines) {
    // The lines of one item carry the same group number. Counting starts at 1 in each call, so two
    // "items" blocks in a design use the same numbers again.
    ++group;
    const auto add = [&](const QString& text, bool bold, int lineScale = 1, bool struck = false) {
      out.push_back(ReceiptLine{.text = text, .bold = bold, .scale = lineScale, .struck = struck, .group = group});
    };
    // This line alone takes the caller's scale; the details below it stay at normal size. Two
    // lattes give "2 x Latte".
    add(QString::number(line.quantity) + QStringLiteral(" x ") + line.name, true, scale);
    for (const QString& label : line.removedLabels) add(QStringLiteral("  NO ") + label.toUpper(), true, 1, true);

    QStringList extras;
    // Structured pairs win and the flat labels are a fallback, so an item that has both does not
    // print its options twice. The group is compared trimmed and in lower case: " Extra " counts
    // as "extra".
    if (!line.optionPairs.isEmpty()) {
      for (const OptionPair& pair : line.optionPairs) {
        if (pair.group.trimmed().toLower() == QLatin1String("extra"))
          extras.push_back(pair.value);
        else
          add(QStringLiteral("  ") + pair.value, false);
      }
    } else {
      // A label "+ Cheese" loses its first two characters and joins the extras as "Cheese". One
      // that starts with U+270E is left out here; the note that `noteOfLabels` finds in the same
      // list is printed further down.
      for (const QString& label : line.optionLabels) {
        if (label.startsWith(QLatin1String("+ ")))
          extras.push_back(label.mid(2));
        else if (!label.startsWith(QChar(0x270E)))
          add(QStringLiteral("  ") + label, false);
      }
    }
    if (!extras.isEmpty()) {
      add(QStringLiteral("  EXTRA"), true);
      for (const QString& extra : extras) add(QStringLiteral("    ") + extra, false);
    }

    // The note can come from the labels, from the item's own comment or from both. A comment equal
    // to the label note is printed once, and one that merely names a seat is dropped.
    QStringList entries;
    const QString note = noteOfLabels(line.optionLabels);
    if (!note.isEmpty()) entries.push_back(note);
    const QString comment = line.note.value_or(QString()).trimmed();
    if (!comment.isEmpty() && !isSeatLabel(comment) && comment != note) entries.push_back(comment);
    if (!entries.isEmpty()) {
      add(QStringLiteral("  NOTE"), true);
      for (const QString& entry : entries) add(QStringLiteral("    ") + entry, false);
    }

    // For seat 2 and the allergen "nuts" the line reads "  !! P2 ALLERGY: NUTS !!"; with seat 0
    // the "P" part is left out.
    if (!line.allergens.isEmpty()) {
      QString text = QStringLiteral("  !! ");
      if (line.seat >= 1) text += QLatin1Char('P') + QString::number(line.seat) + QLatin1Char(' ');
      text += QStringLiteral("ALLERGY: ") + upperJoin(line.allergens) + QStringLiteral(" !!");
      add(text, true);
    }
    if (mixed) add(line.eatIn ? QStringLiteral("  » EAT IN") : QStringLiteral("  » TAKE AWAY"), true);
  }
}

// The word the block designs use for where the order is eaten.
QString typeWord(const Order& order) {
  // A table number that is not blank makes the order "EAT IN" whatever its type says; a number of
  // spaces counts as none.
  const bool hasTable = order.tableNumber && !order.tableNumber->trimmed().isEmpty();
  return order.orderType == QLatin1String("dine-in") || order.orderType == QLatin1String("eat-in") || hasTable
             ? QStringLiteral("EAT IN")
             : QStringLiteral("TAKEAWAY");
}

// A design read with the kitchen's own rules. Throws TicketError for a value it cannot use.
std::vector<ReceiptLine> renderFromBlocks(bool* clamped, const Order& order, const Json& blocks, const QString& brand,
                                          const QString& source, const QList<OrderItem>& lines,
                                          const QString& station) {
  const QString table = order.tableNumber.value_or(QString()).trimmed();
  const QString word = typeWord(order);
  const QString shortRef = order.shortRef();
  FieldSet fields;
  fields.set(QStringLiteral("brand"), brand.isEmpty() ? QStringLiteral("Ombrel Cafe") : brand);
  fields.set(QStringLiteral("source"),
             order.deviceName && !order.deviceName->isEmpty() ? *order.deviceName : source);
  fields.set(QStringLiteral("time"), order.createdAt ? format::hhmm(*order.createdAt) : QString());
  fields.set(QStringLiteral("waiter"), shortName(order.takenBy));
  // Without a table this field holds the type word, so it is not empty, and a callout on the table
  // field has no use for its fallback.
  fields.set(QStringLiteral("table"), table.isEmpty() ? word : QStringLiteral("Table ") + table);
  fields.set(QStringLiteral("callout"), shortRef.isEmpty() ? order.orderNumber : shortRef);
  fields.set(QStringLiteral("type"), word);
  fields.set(QStringLiteral("guest"), order.details->customerName);
  fields.set(QStringLiteral("station"), station.toUpper());
  fields.set(QStringLiteral("customerNote"), order.note.value_or(QString()).trimmed());
  fields.set(QStringLiteral("orderNumber"), order.orderNumber);
  // Trimming after the fields are filled in lets a text whose placeholders were all empty count as
  // empty in the tests below.
  const auto filled = [&](const Json& block, std::string_view key) {
    return fill(jr::textOr(block, {key}), fields).trimmed();
  };

  std::vector<ReceiptLine> out;
  // This space and the closing one are the two lines that a design yields when its blocks print
  // nothing. `buildKitchenTicket` tests for more than two lines, so that test must change if the
  // fixed lines here do.
  out.push_back(space(12));
  for (const Json& block : blocks) {
    // Entries that are not objects are passed over, and so is a block whose type matches none of
    // the branches; the rest of the design still prints.
    if (!block.is_object()) continue;
    const QString kind = jr::textOr(block, {"type"});
    const bool bold = jr::trueOnly(block, {"bold"});
    if (kind == QLatin1String("divider")) {
      out.push_back(ReceiptLine::rule());
    } else if (kind == QLatin1String("row")) {
      const QString left = filled(block, "left");
      const QString right = filled(block, "right");
      // A row with one side filled becomes a plain line at the left, even when the text was meant
      // for the right.
      if (left.isEmpty() && right.isEmpty()) continue;
      if (!left.isEmpty() && !right.isEmpty())
        out.push_back(ReceiptLine{.text = left, .bold = bold, .right = right});
      else
        out.push_back(ReceiptLine{.text = left.isEmpty() ? right : left, .bold = bold});
    } else if (kind == QLatin1String("callout")) {
      // The table field comes first. Without a "value" the part after the last dash is used:
      // "A-0305-17" gives "17", while "17" and "A-" have nothing after a dash and are printed
      // whole.
      QString text;
      if (jr::textOr(block, {"field"}) == QLatin1String("table")) {
        text = fields.get(QStringLiteral("table"));
      } else if (!jr::field(block, "value")) {
        const qsizetype dash = order.orderNumber.lastIndexOf(QLatin1Char('-'));
        const QString after = dash < 0 ? QString() : order.orderNumber.mid(dash + 1);
        text = after.isEmpty() ? order.orderNumber : after;
      } else {
        text = filled(block, "value");
      }
      // The fallback is the name of a field, not a text to print. An unknown name gives the type
      // word; a known field that is itself empty leaves the text empty, and the block is skipped.
      if (text.isEmpty() && jr::field(block, "fallback")) {
        const QString fallback = jr::textOr(block, {"fallback"});
        text = fields.has(fallback) ? fields.get(fallback) : word;
      }
      if (text.isEmpty()) continue;
      out.push_back(ReceiptLine{.text = text, .align = LineAlign::center, .bold = true, .scale = 2,
                                .boxed = !!jr::unlessFalse(block, {"band"})});
    } else if (kind == QLatin1String("text")) {
      const QString text = filled(block, "value");
      if (text.isEmpty() && !!jr::unlessFalse(block, {"skipIfEmpty"})) continue;
      // The filled text is compared with the raw "skipIf" value, exactly and with case: a block
      // that yields "TAKEAWAY" is left out when "skipIf" is "TAKEAWAY".
      if (jr::field(block, "skipIf") && text == jr::textOr(block, {"skipIf"})) continue;
      const QString align = jr::textOr(block, {"align"});
      const LineAlign lineAlign = align == QLatin1String("centre") || align == QLatin1String("center")
                                      ? LineAlign::center
                                      : align == QLatin1String("right") ? LineAlign::right : LineAlign::left;
      out.push_back(ReceiptLine{.text = text, .align = lineAlign, .bold = bold,
                                .scale = isTallSize(jr::textOr(block, {"size"})) ? 2 : 1});
    } else if (kind == QLatin1String("items")) {
      renderItems(out, lines, isTallSize(jr::textOr(block, {"size"})) ? 2 : 1);
    } else if (kind == QLatin1String("allergySummary")) {
      if (!order.allergens.isEmpty()) allergyLines(out, order.allergens, 1);
    } else if (kind == QLatin1String("space")) {
      const Json* lineCount = jr::field(block, "lines");
      // Throwing gives up the whole design, not just this block: `buildKitchenTicket` catches it
      // and prints the standard layout.
      if (lineCount && !lineCount->is_number()) throw TicketError("A space block's \"lines\" must be a number.");
      // A design comes from the office: blank lines beyond what any ticket needs are cut, not printed.
      const int asked = lineCount ? jr::clampToInt(std::trunc(lineCount->get<double>())) : 1;
      const int given = std::clamp(asked, 0, kMostBlankLines);
      if (given != asked && clamped) *clamped = true;
      out.push_back(space(given));
    }
  }
  out.push_back(space(18));
  return out;
}

// The allergy block goes above everything else, and larger than in a design, where `allergyLines`
// is called with scale 1.
Receipt standardLayout(const Order& order, const QString& station, const QList<OrderItem>& lines) {
  std::vector<ReceiptLine> out;
  out.push_back(space(12));
  if (!order.allergens.isEmpty()) {
    allergyLines(out, order.allergens, 2);
    out.push_back(ReceiptLine::rule());
  }
  out.push_back(centred(typeLabel(order), true, 2));
  // A set, because several items can belong to one seat: seats 1, 1, 2 and 0 give "Covers: 2", and
  // with no seat above 0 the line is left out.
  QSet<std::int64_t> seats;
  for (const OrderItem& line : lines)
    if (line.seat > 0) seats.insert(line.seat);
  if (!seats.isEmpty()) out.push_back(centred(QStringLiteral("Covers: ") + QString::number(seats.size()), true));
  out.push_back(ReceiptLine::rule());

  // Parts without a value are not added at all, so the join leaves no stray dots; the short
  // reference is the one part added without a test.
  QStringList header;
  if (!station.isEmpty()) header.push_back(station.toUpper());
  header.push_back(QLatin1Char('#') + order.shortRef());
  if (order.createdAt) header.push_back(format::hhmm(*order.createdAt));
  const QString taker = shortName(order.takenBy);
  if (!taker.isEmpty()) header.push_back(taker);
  out.push_back(centred(header.join(kDot), true));
  out.push_back(ReceiptLine::rule());
  renderItems(out, lines);
  out.push_back(ReceiptLine::rule());
  out.push_back(space(18));
  return Receipt(std::move(out));
}

}  // namespace

// The order of the tests decides. A table order keeps its table label even from a kiosk, and a
// kiosk order is settled before delivery is looked at. For a kiosk the order's note says where it
// is eaten, and it must be exactly "EAT IN"; any other note, or none, gives "TAKEAWAY".
QString typeLabel(const Order& order) {
  if (order.orderType == QLatin1String("table"))
    return QStringLiteral("TABLE ") + order.tableNumber.value_or(QString());
  if (order.source == QLatin1String("kiosk"))
    return order.note == QStringLiteral("EAT IN") ? QStringLiteral("EAT IN") : QStringLiteral("TAKEAWAY");
  if (order.orderType == QLatin1String("delivery")) return QStringLiteral("DELIVERY");
  return QStringLiteral("COLLECTION");
}

Receipt buildKitchenTicket(const Order& order, const std::optional<Json>& blocks, const QString& brand,
                           const QString& source, const QString& station, const QString& venue, bool* clamped) {
  // Both layouts get this list, already cut down to the station. If it is empty a ticket is still
  // built, with its headings and no items, so whether to print one is for the caller to decide.
  const QList<OrderItem> lines = order.linesFor(station);
  // A design passed in wins over the built-in one, even as an empty array, which then leads to the
  // standard layout. The built-in design is considered only when none was given.
  std::optional<Json> design = blocks;
  if (!design && (brand.toLower().contains(QLatin1String("ombrel")) || venue == PrintTemplates::kVenueKey))
    design = PrintTemplates::builtInKitchenDesign();
  if (design && design->is_array() && !design->empty()) {
    try {
      std::vector<ReceiptLine> out = renderFromBlocks(clamped, order, *design, brand, source, lines, station);
      // Only the opening and closing space: the design printed nothing of the order, so the standard layout
      // does, rather than a blank ticket the kitchen cannot act on.
      if (out.size() > 2) return Receipt(std::move(out));
    } catch (const std::exception&) {
      // A design that cannot be read gives way to the standard layout.
    }
  }
  return standardLayout(order, station, lines);
}

// Made for handing over the order: items of all stations are listed with quantity, name and
// allergens, without their options or notes.
Receipt buildCollectionTicket(const Order& order, const QString& brand) {
  std::vector<ReceiptLine> out;
  out.push_back(centred(brand.isEmpty() ? QStringLiteral("ORDER") : brand, true));
  out.push_back(space(1));
  out.push_back(centred(typeLabel(order), true));
  out.push_back(space(1));
  out.push_back(ReceiptLine{.text = order.shortRef(), .align = LineAlign::center, .boxed = true});
  out.push_back(space(1));
  if (!order.details->customerName.isEmpty()) out.push_back(centred(order.details->customerName, true, 2));
  // Number and time share one line, so an order without a creation time prints neither.
  if (order.createdAt) out.push_back(centred(order.orderNumber + kDot + format::hhmm(*order.createdAt)));
  // The warning comes before the item list, and each item with allergens repeats its own below, so
  // the bag can be checked item by item.
  if (!order.allergens.isEmpty()) {
    out.push_back(space(1));
    out.push_back(stars());
    allergyLines(out, order.allergens, 2);
    out.push_back(centred(QStringLiteral("CHECK BEFORE HANDING OVER"), true));
    out.push_back(stars());
  }
  out.push_back(ReceiptLine::rule());
  for (const OrderItem& line : order.items) {
    out.push_back(ReceiptLine{.text = QString::number(line.quantity) + QStringLiteral("x ") + line.name, .bold = true});
    if (!line.allergens.isEmpty())
      out.push_back(ReceiptLine{
          .text = QStringLiteral("   !! ALLERGY: ") + upperJoin(line.allergens) + QStringLiteral(" !!"),
          .bold = true});
  }
  out.push_back(ReceiptLine::rule());
  out.push_back(ReceiptLine{.text = QStringLiteral("TOTAL"), .bold = true,
                            .right = format::money(order.total, order.currency)});
  out.push_back(space(8));
  return Receipt(std::move(out));
}

// Takes the same station filter as the kitchen ticket, so each station is told to stop only the
// lines it was given.
Receipt buildCancellationTicket(const Order& order, const QString& station) {
  std::vector<ReceiptLine> out;
  out.push_back(stars());
  out.push_back(centred(QStringLiteral("*** CANCELLED ***"), true, 2));
  out.push_back(centred(QStringLiteral("DO NOT MAKE"), true));
  out.push_back(stars());
  out.push_back(space(1));
  out.push_back(centred(QStringLiteral("ORDER")));
  // The short reference is what the standard kitchen ticket shows after "#", so the two papers can
  // be matched; the full number follows in normal size.
  out.push_back(centred(order.shortRef(), true, 2));
  out.push_back(centred(order.orderNumber));
  if (order.createdAt) out.push_back(centred(QStringLiteral("rung ") + format::hhmm(*order.createdAt)));
  out.push_back(ReceiptLine::rule());
  for (const OrderItem& line : order.linesFor(station))
    out.push_back(ReceiptLine{.text = QString::number(line.quantity) + QStringLiteral("x ") + line.name});
  out.push_back(ReceiptLine::rule());
  // Trimming serves the test alone: a reason of nothing but spaces prints no line, while a real
  // one is printed as it was entered. The name below is treated the same way.
  if (!order.details->cancelReason.value_or(QString()).trimmed().isEmpty())
    out.push_back(ReceiptLine{.text = QStringLiteral("Reason: ") + *order.details->cancelReason, .bold = true});
  if (!order.takenBy.value_or(QString()).trimmed().isEmpty())
    out.push_back(ReceiptLine{.text = QStringLiteral("Rung by ") + *order.takenBy});
  out.push_back(space(8));
  return Receipt(std::move(out));
}

// Needs no `Order`: the caller passes the lines already chosen for the station, and `station`
// merely prints as a heading.
Receipt buildLocalRoundTicket(const QStringList& allergens, const QString& brand, const std::vector<RoundLine>& lines,
                              int round, const std::optional<QString>& servedBy, const QString& table,
                              const QString& station) {
  std::vector<ReceiptLine> out;
  out.push_back(centred(brand.isEmpty() ? QStringLiteral("KITCHEN") : brand, true));
  out.push_back(space(1));
  // The exact word "Counter" stands for a sale without a table, and the round number is then left
  // out; any other text, in other case too, is printed after "TABLE ".
  if (table == QLatin1String("Counter")) {
    out.push_back(centred(QStringLiteral("COUNTER"), true, 2));
  } else {
    out.push_back(centred(QStringLiteral("TABLE ") + table, true, 2));
    out.push_back(centred(QStringLiteral("Round ") + QString::number(round)));
  }
  if (!allergens.isEmpty()) {
    out.push_back(stars());
    allergyLines(out, allergens, 2);
    out.push_back(stars());
  }
  if (!station.isEmpty()) out.push_back(centred(station.toUpper(), true));
  if (servedBy && !servedBy->isEmpty()) out.push_back(centred(QStringLiteral("Served by ") + *servedBy));
  out.push_back(ReceiptLine::rule());
  for (const RoundLine& line : lines) {
    // A line of 2 teas with the option "Oat milk" prints "2x Tea" in bold and "   + Oat milk"
    // under it.
    out.push_back(ReceiptLine{.text = QString::number(line.qty) + QStringLiteral("x ") + line.name, .bold = true});
    for (const QString& option : line.options) out.push_back(ReceiptLine{.text = QStringLiteral("   + ") + option});
  }
  out.push_back(space(8));
  return Receipt(std::move(out));
}

}  // namespace tavrin::kitchen_ticket
