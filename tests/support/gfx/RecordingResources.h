/*
 * Declares resource classes that implement the graphics interfaces over plain memory and also
 * offer direct access for tests. Calls through the interface go to the recording device and may
 * meet a scripted result; accessors such as Image, Level, Face and Bytes skip it. Textures and
 * cube textures own one surface per level and act as its container, whereas volume textures and
 * buffers hold their memory directly. Each object calls the device from its destructor, so the
 * device must still exist then.
 */
#pragma once
// The resources of the recording device: real memory behind every surface, texture and
// buffer, with locks checked as a device checks them.

#include "platform/gfx/GfxCubeTexture.h"
#include "platform/gfx/GfxIndexBuffer.h"
#include "platform/gfx/GfxMemoryBuffer.h"
#include "platform/gfx/GfxMemoryImage.h"
#include "platform/gfx/GfxMemoryVolume.h"
#include "platform/gfx/GfxSurface.h"
#include "platform/gfx/GfxTexture.h"
#include "platform/gfx/GfxVertexBuffer.h"
#include "platform/gfx/GfxVolumeTexture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

// A declaration is enough here because the classes only hold pointers to the device; the source
// file includes the full type.
class RecordingDevice;

// A surface of its own (depth/stencil surface), or a part of a texture or of the device.
class RecordingSurface final : public gfx::GfxSurface {
public:
    RecordingSurface(RecordingDevice* device, gfx::GfxRefCounted* container, const gfx::GfxSurfaceDesc& desc,
                     bool lockable, std::string label);
    ~RecordingSurface() override;

    std::uint32_t GetPool() const override { return m_kImage.Desc().m_uiPool; }
    gfx::GfxResult GetDesc(gfx::GfxSurfaceDesc& desc) override;
    gfx::GfxResult LockRect(gfx::GfxLockedRect& locked, const gfx::GfxRect* rect, std::uint32_t flags) override;
    gfx::GfxResult UnlockRect() override;

    // Reaches the memory without going through Enter, so looking at the contents adds no lock to
    // the log.
    gfx::GfxMemoryImage& Image() { return m_kImage; }
    const std::string& Label() const { return m_kLabel; }

private:
    RecordingDevice* m_pkRecordingDevice;
    // Set when there was no container at construction; the destructor reads it to decide whether
    // to report to the device.
    bool m_bOwnResource;
    gfx::GfxMemoryImage m_kImage;
    std::string m_kLabel;
};

// A texture whose levels are complete surfaces, so a lock through the texture and one through the
// level's surface take the same path and give the same log text.
class RecordingTexture final : public gfx::GfxTexture {
public:
    RecordingTexture(RecordingDevice* device, const gfx::GfxSurfaceDesc& top, std::uint32_t levels, std::string label);
    ~RecordingTexture() override;

    std::uint32_t GetPool() const override { return m_uiPool; }
    std::uint32_t GetLevelCount() const override { return static_cast<std::uint32_t>(m_kLevels.size()); }
    gfx::GfxResult GetLevelDesc(std::uint32_t level, gfx::GfxSurfaceDesc& desc) override;
    gfx::GfxResult GetSurfaceLevel(std::uint32_t level, gfx::GfxSurface** surface) override;
    gfx::GfxResult LockRect(std::uint32_t level, gfx::GfxLockedRect& locked, const gfx::GfxRect* rect,
                            std::uint32_t flags) override;
    gfx::GfxResult UnlockRect(std::uint32_t level) override;

    // Lends the level without adding a reference, so the result must not be released, unlike the
    // one from GetSurfaceLevel. It is null past the last level.
    RecordingSurface* Level(std::uint32_t level) { return level < m_kLevels.size() ? m_kLevels[level].get() : nullptr; }
    const std::string& Label() const { return m_kLabel; }

private:
    RecordingDevice* m_pkRecordingDevice;
    // Kept from the top description, so the destructor reports the same pool as the constructor
    // even when there are no levels to ask.
    std::uint32_t m_uiPool;
    // Index 0 is the top level. The surfaces die with the texture, and borrowed pointers to them
    // go bad at that moment.
    std::vector<std::unique_ptr<RecordingSurface>> m_kLevels;
    std::string m_kLabel;
};

