// ESC/POS output: the raster command and its picture, character mode in code page 857, the serial head in code
// page 437, wrapping.
#include "printing/escpos.h"

#include "printing/ticket_raster.h"

#include <QImage>
#include <gtest/gtest.h>

#include <limits>

#include <cmath>

using namespace tavrin;

namespace {

// Compares what EscPos produces for whole tickets, dot by dot for pictures and byte by byte for
// text. Raster tests draw a receipt and pass the bytes through decode(), which checks the fixed
// head and tail and returns a Raster that can be asked for single dots, ink counts and bounding
// boxes. Text tests put the complete expected output together from byte strings written in hex and
// compare it in one go, so a missing or extra command fails too. Sizes scale with z = width / 384,
// which is 1 at 384 dots and 1.5 at 576.
QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text)); }
// Takes the character first, the reverse of the QByteArray constructor. It also makes runs of zero
// bytes, which a C string literal would cut short.
QByteArray times(char c, int n) { return QByteArray(n, c); }

// The blanks only group the commands: fromHex skips characters that are not hex digits.
const QByteArray kRasterHead = hex("1B40 1B6100 18 1B53 0D 1B240000 1D4C0000");
const QByteArray kRasterTail = hex("1B6408 1D564250");

// The picture inside a GS v 0 command, one bit a dot.
struct Raster {
  int rowBytes = 0;
  int height = 0;
  QByteArray bits;

  // The highest bit is the leftmost dot: x = 10 is byte 1 of the row, mask 0x80 >> 2 = 0x20. The
  // dot has to lie inside the picture, as at() does not accept an index past the end.
  bool dot(int x, int y) const {
    const auto byte = static_cast<unsigned char>(bits.at(y * rowBytes + x / 8));
    return byte & (0x80 >> (x % 8));
  }
  // Whole bytes, so it can exceed the source picture: 20 dots become 24. count() and ink()
  // therefore look at the padding as well.
  int width() const { return rowBytes * 8; }
  int count() const {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width(); ++x) n += dot(x, y);
    return n;
  }
  // The bounding box of the black dots: left, top, right, bottom (inclusive); left = -1 when there are none.
  std::array<int, 4> ink() const {
    // Rows are scanned from the top, so the first black dot fixes the top and the latest one the
    // bottom, while left and right need a comparison at each dot.
    std::array<int, 4> box{-1, -1, -1, -1};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width(); ++x)
        if (dot(x, y)) {
          if (box[0] < 0 || x < box[0]) box[0] = x;
          if (box[1] < 0) box[1] = y;
          box[2] = std::max(box[2], x);
          box[3] = y;
        }
    return box;
  }
};

// Only for output that should hold a picture: the EXPECTs record a failure but do not stop, and
// the size bytes are read after them in any case.
Raster decode(const QByteArray& bytes) {
  Raster r;
  EXPECT_TRUE(bytes.startsWith(kRasterHead + hex("1D763000")));
  EXPECT_TRUE(bytes.endsWith(kRasterTail));
  const auto u = [&](int i) { return static_cast<unsigned char>(bytes.at(i)); };
  // Steps over the four bytes 1D 76 30 00, so that at points to the low byte of the row width.
  const int at = kRasterHead.size() + 4;
  r.rowBytes = u(at) | (u(at + 1) << 8);
  r.height = u(at + 2) | (u(at + 3) << 8);
  r.bits = bytes.mid(at + 4, qsizetype(r.rowBytes) * r.height);
  // Nothing may stand between the picture and the tail. A size field that disagrees with the
  // number of picture bytes sent fails here.
  EXPECT_EQ(bytes.size(), at + 4 + r.bits.size() + kRasterTail.size());
  return r;
}

Raster draw(const Receipt& receipt, int width, int shift = 0) { return decode(EscPos::render(receipt, width, shift)); }

// The small subtraction keeps a rounding error from costing a whole step: a sum that comes out a
// hair above 64 stays 64 and does not become 72. Example: 67.95 is raised to 68 dots and then to
// 72.
int roundUp8(double total) {
  const int whole = static_cast<int>(std::ceil(total - 1e-6));
  return (whole + 7) / 8 * 8;
}

// ---- raster ----

TEST(EscPosRaster, EmptyTicketIsAWhitePictureBetweenHeaderAndCut) {
  struct Case {
    int width;
    const char* sizes;  // xL xH yL yH
    int rowBytes;
    int height;
  };
  // An empty ticket is just its margins, 12z in all: 18 dots become 24 at 576, and 12 become 16 at
  // 384. The widths 576 / 8 = 72 and 384 / 8 = 48 are 0x48 and 0x30 in the size bytes.
  for (const Case& c : {Case{576, "48001800", 72, 24}, Case{384, "30001000", 48, 16}}) {
    const QByteArray expected =
        kRasterHead + hex("1D763000") + hex(c.sizes) + times(0, c.rowBytes * c.height) + kRasterTail;
    EXPECT_EQ(EscPos::render(Receipt(), c.width, 0), expected) << c.width;
  }
}

