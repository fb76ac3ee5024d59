/*
 * Adds up what the kitchen still has to make, by name, and sorts the sums into groups for display.
 * The menu is first turned into lookup tables: item name to category, option group name to side
 * group, and group name to sort key. Each order line whose station is still open then adds its
 * quantity to its own name and to the side choices made on it. At the end the sums are gathered
 * per group, ordered within it and the groups put in order. A separate check tells whether a
 * declined option need not be shown, using the same refusal test as the sums.
 */
#include "core/domain/kitchen_summary.h"

#include "core/domain/saturating.h"

#include <QHash>
#include <algorithm>
#include <vector>
#include <limits>

namespace tavrin {

namespace kitchen_summary {

namespace {

const QString _other = QStringLiteral("OTHER");
const QString _kitchen = QStringLiteral("kitchen");

bool _open(const QString& status) {
  // Any status not named here, including one unknown to this code, takes the line out of the sums.
  return status == QLatin1String("received") || status == QLatin1String("accepted") ||
         status == QLatin1String("preparing");
}

bool _ascii(QStringView s) {
  for (QChar c : s)
    if (c.unicode() >= 0x80) return false;
  return true;
}

// Lower case as QString::toLower gives it, without the Unicode tables for the common all-ASCII text.
QString _lower(const QString& s) {
  if (!_ascii(s)) return s.toLower();
  // Looks for the first capital; without one the text itself is returned, sharing its data instead
  // of copying it.
  qsizetype i = 0;
  while (i < s.size() && !(s[i] >= QLatin1Char('A') && s[i] <= QLatin1Char('Z'))) ++i;
  if (i == s.size()) return s;
  QString out = s;
  // Taking the pointer once detaches the copy from `s` a single time, so the writes below cannot
  // reach the caller's text.
  QChar* d = out.data();
  for (; i < out.size(); ++i)
    if (d[i] >= QLatin1Char('A') && d[i] <= QLatin1Char('Z')) d[i] = QChar(d[i].unicode() + 32);
  return out;
}

// ASCII texts equal ignoring the case of A to Z.
bool _asciiEqualLower(QStringView a, QStringView b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    char16_t x = a[i].unicode(), y = b[i].unicode();
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

// One counted name: its quantity, the category of the order lines of that name, and the side group of the choices
// of that name.
struct SummaryEntry {
  QString name;
  std::int64_t qty = 0;
  bool isLine = false;
  QString lineCategory;
  bool isChoice = false;
  QString choiceGroup;
};

// A side group as found for an option group name written on an order line.
struct SummarySide {
  const QString* name = nullptr;  // null: not a side group
  bool keyed = false;             // its sort key has been settled
};

// Quantities come from the server as they are: a sum saturates instead of wrapping round.
std::int64_t _sum(std::int64_t a, std::int64_t b) { return saturatingAdd(a, b); }

// True when the choice declines its group: blank, "none", "no", or "no " and the group's own name,
// in any case. For the group "Sauce", "No sauce" is a refusal and "No onions" is not.
bool _refusal(const QString& group, const QString& value) {
  const QStringView v = QStringView(value).trimmed();
  if (v.isEmpty()) return true;
  const QStringView g = QStringView(group).trimmed();
  if (_ascii(v) && _ascii(g)) {
    if (_asciiEqualLower(v, u"none") || _asciiEqualLower(v, u"no")) return true;
    // The length test must come first: it guarantees the three characters that `first` and
    // `sliced` take. "No Sauce" has 8, which is 5 for "Sauce" plus 3.
    return v.size() == g.size() + 3 && _asciiEqualLower(v.first(3), u"no ") && _asciiEqualLower(v.sliced(3), g);
  }
  const QString lv = v.toString().toLower();
  if (lv == QLatin1String("none") || lv == QLatin1String("no")) return true;
  return lv == QStringLiteral("no ") + g.toString().toLower();
}

}  // namespace

bool quietOnThePass(const QString& group, const QString& value, const QList<MenuItem>& menuItems) {
  if (!_refusal(group, value)) return false;
  const QString wanted = group.trimmed().toLower();
  for (const MenuItem& item : menuItems) {
    for (const OptionGroup& g : item.options) {
      // The first group of that name on the menu decides, even if a later item has one of another
      // kind. Size groups count here, though they are no side groups in `stillToMake`.
      if (g.name.trimmed().toLower() == wanted) return g.isMeal() || g.isMealDrink() || g.isSidePot() || g.isSize();
    }
  }
  return false;
}

QList<SummaryGroup> stillToMake(const QList<Order>& orders, const QList<Category>& categories,
                                const QList<MenuItem>& menuItems) {
  QHash<QString, const Category*> categoryById;
  categoryById.reserve(categories.size());
  // The table points into `categories`, which must stay unchanged during the call. Of two
  // categories with one id, the later counts.
  for (const Category& c : categories) categoryById.insert(c.id, &c);

  QHash<QString, std::int64_t> sortKey;
  sortKey.insert(QString(), kOtherKey);
  QHash<QString, QString> itemCategory;  // lower-cased item name → category name
  QHash<QString, QString> sideGroups;    // lower-cased group name → group name
  itemCategory.reserve(menuItems.size());
  const Category* lastKeyed = nullptr;
  for (const MenuItem& item : menuItems) {
    const Category* c = categoryById.value(item.categoryId);
    // An item whose category is unknown gets no entry, so its order lines fall under "OTHER".
    if (!c) continue;
    itemCategory.insert(_lower(item.name), c->name);
    // A later item of the same category would write the same key again.
    if (c != lastKeyed) sortKey.insert(c->name, c->sortOrder);
    lastKeyed = c;
  }
  for (const MenuItem& item : menuItems) {
    for (const OptionGroup& g : item.options) {
      // Names differing only in case share one entry, and the spelling met last becomes the
      // heading.
      if (g.isMeal() || g.isMealDrink() || g.isSidePot()) sideGroups.insert(_lower(g.name), g.name);
    }
  }

  std::vector<SummaryEntry> entries;               // in the order each name was first counted
  QHash<QString, std::size_t> entryIndex;
  // The returned reference holds only until the next call, since adding an entry may move the
  // whole vector. Names are matched exactly, so "Coke" and "coke" are counted apart.
  auto entryFor = [&](const QString& name) -> SummaryEntry& {
    auto it = entryIndex.constFind(name);
    if (it != entryIndex.cend()) return entries[*it];
    entryIndex.insert(name, entries.size());
    SummaryEntry fresh;
    fresh.name = name;
    entries.push_back(std::move(fresh));
    return entries.back();
  };
  // Saves lowering the same group name for each line. The pointers kept here lead into
  // `sideGroups`, which must not change from this point on.
  QHash<QString, SummarySide> sideFor;  // option group name as written → its side group

  QList<StationRow> rows;
  for (const Order& order : orders) {
    rows = stationRows(order);
    for (const OrderItem& line : order.items) {
      const QString& station = line.station.isEmpty() ? _kitchen : line.station;
      // The order's own status applies unless a row for the line's station has one, so one station
      // can be finished while another still counts.
      const QString* status = &order.status;
      for (const StationRow& row : rows) {
        if (row.station == station) {
          status = &row.status;
          break;
        }
      }
      if (!_open(*status)) continue;

      SummaryEntry& e = entryFor(line.name);
      e.qty = _sum(e.qty, line.quantity);
      // Looked up at the first line of this name only; the name may already have an entry as a
      // choice.
      if (!e.isLine) {
        e.isLine = true;
        e.lineCategory = itemCategory.value(_lower(line.name), _other);
      }

      for (const OptionPair& pair : line.optionPairs) {
        auto found = sideFor.find(pair.group);
        if (found == sideFor.end()) {
          SummarySide fresh;
          auto known = sideGroups.constFind(_lower(pair.group));
          if (known != sideGroups.cend()) fresh.name = &*known;
          found = sideFor.insert(pair.group, fresh);
        }
        SummarySide& side = *found;
        if (!side.name) continue;
        if (_refusal(pair.group, pair.value)) continue;
        SummaryEntry& choice = entryFor(pair.value);
        // A choice is needed once per piece: a line of 3 with "Coke" adds 3 to "Coke". From here
        // on `e` may dangle and must not be used.
        choice.qty = _sum(choice.qty, line.quantity);
        choice.isChoice = true;
        choice.choiceGroup = *side.name;
        if (!side.keyed) {
          // A category of the same name keeps its own place; the side group key is only for names
          // without one.
          if (!sortKey.contains(*side.name)) sortKey.insert(*side.name, kSideGroupKey);
          side.keyed = true;
        }
      }
    }
  }

  QList<SummaryGroup> groups;
  QHash<QString, qsizetype> groupIndex;
  for (SummaryEntry& e : entries) {
    // A name both ordered as a line and picked as a choice has one sum, shown under the line's
    // category: 2 lines and 1 choice of "Fries" give 3 there.
    const QString& category = e.isLine ? e.lineCategory : e.isChoice ? e.choiceGroup : _other;
    auto at = groupIndex.constFind(category);
    if (at == groupIndex.cend()) {
      at = groupIndex.insert(category, groups.size());
      groups.append(SummaryGroup{category, {}, 0});
    }
    groups[*at].lines.append(SummaryLine{std::move(e.name), e.qty});
  }

  for (SummaryGroup& g : groups) {
    std::sort(g.lines.begin(), g.lines.end(), [](const SummaryLine& a, const SummaryLine& b) {
      // Largest quantity first, with the name as tie-break so that equal sums do not swap places
      // between calls.
      if (a.qty != b.qty) return a.qty > b.qty;
      return a.name < b.name;
    });
    for (const SummaryLine& l : g.lines) g.total = _sum(g.total, l.qty);
  }
  // Sorts pairs of key and index, leaving the groups in place until their final order is known.
  QList<std::pair<std::int64_t, qsizetype>> order;
  order.reserve(groups.size());
  for (qsizetype i = 0; i < groups.size(); ++i) order.append({sortKey.value(groups[i].category, kOtherKey), i});
  std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    // Side groups given the shared key, and categories with equal sort order, fall back to their
    // names.
    return groups[a.second].category < groups[b.second].category;
  });
  QList<SummaryGroup> sorted;
  sorted.reserve(groups.size());
  // Each index occurs once, so no group is moved from twice.
  for (const auto& [key, i] : order) sorted.append(std::move(groups[i]));
  return sorted;
}

}  // namespace kitchen_summary

}  // namespace tavrin
