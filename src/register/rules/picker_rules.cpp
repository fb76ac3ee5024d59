/*
 * Holds the choices made for one product in the option picker and turns them into a ticket line.
 * The constructor fills the state from the product's defaults or from an existing line, the tap
 * methods change it, and `line` builds the result without changing the model. `picks_` holds the
 * picked value positions per group, `none_` the groups answered with none, and `copies_` only the
 * copies beyond the first. A tap on a value withdraws its group's none answer, and `line` skips a
 * count whose value is no longer picked. The free functions at the end word labels and estimate
 * whether the choices fit the screen.
 */
#include "register/rules/picker_rules.h"

#include "core/domain/allergens.h"
#include "core/domain/format.h"
#include "core/domain/group_label.h"
#include "register/rules/tap_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tavrin::reg {

namespace {

QString nounOf(const OptionGroup& group) { return group_label::groupNoun(group.name).toLower(); }

bool hasPicture(const OptionValue& v) { return v.image && !v.image->isEmpty(); }

}  // namespace

PickerModel::PickerModel(PickerInputs inputs) : in_(std::move(inputs)) {
  const MenuItem& item = in_.item;
  allergy_ = in_.orderAllergies;
  // A new line starts with the flagged ingredients struck out and the group defaults picked. An
  // existing line is matched back to the menu by group name and value text, so a choice that was
  // renamed or taken off the menu finds no pick.
  if (!in_.line) {
    for (const QString& f : in_.flagged)
      if (!removed_.contains(f)) removed_.append(f);
    picks_ = groupDefaults(item);
    // Defaults of the meal drink groups are dropped unless the other defaults already take the
    // meal, so that no drink is picked in a group that does not apply yet.
    if (!mealTakenWith(item, picks_))
      for (int g = 0; g < int(item.options.size()); ++g)
        if (item.options[g].isMealDrink()) picks_.remove(g);
    return;
  }
  const PosLine& line = *in_.line;
  removed_ = line.removed;
  extras_ = line.extras;
  note_ = line.note;
  lineAllergy_ = line.allergens;
  for (int g = 0; g < int(item.options.size()); ++g) {
    const OptionGroup& group = item.options[g];
    for (int v = 0; v < int(group.values.size()); ++v) {
      int count = 0;
      for (const ChosenOption& s : line.selections)
        if (s.group == group.name && s.value == group.values[v].value) ++count;
      if (count < 1) continue;
      picks_[g].append(v);
      // A line lists each copy as an entry of its own: a value found three times becomes one pick
      // with two extra copies, and the total is held to kMaxCopies.
      if (group.allowsMany && count > 1) setExtra(g, v, std::min(count - 1, kMaxCopies - 1));
    }
    // The summaries the finished line wrote stand for their answer: all values, or none.
    for (const ChosenOption& s : line.selections) {
      if (s.group != group.name) continue;
      if (s.value == allText(g) && !picks_.contains(g)) {
        const QList<int> sellable = sellableOf(group);
        if (!sellable.isEmpty()) picks_.insert(g, sellable);
      } else if (s.value == noneText(g) && !picks_.contains(g) && !none_.contains(g)) {
        none_.append(g);
      }
    }
  }
}

// --- queries -----------------------------------------------------------------------------------------------------

bool PickerModel::mealTaken() const { return mealTakenWith(in_.item, picks_); }

bool PickerModel::askable(int g) const {
  if (g < 0 || g >= int(in_.item.options.size())) return false;
  const OptionGroup& group = in_.item.options[g];
  if (!group.askable(mealTaken())) return false;
  if (freeSingletonOf(group)) return false;
  // A single-choice group with nothing left to sell is not asked; a group with several choices
  // still is.
  return !group.single() || !sellableOf(group).isEmpty();
}

bool PickerModel::valid() const {
  // A required group counts only while it is asked, so one that is not shown cannot block the
  // line. Answering none satisfies it as well as a pick does.
  for (int g = 0; g < int(in_.item.options.size()); ++g)
    if (askable(g) && !none_.contains(g) && in_.item.options[g].required && picks_.value(g).isEmpty()) return false;
  return true;
}

