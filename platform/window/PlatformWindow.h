#pragma once
// Windows and the message queue. A top-level window is one desktop window; a child window
// (the render area, the status bar) is a rectangle inside its parent with a visible flag, which
// the graphics layer draws into. Every window belongs to a registered class whose procedure
// receives the window's messages. Everything here runs on the main thread.
//
// Desktop events become messages when the queue is read, in the order they arrived, merged
// with posted ones:
//   close button, quit request          -> kMsgClose (to the first top-level window still open)
//   size change                         -> kMsgSize (kSizeRestored/Minimised/Maximised,
//                                          client width | client height << 16)
//   focus gained                        -> kMsgActivate (kActivateActive), then kMsgSetFocus
//   focus lost                          -> kMsgActivate (kActivateInactive), then kMsgKillFocus
//   exposed                             -> kMsgPaint for the window and its visible children,
//                                          once while their update region waits to be painted
//   text typed                          -> kMsgChar per UTF-16 unit
//   key with Alt held, Alt itself, F10  -> kMsgSysKeyDown / kMsgSysKeyUp (virtual key)
//   any other key                       -> kMsgKeyDown / kMsgKeyUp (virtual key)
//   mouse moved over the window         -> kMsgSetCursor to the deepest visible child under it
//                                          (first: that window; second: kHitClient | kMsgMouseMove << 16)
// Outer size equals client size: the desktop draws the frame and there is no menu bar.
//
// Reading the queue takes every event from SDL's queue; a layer that wants raw events (input)
// watches them with SDL_AddEventWatch, which sees each event as it arrives.

#include "platform/window/WindowClassRegistry.h"
#include "platform/window/WindowTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Built-in class of status bars (see StatusBarModel.h for what the bar keeps and shows). A bar
// lies along the bottom of its parent's client area, as wide as the parent and always
// kStatusBarHeight pixels tall, whatever position and size it is given; it takes its place again
// when it receives kMsgSize, which its parent sends when its own size changes.
inline constexpr std::string_view kStatusBarClassName = "msctls_statusbar32";
inline constexpr std::int32_t kStatusBarHeight = 20;

inline constexpr std::int32_t kShowAsStyle = -1;

// Most windows alive at once.
inline constexpr std::size_t kMaxWindows = 128;

// Window classes.
bool RegisterWindowClass(const WindowClassDesc& desc);
bool UnregisterWindowClass(std::string_view name);
bool FindWindowClass(std::string_view name, WindowClassDesc* found);

struct WindowCreateParams {
    std::string_view m_kClassName;
    std::string_view m_kTitle;  // narrow (Windows-1252)
    std::uint32_t m_uiStyle = 0;
    std::int32_t m_iX = kDefaultPosition;
    std::int32_t m_iY = kDefaultPosition;
    std::int32_t m_iWidth = 0;
    std::int32_t m_iHeight = 0;
    WindowHandle m_hParent;  // required for kStyleChild; a top-level window ignores it
    // Shown with this mode once created (see ShowAppWindow); by default kStyleVisible decides.
    std::int32_t m_iShowMode = kShowAsStyle;
};

// Null when the class is not registered, a child has no live parent, the desktop refuses the
// window, kMaxWindows are alive, or the class procedure answers -1 to kMsgCreate (the window
// is then destroyed again). The procedure receives kMsgCreate before this returns.
WindowHandle CreateAppWindow(const WindowCreateParams& params);
// Sends kMsgDestroy to the window, then destroys its children the same way, then frees it.
bool DestroyAppWindow(WindowHandle window);
bool ShowAppWindow(WindowHandle window, std::int32_t showMode);
// Sends kMsgPaint at once when the window has an update region.
bool UpdateAppWindow(WindowHandle window);
// A child's position is in its parent's client area. A change of size sends kMsgSize before
// this returns; repaint adds the whole window to its update region.
bool MoveAppWindow(WindowHandle window, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, bool repaint);
bool SetAppWindowTitle(WindowHandle window, std::string_view title);

bool IsAppWindow(WindowHandle window);
bool IsAppWindowVisible(WindowHandle window);
WindowHandle ParentOf(WindowHandle window);
// Always 0, 0, width, height.
bool GetClientRect(WindowHandle window, WindowRect* rect);
// Desktop coordinates for a top-level window, parent client coordinates for a child.
bool GetWindowRect(WindowHandle window, WindowRect* rect);
// The outer rectangle for a client rectangle: the same rectangle here (see above).
bool AdjustWindowRectForStyle(WindowRect* rect, std::uint32_t style, bool hasMenu);

// Messages.
// Takes (remove) or looks at the next message. Messages for windows destroyed since they were
// queued are dropped here and never reach a procedure. Quit comes last, with the exit code as
// first parameter.
bool PeekWindowMessage(WindowMessage* message, bool remove);
// False for a stale window handle or a full queue, or when desktop events that came before
// the message still wait for room in the queue. A null window posts to the program.
bool PostWindowMessage(WindowHandle window, std::uint32_t id, MessageFirst first, MessageSecond second);
void PostQuit(std::int32_t exitCode);
// Characters arrive from the desktop's text input as kMsgChar already, in order after their
// key; this answers whether the message was a key message that input text belongs to. A key
// down of Backspace, Tab, Enter or Escape, which the text input leaves out, queues its control
// character here, to be taken next.
bool TranslateWindowMessage(const WindowMessage& message);
// Calls the procedure of the message's window class; 0 when the window is gone.
MessageResult DispatchWindowMessage(const WindowMessage& message);
// Calls the window's procedure at once; 0 for a stale handle.
MessageResult SendWindowMessage(WindowHandle window, std::uint32_t id, MessageFirst first,
                                MessageSecond second);
// kMsgClose destroys the window; kMsgSysKeyDown with F4 and Alt held closes the top-level
// window; kMsgPaint paints (clears the update region); kMsgSetCursor asks the parent.
MessageResult DefaultWindowProcedure(WindowHandle window, std::uint32_t id, MessageFirst first,
                                     MessageSecond second);

// Painting.
struct PaintRecord {
    WindowHandle m_hWindow;
    WindowRect m_kRect;  // the region that was waiting, in client coordinates
};
// False when nothing waits to be painted. rect may be null.
bool GetUpdateRect(WindowHandle window, WindowRect* rect);
// Adds rect (null for the whole client area) to the window's update region; a kMsgPaint is
// queued unless one already waits.
bool InvalidateAppWindow(WindowHandle window, const WindowRect* rect);
// Takes the update region into the record and clears it.
bool BeginWindowPaint(WindowHandle window, PaintRecord* paint);
bool EndWindowPaint(const PaintRecord& paint);

// What a status bar keeps, for whoever draws it.
bool GetStatusBarPane(WindowHandle statusBar, std::size_t pane, std::int32_t* rightEdge,
                      std::string* text);
std::size_t StatusBarPaneCount(WindowHandle statusBar);

}  // namespace platform
