#pragma once
// ESC/POS output: a `Receipt` turned into the bytes that a thermal printer prints, complete from the initialising
// command to the cut. Three renderings:
//  - render: the whole ticket drawn as one picture and sent as one raster image (GS v 0); network printers,
//    Windows printers and, by default, the device's own roll get this, so every printer shows the same fonts,
//    sizes, bands, strike-throughs and QR codes;
//  - renderText: character mode in code page 857, for an own roll that is asked to print text;
//  - renderSerialText: character mode in code page 437, for a serial print head.
// Stateless. Text lengths (wrapping, columns) are counted in UTF-16 code units.

#include "printing/receipt.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace tavrin {

class EscPos {
 public:
  // The raster bytes of the ticket at `width` dots (576 for 80 mm paper, 384 for 58 mm). `shift` is this
  // device's raster shift in whole dots (0 to 1200): the picture moves left by it and what leaves at the left
  // edge comes back at the right. Empty when the picture cannot be made, or when it is taller than one raster
  // command can describe (`kMaxRasterHeight`); in that case `problem`, when given, says how tall it was, and the
  // caller logs `kTooLong` with it.
  static QByteArray render(const Receipt& receipt, int width, int shift, QString* problem = nullptr);

  // Character-mode bytes in code page 857 at `columns` characters a line (48 or 32).
  static QByteArray renderText(const Receipt& receipt, int columns);

  // Bytes for a serial print head in code page 437 at `columns` characters a line, all bold and double-struck.
  static QByteArray renderSerialText(const Receipt& receipt, int columns);

  // The raster command for a drawn picture: reset, GS v 0 with the picture one bit a dot, feed and cut. A dot is
  // black when its pixel's alpha is above 128 and its luminance (30 R + 59 G + 11 B) / 100 is below 128. A picture
  // taller than `kMaxRasterHeight` gives nothing, and `problem` as `render` fills it.
  static QByteArray toGsv0(const QImage& picture, int shift, QString* problem = nullptr);

  // Word wrapping for character mode: pieces no longer than `width` where the words allow; a continuation
  // starts with the text's own indent and three blanks. Words longer than the width are never split.
  static QStringList wrap(const QString& text, int width);

  // One byte per UTF-16 code unit; characters outside the code page become "?".
  static QByteArray cp857(const QString& text);
  static QByteArray cp437(const QString& text);

  static constexpr int kMaxShift = 1200;
  // GS v 0 gives the picture's height in two bytes: a taller ticket cannot be printed as one raster.
  static constexpr int kMaxRasterHeight = 65535;
  // The device log's line for a ticket refused as too tall, with the problem as its detail.
  static constexpr const char* kTooLong = "the ticket is too long to print";
};

}  // namespace tavrin
