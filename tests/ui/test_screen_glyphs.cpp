// Every character the screens and papers can show is in the fonts the application brings (DejaVu Sans, regular and
// bold, or the small pictograph font tried where DejaVu lacks a character): each text of the screen-text table in all six languages, and each quoted text of the screens (QML) and of
// the C++ code. A character the font lacks is drawn as an empty box.
//
// The language list's flags are the one exception: they are never drawn; the screens show their two letters
// (`Strings::languageMark`).

#include "core/texts/screen_strings_table.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRawFont>
#include <QSet>
#include <gtest/gtest.h>

#include <map>

using namespace tavrin;

namespace {

const QString kSource = QStringLiteral(TAVRIN_TEST_AREA_DIR "/../../src");

// The quoted texts of one source file: "…" everywhere, and '…' in QML and JavaScript, leaving out comments and
// C++ character literals.
QStringList quotedTexts(const QString& text, bool script) {
  QStringList out;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('/')) {
      while (i < n && text[i] != QLatin1Char('\n')) ++i;
      continue;
    }
    if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
      const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
      i = end < 0 ? n : end + 1;
      continue;
    }
    if (c == QLatin1Char('"') || (c == QLatin1Char('\'') && script)) {
      QString quoted;
      qsizetype j = i + 1;
      for (; j < n && text[j] != c && text[j] != QLatin1Char('\n'); ++j) {
        if (text[j] == QLatin1Char('\\') && j + 1 < n) ++j;
        quoted += text[j];
      }
      out << quoted;
      i = j;
      continue;
    }
    if (c == QLatin1Char('\'')) {  // a C++ character literal
      qsizetype j = i + 1;
      if (j < n && text[j] == QLatin1Char('\\')) ++j;
      const qsizetype end = text.indexOf(QLatin1Char('\''), j + 1);
      if (end > 0 && end - i <= 12) i = end;
    }
  }
  return out;
}

bool flag(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

class ScreenGlyphs : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
      QFile f(kSource + QStringLiteral("/printing/fonts/") + QString::fromLatin1(file));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file;
      fonts.push_back(QRawFont(f.readAll(), 16));
      ASSERT_TRUE(fonts.back().isValid()) << file;
    }
    QFile f(kSource + QStringLiteral("/printing/fonts/Symbola-Pictographs.ttf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    pictographs = QRawFont(f.readAll(), 16);
    ASSERT_TRUE(pictographs.isValid());
  }
  // The characters of `text` one of the fonts lacks.
  QStringList missing(const QString& text) const {
    QStringList lacking;
    for (const char32_t c : text.toUcs4()) {
      // Control characters and the marks of writing direction and emoji presentation draw nothing.
      if (c < 0x20 || flag(c) || c == 0x200F || c == 0x200E || c == 0xFE0F) continue;
      if (pictographs.supportsCharacter(c)) continue;
      for (const QRawFont& font : fonts)
        if (!font.supportsCharacter(c)) {
          lacking << QString::fromUcs4(&c, 1);
          break;
        }
    }
    return lacking;
  }
  std::vector<QRawFont> fonts;
  QRawFont pictographs;
};

}  // namespace

TEST_F(ScreenGlyphs, EveryTextOfTheTextTableIsInTheFonts) {
  const strings_table::Row* rows = strings_table::rows();
  ASSERT_GT(strings_table::rowCount(), 100u);
  for (std::size_t r = 0; r < strings_table::rowCount(); ++r)
    for (std::size_t l = 0; l < strings_table::kLanguageCount; ++l) {
      if (!rows[r].text[l]) continue;
      const QString text = QString::fromUtf8(rows[r].text[l]);
      EXPECT_TRUE(missing(text).isEmpty())
          << rows[r].key << " (" << l << "): " << text.toStdString() << " lacks "
          << missing(text).join(' ').toStdString();
    }
}

TEST_F(ScreenGlyphs, EveryQuotedTextOfTheScreensAndTheCodeIsInTheFonts) {
  // Each character missing, with the first place it is used.
  std::map<QString, QString> lacking;
  int files = 0;
  QDirIterator it(kSource, {QStringLiteral("*.qml"), QStringLiteral("*.js"), QStringLiteral("*.cpp"),
                            QStringLiteral("*.h")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    ++files;
    const bool script = path.endsWith(QLatin1String(".qml")) || path.endsWith(QLatin1String(".js"));
    for (const QString& text : quotedTexts(QString::fromUtf8(f.readAll()), script))
      for (const QString& c : missing(text)) lacking.emplace(c, QDir(kSource).relativeFilePath(path) + ": " + text);
  }
  EXPECT_GT(files, 100);
  for (const auto& [c, where] : lacking)
    ADD_FAILURE() << "U+" << QString::number(c.toUcs4().value(0), 16).toUpper().toStdString() << " " << c.toStdString()
                  << " is not in the fonts, in " << where.toStdString();
}
