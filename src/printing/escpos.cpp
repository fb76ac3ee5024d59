/*
 * Turns a receipt into printer bytes along two kinds of path. The raster path draws the receipt,
 * refuses it when too tall, and packs the pixels into one image command, eight dots to a byte. The
 * character paths walk the receipt's lines, send alignment and size commands ahead of the text,
 * wrap it or set it in two columns, and map it to a code page. Those settings last in the printer
 * until changed, so the character paths put them back after a line that changed them. Lengths are
 * measured before encoding, which works because encoding gives one byte a code unit.
 */
#include "printing/escpos.h"

#include "printing/ticket_raster.h"

#include <algorithm>
#include <vector>

namespace tavrin {

namespace {

constexpr char LF = 0x0A;

// Takes ints so that commands can mix constants with computed values; only the low byte of each is
// sent.
void put(QByteArray& out, std::initializer_list<int> bytes) {
  for (int b : bytes) out.append(static_cast<char>(b & 0xFF));
}

// A count of zero or less adds nothing, so callers can pass a feed count or a difference
// unchecked.
void repeat(QByteArray& out, char byte, int times) {
  if (times > 0) out.append(times, byte);
}

// Characters that neither code page holds but that read well as plain ASCII.
int sharedSubstitute(char16_t c) {
  switch (c) {
    case u'\u00AB': return '<';   // «
    case u'\u00B7': return '.';   // ·
    case u'\u00BB': return '>';   // »
    case u'\u00D7': return 'x';   // ×
    case u'\u2013':               // en dash
    case u'\u2014': return '-';   // em dash
    case u'\u2018':               // single curly quotes
    case u'\u2019': return '\'';
    case u'\u201C':               // double curly quotes
    case u'\u201D': return '"';
    case u'\u2022': return '*';   // bullet
    default: return '?';
  }
}

// The letters that code pages 437 and 857 put at the same place; 0 for any other character.
int sharedLetterByte(char16_t c) {
  // Printable ASCII maps to itself. Control characters, line feed included, get 0 and end up as
  // "?" in both encoders, so text cannot break a line by itself.
  if (c >= 32 && c <= 126) return c;
  switch (c) {
    case u'Ç': return 128;
    case u'ü': return 129;
    case u'é': return 130;
    case u'â': return 131;
    case u'ä': return 132;
    case u'à': return 133;
    case u'ç': return 135;
    case u'ê': return 136;
    case u'ë': return 137;
    case u'è': return 138;
    case u'î': return 140;
    case u'É': return 144;
    case u'ö': return 148;
    case u'Ö': return 153;
    case u'Ü': return 154;
    case u'£': return 156;
    default: return 0;
  }
}

int cp857Byte(char16_t c) {
  if (int b = sharedLetterByte(c)) return b;
  switch (c) {
    case u'ı': return 141;
    case u'Å': return 143;
    case u'İ': return 152;
    case u'Ş': return 158;
    case u'ş': return 159;
    case u'Ğ': return 166;
    case u'ğ': return 167;
    default: return sharedSubstitute(c);
  }
}

int cp437Byte(char16_t c) {
  if (int b = sharedLetterByte(c)) return b;
  switch (c) {
    case u'Ä': return 142;
    case u'ô': return 147;
    case u'û': return 150;
    case u'á': return 160;
    case u'í': return 161;
    case u'ó': return 162;
    case u'ú': return 163;
    case u'ñ': return 164;
    case u'Ñ': return 165;
    // Turkish letters fold to their plain forms.
    case u'ı': return 'i';
    case u'İ': return 'I';
    case u'ş': return 's';
    case u'Ş': return 'S';
    case u'ğ': return 'g';
    case u'Ğ': return 'G';
    default: return sharedSubstitute(c);
  }
}

// Works on UTF-16 units, so a character stored as a surrogate pair comes out as two "?".
template <typename Map>
QByteArray encode(const QString& text, Map map) {
  QByteArray out;
  out.reserve(text.size());
  for (QChar ch : text) out.append(static_cast<char>(map(ch.unicode())));
  return out;
}

using Encoder = QByteArray (*)(const QString&);

// A row in character mode: the text at the left, the right text flush right; when both do not fit with one blank
// between them, the right text goes right-aligned on a line of its own.
void putRow(QByteArray& out, const QString& text, const QString& right, int c, Encoder enc) {
  // With 32 columns and 20 characters at the left, a right text of 11 still fits with one blank
  // between them; one of 12 needs 33 and goes to the next line after 20 blanks.
  const int t = static_cast<int>(text.size());
  const int r = static_cast<int>(right.size());
  if (c < t + r + 1) {
    out += enc(text);
    out.append(LF);
    if (r < c) repeat(out, ' ', c - r);
    out += enc(right);
    out.append(LF);
  } else {
    out += enc(text);
    repeat(out, ' ', c - t - r);
    out += enc(right);
    out.append(LF);
  }
}

// The enum's value is sent as the operand of ESC a (0 left, 1 centre, 2 right), so renumbering
// LineAlign would change what prints.
int alignByte(LineAlign a) { return static_cast<int>(a); }

// A wrapped height would print the wrong picture: the ticket is refused instead, and the caller told why.
void tooTall(int height, QString* problem) {
  if (problem)
    *problem = QStringLiteral("%1 dots high; one raster holds at most %2").arg(height).arg(EscPos::kMaxRasterHeight);
}

bool isDark(QRgb pixel, bool premultiplied) {
  const int alpha = qAlpha(pixel);
  if (alpha <= 128) return false;
  // Premultiplied colours are stored darkened by their alpha: a grey of 150 at alpha 200 is held
  // as about 118 and would pass for ink if compared as it stands.
  if (premultiplied && alpha != 255) pixel = qUnpremultiply(pixel);
  // The weights add up to 100, keeping the result within 0 to 255. Pure red gives 76 and prints
  // black; pure green gives 150 and stays white.
  const int luminance = (30 * qRed(pixel) + 59 * qGreen(pixel) + 11 * qBlue(pixel)) / 100;
  return luminance < 128;
}

}  // namespace

QByteArray EscPos::cp857(const QString& text) { return encode(text, cp857Byte); }
QByteArray EscPos::cp437(const QString& text) { return encode(text, cp437Byte); }

QStringList EscPos::wrap(const QString& text, int width) {
  // At 7 columns or fewer the text is returned whole, since the continuation indent would leave
  // next to no room for words.
  if (width <= 7 || text.size() <= width) return {text};
  qsizetype indentLength = 0;
  while (indentLength < text.size() && text.at(indentLength) == QLatin1Char(' ')) ++indentLength;
  const QString indent = text.left(indentLength);

  // Splitting at white space means that runs of blanks inside a wrapped text shrink to one; only
  // the leading indent survives.
  QStringList words;
  QString word;
  for (QChar ch : text) {
    if (ch.isSpace()) {
      if (!word.isEmpty()) words << word;
      word.clear();
    } else {
      word += ch;
    }
  }
  if (!word.isEmpty()) words << word;
  // Text made up only of blanks has no words to place and is returned as it is.
  if (words.isEmpty()) return {text};

  QStringList pieces;
  QString current = indent;
  for (const QString& w : words) {
    const bool currentBlank = current.trimmed().isEmpty();
    const QString candidate = currentBlank ? current + w : current + QLatin1Char(' ') + w;
    // At width 12, "  Chicken burger" becomes "  Chicken" and then "     burger". A word is added
    // to a line that is still blank even when too long, which avoids an empty piece ahead of it.
    if (candidate.size() > width && !currentBlank) {
      pieces << current;
      current = indent + QStringLiteral("   ") + w;
    } else {
      current = candidate;
    }
  }
  if (!current.trimmed().isEmpty()) pieces << current;
  return pieces;
}

QByteArray EscPos::toGsv0(const QImage& picture, int shift, QString* problem) {
  // An empty picture returns nothing and leaves `problem` untouched, so a caller can tell this
  // from a picture that is too tall.
  if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return {};
  if (picture.height() > kMaxRasterHeight) {
    tooTall(picture.height(), problem);
    return {};
  }
  QImage image = picture;
  // Read before any conversion; the conversion below yields plain ARGB32, for which false is still
  // right.
  const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
  // These three formats hold one 32-bit QRgb a pixel, which the scan line cast further down
  // depends on.
  if (!premultiplied && image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) return {};
  }
  const int width = image.width();
  const int height = image.height();
  // Rounded up to whole bytes: 576 dots take 72 bytes, 10 dots take 2 with six dots of padding.
  const int rowBytes = (width + 7) / 8;
  shift = std::clamp(shift, 0, kMaxShift);

