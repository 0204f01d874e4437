/*
 * Holds the levels of 2D and cube textures as memory copies, an OpenGL texture and one surface per
 * level. GlTexture and GlCubeTexture are thin fronts: they find a level's surface in their
 * GlTextureStore and pass the call to it. The store's constructor makes the copies and surfaces
 * without touching OpenGL; Create must follow to make the texture itself. After that, Unlock and
 * CopyFrom both end in Upload, which sends one whole level. OpenGL work here binds on the scratch
 * unit, leaving the bindings of the other units alone.
 */
#include "platform/gfx/gl/GlTexture.h"

#include "platform/gfx/GfxCodeTables.h"
#include "platform/gfx/gl/GlDevice.h"
#include "platform/gfx/gl/GlFormats.h"
#include "platform/gfx/gl/GlFunctions.h"
#include "platform/gfx/gl/GlVertexLayout.h"
#include "platform/gfx/gl/GlSurface.h"
#include "platform/image/ImageDxtBlocks.h"

#include <algorithm>
#include <cstring>

namespace gfx {

namespace {

// Also the test for a cube: a store with this many faces uses the cube map targets.
constexpr std::uint32_t kCubeFaces = 6;
constexpr std::uint32_t kDecodedPixelBytes = 4;  // DXT blocks decode to RGBA bytes

// Neither side drops below 1: level 7 of a 256x64 texture is 2x1, since 64 >> 7 is 0. The level
// must be below 32 for the shift to be defined.
std::uint32_t LevelSize(std::uint32_t size, std::uint32_t level) { return std::max(1u, size >> level); }

// Compressed formats have no client-side pixel layout.
bool IsBlockFormat(const GlFormat& format) { return format.m_ePixelFormat == 0; }

// Whatever is not DXT1 or DXT3 counts as DXT5, so this is meant for block formats alone;
// UploadPixels calls it only when blocks are decoded.
platform::DxtKind DxtKindOf(std::uint32_t format) {
    if (format == kFormatDxt1) return platform::DxtKind::kDxt1;
    if (format == kFormatDxt3) return platform::DxtKind::kDxt3;
    return platform::DxtKind::kDxt5;
}

// What the texture classes hand out for one level's surface; null when there is none.
GfxResult LevelDesc(GlSurface* surface, GfxSurfaceDesc& desc) {
    return surface ? surface->GetDesc(desc) : kResultInvalidCall;
}

// The output becomes null when the level does not exist. On success the caller receives its own
// reference and must release it.
GfxResult HandOutSurface(GlSurface* level, GfxSurface** surface) {
    if (!surface) {
        return kResultInvalidCall;
    }
    *surface = level;
    if (!level) {
        return kResultInvalidCall;
    }
    level->AddRef();
    return kResultOk;
}

// Clearing locked keeps a caller that ignores the error from using an old pointer.
GfxResult LockLevel(GlSurface* surface, GfxLockedRect& locked, const GfxRect* rect, std::uint32_t flags) {
    if (!surface) {
        locked = {};
        return kResultInvalidCall;
    }
    return surface->LockRect(locked, rect, flags);
}

GfxResult UnlockLevel(GlSurface* surface) { return surface ? surface->UnlockRect() : kResultInvalidCall; }

}  // namespace

// The format is null when the OpenGL table lacks it, which Create tests. Whether blocks are
// decoded is settled here once, so a later SetUploadsCompressed does not change a texture whose
// storage has already been chosen. That initializer reads m_pkFormat, so m_pkFormat must stay
// declared before m_bDecodesBlocks.
GlTextureStore::GlTextureStore(GlDevice* device, GfxRefCounted* container, const GfxSurfaceDesc& top,
                               std::uint32_t levels, std::uint32_t faces)
    : m_pkDevice(device),
      m_kTop(top),
      m_uiLevels(levels),
      m_uiFaces(faces),
      m_bLockable(!(top.m_uiPool == kPoolDefault && (top.m_uiUsage & kUsageRenderTarget))),
      m_pkFormat(FindGlFormat(top.m_uiFormat)),
      m_bDecodesBlocks(m_pkFormat && IsBlockFormat(*m_pkFormat) && !device->UploadsCompressed()) {
    // Images and surfaces are added in the same order, so a position in either vector is face *
    // levels + level. In a cube with 3 levels, level 1 of face 2 is image 7.
    m_kImages.reserve(ImageCount());
    for (std::uint32_t face = 0; face < faces; ++face) {
        for (std::uint32_t level = 0; level < levels; ++level) {
            GfxSurfaceDesc desc = top;
            desc.m_uiType = kResourceSurface;
            desc.m_uiWidth = LevelSize(top.m_uiWidth, level);
            desc.m_uiHeight = LevelSize(top.m_uiHeight, level);
            // A render target that cannot be locked still gets an entry, with an empty
            // description, so that the numbering holds.
            m_kImages.emplace_back(m_bLockable ? desc : GfxSurfaceDesc{}, m_bLockable);
            GlAttachment attachment;
            // The six face targets have consecutive values starting at +X, so adding the face
            // number picks the right one.
            attachment.m_eTarget = faces == kCubeFaces ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
            attachment.m_iLevel = static_cast<std::int32_t>(level);
            m_kSurfaces.push_back(std::make_unique<GlSurface>(device, container, desc, attachment, this,
                                                              face * levels + level));
        }
    }
}

GlTextureStore::~GlTextureStore() {
    // The surfaces go first: they name the texture.
    m_kSurfaces.clear();
    // The name is still 0 for system-memory textures and for stores whose Create did not get as
    // far as making one.
    if (m_uiTexture != 0) {
        m_pkDevice->DeleteTexture(m_uiTexture);
    }
}

// Create takes the swizzle from here and Upload the pixel layout, so both must get the same answer
// for the texture's whole life. The decoded case comes first because a block format has no pixel
// layout of its own to return.
GlUploadLayout GlTextureStore::Layout() const {
    if (m_bDecodesBlocks) return {GL_RGBA, GL_UNSIGNED_BYTE, kGlSwizzleRgba};
    // Render targets are drawn into, so they keep the layout their pixels are read back in.
    return m_bLockable ? SampledLayout(*m_pkFormat)
                       : GlUploadLayout{m_pkFormat->m_ePixelFormat, m_pkFormat->m_ePixelType, m_pkFormat->m_eSwizzle};
}

std::uint8_t GlTextureStore::SampledSwizzle() const { return Layout().m_eSwizzle; }

std::uint32_t GlTextureStore::GlTarget() const { return m_uiFaces == kCubeFaces ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }

// Out-of-range numbers give null, which the helpers above turn into an invalid call. The store
// keeps ownership of the surface.
GlSurface* GlTextureStore::Surface(std::uint32_t face, std::uint32_t level) const {
    return face < m_uiFaces && level < m_uiLevels ? m_kSurfaces[face * m_uiLevels + level].get() : nullptr;
}

// A system-memory texture succeeds with its name left at 0, which Upload later reads as nothing to
// send.
GfxResult GlTextureStore::Create() {
    if (m_kTop.m_uiPool == kPoolSystemMem) {
        return kResultOk;
    }
    const GlFunctions* gl = m_pkDevice->Current();
    if (!gl || !m_pkFormat) {
        return kResultDeviceLost;
    }
    // Clears an older error, so the check below sees only this texture's.
    gl->glGetError();
    gl->glGenTextures(1, &m_uiTexture);
    const GLenum target = GlTarget();
    gl->glActiveTexture(GL_TEXTURE0 + kGlScratchUnit);
    gl->glBindTexture(target, m_uiTexture);
    // OpenGL expects a chain down to 1x1 unless told where it ends, and would treat a shorter one
    // as incomplete when mipmapping. With 3 levels the last is 2.
    gl->glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(m_uiLevels - 1));
    const GlUploadLayout layout = Layout();
    GLint swizzle[4];
    GlSwizzleValues(layout.m_eSwizzle, swizzle);
    // The swizzle belongs to the texture, so setting it once covers later uploads too.
    gl->glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    // Block formats split in two here: stored compressed, or stored as GL_RGBA8 when the blocks
    // are decoded first.
    const bool compressed = IsBlockFormat(*m_pkFormat) && !m_bDecodesBlocks;
    const auto internalFormat = static_cast<GLint>(m_bDecodesBlocks ? GL_RGBA8 : m_pkFormat->m_eInternalFormat);
    for (std::uint32_t image = 0; image < ImageCount(); ++image) {
        const GlSurface* surface = m_kSurfaces[image].get();
        const GlAttachment& attachment = surface->Attachment();
        const auto width = static_cast<GLsizei>(surface->Desc().m_uiWidth);
        const auto height = static_cast<GLsizei>(surface->Desc().m_uiHeight);
        if (compressed) {
            // Storage only, like the uncompressed levels: each level's pixels come with its unlock.
            gl->glCompressedTexImage2D(attachment.m_eTarget, attachment.m_iLevel, m_pkFormat->m_eInternalFormat, width,
                                       height, 0, static_cast<GLsizei>(m_kImages[image].ByteCount()), nullptr);
        } else {
            gl->glTexImage2D(attachment.m_eTarget, attachment.m_iLevel, internalFormat, width, height, 0,
                             layout.m_ePixelFormat, layout.m_ePixelType, nullptr);
        }
    }
    gl->glBindTexture(target, 0);
    // OpenGL holds an error until it is read, so one check covers all the levels. On failure the
    // name stays in m_uiTexture and the destructor deletes it.
    if (gl->glGetError() != GL_NO_ERROR) {
        return kResultOutOfVideoMemory;
    }
    // The surfaces learn the texture's name only after its storage is known to exist.
    for (auto& surface : m_kSurfaces) {
        surface->NameImage(m_uiTexture);
    }
    return kResultOk;
}

