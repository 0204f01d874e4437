#pragma once
// The lock rules of vertex and index buffers, with the bytes in memory: the recording
// device keeps its buffers here. A device whose storage lives elsewhere checks its lock
// ranges with CheckLockRange.

#include "platform/gfx/GfxCodes.h"

#include <cstdint>
#include <vector>

namespace gfx {

// Offset and size 0 lock the whole buffer; size 0 locks from the offset to the end. Answers
// the length locked, or false for a range past the end of a `total`-byte buffer.
bool CheckLockRange(std::uint32_t total, std::uint32_t offset, std::uint32_t size, std::uint32_t& length);

class GfxMemoryBuffer {
public:
    explicit GfxMemoryBuffer(std::uint32_t size) : m_kBytes(size) {}

    std::vector<std::uint8_t>& Bytes() { return m_kBytes; }
    bool IsLocked() const { return m_bLocked; }
    GfxResult Lock(std::uint32_t offset, std::uint32_t size, void** data);
    GfxResult Unlock();

private:
    std::vector<std::uint8_t> m_kBytes;
    bool m_bLocked = false;
};

}  // namespace gfx
