#pragma once
// Large fixed regions of address space for the memory pools, and where the program keeps its
// constants.

#include <cstddef>

namespace platform {

// A zero-filled region whose pages are only committed when first touched, so a pool can be
// sized for the worst case without costing memory up front. Null when it cannot be had.
void* ReserveZeroedRegion(std::size_t uiBytes);
void ReleaseRegion(void* pvBase, std::size_t uiBytes);

// Whether the uiBytes at pvBytes lie whole in one of the program's own segments mapped without
// write access (its code and constants, string literals among them). Nothing writes there while
// the program runs, so such bytes read the same for the whole run. Shared libraries' segments
// do not count: a library may be unloaded and something else mapped in its place.
bool IsInProgramConstants(const void* pvBytes, std::size_t uiBytes);

}  // namespace platform
