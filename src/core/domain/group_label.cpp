/*
 * Reduces an option group's name to its noun by cutting anchored, case-blind patterns off both
 * ends, then maps two leftovers to fixed words; the whole-group label is built on that noun.
 */
#include "core/domain/group_label.h"

#include <QRegularExpression>

namespace tavrin::group_label {

QString groupNoun(const QString& name) {
  static const QRegularExpression choose(QStringLiteral("^choose\\s+(your\\s+)?"),
                                         QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression selection(QStringLiteral("\\s+selection$"),
                                            QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression extra(QStringLiteral("^extra(\\s+filling)?$"),
                                        QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression sauces(QStringLiteral("^sauces$"), QRegularExpression::CaseInsensitiveOption);
  const QString trimmed = name.trimmed();
  QString t = trimmed;
  t.remove(choose);
  // The pattern needs a blank before the word, so "Choose your selection" ends as "selection": the
  // first removal has already taken that blank.
  t.remove(selection);
  t = t.trimmed();
  // A blank name ends here, before the fixed words are tried.
  if (t.isEmpty()) return trimmed;
  if (extra.match(t).hasMatch()) return QStringLiteral("Extra");
  if (sauces.match(t).hasMatch()) return QStringLiteral("Sauce");
  return t;
}

QString allOfLabel(const QString& name) { return QStringLiteral("All ") + groupNoun(name).toLower(); }

}  // namespace tavrin::group_label
