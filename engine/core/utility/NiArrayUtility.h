#pragma once
// Plain arrays that objects own and compare: stream data, geometry data and screen polygons
// hold their arrays as new[] blocks that may be absent.

#include <algorithm>
#include <cstdint>
#include <cstring>

// Whether two arrays of uiCount values are both absent or hold equal values.
template <class T>
bool NiSameArray(const T* pkA, const T* pkB, std::uint32_t uiCount) {
    if (pkA == nullptr || pkB == nullptr) return pkA == pkB;
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        if (!(pkA[i] == pkB[i])) return false;
    }
    return true;
}

// A new[] copy of uiCount values, or null for an absent or empty source.
template <class T>
T* NiCopyArray(const T* pkSource, std::uint32_t uiCount) {
    if (pkSource == nullptr || uiCount == 0) return nullptr;
    T* pkCopy = new T[uiCount];
    std::copy_n(pkSource, uiCount, pkCopy);
    return pkCopy;
}

// A new[] copy of a zero-terminated text, or null for null.
inline char* NiCopyText(const char* pcText) {
    return pcText ? NiCopyArray(pcText, static_cast<std::uint32_t>(std::strlen(pcText) + 1)) : nullptr;
}
