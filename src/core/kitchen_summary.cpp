/*
 * Counts what the kitchen still has to make across the orders and groups it by menu category.
 * `stillToMake` builds lookups from the menu, walks the order lines whose station is not finished,
 * then sorts the counts into groups. `KitchenSummaryState` holds the last orders and menu it was
 * given and recomputes the whole summary when either is replaced, so they may arrive in either
 * order. Its JSON setters leave the held data alone when the text as a whole has the wrong shape.
 */
#include "core/kitchen_summary.h"

#include "core/dev_log.h"

#include <QHash>
#include <algorithm>
#include <limits>

namespace tavrin {

namespace kitchen_summary {

namespace {

const QString _other = QStringLiteral("OTHER");
// Must equal the name `stationRows` gives a line without a station, because the rows are looked up
// by it.
const QString _kitchen = QStringLiteral("kitchen");

// Any other word, known or not, counts as finished, and its lines drop out of the summary.
bool _open(const QString& status) {
  return status == QLatin1String("received") || status == QLatin1String("accepted") ||
         status == QLatin1String("preparing");
}

// Counts by name, in the order each name was first counted.
struct _Counts {
  // Holds each key of `qty` once, since a QHash iterates in no dependable order.
  QList<QString> names;
  QHash<QString, std::int64_t> qty;

