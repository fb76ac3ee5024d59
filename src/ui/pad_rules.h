#pragma once
// The on-screen keypad's rules: what each key does to the typed text, when the letters are capitals, and the key
// rows of its two modes.

#include <QString>
#include <QStringList>
#include <QList>

#include <optional>

namespace tavrin::pad_rules {

enum class PadMode { text, number };

// How a text pad's letters start: `none` in small letters; `sentence` with a capital at the start of the text and
// after a full stop, "!" or "?" and a blank, small letters after.
enum class Capitals { none, sentence };

// The shift key of the text mode.
inline const QString kShift = QStringLiteral("⇧");

// The text after one key: "⌫" removes the last character (nothing when empty); "." is ignored when a "." is
// there already and gives "0." on an empty text; "SPACE" appends a blank; any other key appends its label.
QString tap(const QString& text, const QString& key);

// The text after one key on a text shown as chosen (the pad opens so with what its field held): "⌫" edits the text
// as it stands, any other key starts it afresh, so that the first key typed replaces what was there.
QString tapChosen(const QString& text, const QString& key);

// Whether a letter typed after `text` starts a sentence: on an empty (or blank) text, and after ".", "!" or "?"
// followed by a blank.
bool startsSentence(const QString& text);

// The rows of keys, top to bottom; in text mode the letters are capitals while `shift` is on, else small letters,
// and the letter rows' last one starts with the shift key.
QList<QStringList> rows(PadMode mode, bool shift = false);

// The pad's key for a key of a physical keyboard (`qtKey` a Qt::Key, `text` what it types): Backspace is "⌫"; a
// digit is itself; in number mode "." and "," are "."; in text mode a letter is itself as typed (that keyboard has
// its own shift) and the space bar is "SPACE". None for any other key.
std::optional<QString> keyFor(PadMode mode, int qtKey, const QString& text);

}  // namespace tavrin::pad_rules