  // The source column of every output dot; -1 for the white padding of the last byte when nothing is shifted.
  std::vector<int> source(static_cast<std::size_t>(rowBytes) * 8);
  for (int x = 0; x < static_cast<int>(source.size()); ++x) {
    if (shift == 0) {
      source[static_cast<std::size_t>(x)] = x < width ? x : -1;
    } else {
      // At width 576 and shift 10, dot 0 shows column 10 and dot 566 shows column 0. The modulo
      // also keeps a shift larger than the picture within its columns.
      source[static_cast<std::size_t>(x)] = (x + shift) % width;
    }
  }

  QByteArray out;
  // The 32 covers the 17 setup bytes, the 8 of the raster header and the 7 that feed and cut.
  out.reserve(32 + rowBytes * height);
  // Reset, left alignment, no pending page data, standard mode, home position, no left margin.
  put(out, {0x1B, 0x40, 0x1B, 0x61, 0x00, 0x18, 0x1B, 0x53, 0x0D, 0x1B, 0x24, 0x00, 0x00, 0x1D, 0x4C, 0x00, 0x00});
  // GS v 0, normal mode, bytes a row and rows, low byte first.
  put(out, {0x1D, 0x76, 0x30, 0x00, rowBytes & 0xFF, (rowBytes >> 8) & 0xFF, height & 0xFF, (height >> 8) & 0xFF});