TEST(EscPosRaster, HeightsFollowTheLineAdvancesRoundedUpToEightDots) {
  const double textLine576 = 1.1 * 34.5 + 12;  // 23z type, 1.1 line height, 8z gap at z = 1.5
  struct Case {
    const char* name;
    Receipt receipt;
    int width;
    int height;
  };
  // Each height is the 12z of margins plus the lines: 16z for each blank line with at least one
  // counted, 24z for a divider, and 1.1 times the type size for each row of text plus an 8z gap.
  // "Two lines" is 18 + 75.9 + 12 = 105.9, so 112. An empty QR matrix takes the room of a blank
  // line.
  const Case cases[] = {
      {"blank feed 3 at 384", Receipt({ReceiptLine::spacer(3)}), 384, 64},                   // 12 + 48 = 60
      {"blank feed 0 at 384", Receipt({ReceiptLine::spacer(0)}), 384, 32},                   // 12 + 16 = 28
      {"divider at 384", Receipt({ReceiptLine::rule()}), 384, 40},                            // 12 + 24
      {"divider at 576", Receipt({ReceiptLine::rule()}), 576, 56},                            // 18 + 36
      {"divider feed unused", Receipt({ReceiptLine{.divider = true, .feed = 4}}), 384, 40},
      {"zoom 2 at 384", Receipt({ReceiptLine::spacer()}, 2.0), 384, 56},                     // 24 + 32
      {"zoom -2 counts as 1", Receipt({ReceiptLine::spacer()}, -2.0), 384, 32},
      {"empty matrix is no code", Receipt({ReceiptLine{.modules = QrModules{}}}), 384, 32},
      {"text line", Receipt({ReceiptLine{.text = QStringLiteral("Burger")}}), 576, roundUp8(18 + textLine576)},
      {"two lines", Receipt({ReceiptLine{.text = QStringLiteral("Burger\nChips")}}), 576,
       roundUp8(18 + 2 * 1.1 * 34.5 + 12)},
      {"size step 2 and feed", Receipt({ReceiptLine{.text = QStringLiteral("A"), .scale = 2, .feed = 1}}), 576,
       roundUp8(18 + 1.1 * 45 + 12 + 24)},
      {"row", Receipt({ReceiptLine{.text = QStringLiteral("Tea"), .right = QStringLiteral("£1.20")}}), 576,
       roundUp8(18 + textLine576)},
      {"row feed unused",
       Receipt({ReceiptLine{.text = QStringLiteral("Tea"), .right = QStringLiteral("£1.20"), .feed = 3}}), 576,
       roundUp8(18 + textLine576)},
  };
  for (const Case& c : cases) {
    // Measuring and drawing must agree, because a ticket is refused as too tall on its measured
    // height, before a picture exists.
    EXPECT_EQ(TicketRaster::height(c.receipt, c.width), c.height) << c.name;
    const Raster r = draw(c.receipt, c.width);
    EXPECT_EQ(r.height, c.height) << c.name;
    EXPECT_EQ(r.height % 8, 0) << c.name;
  }
}

TEST(EscPosRaster, DividerIsARuleTwoZThickBetweenTheMargins) {
  const Raster r = draw(Receipt({ReceiptLine::rule()}), 384);
  // z = 1: the rule is centred on y = 6 + 8 = 14, from x = 6 to x = 378.
  for (int x = 0; x < 384; ++x) {
    // Two dots centred on the edge y = 14 fill rows 13 and 14, and the right end is exclusive, so
    // the last black column is 377.
    const bool inside = x >= 6 && x < 378;
    EXPECT_EQ(r.dot(x, 13), inside) << x;
    EXPECT_EQ(r.dot(x, 14), inside) << x;
    EXPECT_FALSE(r.dot(x, 12)) << x;
    EXPECT_FALSE(r.dot(x, 15)) << x;
  }
}

TEST(EscPosRaster, QrModulesArePaintedAsSharpCellsCentredAcrossTheWidth) {
  // Not symmetrical, so a code drawn mirrored, upside down or with rows and columns exchanged
  // would fail.
  const QrModules modules{{true, false, true}, {false, true, false}, {true, true, false}};
  const Raster r = draw(Receipt({ReceiptLine{.modules = modules}}), 384);
  ASSERT_EQ(r.height, 64);  // 12 + 8 + 36 + 8
  // floor(384 × 0.52 / 3) = 66 is held at 12 dots a cell; the 36-dot code starts at x = 174, y = 6 + 8.
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < 384; ++x) {
      bool expected = false;
      // The start is (384 - 36) / 2 = 174. Integer division finds the cell: x = 186 gives (186 -
      // 174) / 12 = 1, the second column.
      if (x >= 174 && x < 210 && y >= 14 && y < 50) expected = modules[(y - 14) / 12][(x - 174) / 12];
      // Stops at the first wrong dot; a code moved by one dot would otherwise report hundreds of
      // failures.
      ASSERT_EQ(r.dot(x, y), expected) << x << "," << y;
    }
  }
}

