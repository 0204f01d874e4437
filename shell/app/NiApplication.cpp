/*
 * Runs the program's window, renderer, input and scene as one application that draws a frame
 * whenever the message queue runs empty. The constructor only makes the window record, the culling
 * pair and the global entries; StartUp builds the rest, so options such as full screen must be set
 * between the two. After that PumpMessages drives everything: it dispatches messages, then
 * RunFrame polls input, draws the scene with the screen items over it and presents the result.
 * Frame pacing rests on the time fields that CheckFrameTime keeps. The steps share the renderer
 * pointer and test it for null, since it is empty before StartUp and after ShutDown.
 */
#include "shell/app/NiApplication.h"

#include "engine/core/camera/NiCamera.h"
#include "engine/core/camera/NiCuller.h"
#include "engine/core/camera/NiDrawScene.h"
#include "engine/core/camera/NiVisibleSet.h"
#include "engine/core/image/NiPixelConverter.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/math/NiRgb.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/screen/NiScreenElements.h"
#include "engine/core/screen/NiScreenTexture.h"
#include "engine/core/system/NiSystem.h"
#include "engine/core/texture/NiTexture.h"
#include "platform/window/PlatformWindow.h"
#include "shell/app/NiApplicationWindow.h"
#include "shell/app/NiCommandLine.h"
#include "shell/app/NiCreateRenderer.h"
#include "shell/app/NiFrameRateDisplay.h"
#include "shell/app/NiUtilities.h"
#include "shell/input/NiDI8InputSystem.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The default camera: a vertical field of view of 20 degrees on a 4:3 view.
constexpr float kHalfFieldOfViewDegrees = 10.0f;
// std::tan takes radians: the 10 degrees of the half angle become about 0.1745.
constexpr float kRadiansPerDegree = NiPi / 180.0f;
constexpr float kAspectRatio = 1.3333334f;
constexpr float kNearPlane = 1.0f;
constexpr float kFarPlane = 1000.0f;

constexpr float kClearGrey = 0.5f;

// The input system's creation values: axes reported from -100 to 100, and a game-pad
// setting the input system keeps but does not act on.
constexpr std::uint32_t kGamePadSetting = 2;
constexpr std::int32_t kAxisLow = -100;
constexpr std::int32_t kAxisHigh = 100;

// The last time before the first frame was timed.
constexpr float kNoFrameTimedYet = -1.0f;

// The renderer's off-screen frame state while an off-screen frame is open.
constexpr std::int32_t kOffScreenFrameOpen = 1;

// An off-screen frame counts as open too, so DrawFrame also binds the main target group when only
// that kind is running.
bool FrameIsOpen(const NiRenderer& kRenderer) {
    return kRenderer.GetFrameState() == NiRenderer::FRAMESTATE_INSIDE_FRAME ||
           kRenderer.GetOffScreenFrameState() == kOffScreenFrameOpen;
}

// Takes the first entry equal to pkItem out of the list; nothing when it is not there.
template <class T>
void RemoveFirst(NiTCountedArray<T>& kList, T* pkItem) {
    // One call undoes one add: the return after RemoveAt leaves later equal entries in place, and
    // the loop does not go on over a list that has just changed.
    for (std::uint32_t i = 0; i < kList.GetSize(); ++i) {
        if (kList.ElementAt(i) == pkItem) {
            kList.RemoveAt(i);
            return;
        }
    }
}

