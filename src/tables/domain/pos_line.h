#pragma once
// One line of a till ticket: a menu item with its quantity, the options chosen for it, the included items taken
// off, the extras and note added, the seat it belongs to, whether it is eaten in, and the allergens flagged on it.
// The register builds and edits lines; the table store sends them as rounds, counter sales and takeaways, parks
// them and keeps them as drafts; the checkout and the customer display price and list them.
//
// Lines are made as aggregates: `PosLine{.item = item, .eatIn = true, .seat = 2}`; only `qty` changes afterwards.

#include "core/domain/json.h"
#include "core/domain/menu.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrin {

// An option chosen in the option picker.
struct ChosenOption {
  QString group;
  QString value;
  double price = 0;          // eaten in
  double takeawayPrice = 0;  // taken away
  bool operator==(const ChosenOption&) const = default;
};

struct PosLine {
  MenuItem item;
  int qty = 1;
  QList<ChosenOption> selections{};
  QStringList removed{};
  int seat = 0;  // 0: shared or not seated
  bool eatIn = true;
  QStringList extras{};
  QString note{};
  QStringList allergens{};

  // One unit: the item's price for the serve mode plus each chosen option's price for it. Not rounded.
  double unitPrice() const;
  double lineTotal() const { return unitPrice() * qty; }
  // The "selectedOptions" of an order item: chosen options, extras ("extra"), removals ("no") and the trimmed note
  // ("note"), each {"optionName", "value", "price"}.
  Json wireOptions() const;
  // What a kitchen ticket printed here shows under the line.
  QStringList displayOptions() const;
  // What the checkout and the customer display show under the line; option prices in `currency`.
  QStringList billOptions(const QString& currency = QStringLiteral("GBP")) const;
  // Whether the line's item was made up at the till (a custom item) rather than taken from the menu.
  bool madeUp() const { return item.id == QLatin1String("custom"); }
  // The line as the drafts keep it: "id", "qty", "seat", "eatIn", "note", "removed", "extras", "selections",
  // "allergens", and for a made-up item "custom" ({"name", "price", "takeawayPrice", "station"}), so that it comes
  // back whole without the menu.
  Json toDraftJson() const;
  // A kept line back: a made-up item from what was kept of it, else against the menu's active items; none when its
  // item is no longer offered. Throws JsonError for a key of the wrong kind.
  static std::optional<PosLine> fromDraftJson(const Json& json, const QList<MenuItem>& activeItems);
  // Whether a kept line can come back without the menu (its made-up item was kept whole).
  static bool keptWhole(const Json& json);
};

}  // namespace tavrin