  void add(const QString& name, std::int64_t n) {
    auto it = qty.find(name);
    if (it == qty.end()) {
      names.append(name);
      qty.insert(name, n);
    } else {
      *it += n;
    }
  }
};

}  // namespace

// Whether the value turns the choice down: in a group "Drink", "No Drink" is a refusal but "No
// Ice" is not.
bool _refusal(const QString& group, const QString& value) {
  const QString v = value.trimmed().toLower();
  if (v.isEmpty() || v == QLatin1String("none") || v == QLatin1String("no")) return true;
  return v == QStringLiteral("no ") + group.trimmed().toLower();
}

// True only for a refusal in a meal, meal drink, side pot or size group. The first menu group of
// that name decides; a group the menu does not have gives false.
bool quietOnThePass(const QString& group, const QString& value, const QList<MenuItem>& menuItems) {
  if (!_refusal(group, value)) return false;
  const QString wanted = group.trimmed().toLower();
  for (const MenuItem& item : menuItems) {
    for (const OptionGroup& g : item.options) {
      if (g.name.trimmed().toLower() == wanted) return g.isMeal() || g.isMealDrink() || g.isSidePot() || g.isSize();
    }
  }
  return false;
}

QList<SummaryGroup> stillToMake(const QList<Order>& orders, const QList<Category>& categories,
                                const QList<MenuItem>& menuItems) {
  QHash<QString, const Category*> categoryById;
  categoryById.reserve(categories.size());
  for (const Category& c : categories) categoryById.insert(c.id, &c);

  QHash<QString, std::int64_t> sortKey;
  sortKey.insert(QString(), kOtherKey);
  QHash<QString, QString> itemCategory;  // lower-cased item name → category name
  QHash<QString, QString> sideGroups;    // lower-cased group name → group name
  itemCategory.reserve(menuItems.size());
  for (const MenuItem& item : menuItems) {
    // An item whose category is not in the list gets no entry here, so its order lines end up
    // under "OTHER".
    if (const Category* c = categoryById.value(item.categoryId)) {
      itemCategory.insert(item.name.toLower(), c->name);
      sortKey.insert(c->name, c->sortOrder);
    }
  }
  for (const MenuItem& item : menuItems) {
    for (const OptionGroup& g : item.options) {
      if (g.isMeal() || g.isMealDrink() || g.isSidePot()) sideGroups.insert(g.name.toLower(), g.name);
    }
  }

  _Counts counts;
  QHash<QString, QString> lineCategory;  // line name → category name or "OTHER"
  QHash<QString, QString> choiceGroup;   // chosen value → side group name
  QHash<QString, QString> stationState;
  for (const Order& order : orders) {
    stationState.clear();
    for (const StationRow& row : stationRows(order)) stationState.insert(row.station, row.status);
    for (const OrderItem& line : order.items) {
      const QString& station = line.station.isEmpty() ? _kitchen : line.station;
      auto state = stationState.constFind(station);
      // Lines at station "none" have no row, so the order's own status decides for them.
      const QString& status = state != stationState.cend() ? *state : order.status;
      if (!_open(status)) continue;

      counts.add(line.name, line.quantity);
      lineCategory.insert(line.name, itemCategory.value(line.name.toLower(), _other));

      for (const OptionPair& pair : line.optionPairs) {
        auto side = sideGroups.constFind(pair.group.toLower());
        if (side == sideGroups.cend()) continue;
        if (_refusal(pair.group, pair.value)) continue;
        // A side is made once per item: a line of quantity 2 with the side "Fries" adds 2 to its
        // own name and 2 to "Fries".
        counts.add(pair.value, line.quantity);
        choiceGroup.insert(pair.value, *side);
        // A menu category with the same name as the group keeps its own sort order.
        if (!sortKey.contains(*side)) sortKey.insert(*side, kSideGroupKey);
      }
    }
  }

  QList<SummaryGroup> groups;
  QHash<QString, qsizetype> groupIndex;
  for (const QString& name : counts.names) {
    QString category = lineCategory.value(name);
    // A name counted both as a line and as a side has one joint quantity and goes under the line's
    // category.
    if (!lineCategory.contains(name)) category = choiceGroup.value(name, _other);
    auto at = groupIndex.constFind(category);
    qsizetype index;
    if (at == groupIndex.cend()) {
      index = groups.size();
      groupIndex.insert(category, index);
      groups.append(SummaryGroup{category, {}, 0});
    } else {
      index = *at;
    }
    groups[index].lines.append(SummaryLine{name, counts.qty.value(name)});
  }

  for (SummaryGroup& g : groups) {
    // The name breaks ties, so equal quantities do not swap places between rebuilds.
    std::sort(g.lines.begin(), g.lines.end(), [](const SummaryLine& a, const SummaryLine& b) {
      if (a.qty != b.qty) return a.qty > b.qty;
      return a.name < b.name;
    });
    for (const SummaryLine& l : g.lines) g.total += l.qty;
  }
  std::sort(groups.begin(), groups.end(), [&](const SummaryGroup& a, const SummaryGroup& b) {
    // "OTHER" falls back to `kOtherKey` here unless the menu has a category of that name.
    const std::int64_t ka = sortKey.value(a.category, kOtherKey);
    const std::int64_t kb = sortKey.value(b.category, kOtherKey);
    if (ka != kb) return ka < kb;
    return a.category < b.category;
  });
  return groups;
}

}  // namespace kitchen_summary

namespace {

// Stops at the ends of int instead of narrowing: 3000000000 becomes 2147483647.
int _clampInt(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

KitchenSummaryState::KitchenSummaryState(QObject* parent) : QObject(parent) {}

void KitchenSummaryState::setOrders(QList<Order> orders) {
  orders_ = std::move(orders);
  rebuild();
}

void KitchenSummaryState::setMenu(QList<Category> categories, QList<MenuItem> items) {
  categories_ = std::move(categories);
  items_ = std::move(items);
  rebuild();
}

// False means the text is not a JSON list. An empty list is valid and clears the orders.
bool KitchenSummaryState::setOrdersJson(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  // The view points into `utf8`, which therefore has to stay alive through the parse.
  auto list = jr::parse(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
  if (!list || !list->is_array()) return false;
  QList<Order> orders;
  for (const Json& m : *list) {
    // Caught per record, so one unreadable order is logged and left out while the others still
    // count.
    try {
      orders.append(Order::fromJson(m));
    } catch (const std::exception& e) {
      DevLog::add(QStringLiteral("orders"), QStringLiteral("An order could not be read for the kitchen summary."),
                  QString::fromUtf8(e.what()), LogLevel::warn);
    }
  }
  setOrders(std::move(orders));
  return true;
}

bool KitchenSummaryState::setMenuJson(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  auto menu = jr::parse(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
  if (!menu || !menu->is_object()) return false;
  QList<Category> categories;
  QList<MenuItem> items;
  // A key that is missing or not a list leaves `out` empty, so the new menu then replaces the held
  // one without those records.
  auto readAll = [](const Json& m, const char* key, auto& out, auto read) {
    const Json* l = jr::field(m, key);
    if (!l || !l->is_array()) return;
    for (const Json& e : *l) {
      try {
        out.append(read(e));
      } catch (const std::exception& ex) {
        DevLog::add(QStringLiteral("menu"), QStringLiteral("A menu record could not be read for the kitchen summary."),
                    QString::fromUtf8(ex.what()), LogLevel::warn);
      }
    }
  };
  readAll(*menu, "categories", categories, [](const Json& e) { return Category::fromJson(e); });
  readAll(*menu, "items", items, [](const Json& e) { return MenuItem::fromJson(e); });
  // Both lists go in together, so listeners see one change and never new categories with old
  // items.
  setMenu(std::move(categories), std::move(items));
  return true;
}

void KitchenSummaryState::rebuild() {
  groups_ = kitchen_summary::stillToMake(orders_, categories_, items_);
  groupsVariant_.clear();
  std::int64_t total = 0;
  for (const auto& g : groups_) {
    QVariantList lines;
    for (const auto& l : g.lines) {
      lines.append(QVariantMap{{QStringLiteral("name"), l.name}, {QStringLiteral("qty"), _clampInt(l.qty)}});
    }
    groupsVariant_.append(QVariantMap{{QStringLiteral("category"), g.category},
                                      {QStringLiteral("lines"), lines},
                                      {QStringLiteral("total"), _clampInt(g.total)}});
    // Adds the full group totals, not the clamped ones, and clamps once at the end.
    total += g.total;
  }
  total_ = _clampInt(total);
  // Emitted last, so a listener that reads back at once finds the groups and the total already in
  // step.
  Q_EMIT changed();
}

}  // namespace tavrin