// Passes the window's new size on to its status bar, splits the bar into equal panes across
// the client width (the last pane ends exactly at its edge) and answers the bar's height.
std::int32_t FitStatusBar(const NiApplicationWindow& kWindow, platform::WindowHandle hBar, std::int32_t iClientWidth,
                          std::uint32_t uiSizeType, platform::MessageSecond iPackedSize) {
    // The bar takes its new size before its panes are divided and its height is measured, as both
    // depend on it.
    platform::SendWindowMessage(hBar, platform::kMsgSize, uiSizeType, iPackedSize);
    // A bar can outlive its panes (a switch to full screen sets their count to 0): it keeps
    // the parts it has.
    const std::uint32_t uiPanes = kWindow.GetNumStatusPanes();
    // With no panes, uiPanes - 1 would wrap round and index far outside an empty vector.
    if (uiPanes > 0) {
        std::vector<std::int32_t> kEdges(uiPanes);
        for (std::uint32_t i = 0; i + 1 < uiPanes; ++i) {
            // The product is formed in 64 bits and divided last, so rounding does not add up from
            // pane to pane. Three panes over 1024 pixels end at 341, 682 and, by the line after
            // the loop, 1024; plain division would have left the last edge wherever rounding put
            // it.
            kEdges[i] = static_cast<std::int32_t>((i + 1) * static_cast<std::int64_t>(iClientWidth) / uiPanes);
        }
        kEdges[uiPanes - 1] = iClientWidth;
        platform::SendWindowMessage(hBar, platform::kMsgStatusSetParts, uiPanes,
                                    reinterpret_cast<platform::MessageSecond>(kEdges.data()));
    }
    platform::SendWindowMessage(hBar, platform::kMsgPaint, 0, 0);
    platform::WindowRect kBar;
    // A height of 0 when the rectangle cannot be read makes OnWindowResize give the render window
    // the whole client height.
    return platform::GetWindowRect(hBar, &kBar) ? kBar.Height() : 0;
}

// True for a pad holding both quit buttons down.
bool HoldsQuitButtons(const NiInputGamePad* pkPad) {
    // A null pad counts as not holding the buttons, so the caller can pass every slot without
    // looking first.
    return pkPad != nullptr && pkPad->ButtonIsDown(NiApplication::QUIT_BUTTON_A) &&
           pkPad->ButtonIsDown(NiApplication::QUIT_BUTTON_B);
}

// True when the command line holds the option and it was not handed out before.
bool TakeOption(NiCommandLine& kCommandLine, const char* pcName) {
    // The answer comes back through the reference argument; what Option returns is not needed for
    // a plain switch.
    bool bFound = false;
    kCommandLine.Option(pcName, bFound);
    return bFound;
}

}  // namespace

NiAppErrorFunction NiAppErrorCallback = nullptr;

// Set by the constructor and cleared by the destructor of the same object. PumpMessages and
// ParseCommandLineOptions both test it for null before use.
NiApplication* NiApplication::ms_pkApplication = nullptr;
// The program has no instance handle of its own on this platform; any value other than 0
// names it.
std::uintptr_t NiApplication::ms_uiInstance = 1;

// The culler is handed the bare pointer of the visible set, so m_pkVisible must stay declared
// before m_pkCuller in the class: members are initialised in declaration order, whatever the order
// written here. A bit depth of 0 means windowed, any other value sets the full-screen flag as
// well.
NiApplication::NiApplication(const char* pcWindowCaption, std::uint32_t uiWidth, std::uint32_t uiHeight,
                             std::uint32_t uiMenuID, std::uint32_t uiNumStatusPanes, std::uint32_t uiBitDepth)
    : m_kScreenElements(SCREEN_LIST_SIZE, SCREEN_LIST_SIZE),
      m_kScreenTextures(SCREEN_LIST_SIZE, SCREEN_LIST_SIZE),
      m_pkAppWindow(std::make_unique<NiApplicationWindow>(pcWindowCaption, uiWidth, uiHeight, uiNumStatusPanes,
                                                          platform::kStyleFixedMainWindow)),
      m_uiMenuID(uiMenuID),
      m_bFullscreen(uiBitDepth != 0),
      m_uiBitDepth(uiBitDepth),
      m_pkVisible(std::make_unique<NiVisibleSet>(VISIBLE_SET_SIZE, VISIBLE_SET_SIZE)),
      m_pkCuller(std::make_unique<NiCuller>(m_pkVisible.get())) {
    // The destructor puts a NiBasicImageConverter back in this place, so the full converter is
    // installed only for the application's lifetime.
    NiBasicImageConverter::SetGlobal(new NiPixelConverter());
    ms_pkApplication = this;
    NiTexture::SetMipmapByDefault(true);
}

