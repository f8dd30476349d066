#include "cli/WorkerMemory.h"

#include <cstdlib>  // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#include <pthread.h>
#endif

namespace quorrel {

namespace {
// A worker's deepest need is the reader and the CSV formatter (a 16 KiB block), well under this.
constexpr std::size_t kWorkerStack = std::size_t{1} << 20;
}  // namespace

void WorkerMemory::Tune() {
#if defined(__GLIBC__)
    // One heap for every thread; blocks up to 8 MiB (a trace's arrays and CSV text) come from
    // it, and it keeps up to 64 MiB of free memory at its top before it gives any back.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0) {
        if (pthread_attr_setstacksize(&attributes, kWorkerStack) == 0) {
            pthread_setattr_default_np(&attributes);
        }
        pthread_attr_destroy(&attributes);
    }
#endif
}

}  // namespace quorrel
