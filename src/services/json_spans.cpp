#include "services/json_spans.h"

#include <cstring>
#include <optional>

namespace tavrin::json_spans {

namespace {

bool blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

qsizetype skipBlanks(QByteArrayView t, qsizetype i) {
  while (i < t.size() && blank(t[i])) ++i;
  return i;
}

// Just past the closing quote of the string whose opening quote is at `i`; -1 when it does not end.
qsizetype skipString(QByteArrayView t, qsizetype i) {
  const char* const base = t.data();
  const char* p = base + i + 1;
  const char* const end = base + t.size();
  while (p < end) {
    const char* q = static_cast<const char*>(std::memchr(p, '"', size_t(end - p)));
    if (!q) return -1;
    // The quote ends the string unless an odd number of backslashes stands before it.
    qsizetype backslashes = 0;
    for (const char* b = q - 1; b > base + i && *b == '\\'; --b) ++backslashes;
    if (backslashes % 2 == 0) return (q - base) + 1;
    p = q + 1;
  }
  return -1;
}

// Just past the end of the value that starts at `i`; -1 when it does not end.
qsizetype skipValue(QByteArrayView t, qsizetype i) {
  if (i >= t.size()) return -1;
  const char first = t[i];
  if (first == '"') return skipString(t, i);
  if (first != '{' && first != '[') {
    while (i < t.size() && t[i] != ',' && t[i] != '}' && t[i] != ']' && !blank(t[i])) ++i;
    return i;
  }
  int depth = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '"') {
      i = skipString(t, i);
      if (i < 0) return -1;
      --i;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth == 0) return i + 1;
    }
  }
  return -1;
}

}  // namespace

QHash<QByteArray, Span> objectMembers(QByteArrayView t, const QList<QByteArray>& keys, qsizetype at) {
  QHash<QByteArray, Span> found;
  qsizetype i = skipBlanks(t, at);
  if (t.sliced(i).startsWith("\xEF\xBB\xBF")) i = skipBlanks(t, i + 3);
  if (i >= t.size() || t[i] != '{') return {};
  i = skipBlanks(t, i + 1);
  bool wantMember = false;  // after a comma another member must follow, as a whole parse demands
  while (i < t.size() && t[i] == '"') {
    wantMember = false;
    const qsizetype keyEnd = skipString(t, i);
    if (keyEnd < 0) return {};
    const QByteArrayView key = t.sliced(i + 1, keyEnd - i - 2);
    i = skipBlanks(t, keyEnd);
    if (i >= t.size() || t[i] != ':') return {};
    const qsizetype from = skipBlanks(t, i + 1);
    const qsizetype to = skipValue(t, from);
    if (to < 0) return {};
    for (const QByteArray& k : keys)
      if (key == k) found.insert(k, Span{from, to});
    i = skipBlanks(t, to);
    if (i < t.size() && t[i] == ',') {
      i = skipBlanks(t, i + 1);
      wantMember = true;
    } else if (i < t.size() && t[i] != '}') {
      return {};
    }
  }
  if (i >= t.size() || t[i] != '}' || wantMember) return {};
  return found;
}

std::optional<QList<Span>> arrayElements(QByteArrayView t, qsizetype at) {
  qsizetype i = skipBlanks(t, at);
  if (i >= t.size() || t[i] != '[') return std::nullopt;
  QList<Span> out;
  i = skipBlanks(t, i + 1);
  bool wantElement = false;  // after a comma another element must follow, as a whole parse demands
  while (i < t.size() && t[i] != ']') {
    const qsizetype to = skipValue(t, i);
    if (to < 0 || to == i) return std::nullopt;
    out.append(Span{i, to});
    wantElement = false;
    i = skipBlanks(t, to);
    if (i < t.size() && t[i] == ',') {
      i = skipBlanks(t, i + 1);
      wantElement = true;
    } else if (i < t.size() && t[i] != ']') {
      return std::nullopt;
    }
  }
  if (i >= t.size() || wantElement) return std::nullopt;
  return out;
}

}  // namespace tavrin::json_spans
