#include "core/memory/BrAllocator.h"

#include "core/memory/BrMemoryManager.h"

BrAllocator::BrAllocator(void* pvMemoryBase, std::uint32_t uiSize, const char* pcName)
    : m_pvMemoryBase(pvMemoryBase), m_uiSize(uiSize) {
    if (pcName != nullptr) {
        CopyName(pcName);
    }
    m_bRegistered = BrMemoryManager::Get()->RegisterAllocator(this);
}

BrAllocator::~BrAllocator() {
    if (m_bRegistered) {
        BrMemoryManager::Get()->UnregisterAllocator(this);
    }
}

void* BrAllocator::Reallocate(void*, std::size_t) {
    return nullptr;
}
