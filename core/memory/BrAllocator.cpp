#include "core/memory/BrAllocator.h"

#include "core/memory/BrMemoryManager.h"

BrAllocator::BrAllocator(void* pvMemoryBase, std::uint32_t uiSize, const char* pcName)
    : m_pvMemoryBase(pvMemoryBase), m_uiSize(uiSize) {
    if (pcName != nullptr) {
        CopyName(pcName);
    }
    BrMemoryManager::Get()->RegisterAllocator(this);
}

// Also for an allocator that found no place in the table: a slot may still be bound to it and
// must not outlive it. The process heap's allocator serves the unbound slots and stays.
BrAllocator::~BrAllocator() {
    if (this != BrMemoryManager::GetSystemAllocator()) {
        BrMemoryManager::Get()->UnregisterAllocator(this);
    }
}

void* BrAllocator::Reallocate(void*, std::size_t) {
    return nullptr;
}
