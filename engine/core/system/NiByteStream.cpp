/*
 * Builds plain-byte transfers, line reading and text writing on the read and write functions a
 * derived stream installs. Both line and text calls move one byte at a time through those
 * functions, so buffering is left to the derived stream. The element reversal is shared by the
 * swapping variants of the streams.
 */
#include "engine/core/system/NiByteStream.h"

#include <algorithm>

namespace {
// An element size of 1 has nothing to reverse, so these transfers stay unswapped even with endian
// swapping on.
constexpr unsigned int kSingleBytes = 1;
}

unsigned int NiByteStream::Read(void* buffer, unsigned int byteCount) {
    return Read(buffer, byteCount, &kSingleBytes, 1);
}

unsigned int NiByteStream::Write(const void* buffer, unsigned int byteCount) {
    return Write(buffer, byteCount, &kSingleBytes, 1);
}

unsigned int NiByteStream::ReadLine(char* buffer, unsigned int size) {
    if (buffer == nullptr || size < 2) {
        if (buffer != nullptr && size == 1) buffer[0] = '\0';
        return 0;
    }
    unsigned int stored = 0;
    unsigned int consumed = 0;
    char c = 0;
    while (stored < size - 1 && Read(&c, 1) == 1) {
        ++consumed;
        if (c == '\n') break;
        if (c == '\r') continue;
        buffer[stored++] = c;
    }
    buffer[stored] = '\0';
    // Dropped characters count too: "ab\r\n" stores 2 and returns 4, and an empty line returns 1,
    // not 0.
    return consumed;
}

unsigned int NiByteStream::WriteText(const char* text) {
    unsigned int written = 0;
    for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
        if (Write(c, 1) != 1) break;
        ++written;
    }
    return written;
}

void NiByteStream::SwapElements(void* data, unsigned int byteCount, const unsigned int* elementSizes,
                                unsigned int numElementSizes) {
    if (elementSizes == nullptr || numElementSizes == 0) return;
    auto* bytes = static_cast<unsigned char*>(data);
    unsigned int offset = 0;
    unsigned int element = 0;
    while (offset < byteCount) {
        // A size of 0 is taken as 1, otherwise the offset would never advance.
        const unsigned int size = std::max(elementSizes[element], 1u);
        if (offset + size > byteCount) break;
        if (size == 2 || size == 4 || size == 8) std::reverse(bytes + offset, bytes + offset + size);
        offset += size;
        element = (element + 1) % numElementSizes;
    }
}
