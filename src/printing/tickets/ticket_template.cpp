/*
 * Turns a design, a list of JSON blocks, into the lines of a receipt. For an order,
 * buildFromTemplate maps the items with ticketLineOf, gathers the placeholder values with fieldsOf
 * and passes both to buildFromFields, which walks the blocks in order and appends to one list of
 * lines. billFields prepares the same kind of value set for a customer bill. A design that prints
 * nothing gives no receipt, while a space block with a value of the wrong kind throws TicketError.
 */
#include "printing/tickets/ticket_template.h"

#include "core/domain/format.h"
#include "printing/tickets/ticket_error.h"

#include <algorithm>
#include <cmath>

namespace tavrin::ticket_template {

using namespace ticket_text;

namespace {

// A size not listed here prints at 1. Items blocks do not use this scale; renderItems reads their
// size by its own rule.
int scaleOf(const QString& size) {
  if (size == QLatin1String("tall") || size == QLatin1String("wide")) return 2;
  if (size == QLatin1String("huge")) return 3;
  if (size == QLatin1String("giant")) return 4;
  if (size == QLatin1String("colossal")) return 5;
  return 1;
}

LineAlign alignOf(const QString& align) {
  if (align == QLatin1String("centre") || align == QLatin1String("center")) return LineAlign::center;
  if (align == QLatin1String("right")) return LineAlign::right;
  return LineAlign::left;
}

// A "space" block's "lines": a number (a fraction cut off) held between 1 and 6; 1 when missing.
int spaceLines(const Json& block) {
  const Json* v = jr::field(block, "lines");
  if (!v) return 1;
  if (!v->is_number()) throw TicketError("A space block's \"lines\" must be a number.");
  // 2.9 gives 2, 0.5 is cut to 0 and raised to 1, and 40 is held at 6.
  return std::clamp(jr::clampToInt(std::trunc(v->get<double>())), 1, 6);
}

void appendPieces(std::vector<ReceiptLine>& out, const QStringList& pieces, bool bold, int scale, bool struck,
                  int group) {
  for (const QString& piece : pieces)
    out.push_back(ReceiptLine{.text = piece, .bold = bold, .scale = scale, .struck = struck, .group = group});
}

void renderItems(std::vector<ReceiptLine>& out, const Json& block, const QString& currency,
                 const QList<TemplateLine>& lines, const TemplateOptions& options, bool orderEatIn) {
  // Only "normal" gives single size; any other value, even "giant", prints the titles at 2.
  const int itemScale = jr::textOr(block, {"size"}) == QLatin1String("normal") ? 1 : 2;
  const bool prices = jr::trueOnly(block, {"prices"});
  const bool removed = jr::trueOnly(block, {"removed"});
  const bool notes = jr::trueOnly(block, {"notes"});
  const bool allergies = jr::trueOnly(block, {"allergies"});
  const bool showOptions = !!jr::unlessFalse(block, {"options"});
  const int cols = options.cols;
  int group = 0;
  for (const TemplateLine& line : lines) {
    // Groups count from 1, and each line pushed for this item carries its number, from the title
    // to the allergy warning.
    ++group;
    const QString title = QString::number(line.quantity) + QStringLiteral(" x ") + line.name;
    // With prices the title stays one unwrapped line, with the amount at its right. Without them
    // it is wrapped: where tall print is also wide, 48 columns at scale 2 leave 24 characters,
    // otherwise the full 48 are used.
    if (prices) {
      out.push_back(ReceiptLine{.text = title, .bold = true, .scale = itemScale,
                                .right = format::money(line.subtotal, currency), .group = group});
    } else {
      appendPieces(out, wrapTo(title, options.tallIsWide ? cols / itemScale : cols), true, itemScale, false, group);
    }
    // Marks the exception inside an eat-in order; when the whole order is taken away, no line is
    // marked.
    if (!line.eatIn && orderEatIn)
      out.push_back(ReceiptLine{.text = QStringLiteral("  >> TAKE AWAY <<"), .bold = true, .group = group});
    if (removed) {
      for (const QString& label : line.removedLabels)
        appendPieces(out, wrapIndented(QStringLiteral("  NO ") + label.toUpper(), cols), true, 1, true, group);
    }
    if (showOptions) {
      // Extras are held back while the other options print, so they end up together under one
      // heading wherever they stood in the list.
      QStringList extras;
      for (const OptionPair& pair : line.optionPairs) {
        if (pair.group.trimmed().toLower() == QLatin1String("extra")) {
          extras.push_back(pair.value);
          continue;
        }
        appendPieces(out, wrapIndented(QStringLiteral("  ") + pair.value, cols), false, 1, false, group);
      }
      if (!extras.isEmpty()) {
        out.push_back(ReceiptLine{.text = QStringLiteral("  EXTRA"), .bold = true, .group = group});
        for (const QString& extra : extras)
          appendPieces(out, wrapIndented(QStringLiteral("    ") + extra, cols), false, 1, false, group);
      }
    }
    if (notes) {
      QStringList entries;
      const QString note = line.note.value_or(QString()).trimmed();
      if (!note.isEmpty()) entries.push_back(note);
      const QString comment = line.comment.value_or(QString()).trimmed();
      // A comment equal to the note is dropped so that the same words do not print twice, and so
      // is one that isSeatLabel recognises.
      if (!comment.isEmpty() && !isSeatLabel(comment) && comment != note) entries.push_back(comment);
      if (!entries.isEmpty()) {
        out.push_back(ReceiptLine{.text = QStringLiteral("  NOTE"), .bold = true, .group = group});
        for (const QString& entry : entries)
          appendPieces(out, wrapIndented(QStringLiteral("    ") + entry, cols), false, 1, false, group);
      }
    }
    if (allergies && !line.allergens.isEmpty()) {
      const QString text = QStringLiteral("  !! ALLERGY: ") + upperJoin(line.allergens) + QStringLiteral(" !!");
      appendPieces(out, wrapIndented(text, cols), true, 1, false, group);
    }
  }
}

// Lists the allergens of the printed lines, plus those named for the order that none of its lines
// carries. If the order names milk and nuts, and milk belongs to an item printed elsewhere, this
// ticket adds only nuts. Letter case is ignored when comparing.
void renderAllergySummary(std::vector<ReceiptLine>& out, const QList<TemplateLine>& lines,
                          const TemplateOptions& options) {
  QStringList all;
  for (const TemplateLine& line : lines) all += line.allergens;
  QStringList onLines;
  for (const QString& a : options.everyLineAllergen) onLines.push_back(a.toLower());
  for (const QString& a : options.orderAllergens)
    if (!onLines.contains(a.toLower())) all.push_back(a);
  all = distinctIgnoringCase(all);
  if (all.isEmpty()) return;
  out.push_back(centred(QStringLiteral("*** ALLERGY ***"), true));
  out.push_back(centred(upperJoin(all), true));
}

}  // namespace

// Gives none when the design is not a list, is empty or prints nothing. Blocks that are not
// objects or have an unknown type are passed over, and the rest still prints.
std::optional<Receipt> buildFromFields(const Json& blocks, const FieldSet& fields, const QString& currency,
                                       const QList<TemplateLine>& lines, const TemplateOptions& options) {
  if (!blocks.is_array() || blocks.empty()) return std::nullopt;
  const QString type = fields.get(QStringLiteral("type")).toUpper();
  const bool orderEatIn = type.startsWith(QLatin1String("TABLE")) || type == QLatin1String("EAT IN");

  std::vector<ReceiptLine> out;
  for (const Json& block : blocks) {
    if (!block.is_object()) continue;
    const QString kind = jr::textOr(block, {"type"});
    const bool bold = jr::trueOnly(block, {"bold"});
    const LineAlign align = alignOf(jr::textOr(block, {"align"}));
    const int scale = scaleOf(jr::textOr(block, {"size"}));

    if (kind == QLatin1String("divider")) {
      out.push_back(ReceiptLine::rule());
    } else if (kind == QLatin1String("space")) {
      out.push_back(space(spaceLines(block)));
    } else if (kind == QLatin1String("row")) {
      const QString left = fill(jr::textOr(block, {"left"}), fields);
      const QString right = fill(jr::textOr(block, {"right"}), fields);
      const QString middle = fill(jr::textOr(block, {"middle"}), fields);
      if (left.isEmpty() && right.isEmpty() && middle.isEmpty()) continue;
      // With skipIfEmpty a left text alone does not keep the row: "Tip" beside an empty {{tip}} is
      // dropped, not printed as a bare label.
      if (jr::trueOnly(block, {"skipIfEmpty"}) && right.isEmpty() && middle.isEmpty()) continue;
      QString text = left;
      if (!middle.isEmpty()) {
        // Centres the middle text between left and right. In a row of 32 with 5 characters at each
        // end and 6 in the middle, the gap is 22, so 8 spaces go before the middle and 8 stay free
        // after it. If the gap cannot hold a space on both sides, or is negative, the middle
        // follows left after one space.
        const qsizetype gap = options.rowWidth - left.size() - right.size();
        if (gap < middle.size() + 2)
          text = left + QLatin1Char(' ') + middle;
        else
          text = left + QString((gap - middle.size()) / 2, QLatin1Char(' ')) + middle;
      }
      out.push_back(ReceiptLine{.text = text, .bold = bold, .scale = scale, .right = right});
    } else if (kind == QLatin1String("callout")) {
      const QString field = jr::field(block, "field") ? jr::textOr(block, {"field"}) : QStringLiteral("callout");
      QString value = fields.get(field);
      bool fromFallback = false;
      if (value.isEmpty() && jr::field(block, "fallback")) {
        value = fields.get(jr::textOr(block, {"fallback"}));
        fromFallback = !value.isEmpty();
      }
      const QString label = jr::textOr(block, {"label"}).trimmed();
      // The label goes only with the field's own value: label "Table" and table 12 give "Table
      // 12", while a fallback to the type prints "COLLECTION" by itself.
      const QString text = !label.isEmpty() && !value.isEmpty() && !fromFallback
                               ? label + QLatin1Char(' ') + value
                               : value;
      if (text.isEmpty() && jr::trueOnly(block, {"skipIfEmpty"})) continue;
      out.push_back(ReceiptLine{.text = text, .align = LineAlign::center, .bold = true, .scale = scale,
                                .boxed = !!jr::unlessFalse(block, {"band"})});
    } else if (kind == QLatin1String("text")) {
      const QString value = jr::textOr(block, {"value"});
      const QString text = fill(value, fields);
      // The unfilled value is checked too, because "Order: {{callout}}" with an empty callout
      // fills to "Order: ", which is not blank.
      if (jr::trueOnly(block, {"skipIfEmpty"}) && (text.trimmed().isEmpty() || namesOnlyEmpty(value, fields))) continue;
      const QString skipIf = jr::textOr(block, {"skipIf"});
      if (!skipIf.isEmpty() && skipIf == text) continue;
      out.push_back(ReceiptLine{.text = text, .align = align, .bold = bold, .scale = scale});
    } else if (kind == QLatin1String("items")) {
      renderItems(out, block, currency, lines, options, orderEatIn);
    } else if (kind == QLatin1String("allergySummary")) {
      renderAllergySummary(out, lines, options);
    }
  }

  // A divider counts as content, so dividers alone still make a ticket. all_of is true for an
  // empty list, which covers a design whose blocks were all skipped.
  const bool allBlank = std::all_of(out.begin(), out.end(), [](const ReceiptLine& line) {
    return !line.divider && line.text.trimmed().isEmpty();
  });
  if (allBlank) return std::nullopt;
  out.push_back(space(16));
  return Receipt(std::move(out));
}

std::optional<Receipt> buildFromTemplate(const Json& blocks, const Order& order, const QString& brand, int cols,
                                         const QList<OrderItem>& items, const QString& source,
                                         const QString& station, bool tallIsWide, int rowWidth) {
  QList<TemplateLine> lines;
  lines.reserve(items.size());
  for (const OrderItem& item : items) lines.push_back(ticketLineOf(item));
  TemplateOptions options;
  options.cols = cols;
  options.tallIsWide = tallIsWide;
  options.orderAllergens = order.allergens;
  // Taken from the whole order, not from the items being printed, so that renderAllergySummary can
  // tell an allergen of another ticket's line from one that belongs to no line.
  for (const OrderItem& item : order.items) options.everyLineAllergen += item.allergens;
  options.rowWidth = rowWidth;
  // Prices on the ticket are written in the order's own currency.
  return buildFromFields(blocks, fieldsOf(order, brand, source, station), order.currency, lines, options);
}

// A note that only says eat in or take-away, in any letter case, is not a customer's message and
// comes back empty.
QString noteOf(const Order& order) {
  const QString note = order.note.value_or(QString()).trimmed();
  const QString upper = note.toUpper();
  if (upper == QLatin1String("EAT IN") || upper == QLatin1String("TAKEAWAY") ||
      upper == QLatin1String("TAKE AWAY"))
    return {};
  return note;
}

FieldSet fieldsOf(const Order& order, const QString& brand, const QString& source, const QString& station) {
  QString table = order.tableNumber.value_or(QString()).trimmed();
  const QString lowerType = order.orderType.toLower();
  // Cleared before the type is worked out, so an order of type "table" at "Counter" or "?" reads
  // "EAT IN", not "TABLE Counter".
  if (table.compare(QLatin1String("counter"), Qt::CaseInsensitive) == 0 || table == QLatin1String("?") ||
      lowerType == QLatin1String("collection") || lowerType == QLatin1String("takeaway") ||
      lowerType == QLatin1String("delivery"))
    table.clear();

  // The order of the tests matters: a delivery from a kiosk reads DELIVERY. For other kiosk orders
  // the note decides, and no note means TAKEAWAY.
  QString type;
  if (order.orderType == QLatin1String("table"))
    type = table.isEmpty() ? QStringLiteral("EAT IN") : QStringLiteral("TABLE ") + table;
  else if (order.orderType == QLatin1String("delivery"))
    type = QStringLiteral("DELIVERY");
  else if (order.source == QLatin1String("kiosk"))
    type = order.note == QStringLiteral("EAT IN") ? QStringLiteral("EAT IN") : QStringLiteral("TAKEAWAY");
  else
    type = QStringLiteral("COLLECTION");

  FieldSet f;
  f.set(QStringLiteral("brand"), brand);
  f.set(QStringLiteral("type"), type);
  f.set(QStringLiteral("callout"), order.shortRef());
  f.set(QStringLiteral("guest"), order.details->customerName.trimmed());
  f.set(QStringLiteral("phone"), order.details->customerPhone.trimmed());
  // "FOR " is part of the value, so without a pick-up time the field is wholly empty.
  f.set(QStringLiteral("wantedAt"),
        order.details->pickupAt ? QStringLiteral("FOR ") + format::hhmm(*order.details->pickupAt) : QString());
  f.set(QStringLiteral("customerNote"), noteOf(order));
  f.set(QStringLiteral("cutlery"), QString());
  f.set(QStringLiteral("source"), source);
  f.set(QStringLiteral("time"), order.createdAt ? format::hhmm(*order.createdAt) : QString());
  f.set(QStringLiteral("station"), station);
  f.set(QStringLiteral("orderNumber"), order.orderNumber.trimmed());
  // Counts the lines of the whole order, not quantities or the station's share: 3 colas on one
  // line and a pizza give 2.
  f.set(QStringLiteral("items"), QString::number(order.items.size()));
  f.set(QStringLiteral("table"), table);
  f.set(QStringLiteral("waiter"), shortName(order.takenBy));
  return f;
}

FieldSet billFields(const BillFieldArgs& bill) {
  // An amount that is not positive becomes empty text, so a skipIfEmpty row for a tip or discount
  // drops out. The total does not go through this and is written even at zero.
  const auto moneyIfPositive = [&](double amount) {
    return isPositive(amount) ? format::money(amount, bill.currency) : QString();
  };
  QString type = bill.type;
  if (type.isEmpty() && !bill.table.trimmed().isEmpty()) type = QStringLiteral("TABLE ") + bill.table.trimmed();
  QStringList waiters;
  for (const QString& part : bill.waiter.split(QLatin1Char(','))) {
    const QString name = shortName(part);
    if (!name.isEmpty()) waiters.push_back(name);
  }
  const bool vatShown = bill.vatRegistered && bill.vatRate > 0;

  FieldSet f;
  f.set(QStringLiteral("brand"), bill.brand);
  f.set(QStringLiteral("address"), bill.address);
  f.set(QStringLiteral("source"), bill.source);
  f.set(QStringLiteral("table"), bill.table);
  // A bill has no values for these. With them set as empty, the set holds every name that fieldsOf
  // gives, so a design can use the same placeholders.
  for (const char* empty : {"station", "callout", "guest", "phone", "wantedAt", "customerNote", "cutlery", "items",
                            "delivery"})
    f.set(QString::fromLatin1(empty), QString());
  f.set(QStringLiteral("time"), format::hhmm(bill.time));
  f.set(QStringLiteral("orderNumber"), bill.orderNumber);
  f.set(QStringLiteral("type"), type);
  f.set(QStringLiteral("waiter"), waiters.join(QStringLiteral(", ")));
  f.set(QStringLiteral("total"), format::money(bill.total, bill.currency));
  f.set(QStringLiteral("subtotal"), moneyIfPositive(bill.subtotal));
  f.set(QStringLiteral("service"), moneyIfPositive(bill.service));
  f.set(QStringLiteral("discount"), moneyIfPositive(bill.discount));
  f.set(QStringLiteral("tip"), moneyIfPositive(bill.tip));
  f.set(QStringLiteral("paid"), moneyIfPositive(bill.paid));
  f.set(QStringLiteral("change"), moneyIfPositive(bill.change));
  f.set(QStringLiteral("payment"), bill.payment.trimmed().toUpper());
  // The total already includes VAT, so the tax is what is left after dividing it out: at a rate of
  // 20, a total of 120 gives 120 - 120 / 1.2 = 20.
  f.set(QStringLiteral("vat"),
        vatShown ? format::money(bill.total - bill.total / (1 + bill.vatRate / 100), bill.currency) : QString());
  f.set(QStringLiteral("vatNumber"), bill.vatRegistered ? bill.vatNumber : QString());
  return f;
}

// The names cross over here: the item's own note becomes comment, while the note found among its
// option labels becomes note. renderItems prints note first and relies on this split to drop a
// repeated comment.
TemplateLine ticketLineOf(const OrderItem& item) {
  TemplateLine line;
  line.name = item.name;
  line.quantity = item.quantity;
  line.subtotal = item.subtotal;
  line.allergens = item.allergens;
  line.eatIn = item.eatIn;
  line.optionPairs = item.optionPairs;
  line.removedLabels = item.removedLabels;
  line.comment = item.note;
  const QString note = noteOfLabels(item.optionLabels);
  if (!note.trimmed().isEmpty()) line.note = note;
  return line;
}

}  // namespace tavrin::ticket_template
