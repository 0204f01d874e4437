/*
 * Shows a modal dialog built from a fixed template and turns what was picked into the start-up
 * parameters of a renderer. CreateRendererFromDialog loops over Run; Run hands a Choice to the
 * dialog's handler and copies it back at the end, and StartupForChoice maps that Choice onto
 * windows, formats and a device kind. Inside the handler the lists form a chain: the mode decides
 * the adapters, the adapter decides the resolutions, and all three decide the sample counts, so
 * refills run in that order. The descriptor pointers in a Choice come from the adapter catalog and
 * are not owned here.
 */
#include "shell/app/NiDX9DeviceDialog.h"

#include "engine/core/renderer/NiRenderer.h"
#include "engine/render/NiDX9AdapterCatalog.h"
#include "engine/render/NiDX9Formats.h"
#include "engine/render/NiDX9Renderer.h"
#include "platform/dialog/PlatformDialog.h"
#include "platform/gfx/GfxCodes.h"
#include "platform/window/PlatformWindow.h"
#include "shell/app/NiUtilities.h"

#include <cstring>

namespace {

using platform::DialogControl;
using platform::DialogModel;

constexpr std::uint32_t kChildVisible = platform::kDialogStyleChild | platform::kDialogStyleVisible;
constexpr std::uint32_t kDropList =
    kChildVisible | platform::kComboDropDownList | platform::kDialogStyleVScroll;
constexpr std::uint32_t kPushButton = kChildVisible | platform::kDialogStyleTabStop;
constexpr std::uint32_t kCheckBox = kPushButton | platform::kButtonAutoCheckBox;
constexpr const char* kPerfHudName = "NVPerfHUD";

// The mode list's item values, and what the dialog ends with (Run turns them into RESULT_*).
constexpr std::intptr_t kModeWindowed = 0;
constexpr std::intptr_t kModeFullscreen = 1;
// These differ from RESULT_*: 0 means cancel here but equals RESULT_OK there, so an ended value
// has to go through the mapping in Run before a caller sees it.
constexpr std::intptr_t kEndedCancel = 0;
constexpr std::intptr_t kEndedOk = 1;

// The resolution the list selects (at 32 bits, else at 16), and full screen's size when no
// resolution was chosen.
constexpr std::uint32_t kDefaultWidth = 640;
constexpr std::uint32_t kDefaultHeight = 480;
// The sample counts the multisampling list may offer.
constexpr std::uint32_t kMinSamples = 2;
constexpr std::uint32_t kMaxSamples = 16;

// The rows sit 22 units apart, at 5, 27, 49, 88 and 110, with the check box at 66 between the
// resolution and multisampling rows. Labels start at 5 and lists at 55; a list 133 wide ends at
// 188, inside the dialog's width of 200.
platform::DialogTemplate BuildTemplate() {
    platform::DialogTemplate kTemplate;
    kTemplate.m_uiStyle = NiDX9DeviceDialog::STYLE;
    kTemplate.m_kTitle = NiDX9DeviceDialog::TITLE;
    kTemplate.m_kFontName = NiDX9DeviceDialog::FONT;
    kTemplate.m_usPointSize = 8;
    kTemplate.m_sWidth = 200;
    kTemplate.m_sHeight = 140;
    const auto Add = [&](const char* pcClass, const char* pcText, std::int32_t iId, std::int16_t sX, std::int16_t sY,
                         std::int16_t sWidth, std::int16_t sHeight, std::uint32_t uiStyle) {
        // The braces fill DialogControl by member order, which puts the style before the position
        // although Add takes it last. Reordering that struct's members means reordering this line.
        kTemplate.m_kControls.push_back(DialogControl{pcClass, pcText, iId, uiStyle, sX, sY, sWidth, sHeight});
    };
    using platform::kDialogClassButton;
    using platform::kDialogClassComboBox;
    using platform::kDialogClassStatic;
    // Labels share kDialogIdNone because the handler does not address them; the lists and buttons
    // need ids of their own for OnCommand and the model calls.
    Add(kDialogClassStatic, "Mode:", platform::kDialogIdNone, 5, 5, 41, 13, kChildVisible);
    Add(kDialogClassComboBox, "", NiDX9DeviceDialog::IDC_MODE, 55, 5, 133, 45, kDropList);
    Add(kDialogClassStatic, "Adapter:", platform::kDialogIdNone, 5, 27, 41, 13, kChildVisible);
    Add(kDialogClassComboBox, "", NiDX9DeviceDialog::IDC_ADAPTER, 55, 27, 133, 45, kDropList);
    Add(kDialogClassStatic, "Resolution:", platform::kDialogIdNone, 5, 49, 41, 13, kChildVisible);
    Add(kDialogClassComboBox, "", NiDX9DeviceDialog::IDC_RESOLUTION, 55, 49, 133, 45, kDropList);
    Add(kDialogClassButton, "Use 24/32-bit ZBuffer if available", NiDX9DeviceDialog::IDC_ZBUFFER, 40, 66, 120, 14,
        kCheckBox);
    Add(kDialogClassStatic, "MultiSample:", platform::kDialogIdNone, 5, 88, 41, 13, kChildVisible);
    Add(kDialogClassComboBox, "", NiDX9DeviceDialog::IDC_MULTISAMPLE, 55, 88, 133, 45, kDropList);
    Add(kDialogClassButton, "CANCEL", platform::kDialogIdCancel, 123, 110, 51, 14, kPushButton);
    Add(kDialogClassButton, "OK", platform::kDialogIdOk, 40, 110, 51, 14, kPushButton);
    return kTemplate;
}

// The name may stand anywhere in the description, in exactly this letter case. A null adapter
// answers false, so a Choice without an adapter can be passed as it is.
bool IsPerfHudAdapter(const NiDX9AdapterDesc* pkAdapter) {
    return pkAdapter && std::strstr(pkAdapter->GetDescription(), kPerfHudName) != nullptr;
}

// One display format usable full screen is enough; a device without display formats answers false.
bool RunsFullscreen(const NiDX9DeviceDesc& kDevice) {
    for (std::uint32_t i = 0; i < kDevice.GetDisplayFormatCount(); ++i) {
        if (kDevice.GetDisplayFormat(i)->IsFullscreen()) return true;
    }
    return false;
}

// The dialog's own code: keeps the choice while the dialog runs and fills the lists from the
// adapter catalog.
class DeviceDialogProcedure final : public platform::DialogHandler {
public:
    // The catalog is held by reference, so it has to outlive the modal run.
    explicit DeviceDialogProcedure(const NiDX9AdapterCatalog& kCatalog) : m_rkCatalog(kCatalog) {}

