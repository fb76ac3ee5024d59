/*
 * Runs FcInit on a thread the object owns; without TAVRIN_HAVE_FONTCONFIG no thread starts and
 * destruction has nothing to join.
 */
#include "runner/font_warmup.h"

#ifdef TAVRIN_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace tavrin::runner {

FontConfigWarmUp::FontConfigWarmUp() {
#ifdef TAVRIN_HAVE_FONTCONFIG
  thread_ = std::thread([] { FcInit(); });
#endif
}

FontConfigWarmUp::~FontConfigWarmUp() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace tavrin::runner