// Works on the staging copy without any OpenGL call; the texture changes at the unlock.
GfxResult GlTextureStore::Lock(std::uint32_t image, GfxLockedRect& locked, const GfxRect* rect, std::uint32_t flags) {
    if (image >= ImageCount()) {
        locked = {};
        return kResultInvalidCall;
    }
    return m_kImages[image].Lock(locked, rect, flags);
}

GfxResult GlTextureStore::Unlock(std::uint32_t image) {
    if (image >= ImageCount()) {
        return kResultInvalidCall;
    }
    GfxMemoryImage& staging = m_kImages[image];
    // Read before Unlock, while the flags still describe the lock being ended. A read-only lock
    // changed no pixels, so its upload is skipped.
    const bool readOnly = staging.IsLocked() && (staging.LockFlags() & kLockReadOnly);
    const GfxResult result = staging.Unlock();
    return Failed(result) || readOnly ? result : Upload(image);
}

// Sends the whole level, even when the lock covered just a rectangle of it.
GfxResult GlTextureStore::Upload(std::uint32_t image) {
    if (m_uiTexture == 0) {
        return kResultOk;
    }
    const GlFunctions* gl = m_pkDevice->Current();
    if (!gl) {
        return kResultDeviceLost;
    }
    const GfxMemoryImage& staging = m_kImages[image];
    const GlAttachment& attachment = m_kSurfaces[image]->Attachment();
    const auto width = static_cast<GLsizei>(staging.Desc().m_uiWidth);
    const auto height = static_cast<GLsizei>(staging.Desc().m_uiHeight);
    gl->glActiveTexture(GL_TEXTURE0 + kGlScratchUnit);
    gl->glBindTexture(GlTarget(), m_uiTexture);
    // Makes OpenGL read the rows back to back. With its default alignment of 4, a row of three
    // 16-bit pixels, 6 bytes long, would be taken as 8 and the following rows would shift.
    gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Compressed levels are specified again with the same size and format; the others overwrite
    // the storage Create made.
    if (IsBlockFormat(*m_pkFormat) && !m_bDecodesBlocks) {
        gl->glCompressedTexImage2D(attachment.m_eTarget, attachment.m_iLevel, m_pkFormat->m_eInternalFormat, width,
                                   height, 0, static_cast<GLsizei>(staging.Bytes().size()), staging.Bytes().data());
    } else {
        // UploadPixels may return a pointer into one of these buffers, so they must live until
        // glTexSubImage2D has read it.
        std::vector<std::uint8_t> scratch;
        std::vector<float> converted;
        const void* pixels = UploadPixels(image, scratch, converted);
        const GlUploadLayout layout = Layout();
        gl->glTexSubImage2D(attachment.m_eTarget, attachment.m_iLevel, 0, 0, width, height, layout.m_ePixelFormat,
                            layout.m_ePixelType, pixels);
    }
    gl->glBindTexture(GlTarget(), 0);
    return gl->glGetError() == GL_NO_ERROR ? kResultOk : kResultDriverInternalError;
}