    // Run seeds this before the dialog opens and reads it back after the dialog ends. Between the
    // two, the fill methods use it as the current state when they decide what to list.
    NiDX9DeviceDialog::Choice m_kChoice;

    // Each opening starts windowed on the first listed adapter, whatever an earlier round chose.
    // The mode has to be settled before FillFromAdapters, which filters by it.
    void OnInitDialog(DialogModel& kModel) override {
        kModel.SetTitle(NiDX9DeviceDialog::CAPTION);
        kModel.ResetList(NiDX9DeviceDialog::IDC_MODE);
        kModel.AddListItem(NiDX9DeviceDialog::IDC_MODE, "Windowed", kModeWindowed);
        kModel.AddListItem(NiDX9DeviceDialog::IDC_MODE, "Fullscreen", kModeFullscreen);
        kModel.SelectListItem(NiDX9DeviceDialog::IDC_MODE, 0);
        m_kChoice.m_bFullscreen = false;
        FillFromAdapters(kModel);
        kModel.SetChecked(NiDX9DeviceDialog::IDC_ZBUFFER, true);
        // Set last, so that commands arriving while the lists are being filled are ignored by
        // OnCommand instead of starting nested refills.
        m_bInitialised = true;
    }

    // The notification code is ignored: a list command is judged by whether the selection now
    // differs from m_kChoice, so repeated or unrelated notifications change nothing.
    void OnCommand(DialogModel& kModel, std::int32_t iId, std::uint32_t) override {
        if (!m_bInitialised) return;
        switch (iId) {
        // The choice has to be read before Finish, which empties the lists it is read from.
        case platform::kDialogIdOk: TakeChoice(kModel); Finish(kModel, kEndedOk); break;
        case platform::kDialogIdCancel: Finish(kModel, kEndedCancel); break;
        case NiDX9DeviceDialog::IDC_MODE: {
            const std::int32_t iSelection = kModel.GetListSelection(iId);
            // A mode list without a selection counts as windowed.
            const bool bFullscreen = iSelection >= 0 && kModel.GetListValue(iId, iSelection) == kModeFullscreen;
            // Refilling for an unchanged mode would throw away the adapter, resolution and sample
            // count already picked.
            if (bFullscreen == m_kChoice.m_bFullscreen) break;
            m_kChoice.m_bFullscreen = bFullscreen;
            FillFromAdapters(kModel);
            break;
        }
        case NiDX9DeviceDialog::IDC_ADAPTER: {
            const NiDX9AdapterDesc* pkAdapter = SelectedAdapter(kModel);
            if (pkAdapter == m_kChoice.m_pkAdapter) break;
            // The adapter and its device go in first: FillResolutions reads the adapter, and
            // FillMultisamples reads the device and the mode that FillResolutions leaves behind.
            SetAdapter(pkAdapter);
            FillResolutions(kModel);
            FillMultisamples(kModel);
            break;
        }
        case NiDX9DeviceDialog::IDC_RESOLUTION: {
            const NiDX9ModeDesc* pkMode = SelectedMode(kModel);
            if (pkMode == m_kChoice.m_pkMode) break;
            m_kChoice.m_pkMode = pkMode;
            FillMultisamples(kModel);
            break;
        }
        default: break;
        }
    }

private:
    static constexpr std::int32_t kNone = DialogModel::kNoSelection;

