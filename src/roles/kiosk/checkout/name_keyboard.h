#pragma once
// The name keyboard's text (QML: `NameKeyboardState { text: "start" }`): the name being typed, which starts as
// given and takes its capitals by itself (`checkout_rules.h`): a letter after nothing, a blank or a hyphen is a
// capital, any other is small, and the name stops at 40 characters. Done answers the name trimmed.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class NameKeyboardState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(bool full READ full NOTIFY textChanged)

 public:
  explicit NameKeyboardState(QObject* parent = nullptr) : QObject(parent) {}

  QString text() const { return text_; }
  void setText(const QString& text);
  bool full() const;

  // A key's character (a letter, "-", "'" or " ").
  Q_INVOKABLE void tap(const QString& key);
  Q_INVOKABLE void backspace();
  Q_INVOKABLE void clear();
  Q_INVOKABLE QString answer() const;

 Q_SIGNALS:
  void textChanged();

 private:
  QString text_;
};

}  // namespace tavrin