  const qsizetype start = out.size();
  // Sized once before the raw pointer is taken; growing the array inside the loop could move its
  // memory and leave `dst` dangling.
  out.resize(start + qsizetype(rowBytes) * height);
  auto* dst = reinterpret_cast<unsigned char*>(out.data() + start);
  const int* from = source.data();
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int i = 0; i < rowBytes; ++i) {
      unsigned char byte = 0;
      const int* eight = from + i * 8;
      // Padding sits only at the end of a row, so when the eighth dot has a source column the
      // other seven do too and can be read unchecked.
      if (eight[7] >= 0) {
        // Eight dots of plain paper: nothing to print.
        QRgb all = 0xFFFFFFFFu;
        // The AND stays all ones only if each of the eight pixels is opaque white.
        for (int bit = 0; bit < 8; ++bit) all &= row[eight[bit]];
        if (all == 0xFFFFFFFFu) {
          *dst++ = 0;
          continue;
        }
      }
      for (int bit = 0; bit < 8; ++bit) {
        const int src = from[i * 8 + bit];
        if (src < 0) continue;
        const QRgb pixel = row[src];
        // Paper and ink settle most dots without arithmetic.
        if (pixel == 0xFFFFFFFFu) continue;
        // The leftmost dot is the highest bit: ink on dots 0 and 2 gives 0xA0.
        if (pixel == 0xFF000000u || isDark(pixel, premultiplied)) byte |= static_cast<unsigned char>(0x80 >> bit);
      }
      *dst++ = byte;
    }
  }
  // Print and feed 8 lines; feed 80 more units and cut partially.
  put(out, {0x1B, 0x64, 0x08, 0x1D, 0x56, 0x42, 0x50});
  return out;
}

QByteArray EscPos::render(const Receipt& receipt, int width, int shift, QString* problem) {
  // Measured first, so that a ticket too tall to print is never drawn.
  const TicketRaster::Drawn drawn = TicketRaster::drawUpTo(receipt, width, kMaxRasterHeight);
  // Height is checked ahead of the null image, so a refused ticket reports how tall it was instead
  // of just coming back empty.
  if (drawn.height > kMaxRasterHeight) {
    tooTall(drawn.height, problem);
    return {};
  }
  if (drawn.image.isNull()) return {};
  return toGsv0(drawn.image, shift, problem);
}

