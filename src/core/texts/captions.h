#pragma once
// Screen captions composed from the screen texts and a menu or brand record.

#include <QString>

namespace tavrin {

class Strings;
struct Brand;
struct OptionGroup;

// The caption under an option group: how it is charged and how many values may be picked. `currency` is the ISO
// code for `format::money`; without `strings` the caption is in English with a small first letter.
QString allowanceCaption(const OptionGroup& group, const QString& currency, const Strings* strings = nullptr);

// The allergen notice for a screen: the screen text in its language, or the brand's own text in English.
QString allergenNoticeFor(const Strings& strings, const Brand& brand);

}  // namespace tavrin
