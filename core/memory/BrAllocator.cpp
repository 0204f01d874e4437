#include "core/memory/BrAllocator.h"

#include "core/memory/BrMemoryManager.h"

#include <cstring>

BrAllocator::BrAllocator(void* pvMemoryBase, std::uint32_t uiSize, const char* pcName)
    : m_pvMemoryBase(pvMemoryBase), m_uiSize(uiSize) {
    if (pcName != nullptr) {
        std::strncpy(m_acName, pcName, kNameCapacity - 1);
        m_acName[kNameCapacity - 1] = '\0';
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