QByteArray EscPos::renderText(const Receipt& receipt, int columns) {
  QByteArray out;
  put(out, {0x1B, 0x40, 0x1B, 0x74, 0x12});
  for (const ReceiptLine& line : receipt.lines()) {
    switch (line.kind()) {
      case LineKind::qr:
        break;
      case LineKind::divider:
        put(out, {0x1B, 0x61, 0x00, 0x1B, 0x45, 0x00, 0x1D, 0x21, 0x00});
        // The divider stops at 32 dashes even when the line has 48 columns.
        repeat(out, '-', std::min(columns, 32));
        out.append(LF);
        repeat(out, LF, line.feed);
        break;
      case LineKind::blank:
        repeat(out, LF, line.blankLines());
        break;
      case LineKind::text:
      case LineKind::row: {
        // Any scale above 1 prints at double width and height (0x11), which halves the room: 48
        // columns become 24.
        const bool big = line.scale > 1;
        const int c = big ? columns / 2 : columns;
        put(out, {0x1B, 0x61, alignByte(line.align), 0x1B, 0x45, line.bold ? 1 : 0, 0x1D, 0x21, big ? 0x11 : 0});
        // The presence of a right text decides the layout, not the line's kind; without one the
        // text is wrapped.
        if (line.right) {
          putRow(out, line.text, *line.right, c, &EscPos::cp857);
        } else {
          for (const QString& piece : wrap(line.text, c)) {
            out += cp857(piece);
            out.append(LF);
          }
        }
        put(out, {0x1B, 0x45, 0x00, 0x1D, 0x21, 0x00, 0x1B, 0x61, 0x00});
        repeat(out, LF, line.feed);
        break;
      }
    }
  }
  repeat(out, LF, 4);
  put(out, {0x1D, 0x56, 0x42, 0x00});
  return out;
}

QByteArray EscPos::renderSerialText(const Receipt& receipt, int columns) {
  QByteArray out;
  // Reset, leave double-byte mode, font A, code page 437, bold, double strike.
  put(out, {0x1B, 0x40, 0x1C, 0x2E, 0x1B, 0x4D, 0x00, 0x1B, 0x74, 0x00, 0x1B, 0x45, 0x01, 0x1B, 0x47, 0x01});

  // Blank lines at either end are skipped to save paper. A receipt of nothing but blanks leaves
  // `first` equal to `end`, and the loop does not run.
  const auto& lines = receipt.lines();
  std::size_t first = 0;
  std::size_t end = lines.size();
  while (first < end && lines[first].kind() == LineKind::blank) ++first;
  while (end > first && lines[end - 1].kind() == LineKind::blank) --end;

  // Size and alignment are reset first, so that `columns` characters of 0xC4, the horizontal line
  // of code page 437, fill exactly one line.
  auto rule = [&] {
    put(out, {0x1D, 0x21, 0x00, 0x1B, 0x61, 0x00});
    repeat(out, static_cast<char>(0xC4), columns);
    out.append(LF);
  };

  int lastGroup = 0;
  for (std::size_t i = first; i < end; ++i) {
    const ReceiptLine& line = lines[i];
    const LineKind kind = line.kind();
    if (kind == LineKind::qr) continue;
    // A rule between the items of a kitchen ticket.
    if (line.group != 0) {
      if (lastGroup != 0 && line.group != lastGroup) rule();
      lastGroup = line.group;
    }
    switch (kind) {
      case LineKind::qr:
        break;
      case LineKind::divider:
        rule();
        break;
      case LineKind::blank:
        repeat(out, LF, std::clamp(line.feed, 1, 2));
        break;
      case LineKind::text: {
        const int s = std::clamp(line.scale, 1, 5);
        const int widthFactor = s;
        // Scale 2 widens the text without making it taller; from 3 up both grow. The size byte
        // holds height less one in the high half and width less one in the low: scale 2 sends
        // 0x01, scale 3 sends 0x22.
        const int heightFactor = s >= 3 ? s : 1;
        put(out, {0x1B, 0x61, line.boxed ? 1 : alignByte(line.align)});
        if (s > 1) put(out, {0x1D, 0x21, (heightFactor - 1) * 16 + (widthFactor - 1)});
        const QString text = line.boxed ? line.text.trimmed() : line.text;
        // Wider characters leave fewer to a line: 48 columns at scale 3 wrap at 16.
        for (const QString& piece : wrap(text, columns / widthFactor)) {
          out += cp437(piece);
          out.append(LF);
        }
        if (s > 1) put(out, {0x1D, 0x21, 0x00});
        put(out, {0x1B, 0x61, 0x00});
        repeat(out, LF, std::min(line.feed, 2));
        break;
      }
      case LineKind::row:
        put(out, {0x1B, 0x61, 0x00, 0x1D, 0x21, 0x00});
        // Rows print at normal size, so the full column count applies.
        putRow(out, line.text.trimmed(), line.right->trimmed(), columns, &EscPos::cp437);
        break;
    }
  }
  rule();
  repeat(out, LF, 6);
  put(out, {0x1D, 0x56, 0x42, 0x00});
  return out;
}

}  // namespace tavrin
