#pragma once
// The fonts the first frame of a first screen draws its texts in, made ready by start-up while that screen's files
// still load (see app_main.cpp). A font left out is made as the screen is made, as it would be without this list; a
// font listed but not drawn is made for nothing. A look test holds the welcome view's list to what it draws
// (FirstFrameFonts); the till home's was read from its first frame the same way.

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>
#include <vector>

namespace tavrin {

// The application's family (or `family`), a pixel size and a weight.
struct FirstFrameFont {
  QString family;
  int pixelSize = 0;
  int weight = 400;

  // As a text of the screens asks for it: the application's font with this family, size and weight.
  QFont font() const {
    QFont f = QGuiApplication::font();
    if (!family.isEmpty()) f.setFamily(family);
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    return f;
  }
  // Makes the font's engine for this thread's texts.
  void make() const { (void)QFontMetricsF(font()).height(); }
};

namespace first_frame_fonts {

// The welcome view on a wide screen: headline, card titles and texts, symbols, the logo's lettering and the
// mobile-till button.
inline const std::vector<FirstFrameFont>& welcome() {
  static const std::vector<FirstFrameFont> fonts{{{}, 15, 400}, {{}, 16, 700}, {{}, 17, 400},
                                                 {{}, 18, 700}, {{}, 20, 700}, {{}, 22, 900},
                                                 {{}, 24, 700}, {{}, 34, 400}, {{}, 34, 700}};
  return fonts;
}

// The till's home: its clock, tiles, header and status line.
inline const std::vector<FirstFrameFont>& tillHome() {
  static const std::vector<FirstFrameFont> fonts{
      {QStringLiteral("DejaVu Sans Mono"), 36, 900}, {{}, 12, 400}, {{}, 13, 700}, {{}, 14, 800}, {{}, 15, 800},
      {{}, 28, 400}, {{}, 32, 800}, {{}, 35, 600}, {{}, 45, 400}, {{}, 48, 400}};
  return fonts;
}

}  // namespace first_frame_fonts

}  // namespace tavrin
