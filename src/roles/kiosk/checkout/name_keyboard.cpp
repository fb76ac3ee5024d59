/*
 * Holds the typed name and sends every edit through setText, which signals only when the text
 * really changes.
 */
#include "roles/kiosk/checkout/name_keyboard.h"

#include "roles/kiosk/checkout/checkout_rules.h"

namespace tavrin {

using namespace kiosk::checkout;

void NameKeyboardState::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  Q_EMIT textChanged();
}

// Tests for at least the limit, as setText accepts longer text.
bool NameKeyboardState::full() const { return text_.size() >= kMaxNameLength; }

void NameKeyboardState::tap(const QString& key) {
  // Ignores empty or longer keys, so at(0) is valid.
  if (key.size() != 1) return;
  setText(nameAfterKey(text_, key.at(0)));
}

void NameKeyboardState::backspace() { setText(nameAfterBackspace(text_)); }
void NameKeyboardState::clear() { setText(QString()); }
QString NameKeyboardState::answer() const { return nameAnswer(text_); }

}  // namespace tavrin