TEST(EscPosRaster, QrCellSizeIsHeldBetweenTwoAndTwelveDots) {
  struct Case {
    int n;
    int width;
    int cell;
  };
  // The cell is floor(width × 0.52 / n) within its limits: 299.52 / 21 gives 14, held at 12;
  // 299.52 / 41 gives 7; 199.68 / 41 gives 4; 299.52 / 200 gives 1, raised to 2.
  for (const Case& c : {Case{21, 576, 12}, Case{41, 576, 7}, Case{41, 384, 4}, Case{200, 576, 2}}) {
    const QrModules modules(static_cast<std::size_t>(c.n), std::vector<bool>(static_cast<std::size_t>(c.n), true));
    const double z = c.width / 384.0;
    EXPECT_EQ(TicketRaster::height(Receipt({ReceiptLine{.modules = modules}}), c.width),
              roundUp8(12 * z + 16 * z + c.cell * c.n))
        << c.n << " at " << c.width;
  }
}

TEST(EscPosRaster, TextFollowsItsAlignmentInsideTheMargins) {
  const auto inkOf = [](LineAlign align) {
    return draw(Receipt({ReceiptLine{.text = QStringLiteral("HELLO"), .align = align}}), 576).ink();
  };
  const auto left = inkOf(LineAlign::left);
  const auto center = inkOf(LineAlign::center);
  const auto right = inkOf(LineAlign::right);
  // Left is -1 when nothing was drawn, and the checks that follow would mean nothing then.
  ASSERT_GE(left[0], 0);
  // The margin is 6z = 9 dots on either side, so text lies between 9 and 567. The 6 dots of play
  // are for the blank edge that a glyph may have.
  EXPECT_GE(left[0], 9);
  EXPECT_LE(left[0], 15);
  EXPECT_NEAR((center[0] + center[2]) / 2.0, 288, 3);
  EXPECT_LE(right[2], 567);
  EXPECT_GE(right[2], 561);
  // The same glyphs, only moved.
  EXPECT_NEAR(left[2] - left[0], right[2] - right[0], 1);
}

TEST(EscPosRaster, RowPutsThePriceFlushRightAndTheTextAtTheLeft) {
  const Raster r = draw(Receipt({ReceiptLine{.text = QStringLiteral("Burger"), .right = QStringLiteral("£12.50")}}), 576);
  const auto box = r.ink();
  EXPECT_GE(box[0], 9);
  EXPECT_LE(box[0], 15);
  EXPECT_LE(box[2], 567);
  EXPECT_GE(box[2], 561);
  // A long left text wraps inside the room that the price leaves.
  const QString longText = QStringLiteral("Chicken burger with extra cheese, bacon and onion rings");
  // One row at z = 1 is 12 + 25.3 + 8 = 45.3, so 48 dots. The second height is only a lower bound,
  // as the number of rows depends on how wide the font runs.
  const int oneRow = TicketRaster::height(Receipt({ReceiptLine{.text = QStringLiteral("Tea"), .right = QStringLiteral("£1")}}), 384);
  const int wrapped = TicketRaster::height(Receipt({ReceiptLine{.text = longText, .right = QStringLiteral("£12.50")}}), 384);
  EXPECT_EQ(oneRow, roundUp8(12 + 1.1 * 23 + 8));
  EXPECT_GE(wrapped, roundUp8(12 + 2 * 1.1 * 23 + 8));
}

