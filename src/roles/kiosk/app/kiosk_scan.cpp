/*
 * Gathers key presses into one scan and hands it over on Enter, leaving the buffer empty.
 */
#include "roles/kiosk/app/kiosk_scan.h"

namespace tavrin::kiosk {

std::optional<QString> KioskScanBuffer::key(qint64 nowMs, const ScanKey& key) {
  if (!key.press || key.autoRepeat) return std::nullopt;
  // A gap of exactly 500 ms still continues the scan; 501 drops what was gathered.
  if (lastKeyMs_ && nowMs - *lastKeyMs_ > kPauseMs) buffer_.clear();
  lastKeyMs_ = nowMs;
  if (key.enter) {
    if (buffer_.isEmpty()) return std::nullopt;
    QString scan = std::move(buffer_);
    buffer_.clear();
    return scan;
  }
  if (key.text.isEmpty() || key.text.at(0).unicode() < 32) return std::nullopt;
  if (buffer_.size() < kMaxLength) buffer_ += key.text;
  return std::nullopt;
}

}  // namespace tavrin::kiosk