    // Adapter and device change together here so that they cannot belong to different adapters.
    // The device may be null even when the adapter is not.
    void SetAdapter(const NiDX9AdapterDesc* pkAdapter) {
        m_kChoice.m_pkAdapter = pkAdapter;
        m_kChoice.m_pkDevice = pkAdapter ? pkAdapter->GetDevice(gfx::kDeviceTypeHal) : nullptr;
    }

    // The item's value is the adapter's place in the catalog, not its place in the list, because
    // FillAdapters skips some. If catalog adapter 0 is unusable and 1 is usable, list item 0
    // carries the value 1.
    const NiDX9AdapterDesc* SelectedAdapter(const DialogModel& kModel) const {
        const std::int32_t iSelection = kModel.GetListSelection(NiDX9DeviceDialog::IDC_ADAPTER);
        if (iSelection == kNone) return nullptr;
        const auto iOrdinal = kModel.GetListValue(NiDX9DeviceDialog::IDC_ADAPTER, iSelection);
        return iOrdinal < 0 ? nullptr : m_rkCatalog.GetAdapter(static_cast<std::uint32_t>(iOrdinal));
    }

    // The index only makes sense for the adapter the list was filled from, so
    // m_kChoice.m_pkAdapter has to be current before this is called. Windowed, the list is empty
    // and the answer is null.
    const NiDX9ModeDesc* SelectedMode(const DialogModel& kModel) const {
        const std::int32_t iSelection = kModel.GetListSelection(NiDX9DeviceDialog::IDC_RESOLUTION);
        if (iSelection == kNone || !m_kChoice.m_pkAdapter) return nullptr;
        const auto iIndex = kModel.GetListValue(NiDX9DeviceDialog::IDC_RESOLUTION, iSelection);
        return iIndex < 0 ? nullptr : m_kChoice.m_pkAdapter->GetMode(static_cast<std::uint32_t>(iIndex));
    }

