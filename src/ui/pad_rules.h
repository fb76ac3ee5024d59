#pragma once
// The on-screen keypad's rules: what each key does to the typed text, and the key rows of its two modes.

#include <QString>
#include <QStringList>
#include <QList>

#include <optional>

namespace tavrin::pad_rules {

enum class PadMode { text, number };

// The text after one key: "⌫" removes the last character (nothing when empty); "." is ignored when a "." is
// there already and gives "0." on an empty text; "SPACE" appends a blank; any other key appends its label.
QString tap(const QString& text, const QString& key);

// The rows of keys, top to bottom.
QList<QStringList> rows(PadMode mode);

// The pad's key for a key of a physical keyboard (`qtKey` a Qt::Key, `text` what it types): Backspace is "⌫"; a
// digit is itself; in number mode "." and "," are "."; in text mode a letter is its capital (the pad types
// capitals only) and the space bar is "SPACE". None for any other key.
std::optional<QString> keyFor(PadMode mode, int qtKey, const QString& text);

}  // namespace tavrin::pad_rules
