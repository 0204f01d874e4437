#pragma once
// Large fixed regions of address space for the memory pools.

#include <cstddef>

namespace platform {

// A zero-filled region whose pages are only committed when first touched, so a pool can be
// sized for the worst case without costing memory up front. Null when it cannot be had.
void* ReserveZeroedRegion(std::size_t uiBytes);
void ReleaseRegion(void* pvBase, std::size_t uiBytes);

}  // namespace platform
