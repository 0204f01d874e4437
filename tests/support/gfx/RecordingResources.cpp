/*
 * Implements the resources that a recording device hands out, keeping their contents in memory. A
 * lock or unlock first goes through the device's Enter with its name and arguments as text; if
 * Enter returns a failure, the call ends there and the memory stays untouched. Textures and cube
 * textures pass locks on to the surface of the level, which does the reporting, while volume
 * textures and buffers report for themselves. Each resource tells the device its pool once when
 * built and once when destroyed; surfaces inside a container leave that to the container.
 */
#include "tests/support/gfx/RecordingResources.h"

#include "platform/gfx/GfxCodeTables.h"
#include "tests/support/gfx/RecordingDevice.h"

#include <algorithm>
#include <cstdio>

namespace test_support {

using namespace gfx;

namespace {

// A null rectangle is written as "null" to keep it apart from an explicit one. Four 32-bit numbers
// with brackets and spaces take at most 49 characters, so the buffer cannot cut them off.
std::string RectText(const GfxRect* rect) {
    if (!rect) {
        return "null";
    }
    char text[96];
    std::snprintf(text, sizeof(text), "[%d %d %d %d]", rect->m_iLeft, rect->m_iTop, rect->m_iRight, rect->m_iBottom);
    return text;
}

// Upper-case digits without leading zeros: 0 gives "0x0" and 2048 gives "0x800". Expected log
// lines have to use the same form.
std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}

// Halves once per level, rounding down and stopping at 1: a size of 10 gives 10, 5, 2, 1, 1. The
// level must stay below 32, since a wider shift of a 32-bit value is undefined.
std::uint32_t LevelSize(std::uint32_t size, std::uint32_t level) { return std::max(1u, size >> level); }

}  // namespace

// A null container marks a surface that is a resource by itself and so reports its own creation.
// With a container nothing is reported, so a texture and all its levels count as one resource.
RecordingSurface::RecordingSurface(RecordingDevice* device, GfxRefCounted* container, const GfxSurfaceDesc& desc,
                                   bool lockable, std::string label)
    : GfxSurface(device, container),
      m_pkRecordingDevice(device),
      m_bOwnResource(container == nullptr),
      m_kImage(desc, lockable),
      m_kLabel(std::move(label)) {
    if (m_bOwnResource) {
        m_pkRecordingDevice->OnResourceCreated(desc.m_uiPool);
    }
}

// Runs before the members are destroyed, so the pool can still be read from the image. The
// condition mirrors the constructor's, which keeps created and destroyed reports in pairs.
RecordingSurface::~RecordingSurface() {
    if (m_bOwnResource) {
        m_pkRecordingDevice->OnResourceDestroyed(m_kImage.Desc().m_uiPool);
    }
}

GfxResult RecordingSurface::GetDesc(GfxSurfaceDesc& desc) {
    desc = m_kImage.Desc();
    return kResultOk;
}

// The call is reported before the image checks it, so a lock that the image refuses has still
// passed through Enter.
GfxResult RecordingSurface::LockRect(GfxLockedRect& locked, const GfxRect* rect, std::uint32_t flags) {
    const GfxResult scripted = m_pkRecordingDevice->Enter("LockRect", m_kLabel + ", " + RectText(rect) + ", " + Hex(flags));
    if (Failed(scripted)) {
        // Clears the result so that the caller does not go on with a pointer from an earlier lock.
        locked = {};
        return scripted;
    }
    return m_kImage.Lock(locked, rect, flags);
}

// A scripted failure returns before the image is unlocked, so a lock held at that point stays in
// place.
GfxResult RecordingSurface::UnlockRect() {
    const GfxResult scripted = m_pkRecordingDevice->Enter("UnlockRect", m_kLabel);
    return Failed(scripted) ? scripted : m_kImage.Unlock();
}

// Builds the chain from the top size: 16x4 with three levels gives 16x4, 8x2 and 4x1. The level
// count is taken as given, not worked out from the size.
RecordingTexture::RecordingTexture(RecordingDevice* device, const GfxSurfaceDesc& top, std::uint32_t levels,
                                   std::string label)
    : GfxTexture(device), m_pkRecordingDevice(device), m_uiPool(top.m_uiPool), m_kLabel(std::move(label)) {
    for (std::uint32_t level = 0; level < levels; ++level) {
        GfxSurfaceDesc desc = top;
        desc.m_uiWidth = LevelSize(top.m_uiWidth, level);
        desc.m_uiHeight = LevelSize(top.m_uiHeight, level);
        // Passing this as the container stops the level from reporting itself to the device; the
        // single report follows after the loop.
        m_kLevels.push_back(std::make_unique<RecordingSurface>(device, this, desc, true,
                                                               m_kLabel + ".Level" + std::to_string(level)));
    }
    m_pkRecordingDevice->OnResourceCreated(m_uiPool);
}

