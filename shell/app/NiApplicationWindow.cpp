/*
 * Makes the application's windows, keeps the main window's height in step with the status bar, and
 * turns window messages into calls on the NiApplication object. The class must be registered
 * before CreateWindows runs, since the main and render windows are both made from it.
 * CreateWindows stores the handles that the status bar methods then work on. WindowProcedure is
 * static and has no record to hand, so it finds the application through
 * NiApplication::GetApplication for each message.
 */
#include "shell/app/NiApplicationWindow.h"

#include "platform/window/PlatformWindow.h"
#include "platform/window/WindowClassRegistry.h"
#include "shell/app/NiApplication.h"

#include <string_view>

using platform::MessageFirst;
using platform::MessageResult;
using platform::MessageSecond;
using platform::WindowHandle;
using platform::WindowRect;

namespace {

// The activation state sits in the low four bits of the activation message's first value.
constexpr MessageFirst kActivateStateMask = 0xF;

// A window of the given class, style and size at the top left of its parent.
platform::WindowCreateParams PlacedAtOrigin(std::string_view kClass, std::uint32_t uiStyle, std::int32_t iWidth,
                                            std::int32_t iHeight, WindowHandle hParent) {
    platform::WindowCreateParams kParams;
    kParams.m_kClassName = kClass;
    kParams.m_uiStyle = uiStyle;
    kParams.m_iX = 0;
    kParams.m_iY = 0;
    kParams.m_iWidth = iWidth;
    kParams.m_iHeight = iHeight;
    kParams.m_hParent = hParent;
    return kParams;
}

// A size message carries the new client width and height in the low and high words of its
// second value and the kind of resize in its first.
bool ResizeFromMessage(NiApplication& kApp, MessageFirst uiFirst, MessageSecond iSecond) {
    // Made unsigned first so that the words are cut from plain bits: 0x02580320 gives a width of
    // 0x0320 (800) and a height of 0x0258 (600).
    const auto uiPacked = static_cast<std::uintptr_t>(iSecond);
    return kApp.OnWindowResize(static_cast<std::int32_t>(platform::LowWord(uiPacked)),
                               static_cast<std::int32_t>(platform::HighWord(uiPacked)),
                               static_cast<std::uint32_t>(uiFirst));
}

}  // namespace

// Makes no window. The title pointer is tested for null before its first character is read.
NiApplicationWindow::NiApplicationWindow(const char* pcTitle, std::uint32_t uiWidth, std::uint32_t uiHeight,
                                         std::uint32_t uiNumStatusPanes, std::uint32_t uiWindowStyle)
    : m_kTitle(pcTitle != nullptr && *pcTitle != '\0' ? pcTitle : DEFAULT_TITLE),
      m_uiRenderWidth(uiWidth),
      m_uiRenderHeight(uiHeight),
      m_uiClientWidth(uiWidth),
      m_uiClientHeight(uiHeight),
      m_uiNumStatusPanes(uiNumStatusPanes),
      m_uiWindowStyle(uiWindowStyle) {}

NiApplicationWindow::~NiApplicationWindow() {
    // The bar is taken down only while the main window still exists, because DestroyStatusBar also
    // resizes that window.
    if (m_bStatusPanes && platform::IsAppWindow(m_hMainWindow)) DestroyStatusBar();
    m_kStatusWindows.clear();
    m_hMainWindow = {};
    m_hRenderWindow = {};
}

