#include "platform/system/AllocatorTuning.h"

#include <malloc.h>

namespace kestrine {

void keepTransferBuffersOnHeap()
{
    // A large upload passes through blocks of a few hundred KiB on both ends (TLS records, socket
    // buffers, body pieces). glibc maps such blocks one by one and unmaps them on free, so each
    // piece faulted in fresh zeroed pages; served from the heap, a 256 MiB transfer between two
    // copies took a fifth to a third less time. Blocks above 1 MiB (a screen image) are still mapped.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
}

} // namespace kestrine
