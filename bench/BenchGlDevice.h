#pragma once
// The device the OpenGL layer's benchmarks draw with: the platform's own graphics system
// (no scripted one from the factory) on SDL's dummy video driver, and a 64 x 64 X8R8G8B8
// back buffer with hardware vertex processing. Null when no OpenGL context can be made.

#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxSystem.h"

#include <cstdlib>

namespace bench_gl {

inline gfx::GfxPtr<gfx::GfxDevice> MakeDevice() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    gfx::SetSystemFactory({});
    gfx::GfxPtr<gfx::GfxSystem> system = gfx::GfxPtr<gfx::GfxSystem>::Adopt(gfx::CreateSystem());
    gfx::GfxPresentParams params;
    params.m_uiBackBufferWidth = 64;
    params.m_uiBackBufferHeight = 64;
    params.m_uiBackBufferFormat = gfx::kFormatX8R8G8B8;
    gfx::GfxPtr<gfx::GfxDevice> device;
    if (!system || gfx::Failed(system->CreateDevice(0, gfx::kDeviceTypeHal, {}, gfx::kCreateHardwareVertexProcessing,
                                                    params, device.Receive()))) {
        return {};
    }
    return device;
}

}  // namespace bench_gl