WindowHandle NiApplicationWindow::CreateWindows(std::int32_t iShowMode, WindowHandle hParent) {
    // Without an application the windows are made as windowed and without a menu.
    const NiApplication* pkApp = NiApplication::GetApplication();
    const bool bFullscreen = pkApp != nullptr && pkApp->GetFullscreen();
    const bool bMenu = pkApp != nullptr && pkApp->GetMenuID() != 0;

    // The render size is the client area wanted, so the rectangle is widened by the frame. Left
    // and top can turn negative, which is why Width() and Height() are used below: with 8 units of
    // frame on each side, a width of 800 becomes -8 to 808, that is 816.
    WindowRect kRect{0, 0, static_cast<std::int32_t>(m_uiRenderWidth), static_cast<std::int32_t>(m_uiRenderHeight)};
    platform::AdjustWindowRectForStyle(&kRect, m_uiWindowStyle, bMenu);

    platform::WindowCreateParams kMain =
        PlacedAtOrigin(CLASS_NAME, bFullscreen ? platform::kStylePopup : m_uiWindowStyle, kRect.Width(), kRect.Height(),
                       hParent);
    kMain.m_kTitle = m_kTitle;
    m_hMainWindow = platform::CreateAppWindow(kMain);
    if (m_hMainWindow.IsNull()) return {};

    // Comes after the main window, which is the bar's parent, and before it is shown, so the
    // growth for the bar is already done by then.
    CreateStatusBar();

    // The render window is shown only in windowed mode.
    const std::uint32_t uiRenderStyle =
        bFullscreen ? platform::kStyleChild : (platform::kStyleChild | platform::kStyleVisible);
    // Takes the render size unadjusted: a child without frame styles has a client area as large as
    // itself.
    m_hRenderWindow = platform::CreateAppWindow(PlacedAtOrigin(CLASS_NAME, uiRenderStyle,
                                                               static_cast<std::int32_t>(m_uiRenderWidth),
                                                               static_cast<std::int32_t>(m_uiRenderHeight),
                                                               m_hMainWindow));

    platform::ShowAppWindow(m_hMainWindow, iShowMode);
    platform::UpdateAppWindow(m_hMainWindow);
    return m_hMainWindow;
}

void NiApplicationWindow::CreateStatusBar() {
    const NiApplication* pkApp = NiApplication::GetApplication();
    // The zero is lasting: SetStatusText and SetStatusWindow refuse every pane from here on, and a
    // later call in windowed mode makes no bar.
    if (pkApp != nullptr && pkApp->GetFullscreen()) m_uiNumStatusPanes = 0;
    if (m_uiNumStatusPanes == 0 || m_bStatusPanes) return;

    // The bar sizes itself to the bottom of its parent: it is made with no size.
    const WindowHandle hBar = platform::CreateAppWindow(PlacedAtOrigin(
        platform::kStatusBarClassName, platform::kStyleChild | platform::kStyleVisible, 0, 0, m_hMainWindow));
    if (hBar.IsNull()) return;
    // The handle and the flag must both be set before StatusBarHeight is asked, which otherwise
    // answers 0 and leaves the main window too short by the bar.
    SetStatusWindow(hBar, 0);
    m_bStatusPanes = true;
    GrowMainWindow(StatusBarHeight());
}

void NiApplicationWindow::DestroyStatusBar() {
    if (!m_bStatusPanes) return;
    // Measured while the bar and its flag still stand. A bar 20 high that made the main window 620
    // instead of 600 brings it back to 600 here.
    const std::int32_t iHeight = StatusBarHeight();
    platform::DestroyAppWindow(m_kStatusWindows[0]);
    m_kStatusWindows[0] = {};
    m_bStatusPanes = false;
    GrowMainWindow(-iHeight);
}

void NiApplicationWindow::SetStatusText(std::uint32_t uiPane, const char* pcText) {
    if (uiPane >= m_uiNumStatusPanes || !m_bStatusPanes) return;
    const WindowHandle hBar = m_kStatusWindows[0];
    // All panes belong to the one bar window in slot 0, so the pane is chosen by the message's
    // first value, not by a handle of its own.
    platform::SendWindowMessage(hBar, platform::kMsgStatusSetText, uiPane, reinterpret_cast<MessageSecond>(pcText));
    platform::SendWindowMessage(hBar, platform::kMsgPaint, 0, 0);
}

void NiApplicationWindow::SetStatusWindow(WindowHandle hWindow, std::uint32_t uiPane) {
    if (uiPane >= m_uiNumStatusPanes) return;
    // After construction the pane count changes only to 0, so an index that passed the test above
    // fits the vector sized here.
    if (m_kStatusWindows.empty()) m_kStatusWindows.resize(m_uiNumStatusPanes);
    m_kStatusWindows[uiPane] = hWindow;
}

