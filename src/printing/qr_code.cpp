/*
 * Has libqrencode build the symbol, then copies its flat module array into rows of booleans.
 */
#include "printing/qr_code.h"

#include <qrencode.h>

namespace tavrin::qr {

std::optional<QrModules> encode(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  if (bytes.isEmpty()) return std::nullopt;
  QRcode* code = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                                   QR_ECLEVEL_M);
  if (!code) return std::nullopt;
  const std::size_t width = std::size_t(code->width);
  QrModules out(width, std::vector<bool>(width, false));
  // Each module is one byte whose lowest bit is the colour; the other bits hold the module's role
  // and are masked off.
  for (std::size_t r = 0; r < width; ++r)
    for (std::size_t c = 0; c < width; ++c) out[r][c] = (code->data[r * width + c] & 1) != 0;
  QRcode_free(code);
  return out;
}

}  // namespace tavrin::qr
