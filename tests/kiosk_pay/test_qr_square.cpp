// The QR code's squares as the kiosk's join code draws them: one square per dark module, each its share of the side
// wider by the overlap, so that dark neighbours meet without a hairline and a light module is left uncovered but for
// the overlap's edge.

#include "printing/qr_code.h"
#include "ui/qr_code_item.h"

#include <gtest/gtest.h>

using namespace tavrin;

TEST(QrSquares, DarkNeighboursOverlapAndLightModulesStayClear) {
  const std::optional<QrModules> code = qr::encode(QStringLiteral("https://join.example/crown"));
  ASSERT_TRUE(code);
  const int n = int(code->size());
  const double side = 104;
  const double share = side / n;
  const QList<QRectF> squares = QrCode::squares(*code, side, 0.3);
  int dark = 0;
  for (const auto& row : *code)
    for (bool m : row) dark += m ? 1 : 0;
  ASSERT_EQ(squares.size(), dark);
  // The finder pattern's top row: modules (0,0) and (0,1) are both dark; their squares overlap by 0.3.
  ASSERT_TRUE((*code)[0][0] && (*code)[0][1]);
  EXPECT_NEAR(squares[0].width(), share + 0.3, 1e-9);
  EXPECT_NEAR(squares[0].intersected(squares[1]).width(), 0.3, 1e-9);
  // No square reaches more than the overlap into a light module.
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      if ((*code)[std::size_t(r)][std::size_t(c)]) continue;
      const QRectF light(c * share + 0.3 + 1e-6, r * share + 0.3 + 1e-6, share - 0.6, share - 0.6);
      for (const QRectF& s : squares) ASSERT_FALSE(s.intersects(light)) << r << "," << c;
    }
  // All of it inside the square's side and the overlap.
  for (const QRectF& s : squares) EXPECT_LE(s.right(), side + 0.3 + 1e-9);
}