NiApplication::~NiApplication() {
    NiBasicImageConverter::SetGlobal(new NiBasicImageConverter());
    NiCommandLine::DeleteGlobal();
    // The window record's own teardown resizes the main window: those messages, and any
    // later one, find no application and take the default handling.
    if (ms_pkApplication == this) ms_pkApplication = nullptr;
    m_pkAppWindow.reset();
    // The culler goes before the visible set because it was built on that set's bare pointer.
    m_pkCuller.reset();
    m_pkVisible.reset();
    m_pkFrameRate.reset();
    m_kScreenElements.RemoveAll();
    m_kScreenTextures.RemoveAll();
    m_spInputSystem = nullptr;
    m_spRenderer = nullptr;
    m_spCamera = nullptr;
    m_spScene = nullptr;
}

// ---- Frame-rate display --------------------------------------------------------------------

void NiApplication::SetFrameRateDisplayVisible(bool bVisible) {
    // The lists are touched only when the state really changes; showing a visible display twice
    // would otherwise append its elements twice, while hiding takes out one entry. Without a
    // display only the flag is stored.
    if (m_pkFrameRate && bVisible != m_bFrameRateDisplayVisible) {
        if (bVisible) {
            AppendScreenElements(m_pkFrameRate->GetScreenElements());
        } else {
            RemoveScreenElements(m_pkFrameRate->GetScreenElements());
        }
    }
    m_bFrameRateDisplayVisible = bVisible;
}

void NiApplication::SetFrameRateDisplay(NiFrameRateDisplay* pkDisplay) {
    // The old display's elements leave the screen list while the display still exists to name
    // them; after the reset there would be nothing left to ask.
    if (m_pkFrameRate && m_bFrameRateDisplayVisible) RemoveScreenElements(m_pkFrameRate->GetScreenElements());
    // The display it already owns is kept: deleting it would leave the application holding it.
    if (pkDisplay != m_pkFrameRate.get()) m_pkFrameRate.reset(pkDisplay);
    // A new display starts hidden, even if the flag was set before it arrived;
    // SetFrameRateDisplayVisible puts it on the screen.
    m_bFrameRateDisplayVisible = false;
}

// ---- Start and end -------------------------------------------------------------------------

bool NiApplication::StartUp() {
    // The chain stops at the first false, and its order matters: the input parameters carry the
    // renderer, so BuildRenderer must come before CreateInputSystem. What was already built stays
    // until ShutDown or the destructor.
    if (!BuildCamera() || !BuildRenderer() || !CreateInputSystem() || !BuildSceneRoot()) return false;
    // Brings scene and camera up to date once at time 0. The frame steps in this class do not
    // refresh them again, so an override that moves something has to do so itself.
    m_spScene->RefreshWorld(0.0f, true);
    m_spScene->RefreshProperties();
    m_spScene->RefreshEffects();
    m_spCamera->RefreshWorld(0.0f, true);
    return true;
}

void NiApplication::ShutDown() {
    // Comes before the lists are cleared, so the display takes its own elements out and is then
    // deleted. The window record is not released here; it lasts until the destructor.
    SetFrameRateDisplay(nullptr);
    m_kScreenElements.RemoveAll();
    m_kScreenTextures.RemoveAll();
    m_spInputSystem = nullptr;
    m_spScene = nullptr;
    m_spCamera = nullptr;
    m_spRenderer = nullptr;
}

// Cannot fail here; the result is for overrides, whose false makes StartUp fail.
bool NiApplication::BuildSceneRoot() {
    m_spScene = new NiNode(0);
    return true;
}

bool NiApplication::BuildCamera() {
    m_spCamera = new NiCamera();
    // Half the height of the view at distance 1, which is also the near plane: tan(10 degrees) is
    // about 0.176, and times 4/3 gives a half width of about 0.235.
    const float fTop = std::tan(kHalfFieldOfViewDegrees * kRadiansPerDegree);
    const float fRight = fTop * kAspectRatio;
    m_spCamera->SetViewVolume(NiViewVolume(-fRight, fRight, fTop, -fTop, kNearPlane, kFarPlane, false));
    m_spCamera->SetViewPort(NiViewRect(0.0f, 1.0f, 1.0f, 0.0f));
    return true;
}