TEST(EscPosRaster, BoldAndStruckTextCarryMoreInk) {
  const auto dots = [](ReceiptLine line) { return draw(Receipt({line}), 576).count(); };
  const QString text = QStringLiteral("Chips and gravy");
  const int plain = dots(ReceiptLine{.text = text});
  EXPECT_GT(dots(ReceiptLine{.text = text, .bold = true}), plain);

  const Raster struck = draw(Receipt({ReceiptLine{.text = text, .struck = true}}), 576);
  EXPECT_GT(struck.count(), plain);
  // The strike is one unbroken run across the text.
  const auto box = struck.ink();
  // A run starts again at each white dot. Letters have gaps between them, so only a line drawn
  // through the blanks as well can reach nine tenths of the text's width.
  int longest = 0;
  for (int y = box[1]; y <= box[3]; ++y) {
    int run = 0;
    for (int x = box[0]; x <= box[2]; ++x) {
      run = struck.dot(x, y) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  EXPECT_GE(longest, (box[2] - box[0]) * 9 / 10);
}

TEST(EscPosRaster, BoxedTextIsWhiteOnABlackBand) {
  const Raster r = draw(Receipt({ReceiptLine{.text = QStringLiteral("A12"), .boxed = true}}), 576);
  // z = 1.5: 74z type = 111, band 1.1 × 111 + 28z high.
  EXPECT_EQ(r.height, roundUp8(18 + 1.1 * 111 + 42 + 12));
  // The band begins below the top margin of 6z = 9 and is 122.1 + 42 dots high, so its last full
  // row is 172. The checks stay 2 dots inside, because the lower edge falls between two rows.
  const int bandTop = 9;
  const int bandBottom = static_cast<int>(9 + 1.1 * 111 + 42) - 1;
  for (int x = 10; x < 566; ++x) {
    EXPECT_TRUE(r.dot(x, bandTop + 2)) << x;
    EXPECT_TRUE(r.dot(x, bandBottom - 2)) << x;
  }
  // Columns 5 and 570 lie outside the margins at 9 and 567: the band must not run to the paper's
  // edge.
  EXPECT_FALSE(r.dot(5, bandTop + 2));
  EXPECT_FALSE(r.dot(570, bandTop + 2));
  int white = 0;
  // Half of the band's 28z padding is 21 dots, so this window holds the text area and white dots
  // in it come from the letters. The limit of 500 is loose, so that it does not hang on one font.
  for (int y = bandTop + 21; y < bandBottom - 21; ++y)
    for (int x = 30; x < 546; ++x) white += !r.dot(x, y);
  EXPECT_GT(white, 500);
}

TEST(EscPosRaster, TooWideBandTextShrinksToFitButNotBelowHalfSize) {
  const double z = 1.5;
  // The paper less the margins and the padding inside the band: 576 - 18 - 42 = 516 dots.
  const double bandWidth = 576 - 12 * z - 28 * z;
  EXPECT_DOUBLE_EQ(TicketRaster::bandFontSize(QStringLiteral("A12"), z, bandWidth), 74 * z);

  const QString wide = QStringLiteral("TABLE 12");
  const double shrunk = TicketRaster::bandFontSize(wide, z, bandWidth);
  // Between the full size of 111 and the lower limit of 55.5: this text is too wide for the first
  // and need not go down to the second.
  EXPECT_LT(shrunk, 74 * z);
  EXPECT_GT(shrunk, 37 * z);
  // At 97 % of the band width the text stays on one line.
  EXPECT_EQ(TicketRaster::height(Receipt({ReceiptLine{.text = wide, .boxed = true}}), 576),
            roundUp8(18 + 1.1 * shrunk + 42 + 12));

  const QString huge = QStringLiteral("THIS BAND TEXT IS FAR TOO LONG FOR ONE LINE OF PAPER");
  // At the lower limit the size stops following the width, and a text that is still too wide has
  // to wrap.
  EXPECT_DOUBLE_EQ(TicketRaster::bandFontSize(huge, z, bandWidth), 37 * z);
  // At the smallest size it wraps inside the band.
  EXPECT_GE(TicketRaster::height(Receipt({ReceiptLine{.text = huge, .boxed = true}}), 576),
            roundUp8(18 + 2 * 1.1 * 37 * z + 42 + 12));
}

TEST(EscPosRaster, NoWidthGivesNoBytes) {
  // No picture means no bytes at all, neither a head nor a cut, so nothing would feed or cut
  // paper.
  EXPECT_TRUE(EscPos::render(Receipt({ReceiptLine{.text = QStringLiteral("x")}}), 0, 0).isEmpty());
  EXPECT_TRUE(EscPos::toGsv0(QImage(), 0).isEmpty());
}

// A new QImage holds undefined pixels, so the fill is needed before single dots are set.
QImage whiteImage(int width, int height, QImage::Format format = QImage::Format_ARGB32) {
  QImage image(width, height, format);
  image.fill(Qt::white);
  return image;
}

TEST(EscPosRaster, ShiftMovesThePictureLeftAndWrapsItRound) {
  QImage image = whiteImage(576, 8);
  for (int y = 0; y < 8; ++y) {
    image.setPixel(10, y, qRgb(0, 0, 0));
    image.setPixel(0, y, qRgb(0, 0, 0));
  }
  const Raster plain = decode(EscPos::toGsv0(image, 0));
  EXPECT_TRUE(plain.dot(0, 0));
  EXPECT_TRUE(plain.dot(10, 0));
  EXPECT_EQ(plain.count(), 16);

  // Dot x takes source column (x + 10) mod 576, so column 10 lands on 0 and column 0 on 566. The
  // count stays 16: dots pushed out at the left come back at the right and none is lost.
  const Raster shifted = decode(EscPos::toGsv0(image, 10));
  EXPECT_TRUE(shifted.dot(0, 3));     // source column 10
  EXPECT_TRUE(shifted.dot(566, 3));   // source column 0
  EXPECT_FALSE(shifted.dot(10, 3));
  EXPECT_EQ(shifted.count(), 16);

  // Beyond the shift range the shift is held at 1200: 1200 mod 576 = 48.
  const Raster far = decode(EscPos::toGsv0(image, 5000));
  // Column 0 lands on 576 - 48 = 528 and column 10 on 538, since (538 + 48) mod 576 = 10.
  EXPECT_TRUE(far.dot(576 - 48, 0));
  EXPECT_TRUE(far.dot(576 - 38, 0));
  // A negative shift is no shift.
  EXPECT_EQ(EscPos::toGsv0(image, -7), EscPos::toGsv0(image, 0));
}

TEST(EscPosRaster, PaddingOfTheLastByteIsWhiteOnlyWithoutAShift) {
  // 20 dots need 3 bytes a row, which leaves 4 dots of padding, x = 20 to 23.
  QImage image = whiteImage(20, 1);
  image.setPixel(3, 0, qRgb(0, 0, 0));
  const Raster plain = decode(EscPos::toGsv0(image, 0));
  ASSERT_EQ(plain.rowBytes, 3);
  EXPECT_EQ(plain.count(), 1);
  // With a shift every dot of the row, padding too, takes column (x + shift) mod width.
  const Raster shifted = decode(EscPos::toGsv0(image, 3));
  EXPECT_TRUE(shifted.dot(0, 0));
  EXPECT_TRUE(shifted.dot(20, 0));  // (20 + 3) mod 20 = 3
  EXPECT_EQ(shifted.count(), 2);
}

TEST(EscPosRaster, DotIsBlackWhenOpaqueEnoughAndDarkEnough) {
  struct Case {
    QRgb pixel;
    bool black;
  };
  // The pairs sit on both sides of each limit: alpha 128 and 129, grey 127 and 128. Pure red and
  // blue are black but pure green is not, so the colours are weighted; a plain average would give
  // 85 for all three.
  const Case cases[] = {
      {qRgba(0, 0, 0, 128), false},     {qRgba(0, 0, 0, 129), true},      {qRgb(127, 127, 127), true},
      {qRgb(128, 128, 128), false},     {qRgb(255, 0, 0), true},          {qRgb(0, 255, 0), false},
      {qRgb(0, 0, 255), true},          {qRgb(255, 255, 255), false},     {qRgba(255, 255, 255, 0), false},
  };
  QImage image = whiteImage(std::size(cases), 1);
  for (int x = 0; x < int(std::size(cases)); ++x) image.setPixel(x, 0, cases[x].pixel);
  const Raster r = decode(EscPos::toGsv0(image, 0));
  for (int x = 0; x < int(std::size(cases)); ++x) EXPECT_EQ(r.dot(x, 0), cases[x].black) << x;

  // Premultiplied pixels are judged by their colour, not by their premultiplied values: a light grey at alpha
  // 150 is stored as (117, 117, 117), which would read dark.
  QImage pre = whiteImage(3, 1, QImage::Format_ARGB32_Premultiplied);
  // In this format setPixel stores the value as given, so the test has to multiply by alpha
  // itself.
  pre.setPixel(0, 0, qPremultiply(qRgba(0, 0, 0, 200)));
  pre.setPixel(1, 0, qPremultiply(qRgba(255, 255, 255, 200)));
  pre.setPixel(2, 0, qPremultiply(qRgba(200, 200, 200, 150)));
  ASSERT_LT(qRed(pre.pixel(2, 0)), 128) << "the stored value must read dark for this case to mean anything";
  const Raster p = decode(EscPos::toGsv0(pre, 0));
  EXPECT_TRUE(p.dot(0, 0));
  EXPECT_FALSE(p.dot(1, 0));
  EXPECT_FALSE(p.dot(2, 0));
}

// GS v 0 carries the height in two bytes: a taller picture is refused rather than sent with a wrapped height, and
// the caller is told why (rendering itself logs nothing).
TEST(EscPosTooTall, ATicketTallerThanOneRasterIsNotPrinted) {
  // 4100 blank lines of 16 dots at 384 dots and the text: 65,648 dots, more than two bytes hold. Blank lines cost nothing to
  // measure, and the picture is never drawn.
  std::vector<ReceiptLine> lines{ReceiptLine{.text = QStringLiteral("TOP")}};
  // Brings the list to 4101 lines in total, the text and 4100 blank ones.
  lines.resize(4101, ReceiptLine::spacer());
  const Receipt tall(lines);
  ASSERT_GT(TicketRaster::height(tall, 384), EscPos::kMaxRasterHeight);
  QString problem;
  EXPECT_TRUE(EscPos::render(tall, 384, 0, &problem).isEmpty());
  // 12 + 25.3 + 8 + 4100 × 16 = 65645.3, rounded up to 65648. In two bytes that would read as
  // 65648 - 65536 = 112 dots.
  EXPECT_EQ(problem, QStringLiteral("65648 dots high; one raster holds at most 65535"));
  EXPECT_TRUE(EscPos::render(tall, 384, 0).isEmpty()) << "also without anyone asking why";
}

// A blank line may stand for any number of lines (a ticket design can ask for it): a vast number is refused as too
// tall, never wrapped round to a small picture.
TEST(EscPosTooTall, ABlankLineOfVastlyManyLinesIsRefused) {
  // At 576 dots a blank line is 24 high, so even 200,000,000 of them come to 4.8 thousand million
  // dots, more than a 32-bit int holds. Both numbers must still be measured as too tall.
  for (const int lines : {std::numeric_limits<int>::max(), 200'000'000}) {
    const Receipt tall({ReceiptLine{.text = QStringLiteral("TOP")}, ReceiptLine::spacer(lines)});
    EXPECT_GT(TicketRaster::height(tall, 576), EscPos::kMaxRasterHeight) << lines;
    EXPECT_TRUE(EscPos::render(tall, 576, 0).isEmpty()) << lines;
  }
}

TEST(EscPosTooTall, ThePictureMayBeAtMost65535DotsHigh) {
  QString problem;
  const QByteArray fits = EscPos::toGsv0(whiteImage(1, 65535), 0, &problem);
  // One byte a row (01 00) and 65535 rows (FF FF), the largest value the height field can carry.
  EXPECT_EQ(fits.mid(kRasterHead.size(), 8), hex("1D763000 0100 FFFF"));
  EXPECT_TRUE(problem.isEmpty());
  EXPECT_TRUE(EscPos::toGsv0(whiteImage(1, 65536), 0, &problem).isEmpty()) << "not a picture one dot high";
  EXPECT_EQ(problem, QStringLiteral("65536 dots high; one raster holds at most 65535"));
}

TEST(EscPosRaster, SizesGoLowByteFirst) {
  // Both sizes need two different bytes, so a swapped order shows: 2048 / 8 = 256 is 00 01 and 264
  // is 08 01.
  const QByteArray bytes = EscPos::toGsv0(whiteImage(2048, 264), 0);
  EXPECT_EQ(bytes.mid(kRasterHead.size(), 8), hex("1D763000 0001 0801"));
}

// ---- code pages ----

TEST(EscPosCodePages, Cp857HoldsTheTurkishLetters) {
  EXPECT_EQ(EscPos::cp857(QStringLiteral("ÇüéâäàçêëèîıÅÉöİÖÜ£ŞşĞğ")),
            hex("80 81 82 83 84 85 87 88 89 8A 8C 8D 8F 90 94 98 99 9A 9C 9E 9F A6 A7"));
  // The literal is split after \x9C because a hex escape takes all hex digits that follow, and the
  // 5 would become part of it. The signs € and û come out as question marks.
  EXPECT_EQ(EscPos::cp857(QStringLiteral("Şiş £5 €5 û")), QByteArray("\x9Ei\x9F \x9C" "5 ?5 ?"));
}

TEST(EscPosCodePages, Cp437FoldsTheTurkishLetters) {
  EXPECT_EQ(EscPos::cp437(QStringLiteral("ÇüéâäàçêëèîÄÉôöûÖÜ£áíóúñÑ")),
            hex("80 81 82 83 84 85 87 88 89 8A 8C 8E 90 93 94 96 99 9A 9C A0 A1 A2 A3 A4 A5"));
  // This page has no such letters, so they become their plain Latin ones, and ı can no longer be
  // told from i.
  EXPECT_EQ(EscPos::cp437(QStringLiteral("ışŞğĞİ €")), QByteArray("isSgGI ?"));
}

TEST(EscPosCodePages, SharedSubstitutesAndUnknowns) {
  const QString text = QStringLiteral("«·»×–—‘’“”•\t\n") + QString::fromUtf8("😀") + QStringLiteral("ß~ ");
  // Tabs and line feeds inside a text turn into question marks and cannot move the head. The emoji
  // gives two of them, one for each UTF-16 unit.
  const QByteArray expected = QByteArray("<.>x--''\"\"*????" "?~ ");
  EXPECT_EQ(EscPos::cp857(text), expected);
  EXPECT_EQ(EscPos::cp437(text), expected);
  EXPECT_EQ(EscPos::cp857(QStringLiteral("Ä")), QByteArray("?"));  // not in the 857 table
  EXPECT_EQ(EscPos::cp437(QStringLiteral("Ä")), hex("8E"));
}

// ---- wrapping ----

TEST(EscPosWrap, PiecesAndContinuations) {
  struct Case {
    QString text;
    int width;
    QStringList pieces;
  };
  // Seven columns leave the text whole, while eight do wrap. A continuation is indented by the
  // line's own leading blanks plus three, so "  2x" is followed by five. A word longer than the
  // width is not broken, runs of blanks shrink to one once a text wraps, and a line of blanks
  // stays as it is.
  const Case cases[] = {
      {QStringLiteral("one two three four"), 7, {QStringLiteral("one two three four")}},
      {QStringLiteral("short"), 20, {QStringLiteral("short")}},
      {QStringLiteral("one two three four"), 9,
       {QStringLiteral("one two"), QStringLiteral("   three"), QStringLiteral("   four")}},
      {QStringLiteral("  2x Burger with cheese"), 10,
       {QStringLiteral("  2x"), QStringLiteral("     Burger"), QStringLiteral("     with"),
        QStringLiteral("     cheese")}},
      {QStringLiteral("Supercalifragilistic x"), 8, {QStringLiteral("Supercalifragilistic"), QStringLiteral("   x")}},
      {QStringLiteral("          "), 8, {QStringLiteral("          ")}},
      {QStringLiteral("a\tb  c   dd eeeee"), 8, {QStringLiteral("a b c dd"), QStringLiteral("   eeeee")}},
  };
  for (const Case& c : cases) EXPECT_EQ(EscPos::wrap(c.text, c.width), c.pieces) << c.text.toStdString();
}

// ---- text mode ----

const QByteArray kTextHead = hex("1B40 1B7412");
// Bold off, normal size, left aligned: sent after each line of text or row, so its style does not
// carry over. Dividers and blank lines go without it.
const QByteArray kTextLineEnd = hex("1B4500 1D2100 1B6100");
const QByteArray kTextTail = hex("0A0A0A0A 1D564200");

TEST(EscPosText, WholeTicketInCodePage857) {
  const Receipt receipt({
      ReceiptLine{.text = QStringLiteral("Şiş Kebap"), .align = LineAlign::center, .bold = true},
      ReceiptLine{.text = QStringLiteral("Köfte"), .right = QStringLiteral("£9.50")},
      ReceiptLine::rule(),
      ReceiptLine::spacer(2),
      ReceiptLine{.text = QStringLiteral("BIG"), .align = LineAlign::right, .scale = 2, .feed = 1},
      ReceiptLine{.modules = QrModules{{true}}},
      ReceiptLine{.right = QStringLiteral("€3")},
      ReceiptLine{.text = QStringLiteral("~"), .boxed = true, .struck = true, .group = 3},
  });
  QByteArray expected = kTextHead;
  expected += hex("1B6101 1B4501 1D2100") + hex("9E 69 9F") + " Kebap\n" + kTextLineEnd;
  // Five characters, 38 blanks and five more fill the 48 columns. The literal is split because the
  // f after \x94 would count as a hex digit.
  expected += hex("1B6100 1B4500 1D2100") + "K\x94" "fte" + times(' ', 38) + "\x9C" "9.50\n" + kTextLineEnd;
  expected += hex("1B6100 1B4500 1D2100") + times('-', 32) + "\n";
  expected += "\n\n";
  // The line's extra feed comes after the style is reset, so it advances by a line of normal
  // height.
  expected += hex("1B6102 1B4500 1D2111") + "BIG\n" + kTextLineEnd + "\n";
  // The QR line before this row leaves no bytes in character mode. Without a left text the price
  // is still pushed to the right: 46 blanks and two characters.
  expected += hex("1B6100 1B4500 1D2100") + times(' ', 46) + "?3\n" + kTextLineEnd;
  // Box, strike and group have no effect here; the line prints like plain text.
  expected += hex("1B6100 1B4500 1D2100") + "~\n" + kTextLineEnd;
  expected += kTextTail;
  EXPECT_EQ(EscPos::renderText(receipt, 48), expected);
}

TEST(EscPosText, DividerIsAtMostThirtyTwoDashesAndTakesItsFeed) {
  const Receipt receipt({ReceiptLine{.divider = true, .feed = 2}});
  // One line feed ends the dashes and two are the divider's feed, which the raster picture
  // ignores.
  EXPECT_EQ(EscPos::renderText(receipt, 20),
            kTextHead + hex("1B6100 1B4500 1D2100") + times('-', 20) + "\n\n\n" + kTextTail);
  EXPECT_EQ(EscPos::renderText(receipt, 48),
            kTextHead + hex("1B6100 1B4500 1D2100") + times('-', 32) + "\n\n\n" + kTextTail);
}

TEST(EscPosText, RowThatDoesNotFitPutsThePriceOnTheNextLine) {
  // 26 characters and a price of 6 fill all 32 columns, with no room for the blank that has to
  // part them, so the price moves to a line of its own.
  const Receipt overflow({ReceiptLine{.text = QStringLiteral("Chicken burger deluxe meal"),
                                      .right = QStringLiteral("£12.50")}});
  EXPECT_EQ(EscPos::renderText(overflow, 32), kTextHead + hex("1B6100 1B4500 1D2100") +
                                                  "Chicken burger deluxe meal\n" + times(' ', 26) +
                                                  "\x9C" "12.50\n" + kTextLineEnd + kTextTail);
  // A right text as wide as the line gets no blanks before it.
  const QString wide(32, QLatin1Char('r'));
  const Receipt tooWide({ReceiptLine{.text = QStringLiteral("x"), .right = wide}});
  EXPECT_EQ(EscPos::renderText(tooWide, 32),
            kTextHead + hex("1B6100 1B4500 1D2100") + "x\n" + wide.toLatin1() + "\n" + kTextLineEnd + kTextTail);
  // Exactly one blank of room still fits on one line.
  const Receipt exact({ReceiptLine{.text = QString(25, QLatin1Char('a')), .right = QStringLiteral("123456")}});
  EXPECT_EQ(EscPos::renderText(exact, 32), kTextHead + hex("1B6100 1B4500 1D2100") + times('a', 25) + " 123456\n" +
                                               kTextLineEnd + kTextTail);
}

TEST(EscPosText, BigLineIsDoubleSizedAndWrapsAtHalfTheColumns) {
  // Double width halves 48 columns to 24, and "Double cheeseburger with" is exactly 24 characters
  // long, so it still fits.
  const Receipt receipt({ReceiptLine{.text = QStringLiteral("Double cheeseburger with bacon"), .scale = 2}});
  EXPECT_EQ(EscPos::renderText(receipt, 48), kTextHead + hex("1B6100 1B4500 1D2111") +
                                                 "Double cheeseburger with\n   bacon\n" + kTextLineEnd + kTextTail);
}

TEST(EscPosText, BlankLineFeedsAtLeastOnce) {
  EXPECT_EQ(EscPos::renderText(Receipt({ReceiptLine::spacer(0)}), 48), kTextHead + "\n" + kTextTail);
  EXPECT_EQ(EscPos::renderText(Receipt({ReceiptLine::spacer(3)}), 48), kTextHead + "\n\n\n" + kTextTail);
}

// ---- serial head ----

const QByteArray kSerialHead = hex("1B40 1C2E 1B4D00 1B7400 1B4501 1B4701");
// 0xC4 is the horizontal line of code page 437. This rule fills all the columns, unlike the dashes
// of the other text mode, which stop at 32.
QByteArray serialRule(int columns) { return hex("1D2100 1B6100") + QByteArray(columns, '\xC4') + "\n"; }
QByteArray serialTail(int columns) { return serialRule(columns) + times('\n', 6) + hex("1D564200"); }

TEST(EscPosSerial, WholeTicketInCodePage437) {
  // The blank line at the start and those at the end print nothing, although a QR line stands
  // between the last text and them.
  const Receipt receipt({
      ReceiptLine::spacer(1),
      ReceiptLine{.text = QStringLiteral("  A12  "), .bold = true, .boxed = true},
      ReceiptLine{.text = QStringLiteral("1x Burger"), .scale = 2, .group = 1},
      ReceiptLine{.text = QStringLiteral("ışık"), .feed = 5, .group = 1},
      ReceiptLine{.modules = QrModules{{true}}, .group = 7},
      ReceiptLine{.text = QStringLiteral("2x Cola"), .scale = 3, .group = 2},
      ReceiptLine{.text = QStringLiteral("  Tea "), .right = QStringLiteral("  £1.20 "), .feed = 2},
      ReceiptLine{.text = QStringLiteral("HUGE"), .scale = 9},
      ReceiptLine::rule(),
      ReceiptLine::spacer(5),
      ReceiptLine{.text = QStringLiteral("û"), .align = LineAlign::right, .feed = -1},
      ReceiptLine{.modules = QrModules{{true}}},
      ReceiptLine::spacer(3),
      ReceiptLine::spacer(0),
  });
  QByteArray expected = kSerialHead;
  // Boxed text is trimmed and centred; its bold flag adds no command of its own.
  expected += hex("1B6101") + "A12\n" + hex("1B6100");
  expected += hex("1B6100 1D2101") + "1x Burger\n" + hex("1D2100 1B6100");
  // A feed of 5 is held at 2. The QR line that follows belongs to group 7, but as it prints
  // nothing it causes no rule either.
  expected += hex("1B6100") + "isik\n" + hex("1B6100") + "\n\n";
  expected += serialRule(32);  // item 2 begins
  expected += hex("1B6100 1D2122") + "2x Cola\n" + hex("1D2100 1B6100");
  // Both sides are trimmed before the gap is worked out: 3 + 24 + 5 = 32. The row's feed is not
  // used.
  expected += hex("1B6100 1D2100") + "Tea" + times(' ', 24) + "\x9C" "1.20\n";
  expected += hex("1B6100 1D2144") + "HUGE\n" + hex("1D2100 1B6100");
  expected += serialRule(32);
  // Five blank lines are held at two, like a line's own feed.
  expected += "\n\n";
  // The feed of -1 adds nothing, and û has a place in this code page.
  expected += hex("1B6102") + "\x96\n" + hex("1B6100");
  expected += serialTail(32);
  EXPECT_EQ(EscPos::renderSerialText(receipt, 32), expected);
}

TEST(EscPosSerial, SizeStepsSetWidthAndHeightAndWrapAtTheirColumns) {
  struct Case {
    int scale;
    const char* gs;  // GS ! n, or nothing
    QString text;
    QByteArray printed;
  };
  const QString words = QStringLiteral("Extra large pizza");
  // The columns are 32 divided by the step: 16 at step 2, where "Extra large pizza" with 17
  // characters just misses, and 10 at step 3. Step 9 is held at 5, and its 6 columns are too few
  // to wrap at. Step 0 prints like step 1.
  const Case cases[] = {
      {1, "", words, "Extra large pizza\n"},
      {2, "1D2101", words, "Extra large\n   pizza\n"},    // 16 columns
      {3, "1D2122", words, "Extra\n   large\n   pizza\n"},  // 10 columns
      {9, "1D2144", words, "Extra large pizza\n"},         // held at 5: 6 columns, no wrapping
      {0, "", words, "Extra large pizza\n"},
  };
  for (const Case& c : cases) {
    // Empty for the normal size, where neither a size command nor its reset is sent.
    const QByteArray gs = hex(c.gs);
    const QByteArray expected = kSerialHead + hex("1B6100") + gs + c.printed +
                                (gs.isEmpty() ? QByteArray() : hex("1D2100")) + hex("1B6100") + serialTail(32);
    EXPECT_EQ(EscPos::renderSerialText(Receipt({ReceiptLine{.text = c.text, .scale = c.scale}}), 32), expected)
        << c.scale;
  }
}

TEST(EscPosSerial, RuleBetweenItemsNeverBeforeTheFirst) {
  // Group 0 belongs to no item: the line between "a" and "b" neither draws a rule nor makes the
  // printer forget group 2, so only "c" gets one.
  const Receipt receipt({
      ReceiptLine{.text = QStringLiteral("a"), .group = 2},
      ReceiptLine{.text = QStringLiteral("-"), .group = 0},
      ReceiptLine{.text = QStringLiteral("b"), .group = 2},
      ReceiptLine{.text = QStringLiteral("c"), .group = 3},
  });
  const QByteArray line = hex("1B6100");
  const QByteArray expected = kSerialHead + line + "a\n" + line + line + "-\n" + line + line + "b\n" + line +
                              serialRule(48) + line + "c\n" + line + serialTail(48);
  EXPECT_EQ(EscPos::renderSerialText(receipt, 48), expected);
}

TEST(EscPosSerial, TicketOfBlankLinesIsJustTheEnding) {
  // Blank lines are held back until something is printed after them; here nothing is, so they are
  // dropped.
  EXPECT_EQ(EscPos::renderSerialText(Receipt({ReceiptLine::spacer(2), ReceiptLine::spacer()}), 32),
            kSerialHead + serialTail(32));
}

}  // namespace
