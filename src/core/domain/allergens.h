#pragma once
// The fourteen allergens that food businesses in the United Kingdom must declare, the keywords that betray each
// in an ingredient's name, and the questions every screen asks of a menu item for a set of allergens to avoid.
//
// An allergen is named by its table name, spelt exactly as in the table ("Celery", "Gluten", ...). Sets of
// allergens are lists that keep the order in which they were built.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tavrin {


struct Allergen {
  QString name;
  QStringList keywords;  // lower case, matched as plain substrings
};

// The table, in the order in which allergens are listed to the customer.
const QList<Allergen>& allergenTable();
// Every table name, in table order.
QStringList allergenNames();

// The ingredient names, spelt as given and each once, that contain a keyword of an avoided allergen.
QStringList allergenHits(const QStringList& avoid, const QStringList& ingredients);
// Whether an item must be flagged: a keyword hit, or a declared allergen equal to an avoided one ignoring case.
bool flagsAllergen(const QStringList& avoid, const QStringList& ingredients, const QStringList& declared);
// The allergens of `among`, in table order, that the item presents by declaration (any case) or by keyword.
QStringList allergensPresent(const QStringList& among, const QStringList& ingredients, const QStringList& declared);

// `items` with the unflagged ones first, each part in the given order; nothing is removed. Without avoided allergens
// the list comes back unchanged.
template <typename T>
QList<T> allergenSafeFirst(const QList<T>& items, const QStringList& avoid,
                           const std::function<QStringList(const T&)>& ingredientsOf,
                           const std::function<QStringList(const T&)>& declaredOf = {}) {
  if (avoid.isEmpty()) return items;
  QList<T> safe;
  QList<T> flagged;
  for (const T& item : items) {
    bool hit = !allergenHits(avoid, ingredientsOf(item)).isEmpty();
    if (!hit && declaredOf) {
      const QStringList declared = declaredOf(item);
      for (const QString& d : declared) {
        if (avoid.contains(d, Qt::CaseInsensitive)) {
          hit = true;
          break;
        }
      }
    }
    (hit ? flagged : safe).append(item);
  }
  safe.append(flagged);
  return safe;
}

// The Material Icons glyph name of an allergen; "warning_amber_rounded" for any other name.
QString allergenIcon(const QString& name);


}  // namespace tavrin
