#pragma once
// The screen texts for QML: `Strings.t("done")`, `Strings.fill("n_items", {n: 3})`, `Strings.num(12)`,
// `Strings.price("GBP", 4.5)` in the language of `Strings.language` (English until the kiosk sets its own).
//
// The methods read the language when they run; a binding that must follow a change of language while its screen
// is shown also reads the property: `text: Strings.language && Strings.t("done")`.

#include "core/texts/screen_strings.h"

#include <QJSValue>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tavrin {

class StringsQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Strings)
  QML_SINGLETON
  Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
  Q_PROPERTY(bool isArabic READ isArabic NOTIFY languageChanged)
  Q_PROPERTY(bool isTranslated READ isTranslated NOTIFY languageChanged)
  Q_PROPERTY(QVariantList languages READ languages CONSTANT)

 public:
  // One per QML engine; the engine owns it.
  explicit StringsQml(QObject* parent = nullptr);

  // The texts in the current language, for C++ code that shares the screens' language.
  const Strings& strings() const { return strings_; }

  QString language() const { return strings_.languageCode(); }
  void setLanguage(const QString& code);
  bool isArabic() const { return strings_.isArabic(); }
  bool isTranslated() const { return strings_.isTranslated(); }
  // The language list: {code, flag, name, mark} in order.
  QVariantList languages() const;

  Q_INVOKABLE QString t(const QString& key) const { return strings_.call(key); }
  // `values` is a plain object; its properties are applied in their order, null and undefined give "".
  Q_INVOKABLE QString fill(const QString& key, const QJSValue& values) const;
  Q_INVOKABLE QString num(const QJSValue& value) const;
  Q_INVOKABLE QString price(const QString& currency, double amount) const { return strings_.price(currency, amount); }
  Q_INVOKABLE QString languageName(const QString& code) const { return Strings::languageName(code); }
  Q_INVOKABLE QString languageFlag(const QString& code) const { return Strings::languageFlag(code); }
  Q_INVOKABLE QString languageMark(const QString& code) const { return Strings::languageMark(code); }

 Q_SIGNALS:
  void languageChanged();

 private:
  Strings strings_;
};

}  // namespace tavrin
