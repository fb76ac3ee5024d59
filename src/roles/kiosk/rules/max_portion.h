#pragma once
// Which value of an extra-meat group suits the filling a customer chose: the groups that hold the filling, the meat
// word the choices name and the index of the extra-portion label that names it. Names are read as stored, any case.

#include "core/domain/dish_name.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavrin::max_portion {

using dish_name::Choice;

// The meat words, in the order they are looked for.
const QStringList& meatWords();

// The trimmed name, any case: no when it says "extra" or "add "; yes when it ends with "filling" or says "meat" or
// "protein"; no otherwise.
bool isFillingGroup(const QString& groupName);
// The last meat word named by a choice of a filling group, or by a value that says "doner" in any group; the empty
// text when none is.
QString meatFromChoices(const QList<Choice>& choices);
// The first label naming the chosen meat; else the first label naming a meat word of the dish's name, words in
// order; else 0 (also for no labels).
int maxPortionIndex(const QList<Choice>& choices, const QString& dishName, const QStringList& labels);

}  // namespace tavrin::max_portion