    // The adapters and every list that depends on the adapter.
    void FillFromAdapters(DialogModel& kModel) {
        // The order matters: the first call sets the adapter and device, the second uses the
        // adapter and sets the mode, and the third uses the device and the mode.
        FillAdapters(kModel);
        FillResolutions(kModel);
        FillMultisamples(kModel);
    }

    void FillAdapters(DialogModel& kModel) {
        kModel.ResetList(NiDX9DeviceDialog::IDC_ADAPTER);
        for (std::uint32_t i = 0; i < m_rkCatalog.GetAdapterCount(); ++i) {
            const NiDX9AdapterDesc* pkAdapter = m_rkCatalog.GetAdapter(i);
            const NiDX9DeviceDesc* pkDevice = pkAdapter ? pkAdapter->GetDevice(gfx::kDeviceTypeHal) : nullptr;
            if (!pkDevice || !pkDevice->IsUsable()) continue;
            if (m_kChoice.m_bFullscreen && !RunsFullscreen(*pkDevice)) continue;
            kModel.AddListItem(NiDX9DeviceDialog::IDC_ADAPTER, pkAdapter->GetDescription(), i);
        }
        // When no adapter passes the filters the selection is cleared, SelectedAdapter then gives
        // null, and the resolution and multisampling lists stay empty.
        kModel.SelectListItem(NiDX9DeviceDialog::IDC_ADAPTER,
                              kModel.GetListCount(NiDX9DeviceDialog::IDC_ADAPTER) > 0 ? 0 : kNone);
        SetAdapter(SelectedAdapter(kModel));
    }

    void FillResolutions(DialogModel& kModel) {
        constexpr std::int32_t kId = NiDX9DeviceDialog::IDC_RESOLUTION;
        kModel.ResetList(kId);
        // Cleared before the early return, so a windowed choice or a missing adapter does not keep
        // a mode of the previous fill.
        m_kChoice.m_pkMode = nullptr;
        const NiDX9AdapterDesc* pkAdapter = m_kChoice.m_pkAdapter;
        if (!m_kChoice.m_bFullscreen || !pkAdapter) return;
        std::int32_t iPreferred = kNone;
        std::int32_t iFallback = kNone;
        for (std::uint32_t i = 0; i < pkAdapter->GetModeCount(); ++i) {
            const NiDX9ModeDesc* pkMode = pkAdapter->GetMode(i);
            const auto uiBits = static_cast<std::uint32_t>(pkMode->GetBitDepth());
            // Three ten-digit numbers with their separators and the ending need 41 characters
            // including the terminator, so 64 is enough. A usual entry reads "1024 x 768 x 32
            // bpp".
            char acText[64];
            FormatToBuffer(acText, sizeof(acText), "%u x %u x %u bpp", pkMode->GetWidth(), pkMode->GetHeight(),
                           uiBits);
            const std::int32_t iIndex = kModel.AddListItem(kId, acText, i);
            if (pkMode->GetWidth() == kDefaultWidth && pkMode->GetHeight() == kDefaultHeight) {
                // Where several modes share this size and depth, the first one listed is kept.
                if (uiBits == 32 && iPreferred == kNone) iPreferred = iIndex;
                if (uiBits == 16 && iFallback == kNone) iFallback = iIndex;
            }
        }
        // With neither default present, iFallback is still kNone: nothing is selected and the mode
        // is null. Accepting the dialog like that leads StartupForChoice to its fixed 640 x 480
        // case.
        kModel.SelectListItem(kId, iPreferred != kNone ? iPreferred : iFallback);
        m_kChoice.m_pkMode = SelectedMode(kModel);
    }