bool NiApplication::BuildRenderer() {
    // All the display settings are read here and passed on once, so a setter called after this
    // step does not reach the renderer through it.
    m_spRenderer = CreateRenderer(GetWindowReference(), GetRenderWindowReference(), m_bRendererDialog, m_uiBitDepth,
                                  m_pkAppWindow->GetWidth(), m_pkAppWindow->GetHeight(), m_bStencil, m_bMultiThread,
                                  m_bRefRast, m_bSWVertex, m_bNVPerfHUD, m_bFullscreen);
    if (!m_spRenderer) {
        ReportError(RENDERER_FAILED);
        return false;
    }
    m_spRenderer->SetClearColorRGB(NiRgb(kClearGrey, kClearGrey, kClearGrey));
    return true;
}

bool NiApplication::CreateInputSystem() {
    // The parameters come from a virtual method, so a derived class can change them without
    // repeating the creation. They are deleted right after the call, whether or not it succeeded.
    NiInputSystem::CreateParams* pkParams = MakeInputCreateParams();
    m_spInputSystem = CreateNiInputSystem(pkParams);
    delete pkParams;
    if (!m_spInputSystem) {
        ReportError(INPUT_CREATION_FAILED);
        return false;
    }
    const std::uint32_t uiPending = m_spInputSystem->CheckEnumerationPending();
    // These two answers end start-up with false but without a call to ReportError; any other
    // answer goes on to open the devices.
    if (uiPending == NIIERR_NOT_ENUMERATED || uiPending == NIIERR_STARTUP_FAILED) return false;
    if (m_spInputSystem->OpenMouse() == nullptr || m_spInputSystem->OpenKeyboard() == nullptr) {
        ReportError(INPUT_OPEN_FAILED);
        return false;
    }
    // Mouse and keyboard are required, a game pad is not: the result is ignored, and start-up
    // succeeds without one.
    m_spInputSystem->OpenGamePad(0, 0);
    return true;
}

// Reads the renderer, the window handle and the exclusive-mouse setting as they are now, so all
// three must be in place before CreateInputSystem runs.
NiInputSystem::CreateParams* NiApplication::MakeInputCreateParams() {
    auto* pkParams = new NiDI8InputSystem::DI8CreateParams();
    pkParams->m_spRenderer = m_spRenderer;
    pkParams->m_uiKeyboardFlags = KEYBOARD_FLAGS;
    pkParams->m_uiMouseFlags = m_bExclusiveMouse ? EXCLUSIVE_MOUSE_FLAGS : MOUSE_FLAGS;
    pkParams->m_uiGamePadSetting = kGamePadSetting;
    pkParams->m_iAxisLow = kAxisLow;
    pkParams->m_iAxisHigh = kAxisHigh;
    pkParams->m_uiInstance = ms_uiInstance;
    pkParams->m_hWindow = GetWindowReference();
    pkParams->m_spActionMap = nullptr;
    return pkParams;
}

void NiApplication::ReportError(const char* pcText) {
    // With no callback installed the text is dropped, and the false returned by the failing step
    // is the only sign.
    if (NiAppErrorCallback != nullptr) NiAppErrorCallback(pcText, ERROR_CAPTION, 0);
}

// ---- Input ---------------------------------------------------------------------------------

void NiApplication::PollInput() {
    if (!m_spInputSystem) return;
    // The mode picks one of two update calls, and both report a lost device through the same
    // result, which is dealt with before HandleQuitInput reads the keys.
    const std::uint32_t uiResult = m_spInputSystem->GetMode() == NiInputSystem::MAPPED
                                       ? m_spInputSystem->UpdateMappedDevices()
                                       : m_spInputSystem->UpdateDevices();
    if (uiResult == NIIERR_DEVICE_LOST) m_spInputSystem->HandleLostDevices();
}

