/*
 * Checks a requested lock range against a byte buffer and hands out a pointer into it, with at
 * most one lock open at a time.
 */
#include "platform/gfx/GfxMemoryBuffer.h"

namespace gfx {

bool CheckLockRange(std::uint32_t total, std::uint32_t offset, std::uint32_t size, std::uint32_t& length) {
    if (offset > total) {
        return false;
    }
    // The sum is made in 64 bits, so a huge size cannot wrap past the check. With total 100 and
    // offset 60, size 0 gives 40, while size 50 reaches 110 and is refused.
    const std::uint64_t wanted = size == 0 ? total - offset : size;
    if (offset + wanted > total) {
        return false;
    }
    length = static_cast<std::uint32_t>(wanted);
    return true;
}

GfxResult GfxMemoryBuffer::Lock(std::uint32_t offset, std::uint32_t size, void** data) {
    if (!data) {
        return kResultInvalidCall;
    }
    *data = nullptr;
    std::uint32_t length = 0;
    if (m_bLocked || !CheckLockRange(static_cast<std::uint32_t>(m_kBytes.size()), offset, size, length)) {
        return kResultInvalidCall;
    }
    *data = m_kBytes.data() + offset;
    m_bLocked = true;
    return kResultOk;
}

GfxResult GfxMemoryBuffer::Unlock() {
    if (!m_bLocked) {
        return kResultInvalidCall;
    }
    m_bLocked = false;
    return kResultOk;
}

}  // namespace gfx
