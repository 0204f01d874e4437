#include "core/memory/BrSystemAllocator.h"

#include <cstdlib>
#include <cstring>

void* BrSystemAllocator::Allocate(std::size_t uiSize) {
    return std::malloc(uiSize == 0 ? 1 : uiSize);
}

void* BrSystemAllocator::Reallocate(void* pvMemory, std::size_t uiSize) {
    if (uiSize == 0) {
        std::free(pvMemory);
        return nullptr;
    }
    return std::realloc(pvMemory, uiSize);
}

void BrSystemAllocator::Free(void* pvMemory) {
    std::free(pvMemory);
}

void* BrSystemAllocator::AllocateCopy(std::size_t uiSize, const void* pvSource) {
    void* pvCopy = Allocate(uiSize);
    if (pvCopy != nullptr && uiSize != 0) {
        std::memcpy(pvCopy, pvSource, uiSize);
    }
    return pvCopy;
}

void BrSystemAllocator::FreeCopy(void* pvMemory) {
    std::free(pvMemory);
}