void NiApplication::HandleQuitInput() {
    if (!m_spInputSystem) return;
    if (const NiInputKeyboard* pkKeyboard = m_spInputSystem->GetKeyboard()) {
        // Quitting wins over configuration: Tab is looked at only when neither Escape nor Q was
        // pressed.
        if (pkKeyboard->KeyWasPressed(KEY_ESCAPE) || pkKeyboard->KeyWasPressed(KEY_Q)) {
            QuitApplication();
        } else if (pkKeyboard->KeyWasPressed(KEY_TAB)) {
            RunInputConfiguration();
        }
    }
    for (std::uint32_t i = 0; i < NiInputSystem::MAX_GAMEPADS; ++i) {
        if (HoldsQuitButtons(m_spInputSystem->GetGamePad(i))) QuitApplication();
    }
}

void NiApplication::RunInputConfiguration() {
    if (m_spInputSystem) m_spInputSystem->RunDeviceConfigDialog();
}

// Null until CreateInputSystem has succeeded and again after ShutDown, so readers of the input
// host must allow for that.
BrInputDevices* NiApplication::GetInputDevices() { return m_spInputSystem; }

// ---- The frame -----------------------------------------------------------------------------

void NiApplication::RunFrame() {
    // A refused frame skips everything, input polling included, and is not counted in m_iClicks.
    if (!CheckFrameTime()) return;
    AdvanceFrame();
    BeginRender();
    DrawFrame();
    EndRender();
    PresentFrame();
    ++m_iClicks;
}

void NiApplication::AdvanceFrame() {
    PollInput();
    HandleQuitInput();
    // Samples are taken only while the display is shown; a hidden one costs nothing and its digits
    // stand still.
    if (m_pkFrameRate && m_bFrameRateDisplayVisible) {
        m_pkFrameRate->TakeSample();
        m_pkFrameRate->UpdateDigits();
    }
}

void NiApplication::BeginRender() {
    if (m_spRenderer) m_spRenderer->StartFrame();
}

void NiApplication::DrawFrame() {
    if (!m_spRenderer) return;
    // An override may have bound a target group of its own already; then it is used as it stands,
    // without the clear. Outside an open frame nothing is bound here.
    if (FrameIsOpen(*m_spRenderer) && !m_spRenderer->IsRenderTargetGroupActive()) {
        m_spRenderer->BeginUsingRenderTargetGroup(m_spRenderer->GetMainTargetGroup(), NiRenderer::CLEAR_ALL);
    }
    NiCullAndDrawScene(m_spCamera, m_spScene, *m_pkCuller, nullptr);
    // Drawn before the target group is released, so the items land on the same target as the scene
    // and on top of it.
    DrawScreenItems();
    m_spRenderer->StopUsingRenderTargetGroup();
}

void NiApplication::DrawScreenItems() {
    if (!m_spRenderer) return;
    if (m_spRenderer->IsDrawing()) m_spRenderer->ApplyScreenCamera(nullptr);
    // Elements come first and textures second, so a texture covers an element at the same place.
    // Null slots are passed over in both lists.
    for (std::uint32_t i = 0; i < m_kScreenElements.GetSize(); ++i) {
        if (NiScreenElements* pkElements = m_kScreenElements.ElementAt(i)) pkElements->RenderImmediate(m_spRenderer);
    }
    for (std::uint32_t i = 0; i < m_kScreenTextures.GetSize(); ++i) {
        if (NiScreenTexture* pkTexture = m_kScreenTextures.ElementAt(i)) m_spRenderer->DrawScreenTexture(pkTexture);
    }
}

void NiApplication::EndRender() {
    if (m_spRenderer) m_spRenderer->FinishFrame();
}

void NiApplication::PresentFrame() {
    if (m_spRenderer) m_spRenderer->PresentFrame();
}

