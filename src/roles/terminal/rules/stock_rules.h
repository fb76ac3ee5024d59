#pragma once
// The stock screen's lists: the extras (option values offered with products, one per name), the sections on the
// left with their counts, and the rows of a section. Products and extras are only on or off.

#include "core/domain/menu.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

namespace tavrin::stock {

// One extra: the option value kept for its name.
struct Extra {
  QString name;
  bool available = true;
};
// Every option value of every item, one per trimmed lower-case name (the first, or a later one with a picture when
// the first has none), sorted by lower-case name.
std::vector<Extra> extras(const QList<MenuItem>& items);
// An extra is off when a change on its way says so, else when the menu marks it unavailable.
bool extraOff(const Extra& extra, const QHash<QString, bool>& pending);

struct Section {
  QString key;
  QString name;
  int off = 0;
  bool operator==(const Section&) const = default;
};

// What a row switches when tapped.
struct RowTap {
  enum class Kind { none, item, extra };
  Kind kind = Kind::none;
  QString target;  // the item's id, or the extra's name
  bool available = false;  // the state a tap asks for
};

struct Row {
  QString name;
  QString sub;
  bool off = false;
  RowTap tap;
};

// What the lists are made from.
struct StockMenu {
  QList<Category> categories;   // the till's, in order
  QList<MenuItem> items;        // the active items, in order
  QList<MenuItem> inactive;     // the items the menu marks inactive
  QSet<QString> offSale;
  QString currency;
  // A category's items as the menu pages them.
  std::function<QList<MenuItem>(const QString& categoryId)> itemsIn;
};

std::vector<Section> sections(const StockMenu& menu, const QHash<QString, bool>& pending);
// The section's key, or "off" when no section has it any more.
QString validSection(const std::vector<Section>& all, const QString& key);
std::vector<Row> rows(const StockMenu& menu, const QHash<QString, bool>& pending, const std::vector<Section>& all,
                      const QString& section);
// Items off sale plus extras off.
int offTotal(const StockMenu& menu, const QHash<QString, bool>& pending);

}  // namespace tavrin::stock
