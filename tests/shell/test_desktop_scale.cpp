// Desktop scaling: the application is laid out for the display and drawn shrunk in a smaller window.
#include "shell/desktop_scale.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace tavrin;

// Checks when the application is drawn shrunk and by how much. The first test runs a table of
// window and display sizes through desktop_scale::factor, where an empty result means no scaling.
// The second divides the window by the factor to get the layout size, then checks ScaleRule, which
// takes plain numbers and answers 1.0 instead of nothing.
TEST(DesktopScale, FactorForWindowAndDisplay) {
  struct Case {
    const char* what;
    QSizeF window;
    std::optional<QSizeF> display;
    std::optional<double> scale;  // none: drawn unchanged
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The factor is the smaller of the width and height ratios: 1280 / 1920 = 0.667 wins over 800 /
  // 1080 = 0.741. A ratio of 0.25 is raised to 0.4, while 0.99 already counts as full size. Sizes
  // that are zero, negative, unreadable or not a number give no factor.
  const Case cases[] = {
      {"full screen on its display", {1920, 1080}, QSizeF(1920, 1080), std::nullopt},
      {"99 % of the display", {1900.8, 1069.2}, QSizeF(1920, 1080), std::nullopt},
      {"97.5 % is scaled", {1872, 1053}, QSizeF(1920, 1080), 0.975},
      {"1280 x 800 on 1920 x 1080", {1280, 800}, QSizeF(1920, 1080), 1280.0 / 1920.0},
      {"a quarter of the display's width", {480, 1080}, QSizeF(1920, 1080), 0.4},
      {"larger than the display", {2560, 1440}, QSizeF(1920, 1080), std::nullopt},
      {"display of zero size", {1280, 800}, QSizeF(0, 0), std::nullopt},
      {"display of negative size", {1280, 800}, QSizeF(-1920, 1080), std::nullopt},
      {"display cannot be read", {1280, 800}, std::nullopt, std::nullopt},
      {"window of zero height", {1280, 0}, QSizeF(1920, 1080), std::nullopt},
      {"size that is not a number", {nan, 800}, QSizeF(1920, 1080), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto s = desktop_scale::factor(c.window, c.display);
    ASSERT_EQ(s.has_value(), c.scale.has_value());
    if (s) {
      EXPECT_NEAR(*s, *c.scale, 1e-9);
    }
  }
}

TEST(DesktopScale, TheLayoutBoxFillsTheWindowWhenScaled) {
  // 1280 x 800 on 1920 x 1080: laid out for 1920 x 1200, drawn at two thirds.
  const double s = *desktop_scale::factor({1280, 800}, QSizeF(1920, 1080));
  EXPECT_NEAR(1280 / s, 1920, 1e-9);
  // The layout comes out taller than the display's 1080, because the width set the factor.
  EXPECT_NEAR(800 / s, 1200, 1e-9);
  // Clamped at 0.4: laid out at 2.5 times the window.
  const double q = *desktop_scale::factor({480, 1080}, QSizeF(1920, 1080));
  EXPECT_NEAR(480 / q, 1200, 1e-9);
  EXPECT_NEAR(1080 / q, 2700, 1e-9);
  ScaleRule rule;
  EXPECT_DOUBLE_EQ(rule.factor(1920, 1080, 1920, 1080), 1.0);
  EXPECT_NEAR(rule.factor(1280, 800, 1920, 1080), 2.0 / 3.0, 1e-9);
}
