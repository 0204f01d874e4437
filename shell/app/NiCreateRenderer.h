#pragma once
// The application's renderer factory: makes the renderer for the application's windows from
// its flags, in these steps:
// 1. the adapter catalog (kept in the framework's global); without one, no renderer;
// 2. with the dialog flag and no full-screen bit depth: the device-selection dialog
//    (NiDX9DeviceDialog::CreateRendererFromDialog) decides;
// 3. creation flags: stencil (8) and multithreaded (0x20) as asked; adapter 0, device kind 0;
// 4. with the NVPerfHUD flag: the first adapter, in catalog order, whose description holds
//    "NVPerfHUD", with kind 4 (reference rasteriser flag), else 6 (software-vertex flag),
//    else 5; without such an adapter, adapter 0 and kind 0 stay;
// 5. bit depth 16 or 32: full screen (4, and 0x10 for 16 bits) at the given size on the
//    main window;
// 6. otherwise full screen (4) on the main window when the full-screen flag is set, else a
//    window on the render window at its own size (width and height 0).
// Every creation asks for presentation interval one, discard swap, four samples of
// multisampling and one back buffer. The NVPerfHUD flag may be set by the dialog (an
// instrumented adapter was chosen), and the full-screen flag by the dialog's choice.

#include "engine/core/object/NiPointer.h"
#include "platform/window/WindowTypes.h"

#include <cstdint>

class NiDX9AdapterCatalog;
class NiRenderer;

// The adapter catalog the last CreateRenderer found, or null.
NiDX9AdapterCatalog* GetRendererAdapterCatalog();

NiPointer<NiRenderer> CreateRenderer(platform::WindowHandle hMainWindow, platform::WindowHandle hRenderWindow,
                                     bool bDialog, std::uint32_t uiBitDepth, std::uint32_t uiWidth,
                                     std::uint32_t uiHeight, bool bStencil, bool bMultiThread, bool bRefRast,
                                     bool bSWVertex, bool& rbNVPerfHUD, bool& rbFullscreen);
