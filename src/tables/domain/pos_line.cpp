/*
 * Prices a ticket line for its serve mode, lists its options for the order payload, the kitchen
 * ticket and the bill, and turns a line into a draft and back. Pricing and all three lists take an
 * option's price from `priceFor`, so `eatIn` decides them together. A draft holds both prices of
 * each option but, for a menu item, only the item's id. Reading such a draft therefore needs the
 * active menu and picks up its current name and prices, while a made-up item is rebuilt from the
 * draft alone.
 */
#include "tables/domain/pos_line.h"

#include "core/domain/format.h"
#include "tables/domain/tab_rules.h"

namespace tavrin {

namespace {

double priceFor(const ChosenOption& o, bool eatIn) { return eatIn ? o.price : o.takeawayPrice; }

Json optionEntry(const QString& name, const QString& value, Json price) {
  Json e = Json::object();
  e["optionName"] = jr::ss(name);
  e["value"] = jr::ss(value);
  e["price"] = std::move(price);
  return e;
}

// Extras, removals and the note, as both option texts show them.
void appendLooseTexts(const PosLine& line, QStringList& out) {
  for (const QString& extra : line.extras) out.push_back(QStringLiteral("+ ") + extra);
  for (const QString& gone : line.removed) out.push_back(QStringLiteral("NO ") + gone.toUpper());
  const QString note = line.note.trimmed();
  // The note is trimmed first, so one made only of blanks adds no text.
  if (!note.isEmpty()) out.push_back(QStringLiteral("✎ ") + note);
}

}  // namespace

// Extras and removals cost nothing here. An item at 8.50 eaten in and 7.00 taken away, with an
// option at 1.50 and 1.00, gives 10.00 or 8.00 by the serve mode.
double PosLine::unitPrice() const {
  double options = 0.0;
  for (const ChosenOption& o : selections) options += priceFor(o, eatIn);
  return (eatIn ? item.price : item.takeawayPrice) + options;
}

Json PosLine::wireOptions() const {
  Json out = Json::array();
  for (const ChosenOption& o : selections) out.push_back(optionEntry(o.group, o.value, priceFor(o, eatIn)));
  // Extras and removals go out at price 0, matching `unitPrice`, so the item's price plus the
  // entries' prices still adds up to the unit price.
  for (const QString& extra : extras) out.push_back(optionEntry(QStringLiteral("extra"), extra, 0));
  for (const QString& gone : removed) out.push_back(optionEntry(QStringLiteral("no"), gone, 0));
  const QString trimmed = note.trimmed();
  if (!trimmed.isEmpty()) out.push_back(optionEntry(QStringLiteral("note"), trimmed, 0));
  return out;
}

QStringList PosLine::displayOptions() const {
  QStringList out;
  // The "+ " marks an option that costs something in this serve mode; the same option may show
  // plain in the other.
  for (const ChosenOption& o : selections)
    out.push_back(priceFor(o, eatIn) > 0 ? QStringLiteral("+ ") + o.value : o.value);
  appendLooseTexts(*this, out);
  return out;
}

QStringList PosLine::billOptions(const QString& currency) const {
  QStringList out;
  for (const ChosenOption& o : selections) {
    const double price = priceFor(o, eatIn);
    // A price of 0.004 or less counts as free and shows the value alone, so a trace of
    // floating-point error is not listed as a charge.
    out.push_back(price > 0.004 ? o.value + QStringLiteral(" +") + format::money(price, currency) : o.value);
  }
  appendLooseTexts(*this, out);
  return out;
}

Json PosLine::toDraftJson() const {
  Json j = Json::object();
  j["id"] = jr::ss(item.id);
  j["qty"] = qty;
  j["seat"] = seat;
  j["eatIn"] = eatIn;
  j["note"] = jr::ss(note);
  Json gone = Json::array();
  for (const QString& r : removed) gone.push_back(jr::ss(r));
  j["removed"] = std::move(gone);
  Json added = Json::array();
  for (const QString& e : extras) added.push_back(jr::ss(e));
  j["extras"] = std::move(added);
  Json chosen = Json::array();
  for (const ChosenOption& o : selections) {
    Json s = Json::object();
    s["group"] = jr::ss(o.group);
    s["value"] = jr::ss(o.value);
    // Both prices are kept, so the restored line can still be priced in either serve mode.
    s["price"] = o.price;
    s["takeawayPrice"] = o.takeawayPrice;
    chosen.push_back(std::move(s));
  }
  j["selections"] = std::move(chosen);
  Json flagged = Json::array();
  for (const QString& a : allergens) flagged.push_back(jr::ss(a));
  j["allergens"] = std::move(flagged);
  if (madeUp()) {
    Json made = Json::object();
    made["name"] = jr::ss(item.name);
    made["price"] = item.price;
    made["takeawayPrice"] = item.takeawayPrice;
    made["station"] = jr::ss(item.station);
    j["custom"] = std::move(made);
  }
  return j;
}

// A line whose "custom" is absent or not an object is looked up on the menu by its id instead.
bool PosLine::keptWhole(const Json& json) {
  const Json* made = jr::field(json, "custom");
  return made && made->is_object();
}

std::optional<PosLine> PosLine::fromDraftJson(const Json& json, const QList<MenuItem>& activeItems) {
  std::optional<MenuItem> item;
  if (keptWhole(json)) {
    // A made-up item is all in the line: it never was on the menu.
    const Json& made = *jr::field(json, "custom");
    // The price is read first because it is also the fallback for the takeaway price: a draft with
    // only "price" 6 costs 6 both ways.
    const double price = jr::numberOr(made, {"price"}, 0);
    item = MenuItem::custom(jr::textOr(made, {"name"}), jr::textOr(made, {"station"}), price);
    item->takeawayPrice = jr::numberOr(made, {"takeawayPrice"}, price);
  } else {
    const QString id = jr::textOr(json, {"id"});
    for (const MenuItem& m : activeItems)
      if (m.id == id) {
        item = m;
        break;
      }
  }
  // An item missing from `activeItems` drops the whole line, with its options and note.
  if (!item) return std::nullopt;
  PosLine line{.item = *item};
  // A draft without a quantity comes back as one unit, and one without a seat as seat 0.
  line.qty = jr::clampToInt(static_cast<double>(jr::integerOr(json, {"qty"}, 1)));
  line.seat = jr::clampToInt(static_cast<double>(jr::integerOr(json, {"seat"}, 0)));
  const Json* eatIn = jr::field(json, "eatIn");
  // Only an explicit false makes a takeaway line; a missing value or one of another kind leaves it
  // eaten in.
  line.eatIn = !(eatIn && eatIn->is_boolean() && !eatIn->get<bool>());
  line.note = jr::textOr(json, {"note"});
  line.removed = tabs::textsOf(jr::list(json, {"removed"}));
  line.extras = tabs::textsOf(jr::list(json, {"extras"}));
  if (const Json* chosen = jr::list(json, {"selections"}))
    for (const Json& s : *chosen) {
      // An entry that is not an object is skipped, and the rest of the line still comes back.
      if (!s.is_object()) continue;
      line.selections.push_back(ChosenOption{jr::textOr(s, {"group"}), jr::textOr(s, {"value"}),
                                             jr::numberOr(s, {"price"}, 0), jr::numberOr(s, {"takeawayPrice"}, 0)});
    }
  // Drafts written before the allergens were kept have none.
  line.allergens = tabs::textsOf(jr::list(json, {"allergens"}));
  return line;
}

}  // namespace tavrin