RecordingTexture::~RecordingTexture() { m_pkRecordingDevice->OnResourceDestroyed(m_uiPool); }

GfxResult RecordingTexture::GetLevelDesc(std::uint32_t level, GfxSurfaceDesc& desc) {
    if (level >= m_kLevels.size()) {
        return kResultInvalidCall;
    }
    return m_kLevels[level]->GetDesc(desc);
}

// The texture keeps ownership of the level; the added reference is the caller's to release. A bad
// level leaves the caller's pointer null.
GfxResult RecordingTexture::GetSurfaceLevel(std::uint32_t level, GfxSurface** surface) {
    if (!surface) {
        return kResultInvalidCall;
    }
    *surface = nullptr;
    if (level >= m_kLevels.size()) {
        return kResultInvalidCall;
    }
    *surface = m_kLevels[level].get();
    (*surface)->AddRef();
    return kResultOk;
}

// A level out of range is refused without a report to the device, because the surface that would
// make it does not exist.
GfxResult RecordingTexture::LockRect(std::uint32_t level, GfxLockedRect& locked, const GfxRect* rect,
                                     std::uint32_t flags) {
    if (level >= m_kLevels.size()) {
        locked = {};
        return kResultInvalidCall;
    }
    return m_kLevels[level]->LockRect(locked, rect, flags);
}

GfxResult RecordingTexture::UnlockRect(std::uint32_t level) {
    return level < m_kLevels.size() ? m_kLevels[level]->UnlockRect() : kResultInvalidCall;
}

RecordingCubeTexture::RecordingCubeTexture(RecordingDevice* device, const GfxSurfaceDesc& top, std::uint32_t levels,
                                           std::string label)
    : GfxCubeTexture(device),
      m_pkRecordingDevice(device),
      m_uiPool(top.m_uiPool),
      m_uiLevels(levels),
      m_kLabel(std::move(label)) {
    // Face() relies on this order, all levels of one face before the next face. With three levels,
    // face 2 level 1 is stored at 2 * 3 + 1 = 7.
    for (std::uint32_t face = 0; face < 6; ++face) {
        for (std::uint32_t level = 0; level < levels; ++level) {
            GfxSurfaceDesc desc = top;
            desc.m_uiWidth = LevelSize(top.m_uiWidth, level);
            // Cube faces are square, so the height follows the width and the height in top is
            // ignored.
            desc.m_uiHeight = desc.m_uiWidth;
            m_kSurfaces.push_back(std::make_unique<RecordingSurface>(
                device, this, desc, true,
                m_kLabel + ".Face" + std::to_string(face) + ".Level" + std::to_string(level)));
        }
    }
    m_pkRecordingDevice->OnResourceCreated(m_uiPool);
}

RecordingCubeTexture::~RecordingCubeTexture() { m_pkRecordingDevice->OnResourceDestroyed(m_uiPool); }

// Both limits need checking: with three levels, face 0 level 3 would otherwise land on index 3,
// which is face 1 level 0. The pointer is borrowed, with no reference added.
RecordingSurface* RecordingCubeTexture::Face(std::uint32_t face, std::uint32_t level) {
    return face < 6 && level < m_uiLevels ? m_kSurfaces[face * m_uiLevels + level].get() : nullptr;
}

// Face 0 can answer for all six, since the constructor gives every face the same sizes.
GfxResult RecordingCubeTexture::GetLevelDesc(std::uint32_t level, GfxSurfaceDesc& desc) {
    RecordingSurface* surface = Face(0, level);
    return surface ? surface->GetDesc(desc) : kResultInvalidCall;
}

GfxResult RecordingCubeTexture::GetCubeMapSurface(std::uint32_t face, std::uint32_t level, GfxSurface** surface) {
    if (!surface) {
        return kResultInvalidCall;
    }
    *surface = Face(face, level);
    if (!*surface) {
        return kResultInvalidCall;
    }
    (*surface)->AddRef();
    return kResultOk;
}

GfxResult RecordingCubeTexture::LockRect(std::uint32_t face, std::uint32_t level, GfxLockedRect& locked,
                                         const GfxRect* rect, std::uint32_t flags) {
    RecordingSurface* surface = Face(face, level);
    if (!surface) {
        locked = {};
        return kResultInvalidCall;
    }
    return surface->LockRect(locked, rect, flags);
}

GfxResult RecordingCubeTexture::UnlockRect(std::uint32_t face, std::uint32_t level) {
    RecordingSurface* surface = Face(face, level);
    return surface ? surface->UnlockRect() : kResultInvalidCall;
}

