#pragma once
// Draws a ticket as one picture at a printer's full width in dots, for the ESC/POS raster (GS v 0).
//
// Every length derives from one unit z = width / 384 × the ticket's zoom: 6z side margins, an 8z gap after each
// line, 16z for a blank line, 23z type (30z from size step 2), 74z band type. Text is laid out with DejaVu Sans,
// which travels with the program as a resource and is loaded once, so that a ticket comes out the same on every
// machine, whatever fonts the system has. The picture is measured before it is drawn, so it is made once at its final size; its height is a
// multiple of 8.

#include "printing/receipt.h"

#include <QImage>
#include <QString>

#include <optional>

namespace tavrin {

class TicketRaster {
 public:
  // The picture of the ticket: width × height() dots, white paper, black ink (white text on bands). A null image
  // when the picture cannot be made.
  static QImage draw(const Receipt& receipt, int width);

  // As `draw`, for a picture that may be no taller than `maxHeight` dots: a taller one is measured but not drawn
  // (a null image). `height` is the measured height either way.
  struct Drawn {
    QImage image;
    int height = 0;
  };
  static Drawn drawUpTo(const Receipt& receipt, int width, int maxHeight);

  // The height of the picture in dots, without drawing it.
  static int height(const Receipt& receipt, int width);

  // The type size of a band's text: 74z, shrunk to 97 % of the band's text width when the text is wider than
  // that, never below 37z.
  static double bandFontSize(const QString& text, double z, double bandWidth);

  // The font family tickets are drawn with (the toolkit's default family when the ticket font cannot be loaded).
  static QString fontFamily();
  // Why tickets are not drawn with the ticket font (the faces that could not be loaded), or none when they are.
  // Drawing never logs; the application reports this once at start. The faces are added to the application's
  // fonts at the first ticket drawn (`fontFamily`), not by this check.
  static std::optional<QString> fontProblem();

  // The resources of the ticket font's regular and bold faces.
  static constexpr const char* kRegularFont = ":/tavrin/printing/fonts/DejaVuSans.ttf";
  static constexpr const char* kBoldFont = ":/tavrin/printing/fonts/DejaVuSans-Bold.ttf";
};

}  // namespace tavrin
