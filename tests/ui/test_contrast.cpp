// The contrast rules of the touch look: the ratio as the accessibility guidelines measure it, text colours moved
// within their hue until they are readable, and labels on filled colours of any brand.
#include "ui/contrast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tavrin;

namespace {

TEST(Contrast, RatioOfKnownPairs) {
  EXPECT_NEAR(contrast::ratio(Qt::white, Qt::black), 21.0, 1e-9);
  EXPECT_NEAR(contrast::ratio(Qt::black, Qt::white), 21.0, 1e-9);
  EXPECT_NEAR(contrast::ratio(QColor("#777777"), Qt::white), 4.48, 0.01);
  EXPECT_NEAR(contrast::ratio(Qt::white, QColor("#D62828")), 5.01, 0.01);
  EXPECT_NEAR(contrast::ratio(QColor("#123456"), QColor("#123456")), 1.0, 1e-9);
  // Half-transparent white over black is the grey in between.
  EXPECT_EQ(contrast::over(QColor(255, 255, 255, 128), Qt::black).red(), 128);
}

TEST(Contrast, FailingTextMovesWithinItsHueUntilItPasses) {
  struct Case {
    QColor text, background;
  };
  const Case cases[] = {
      {QColor("#DC2626"), QColor("#1C2128")},  // red on the dark dialog: lighter
      {QColor("#6B7280"), QColor("#101418")},  // grey on the dark screen: lighter
      {QColor("#FDE8E8"), QColor("#D62828")},  // pale red on the brand red: lighter
      {QColor("#F59E0B"), QColor("#FFFFFF")},  // amber on white: darker
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.name().toStdString() + " on " + c.background.name().toStdString());
    ASSERT_LT(contrast::ratio(c.text, c.background), contrast::kMinimum);
    const QColor moved = contrast::readableOn(c.text, c.background);
    EXPECT_GE(contrast::ratio(moved, c.background), contrast::kMinimum);
    // As little as it must: one step back would fail again, unless it had to go all the way.
    const bool lighter = contrast::luminance(moved) > contrast::luminance(c.text);
    EXPECT_EQ(lighter, contrast::luminance(c.background) < 0.18);
    if (c.text.hslSaturation() > 20) {
      const double turn = std::abs(moved.hslHueF() - c.text.hslHueF());
      EXPECT_LT(std::min(turn, 1 - turn), 0.02);  // the same hue (red sits at both ends of the circle)
    }
    QColor back = moved.toHsl();
    back.setHslF(back.hslHueF(), back.hslSaturationF(), back.lightnessF() + (lighter ? -0.02f : 0.02f));
    EXPECT_LT(contrast::ratio(back, c.background), contrast::kMinimum);
  }
  // A colour that passes stays as it is.
  EXPECT_EQ(contrast::readableOn(QColor("#F3F4F6"), QColor("#101418")), QColor("#F3F4F6"));
}

TEST(Contrast, LabelOnAFilledColourIsWhiteUnlessThatCannotBeRead) {
  EXPECT_EQ(contrast::labelOn(QColor("#D62828")), QColor(Qt::white));
  EXPECT_EQ(contrast::labelOn(QColor("#1D3557")), QColor(Qt::white));
  for (const char* light : {"#FFD60A", "#90E0EF", "#F77F00"}) {
    SCOPED_TRACE(light);
    const QColor label = contrast::labelOn(QColor(light));
    EXPECT_NE(label, QColor(Qt::white));
    EXPECT_GE(contrast::ratio(label, QColor(light)), contrast::kMinimum);
  }
}

}  // namespace
