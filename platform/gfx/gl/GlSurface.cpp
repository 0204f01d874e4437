/*
 * Gives locks on one OpenGL image by one of two routes. When the surface belongs to a lockable
 * texture store, lock and unlock go straight to that store. Otherwise a read-only lock has the
 * device copy the pixels into the surface's staging buffer, and the unlock just ends the lock.
 */
#include "platform/gfx/gl/GlSurface.h"

#include "platform/gfx/GfxCodeTables.h"
#include "platform/gfx/gl/GlDevice.h"
#include "platform/gfx/gl/GlTexture.h"

namespace gfx {

namespace {

// Colour pixels of a layout of their own, which a read from the framebuffer can fill.
bool HasReadablePixels(const GfxFormatInfo* info) {
    // An unknown format arrives as null and is refused here, which lets LockRect dereference
    // `info` afterwards.
    return info && !info->m_bDepthStencil && !info->IsBlockFormat() && info->m_ucBlockBytes != 0;
}

}  // namespace

GlSurface::GlSurface(GlDevice* device, GfxRefCounted* container, const GfxSurfaceDesc& desc,
                     const GlAttachment& attachment, GlTextureStore* store, std::uint32_t image)
    : GfxSurface(device, container),
      m_pkGlDevice(device),
      m_kDesc(desc),
      m_kAttachment(attachment),
      m_pkStore(store),
      m_uiImage(image),
      m_bOwnResource(container == nullptr) {
    // Paired with the destructor, which reports the same pool back to the device.
    if (m_bOwnResource) {
        m_pkGlDevice->OnResourceCreated(m_kDesc.m_uiPool);
    }
}

// Calls into the device, so the device must still exist when a surface of its own goes.
GlSurface::~GlSurface() {
    if (m_bOwnResource) {
        m_pkGlDevice->DeleteRenderbuffer(m_kAttachment);
        m_pkGlDevice->OnResourceDestroyed(m_kDesc.m_uiPool);
    }
}

GfxResult GlSurface::GetDesc(GfxSurfaceDesc& desc) {
    desc = m_kDesc;
    return kResultOk;
}

bool GlSurface::IsLocked() const { return m_bReadLocked || (m_pkStore && m_pkStore->Image(m_uiImage).IsLocked()); }

GfxResult GlSurface::LockRect(GfxLockedRect& locked, const GfxRect* rect, std::uint32_t flags) {
    if (m_pkStore && m_pkStore->IsLockable()) {
        return m_pkStore->Lock(m_uiImage, locked, rect, flags);
    }
    // Cleared before the checks so that a refused lock hands back no old pointer.
    locked = {};
    const GfxFormatInfo* info = FindFormatInfo(m_kDesc.m_uiFormat);
    // Pixels only travel out of the framebuffer: a lock that could write is refused rather
    // than silently losing what is written.
    if (IsLocked() || !(flags & kLockReadOnly) || !HasReadablePixels(info) || m_kAttachment.m_uiName == 0) {
        return kResultInvalidCall;
    }
    const GfxRect whole{0, 0, static_cast<std::int32_t>(m_kDesc.m_uiWidth), static_cast<std::int32_t>(m_kDesc.m_uiHeight)};
    const GfxRect& area = rect ? *rect : whole;
    if (!IsRectInsideSurface(area, m_kDesc.m_uiWidth, m_kDesc.m_uiHeight, *info)) {
        return kResultInvalidCall;
    }
    // A failed read returns before m_bReadLocked is set, leaving the surface free to be locked
    // again.
    const GfxResult result = m_pkGlDevice->ReadAttachment(m_kAttachment, area, m_kDesc.m_uiFormat, m_kStaging);
    if (Failed(result)) {
        return result;
    }
    // The pitch follows the locked area, not the surface: a rect from 10 to 74 has rows of 64
    // pixels.
    locked.m_iPitch = static_cast<std::int32_t>(info->RowBytes(static_cast<std::uint32_t>(area.m_iRight - area.m_iLeft)));
    // Points into m_kStaging, which a second lock cannot overwrite while this one is held.
    locked.m_pvBits = m_kStaging.data();
    m_bReadLocked = true;
    return kResultOk;
}

GfxResult GlSurface::UnlockRect() {
    if (m_pkStore && m_pkStore->IsLockable()) {
        return m_pkStore->Unlock(m_uiImage);
    }
    if (!m_bReadLocked) {
        return kResultInvalidCall;
    }
    m_bReadLocked = false;
    return kResultOk;
}

}  // namespace gfx
