#pragma once
// The kiosk's reading of a keyboard-wedge barcode reader: its scans arrive as key presses ending with Enter. Every
// key-down of the process goes through `KioskScanBuffer::key`; a pause of more than half a second starts a new scan
// (the key after the pause is its first character), Enter hands over what was gathered, control characters are
// skipped and a scan keeps at most 200 characters.

#include <QString>

#include <optional>

namespace tavrin::kiosk {

struct ScanKey {
  bool press = true;        // a key-down (a key-up is ignored)
  bool autoRepeat = false;  // a held key's repeat (ignored)
  bool enter = false;       // Enter or the keypad's Enter
  QString text;             // what the key types
};

class KioskScanBuffer {
 public:
  static constexpr qint64 kPauseMs = 500;
  static constexpr int kMaxLength = 200;

  // One key event at `nowMs` (a steady clock's milliseconds); a finished scan when it ends one.
  std::optional<QString> key(qint64 nowMs, const ScanKey& key);
  const QString& pending() const { return buffer_; }

 private:
  QString buffer_;
  std::optional<qint64> lastKeyMs_;
};

}  // namespace tavrin::kiosk
