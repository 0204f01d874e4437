#include "shell/app/NiCreateRenderer.h"

#include "engine/core/renderer/NiRenderer.h"

// No device renderer is linked into the shell yet: creation fails, and the application's
// start-up reports it and stops.
NiPointer<NiRenderer> CreateRenderer(platform::WindowHandle, platform::WindowHandle, bool, std::uint32_t,
                                     std::uint32_t, std::uint32_t, bool, bool, bool, bool, bool&, bool&) {
    return nullptr;
}
