/*
 * Forwards the window, message and painting calls to the WindowSystem that Get answers, so nothing
 * here keeps state of its own. Class calls go through that system's class registry, and status bar
 * reads through the StatusBarModel it hands out. In a message loop, a message removed with
 * PeekWindowMessage goes to TranslateWindowMessage and then to DispatchWindowMessage, so that a
 * control character is already queued when the key's procedure runs.
 */
#include "platform/window/PlatformWindow.h"

#include "platform/window/PlatformWindowSdl.h"
#include "platform/window/WindowSystem.h"

namespace platform {

bool RegisterWindowClass(const WindowClassDesc& desc) { return WindowSystem::Get().Classes().Register(desc); }

bool UnregisterWindowClass(std::string_view name) { return WindowSystem::Get().Classes().Unregister(name); }

bool FindWindowClass(std::string_view name, WindowClassDesc* found) {
    const WindowClassRegistry::Entry* entry = WindowSystem::Get().Classes().Find(name);
    if (entry == nullptr) return false;
    // A null found turns the call into a plain test of whether the class is registered.
    if (found != nullptr) {
        *found = {entry->Name(), entry->m_uiStyle, entry->m_pfnProcedure, entry->m_uiBackground, entry->m_uiMenu};
    }
    return true;
}

WindowHandle CreateAppWindow(const WindowCreateParams& params) { return WindowSystem::Get().Create(params); }
bool DestroyAppWindow(WindowHandle window) { return WindowSystem::Get().Destroy(window); }
bool ShowAppWindow(WindowHandle window, std::int32_t showMode) { return WindowSystem::Get().Show(window, showMode); }
bool UpdateAppWindow(WindowHandle window) { return WindowSystem::Get().Update(window); }

bool MoveAppWindow(WindowHandle window, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, bool repaint) {
    return WindowSystem::Get().Move(window, x, y, width, height, repaint);
}

bool SetAppWindowTitle(WindowHandle window, std::string_view title) {
    return WindowSystem::Get().SetTitle(window, title);
}

bool IsAppWindow(WindowHandle window) { return WindowSystem::Get().IsAlive(window); }
bool IsAppWindowVisible(WindowHandle window) { return WindowSystem::Get().IsVisible(window); }
WindowHandle ParentOf(WindowHandle window) { return WindowSystem::Get().Parent(window); }
bool GetClientRect(WindowHandle window, WindowRect* rect) { return WindowSystem::Get().ClientRect(window, rect); }
bool GetWindowRect(WindowHandle window, WindowRect* rect) { return WindowSystem::Get().OuterRect(window, rect); }

bool AdjustWindowRectForStyle(WindowRect* rect, std::uint32_t /*style*/, bool /*hasMenu*/) {
    // The desktop draws frame and caption outside the client area, and menus are not drawn
    // inside the window, so the outer rectangle is the client rectangle.
    return rect != nullptr;
}

bool PeekWindowMessage(WindowMessage* message, bool remove) { return WindowSystem::Get().Peek(message, remove); }

bool PostWindowMessage(WindowHandle window, std::uint32_t id, MessageFirst first, MessageSecond second) {
    return WindowSystem::Get().Post(window, id, first, second);
}

void PostQuit(std::int32_t exitCode) { WindowSystem::Get().PostQuit(exitCode); }

// Meant to be called once for each message already taken from the queue. A second call would queue
// the control character again, and a call on a message that was only looked at would put the
// character ahead of its own key.
bool TranslateWindowMessage(const WindowMessage& message) {
    if (message.m_uiId == kMsgKeyDown) {
        // The desktop's text input leaves out the control characters, which text fields read
        // to delete and to end editing; the keys that type them type them here, ahead of any
        // text that came after the key.
        switch (message.m_uiFirst) {
            case kVkBack:
            case kVkTab:
            case kVkReturn:
            case kVkEscape:
                // The key code is passed on unchanged as the character, which works because these
                // four virtual keys have the numbers of their ASCII control characters: Backspace
                // 8, Tab 9, Enter 13, Escape 27. Another key added to the cases above needs the
                // same match. The result of queuing is not looked at, so the return value below
                // does not tell whether the character found room.
                WindowSystem::Get().PostNext(message.m_hWindow, kMsgChar, message.m_uiFirst, message.m_iSecond);
                break;
            default:
                break;
        }
    }
    // Keys held with Alt count as key messages too, though they queue no character above.
    return message.m_uiId == kMsgKeyDown || message.m_uiId == kMsgSysKeyDown;
}

// Takes the same direct path as SendWindowMessage, with the arguments unpacked from the message;
// the queue is not touched.
MessageResult DispatchWindowMessage(const WindowMessage& message) {
    return WindowSystem::Get().Send(message.m_hWindow, message.m_uiId, message.m_uiFirst, message.m_iSecond);
}

MessageResult SendWindowMessage(WindowHandle window, std::uint32_t id, MessageFirst first, MessageSecond second) {
    return WindowSystem::Get().Send(window, id, first, second);
}

MessageResult DefaultWindowProcedure(WindowHandle window, std::uint32_t id, MessageFirst first,
                                     MessageSecond second) {
    return WindowSystem::Get().DefaultProcedure(window, id, first, second);
}

bool GetUpdateRect(WindowHandle window, WindowRect* rect) { return WindowSystem::Get().UpdateRect(window, rect); }
bool InvalidateAppWindow(WindowHandle window, const WindowRect* rect) {
    return WindowSystem::Get().Invalidate(window, rect);
}
bool BeginWindowPaint(WindowHandle window, PaintRecord* paint) { return WindowSystem::Get().BeginPaint(window, paint); }
bool EndWindowPaint(const PaintRecord& paint) { return WindowSystem::Get().EndPaint(paint); }

// The pane is checked here because the model answers an edge of 0 and an empty text for a pane it
// does not have, which a caller could not tell from real values. Either output may be null when
// only the other is wanted, and the text is copied, so it stays valid when the pane changes later.
bool GetStatusBarPane(WindowHandle statusBar, std::size_t pane, std::int32_t* rightEdge, std::string* text) {
    const StatusBarModel* model = WindowSystem::Get().StatusBar(statusBar);
    if (model == nullptr || pane >= model->PaneCount()) return false;
    if (rightEdge != nullptr) *rightEdge = model->Edge(pane);
    if (text != nullptr) text->assign(model->Text(pane));
    return true;
}

// A model has at least one pane from its construction on, so 0 means that no status bar was found
// for the handle.
std::size_t StatusBarPaneCount(WindowHandle statusBar) {
    const StatusBarModel* model = WindowSystem::Get().StatusBar(statusBar);
    return model != nullptr ? model->PaneCount() : 0;
}

SDL_Window* SdlWindowOf(WindowHandle window) { return WindowSystem::Get().SdlWindow(window); }

bool RectInTopLevel(WindowHandle window, WindowRect* rect) { return WindowSystem::Get().RectInTopLevel(window, rect); }

}  // namespace platform