// Picks one of three sources: converted floats, decoded blocks or the staging bytes themselves.
// The pointer is good while the two buffers and the staging copy stay unchanged.
const void* GlTextureStore::UploadPixels(std::uint32_t image, std::vector<std::uint8_t>& scratch,
                                         std::vector<float>& converted) const {
    const GfxMemoryImage& staging = m_kImages[image];
    const std::uint32_t width = staging.Desc().m_uiWidth;
    const std::uint32_t height = staging.Desc().m_uiHeight;
    if (m_pkFormat->m_eConversion != kGlConvertNone) {
        converted = GlConvertPixels(*m_pkFormat, staging.Bytes().data(), staging.Pitch(), width, height);
        return converted.data();
    }
    if (m_bDecodesBlocks) {
        // Decoded rows are packed with no padding, to suit the unpack alignment of 1: a 10x6 level
        // takes 40 bytes a row and 240 in all.
        const std::size_t pitch = static_cast<std::size_t>(width) * kDecodedPixelBytes;
        scratch.resize(pitch * height);
        platform::ImageDxtBlocks::DecodeLevel(DxtKindOf(m_kTop.m_uiFormat), platform::DxtEndpoints::kReplicated,
                                              staging.Bytes().data(), scratch.data(), width, height, pitch);
        return scratch.data();
    }
    return staging.Bytes().data();
}

