#pragma once
// The one QR encoder of the application: the text's UTF-8 bytes in byte mode, error correction M, the smallest
// version that holds them. Slips print its modules; the till's clock-in code draws them on screen.

#include "printing/receipt.h"

#include <QString>

#include <optional>

namespace tavrin::qr {

// None when the text cannot be encoded (empty, or too long for any version).
std::optional<QrModules> encode(const QString& text);

}  // namespace tavrin::qr
