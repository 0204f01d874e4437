#pragma once
// The application's renderer factory: makes the renderer for the application's windows
// from its flags. The NVPerfHUD flag may be set by the factory (an instrumented adapter was
// chosen) and the full-screen flag by a device choice.

#include "engine/core/object/NiPointer.h"
#include "platform/window/WindowTypes.h"

#include <cstdint>

class NiRenderer;

NiPointer<NiRenderer> CreateRenderer(platform::WindowHandle hMainWindow, platform::WindowHandle hRenderWindow,
                                     bool bDialog, std::uint32_t uiBitDepth, std::uint32_t uiWidth,
                                     std::uint32_t uiHeight, bool bStencil, bool bMultiThread, bool bRefRast,
                                     bool bSWVertex, bool& rbNVPerfHUD, bool& rbFullscreen);
