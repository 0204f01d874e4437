#include "platform/gfx/GfxSystem.h"

#include <utility>

namespace gfx {

namespace {

GfxSystemFactory& InstalledFactory() {
    static GfxSystemFactory s_kFactory;
    return s_kFactory;
}

}  // namespace

GfxSystem* CreateSystem() {
    const GfxSystemFactory& factory = InstalledFactory();
    return factory ? factory() : nullptr;
}

void SetSystemFactory(GfxSystemFactory factory) { InstalledFactory() = std::move(factory); }

}  // namespace gfx
