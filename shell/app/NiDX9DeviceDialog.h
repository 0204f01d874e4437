#pragma once
// The device-selection dialog: the person picks windowed or full screen, the adapter, for full
// screen the resolution, the 24/32-bit depth buffer and the multisampling, and
// CreateRendererFromDialog makes the renderer from that choice, showing the dialog again for
// as long as creation fails; only cancel ends it without a renderer. The dialog is a platform
// dialog described by the template below; where none can be shown, Run answers cancel.
//
// The lists, as the dialog fills them:
// - mode: "Windowed" (value 0, selected at opening) and "Fullscreen" (value 1);
// - adapter: every adapter whose HAL device is usable (for full screen, one that has a display
//   format usable full screen), by its description, the first selected;
// - resolution (full screen only): the adapter's modes as "%u x %u x %u bpp", with
//   640 x 480 x 32, else 640 x 480 x 16, selected;
// - multisampling: "No Multisampling" (value 0, selected), "Nonmaskable Level %d" (value: the
//   level with the high bit set) for each quality level, "%d Multisamples" for each sample
//   count from 2 to 16 the device offers with the colour and depth format.
// A new mode refills the three other lists, a new adapter the resolutions and multisampling,
// a new resolution the multisampling.

#include "engine/core/object/NiPointer.h"
#include "platform/dialog/DialogTemplate.h"
#include "platform/window/WindowTypes.h"

#include <cstdint>

class NiDX9AdapterDesc;
class NiDX9DeviceDesc;
class NiDX9ModeDesc;
class NiRenderer;

class NiDX9DeviceDialog {
public:
    enum ControlId : std::int32_t {
        IDC_ADAPTER = 1000,
        IDC_MODE = 1001,
        IDC_RESOLUTION = 1002,
        IDC_ZBUFFER = 1003,
        IDC_MULTISAMPLE = 1004,
    };
    static constexpr std::int32_t RESULT_OK = 0;
    static constexpr std::int32_t RESULT_CANCEL = 2;
    static constexpr std::uint32_t STYLE = 0x90C80BC4u;
    static constexpr const char* TITLE = "Select Desired DirectX9 Device";
    static constexpr const char* CAPTION = "Select DX9 Display Device";
    static constexpr const char* FONT = "Arial";
    static constexpr std::uint32_t NONMASKABLE_BIT = 0x80000000u;

    // The eleven controls of the dialog, its title, font, style and size.
    static const platform::DialogTemplate& GetTemplate();

    // What the person chose (the dialog's state when it ended).
    struct Choice {
        bool m_bFullscreen = false;
        bool m_b32BitZBuffer = true;
        const NiDX9AdapterDesc* m_pkAdapter = nullptr;
        const NiDX9DeviceDesc* m_pkDevice = nullptr;
        // Only for a full-screen choice.
        const NiDX9ModeDesc* m_pkMode = nullptr;
        std::uint32_t m_uiMultisample = 0;
    };

    // RESULT_OK, or RESULT_CANCEL when cancelled, without an adapter catalog or where no
    // dialog can be shown.
    static std::int32_t Run(platform::WindowHandle hWnd, Choice& rkChoice);

    static NiPointer<NiRenderer> CreateRendererFromDialog(platform::WindowHandle hMainWindow,
                                                          platform::WindowHandle hRenderWindow, bool bStencil,
                                                          bool bMultiThread, bool bRefRast, bool bSWVertex,
                                                          bool& rbNVPerfHUD, bool& rbFullscreen);

    NiDX9DeviceDialog() = delete;
};
