/*
 * Composes display texts from plain records and keeps no state: an option group's caption is an
 * optional price part followed by exactly one part on how many may be picked.
 */
#include "core/texts/captions.h"

#include "core/domain/brand.h"
#include "core/domain/format.h"
#include "core/domain/menu.h"
#include "core/texts/screen_strings.h"

#include <QStringList>

namespace tavrin {

// Without `strings`, 2 free choices, a positive extra price and a maximum of 4 give "2 included,
// then <amount> each · choose up to 4".
QString allowanceCaption(const OptionGroup& group, const QString& currency, const Strings* strings) {
  QStringList parts;
  if (group.extraPrice > 0) {
    const QString amount = format::money(group.extraPrice, currency);
    // Zero or fewer free choices means the price applies from the first pick, so no included count
    // is mentioned.
    if (group.freeChoices < 1) {
      parts << (strings ? strings->fill(QStringLiteral("each_price"), {{QStringLiteral("price"), amount}})
                        : amount + QStringLiteral(" each"));
    } else if (strings) {
      parts << strings->fill(QStringLiteral("included_then_each"),
                             {{QStringLiteral("n"), QVariant::fromValue<qint64>(group.freeChoices)},
                              {QStringLiteral("price"), amount}});
    } else {
      parts << QString::number(group.freeChoices) + QStringLiteral(" included, then ") + amount +
                   QStringLiteral(" each");
    }
  }
  // The order of these tests matters: a maximum of 1 or more wins over `allowsMany` and
  // `single()`, so a maximum of 1 reads "choose up to 1"; zero or less counts as no maximum.
  if (group.maxChoices >= 1) {
    parts << (strings ? strings->fill(QStringLiteral("choose_up_to"),
                                      {{QStringLiteral("n"), QVariant::fromValue<qint64>(group.maxChoices)}})
                      : QStringLiteral("choose up to ") + QString::number(group.maxChoices));
  } else if (group.allowsMany) {
    parts << (strings ? strings->call(QStringLiteral("tap_for_each"))
                      : QStringLiteral("add as many as you like — tap once for each"));
  } else if (group.single()) {
    parts << (strings ? strings->call(QStringLiteral("choose_one_of")) : QStringLiteral("choose one"));
  } else {
    parts << (strings ? strings->call(QStringLiteral("choose_many")) : QStringLiteral("choose as many as you like"));
  }
  return parts.join(QStringLiteral(" · "));
}

QString allergenNoticeFor(const Strings& strings, const Brand& brand) {
  // A translated screen ignores `allergenText` even when the brand has one; otherwise that text is
  // returned unchanged, empty included.
  if (strings.isTranslated()) return strings.call(QStringLiteral("allergen_notice"));
  return brand.allergenText;
}

}  // namespace tavrin