int PickerModel::extraOf(int g, int v) const {
  for (const auto& [group, values] : copies_)
    if (group == g)
      for (const auto& [value, n] : values)
        if (value == v) return n;
  return 0;
}

int PickerModel::countOf(int g, int v) const { return picked(g, v) ? 1 + extraOf(g, v) : 0; }

// An optional checkbox group counts as extras as soon as one value costs something; `sections`
// then shows all such groups as one section.
bool PickerModel::isExtras(int g) const {
  if (g < 0 || g >= int(in_.item.options.size())) return false;
  const OptionGroup& group = in_.item.options[g];
  if (group.displayType != QLatin1String("checkbox") || group.required) return false;
  for (const OptionValue& v : group.values)
    if (v.price > 0) return true;
  return false;
}

bool PickerModel::isServe(int g) const {
  return g >= 0 && g < int(in_.item.options.size()) && in_.item.options[g].name.toLower() == QLatin1String("serve");
}

bool PickerModel::hasChosenExtra() const { return extrasPicked() > 0; }

int PickerModel::extrasPicked() const {
  int n = 0;
  for (int g = 0; g < int(in_.item.options.size()); ++g)
    if (isExtras(g)) n += pickCount(g);
  return n;
}

bool PickerModel::noneOffered(int g) const {
  if (g < 0 || g >= int(in_.item.options.size()) || isServe(g)) return false;
  const OptionGroup& group = in_.item.options[g];
  // The group's `noneLabel` only switches the answer on here; the wording written to the line
  // comes from `noneText`.
  return (group.single() || group.required || group.defaultAll) && !group.noneLabel.trimmed().isEmpty();
}

bool PickerModel::allOffered(int g) const {
  if (g < 0 || g >= int(in_.item.options.size())) return false;
  const OptionGroup& group = in_.item.options[g];
  // Everything at once is offered only where it adds no price and the limit admits all values; a
  // `maxChoices` of 0 means no limit.
  if (group.single() || group.values.size() < 2 || group.extraPrice > 0) return false;
  for (int v : sellableOf(group))
    if (group.values[v].price > 0 || group.values[v].takeawayPrice > 0) return false;
  return group.maxChoices == 0 || group.maxChoices >= group.values.size();
}

bool PickerModel::allChosen(int g) const {
  if (g < 0 || g >= int(in_.item.options.size())) return false;
  const qsizetype sellable = sellableOf(in_.item.options[g]).size();
  return sellable > 0 && picks_.value(g).size() == sellable;
}

// This text and `allText` are written into the line, and the constructor recognises them by exact
// comparison when the line is edited. Changing the wording, or the group's name, makes answers in
// existing lines unreadable to it.
QString PickerModel::noneText(int g) const { return QStringLiteral("No ") + nounOf(in_.item.options[g]); }
QString PickerModel::allText(int g) const { return group_label::allOfLabel(in_.item.options[g].name); }

// --- taps --------------------------------------------------------------------------------------------------------

void PickerModel::setExtra(int g, int v, int count) {
  // Counts are updated in place, so `copies_` keeps the order in which groups and values were
  // first counted, and `line` appends the copies in that order.
  for (auto& [group, values] : copies_) {
    if (group != g) continue;
    for (auto& [value, n] : values)
      if (value == v) {
        n = count;
        return;
      }
    values.append({v, count});
    return;
  }
  copies_.append({g, {{v, count}}});
}

void PickerModel::forgetCount(int g, int v) {
  for (auto it = copies_.begin(); it != copies_.end(); ++it) {
    if (it->first != g) continue;
    it->second.removeIf([v](const std::pair<int, int>& e) { return e.first == v; });
    // Erasing invalidates the iterator, so the loop must be left right after it.
    if (it->second.isEmpty()) copies_.erase(it);
    return;
  }
}

