#include "core/platform/memory.h"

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

}  // namespace tavrin