// Six faces with the same number of levels, held in one flat list that is reached through Face.
class RecordingCubeTexture final : public gfx::GfxCubeTexture {
public:
    RecordingCubeTexture(RecordingDevice* device, const gfx::GfxSurfaceDesc& top, std::uint32_t levels,
                         std::string label);
    ~RecordingCubeTexture() override;

    std::uint32_t GetPool() const override { return m_uiPool; }
    std::uint32_t GetLevelCount() const override { return m_uiLevels; }
    gfx::GfxResult GetLevelDesc(std::uint32_t level, gfx::GfxSurfaceDesc& desc) override;
    gfx::GfxResult GetCubeMapSurface(std::uint32_t face, std::uint32_t level, gfx::GfxSurface** surface) override;
    gfx::GfxResult LockRect(std::uint32_t face, std::uint32_t level, gfx::GfxLockedRect& locked,
                            const gfx::GfxRect* rect, std::uint32_t flags) override;
    gfx::GfxResult UnlockRect(std::uint32_t face, std::uint32_t level) override;

    // Returns null for a face or level out of range, which the other methods turn into an
    // invalid-call result.
    RecordingSurface* Face(std::uint32_t face, std::uint32_t level);
    const std::string& Label() const { return m_kLabel; }

private:
    RecordingDevice* m_pkRecordingDevice;
    std::uint32_t m_uiPool;
    // Levels per face, not the total: the list of surfaces is six times as long.
    std::uint32_t m_uiLevels;
    // Face-major: face * levels + level.
    std::vector<std::unique_ptr<RecordingSurface>> m_kSurfaces;
    std::string m_kLabel;
};

// Has no surface objects for its levels, so it reports box locks itself, with the level number as
// a separate argument after the label.
class RecordingVolumeTexture final : public gfx::GfxVolumeTexture {
public:
    RecordingVolumeTexture(RecordingDevice* device, const gfx::GfxVolumeDesc& top, std::uint32_t levels,
                           std::string label);
    ~RecordingVolumeTexture() override;

    std::uint32_t GetPool() const override { return m_uiPool; }
    std::uint32_t GetLevelCount() const override { return static_cast<std::uint32_t>(m_kLevels.size()); }
    gfx::GfxResult GetLevelDesc(std::uint32_t level, gfx::GfxVolumeDesc& desc) override;
    gfx::GfxResult LockBox(std::uint32_t level, gfx::GfxLockedBox& locked, const gfx::GfxBox* box,
                           std::uint32_t flags) override;
    gfx::GfxResult UnlockBox(std::uint32_t level) override;

    const std::string& Label() const { return m_kLabel; }

private:
    RecordingDevice* m_pkRecordingDevice;
    std::uint32_t m_uiPool;
    std::vector<gfx::GfxMemoryVolume> m_kLevels;
    std::string m_kLabel;
};

// A vertex or index buffer: its bytes in memory, each lock and unlock logged under its label.
template <typename Interface, typename Description>
class RecordingBuffer final : public Interface {
public:
    RecordingBuffer(RecordingDevice* device, const Description& desc, std::string label);
    ~RecordingBuffer() override;

    // Comes from the stored description, which also supplies the pool for the reports at creation
    // and destruction.
    std::uint32_t GetPool() const override { return m_kDesc.m_uiPool; }
    gfx::GfxResult GetDesc(Description& desc) override;
    gfx::GfxResult Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) override;
    gfx::GfxResult Unlock() override;

    // Gives the contents for reading or filling without a logged lock. Resizing the vector would
    // make it disagree with the size that GetDesc returns.
    std::vector<std::uint8_t>& Bytes() { return m_kBuffer.Bytes(); }
    const std::string& Label() const { return m_kLabel; }

private:
    RecordingDevice* m_pkRecordingDevice;
    Description m_kDesc;
    gfx::GfxMemoryBuffer m_kBuffer;
    std::string m_kLabel;
};

using RecordingVertexBuffer = RecordingBuffer<gfx::GfxVertexBuffer, gfx::GfxVertexBufferDesc>;
using RecordingIndexBuffer = RecordingBuffer<gfx::GfxIndexBuffer, gfx::GfxIndexBufferDesc>;

}  // namespace test_support
