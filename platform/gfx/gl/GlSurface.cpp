#include "platform/gfx/gl/GlSurface.h"

#include "platform/gfx/GfxCodeTables.h"
#include "platform/gfx/gl/GlDevice.h"

namespace gfx {

GlSurface::GlSurface(GlDevice* device, const GfxSurfaceDesc& desc)
    : GfxSurface(device, device), m_pkGlDevice(device), m_kDesc(desc) {}

GlSurface::~GlSurface() = default;

GfxResult GlSurface::GetDesc(GfxSurfaceDesc& desc) {
    desc = m_kDesc;
    return kResultOk;
}

GfxResult GlSurface::LockRect(GfxLockedRect& locked, const GfxRect* rect, std::uint32_t flags) {
    locked = {};
    const GfxFormatInfo* info = FindFormatInfo(m_kDesc.m_uiFormat);
    // Pixels only travel out of the framebuffer: a lock that could write is refused rather
    // than silently losing what is written.
    if (m_bLocked || !(flags & kLockReadOnly) || !info || info->m_bDepthStencil || info->IsBlockFormat() ||
        info->m_ucBlockBytes == 0) {
        return kResultInvalidCall;
    }
    const GfxRect whole{0, 0, static_cast<std::int32_t>(m_kDesc.m_uiWidth), static_cast<std::int32_t>(m_kDesc.m_uiHeight)};
    const GfxRect& area = rect ? *rect : whole;
    if (!IsRectInsideSurface(area, m_kDesc.m_uiWidth, m_kDesc.m_uiHeight, *info)) {
        return kResultInvalidCall;
    }
    const GfxResult result = m_pkGlDevice->ReadBackBuffer(area, m_kDesc.m_uiFormat, m_kStaging);
    if (Failed(result)) {
        return result;
    }
    locked.m_iPitch = static_cast<std::int32_t>(info->RowBytes(static_cast<std::uint32_t>(area.m_iRight - area.m_iLeft)));
    locked.m_pvBits = m_kStaging.data();
    m_bLocked = true;
    return kResultOk;
}

GfxResult GlSurface::UnlockRect() {
    if (!m_bLocked) {
        return kResultInvalidCall;
    }
    m_bLocked = false;
    return kResultOk;
}

}  // namespace gfx
