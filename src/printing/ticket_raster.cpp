#include "printing/ticket_raster.h"

#include "printing/paper.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QRawFont>
#include <QResource>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin {

namespace {

// 72 dots per inch: one point of type is one dot of the picture, whatever the screen of the machine says.
constexpr int kDotsPerMeter = 2835;

QImage& measureDevice() {
  static QImage device = [] {
    QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
    img.setDotsPerMeterX(kDotsPerMeter);
    img.setDotsPerMeterY(kDotsPerMeter);
    return img;
  }();
  return device;
}

// One text laid out with the toolkit's text engine, ready to be painted at a top-left point.
struct TextBlock {
  std::unique_ptr<QTextLayout> layout;
  QFont font;
  double height = 0;
  double naturalWidth = 0;
  bool struck = false;
};

QFont ticketFont(double size, bool bold) {
  QFont font(TicketRaster::fontFamily());
  font.setPointSizeF(size);  // one point is one dot on the measuring device
  font.setWeight(QFont::Weight(bold ? 800 : 500));
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setKerning(true);
  return font;
}

// Lays `text` out at `size`. With a maximum width the text is laid out in exactly that width (so centred and
// right alignment refer to the full width) and wraps inside it; without one it keeps its natural width on one
// line. Lines are 1.1 × the size apart, the glyphs placed in each line box in proportion to the font's ascent
// and descent.
TextBlock layText(QString text, double size, bool bold, Qt::Alignment align, std::optional<double> maxWidth,
                  bool struck = false) {
  TextBlock block;
  block.font = ticketFont(size, bold);
  block.struck = struck;
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  block.layout = std::make_unique<QTextLayout>(text, block.font, &measureDevice());
  QTextOption option;
  option.setAlignment(align);
  option.setTextDirection(Qt::LeftToRight);
  option.setWrapMode(maxWidth ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  block.layout->setTextOption(option);

  const QFontMetricsF metrics(block.font, &measureDevice());
  const double lineHeight = 1.1 * size;
  const double ascDesc = metrics.ascent() + metrics.descent();
  const double ascentInBox = ascDesc > 0 ? lineHeight * metrics.ascent() / ascDesc : lineHeight;

  int count = 0;
  block.layout->beginLayout();
  for (;;) {
    QTextLine line = block.layout->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(maxWidth ? std::max(*maxWidth, 0.0) : 1e6);
    line.setPosition(QPointF(0, count * lineHeight + ascentInBox - line.ascent()));
    block.naturalWidth = std::max(block.naturalWidth, line.naturalTextWidth());
    ++count;
  }
  block.layout->endLayout();
  block.height = std::max(count, 1) * lineHeight;
  return block;
}

void paintText(QPainter& painter, const TextBlock& block, QPointF at, const QColor& colour) {
  painter.setPen(colour);
  block.layout->draw(&painter, at);
  if (!block.struck) return;
  const QFontMetricsF metrics(block.font, &measureDevice());
  for (int i = 0; i < block.layout->lineCount(); ++i) {
    const QTextLine line = block.layout->lineAt(i);
    const QRectF ink = line.naturalTextRect();
    if (ink.width() <= 0) continue;
    const double baseline = at.y() + line.y() + line.ascent();
    const double mid = baseline - metrics.strikeOutPos();
    painter.fillRect(QRectF(at.x() + ink.left(), mid - 1.2, ink.width(), 2.4), colour);
  }
}

Qt::Alignment qtAlign(LineAlign a) {
  switch (a) {
    case LineAlign::center: return Qt::AlignHCenter;
    case LineAlign::right: return Qt::AlignRight;
    case LineAlign::left: break;
  }
  return Qt::AlignLeft;
}

// A QR line needs at least one row here; an empty matrix reads as if there were none.
LineKind rasterKind(const ReceiptLine& line) {
  if (line.modules && !line.modules->empty()) return LineKind::qr;
  if (line.divider) return LineKind::divider;
  if (line.text.isEmpty() && !line.right) return LineKind::blank;
  if (line.right) return LineKind::row;
  return LineKind::text;
}

struct Metrics {
  int width = 0;
  double z = 1;
  double margin = 6;   // 6z
  double contentW = 0; // W
  double gap = 8;      // u
  double blank = 16;   // t
  double bandPad = 14; // 14z
  double bandW = 0;    // Wb

  Metrics(int width, double scale) : width(width) {
    z = (width / double(paper::kNarrowDots)) * scale;
    margin = 6 * z;
    contentW = width - 12 * z;
    gap = 8 * z;
    blank = 16 * z;
    bandPad = 14 * z;
    bandW = contentW - 28 * z;
  }
  double sizeFor(int scale) const { return (scale >= 2 ? 30 : 23) * z; }
  double leftRoom(double rightWidth) const {
    return std::max(contentW - rightWidth - 2 * gap, 0.4 * contentW);
  }
  int qrCell(std::size_t n) const {
    const int cell = static_cast<int>(std::floor(width * 0.52 / static_cast<double>(n)));
    return std::clamp(cell, 2, 12);
  }
};

// One line of the ticket, measured: its kind, its laid-out texts and how far it moves the top down.
struct Placed {
  const ReceiptLine* line = nullptr;
  LineKind kind = LineKind::blank;
  TextBlock main;    // a text line's or band's text, a row's left text
  TextBlock second;  // a row's right text
  double leftRoom = 0;
  int qrCell = 0;
  double advance = 0;
};

struct Plan {
  Metrics m;
  std::vector<Placed> lines;
  int height = 0;
};

Plan makePlan(const Receipt& receipt, int width) {
  Plan plan{Metrics(width, receipt.effectiveScale()), {}, 0};
  const Metrics& m = plan.m;
  double total = 12 * m.z;
  plan.lines.reserve(receipt.lines().size());
  for (const ReceiptLine& line : receipt.lines()) {
    Placed p;
    p.line = &line;
    p.kind = rasterKind(line);
    switch (p.kind) {
      case LineKind::qr: {
        p.qrCell = m.qrCell(line.modules->size());
        const double side = double(p.qrCell) * double(line.modules->size());
        p.advance = m.gap + side + m.gap;
        break;
      }
      case LineKind::divider:
        p.advance = m.blank + m.gap;
        break;
      case LineKind::blank:
        p.advance = line.blankLines() * m.blank;
        break;
      case LineKind::text:
        if (line.boxed) {
          const double size = TicketRaster::bandFontSize(line.text, m.z, m.bandW);
          p.main = layText(line.text, size, true, Qt::AlignHCenter, m.bandW);
          p.advance = p.main.height + 2 * m.bandPad + m.gap + line.feed * m.blank;
        } else {
          p.main = layText(line.text, m.sizeFor(line.scale), line.bold, qtAlign(line.align), m.contentW,
                           line.struck);
          p.advance = p.main.height + m.gap + line.feed * m.blank;
        }
        break;
      case LineKind::row: {
        const double size = m.sizeFor(line.scale);
        p.second = layText(*line.right, size, line.bold, Qt::AlignLeft, std::nullopt);
        p.leftRoom = m.leftRoom(p.second.naturalWidth);
        p.main = layText(line.text, size, line.bold, Qt::AlignLeft, p.leftRoom);
        p.advance = std::max(p.main.height, p.second.height) + m.gap;
        break;
      }
    }
    total += p.advance;
    plan.lines.push_back(std::move(p));
  }
  // Whole dots, then up to the next multiple of 8 (the raster goes out a byte of eight dots at a time).
  // A height far beyond any raster (a blank line standing for millions of lines) is held below the largest whole
  // number, so that it is refused as too tall rather than wrapping round to a small picture.
  const int whole = static_cast<int>(std::ceil(std::min(total, 1e9) - 1e-6));
  plan.height = std::max(8, (whole + 7) / 8 * 8);
  return plan;
}

// Draws a measured ticket: white paper, every line from the top margin down.
QImage paint(const Plan& plan, int width) {
  const Metrics& m = plan.m;

  QImage image(width, plan.height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.setDotsPerMeterX(kDotsPerMeter);
  image.setDotsPerMeterY(kDotsPerMeter);

  QPainter painter(&image);
  if (!painter.isActive()) return {};
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.fillRect(QRect(0, 0, width, plan.height), Qt::white);

  double y = 6 * m.z;
  for (const Placed& p : plan.lines) {
    const ReceiptLine& line = *p.line;
    switch (p.kind) {
      case LineKind::qr: {
        // Whole-dot cells without smoothing, so that every module comes out sharp for a scanner.
        const auto& rows = *line.modules;
        const int n = static_cast<int>(rows.size());
        const int side = p.qrCell * n;
        const int left = static_cast<int>(std::floor((width - side) / 2.0));
        const int top = static_cast<int>(std::lround(y + m.gap));
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (int r = 0; r < n; ++r) {
          const auto& row = rows[static_cast<std::size_t>(r)];
          for (int c = 0; c < static_cast<int>(row.size()); ++c) {
            if (row[static_cast<std::size_t>(c)]) {
              painter.fillRect(QRect(left + c * p.qrCell, top + r * p.qrCell, p.qrCell, p.qrCell), Qt::black);
            }
          }
        }
        painter.setRenderHint(QPainter::Antialiasing, true);
        break;
      }
      case LineKind::divider:
        painter.fillRect(QRectF(m.margin, y + m.gap - m.z, width - 2 * m.margin, 2 * m.z), Qt::black);
        break;
      case LineKind::blank:
        break;
      case LineKind::text:
        if (line.boxed) {
          painter.fillRect(QRectF(m.margin, y, m.contentW, p.main.height + 2 * m.bandPad), Qt::black);
          paintText(painter, p.main, QPointF(m.margin + m.bandPad, y + m.bandPad), Qt::white);
        } else {
          paintText(painter, p.main, QPointF(m.margin, y), Qt::black);
        }
        break;
      case LineKind::row:
        paintText(painter, p.second, QPointF(width - m.margin - p.second.naturalWidth, y), Qt::black);
        paintText(painter, p.main, QPointF(m.margin, y), Qt::black);
        break;
    }
    y += p.advance;
  }
  painter.end();
  return image;
}

}  // namespace

namespace {

struct TicketFont {
  QString family;
  std::optional<QString> problem;
};

// A face's bytes. Stored uncompressed among the program's resources, they are read where the program holds them:
// a copy would stay in memory for as long as the program runs, and opening a face added by its file name makes
// the font engine read another.
QByteArray faceBytes(const char* path) {
  const QResource resource(QString::fromLatin1(path));
  if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data())
    return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()));
  QFile file(QString::fromLatin1(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const TicketFont& ticketFontFaces() {
  static const TicketFont font = [] {
    TicketFont f;
    QStringList missing;
    for (const char* path : {TicketRaster::kRegularFont, TicketRaster::kBoldFont}) {
      const QByteArray bytes = faceBytes(path);
      const int id = bytes.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(bytes);
      if (id < 0) {
        missing << QString::fromLatin1(path);
        continue;
      }
      if (f.family.isEmpty()) f.family = QFontDatabase::applicationFontFamilies(id).value(0);
    }
    if (!missing.isEmpty()) f.problem = QStringLiteral("not loaded: ") + missing.join(QStringLiteral(", "));
    if (f.family.isEmpty()) f.family = QGuiApplication::font().family();
    return f;
  }();
  return font;
}

}  // namespace

QString TicketRaster::fontFamily() { return ticketFontFaces().family; }

std::optional<QString> TicketRaster::fontProblem() {
  // Each face opened as a font of its own, not added to the application's fonts: an added font makes every window
  // lay out all its text again, which is left to the first ticket drawn.
  static const std::optional<QString> problem = []() -> std::optional<QString> {
    QStringList missing;
    for (const char* path : {kRegularFont, kBoldFont}) {
      const QByteArray bytes = faceBytes(path);
      if (bytes.isEmpty() || !QRawFont(bytes, 12).isValid())
        missing << QString::fromLatin1(path);
    }
    if (missing.isEmpty()) return std::nullopt;
    return QStringLiteral("not loaded: ") + missing.join(QStringLiteral(", "));
  }();
  return problem;
}

double TicketRaster::bandFontSize(const QString& text, double z, double bandWidth) {
  const double full = 74 * z;
  const TextBlock natural = layText(text, full, true, Qt::AlignLeft, std::nullopt);
  const double textWidth = natural.naturalWidth;
  if (textWidth > bandWidth && textWidth > 0) {
    return std::max(bandWidth * full / textWidth * 0.97, full / 2);
  }
  return full;
}

int TicketRaster::height(const Receipt& receipt, int width) {
  if (width <= 0) return 0;
  return makePlan(receipt, width).height;
}

QImage TicketRaster::draw(const Receipt& receipt, int width) {
  if (width <= 0) return {};
  return paint(makePlan(receipt, width), width);
}

TicketRaster::Drawn TicketRaster::drawUpTo(const Receipt& receipt, int width, int maxHeight) {
  if (width <= 0) return {};
  const Plan plan = makePlan(receipt, width);
  if (plan.height > maxHeight) return {QImage(), plan.height};
  return {paint(plan, width), plan.height};
}

}  // namespace tavrin
