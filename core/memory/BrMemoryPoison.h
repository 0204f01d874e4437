#pragma once
// Under AddressSanitizer the pools mark the payloads of free blocks as unreadable, so a
// use after free inside a pool is caught like one on the process heap.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>

inline void BrPoisonMemory(const void* pvMemory, std::size_t uiSize) {
    ASAN_POISON_MEMORY_REGION(pvMemory, uiSize);
}
inline void BrUnpoisonMemory(const void* pvMemory, std::size_t uiSize) {
    ASAN_UNPOISON_MEMORY_REGION(pvMemory, uiSize);
}
inline bool BrIsMemoryReadable(const void* pvMemory, std::size_t uiSize) {
    return __asan_region_is_poisoned(const_cast<void*>(pvMemory), uiSize) == nullptr;
}
#else
inline void BrPoisonMemory(const void*, std::size_t) {}
inline void BrUnpoisonMemory(const void*, std::size_t) {}
inline bool BrIsMemoryReadable(const void*, std::size_t) { return true; }
#endif
