/*
 * Builds one description per display adapter on first use and shares that set across the process
 * through two function-local statics, the catalog and its display-format list. The constructor
 * passes the list to each description, so formats have to be added before the first Get.
 */
#include "engine/render/NiDX9AdapterCatalog.h"

#include "platform/gfx/GfxSystem.h"

#include <algorithm>

namespace {

std::unique_ptr<NiDX9AdapterCatalog>& TheCatalog() {
    static std::unique_ptr<NiDX9AdapterCatalog> s_pkCatalog;
    return s_pkCatalog;
}

std::vector<std::uint32_t>& TheDisplayFormats() {
    static std::vector<std::uint32_t> s_kFormats;
    return s_kFormats;
}

}  // namespace

NiDX9AdapterCatalog* NiDX9AdapterCatalog::Get() {
    std::unique_ptr<NiDX9AdapterCatalog>& catalog = TheCatalog();
    if (catalog) return catalog.get();
    gfx::GfxPtr<gfx::GfxSystem> system = gfx::GfxPtr<gfx::GfxSystem>::Adopt(gfx::CreateSystem());
    // The slot stays empty on failure, so the next Get tries again.
    if (!system) return nullptr;
    catalog.reset(new NiDX9AdapterCatalog(*system));
    return catalog.get();
}

// Pointers from Get and GetAdapter are invalid afterwards. A later Get builds a new catalog from
// the formats added since.
void NiDX9AdapterCatalog::Shutdown() {
    TheCatalog().reset();
    TheDisplayFormats().clear();
}

void NiDX9AdapterCatalog::AddDisplayFormat(std::uint32_t d3dFormat) {
    std::vector<std::uint32_t>& formats = TheDisplayFormats();
    if (std::find(formats.begin(), formats.end(), d3dFormat) == formats.end()) formats.push_back(d3dFormat);
}

const std::vector<std::uint32_t>& NiDX9AdapterCatalog::GetDisplayFormats() { return TheDisplayFormats(); }

NiDX9AdapterCatalog::NiDX9AdapterCatalog(gfx::GfxSystem& system) {
    const std::uint32_t count = system.GetAdapterCount();
    for (std::uint32_t adapter = 0; adapter < count; ++adapter) {
        // The position in the vector is the adapter ordinal that GetAdapter looks up.
        m_kAdapters.push_back(std::make_unique<NiDX9AdapterDesc>(system, adapter, TheDisplayFormats()));
    }
}

const NiDX9AdapterDesc* NiDX9AdapterCatalog::GetAdapter(std::uint32_t adapter) const {
    return adapter < m_kAdapters.size() ? m_kAdapters[adapter].get() : nullptr;
}