    // Offers what the device supports for one pair of colour and depth formats. The colour format
    // is that of the chosen mode or, without a mode, the one the device picks for the current
    // windowed state and bit depth.
    void FillMultisamples(DialogModel& kModel) {
        constexpr std::int32_t kId = NiDX9DeviceDialog::IDC_MULTISAMPLE;
        kModel.ResetList(kId);
        m_kChoice.m_uiMultisample = 0;
        const NiDX9DeviceDesc* pkDevice = m_kChoice.m_pkDevice;
        if (!pkDevice) return;
        kModel.AddListItem(kId, "No Multisampling", 0);
        kModel.SelectListItem(kId, 0);

        const std::uint32_t uiBits = m_kChoice.m_b32BitZBuffer ? 32 : 16;
        const bool bWindowed = !m_kChoice.m_bFullscreen;
        const std::uint32_t uiFormat =
            m_kChoice.m_pkMode ? m_kChoice.m_pkMode->GetFormat()
                               : NiDX9Formats::FramebufferFormatToD3D(pkDevice->ChooseFramebufferFormat(bWindowed, uiBits));
        const NiDX9DisplayFormatInfo* pkRecord = pkDevice->FindDisplayFormat(uiFormat);
        const std::uint32_t uiDepth = pkRecord ? pkRecord->ChooseDepthStencilFormat(uiFormat, uiBits, 0) : 0;
        // A missing display format record also gives depth 0, so past this line pkRecord is not
        // null. With no depth format the list keeps its single "No Multisampling" entry.
        if (uiDepth == 0) return;
        char acText[64];
        const std::uint32_t uiLevels = pkRecord->GetMaxQuality(bWindowed, uiFormat, uiDepth);
        for (std::uint32_t uiLevel = 0; uiLevel < uiLevels; ++uiLevel) {
            FormatToBuffer(acText, sizeof(acText), "Nonmaskable Level %d", static_cast<int>(uiLevel));
            // The high bit keeps quality levels apart from sample counts in one value: level 2
            // becomes 0x80000002, while two samples stay 2.
            kModel.AddListItem(kId, acText, static_cast<std::intptr_t>(uiLevel | NiDX9DeviceDialog::NONMASKABLE_BIT));
        }
        for (std::uint32_t uiSamples = kMinSamples; uiSamples <= kMaxSamples; ++uiSamples) {
            if (!pkRecord->SupportsMultisample(bWindowed, uiSamples, uiFormat, uiDepth)) continue;
            FormatToBuffer(acText, sizeof(acText), "%d Multisamples", static_cast<int>(uiSamples));
            kModel.AddListItem(kId, acText, static_cast<std::intptr_t>(uiSamples));
        }
    }

    // Reads the controls once more when OK is pressed. The adapter comes first because
    // SelectedMode looks its index up in m_kChoice.m_pkAdapter.
    void TakeChoice(const DialogModel& kModel) {
        SetAdapter(SelectedAdapter(kModel));
        m_kChoice.m_pkMode = SelectedMode(kModel);
        const std::int32_t iSample = kModel.GetListSelection(NiDX9DeviceDialog::IDC_MULTISAMPLE);
        // The cast back to 32 bits restores the high bit of a nonmaskable level whatever the width
        // of intptr_t. An empty list gives 0, the same value as "No Multisampling".
        m_kChoice.m_uiMultisample =
            iSample == kNone ? 0u
                             : static_cast<std::uint32_t>(kModel.GetListValue(NiDX9DeviceDialog::IDC_MULTISAMPLE, iSample));
        m_kChoice.m_b32BitZBuffer = kModel.IsChecked(NiDX9DeviceDialog::IDC_ZBUFFER);
    }

    // Empties the controls but leaves m_kChoice alone, so Run can still copy the result out.
    // Clearing m_bInitialised makes OnCommand ignore whatever arrives after this.
    void Finish(DialogModel& kModel, std::intptr_t iResult) {
        for (const std::int32_t iId : {NiDX9DeviceDialog::IDC_MODE, NiDX9DeviceDialog::IDC_ADAPTER,
                                       NiDX9DeviceDialog::IDC_RESOLUTION, NiDX9DeviceDialog::IDC_MULTISAMPLE}) {
            kModel.ResetList(iId);
        }
        m_bInitialised = false;
        kModel.End(iResult);
    }