// Adds the time since the last call to a running total and allows a frame once that total has
// moved on by the minimum period. With a period of 0.02 and calls 0.008 seconds apart, the totals
// 0.008 and 0.016 are refused and 0.024 passes, giving a frame time of 0.024.
bool NiApplication::CheckFrameTime() {
    const float fNow = NiSecondsSinceStart();
    // The exact comparison works because the field starts as this very value and is afterwards
    // only given clock readings.
    if (m_fLastTime == kNoFrameTimedYet) {
        m_fLastTime = fNow;
        m_fAccumTime = 0.0f;
        m_iClicks = 0;
    }
    m_fCurrentTime = fNow;
    const float fDelta = fNow - m_fLastTime;
    // With this setting a clock that stands still does not hold the frame back: it runs whatever
    // the minimum period, and m_fFrameTime keeps its former value.
    if (m_bNVPerfHUD && fDelta == 0.0f) return true;
    // A clock that went back counts as one that stood still.
    m_fLastTime = fNow;
    // Readings of 5.0, 4.0 and 4.1 add 0 and then 0.1: the total never falls, and time counts on
    // from the lower reading at once.
    m_fAccumTime += std::max(fDelta, 0.0f);
    if (m_fAccumTime < m_fLastFrame + m_fMinFramePeriod) return false;
    // Measured from the last frame allowed, not the last call, so the time of refused calls is
    // included and none is lost.
    m_fFrameTime = m_fAccumTime - m_fLastFrame;
    m_fLastFrame = m_fAccumTime;
    return true;
}

void NiApplication::UpdateFrameRateText() {
    // The countdown starts at 1, so the first call writes the text at once and later ones every
    // m_iMaxTimer calls.
    if (--m_iTimer != 0) return;
    // No time since the last text would mean dividing by zero, so the rate is then 0. Otherwise it
    // is an average over the interval: 30 frames in 0.5 seconds show as "fps: 60.0".
    if (m_fAccumTime > 0.0f && m_fAccumTime > m_fLastFrameRateTime) {
        m_fFrameRate = static_cast<float>(m_iClicks - m_iLastFrameRateClicks) / (m_fAccumTime - m_fLastFrameRateTime);
    } else {
        m_fFrameRate = 0.0f;
    }
    char acText[32];
    FormatToBuffer(acText, sizeof(acText), "fps: %.1f", static_cast<double>(m_fFrameRate));
    m_pkAppWindow->SetStatusText(0, acText);
    m_iTimer = m_iMaxTimer;
    m_fLastFrameRateTime = m_fAccumTime;
    m_iLastFrameRateClicks = m_iClicks;
}

// ---- Windows and messages ------------------------------------------------------------------

bool NiApplication::OnWindowResize(std::int32_t iWidth, std::int32_t iHeight, std::uint32_t uiSizeType) {
    // Records the new outer size, fits the status bar, and gives the render window what is left of
    // the client area: 1024 by 768 with a bar 20 high leaves 1024 by 748.
    NiApplicationWindow& kWindow = *m_pkAppWindow;
    kWindow.SetParentWidth(static_cast<std::uint32_t>(iWidth));
    kWindow.SetParentHeight(static_cast<std::uint32_t>(iHeight));

    platform::WindowRect kClient;
    platform::GetClientRect(kWindow.GetWindowReference(), &kClient);
    const platform::WindowHandle hBar = kWindow.GetStatusWindowReference();
    const std::int32_t iBarHeight =
        hBar.IsNull() ? 0
                      : FitStatusBar(kWindow, hBar, kClient.Width(), uiSizeType,
                                     platform::PackWords(static_cast<std::uint32_t>(iWidth),
                                                         static_cast<std::uint32_t>(iHeight)));

    const platform::WindowHandle hRender = kWindow.GetRenderWindowReference();
    if (!hRender.IsNull()) {
        platform::MoveAppWindow(hRender, 0, 0, kClient.Width(), kClient.Height() - iBarHeight, false);
        if (!hBar.IsNull()) platform::SendWindowMessage(hBar, platform::kMsgPaint, 0, 0);
        platform::WindowRect kRender;
        // The record takes the size the render window really has, not the one asked for.
        // BuildRenderer passes this width and height on, so they must describe the drawing area;
        // without a render window they stay as they were.
        if (platform::GetWindowRect(hRender, &kRender)) {
            kWindow.SetWidth(static_cast<std::uint32_t>(kRender.Width()));
            kWindow.SetHeight(static_cast<std::uint32_t>(kRender.Height()));
        }
    }
    return true;
}

bool NiApplication::HandleWindowMessage(const platform::WindowMessage&) { return false; }

