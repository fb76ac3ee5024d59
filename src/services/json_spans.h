#pragma once
// Where values lie in the text of a JSON document, found by a light scan (strings, nesting and commas only). Used
// on text that the JSON reader takes as well, to cut a large document into parts: a part's text can then be kept
// as it came, or several parts read at once.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <optional>

namespace tavrin::json_spans {

struct Span {
  qsizetype from = -1;  // the value's first character
  qsizetype to = -1;    // just past its last
  qsizetype size() const { return to - from; }
};

// The values of the given top-level keys of the object whose text starts at `at` (blanks and a UTF-8 byte-order
// mark before it are skipped); for a key written more than once, its last value, as the JSON reader keeps it.
// Keys written with escapes are not recognised. Empty when the text is not an object the scan can follow.
QHash<QByteArray, Span> objectMembers(QByteArrayView text, const QList<QByteArray>& keys, qsizetype at = 0);

// The elements of the array whose text starts at `at`; none when it is not an array the scan can follow.
std::optional<QList<Span>> arrayElements(QByteArrayView text, qsizetype at);

}  // namespace tavrin::json_spans
