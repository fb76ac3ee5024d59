/*
 * Splits a "Custom ..." name with one shared pattern and puts the chosen filling in place of the
 * first word. `dishName` relies on `fillingGroupOf` both to recognise such a name and to know
 * which group to search.
 */
#include "core/domain/dish_name.h"

#include <QRegularExpression>

namespace tavrin::dish_name {

namespace {
const QRegularExpression& customPattern() {
  static const QRegularExpression custom(QStringLiteral("^custom\\s+(.+)$"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
  return custom;
}
}  // namespace

std::optional<QString> fillingGroupOf(const QString& name) {
  const QRegularExpressionMatch m = customPattern().match(name.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  // "Custom Wrap" gives "wrap filling", which is compared with group names in lower case.
  return (m.captured(1).trimmed() + QStringLiteral(" filling")).toLower();
}

QString dishName(const QString& name, const QList<Choice>& choices) {
  static const QRegularExpression no(QStringLiteral("^no\\b"), QRegularExpression::CaseInsensitiveOption);
  const QString n = name.trimmed();
  const std::optional<QString> filling = fillingGroupOf(n);
  if (!filling) return n;
  const QString base = customPattern().match(n).captured(1).trimmed();
  for (const auto& [group, value] : choices) {
    if (group.trimmed().toLower() != *filling) continue;
    const QString v = value.trimmed();
    // The word boundary matters: "No filling" is passed over, while "Noodles" is a real value.
    if (v.isEmpty() || no.match(v).hasMatch()) continue;
    return v + QLatin1Char(' ') + base;
  }
  // Without a usable filling the dish keeps its full name.
  return n;
}

}  // namespace tavrin::dish_name
