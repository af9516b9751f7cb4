#pragma once

namespace kestrine {

// Call once at the very start of main, before anything allocates much.
void keepTransferBuffersOnHeap();

} // namespace kestrine
