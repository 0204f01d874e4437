#include "platform/PlatformMemory.h"

#include <sys/mman.h>

namespace platform {

void* ReserveZeroedRegion(std::size_t uiBytes) {
    void* pvBase = mmap(nullptr, uiBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return pvBase == MAP_FAILED ? nullptr : pvBase;
}

void ReleaseRegion(void* pvBase, std::size_t uiBytes) {
    if (pvBase != nullptr) {
        munmap(pvBase, uiBytes);
    }
}

}  // namespace platform