    const NiDX9AdapterCatalog& m_rkCatalog;
    bool m_bInitialised = false;
};

// A request for the reference rasteriser wins over software vertex processing when both are set;
// with neither, the pure device kind is used.
std::uint32_t ChosenDeviceKind(const NiDX9DeviceDialog::Choice& kChoice, bool bRefRast, bool bSWVertex) {
    const bool bReference = kChoice.m_pkDevice && kChoice.m_pkDevice->GetDeviceType() == gfx::kDeviceTypeRef;
    if (bRefRast || bReference) return NiDX9Renderer::DEVDESC_REF;
    return bSWVertex ? NiDX9Renderer::DEVDESC_HAL_SWVERTEX : NiDX9Renderer::DEVDESC_PURE;
}

// A PerfHUD adapter only runs the reference device kinds; full screen has no mixed-vertex one.
std::uint32_t PerfHudDeviceKind(bool bFullscreen, bool bRefRast, bool bSWVertex) {
    // Tested first, so the reference request also wins here. With only bSWVertex set, a window
    // gets the mixed-vertex kind and full screen the plain reference kind.
    if (bRefRast) return NiDX9Renderer::DEVDESC_REF;
    if (bSWVertex) return bFullscreen ? NiDX9Renderer::DEVDESC_REF : NiDX9Renderer::DEVDESC_REF_MIXEDVERTEX;
    return NiDX9Renderer::DEVDESC_REF_HWVERTEX;
}

// What the renderer is made with for a choice. Full screen runs on the main window at the
// chosen mode, or at 640 x 480 on adapter 0 when no mode was chosen; windowed runs on the
// render window at its own size.
NiDX9Renderer::StartupParameters StartupForChoice(const NiDX9DeviceDialog::Choice& kChoice,
                                                  platform::WindowHandle hMainWindow,
                                                  platform::WindowHandle hRenderWindow, std::uint32_t uiFlags,
                                                  bool bRefRast, bool bSWVertex) {
    const bool bPerfHud = IsPerfHudAdapter(kChoice.m_pkAdapter);
    if (!kChoice.m_bFullscreen) {
        // Members not named here keep the defaults of StartupParameters. The multisampling value
        // is passed on unchanged, including the high bit of a nonmaskable level.
        return {.m_uiFlags = uiFlags,
                .m_hDeviceWindow = hRenderWindow,
                .m_hFocusWindow = hMainWindow,
                .m_uiAdapter = kChoice.m_pkAdapter ? kChoice.m_pkAdapter->GetAdapter() : 0,
                .m_uiDeviceKind = bPerfHud ? PerfHudDeviceKind(false, bRefRast, bSWVertex)
                                           : ChosenDeviceKind(kChoice, bRefRast, bSWVertex),
                .m_uiFramebufferMode = kChoice.m_uiMultisample,
                .m_uiBackBufferCount = 1};
    }
    uiFlags |= NiDX9Renderer::USE_FULLSCREEN;
    // One missing pointer is enough for the fixed case, which then ignores the chosen adapter, the
    // sample count and the bRefRast and bSWVertex requests. Below this test all three pointers can
    // be dereferenced.
    if (!kChoice.m_pkAdapter || !kChoice.m_pkDevice || !kChoice.m_pkMode) {
        return {.m_uiWidth = kDefaultWidth,
                .m_uiHeight = kDefaultHeight,
                .m_uiFlags = uiFlags,
                .m_hDeviceWindow = hMainWindow,
                .m_hFocusWindow = hMainWindow,
                .m_uiAdapter = 0,
                .m_uiDeviceKind = NiDX9Renderer::DEVDESC_PURE,
                .m_uiPresentationInterval = 1,
                .m_uiBackBufferCount = 1};
    }
    const NiDX9ModeDesc& kMode = *kChoice.m_pkMode;
    return {.m_uiWidth = kMode.GetWidth(),
            .m_uiHeight = kMode.GetHeight(),
            .m_uiFlags = uiFlags,
            .m_hDeviceWindow = hMainWindow,
            .m_hFocusWindow = hMainWindow,
            .m_uiAdapter = kChoice.m_pkAdapter->GetAdapter(),
            .m_uiDeviceKind = bPerfHud ? PerfHudDeviceKind(true, bRefRast, bSWVertex)
                                       : ChosenDeviceKind(kChoice, bRefRast, bSWVertex),
            .m_uiFramebufferFormat = NiDX9Formats::D3DToFramebufferFormat(kMode.GetFormat()),
            .m_uiFramebufferMode = kChoice.m_uiMultisample,
            .m_uiBackBufferCount = 1};
}

}  // namespace

