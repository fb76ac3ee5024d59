/*
 * Finds allergens by searching ingredient text for keywords, with one fixed table behind the
 * checks. One function lists the ingredients that clash with what a customer avoids, another
 * reduces this to yes or no and adds the declared allergens, and a third works the other way and
 * names the allergens found. The table's names are the keys that join the functions and the icons,
 * so their spelling matters. Matching is by plain substring, which can flag more than is meant:
 * "butternut squash" matches both "butter" and "nut".
 */
#include "core/domain/allergens.h"


#include <QHash>
#include <initializer_list>

namespace tavrin {

namespace {

// Keywords must be lower case, because the text is lowered before the search. They may be stems:
// "anchov" finds both "anchovy" and "anchovies".
struct AllergenRow {
  const char* name;
  std::initializer_list<const char*> keywords;
};

QList<Allergen> _buildTable() {
  const AllergenRow rows[] = {
      {"Celery", {"celery", "celeriac"}},
      {"Gluten",
       {"gluten", "bread", "toast", "flour", "pancake", "waffle", "pasta", "bun", "wrap", "pastry", "crouton",
        "batter", "wheat", "barley", "rye", "sourdough", "hash brown", "sausage"}},
      {"Crustaceans", {"prawn", "shrimp", "crab", "lobster", "crustacean"}},
      {"Eggs", {"egg", "mayo", "mayonnaise", "meringue"}},
      {"Fish", {"fish", "tuna", "salmon", "anchov", "cod", "haddock"}},
      {"Lupin", {"lupin"}},
      {"Milk",
       {"milk", "cream", "cheese", "butter", "yogurt", "yoghurt", "halloumi", "mozzarella", "feta", "ice cream",
        "chocolate", "nutella", "custard"}},
      {"Molluscs", {"mussel", "oyster", "squid", "calamari", "octopus", "snail"}},
      {"Mustard", {"mustard"}},
      {"Nuts", {"nut", "almond", "hazelnut", "walnut", "cashew", "pistachio", "pecan", "nutella", "praline"}},
      {"Peanuts", {"peanut", "satay"}},
      {"Sesame", {"sesame", "tahini", "houmous", "hummus"}},
      {"Soya", {"soy", "soya", "tofu", "edamame"}},
      {"Sulphites", {"sulphite", "wine", "vinegar", "dried fruit"}},
  };
  // The keyword lists in the rows should not be relied on after this function returns, so the text
  // is copied into strings that the table owns.
  QList<Allergen> table;
  for (const auto& r : rows) {
    Allergen a{QString::fromUtf8(r.name), {}};
    for (const char* k : r.keywords) a.keywords.append(QString::fromUtf8(k));
    table.append(a);
  }
  return table;
}

// Keys repeat the table's names exactly; a name without an entry here gets the fallback icon.
const QHash<QString, QString>& _icons() {
  static const QHash<QString, QString> icons{
      {QStringLiteral("Celery"), QStringLiteral("eco")},
      {QStringLiteral("Gluten"), QStringLiteral("bakery_dining")},
      {QStringLiteral("Crustaceans"), QStringLiteral("dinner_dining")},
      {QStringLiteral("Eggs"), QStringLiteral("egg")},
      {QStringLiteral("Fish"), QStringLiteral("set_meal")},
      {QStringLiteral("Lupin"), QStringLiteral("local_florist")},
      {QStringLiteral("Milk"), QStringLiteral("local_drink")},
      {QStringLiteral("Molluscs"), QStringLiteral("waves")},
      {QStringLiteral("Mustard"), QStringLiteral("water_drop")},
      {QStringLiteral("Nuts"), QStringLiteral("park")},
      {QStringLiteral("Peanuts"), QStringLiteral("grain")},
      {QStringLiteral("Sesame"), QStringLiteral("scatter_plot")},
      {QStringLiteral("Soya"), QStringLiteral("grass")},
      {QStringLiteral("Sulphites"), QStringLiteral("wine_bar")},
  };
  return icons;
}

// The keywords of a table name spelt exactly as in the table; none for any other name.
const QStringList* _keywordsOf(const QString& name) {
  // The pointer leads into the static table, so it stays valid after the return and needs no copy.
  for (const auto& a : allergenTable())
    if (a.name == name) return &a.keywords;
  return nullptr;
}

bool _containsAny(const QString& lowerText, const QStringList& keywords) {
  // An empty keyword would match any text, so the table must not contain one.
  for (const auto& k : keywords)
    if (lowerText.contains(k)) return true;
  return false;
}

}  // namespace

const QList<Allergen>& allergenTable() {
  // Built on the first call and shared from then on; the pointers and references handed out depend
  // on it not changing.
  static const QList<Allergen> table = _buildTable();
  return table;
}

QStringList allergenNames() {
  QStringList names;
  for (const auto& a : allergenTable()) names.append(a.name);
  return names;
}

// Names to avoid that are not spelt as in the table are skipped, so a list of only such names
// gives no hits.
QStringList allergenHits(const QStringList& avoid, const QStringList& ingredients) {
  QStringList hits;
  if (avoid.isEmpty()) return hits;
  QList<const QStringList*> keywordSets;
  for (const auto& name : avoid)
    if (const QStringList* k = _keywordsOf(name)) keywordSets.append(k);
  for (const QString& ingredient : ingredients) {
    const QString lower = ingredient.toLower();
    for (const QStringList* keywords : keywordSets) {
      if (_containsAny(lower, *keywords)) {
        // Keeps the ingredient's own spelling and lists a repeated one once. "Milk" and "milk"
        // count as two different entries.
        if (!hits.contains(ingredient)) hits.append(ingredient);
        // One matching allergen is enough to list the ingredient, so the remaining sets are not
        // searched.
        break;
      }
    }
  }
  return hits;
}

bool flagsAllergen(const QStringList& avoid, const QStringList& ingredients, const QStringList& declared) {
  if (avoid.isEmpty()) return false;
  if (!allergenHits(avoid, ingredients).isEmpty()) return true;
  // Declared names are compared whole but without regard to case: "milk" meets "Milk", while
  // "contains milk" does not. This also works for names outside the table, which have no keywords.
  for (const QString& d : declared)
    if (avoid.contains(d, Qt::CaseInsensitive)) return true;
  return false;
}

QStringList allergensPresent(const QStringList& among, const QStringList& ingredients, const QStringList& declared) {
  // Lowered once here, since the same text is compared again for each allergen.
  QStringList lowerDeclared;
  for (const QString& d : declared) lowerDeclared.append(d.toLower());
  QStringList lowerIngredients;
  for (const QString& i : ingredients) lowerIngredients.append(i.toLower());

  QStringList present;
  // Walking the table fixes the order of the result, whatever the order of the arguments. With
  // every allergen asked for, "peanut butter" gives Milk ("butter"), Nuts ("nut") and Peanuts
  // ("peanut").
  for (const auto& a : allergenTable()) {
    if (!among.contains(a.name)) continue;
    bool found = lowerDeclared.contains(a.name.toLower());
    // A declared allergen skips the keyword search, and the first matching ingredient ends it.
    for (qsizetype i = 0; !found && i < lowerIngredients.size(); ++i) found = _containsAny(lowerIngredients[i], a.keywords);
    if (found) present.append(a.name);
  }
  return present;
}

QString allergenIcon(const QString& name) {
  // The lookup is case-sensitive, so "milk" gets the warning icon and "Milk" its own.
  return _icons().value(name, QStringLiteral("warning_amber_rounded"));
}

}  // namespace tavrin
