/*
 * Opens the keypad sheet, turns its answer into text, and lets number fields use it in place of
 * the system keyboard. A QML call and a focused number field both end in the same awaited sheet:
 * the first gets the answer back, the second has it written into the field. The focus path runs
 * from focusMoved through a zero timer to letGo and fill, and open_ blocks it from the moment a
 * field is picked until the focus has been dropped again. KeyPadState holds the typed text, the
 * chosen mark and the shift, and settles them before it emits changed.
 */
#include "ui/touch_keyboard.h"

#include "ui/sheets.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace tavrin {

namespace touch_keyboard {

namespace {
QVariantMap padProps(const QString& title, const QString& initial, pad_rules::PadMode mode, const QString& prefix,
                     pad_rules::Capitals capitals) {
  return {{QStringLiteral("title"), title},
          {QStringLiteral("initial"), initial},
          {QStringLiteral("mode"), mode == pad_rules::PadMode::number ? QStringLiteral("number") : QStringLiteral("text")},
          {QStringLiteral("prefix"), prefix},
          {QStringLiteral("capitals"),
           capitals == pad_rules::Capitals::sentence ? QStringLiteral("sentence") : QString()}};
}
const QString kKeyPad = QStringLiteral("KeyPad.qml");
}  // namespace

QCoro::Task<std::optional<QString>> askWithKeyboard(QPointer<QQuickItem> caller, QString title, QString initial,
                                                    pad_rules::PadMode mode, QString prefix,
                                                    pad_rules::Capitals capitals) {
  const auto answer = co_await sheets::open(caller, kKeyPad, padProps(title, initial, mode, prefix, capitals));
  // No answer stays distinct from an empty one: DONE on an empty pad gives "", which a caller may
  // write into its field.
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}

}  // namespace touch_keyboard

TouchKeyboard::TouchKeyboard(QQmlEngine* engine, QObject* parent) : QObject(parent), engine_(engine) {}

TouchKeyboard& TouchKeyboard::of(QQmlEngine& engine) {
  static constexpr const char* kKey = "tavrinTouchKeyboard";
  // The engine's property holds a QPointer, so a keypad that has been destroyed reads as null here
  // and a new one is made instead of a dangling pointer being returned.
  if (auto* k = qobject_cast<TouchKeyboard*>(engine.property(kKey).value<QPointer<QObject>>().data())) return *k;
  auto* k = new TouchKeyboard(&engine, &engine);
  engine.setProperty(kKey, QVariant::fromValue(QPointer<QObject>(k)));
  return *k;
}

TouchKeyboard* TouchKeyboard::create(QQmlEngine* engine, QJSEngine*) {
  TouchKeyboard* k = &of(*engine);
  // The engine is already the parent and C++ callers share this object through of, so the
  // JavaScript garbage collector must not delete it.
  QJSEngine::setObjectOwnership(k, QJSEngine::CppOwnership);
  return k;
}

QmlAnswer* TouchKeyboard::askWithKeyboard(QQuickItem* caller, const QString& title, const QVariantMap& options) {
  // Only the exact word "number" selects number mode; a missing or unknown value falls back to
  // text, and capitals fall back to none in the same way.
  const pad_rules::PadMode mode = options.value(QStringLiteral("mode")).toString() == QLatin1String("number")
                                      ? pad_rules::PadMode::number
                                      : pad_rules::PadMode::text;
  const pad_rules::Capitals capitals = options.value(QStringLiteral("capitals")).toString() == QLatin1String("sentence")
                                           ? pad_rules::Capitals::sentence
                                           : pad_rules::Capitals::none;
  // The coroutine lambda captures nothing and takes its values as parameters. Parameters are
  // copied into the coroutine's frame, while captures would die with the temporary lambda at the
  // first suspension.
  return QmlAnswer::of(engine_, [](QPointer<QQuickItem> caller, QString title, QString initial,
                                   pad_rules::PadMode mode, QString prefix,
                                   pad_rules::Capitals capitals) -> QCoro::Task<QVariant> {
    const auto text = co_await touch_keyboard::askWithKeyboard(caller, title, initial, mode, prefix, capitals);
    co_return text ? QVariant(*text) : QVariant();
  }(caller, title, options.value(QStringLiteral("initial")).toString(), mode,
         options.value(QStringLiteral("prefix")).toString(), capitals));
}

void TouchKeyboard::installOwnNumberPad() {
  if (installed_) return;
  installed_ = true;
  connect(qGuiApp, &QGuiApplication::focusObjectChanged, this, &TouchKeyboard::focusMoved);
  Q_EMIT openChanged();
}