const platform::DialogTemplate& NiDX9DeviceDialog::GetTemplate() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid between dialogs.
    static const platform::DialogTemplate s_kTemplate = BuildTemplate();
    return s_kTemplate;
}

// rkChoice is both input and output, and it is written back after a cancel too; it stays untouched
// only when there is no catalog.
std::int32_t NiDX9DeviceDialog::Run(platform::WindowHandle hWnd, Choice& rkChoice) {
    const NiDX9AdapterCatalog* pkCatalog = NiDX9AdapterCatalog::Get();
    if (!pkCatalog) return RESULT_CANCEL;
    DeviceDialogProcedure kProcedure(*pkCatalog);
    kProcedure.m_kChoice = rkChoice;
    const std::intptr_t iResult = platform::RunModalDialog(hWnd, GetTemplate(), kProcedure);
    rkChoice = kProcedure.m_kChoice;
    // Keeps the rule of Choice that a mode accompanies only a full-screen choice.
    if (!rkChoice.m_bFullscreen) rkChoice.m_pkMode = nullptr;
    // Every ending other than kEndedOk counts as a cancel, including whatever RunModalDialog gives
    // when it could not show the dialog.
    return iResult == kEndedOk ? RESULT_OK : RESULT_CANCEL;
}

NiPointer<NiRenderer> NiDX9DeviceDialog::CreateRendererFromDialog(platform::WindowHandle hMainWindow,
                                                                  platform::WindowHandle hRenderWindow, bool bStencil,
                                                                  bool bMultiThread, bool bRefRast, bool bSWVertex,
                                                                  bool& rbNVPerfHUD, bool& rbFullscreen) {
    // Taken once, before the first attempt, so that each retry returns to the original place and
    // not to where a failed attempt left the window.
    platform::WindowRect kBefore;
    const bool bHaveRect = platform::GetWindowRect(hMainWindow, &kBefore);
    Choice kChoice;
    for (;;) {
        if (Run(hMainWindow, kChoice) != RESULT_OK) return nullptr;
        // Both flags are written before creation is tried, so a cancel after a failed attempt
        // leaves that attempt's values in them. rbNVPerfHUD is only ever raised here; a true
        // passed in stays true.
        rbFullscreen = kChoice.m_bFullscreen;
        if (IsPerfHudAdapter(kChoice.m_pkAdapter)) rbNVPerfHUD = true;

        std::uint32_t uiFlags = 0;
        if (bStencil) uiFlags |= NiDX9Renderer::USE_STENCIL;
        if (bMultiThread) uiFlags |= NiDX9Renderer::USE_MULTITHREADED;
        if (!kChoice.m_b32BitZBuffer) uiFlags |= NiDX9Renderer::USE_16BITBUFFERS;
        NiDX9Renderer* pkRenderer = NiDX9Renderer::Create(
            StartupForChoice(kChoice, hMainWindow, hRenderWindow, uiFlags, bRefRast, bSWVertex));
        if (pkRenderer) return pkRenderer;
        // A full-screen attempt may have moved the window; the next choice starts from where
        // it was.
        if (bHaveRect) {
            platform::MoveAppWindow(hMainWindow, kBefore.m_iLeft, kBefore.m_iTop, kBefore.Width(), kBefore.Height(),
                                    true);
        }
    }
}