// The source may have more levels than this texture, and the extra small ones are ignored. Render
// targets without a staging copy are refused on either side.
GfxResult GlTextureStore::CopyFrom(GlTextureStore& source) {
    if (!m_bLockable || !source.m_bLockable || source.m_kTop.m_uiFormat != m_kTop.m_uiFormat ||
        source.m_uiFaces != m_uiFaces || source.m_kTop.m_uiWidth != m_kTop.m_uiWidth ||
        source.m_kTop.m_uiHeight != m_kTop.m_uiHeight || source.m_uiLevels < m_uiLevels) {
        return kResultInvalidCall;
    }
    for (std::uint32_t face = 0; face < m_uiFaces; ++face) {
        for (std::uint32_t level = 0; level < m_uiLevels; ++level) {
            // The two stores number their images differently when their level counts differ: with
            // 2 levels here and 4 in the source, face 1 level 0 is image 2 here and image 4 there.
            const std::uint32_t image = face * m_uiLevels + level;
            GfxMemoryImage& to = m_kImages[image];
            const GfxMemoryImage& from = source.m_kImages[face * source.m_uiLevels + level];
            // Levels before a locked one have already been copied and uploaded when this returns.
            if (to.IsLocked()) {
                return kResultInvalidCall;
            }
            // Equal format and top size give equal level sizes, so the bytes can be assigned
            // whole.
            to.Bytes() = from.Bytes();
            // For a system-memory destination this succeeds without sending anything, and the copy
            // alone changes.
            const GfxResult result = Upload(image);
            if (Failed(result)) {
                return result;
            }
        }
    }
    return kResultOk;
}

