/*
 * Gives out zero-filled blocks from a slot, with three typed wrappers that differ only in the
 * element size they pass to one shared helper.
 */
#include "core/memory/BrAlloc.h"

#include <cstring>
#include <limits>

namespace {

void* AllocZeroedBytes(std::uint32_t uiCategory, std::uint32_t uiSub, std::size_t uiCount,
                       std::size_t uiElementSize) {
    // Dividing the limit tests for overflow without multiplying: a wrapped product would yield a
    // block far smaller than asked. The divisor must not be zero; the wrappers pass 1 or a sizeof.
    if (uiCount > std::numeric_limits<std::size_t>::max() / uiElementSize) {
        return nullptr;
    }
    const std::size_t uiBytes = uiCount * uiElementSize;
    void* pvMemory = BrAlloc(uiBytes, uiCategory, uiSub);
    if (pvMemory != nullptr) {
        std::memset(pvMemory, 0, uiBytes);
    }
    return pvMemory;
}

}  // namespace

std::uint8_t* BrAllocZeroed(std::uint32_t uiCategory, std::uint32_t uiSub, std::size_t uiCount) {
    return static_cast<std::uint8_t*>(AllocZeroedBytes(uiCategory, uiSub, uiCount, 1));
}

char16_t* BrAllocZeroedW(std::uint32_t uiCategory, std::uint32_t uiSub, std::size_t uiCount) {
    return static_cast<char16_t*>(AllocZeroedBytes(uiCategory, uiSub, uiCount, sizeof(char16_t)));
}

void** BrAllocZeroedWords(std::uint32_t uiCategory, std::uint32_t uiSub, std::size_t uiCount) {
    return static_cast<void**>(AllocZeroedBytes(uiCategory, uiSub, uiCount, sizeof(void*)));
}
