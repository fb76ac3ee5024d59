#pragma once
// Plain words for option groups: the noun a group's name stands for ("Choose your sauces" → "Sauce") and the label
// of a whole group taken at once ("All sauce"). The till's option picker and the kiosk's basket use them for the
// "All …" and "No …" answers; the names are read as stored, never translated.

#include <QString>

namespace tavrin::group_label {

// The trimmed name less a leading "choose " or "choose your " and a trailing " selection" (any case); "Extra" for
// "extra" alone or followed by "filling", "Sauce" for "sauces" alone (any case); the trimmed name when nothing is
// left. Letters are kept as written otherwise.
QString groupNoun(const QString& name);
// "All " and the noun in lower case.
QString allOfLabel(const QString& name);

}  // namespace tavrin::group_label
