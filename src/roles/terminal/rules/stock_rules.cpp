// The stock screen's extras, sections and rows.
#include "roles/terminal/rules/stock_rules.h"

#include "core/domain/format.h"

#include <algorithm>

namespace tavrin::stock {

namespace {

// One distinct extra while the menu is being gathered. `value` points into the caller's items, so
// a Kept must not outlive them.
struct Kept {
  QString key;
  const OptionValue* value;
};

bool hasPicture(const OptionValue& v) { return v.image && !v.image->isEmpty(); }

int itemsOff(const StockMenu& menu) {
  return int(std::count_if(menu.items.begin(), menu.items.end(),
                           [&](const MenuItem& i) { return menu.offSale.contains(i.id); }));
}

int extrasOff(const std::vector<Extra>& all, const QHash<QString, bool>& pending) {
  return int(std::count_if(all.begin(), all.end(), [&](const Extra& e) { return extraOff(e, pending); }));
}

}  // namespace

// Merges option values that differ only in case or outer spaces. `at` maps each key to its index
// in `kept`, which holds only until the sort, so the sort has to wait until gathering is done.
std::vector<Extra> extras(const QList<MenuItem>& items) {
  std::vector<Kept> kept;
  QHash<QString, std::size_t> at;
  for (const MenuItem& item : items)
    for (const OptionGroup& group : item.options)
      for (const OptionValue& value : group.values) {
        const QString key = value.value.trimmed().toLower();
        if (key.isEmpty()) continue;
        const auto it = at.constFind(key);
        if (it == at.constEnd()) {
          at.insert(key, kept.size());
          kept.push_back({key, &value});
        } else if (!hasPicture(*kept[*it].value) && hasPicture(value)) {
          // A later value with a picture replaces one without, and its spelling and availability
          // come along. "Cheese" without a picture followed by "cheese" with one gives a single
          // extra named "cheese".
          kept[*it].value = &value;
        }
      }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Kept& a, const Kept& b) { return a.value->value.toLower() < b.value->value.toLower(); });
  std::vector<Extra> out;
  out.reserve(kept.size());
  for (const Kept& k : kept) out.push_back({k.value->value, k.value->available});
  return out;
}

// A pending entry, where true means off, overrides the menu's own state. It is looked up by the
// exact name that extras() gave, not by the lowered key.
bool extraOff(const Extra& extra, const QHash<QString, bool>& pending) {
  const auto it = pending.constFind(extra.name);
  if (it != pending.constEnd()) return *it;
  return !extra.available;
}

int offTotal(const StockMenu& menu, const QHash<QString, bool>& pending) {
  return itemsOff(menu) + extrasOff(extras(menu.items), pending);
}

// Something off sale counts under "Off sale" and again in its own section, so the counts must not
// be added up. Categories without items are left out, and without itemsIn there are none at all.
std::vector<Section> sections(const StockMenu& menu, const QHash<QString, bool>& pending) {
  const int extraCount = extrasOff(extras(menu.items), pending);
  std::vector<Section> out;
  out.push_back({QStringLiteral("off"), QStringLiteral("Off sale"), itemsOff(menu) + extraCount});
  out.push_back({QStringLiteral("extras"), QStringLiteral("Extras"), extraCount});
  if (!menu.inactive.isEmpty()) out.push_back({QStringLiteral("panel"), QStringLiteral("Off in the panel"), 0});
  for (const Category& c : menu.categories) {
    const QList<MenuItem> page = menu.itemsIn ? menu.itemsIn(c.id) : QList<MenuItem>{};
    if (page.isEmpty()) continue;
    const int off = int(std::count_if(page.begin(), page.end(),
                                      [&](const MenuItem& i) { return menu.offSale.contains(i.id); }));
    out.push_back({c.id, c.name, off});
  }
  return out;
}

// The fallback is a key that sections() puts in every list, so a section that has vanished leads
// to one that exists.
QString validSection(const std::vector<Section>& all, const QString& key) {
  for (const Section& s : all)
    if (s.key == key) return key;
  return QStringLiteral("off");
}

std::vector<Row> rows(const StockMenu& menu, const QHash<QString, bool>& pending, const std::vector<Section>& all,
                      const QString& section) {
  std::vector<Row> out;
  const std::vector<Extra> every = extras(menu.items);
  auto extraRow = [&](const Extra& e) {
    const bool off = extraOff(e, pending);
    return Row{e.name, QStringLiteral("Extra"), off, RowTap{RowTap::Kind::extra, e.name, off}};
  };
  if (section == QLatin1String("off")) {
    for (const Extra& e : every)
      if (extraOff(e, pending)) out.push_back(extraRow(e));
    for (const MenuItem& i : menu.items) {
      if (!menu.offSale.contains(i.id)) continue;
      QString sub;
      // `all` supplies the category name, so it should come from sections() for the same menu; an
      // item whose category is not listed there keeps an empty second line.
      for (const Section& s : all)
        if (s.key == i.categoryId) sub = s.name;
      out.push_back(Row{i.name, sub, true, RowTap{RowTap::Kind::item, i.id, true}});
    }
  } else if (section == QLatin1String("panel")) {
    // These rows get a default RowTap, with no item or extra named in it.
    for (const MenuItem& i : menu.inactive) out.push_back(Row{i.name, QStringLiteral("off in the panel"), true, {}});
  } else if (section == QLatin1String("extras")) {
    for (const Extra& e : every) out.push_back(extraRow(e));
  } else if (menu.itemsIn) {
    // Reached only after the three fixed keys have been ruled out, so `section` is taken as a
    // category id here.
    for (const MenuItem& i : menu.itemsIn(section)) {
      const bool off = menu.offSale.contains(i.id);
      out.push_back(Row{i.name, format::money(i.price, menu.currency), off, RowTap{RowTap::Kind::item, i.id, off}});
    }
  }
  return out;
}

}  // namespace tavrin::stock