// Makes no OpenGL texture yet; that takes a call to Create on the store. The device is told the
// pool here and again in the destructor, so its two notices match.
GlTexture::GlTexture(GlDevice* device, const GfxSurfaceDesc& top, std::uint32_t levels)
    : GfxTexture(device), m_pkGlDevice(device), m_kStore(device, this, top, levels, 1) {
    m_pkGlDevice->OnResourceCreated(top.m_uiPool);
}

// The store is a member and still exists while this body runs, so its pool can be read. The OpenGL
// texture is deleted afterwards.
GlTexture::~GlTexture() { m_pkGlDevice->OnResourceDestroyed(m_kStore.Top().m_uiPool); }

GfxResult GlTexture::GetLevelDesc(std::uint32_t level, GfxSurfaceDesc& desc) {
    return LevelDesc(m_kStore.Surface(0, level), desc);
}

GfxResult GlTexture::GetSurfaceLevel(std::uint32_t level, GfxSurface** surface) {
    return HandOutSurface(m_kStore.Surface(0, level), surface);
}

// Goes through the level's surface, so locking the texture and locking a surface from
// GetSurfaceLevel take the same path.
GfxResult GlTexture::LockRect(std::uint32_t level, GfxLockedRect& locked, const GfxRect* rect, std::uint32_t flags) {
    return LockLevel(m_kStore.Surface(0, level), locked, rect, flags);
}

GfxResult GlTexture::UnlockRect(std::uint32_t level) { return UnlockLevel(m_kStore.Surface(0, level)); }

GlCubeTexture::GlCubeTexture(GlDevice* device, const GfxSurfaceDesc& top, std::uint32_t levels)
    : GfxCubeTexture(device), m_pkGlDevice(device), m_kStore(device, this, top, levels, kCubeFaces) {
    m_pkGlDevice->OnResourceCreated(top.m_uiPool);
}

GlCubeTexture::~GlCubeTexture() { m_pkGlDevice->OnResourceDestroyed(m_kStore.Top().m_uiPool); }

// Face 0 answers for the whole cube, since the six faces have the same sizes at each level.
GfxResult GlCubeTexture::GetLevelDesc(std::uint32_t level, GfxSurfaceDesc& desc) {
    return LevelDesc(m_kStore.Surface(0, level), desc);
}

GfxResult GlCubeTexture::GetCubeMapSurface(std::uint32_t face, std::uint32_t level, GfxSurface** surface) {
    return HandOutSurface(m_kStore.Surface(face, level), surface);
}

GfxResult GlCubeTexture::LockRect(std::uint32_t face, std::uint32_t level, GfxLockedRect& locked, const GfxRect* rect,
                                  std::uint32_t flags) {
    return LockLevel(m_kStore.Surface(face, level), locked, rect, flags);
}

GfxResult GlCubeTexture::UnlockRect(std::uint32_t face, std::uint32_t level) {
    return UnlockLevel(m_kStore.Surface(face, level));
}

// The two texture classes share no base that exposes the store, so each is tried in turn. A null
// texture fails both casts and gives null. The store lives inside the texture and is valid only as
// long as it.
GlTextureStore* StoreOf(GfxBaseTexture* texture) {
    if (auto* plain = dynamic_cast<GlTexture*>(texture)) return &plain->Store();
    if (auto* cube = dynamic_cast<GlCubeTexture*>(texture)) return &cube->Store();
    return nullptr;
}

}  // namespace gfx
