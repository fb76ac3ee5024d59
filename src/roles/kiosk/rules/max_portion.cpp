/*
 * Finds the extra-portion label that goes with a customer's filling by looking for the same meat
 * word in both. The choices are first reduced to one word; the dish's name is read only when they
 * give no word or no label carries it. Matching is plain containment in lower case, so labels need
 * no fixed form.
 */
#include "roles/kiosk/rules/max_portion.h"

namespace tavrin::max_portion {

namespace {

// The index of the first label that says `word` (any case), or -1.
int labelNaming(const QStringList& labels, const QString& word) {
  for (int i = 0; i < labels.size(); ++i)
    if (labels.at(i).toLower().contains(word)) return i;
  return -1;
}

}  // namespace

const QStringList& meatWords() {
  static const QStringList words{QStringLiteral("chicken"), QStringLiteral("vegan"), QStringLiteral("halloumi"),
                                 QStringLiteral("lamb"),    QStringLiteral("beef"),  QStringLiteral("mixed")};
  return words;
}

bool isFillingGroup(const QString& groupName) {
  const QString t = groupName.trimmed().toLower();
  // This test comes first because "Extra meat" or "Add protein" would otherwise pass on the words
  // below.
  if (t.contains(QStringLiteral("extra")) || t.contains(QStringLiteral("add "))) return false;
  return t.endsWith(QStringLiteral("filling")) || t.contains(QStringLiteral("meat")) ||
         t.contains(QStringLiteral("protein"));
}

QString meatFromChoices(const QList<Choice>& choices) {
  QString meat;
  for (const auto& [group, value] : choices) {
    const QString v = value.toLower();
    if (!isFillingGroup(group) && !v.contains(QStringLiteral("doner"))) continue;
    // Nothing stops at a match: a later choice replaces an earlier one, and within one value the
    // word later in the list wins, so "Chicken & Lamb" gives "lamb".
    for (const QString& word : meatWords())
      if (v.contains(word)) meat = word;
  }
  return meat;
}

int maxPortionIndex(const QList<Choice>& choices, const QString& dishName, const QStringList& labels) {
  if (labels.isEmpty()) return 0;
  const QString meat = meatFromChoices(choices);
  if (!meat.isEmpty()) {
    const int at = labelNaming(labels, meat);
    if (at >= 0) return at;
  }
  const QString dish = dishName.toLower();
  // A word without a label does not end the search: "Chicken and Beef" with only a beef label
  // skips "chicken" and returns the beef label's index.
  for (const QString& word : meatWords()) {
    if (!dish.contains(word)) continue;
    const int at = labelNaming(labels, word);
    if (at >= 0) return at;
  }
  return 0;
}

}  // namespace tavrin::max_portion
