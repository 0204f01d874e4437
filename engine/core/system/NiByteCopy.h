#pragma once
// The copy under the byte streams' reads and writes.

#include <cstring>

// Most transfers are one value of 1, 2, 4 or 8 bytes: those are copied without a call into
// the library.
inline void NiCopyBytes(void* target, const void* source, unsigned int byteCount) {
    switch (byteCount) {
        case 0: break;
        case 1: std::memcpy(target, source, 1); break;
        case 2: std::memcpy(target, source, 2); break;
        case 4: std::memcpy(target, source, 4); break;
        case 8: std::memcpy(target, source, 8); break;
        default: std::memcpy(target, source, byteCount); break;
    }
}