namespace {

QString textProperty(const QObject* o, const char* name) {
  const QVariant v = o->property(name);
  return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

}  // namespace

void TouchKeyboard::focusMoved(QObject* focus) {
  if (open_) return;
  auto* item = qobject_cast<QQuickItem*>(focus);
  // Each engine has its own watcher, but the focus signal is the application's, so items of
  // another engine are left to theirs.
  if (!item || qmlEngine(item) != engine_) return;
  QQuickItem* field = nullptr;
  // The focus may sit on an item inside the field, so the search climbs the parents to the nearest
  // text input. Class names are compared because these Qt classes have no public header.
  for (QQuickItem* i = item; i; i = i->parentItem()) {
    if (i->inherits("QQuickTextInput") || i->inherits("QQuickTextEdit")) {
      field = i;
      break;
    }
  }
  if (!field || field->property("readOnly").toBool()) return;
  const int hints = field->property("inputMethodHints").toInt();
  // One of the three hints is enough; a field with none of them keeps the system keyboard.
  if (!(hints & (Qt::ImhDigitsOnly | Qt::ImhFormattedNumbersOnly | Qt::ImhDialableCharactersOnly))) return;
  QString title = textProperty(field, "label");
  if (title.isEmpty()) title = textProperty(field, "placeholderText");
  if (title.isEmpty()) title = QStringLiteral("Enter a number");
  const QString prefix = textProperty(field, "prefix");
  // This check must stay before open_ is set: only the end of fill clears the flag, so returning
  // later would block the pad for good.
  if (!field->window()) return;

  open_ = true;
  Q_EMIT openChanged();
  // The field may be destroyed before the timer fires; the guarded pointer then turns null, which
  // letGo accepts.
  QPointer<QQuickItem> target(field);
  const QString initial = textProperty(field, "text");
  // Once this focus change has settled, the field gives up the focus (so that no system keyboard comes up for
  // it) and the keypad opens.
  QTimer::singleShot(0, this, [this, target, title, initial, prefix] {
    letGo(target);
    fill(target, title, initial, prefix);
  });
}

void TouchKeyboard::letGo(QQuickItem* field) {
  if (!field) return;
  field->setFocus(false);
  // Clearing the focus flag may leave the field with the active focus, so the window's root item
  // takes it over.
  if (field->hasActiveFocus() && field->window()) field->window()->contentItem()->setFocus(true);
}

namespace {

// Asks for a field's text and puts what was typed in the field, to its end whether or not the keypad is still here.
QCoro::Task<> askAndFill(QPointer<QQuickItem> field, QString title, QString initial, QString prefix) {
  const auto text =
      co_await touch_keyboard::askWithKeyboard(field, title, initial, pad_rules::PadMode::number, prefix);
  // Cancelling leaves the field as it was. The field is tested after the wait because its screen
  // may have gone meanwhile.
  if (!text || !field) co_return;
  field->setProperty("text", *text);
  // The cursor goes after the new text, so the text has to be set first: "12.50" puts it at 5.
  field->setProperty("cursorPosition", int(text->size()));
  QMetaObject::invokeMethod(field, "deselect");
  QGuiApplication::inputMethod()->reset();
  // Setting the property from code does not emit textEdited, which Qt keeps for the user's own
  // edits, so handlers relying on it are called here; a field type without the signal is skipped.
  if (field->metaObject()->indexOfSignal("textEdited()") >= 0) QMetaObject::invokeMethod(field, "textEdited");
}

}  // namespace

QCoro::Task<> TouchKeyboard::fill(QPointer<QQuickItem> field, QString title, QString initial, QString prefix) {
  // open_ stays true throughout this wait, after a cancel as well as after DONE, so focusMoved
  // ignores focus changes while the sheet is up.
  co_await scope_(askAndFill(field, title, initial, prefix));
  // The closing sheet hands the focus back to the window; once that has happened the field is let go again, so
  // that the focus coming back does not open a second keypad.
  QTimer::singleShot(0, this, [this, field] {
    letGo(field);
    open_ = false;
    Q_EMIT openChanged();
  });
}

void KeyPadState::setMode(const QString& mode) {
  const auto m = mode == QLatin1String("number") ? pad_rules::PadMode::number : pad_rules::PadMode::text;
  if (m == mode_) return;
  mode_ = m;
  Q_EMIT changed();
}

void KeyPadState::setText(const QString& text) {
  // Setting the same text again returns early and so keeps the chosen mark as it is; a binding
  // that repeats the value does not make typed text replaceable.
  if (text == text_) return;
  text_ = text;
  chosen_ = !text_.isEmpty();
  settleShift();
  Q_EMIT changed();
}

void KeyPadState::setCapitals(const QString& capitals) {
  const auto c = capitals == QLatin1String("sentence") ? pad_rules::Capitals::sentence : pad_rules::Capitals::none;
  if (c == capitals_) return;
  capitals_ = c;
  settleShift();
  Q_EMIT changed();
}

void KeyPadState::settleShift() {
  // Chosen text counts as empty, since the next key replaces it: with "Tea" chosen, the shift is
  // decided as for the start of a blank text.
  shift_ = capitals_ == pad_rules::Capitals::sentence && pad_rules::startsSentence(chosen_ ? QString() : text_);
}

QVariantList KeyPadState::rows() const {
  // The keys stay the same ones while the shift changes (the sheet shows their capitals), so that a tap never
  // meets keys being made again.
  QVariantList out;
  for (const QStringList& row : pad_rules::rows(mode_)) out << QVariant(row);
  return out;
}

bool KeyPadState::press(int key, const QString& text) {
  const std::optional<QString> label = pad_rules::keyFor(mode_, key, text);
  if (!label) return false;
  tap(*label);
  return true;
}

void KeyPadState::tap(const QString& key) {
  // A letter counts in either case: a physical keyboard types its own.
  bool known = false;
  // Both cases are searched whatever the shift is now, so "a" and "A" are both accepted in text
  // mode.
  for (const bool shift : {false, true})
    for (const QStringList& row : pad_rules::rows(mode_, shift)) known = known || row.contains(key);
  if (!known) return;
  // The shift key leaves the text and the chosen mark alone and returns before settleShift, which
  // would undo the flip.
  if (key == pad_rules::kShift) {
    shift_ = !shift_;
    Q_EMIT changed();
    return;
  }
  text_ = chosen_ ? pad_rules::tapChosen(text_, key) : pad_rules::tap(text_, key);
  chosen_ = false;
  // This recomputes the shift from the new text, so a shift set by hand lasts for one typed key.
  settleShift();
  Q_EMIT changed();
}

}  // namespace tavrin