// Each dimension shrinks on its own and stops at 1: 8x4x2 is followed by 4x2x1 and then 2x1x1.
RecordingVolumeTexture::RecordingVolumeTexture(RecordingDevice* device, const GfxVolumeDesc& top, std::uint32_t levels,
                                               std::string label)
    : GfxVolumeTexture(device), m_pkRecordingDevice(device), m_uiPool(top.m_uiPool), m_kLabel(std::move(label)) {
    for (std::uint32_t index = 0; index < levels; ++index) {
        GfxVolumeDesc desc = top;
        desc.m_uiWidth = LevelSize(top.m_uiWidth, index);
        desc.m_uiHeight = LevelSize(top.m_uiHeight, index);
        desc.m_uiDepth = LevelSize(top.m_uiDepth, index);
        m_kLevels.emplace_back(desc);
    }
    m_pkRecordingDevice->OnResourceCreated(m_uiPool);
}

RecordingVolumeTexture::~RecordingVolumeTexture() { m_pkRecordingDevice->OnResourceDestroyed(m_uiPool); }

GfxResult RecordingVolumeTexture::GetLevelDesc(std::uint32_t level, GfxVolumeDesc& desc) {
    if (level >= m_kLevels.size()) {
        return kResultInvalidCall;
    }
    desc = m_kLevels[level].Desc();
    return kResultOk;
}

// Unlike LockRect on a texture, this reports before checking the level, so an out-of-range index
// reaches the log text too. The text only tells whether a box was given, not its bounds.
GfxResult RecordingVolumeTexture::LockBox(std::uint32_t index, GfxLockedBox& locked, const GfxBox* box,
                                          std::uint32_t flags) {
    locked = {};
    const GfxResult scripted = m_pkRecordingDevice->Enter("LockBox", m_kLabel + ", " + std::to_string(index) + ", " +
                                                                         (box ? "box" : "null") + ", " + Hex(flags));
    if (Failed(scripted)) {
        return scripted;
    }
    return index < m_kLevels.size() ? m_kLevels[index].Lock(locked, box, flags) : kResultInvalidCall;
}

GfxResult RecordingVolumeTexture::UnlockBox(std::uint32_t index) {
    const GfxResult scripted = m_pkRecordingDevice->Enter("UnlockBox", m_kLabel + ", " + std::to_string(index));
    if (Failed(scripted)) {
        return scripted;
    }
    return index < m_kLevels.size() ? m_kLevels[index].Unlock() : kResultInvalidCall;
}

template <typename Interface, typename Description>
RecordingBuffer<Interface, Description>::RecordingBuffer(RecordingDevice* device, const Description& desc, std::string label)
    : Interface(device), m_pkRecordingDevice(device), m_kDesc(desc), m_kBuffer(desc.m_uiSize), m_kLabel(std::move(label)) {
    m_pkRecordingDevice->OnResourceCreated(m_kDesc.m_uiPool);
}

template <typename Interface, typename Description>
RecordingBuffer<Interface, Description>::~RecordingBuffer() {
    m_pkRecordingDevice->OnResourceDestroyed(m_kDesc.m_uiPool);
}

template <typename Interface, typename Description>
GfxResult RecordingBuffer<Interface, Description>::GetDesc(Description& desc) {
    desc = m_kDesc;
    return kResultOk;
}

// The flags go into the log text but not to the memory buffer, so they cannot change the outcome.
// The null test on data matters only for a scripted failure; otherwise the pointer is passed on as
// it came.
template <typename Interface, typename Description>
GfxResult RecordingBuffer<Interface, Description>::Lock(std::uint32_t offset, std::uint32_t size, void** data,
                                                 std::uint32_t flags) {
    const GfxResult scripted = m_pkRecordingDevice->Enter(
        "Lock", m_kLabel + ", " + std::to_string(offset) + ", " + std::to_string(size) + ", " + Hex(flags));
    if (Failed(scripted)) {
        if (data) *data = nullptr;
        return scripted;
    }
    return m_kBuffer.Lock(offset, size, data);
}

template <typename Interface, typename Description>
GfxResult RecordingBuffer<Interface, Description>::Unlock() {
    const GfxResult scripted = m_pkRecordingDevice->Enter("Unlock", m_kLabel);
    return Failed(scripted) ? scripted : m_kBuffer.Unlock();
}

// The member bodies are in this source file, so other files can link only against the
// instantiations listed here. Another kind of buffer needs its own line.
template class RecordingBuffer<GfxVertexBuffer, GfxVertexBufferDesc>;
template class RecordingBuffer<GfxIndexBuffer, GfxIndexBufferDesc>;

}  // namespace test_support
