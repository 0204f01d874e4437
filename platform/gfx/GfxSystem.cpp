/*
 * Makes graphics systems through one process-wide factory slot, constructed on first use; while
 * that slot is empty, creation falls through to the OpenGL system.
 */
#include "platform/gfx/GfxSystem.h"

#include "platform/gfx/gl/GlSystem.h"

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
    return factory ? factory() : GlSystem::Create();
}

void SetSystemFactory(GfxSystemFactory factory) { InstalledFactory() = std::move(factory); }

}  // namespace gfx
