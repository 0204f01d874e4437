#pragma once
// One display adapter as the catalog saw it when built: its identifier, its display modes
// (one record per format and size) and its HAL and REF device descriptions.

#include "engine/render/NiDX9DeviceDesc.h"
#include "engine/render/NiDX9ModeDesc.h"
#include "platform/gfx/GfxTypes.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class NiDX9AdapterDesc {
public:
    NiDX9AdapterDesc(gfx::GfxSystem& system, std::uint32_t adapter, std::span<const std::uint32_t> displayFormats);

    std::uint32_t GetAdapter() const { return m_uiAdapter; }
    const gfx::GfxAdapterInfo& GetIdentifier() const { return m_kIdentifier; }
    const char* GetDescription() const { return m_kIdentifier.m_acDescription; }
    std::uint32_t GetModeCount() const { return static_cast<std::uint32_t>(m_kModes.size()); }
    const NiDX9ModeDesc* GetMode(std::uint32_t index) const;
    // The HAL description for device type HAL (1), the REF one for any other type.
    const NiDX9DeviceDesc* GetDevice(std::uint32_t deviceType) const;

    // The mode record of that format and size (the last one when several match), or null;
    // `refreshRate` becomes the record's closest rate.
    const NiDX9ModeDesc* FindClosestMode(std::uint32_t d3dFormat, std::uint32_t width, std::uint32_t height,
                                         std::uint32_t& refreshRate) const;

private:
    // One record per format and size the display formats list, with each of its refresh rates.
    void ListModes(gfx::GfxSystem& system, std::span<const std::uint32_t> displayFormats);
    NiDX9ModeDesc* FindMode(std::uint32_t d3dFormat, std::uint32_t width, std::uint32_t height);

    std::uint32_t m_uiAdapter;
    gfx::GfxAdapterInfo m_kIdentifier;
    std::vector<NiDX9ModeDesc> m_kModes;
    std::unique_ptr<NiDX9DeviceDesc> m_pkHalDevice;
    std::unique_ptr<NiDX9DeviceDesc> m_pkRefDevice;
};
