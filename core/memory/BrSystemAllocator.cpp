#include "core/memory/BrSystemAllocator.h"

#include "core/memory/BrMemoryManager.h"

#include <cstdlib>
#include <cstring>

void* BrSystemAllocator::Allocate(std::size_t uiSize) {
    return std::malloc(uiSize == 0 ? 1 : uiSize);
}

void* BrSystemAllocator::Reallocate(void* pvMemory, std::size_t uiSize) {
    if (pvMemory != nullptr && !IsFromProcessHeap(pvMemory)) {
        BrAllocator* pkOwner = BrMemoryManager::Get()->FindOwner(pvMemory);
        return pkOwner != nullptr ? pkOwner->Reallocate(pvMemory, uiSize) : nullptr;
    }
    if (uiSize == 0) {
        std::free(pvMemory);
        return nullptr;
    }
    return std::realloc(pvMemory, uiSize);
}

// A slot that lost its pool (the pools are deleted at the end of the run) may still see
// blocks from it: they go back to their owner, or are dropped when the owner is gone.
bool BrSystemAllocator::IsFromProcessHeap(void* pvMemory) {
    const BrMemoryManager* pkManager = BrMemoryManager::Get();
    return pkManager->FindOwner(pvMemory) == nullptr && !pkManager->IsInRetiredRegion(pvMemory);
}

void BrSystemAllocator::Release(void* pvMemory, void (BrAllocator::*fnRelease)(void*)) {
    if (pvMemory == nullptr || IsFromProcessHeap(pvMemory)) {
        std::free(pvMemory);
    } else if (BrAllocator* pkOwner = BrMemoryManager::Get()->FindOwner(pvMemory)) {
        (pkOwner->*fnRelease)(pvMemory);
    }
}

void BrSystemAllocator::Free(void* pvMemory) {
    Release(pvMemory, &BrAllocator::Free);
}

void* BrSystemAllocator::AllocateCopy(std::size_t uiSize, const void* pvSource) {
    void* pvCopy = Allocate(uiSize);
    if (pvCopy != nullptr && uiSize != 0) {
        std::memcpy(pvCopy, pvSource, uiSize);
    }
    return pvCopy;
}

void BrSystemAllocator::FreeCopy(void* pvMemory) {
    Release(pvMemory, &BrAllocator::FreeCopy);
}
