/*
 * Keeps the texts in one `Strings` object that a change of language replaces whole, and turns
 * script values into plain text before they fill a text or are written as digits.
 */
#include "ui/screen_strings_qml.h"

#include "core/domain/format.h"

#include <QJSEngine>
#include <QJSValueIterator>
#include <QQmlEngine>
#include <QVariantMap>

namespace tavrin {

namespace {

// A script value written as text the way the script itself writes it (12, 4.5, true); null and undefined give "".
QString scriptText(const QJSValue& value) {
  if (value.isNull() || value.isUndefined()) return {};
  return value.toString();
}

}  // namespace

StringsQml::StringsQml(QObject* parent) : QObject(parent) {}

void StringsQml::setLanguage(const QString& code) {
  if (code == strings_.languageCode()) return;
  // Replaced before the signal goes out, because bindings read the getters again when it arrives.
  strings_ = Strings(code);
  Q_EMIT languageChanged();
}

QVariantList StringsQml::languages() const {
  QVariantList list;
  for (const auto& language : Strings::languages()) {
    list.append(QVariantMap{{QStringLiteral("code"), language.code},
                            {QStringLiteral("flag"), language.flag},
                            {QStringLiteral("name"), language.name},
                            {QStringLiteral("mark"), Strings::languageMark(language.code)}});
  }
  return list;
}

QString StringsQml::fill(const QString& key, const QJSValue& values) const {
  FillValues list;
  if (values.isObject()) {
    QJSValueIterator it(values);
    while (it.hasNext()) {
      it.next();
      // For {n: 3, who: null} the list becomes ("n", "3"), ("who", ""); a value that is no object
      // leaves it empty.
      list.append({it.name(), scriptText(it.value())});
    }
  }
  return strings_.fill(key, list);
}

QString StringsQml::num(const QJSValue& value) const {
  const QString text = scriptText(value);
  return strings_.isArabic() ? format::arabicDigits(text) : text;
}

}  // namespace tavrin
