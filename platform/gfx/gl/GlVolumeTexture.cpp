/*
 * Keeps every level of a volume texture in memory for callers to lock, and copies written levels
 * into an OpenGL 3D texture. The constructor only sizes the levels; Create has to follow to make
 * the OpenGL texture, and while its name is 0, as it stays in the system-memory pool, an unlock
 * changes memory alone. Create and Upload work on the scratch unit and unbind when done, which
 * keeps the bindings of the sampling units intact but leaves the scratch unit active.
 */
#include "platform/gfx/gl/GlVolumeTexture.h"

#include "platform/gfx/gl/GlDevice.h"
#include "platform/gfx/gl/GlFormats.h"
#include "platform/gfx/gl/GlFunctions.h"
#include "platform/gfx/gl/GlVertexLayout.h"

#include <algorithm>

namespace gfx {

GlVolumeTexture::GlVolumeTexture(GlDevice* device, const GfxVolumeDesc& top, std::uint32_t levels)
    : GfxVolumeTexture(device), m_pkGlDevice(device), m_kTop(top), m_pkFormat(FindGlFormat(top.m_uiFormat)) {
    m_kLevels.reserve(levels);
    for (std::uint32_t level = 0; level < levels; ++level) {
        GfxVolumeDesc desc = top;
        // Each side halves on its own and stops at 1: level 3 of a 16 x 8 x 2 texture is 2 x 1 x
        // 1.
        desc.m_uiWidth = std::max(1u, top.m_uiWidth >> level);
        desc.m_uiHeight = std::max(1u, top.m_uiHeight >> level);
        desc.m_uiDepth = std::max(1u, top.m_uiDepth >> level);
        m_kLevels.emplace_back(desc);
    }
    // Reported here and not in Create, so the destructor's matching call balances it even when
    // Create failed or never ran.
    m_pkGlDevice->OnResourceCreated(top.m_uiPool);
}

GlVolumeTexture::~GlVolumeTexture() {
    if (m_uiTexture != 0) {
        m_pkGlDevice->DeleteTexture(m_uiTexture);
    }
    m_pkGlDevice->OnResourceDestroyed(m_kTop.m_uiPool);
}

std::uint8_t GlVolumeTexture::SampledSwizzle() const { return SampledLayout(*m_pkFormat).m_eSwizzle; }

GfxResult GlVolumeTexture::Create() {
    // Comes before the context and format tests, so a system-memory texture needs neither.
    if (m_kTop.m_uiPool == kPoolSystemMem) {
        return kResultOk;
    }
    const GlFunctions* gl = m_pkGlDevice->Current();
    if (!gl || !m_pkFormat || m_pkFormat->m_ePixelFormat == 0) {
        return kResultDeviceLost;
    }
    // Takes away an error left pending by earlier calls, which the check at the end would
    // otherwise blame on this texture.
    gl->glGetError();
    gl->glGenTextures(1, &m_uiTexture);
    gl->glActiveTexture(GL_TEXTURE0 + kGlScratchUnit);
    gl->glBindTexture(GL_TEXTURE_3D, m_uiTexture);
    // OpenGL expects a chain down to 1 x 1 x 1 by default; without this limit a shorter one would
    // be incomplete for mipmapped sampling.
    gl->glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(m_kLevels.size() - 1));
    const GlUploadLayout layout = SampledLayout(*m_pkFormat);
    GLint swizzle[4];
    GlSwizzleValues(layout.m_eSwizzle, swizzle);
    gl->glTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    for (std::uint32_t level = 0; level < m_kLevels.size(); ++level) {
        const GfxVolumeDesc& desc = m_kLevels[level].Desc();
        // Null pixels only reserve storage; the contents are undefined until the level is first
        // uploaded.
        gl->glTexImage3D(GL_TEXTURE_3D, static_cast<GLint>(level), static_cast<GLint>(m_pkFormat->m_eInternalFormat),
                         static_cast<GLsizei>(desc.m_uiWidth), static_cast<GLsizei>(desc.m_uiHeight),
                         static_cast<GLsizei>(desc.m_uiDepth), 0, layout.m_ePixelFormat, layout.m_ePixelType, nullptr);
    }
    gl->glBindTexture(GL_TEXTURE_3D, 0);
    return gl->glGetError() == GL_NO_ERROR ? kResultOk : kResultOutOfVideoMemory;
}

GfxResult GlVolumeTexture::GetLevelDesc(std::uint32_t level, GfxVolumeDesc& desc) {
    if (level >= m_kLevels.size()) {
        return kResultInvalidCall;
    }
    desc = m_kLevels[level].Desc();
    return kResultOk;
}

GfxResult GlVolumeTexture::LockBox(std::uint32_t level, GfxLockedBox& locked, const GfxBox* box, std::uint32_t flags) {
    if (level >= m_kLevels.size()) {
        locked = {};
        return kResultInvalidCall;
    }
    return m_kLevels[level].Lock(locked, box, flags);
}

GfxResult GlVolumeTexture::UnlockBox(std::uint32_t level) {
    if (level >= m_kLevels.size()) {
        return kResultInvalidCall;
    }
    GfxMemoryVolume& staging = m_kLevels[level];
    // Read before Unlock, because the flags belong to the lock that it ends.
    const bool readOnly = staging.IsLocked() && (staging.LockFlags() & kLockReadOnly);
    const GfxResult result = staging.Unlock();
    // Groups as (failed or read-only) ? result : Upload, so only a level that may have been
    // written costs an upload.
    return Failed(result) || readOnly ? result : Upload(level);
}

GfxResult GlVolumeTexture::Upload(std::uint32_t level) {
    // A name other than 0 also proves that Create found a format, which is why m_pkFormat is used
    // below without a test.
    if (m_uiTexture == 0) {
        return kResultOk;
    }
    const GlFunctions* gl = m_pkGlDevice->Current();
    if (!gl) {
        return kResultDeviceLost;
    }
    const GfxMemoryVolume& staging = m_kLevels[level];
    const GfxVolumeDesc& desc = staging.Desc();
    const GlUploadLayout layout = SampledLayout(*m_pkFormat);
    gl->glActiveTexture(GL_TEXTURE0 + kGlScratchUnit);
    gl->glBindTexture(GL_TEXTURE_3D, m_uiTexture);
    // Rows are handed over without padding; at OpenGL's default alignment of 4, rows of 3 bytes
    // would be read as if they lay 4 apart.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Declared outside the branch because `pixels` may point into it until the upload call
    // returns.
    std::vector<float> converted;
    const void* pixels = staging.Bytes().data();
    if (m_pkFormat->m_eConversion != kGlConvertNone) {
        // The slices are converted as one tall image, which relies on their following each other
        // without a gap: 4 x 4 x 2 becomes 4 wide and 8 rows high.
        converted = GlConvertPixels(*m_pkFormat, staging.Bytes().data(), staging.RowPitch(), desc.m_uiWidth,
                                    desc.m_uiHeight * desc.m_uiDepth);
        pixels = converted.data();
    }
    gl->glTexSubImage3D(GL_TEXTURE_3D, static_cast<GLint>(level), 0, 0, 0, static_cast<GLsizei>(desc.m_uiWidth),
                        static_cast<GLsizei>(desc.m_uiHeight), static_cast<GLsizei>(desc.m_uiDepth),
                        layout.m_ePixelFormat, layout.m_ePixelType, pixels);
    gl->glBindTexture(GL_TEXTURE_3D, 0);
    return gl->glGetError() == GL_NO_ERROR ? kResultOk : kResultDriverInternalError;
}

}  // namespace gfx