void PickerModel::unpickAll(int g) {
  // The counts go first, because the picks tell which ones to forget.
  for (int v : picks_.value(g)) forgetCount(g, v);
  picks_.remove(g);
}

void PickerModel::tap(int g, int v) {
  if (g < 0 || g >= int(in_.item.options.size()) || v < 0 || v >= int(in_.item.options[g].values.size())) return;
  const OptionGroup& group = in_.item.options[g];
  none_.removeAll(g);
  // Indexing creates an entry even for a group without picks; the last line of the method removes
  // it again if it is still empty.
  QList<int>& picks = picks_[g];
  const bool already = picks.contains(v);
  // Here a repeated tap adds a copy instead of unpicking: the third tap on a value makes its count
  // 3, up to kMaxCopies. `hold` is the way back down.
  if (group.allowsMany && !group.single()) {
    if (already) setExtra(g, v, std::min(extraOf(g, v) + 1, kMaxCopies - 1));
    else picks.append(v);
  } else if (group.single() && !group.required && already) {
    picks.clear();
    forgetCount(g, v);
  } else if (group.single()) {
    // Reached by a required group as well, so tapping its chosen value again keeps it; only an
    // optional group can be emptied by a second tap.
    picks = {v};
  } else if (already) {
    picks.removeAll(v);
    forgetCount(g, v);
  } else {
    picks.append(v);
  }
  if (picks.isEmpty()) picks_.remove(g);
}

void PickerModel::hold(int g, int v) {
  if (g < 0 || g >= int(in_.item.options.size())) return;
  if (!in_.item.options[g].allowsMany || !picked(g, v)) return;
  // Takes one copy away: a value at ×3 has two extras and goes to ×2, then to a single pick
  // without a count, and the next hold unpicks it.
  const int n = extraOf(g, v);
  if (n == 0) {
    picks_[g].removeAll(v);
    if (picks_[g].isEmpty()) picks_.remove(g);
  } else if (n == 1) {
    forgetCount(g, v);
  } else {
    setExtra(g, v, n - 1);
  }
}

void PickerModel::tapNone(int g) {
  if (!noneOffered(g)) return;
  // A second tap withdraws the answer but does not bring back the picks that the first one
  // dropped.
  if (none_.contains(g)) {
    none_.removeAll(g);
    return;
  }
  none_.append(g);
  unpickAll(g);
}

void PickerModel::tapAll(int g) {
  if (!allOffered(g)) return;
  none_.removeAll(g);
  if (allChosen(g)) {
    unpickAll(g);
    return;
  }
  const QList<int> sellable = sellableOf(in_.item.options[g]);
  // Picks that can no longer be sold are about to be replaced, so their counts go with them; the
  // counts of values that stay are kept.
  for (int v : picks_.value(g))
    if (!sellable.contains(v)) forgetCount(g, v);
  picks_.insert(g, sellable);
}

// Exactly one value remains picked: a second tap on it changes nothing, unlike `tap` on an
// optional single-choice group.
void PickerModel::tapServe(int g, int v) {
  if (g < 0 || g >= int(in_.item.options.size()) || v < 0 || v >= int(in_.item.options[g].values.size())) return;
  none_.removeAll(g);
  for (int old : picks_.value(g))
    if (old != v) forgetCount(g, old);
  picks_.insert(g, {v});
}

void PickerModel::toggleIngredient(const QString& name) {
  if (!in_.item.ingredients.contains(name)) return;
  if (removed_.contains(name)) removed_.removeAll(name);
  else removed_.append(name);
}

// Ingredients are only added to the removed ones. Taking an allergy away later does not put its
// ingredients back; that is left to `toggleIngredient`.
void PickerModel::strike(const QStringList& allergies) {
  for (const QString& hit : allergenHits(allergies, in_.item.ingredients))
    if (!removed_.contains(hit)) removed_.append(hit);
}

void PickerModel::setOrderAllergies(const QStringList& allergies) {
  allergy_ = allergies;
  strike(allergies);
}

