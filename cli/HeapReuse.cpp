#include "HeapReuse.h"

#include <cstdlib>  // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void HeapReuse::Keep() {
#if defined(__GLIBC__)
    // Blocks up to 8 MiB (a trace's arrays and CSV text) come from the heap, and the heap keeps
    // up to 64 MiB of free memory at its top before it gives any back.
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}