bool NiApplication::PumpMessages() {
    platform::WindowMessage kMessage;
    while (platform::PeekWindowMessage(&kMessage, true)) {
        // Returns before the frame, so nothing is drawn once the quit message is out, and messages
        // still behind it stay in the queue.
        if (kMessage.m_uiId == platform::kMsgQuit) return false;
        platform::TranslateWindowMessage(kMessage);
        platform::DispatchWindowMessage(kMessage);
    }
    // Goes through the global pointer because a message dispatched above may have led to the
    // application's end; the destructor clears the pointer, and then no frame is run.
    if (ms_pkApplication != nullptr) ms_pkApplication->RunFrame();
    return true;
}

void NiApplication::RunMessageLoop() {
    while (PumpMessages()) {
    }
}

void NiApplication::QuitApplication() {
    // Posted, not handled on the spot: when HandleQuitInput calls this, the current frame still
    // finishes with its renderer and window, and a later pass of the message loop takes the
    // message.
    platform::PostWindowMessage(GetWindowReference(), platform::kMsgDestroy, 0, 0);
}

// ---- Access --------------------------------------------------------------------------------

platform::WindowHandle NiApplication::GetWindowReference() const {
    // An empty handle stands for a window record already released, as during the destructor.
    return m_pkAppWindow ? m_pkAppWindow->GetWindowReference() : platform::WindowHandle{};
}

platform::WindowHandle NiApplication::GetRenderWindowReference() const {
    return m_pkAppWindow ? m_pkAppWindow->GetRenderWindowReference() : platform::WindowHandle{};
}

// These four answer bare pointers that are null until their StartUp step has run and again after
// ShutDown.
NiNode* NiApplication::GetSceneRoot() const { return m_spScene; }
NiCamera* NiApplication::GetCamera() const { return m_spCamera; }
NiRenderer* NiApplication::GetRenderer() const { return m_spRenderer; }
NiInputSystem* NiApplication::GetInputSystem() const { return m_spInputSystem; }

std::uint32_t NiApplication::AppendScreenElements(NiScreenElements* pkElements) {
    // A null is answered with INVALID_INDEX and leaves the list alone, so callers can tell it from
    // a real slot.
    return pkElements != nullptr ? m_kScreenElements.Add(pkElements) : NiTCountedArray<NiScreenElements>::INVALID_INDEX;
}

void NiApplication::RemoveScreenElements(NiScreenElements* pkElements) { RemoveFirst(m_kScreenElements, pkElements); }

std::uint32_t NiApplication::AppendScreenTexture(NiScreenTexture* pkTexture) {
    return pkTexture != nullptr ? m_kScreenTextures.Add(pkTexture) : NiTCountedArray<NiScreenTexture>::INVALID_INDEX;
}

void NiApplication::RemoveScreenTexture(NiScreenTexture* pkTexture) { RemoveFirst(m_kScreenTextures, pkTexture); }

// ---- Command line --------------------------------------------------------------------------

void ParseCommandLineOptions() {
    // Has an effect on the renderer only between the application's construction and StartUp, since
    // BuildRenderer reads these settings once.
    NiCommandLine* pkCommandLine = NiCommandLine::GetGlobal();
    NiApplication* pkApp = NiApplication::GetApplication();
    if (pkCommandLine == nullptr || pkApp == nullptr) return;

    // Asked in this order: each option is handed out once, and "-swvertex" is not taken at all
    // when "-refrast" is there.
    if (TakeOption(*pkCommandLine, "full")) {
        pkApp->SetFullscreen(true);
        // Full screen also turns the renderer dialog off, which is on by default.
        pkApp->SetUseDialog(false);
    }
    if (TakeOption(*pkCommandLine, "refrast")) {
        pkApp->SetRefRast(true);
    } else if (TakeOption(*pkCommandLine, "swvertex")) {
        pkApp->SetSWVertex(true);
    }
    // Besides going to the renderer, this setting changes how CheckFrameTime treats a clock that
    // stands still.
    if (TakeOption(*pkCommandLine, "nvperf")) pkApp->SetNVPerfHUD(true);
}