// Strikes ingredients just as the order's allergies do, but only this list is written to the
// line's `allergens`.
void PickerModel::setLineAllergies(const QStringList& allergies) {
  lineAllergy_ = allergies;
  strike(allergies);
}

// --- the line ----------------------------------------------------------------------------------------------------

PosLine PickerModel::line() const {
  const MenuItem& item = in_.item;
  const bool meal = mealTaken();
  // Drink picks are left out of the line while the meal is not taken, yet stay in the model, so
  // they count again once the meal is picked.
  auto counted = [&](int g) { return meal || !item.options[g].isMealDrink(); };
  OptionSelection picks;
  for (auto it = picks_.cbegin(); it != picks_.cend(); ++it)
    if (it.key() >= 0 && it.key() < int(item.options.size()) && counted(it.key())) picks.insert(it.key(), it.value());
  QList<ChosenOption> selections;
  for (const PricedChoice& p : priceSelections(item, picks))
    selections.append(ChosenOption{p.group, p.value, p.price, p.takeawayPrice});
  // The pick itself is priced above; each further copy becomes an entry of its own at the value's
  // listed prices, so a count of 3 adds two entries here. The constructor counts them back when
  // the line is edited.
  for (const auto& [g, values] : copies_) {
    if (!picks.contains(g)) continue;
    for (const auto& [v, n] : values) {
      if (!picks.value(g).contains(v)) continue;
      const OptionValue& value = item.options[g].values[v];
      for (int i = 0; i < n; ++i)
        selections.append(ChosenOption{item.options[g].name, value.value, value.price, value.takeawayPrice});
    }
  }
  for (int g = 0; g < int(item.options.size()); ++g) {
    const OptionGroup& group = item.options[g];
    const qsizetype s = sellableOf(group).size();
    qsizetype m = 0;
    bool free = true;
    for (const ChosenOption& c : selections) {
      if (c.group != group.name) continue;
      ++m;
      free = free && !(c.price > 0);
    }
    // A group with four sellable values, all four chosen and free, shrinks to one summary entry.
    // One entry with a price above 0 keeps the group written out, since the summary has price 0
    // and would lose it.
    if (s <= 1 || m != s || !free) continue;
    selections.removeIf([&](const ChosenOption& c) { return c.group == group.name; });
    selections.append(ChosenOption{group.name, allText(g), 0, 0});
  }
  for (int g : none_) selections.append(ChosenOption{item.options[g].name, noneText(g), 0, 0});
  // The quantity is 1 for an edited line too: its old quantity is not carried over here, whereas
  // its seat and eat-in choice are.
  PosLine out{.item = item, .qty = 1, .selections = selections, .removed = removed_};
  out.extras = extras_;
  out.note = note_.trimmed();
  out.allergens = lineAllergy_;
  out.seat = in_.line ? in_.line->seat : in_.seat;
  out.eatIn = in_.line ? in_.line->eatIn : in_.eatIn;
  return out;
}

// --- layout words ----------------------------------------------------------------------------------------------

QString PickerModel::valueLabel(int g, int v) const {
  const QString text = in_.item.options[g].values[v].value;
  const int n = countOf(g, v);
  return n >= 2 ? text + QStringLiteral(" ×") + QString::number(n) : text;
}

QString PickerModel::tabSummary(int g) const {
  if (none_.contains(g)) return noneText(g);
  const QList<int> picks = picks_.value(g);
  if (!picks.isEmpty()) {
    QStringList labels;
    for (int v : picks) labels.append(valueLabel(g, v));
    return labels.join(QStringLiteral(", "));
  }
  return in_.item.options[g].required ? QStringLiteral("Choose one") : QStringLiteral("None");
}

PickerModel::Mark PickerModel::tabMark(int g) const {
  // For a required group none counts as an answer and marks it done; an optional group is marked
  // only by its picks.
  if (in_.item.options[g].required) return (pickCount(g) > 0 || none_.contains(g)) ? Mark::done : Mark::missing;
  return pickCount(g) > 0 ? Mark::count : Mark::none;
}

