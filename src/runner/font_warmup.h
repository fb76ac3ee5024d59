#pragma once
// Fontconfig reads its configuration (dozens of XML files) and its font cache the first time text is laid out: on
// the UI thread, in the middle of building the first screen. `FontConfigWarmUp` has it read on a thread of its own
// from the start of the process instead; the first text finds it ready. Fontconfig is safe to call from any thread,
// and one that asks before the reading is done reads it itself, as it would have. Nothing happens where the fonts do
// not come from fontconfig.

#include <thread>

namespace tavrin::runner {

class FontConfigWarmUp {
 public:
  FontConfigWarmUp();
  // Waits for the reading (long over by the time the application ends).
  ~FontConfigWarmUp();
  FontConfigWarmUp(const FontConfigWarmUp&) = delete;
  FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

 private:
  std::thread thread_;
};

}  // namespace tavrin::runner