WindowHandle NiApplicationWindow::GetStatusWindowReference() const {
    // The flag is tested first because the vector is empty until a slot is first set.
    return m_bStatusPanes ? m_kStatusWindows[0] : WindowHandle{};
}

std::int32_t NiApplicationWindow::StatusBarHeight() const {
    WindowRect kBar;
    // The 0 given on failure makes GrowMainWindow keep the height as it is.
    if (!m_bStatusPanes || !platform::GetWindowRect(m_kStatusWindows[0], &kBar)) return 0;
    return kBar.Height();
}

void NiApplicationWindow::GrowMainWindow(std::int32_t iChange) {
    WindowRect kMain;
    if (!platform::GetWindowRect(m_hMainWindow, &kMain)) return;
    platform::MoveAppWindow(m_hMainWindow, kMain.m_iLeft, kMain.m_iTop, kMain.Width(), kMain.Height() + iChange, true);
}

MessageResult NiApplicationWindow::WindowProcedure(WindowHandle hWindow, std::uint32_t uiMessage, MessageFirst uiFirst,
                                                   MessageSecond iSecond) {
    NiApplication* pkApp = NiApplication::GetApplication();
    if (pkApp == nullptr) return platform::DefaultWindowProcedure(hWindow, uiMessage, uiFirst, iSecond);

    switch (uiMessage) {
        case platform::kMsgDestroy:
            pkApp->OnWindowDestroyed();
            platform::PostQuit(0);
            return 0;
        case platform::kMsgSize:
            // Only the main window's size is the application's: the render window's own size
            // message, which the resize itself causes, would overwrite the client size with
            // the render area's.
            if (hWindow == pkApp->GetWindowReference() && ResizeFromMessage(*pkApp, uiFirst, iSecond)) return 0;
            break;
        // The higher bits carry other state, so they are masked off before comparing: 0x10001 is
        // compared as 1.
        case platform::kMsgActivate:
            // A window activated by a click is not reported.
            switch (uiFirst & kActivateStateMask) {
                case platform::kActivateInactive:
                    pkApp->OnDeactivate();
                    break;
                case platform::kActivateActive:
                    pkApp->OnActivate();
                    break;
                default:
                    break;
            }
            break;
        // The default handling of an activation normally sets the focus, so a click still reaches
        // OnActivate here, and one activation can reach it twice.
        case platform::kMsgSetFocus:
            pkApp->OnActivate();
            break;
        case platform::kMsgKillFocus:
            pkApp->OnDeactivate();
            break;
        case platform::kMsgPaint:
            // Nothing is drawn: the begin and end pair only marks the area as painted, without
            // which the platform would keep sending paint messages.
            if (platform::GetUpdateRect(hWindow, nullptr)) {
                platform::PaintRecord kPaint;
                platform::BeginWindowPaint(hWindow, &kPaint);
                platform::EndWindowPaint(kPaint);
            }
            break;
        case platform::kMsgSetCursor:
            pkApp->OnSetCursor();
            break;
        // Returning 0 keeps these keys from the default handling, which would open the menu or
        // close the window. Other system keys go on to it.
        case platform::kMsgSysKeyDown:
            // Alt, Alt+Escape and Alt+F4 do nothing.
            if (uiFirst == platform::kVkAlt || uiFirst == platform::kVkEscape || uiFirst == platform::kVkF4) return 0;
            break;
        default:
            // Sees only messages without a case above. A true answer ends the message, a false one
            // passes it to the default handling.
            if (pkApp->HandleWindowMessage(platform::WindowMessage{hWindow, uiMessage, uiFirst, iSecond})) return 0;
            break;
    }
    return platform::DefaultWindowProcedure(hWindow, uiMessage, uiFirst, iSecond);
}

bool NiApplicationWindow::RegisterApplicationClass(std::uint32_t uiMenu) {
    platform::WindowClassDesc kClass;
    kClass.m_kName = CLASS_NAME;
    kClass.m_uiStyle = platform::kClassHorizontalRedraw | platform::kClassVerticalRedraw;
    kClass.m_pfnProcedure = &WindowProcedure;
    kClass.m_uiBackground = platform::kBackgroundWhite;
    kClass.m_uiMenu = uiMenu;
    return platform::RegisterWindowClass(kClass);
}
