#pragma once
// The application's own keypad: `askWithKeyboard` opens a large keypad in a bottom sheet and answers what was
// typed (number mode: digits and a point; text mode: digits, letters with a shift key, and a space), and
// `installOwnNumberPad` makes every number or phone field of the screens open it in number mode instead of the
// system keyboard.
//
// A number field tells the keypad its title through a text property "label" (else its placeholder text; else
// "Enter a number") and what to show before the digits through a text property "prefix" (such as "£ "). The keypad
// opens with the field's text shown as chosen, so the first key typed replaces it and "⌫" edits it. After DONE the
// field holds the typed text, has lost the focus, and its `textEdited` signal has run once.

#include "core/platform/task_scope.h"
#include "ui/pad_rules.h"
#include "ui/qml_answer.h"

#include <QObject>
#include <QQuickItem>
#include <QVariant>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <optional>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

class QQmlEngine;
class QJSEngine;

namespace tavrin {

namespace touch_keyboard {
// The typed text (possibly ""), or none when cancelled or dismissed.
QCoro::Task<std::optional<QString>> askWithKeyboard(QPointer<QQuickItem> caller, QString title, QString initial = {},
                                                    pad_rules::PadMode mode = pad_rules::PadMode::text,
                                                    QString prefix = {},
                                                    pad_rules::Capitals capitals = pad_rules::Capitals::none);
}  // namespace touch_keyboard

class TouchKeyboard : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  // A keypad that the number-field watcher opened is showing.
  Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
  Q_PROPERTY(bool installed READ installed NOTIFY openChanged)

 public:
  explicit TouchKeyboard(QQmlEngine* engine, QObject* parent = nullptr);
  // The one keypad of an engine, made on first use and owned by the engine.
  static TouchKeyboard& of(QQmlEngine& engine);
  static TouchKeyboard* create(QQmlEngine* engine, QJSEngine*);

  bool isOpen() const { return open_; }
  bool installed() const { return installed_; }

  // Options: "initial" (""), "mode" ("text" or "number"), "prefix" (""), "capitals" ("sentence" for a text that
  // starts with a capital, else small letters). Resolves with the text or undefined.
  Q_INVOKABLE QmlAnswer* askWithKeyboard(QQuickItem* caller, const QString& title, const QVariantMap& options = {});
  // Watches the focus from now on; a second call changes nothing.
  Q_INVOKABLE void installOwnNumberPad();

 Q_SIGNALS:
  void openChanged();

 private:
  void focusMoved(QObject* focus);
  static void letGo(QQuickItem* field);
  QCoro::Task<> fill(QPointer<QQuickItem> field, QString title, QString initial, QString prefix);

  QPointer<QQmlEngine> engine_;
  bool installed_ = false;
  bool open_ = false;
  TaskScope scope_;
};

// The keypad sheet's typed text and keys. The text it is given is shown as chosen until a key is pressed.
class KeyPadState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
  // "sentence" or "" (text mode only).
  Q_PROPERTY(QString capitals READ capitals WRITE setCapitals NOTIFY changed)
  // The text is shown as chosen: the next key that types replaces it.
  Q_PROPERTY(bool chosen READ chosen NOTIFY changed)
  // The letters are capitals (text mode).
  Q_PROPERTY(bool shift READ shift NOTIFY changed)
  // The rows of keys, top to bottom, letters in small letters; while `shift` is on, a letter key types (and
  // shows) its capital.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

 public:
  explicit KeyPadState(QObject* parent = nullptr) : QObject(parent) {}
  QString mode() const { return mode_ == pad_rules::PadMode::number ? QStringLiteral("number") : QStringLiteral("text"); }
  void setMode(const QString& mode);
  QString text() const { return text_; }
  void setText(const QString& text);
  QString capitals() const {
    return capitals_ == pad_rules::Capitals::sentence ? QStringLiteral("sentence") : QString();
  }
  void setCapitals(const QString& capitals);
  bool chosen() const { return chosen_; }
  bool shift() const { return shift_; }
  QVariantList rows() const;

  // A key of this mode's rows; any other label is ignored.
  Q_INVOKABLE void tap(const QString& key);
  // A key of a physical keyboard (its Qt::Key and text), typed as the pad's own key; false when the pad has none.
  Q_INVOKABLE bool press(int key, const QString& text);

 Q_SIGNALS:
  void changed();

 private:
  // The shift as the text now asks for it: on where a sentence starts, when the pad starts sentences.
  void settleShift();

  pad_rules::PadMode mode_ = pad_rules::PadMode::text;
  pad_rules::Capitals capitals_ = pad_rules::Capitals::none;
  QString text_;
  bool chosen_ = false;
  bool shift_ = false;
};

}  // namespace tavrin
