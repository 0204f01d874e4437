#pragma once
// Everything a device makes: surfaces, textures, buffers, vertex declarations and shader
// programs. A resource keeps its device alive. A resource that lives inside another object
// (a texture's level surfaces, the device's back buffer and automatic depth/stencil surface)
// has that container instead: its references count on the container, so it lives and dies
// with it, and the container can still ask whether anyone outside holds the part.
//
// A device keeps a reference to everything bound to it (textures, streams, indices,
// declarations, programs, targets); unbind before the last release of the device, or the
// two keep each other alive.

#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxRefCounted.h"

#include <cstdint>

namespace gfx {

class GfxDevice;

class GfxResource : public GfxRefCounted {
public:
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    GfxDevice* GetDevice() const { return m_pkDevice; }
    // kResource... number; declarations and programs answer kResourceNone.
    virtual std::uint32_t GetType() const = 0;
    virtual std::uint32_t GetPool() const { return kPoolManaged; }

    // For parts of a container: references handed out and not yet released.
    std::uint32_t GetOutsideReferences() const { return m_uiOutsideReferences; }

    // Resources alive in the whole process, for leak checks.
    static std::uint32_t GetLiveCount();

protected:
    // `container` null: a resource of its own that keeps `device` alive.
    GfxResource(GfxDevice* device, GfxRefCounted* container = nullptr);
    ~GfxResource() override;

private:
    GfxDevice* m_pkDevice;
    GfxRefCounted* m_pkContainer;
    std::uint32_t m_uiOutsideReferences = 0;
};

}  // namespace gfx
