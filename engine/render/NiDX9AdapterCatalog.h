#pragma once
// What every display adapter of the machine can do, for the whole process: built from the
// graphics system on the first Get and kept unchanged (display modes added later are not
// seen) until Shutdown, which the renderer library's shut-down calls. The display formats it
// enumerates are added before the first Get (the renderer library adds X8R8G8B8, R5G6B5 and
// X1R5G5B5); Shutdown empties that list too.

#include "engine/render/NiDX9AdapterDesc.h"

#include <cstdint>
#include <memory>
#include <vector>

class NiDX9AdapterCatalog {
public:
    // The catalog, built on first use with a graphics system of its own that it releases once
    // built; null when no graphics system can be made.
    static NiDX9AdapterCatalog* Get();
    // Deletes the catalog and empties the display-format list.
    static void Shutdown();

    // Appends a display format unless it is listed already; 0 is ignored when enumerating.
    static void AddDisplayFormat(std::uint32_t d3dFormat);
    static const std::vector<std::uint32_t>& GetDisplayFormats();

    std::uint32_t GetAdapterCount() const { return static_cast<std::uint32_t>(m_kAdapters.size()); }
    // Null for an ordinal past the last adapter.
    const NiDX9AdapterDesc* GetAdapter(std::uint32_t adapter) const;

private:
    explicit NiDX9AdapterCatalog(gfx::GfxSystem& system);

    std::vector<std::unique_ptr<NiDX9AdapterDesc>> m_kAdapters;
};
