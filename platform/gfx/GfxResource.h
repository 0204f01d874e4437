#pragma once
// Everything a device makes: surfaces, textures, buffers, vertex declarations and shader
// programs. A resource keeps its device alive; the device's own surfaces (back buffer,
// automatic depth/stencil surface) instead share the device's count, as they live and die
// with it.

#include "platform/gfx/GfxCodes.h"
#include "platform/gfx/GfxRefCounted.h"

#include <cstdint>

namespace gfx {

class GfxDevice;

class GfxResource : public GfxRefCounted {
public:
    enum class Ownership { Counted, DeviceOwned };

    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    GfxDevice* GetDevice() const { return m_pkDevice; }
    // kResource... number; declarations and programs answer kResourceNone.
    virtual std::uint32_t GetType() const = 0;
    virtual std::uint32_t GetPool() const { return kPoolManaged; }

    // Resources alive in the whole process, for leak checks.
    static std::uint32_t GetLiveCount();

protected:
    GfxResource(GfxDevice* device, Ownership ownership);
    ~GfxResource() override;

private:
    GfxDevice* m_pkDevice;
    Ownership m_eOwnership;
};

}  // namespace gfx
