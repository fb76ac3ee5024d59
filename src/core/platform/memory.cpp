#include "core/platform/memory.h"

#include <QCoreApplication>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavrin {

void keepLargeBuffersApart() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

void releaseFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void releaseFreedMemorySoon() {
  // Long enough for the readers' own follow-up work to end; the pages wait no longer than that.
  constexpr int kSoonMs = 1500;
  static bool pending = false;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || pending) return;
  pending = true;
  QTimer::singleShot(kSoonMs, app, [] {
    pending = false;
    releaseFreedMemory();
  });
}

}  // namespace tavrin
