#pragma once
// One level of a volume texture in memory with its lock state: slices of rows in the format's
// own layout, and the box lock rules every device keeps. The recording device keeps its
// volumes here; the OpenGL device stages its uploads here.

#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxTypes.h"

#include <cstdint>
#include <vector>

namespace gfx {

class GfxMemoryVolume {
public:
    explicit GfxMemoryVolume(const GfxVolumeDesc& desc);

    const GfxVolumeDesc& Desc() const { return m_kDesc; }
    std::uint32_t RowPitch() const { return m_uiRowPitch; }
    std::uint32_t SlicePitch() const { return m_uiSlicePitch; }
    std::vector<std::uint8_t>& Bytes() { return m_kBytes; }
    const std::vector<std::uint8_t>& Bytes() const { return m_kBytes; }
    bool IsLocked() const { return m_bLocked; }
    std::uint32_t LockFlags() const { return m_uiLockFlags; }

    // A second lock, or a box outside the volume, empty or off block boundaries, is refused
    // with kResultInvalidCall. Null `box` locks the whole volume.
    GfxResult Lock(GfxLockedBox& locked, const GfxBox* box, std::uint32_t flags);
    GfxResult Unlock();

private:
    GfxVolumeDesc m_kDesc;
    std::uint32_t m_uiRowPitch = 0;
    std::uint32_t m_uiSlicePitch = 0;
    std::vector<std::uint8_t> m_kBytes;
    bool m_bLocked = false;
    std::uint32_t m_uiLockFlags = 0;
};

}  // namespace gfx
