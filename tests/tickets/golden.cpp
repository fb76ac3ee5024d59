/*
 * Turns a ticket into text that can be compared, and checks results against stored files.
 * linesJson() writes the receipt's lines; matchesGolden() either stores what it is given or
 * compares it byte for byte, and on a difference it saves the new result and describes the first
 * place where the two part. Names ending in .json are described by line, others by byte. Glyph
 * caching is switched off while the program starts, before a test draws a ticket.
 */
#include "golden.h"

#include "core/domain/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

namespace tavrin::test {

namespace {

// FreeType's own glyph cache makes the anti-aliased edges of large type depend on what the process drew before,
// which moves a few dots of a band's text from one drawing to the next. Without it every drawing of a ticket is
// the same, whichever tests ran first; it has to be off before the first font is used.
const bool kFreshGlyphs = qputenv("QT_NO_FT_CACHE", "1");

const char* alignName(LineAlign a) {
  switch (a) {
    case LineAlign::left: return "left";
    case LineAlign::center: return "center";
    case LineAlign::right: return "right";
  }
  // For a value outside the enum. The switch has no default case, so compilers can warn when a new
  // alignment is not handled above.
  return "left";
}

std::string lineJson(const ReceiptLine& line) {
  // A plain line is just its text. A new field should likewise be written only when it differs
  // from its default, or the stored files would change with it.
  Json j = Json::object();
  j["text"] = line.text.toStdString();
  if (line.align != LineAlign::left) j["align"] = alignName(line.align);
  if (line.bold) j["bold"] = true;
  if (line.scale != 1) j["scale"] = line.scale;
  if (line.boxed) j["boxed"] = true;
  if (line.divider) j["divider"] = true;
  if (line.struck) j["struck"] = true;
  // Tested for presence, not for content: an empty right text is still written.
  if (line.right) j["right"] = line.right->toStdString();
  if (line.feed != 0) j["feed"] = line.feed;
  if (line.modules) {
    Json rows = Json::array();
    for (const auto& row : *line.modules) {
      std::string text;
      for (bool dark : row) text += dark ? '#' : '.';
      rows.push_back(text);
    }
    j["modules"] = rows;
  }
  if (line.group != 0) j["group"] = line.group;
  return j.dump();
}

bool updating() { return qEnvironmentVariable("TAVRIN_UPDATE_GOLDEN") == QLatin1String("1"); }

bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(bytes) == bytes.size();
}

// Where two texts part: the first differing line of each, numbered.
QString textDifference(const QByteArray& expected, const QByteArray& actual) {
  const QList<QByteArray> a = expected.split('\n');
  const QList<QByteArray> b = actual.split('\n');
  const qsizetype n = std::max(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const QByteArray x = i < a.size() ? a[i] : QByteArray("<end of file>");
    const QByteArray y = i < b.size() ? b[i] : QByteArray("<end of file>");
    // Both texts go into one arg() call; with two calls, a marker such as %3 inside the first text
    // would be filled by the second.
    if (x != y)
      return QStringLiteral("line %1\n  golden: %2\n  actual: %3")
          .arg(i + 1)
          .arg(QString::fromUtf8(x), QString::fromUtf8(y));
  }
  return QStringLiteral("(no line differs)");
}

QString byteDifference(const QByteArray& expected, const QByteArray& actual) {
  const qsizetype n = std::min(expected.size(), actual.size());
  // Offsets count from 0. When one is the start of the other, the loop finds nothing and the sizes
  // tell them apart, such as golden 10, actual 12.
  for (qsizetype i = 0; i < n; ++i)
    if (expected[i] != actual[i])
      return QStringLiteral("first difference at byte %1 (golden %2, actual %3); sizes %4 and %5")
          .arg(i)
          .arg(quint8(expected[i]))
          .arg(quint8(actual[i]))
          .arg(expected.size())
          .arg(actual.size());
  return QStringLiteral("sizes differ: golden %1, actual %2").arg(expected.size()).arg(actual.size());
}

}  // namespace

QByteArray linesJson(const Receipt& receipt) {
  // Put together by hand to keep each ticket line on a line of its own, so that a reported
  // difference points at a single ticket line.
  std::string out = "{\n \"scale\": " + Json(receipt.scale()).dump() + ",\n \"lines\": [";
  bool first = true;
  for (const ReceiptLine& line : receipt.lines()) {
    out += first ? "\n  " : ",\n  ";
    out += lineJson(line);
    first = false;
  }
  out += "\n ]\n}\n";
  return QByteArray::fromStdString(out);
}

::testing::AssertionResult matchesGolden(const QString& name, const QByteArray& actual) {
  const QString stored = QStringLiteral(TAVRIN_TICKETS_GOLDEN_DIR "/") + name;
  if (updating()) {
    if (!writeFile(stored, actual)) return ::testing::AssertionFailure() << "could not write " << stored.toStdString();
    return ::testing::AssertionSuccess();
  }
  QFile f(stored);
  if (!f.open(QIODevice::ReadOnly))
    return ::testing::AssertionFailure() << "no golden file " << stored.toStdString()
                                         << " (run with TAVRIN_UPDATE_GOLDEN=1 to write it)";
  const QByteArray expected = f.readAll();
  if (expected == actual) return ::testing::AssertionSuccess();
  const QString written = QStringLiteral(TAVRIN_TICKETS_ACTUAL_DIR "/") + name;
  writeFile(written, actual);
  const bool text = name.endsWith(QLatin1String(".json"));
  return ::testing::AssertionFailure() << name.toStdString() << " differs from its golden file: "
                                       << (text ? textDifference(expected, actual) : byteDifference(expected, actual))
                                              .toStdString()
                                       << "\n  what was made is in " << written.toStdString();
}

}  // namespace tavrin::test