QList<PickerModel::Section> PickerModel::sections() const {
  QList<Section> out;
  if (!in_.item.ingredients.isEmpty()) out.append({Section::Kind::plate, -1});
  bool extras = false;
  // Groups keep the menu's order between the ingredients and the one extras section. The other two
  // kinds carry -1 as their group, which must not be used to index the options.
  for (int g = 0; g < int(in_.item.options.size()); ++g) {
    if (isExtras(g)) {
      extras = true;
      continue;
    }
    if (askable(g)) out.append({Section::Kind::group, g});
  }
  if (extras) out.append({Section::Kind::extras, -1});
  return out;
}

// --- free functions --------------------------------------------------------------------------------------------

QString ingredientLabel(const QString& ingredient) {
  // Drops a trailing "(base)" in any case with the blanks around it: "Sesame bun (Base) " becomes
  // "Sesame bun".
  static const QRegularExpression base(QStringLiteral("\\s*\\(base\\)\\s*$"), QRegularExpression::CaseInsensitiveOption);
  QString out = ingredient;
  out.remove(base);
  return out.trimmed();
}

QString tilePrice(double price) { return price > 0 ? QStringLiteral("+") + format::decimals2(price) : QStringLiteral("0.00"); }

QString extrasButtonText(int picked) {
  return picked > 0 ? QStringLiteral("Extras · ") + QString::number(picked) : QStringLiteral("Add extra");
}

bool picksFitTogether(const PickerModel& model, double width, double height) {
  // Estimates the height from fixed row heights. At a width of 600 there are 4 columns: 6
  // ingredients take 2 rows, 2 × 48 + 57 = 153; a group of 5 values is reckoned as 7 tiles, 2 × 72
  // + 61 = 205; with 81 for extras that makes 439.
  const int p = std::clamp(int(std::min(width / 150, 8.0)), 2, 8);
  double estimate = 0;
  for (const PickerModel::Section& s : model.sections()) {
    switch (s.kind) {
      case PickerModel::Section::Kind::plate: {
        const double rows = std::ceil(double(model.item().ingredients.size()) / p);
        estimate += rows * 48 + 57;
        break;
      }
      case PickerModel::Section::Kind::group: {
        const double rows = std::ceil(double(model.item().options[s.group].values.size() + 2) / p);
        estimate += rows * 72 + 61;
        break;
      }
      case PickerModel::Section::Kind::extras: estimate += 81; break;
    }
  }
  return estimate <= height;
}

double tileScale(const MenuItem& item, double width, double height) {
  // Without a usable height or width there is nothing to fit into, so the tiles keep their full
  // size.
  if (!std::isfinite(height) || !(height > 0) || !(width > 0)) return 1;
  auto needed = [&](double s) {
    double total = 24;
    for (const OptionGroup& group : item.options) {
      if (group.name.toLower() == QLatin1String("serve")) {
        total += 104;
        continue;
      }
      // Smaller tiles can gain a column: at a width of 400, scale 1 gives 374 / 130 = 2.87, so 2
      // columns, while 0.94 gives 374 / 122.56 = 3.05, so 3.
      const int n = std::clamp(int(std::floor((width - 32 + 6) / (124 * s + 6))), 1, 99);
      const double rows = std::ceil(double(group.values.size()) / n);
      const double rowHeight = std::any_of(group.values.begin(), group.values.end(), hasPicture) ? 104 : 62;
      total += rows * (rowHeight * s + 6) + 30;
    }
    return total;
  };
  double s = 1;
  int steps = 0;
  // Tries 1, 0.97, 0.94, 0.91, 0.88 and 0.85 and stops at the first that fits. The last is
  // returned even if the tiles are still too high, so the caller cannot take the result as proof
  // that they fit.
  while (s > 0.86 && needed(s) > height && steps < 5) {
    ++steps;
    s = 1 - 0.03 * steps;
  }
  return s;
}

}  // namespace tavrin::reg
