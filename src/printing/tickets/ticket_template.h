#pragma once
// Ticket designs: a design is a list of layout blocks, written by the shop's office and delivered by the cloud,
// that says line by line what a kitchen ticket or a customer bill looks like (rows of text with "{{field}}"
// placeholders, a big boxed number, the order's items, an allergy summary, dividers and blank space). This file
// turns a design into a `Receipt`, and makes the two field sets the placeholders draw from: one for an order
// (`fieldsOf`), one for a bill (`billFields`).
//
// Block format (a JSON array of objects; anything else in it is ignored without a line):
//   every block: "type"; "bold" (exactly true); "align" ("centre"/"center", "right", else left);
//                "size" ("tall"/"wide" 2, "huge" 3, "giant" 4, "colossal" 5, else 1)
//   "divider"         a rule
//   "space"           "lines" 1..6 (default 1): blank lines
//   "row"             "left", "middle", "right" templates, "skipIfEmpty"
//   "callout"         "field" (default "callout"), "fallback", "label", "band" (default true), "skipIfEmpty"
//   "text"            "value" template, "skipIfEmpty", "skipIf"
//   "items"           "size" ("normal" or tall), "prices", "removed", "notes", "allergies" (off unless true),
//                     "options" (on unless false)
//   "allergySummary"  a heading and the allergens, or nothing
// Values of another kind are read through their text form; only a "space" block's "lines" must be a number.
//
// The kitchen ticket builder reads the same blocks with rules of its own (kitchen_ticket.h); the two renderers
// are kept apart on purpose.

#include "core/domain/json.h"
#include "core/domain/order.h"
#include "printing/receipt.h"
#include "printing/tickets/ticket_text.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace tavrin {

// One order line as the items block prints it.
struct TemplateLine {
  QStringList allergens{};
  std::optional<QString> comment{};
  bool eatIn = true;
  QString name{};
  // The customer's written notes on the line (from its pencil-sign options), joined by " · ".
  std::optional<QString> note{};
  QList<OptionPair> optionPairs{};
  std::int64_t quantity = 0;
  QStringList removedLabels{};
  double subtotal = 0;

  bool operator==(const TemplateLine&) const = default;
};

// The optional parts of `buildFromFields`.
struct TemplateOptions {
  // The paper's width in characters, for wrapping item titles and option lines: 32 on a roll narrower than 576
  // dots, else 48.
  int cols = 48;
  // Item titles at size 2 wrap at half the columns.
  bool tallIsWide = true;
  // The allergens of the whole order (given for the order as a whole and on its lines, each once).
  QStringList orderAllergens{};
  // The allergens of every line of the whole order (all stations), in line order.
  QStringList everyLineAllergen{};
  // The width a row's middle text is centred in: `rowWidthFor` the device's own print head.
  int rowWidth = 48;

  // 32 when the device's own print head is narrower than 500 dots, else 48.
  static int rowWidthFor(int headDots) { return headDots < 500 ? 32 : 48; }
};

// The values a bill's field set is made from. Amounts are in the shop currency.
struct BillFieldArgs {
  QString address{};
  QDateTime time{};
  QString brand{};
  QString currency = QStringLiteral("GBP");
  QString source{};
  QString table{};
  double service = 0;
  double subtotal = 0;
  double total = 0;
  QString type{};
  // One or more staff names separated by commas.
  QString waiter{};
  double change = 0;
  double discount = 0;
  double paid = 0;
  double tip = 0;
  QString orderNumber{};
  QString payment{};
  QString vatNumber{};
  double vatRate = 20;  // percent
  bool vatRegistered = false;
};

namespace ticket_template {

// The ticket a design makes from a field set and order lines, or none when the design is empty (or not a list)
// or every line it makes is blank. Throws TicketError when a "space" block's "lines" is not a number.
std::optional<Receipt> buildFromFields(const Json& blocks, const FieldSet& fields, const QString& currency,
                                       const QList<TemplateLine>& lines, const TemplateOptions& options = {});

// The kitchen or collection ticket of `order` for the lines `items` (the caller has kept only the station's
// lines): the order's field set, its lines, the order's allergens and those of every line of the whole order.
// `rowWidth` is `TemplateOptions::rowWidthFor` the device's own print head. Throws as `buildFromFields`.
std::optional<Receipt> buildFromTemplate(const Json& blocks, const Order& order, const QString& brand, int cols,
                                         const QList<OrderItem>& items, const QString& source,
                                         const QString& station, bool tallIsWide = true, int rowWidth = 48);

// The order's field set: brand, type, callout, guest, phone, wantedAt, customerNote, cutlery, source, time,
// station, orderNumber, items, table, waiter.
FieldSet fieldsOf(const Order& order, const QString& brand, const QString& source, const QString& station);

// The bill's field set: the order fields (most of them empty) and total, subtotal, service, discount, tip, paid,
// change, payment, vat, vatNumber.
FieldSet billFields(const BillFieldArgs& bill);

// An order line as the items block prints it.
TemplateLine ticketLineOf(const OrderItem& item);

// The order's note for a ticket: trimmed, and empty when it only says where the food is eaten ("EAT IN",
// "TAKEAWAY", "TAKE AWAY"), as the kiosk writes there.
QString noteOf(const Order& order);

}  // namespace ticket_template
}  // namespace tavrin
