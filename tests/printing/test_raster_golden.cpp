// Tickets drawn as rasters, compared byte for byte with stored pictures: a change of font, type size or layout
// shows here. The stored pictures are the dots of each raster as a black-and-white PNG under golden/, so that a
// change can be looked at in review; TAVRIN_UPDATE_GOLDEN=1 writes them again when a change is intended.

#include "printing/escpos.h"
#include "printing/ticket_raster.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <vector>

using namespace tavrin;

namespace {

QString goldenDir() { return QDir(QStringLiteral(TAVRIN_TEST_AREA_DIR)).filePath(QStringLiteral("golden")); }

QrModules code() {
  QrModules m(21, std::vector<bool>(21, false));
  for (int r = 0; r < 21; ++r)
    for (int c = 0; c < 21; ++c)
      m[size_t(r)][size_t(c)] = ((r * 7 + c * 3) % 5 == 0) || r == 0 || c == 0 || r == 20 || c == 20;
  return m;
}

// Every kind of line: a band, sizes, a rule, rows, a wrapped note, struck text, letters beyond ASCII, blank
// lines, alignments, a band that shrinks and wraps, a code.
Receipt kitchenTicket() {
  return Receipt({
      ReceiptLine{.text = QStringLiteral("A12"), .boxed = true},
      ReceiptLine{.text = QStringLiteral("TABLE 4"), .align = LineAlign::center, .bold = true, .scale = 2},
      ReceiptLine::rule(),
      ReceiptLine{.text = QStringLiteral("2 x Burger"), .bold = true, .right = QStringLiteral("£12.50"), .group = 1},
      ReceiptLine{.text = QStringLiteral("   ✎ no onions, extra pickles on the side please"), .group = 1},
      ReceiptLine{.text = QStringLiteral("1 x Chips"), .struck = true, .right = QStringLiteral("£3.00"), .group = 2},
      ReceiptLine{.text = QStringLiteral("Çay şeker ğ İ ı — «2»"), .scale = 3, .feed = 1},
      ReceiptLine::spacer(2),
      ReceiptLine{.text = QStringLiteral("Served by Ayşe"), .align = LineAlign::right},
      ReceiptLine{.text = QStringLiteral("A band text far too long to fit at its full size"), .boxed = true},
      ReceiptLine{.modules = code()},
      ReceiptLine{.text = QStringLiteral("Thank you!"), .align = LineAlign::center, .scale = 5},
  });
}

// A zoomed slip, shifted.
Receipt zoomedSlip() {
  return Receipt({ReceiptLine{.text = QStringLiteral("TOTAL"), .bold = true, .right = QStringLiteral("£15.50")},
                  ReceiptLine{.text = QStringLiteral("Card ****1234"), .right = QStringLiteral("£15.50")},
                  ReceiptLine::rule()},
                 1.5);
}

struct GoldenCase {
  const char* name;
  Receipt (*ticket)();
  int width;
  int shift;
};

// The dots of a raster command as a picture: black for a printed dot.
QImage dotsOf(const QByteArray& bytes) {
  constexpr int head = 17;  // reset and the settings before GS v 0
  const auto u = [&](int i) { return int(static_cast<unsigned char>(bytes.at(i))); };
  const int rowBytes = u(head + 4) | (u(head + 5) << 8);
  const int height = u(head + 6) | (u(head + 7) << 8);
  QImage image(rowBytes * 8, height, QImage::Format_Mono);
  image.setColor(0, qRgb(255, 255, 255));
  image.setColor(1, qRgb(0, 0, 0));
  image.fill(0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < rowBytes * 8; ++x)
      if (u(head + 8 + y * rowBytes + x / 8) & (0x80 >> (x % 8))) image.setPixel(x, y, 1);
  return image;
}

class RasterGolden : public ::testing::TestWithParam<GoldenCase> {};

}  // namespace

TEST(TicketFont, TicketsAreDrawnWithTheBundledFontAddedAtTheFirstTicket) {
  // The check at start adds no font: an added font makes every window lay out all its text again.
  int fontsChanged = 0;
  const auto counter =
      QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [&fontsChanged] { ++fontsChanged; });
  EXPECT_FALSE(TicketRaster::fontProblem().has_value()) << TicketRaster::fontProblem()->toStdString();
  EXPECT_EQ(fontsChanged, 0);
  EXPECT_EQ(TicketRaster::fontFamily(), QStringLiteral("DejaVu Sans"));
  EXPECT_GT(fontsChanged, 0);
  QObject::disconnect(counter);
}

TEST_P(RasterGolden, MatchesTheStoredPictureByteForByte) {
  const GoldenCase& c = GetParam();
  const QByteArray bytes = EscPos::render(c.ticket(), c.width, c.shift);
  ASSERT_FALSE(bytes.isEmpty());
  const QString path = QDir(goldenDir()).filePath(QString::fromLatin1(c.name) + QStringLiteral(".png"));

  if (qEnvironmentVariableIntValue("TAVRIN_UPDATE_GOLDEN") == 1) {
    ASSERT_TRUE(dotsOf(bytes).save(path)) << path.toStdString();
    GTEST_SKIP() << "wrote " << path.toStdString();
  }

  const QImage stored(path);
  ASSERT_FALSE(stored.isNull()) << "no stored picture at " << path.toStdString()
                                << " (TAVRIN_UPDATE_GOLDEN=1 writes it)";
  // The stored dots, sent as a raster, must be exactly the bytes of this ticket.
  const QByteArray expected = EscPos::toGsv0(stored.convertToFormat(QImage::Format_RGB32), 0);
  if (bytes != expected) {
    const QString got = QDir(QDir::tempPath()).filePath(QString::fromLatin1(c.name) + QStringLiteral(".got.png"));
    dotsOf(bytes).save(got);
    FAIL() << c.name << ": the raster differs from " << path.toStdString() << "; this run's picture is at "
           << got.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Tickets, RasterGolden,
                         ::testing::Values(GoldenCase{"kitchen_576", kitchenTicket, 576, 0},
                                           GoldenCase{"kitchen_384", kitchenTicket, 384, 0},
                                           GoldenCase{"slip_576_zoom_shift", zoomedSlip, 576, 10}),
                         [](const auto& info) { return std::string(info.param.name); });
