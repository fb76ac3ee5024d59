/*
 * Works out what an item's option sheet shows, accepts and charges, from a menu item and a
 * SheetState. openNew and openLine build the state, the tap functions (toggle, noneAnswer, bump,
 * chooseTile and their kin) change it in place, and the queries derive visibility, order,
 * completeness and price from it afresh on each call. Picks, extras and answers are stored by
 * position in item.options and in a group's values, so a state fits only the menu item it was
 * built from. Size and meal questions are answered through tiles and tracked by their own flags;
 * the other groups are walked in menu order. selections finally turns the state into option lines,
 * and unitPrice adds them up.
 */
#include "roles/kiosk/screens/item_sheet.h"

#include "core/domain/option_pricing.h"
#include "roles/kiosk/rules/max_portion.h"
#include "roles/kiosk/screens/screen_rules.h"

#include <QRegularExpression>

#include <algorithm>

namespace tavrin::kiosk_screens {

namespace {

bool inRange(const MenuItem& item, int i) { return i >= 0 && i < item.options.size(); }

// value(i) gives an empty list for a group without an entry, so reading does not add one to
// picked.
int pickedCount(const SheetState& s, int i) { return int(s.picked.value(i).size()); }

bool isPicked(const SheetState& s, int i, int v) { return s.picked.value(i).contains(v); }

// The first meal group that has a value to offer: a meal question without values cannot be answered, so it is
// not asked.
int mealGroupOf(const MenuItem& item) {
  for (int i = 0; i < item.options.size(); ++i)
    if (item.options[i].isMeal() && !item.options[i].values.isEmpty()) return i;
  return -1;
}

// Editing through picked[i] inserts an empty list for a new group; the functions that do so finish
// with this, so a group without picks has no entry.
void dropEmpty(SheetState& s, int i) {
  if (s.picked.contains(i) && s.picked[i].isEmpty()) s.picked.remove(i);
}

// extrasOrder lists the groups that have extras, in the order they first got one, so both must be
// cleared together.
void dropExtras(SheetState& s, int i) {
  s.extras.remove(i);
  s.extrasOrder.removeAll(i);
}

int valueNamed(const OptionGroup& g, const QString& text) {
  for (int v = 0; v < g.values.size(); ++v)
    if (g.values[v].value == text) return v;
  return -1;
}

// How many picks a group can demand: its minimum (at least one when required), but never more than its maximum or
// than the values that can be picked, so that a group of a broken menu (no values, all sold out, a minimum above
// the maximum) does not keep the sheet from adding.
int needed(const OptionGroup& g) {
  const int open = int(std::count_if(g.values.begin(), g.values.end(), [](const OptionValue& v) { return v.available; }));
  std::int64_t n = g.required ? std::max<std::int64_t>(g.minChoices, 1) : g.minChoices;
  if (g.maxChoices > 0) n = std::min(n, g.maxChoices);
  // With minChoices 3, maxChoices 2 and one available value, n goes from 3 to 2 and ends at 1.
  return int(std::clamp<std::int64_t>(n, 0, open));
}

// The takeaway price stands on its own: it replaces the eat-in price and is not added to it.
double priceFor(const OptionValue& v, bool eatIn) { return eatIn ? v.price : v.takeawayPrice; }

QString norm(const QString& t) { return t.trimmed().toLower(); }

// Where to go after a single answer or a none answer: the tile question still open, else the last revealed group.
TapResult afterAnswer(const MenuItem& item, const SheetState& s, bool revealedGrew, int shown) {
  TapResult r;
  r.changed = true;
  if (awaitingTiles(item, s)) {
    // Size comes before meal when both are open, the same order in which missing reports them.
    r.scroll = (hasSizeRow(item) && !s.sizeAnswered) ? Scroll::sizeRow : Scroll::mealRow;
  } else if (revealedGrew && shown > 0) {
    r.scroll = Scroll::group;
    // shown is a count of leading groups, so the last revealed one sits at shown - 1.
    r.group = shown - 1;
  }
  return r;
}

}  // namespace

// --- opening -----------------------------------------------------------------------------------------------------

SheetState openNew(const MenuItem& item) {
  SheetState s;
  for (int i = 0; i < item.options.size(); ++i) {
    const OptionGroup& g = item.options[i];
    // A defaultAll group starts with its values picked but is not marked touched, unlike a group
    // with a single default.
    if (g.defaultAll) {
      QList<int> all;
      for (int v = 0; v < g.values.size(); ++v) all.append(v);
      if (!all.isEmpty()) s.picked[i] = all;
    } else if (!g.defaultValue.isEmpty()) {
      const int v = valueNamed(g, g.defaultValue);
      // A default that names no value of the group leaves the group unanswered.
      if (v < 0) continue;
      s.picked[i] = {v};
      s.touched.insert(i);
      if (g.isSize()) s.sizeAnswered = true;
      if (g.isMeal()) s.mealAnswered = true;
    }
  }
  // This needs a second pass: the meal group may stand after the groups that depend on it, so its
  // default answer is known only once the first loop has ended. Defaults of groups that are not
  // askable under that answer are taken back.
  const bool taken = hasMealRow(item) ? s.mealAnswered : true;
  for (int i = 0; i < item.options.size(); ++i) {
    if (item.options[i].askable(taken)) continue;
    s.picked.remove(i);
    s.touched.remove(i);
  }
  return s;
}

SheetState openLine(const MenuItem& item, int quantity, const QList<kiosk::SelectedOption>& options) {
  SheetState s;
  s.qty = std::max(1, quantity);
  // Marks the stored options already matched, so that one option cannot fill two groups that share
  // a value name.
  QList<bool> used(options.size(), false);
  // Matches on group name and value go first; the second pass places what is left by value alone.
  // With "Cola" offered in both "Drink 1" and "Drink 2", an option stored under "Drink 2"
  // therefore lands there and not in the first group that has a "Cola".
  for (const bool byName : {true, false}) {
    for (int i = 0; i < item.options.size(); ++i) {
      const OptionGroup& g = item.options[i];
      for (int v = 0; v < g.values.size(); ++v) {
        for (int o = 0; o < options.size(); ++o) {
          if (used[o]) continue;
          if (options[o].value != g.values[v].value) continue;
          if (byName && options[o].optionName != g.name) continue;
          used[o] = true;
          if (!s.picked[i].contains(v)) s.picked[i].append(v);
          break;
        }
      }
      dropEmpty(s, i);
    }
  }
  for (int i = 0; i < item.options.size(); ++i) {
    s.touched.insert(i);
    // An optional group without picks is taken as refused. Being in declined, it does not hold up
    // blocking even if it has a minimum, and selections lists its refusal again.
    if (pickedCount(s, i) == 0 && !item.options[i].required) s.declined.insert(i);
  }
  // The flags are set only for rows that exist, which is enough for awaitingTiles to find nothing
  // open on a reopened line.
  s.sizeAnswered = hasSizeRow(item);
  s.mealAnswered = hasMealRow(item);
  return s;
}

// --- classes of groups -------------------------------------------------------------------------------------------

bool handledByTiles(const OptionGroup& g) { return g.isMeal() || g.isSize(); }

bool hasSizeRow(const MenuItem& item) { return sizeGroupOf(item) >= 0; }

bool hasMealRow(const MenuItem& item) { return mealGroupOf(item) >= 0; }

// Value 0 of the meal group is the yes. An item without a meal question counts as taken, so its
// meal drink groups are not hidden; mealChosen, in contrast, is false when there is no such group.
bool mealTaken(const MenuItem& item, const SheetState& s) {
  const int m = mealGroupOf(item);
  return m < 0 || isPicked(s, m, 0);
}

bool hidden(const MenuItem& item, const SheetState& s, int i) {
  // An index outside the menu item counts as hidden, so the lookup below stays in range.
  if (!inRange(item, i)) return true;
  const OptionGroup& g = item.options[i];
  return handledByTiles(g) || (g.isMealDrink() && !mealTaken(item, s));
}

// These are the groups that sections puts ahead of the tiles and that hold the tiles back until
// answered.
bool mustChoose(const OptionGroup& g) { return g.required && !g.defaultAll && g.single(); }

// Wider than mustChoose: optional single groups, required multiple-choice groups and defaultAll
// groups count as well.
bool answerable(const OptionGroup& g) { return g.single() || g.required || g.defaultAll; }

// A touched group stays answered after its last pick is removed, so unpicking does not close the
// walk behind it again.
bool answered(const SheetState& s, int i) { return pickedCount(s, i) > 0 || s.touched.contains(i); }

QList<int> asked(const MenuItem& item, const SheetState& s) {
  QList<int> out;
  for (int i = 0; i < item.options.size(); ++i)
    if (!hidden(item, s, i)) out.append(i);
  return out;
}

bool awaitingTiles(const MenuItem& item, const SheetState& s) {
  return (hasSizeRow(item) && !s.sizeAnswered) || (hasMealRow(item) && !s.mealAnswered);
}

bool beforeTilesDone(const MenuItem& item, const SheetState& s) {
  for (int i = 0; i < item.options.size(); ++i) {
    const OptionGroup& g = item.options[i];
    // Meal drinks are left out because the meal tile itself brings them up: if they counted,
    // taking the meal would make the tiles vanish until a drink was picked.
    if (!mustChoose(g) || hidden(item, s, i) || g.isMealDrink()) continue;
    if (!answered(s, i)) return false;
  }
  return true;
}

// --- walk, completeness, progress --------------------------------------------------------------------------------

int revealed(const MenuItem& item, const SheetState& s) {
  // The result counts groups from the start of item.options, hidden ones included, so callers
  // compare it with an index and not with a position in asked.
  return revealedCount([&](int i) { return answerable(item.options[i]); }, int(item.options.size()),
                       [&](int i) { return hidden(item, s, i); }, [&](int i) { return answered(s, i); });
}

int blocking(const MenuItem& item, const SheetState& s) {
  const bool taken = mealTaken(item, s);
  for (int i = 0; i < item.options.size(); ++i) {
    const OptionGroup& g = item.options[i];
    if (handledByTiles(g)) continue;
    if (g.isMealDrink() && !taken) continue;
    // A declined group passes whatever its minimum. Otherwise a group that needs 2 and has 1 pick
    // blocks, while an optional one without a minimum needs 0 and lets the sheet through.
    if (!s.declined.contains(i) && pickedCount(s, i) < needed(g)) return i;
  }
  return -1;
}

bool valid(const MenuItem& item, const SheetState& s) {
  return !awaitingTiles(item, s) && blocking(item, s) < 0;
}

// Stricter than blocking: an optional group with no picks also stops here until it is collapsed,
// and declined is not consulted. It guides the progress and the scrolling, not whether the item
// can be added.
int firstUnanswered(const MenuItem& item, const SheetState& s) {
  for (int i : asked(item, s)) {
    const OptionGroup& g = item.options[i];
    const int n = pickedCount(s, i);
    // needed is 0 when all values are sold out; raising it to 1 keeps such a demanding group
    // listed as unanswered although blocking lets it pass.
    const bool needs = (g.required || g.minChoices > 0) && n < std::max(needed(g), 1);
    if (needs || (!s.collapsed.contains(i) && n == 0)) return i;
  }
  return -1;
}

int step(const MenuItem& item, const SheetState& s) {
  const QList<int> a = asked(item, s);
  const int first = firstUnanswered(item, s);
  // Counts from 1 among the asked groups: with groups 0, 2 and 3 asked and 2 the first open one,
  // the step is 2. With nothing open it equals the number of asked groups.
  return first < 0 ? int(a.size()) : int(a.indexOf(first)) + 1;
}

MissingWhat missing(const MenuItem& item, const SheetState& s) {
  if (valid(item, s)) return {};
  // The tile questions are reported before any group, with -1 because they are not tied to a group
  // panel.
  if (hasSizeRow(item) && !s.sizeAnswered) return {Missing::size, -1};
  if (hasMealRow(item) && !s.mealAnswered) return {Missing::meal, -1};
  const int b = blocking(item, s);
  if (b >= 0) return {Missing::group, b};
  return {Missing::required, -1};
}

// --- the page ----------------------------------------------------------------------------------------------------

QList<Section> sections(const MenuItem& item, const SheetState& s) {
  QList<Section> out;
  // The page order is fixed by the blocks below: required single choices, tiles, meal drinks, then
  // the remaining groups. Only the first and last of these are limited by the walk.
  const int rev = revealed(item, s);
  const auto panel = [&](int i) {
    return Section{s.collapsed.contains(i) ? SectionKind::card : SectionKind::open, i};
  };
  for (int i = 0; i < rev && i < item.options.size(); ++i) {
    const OptionGroup& g = item.options[i];
    if (mustChoose(g) && !g.isMealDrink() && !handledByTiles(g)) out.append(panel(i));
  }
  if (beforeTilesDone(item, s)) {
    bool anyMeal = false;
    for (int i = 0; i < item.options.size(); ++i) {
      if (!item.options[i].isMeal() || item.options[i].values.isEmpty()) continue;
      out.append({SectionKind::tiles, i});
      anyMeal = true;
    }
    // Without a meal group the size row still needs a tiles section; -1 says that no meal group
    // belongs to it.
    if (!anyMeal && hasSizeRow(item)) out.append({SectionKind::tiles, -1});
  }
  // Meal drinks do not wait for the walk to reach them, so they appear as soon as the meal is
  // taken.
  if (mealTaken(item, s)) {
    for (int i = 0; i < item.options.size(); ++i)
      if (item.options[i].isMealDrink()) out.append(panel(i));
  }
  const auto other = [&](int i) {
    const OptionGroup& g = item.options[i];
    return !mustChoose(g) && !g.isMealDrink() && !handledByTiles(g);
  };
  // Two passes over the same groups put the finished cards above the open panels, each set in menu
  // order.
  for (int i = 0; i < rev && i < item.options.size(); ++i)
    if (other(i) && s.collapsed.contains(i)) out.append({SectionKind::card, i});
  for (int i = 0; i < rev && i < item.options.size(); ++i)
    if (other(i) && !s.collapsed.contains(i)) out.append({SectionKind::open, i});
  return out;
}

// --- taps --------------------------------------------------------------------------------------------------------

TapResult toggle(const MenuItem& item, SheetState& s, int i, int v) {
  if (!inRange(item, i)) return {};
  const OptionGroup& g = item.options[i];
  if (v < 0 || v >= g.values.size() || !g.values[v].available) return {};
  // Must be read before the state changes; the comparison with the count after the tap tells
  // whether a new group came into view.
  const int before = revealed(item, s);
  s.touched.insert(i);
  // A pick withdraws an earlier none answer, since blocking skips a declined group.
  s.declined.remove(i);
  // This reference points into picked and is dead once dropEmpty has removed the entry, so it must
  // not be used after that call.
  QList<int>& set = s.picked[i];
  TapResult r;
  r.changed = true;
  if (g.allowsMany) {
    // The first tap picks the value and further taps add extra copies up to kMaxExtraCopies. A tap
    // therefore does not unpick here; countMinus does.
    if (set.contains(v)) {
      if (!s.extrasOrder.contains(i)) s.extrasOrder.append(i);
      int& count = s.extras[i][v];
      count = std::min(count + 1, kMaxExtraCopies);
    } else {
      set.append(v);
    }
  } else if (g.single()) {
    set = {v};
    // One answer settles a single group, so it folds to a card. The maxChoices == 1 case below
    // replaces the pick too but leaves its panel open.
    s.collapsed.insert(i);
  } else if (g.maxChoices == 1) {
    set = {v};
  } else if (set.contains(v)) {
    set.removeAll(v);
  } else if (g.maxChoices > 0 && set.size() >= g.maxChoices) {
    // A full group keeps its picks: with a maximum of 2 and values 0 and 3 picked, tapping 1
    // returns changed false and refusedAt 2.
    r.changed = false;
    r.refusedAt = int(g.maxChoices);
  } else {
    set.append(v);
  }
  dropEmpty(s, i);
  // Only groups that take one answer move the page; with several picks possible it stays where the
  // next tap may come.
  if (g.single() || g.maxChoices == 1) {
    const int after = revealed(item, s);
    const TapResult next = afterAnswer(item, s, after > before, after);
    r.scroll = next.scroll;
    r.group = next.group;
  }
  return r;
}

TapResult noneAnswer(const MenuItem& item, SheetState& s, int i) {
  if (!inRange(item, i)) return {};
  s.touched.insert(i);
  // A second tap takes the refusal back but does not restore the picks removed by the first.
  if (s.declined.contains(i)) {
    s.declined.remove(i);
  } else {
    s.declined.insert(i);
    s.picked.remove(i);
    dropExtras(s, i);
  }
  // Passing true scrolls to the last revealed group even when this answer revealed nothing new,
  // unless a tile question is still open.
  return afterAnswer(item, s, true, revealed(item, s));
}

void bump(SheetState& s, int i, int v, int delta) {
  const int next = std::min(s.extras.value(i).value(v) + delta, kMaxExtraCopies);
  if (next <= 0) {
    // Checked first because extras[i] would insert an empty entry for a group without extras.
    if (!s.extras.contains(i)) return;
    s.extras[i].remove(v);
    // When the group's last extra goes, its place in extrasOrder goes too; a later extra puts it
    // at the end.
    if (s.extras[i].isEmpty()) dropExtras(s, i);
    return;
  }
  if (!s.extrasOrder.contains(i)) s.extrasOrder.append(i);
  s.extras[i][v] = next;
}

// Extras are copies on top of the pick itself. With a value picked and one extra, the first minus
// removes the extra and the second removes the pick.
void countMinus(SheetState& s, int i, int v) {
  if (s.extras.value(i).value(v) > 0) {
    bump(s, i, v, -1);
    return;
  }
  if (!s.picked.contains(i)) return;
  s.picked[i].removeAll(v);
  dropEmpty(s, i);
}

void reopen(SheetState& s, int i) { s.collapsed.remove(i); }

void quantityDown(SheetState& s) {
  // The quantity stops at 1; openLine raises a smaller stored quantity to the same floor.
  if (s.qty > 1) --s.qty;
}

void quantityUp(SheetState& s) { ++s.qty; }

// --- chosen options and price ------------------------------------------------------------------------------------

QString refusalLabel(const OptionGroup& g) {
  // The plain label "None" says too little on an order line, so a group named "Onions" yields "No
  // Onions"; any other label is used as it stands.
  return g.noneLabel == QLatin1String("None") ? QStringLiteral("No ") + g.name : g.noneLabel;
}

QList<kiosk::SelectedOption> selections(const MenuItem& item, const SheetState& s, bool eatIn,
                                        const QString& language) {
  QList<kiosk::SelectedOption> out;
  // priceSelections sees only the first copy of each value; the extra copies are priced separately
  // below.
  for (const PricedChoice& c : priceSelections(item, s.picked)) out.append({c.group, c.value, c.priceFor(eatIn), false});
  for (int i : s.extrasOrder) {
    if (!inRange(item, i)) continue;
    const OptionGroup& g = item.options[i];
    const QMap<int, int> counts = s.extras.value(i);
    for (auto it = counts.begin(); it != counts.end(); ++it) {
      if (it.key() < 0 || it.key() >= g.values.size()) continue;
      const OptionValue& v = g.values[it.key()];
      const QString label = localised(v.value, v.translations, language, "value");
      // Each copy becomes its own line at the value's own price: three extras at 0.50 add three
      // lines and 1.50 in all.
      for (int n = 0; n < it.value(); ++n) out.append({g.name, label, priceFor(v, eatIn), false});
    }
  }
  for (int i = 0; i < item.options.size(); ++i)
    if (s.declined.contains(i) && pickedCount(s, i) == 0)
      out.append({item.options[i].name, refusalLabel(item.options[i]), 0, true});
  return out;
}

double unitPrice(const MenuItem& item, const SheetState& s, bool eatIn, const QString& language) {
  double unit = eatIn ? item.price : item.takeawayPrice;
  // Uses the same lines that selections returns, so the price and the listed options cannot drift
  // apart. The quantity is not included.
  for (const auto& o : selections(item, s, eatIn, language)) unit += o.price;
  return unit;
}

// --- meal and size tiles -----------------------------------------------------------------------------------------

int sizeGroupOf(const MenuItem& item) {
  for (int i = 0; i < item.options.size(); ++i)
    if (item.options[i].isSize() && !item.options[i].values.isEmpty()) return i;
  return -1;
}

// Finds which size value stands for max given the current picks. The tile groups and meal drinks
// are left out of the choices, so the answer can shift when another group changes but not when a
// tile is tapped.
int maxValueIndex(const MenuItem& item, const SheetState& s, int sizeGroup) {
  if (!inRange(item, sizeGroup)) return -1;
  QList<max_portion::Choice> choices;
  for (int i = 0; i < item.options.size(); ++i) {
    const OptionGroup& g = item.options[i];
    if (g.isSize() || g.isMeal() || g.isMealDrink()) continue;
    for (int v : s.picked.value(i))
      if (v >= 0 && v < g.values.size()) choices.append({g.name, g.values[v].value});
  }
  QStringList labels;
  for (const auto& v : item.options[sizeGroup].values) labels.append(v.value);
  const int at = max_portion::maxPortionIndex(choices, item.name, labels);
  // The clamp keeps an answer outside the labels on a real value: with three labels, 5 becomes 2
  // and -1 becomes 0.
  return labels.isEmpty() ? -1 : std::clamp(at, 0, int(labels.size()) - 1);
}

bool mealChosen(const MenuItem& item, const SheetState& s, int mealGroup) {
  return inRange(item, mealGroup) && isPicked(s, mealGroup, 0);
}

bool maxChosen(const MenuItem& item, const SheetState& s) {
  const int g = sizeGroupOf(item);
  const int v = maxValueIndex(item, s, g);
  return v >= 0 && isPicked(s, g, v);
}

TapResult chooseTile(const MenuItem& item, SheetState& s, bool meal, bool max, bool answersSize, bool answersMeal) {
  TapResult r;
  r.changed = true;
  // The scroll target is worked out before the flags are set; further down, mealAnswered could
  // already be true through this very tap and the meal row would be skipped.
  if (answersSize && !s.mealAnswered && hasMealRow(item)) {
    r.scroll = Scroll::mealRow;
  } else if (answersMeal) {
    const int f = firstUnanswered(item, s);
    if (f >= 0) {
      r.scroll = Scroll::group;
      r.group = f;
    }
  }
  if (answersSize) s.sizeAnswered = true;
  if (answersMeal) {
    s.mealAnswered = true;
    for (int i = 0; i < item.options.size(); ++i) {
      const OptionGroup& g = item.options[i];
      if (!g.isMealDrink()) continue;
      // Without the meal its drinks lose both pick and touched mark, so they are asked afresh if
      // the meal is taken later.
      if (!meal) {
        s.picked.remove(i);
        s.touched.remove(i);
      } else if (pickedCount(s, i) == 0 && !g.defaultValue.isEmpty()) {
        const int v = valueNamed(g, g.defaultValue);
        if (v >= 0) {
          s.picked[i] = {v};
          s.touched.insert(i);
        }
      }
    }
  }
  // meal and max are both written on each call, whichever row was answered, so the caller must
  // pass the current value for the other row as well.
  const int m = mealGroupOf(item);
  if (m >= 0) {
    QList<int>& set = s.picked[m];
    if (meal && !set.contains(0)) set.append(0);
    if (!meal) set.removeAll(0);
    dropEmpty(s, m);
  }
  const int sg = sizeGroupOf(item);
  if (sg >= 0) {
    const int v = maxValueIndex(item, s, sg);
    QList<int>& set = s.picked[sg];
    if (max && !set.contains(v)) set.append(v);
    // Answering without max picks no other size in its place. That is why sizeAnswered exists: the
    // picks alone could not show that the row has been answered.
    if (!max) set.removeAll(v);
    dropEmpty(s, sg);
  }
  return r;
}

// --- panels ------------------------------------------------------------------------------------------------------

MenuContext menuContext(const QList<MenuItem>& items, const QList<Category>& categories) {
  MenuContext m;
  QSet<QString> drinkCategories;
  for (const Category& c : categories)
    if (c.mealDrinks) drinkCategories.insert(c.id);
  for (const MenuItem& it : items) {
    const QString name = norm(it.name);
    if (it.mealFeatured) m.popularNames.append(name);
    if (!drinkCategories.isEmpty() && drinkCategories.contains(it.categoryId)) m.drinkNames.append(name);
    // A blank image counts as missing and gives way to the thumbnail. Items with neither are left
    // out.
    const QString picture = it.image && !it.image->trimmed().isEmpty() ? *it.image : it.imageThumb.value_or(QString());
    if (!picture.trimmed().isEmpty()) m.pictures.append({name, picture});
  }
  return m;
}

bool isCircleRow(const OptionGroup& g) {
  return g.name.contains(QLatin1String("size"), Qt::CaseInsensitive) && g.values.size() >= 2;
}

bool isDrinkQuestion(const OptionGroup& g, const MenuContext& menu) {
  if (g.isMealDrink()) return true;
  // Lists of up to five values are not shortened, so they need no name check. In longer ones a
  // single value that is not a known drink makes the answer false.
  if (g.values.size() <= 5 || menu.drinkNames.isEmpty()) return false;
  return std::all_of(g.values.begin(), g.values.end(),
                     [&](const OptionValue& v) { return menu.drinkNames.contains(norm(v.value)); });
}

bool showable(const OptionValue& v) { return v.available && v.offered; }

QList<int> shownValues(const MenuItem& item, const SheetState& s, int i, const MenuContext& menu) {
  if (!inRange(item, i)) return {};
  const OptionGroup& g = item.options[i];
  QList<int> all;
  for (int v = 0; v < g.values.size(); ++v)
    if (showable(g.values[v])) all.append(v);
  if (s.showAllDrinks || all.size() < 6 || !isDrinkQuestion(g, menu)) return all;
  // Popular drinks come first, then menu order fills up to five. With values 0 to 6 on offer and 4
  // and 6 popular, the list is 4, 6, 0, 1, 2.
  QList<int> out;
  for (int v : all)
    if (out.size() < 5 && menu.popularNames.contains(norm(g.values[v].value))) out.append(v);
  for (int v : all)
    if (out.size() < 5 && !out.contains(v)) out.append(v);
  // Picked values are added beyond the limit so that a choice does not drop out of sight: picking
  // 5 in that list makes six entries.
  for (int v : s.picked.value(i))
    if (v >= 0 && v < g.values.size() && !out.contains(v)) out.append(v);
  return out;
}

int hiddenDrinks(const MenuItem& item, const SheetState& s, int i, const MenuContext& menu) {
  if (!inRange(item, i) || s.showAllDrinks || !isDrinkQuestion(item.options[i], menu)) return 0;
  const auto& values = item.options[i].values;
  const int all = int(std::count_if(values.begin(), values.end(), showable));
  // Picked values that are not showable are in the shown list but not in all, so the difference
  // can fall below zero.
  return std::max(0, all - int(shownValues(item, s, i, menu).size()));
}

bool hasNoneAnswer(const OptionGroup& g) {
  // For a required group the none answer matters because the declined mark it sets is what lets
  // blocking pass the group while it is empty.
  return !g.single() && g.values.size() >= 2 && (g.required || g.defaultAll);
}

int gridColumns(int setting, double width) {
  // A setting of 1 or more wins over the width; otherwise the widest threshold reached decides, so
  // 500 gives 4 columns.
  if (setting >= 1) return setting;
  if (width >= 680) return 5;
  if (width >= 480) return 4;
  if (width >= 320) return 3;
  return 2;
}

double tileWidth(double panelWidth, int columns) {
  const int c = std::max(1, columns);
  // Gaps of 10 lie only between tiles: a panel of 500 with 4 columns leaves (500 - 30) / 4 = 117.5
  // each.
  return std::max(0.0, (panelWidth - (c - 1) * 10.0) / c);
}

double tileHeight(bool pictures, bool priced) { return (pictures ? 132.0 : 84.0) + (priced ? 18.0 : 0.0); }

bool panelPriced(const MenuItem& item, int i, const QList<int>& shown, bool eatIn) {
  if (!inRange(item, i)) return false;
  const OptionGroup& g = item.options[i];
  if (g.extraPrice > 0) return true;
  // One shown value with a price makes the whole panel priced; values held back from the list do
  // not count.
  return std::any_of(shown.begin(), shown.end(), [&](int v) {
    return v >= 0 && v < g.values.size() && priceFor(g.values[v], eatIn) > 0;
  });
}

QString valueImage(const OptionValue& v, const MenuContext& menu) {
  if (v.image && !v.image->trimmed().isEmpty()) return *v.image;
  const QString name = norm(v.value);
  // Names on both sides went through norm, so case and outer blanks do not matter. The first menu
  // item with the name wins.
  for (const auto& [itemName, picture] : menu.pictures)
    if (itemName == name) return picture;
  return {};
}

QStringList chosenLabels(const MenuItem& item, const SheetState& s, int i, const QString& language) {
  if (!inRange(item, i)) return {};
  const OptionGroup& g = item.options[i];
  QStringList out;
  for (int v : s.picked.value(i)) {
    if (v < 0 || v >= g.values.size()) continue;
    const QString t = norm(g.values[v].value);
    // Tested on the untranslated value, so these two are left out in any display language.
    if (t == QLatin1String("no salad") || t == QLatin1String("no sauce")) continue;
    out.append(localised(g.values[v].value, g.values[v].translations, language, "value"));
  }
  return out;
}

double circleDiameter(int index, int count) {
  if (count <= 1) return 96;
  // Grows evenly from 96 to 140: three circles get 96, 118 and 140. The early return for one
  // circle also avoids dividing by zero.
  return 96 + 44.0 * std::clamp(index, 0, count - 1) / (count - 1);
}

double fitOneSize(const QStringList& labels, double maxWidth, double maxHeight, const TextMeasure& measure) {
  if (maxWidth <= 0 || !measure.wordWidth || !measure.linesAndHeight) return 10;
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  // Tries sizes from large to small and takes the first that suits all labels at once; steps of
  // 0.5 are exact in a double, so 10.5 is really tried before falling back to 10.
  for (double size = 19; size >= 10.5; size -= 0.5) {
    const bool fits = std::all_of(labels.begin(), labels.end(), [&](const QString& raw) {
      const QString label = raw.trimmed();
      QString longest;
      // Longest means most characters, so only that one word is measured against the width.
      for (const QString& w : label.split(blanks, Qt::SkipEmptyParts))
        if (w.size() > longest.size()) longest = w;
      if (measure.wordWidth(longest, size) > maxWidth) return false;
      // A label of several words may wrap to six lines, a single word to two.
      const int allowed = label.contains(QLatin1Char(' ')) ? 6 : 2;
      const auto [lines, height] = measure.linesAndHeight(label, size, maxWidth);
      return lines <= allowed && height <= maxHeight;
    });
    if (fits) return size;
  }
  return 10;
}

}  // namespace tavrin::kiosk_screens
