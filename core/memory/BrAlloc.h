#pragma once
// The small pooled-allocation functions the whole program calls with a slot. Each looks the
// slot up on every call, so rebinding a slot moves every later allocation.

#include "core/memory/BrAllocator.h"
#include "core/memory/BrMemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

inline BrAllocator* BrGetAllocator(std::uint32_t uiCategory, std::uint32_t uiSub) {
    return BrMemoryManager::Get()->GetAllocator(uiCategory, uiSub);
}

inline void* BrAlloc(std::size_t uiSize, std::uint32_t uiCategory, std::uint32_t uiSub) {
    return BrGetAllocator(uiCategory, uiSub)->Allocate(uiSize);
}

// Zero-filled blocks of bytes, wide characters and pointers; null when the slot is exhausted.
std::uint8_t* BrAllocZeroed(std::uint32_t uiCategory, std::uint32_t uiSub, std::size_t uiCount);
char16_t* BrAllocZeroedW(std::uint32_t uiCategory, std::uint32_t uiSub, std::size_t uiCount);
void** BrAllocZeroedWords(std::uint32_t uiCategory, std::uint32_t uiSub, std::size_t uiCount);

inline void BrFree(void* pvMemory, std::uint32_t uiCategory, std::uint32_t uiSub) {
    if (pvMemory != nullptr) {
        BrGetAllocator(uiCategory, uiSub)->Free(pvMemory);
    }
}

// Constructs a T in memory from the slot; null (and nothing constructed) when the slot is
// exhausted.
template <typename T, typename... Args>
T* BrNew(std::uint32_t uiCategory, std::uint32_t uiSub, Args&&... args) {
    void* pvMemory = BrAlloc(sizeof(T), uiCategory, uiSub);
    return pvMemory != nullptr ? ::new (pvMemory) T(std::forward<Args>(args)...) : nullptr;
}

// Runs the object's virtual destructor, gives its memory back to the slot and nulls the
// caller's pointer.
template <typename T>
T*& BrDeleteObject(std::uint32_t uiCategory, std::uint32_t uiSub, T*& rpkObject) {
    if (rpkObject != nullptr) {
        void* pvMemory = dynamic_cast<void*>(rpkObject);
        rpkObject->~T();
        BrFree(pvMemory, uiCategory, uiSub);
        rpkObject = nullptr;
    }
    return rpkObject;
}

// The same for an object of exactly type T: the destructor runs as a direct call.
template <typename T>
T*& BrDeleteTyped(std::uint32_t uiCategory, std::uint32_t uiSub, T*& rpkObject) {
    if (rpkObject != nullptr) {
        rpkObject->T::~T();
        BrFree(rpkObject, uiCategory, uiSub);
        rpkObject = nullptr;
    }
    return rpkObject;
}

// Frees the buffer a holder points at (no destructor runs) and nulls the holder.
template <typename T>
void BrFreeHeld(std::uint32_t uiCategory, std::uint32_t uiSub, T*& rpBuffer) {
    BrFree(const_cast<void*>(static_cast<const void*>(rpBuffer)), uiCategory, uiSub);
    rpBuffer = nullptr;
}
