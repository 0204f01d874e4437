// The message side of the window layer: the queue, desktop events turned into messages, sending
// and dispatching, and the default and status-bar procedures.

#include "platform/PlatformText.h"
#include "platform/window/PlatformWindow.h"
#include "platform/window/VirtualKeys.h"
#include "platform/window/WindowSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace platform {
namespace {

// Room kept free in the queue while taking desktop events: one event gives at most one
// message per UTF-16 unit of its text, or a paint per window. Events that do not fit wait in
// SDL's own queue for the next read.
constexpr std::size_t kRoomPerEvent = SDL_TEXTINPUTEVENT_TEXT_SIZE + WindowSystem::kMaxRecords;

// kMsgStatusSetText's first parameter: the pane in the low byte, drawing flags above it.
constexpr MessageFirst kStatusPaneMask = 0xFFu;
// kMsgActivate's first parameter: the high word is set while the window is minimised.
constexpr MessageFirst kActivateMinimised = MessageFirst{1} << 16;

}  // namespace

bool WindowSystem::Post(WindowHandle window, std::uint32_t id, MessageFirst first, MessageSecond second) {
    if (!window.IsNull() && !IsAlive(window)) return false;
    // Desktop events that arrived before this message go before it: while some of them still
    // wait for room, the message is refused rather than put ahead of them.
    if (!TakeDesktopEvents()) return false;
    return m_kQueue.Push({window, id, first, second});
}

bool WindowSystem::PostNext(WindowHandle window, std::uint32_t id, MessageFirst first, MessageSecond second) {
    if (!window.IsNull() && !IsAlive(window)) return false;
    return m_kQueue.PushFront({window, id, first, second});
}

bool WindowSystem::Peek(WindowMessage* message, bool remove) {
    if (message == nullptr) return false;
    DrainDesktopEvents();
    // Paints a full queue refused come once what was waiting has been read, before the quit.
    while (!m_kQueue.IsEmpty() || QueueOwedPaints()) {
        const WindowMessage next = m_kQueue.Front();
        Record* record = Lookup(next.m_hWindow);
        bool drop = !next.m_hWindow.IsNull() && record == nullptr;
        if (!drop && record != nullptr && next.m_uiId == kMsgPaint && record->m_kUpdate.IsEmpty()) {
            // Painted already (UpdateAppWindow, or a procedure that painted on its own).
            record->m_bPaintQueued = false;
            drop = true;
        }
        if (drop) {
            m_kQueue.PopFront();
            // What was dropped made room: desktop events that waited for it come before the
            // answer that nothing, or only the quit, is left.
            if (m_kQueue.IsEmpty()) TakeDesktopEvents();
            continue;
        }
        *message = next;
        if (remove) {
            if (record != nullptr && next.m_uiId == kMsgPaint) record->m_bPaintQueued = false;
            m_kQueue.PopFront();
        }
        return true;
    }
    if (m_kQueue.IsQuitRequested()) {
        *message = {WindowHandle{}, kMsgQuit,
                    static_cast<MessageFirst>(static_cast<std::intptr_t>(m_kQueue.QuitCode())), 0};
        if (remove) m_kQueue.ClearQuit();
        return true;
    }
    return false;
}

MessageResult WindowSystem::Send(WindowHandle window, std::uint32_t id, MessageFirst first,
                                 MessageSecond second) {
    const Record* record = Lookup(window);
    if (record == nullptr) return 0;
    const WindowProcedure procedure = record->m_pkClass->m_pfnProcedure;
    return procedure(window, id, first, second);
}

MessageResult WindowSystem::DefaultProcedure(WindowHandle window, std::uint32_t id, MessageFirst first,
                                             MessageSecond second) {
    if (!IsAlive(window)) return 0;
    switch (id) {
        case kMsgClose:
            Destroy(window);
            return 0;
        case kMsgSysKeyDown:
            if (first == kVkF4 && (second & kKeyAltHeld) != 0) {
                const WindowHandle topLevel = TopLevelOf(window);
                Send(topLevel, kMsgClose, 0, 0);
            }
            return 0;
        case kMsgPaint: {
            PaintRecord paint;
            if (BeginPaint(window, &paint)) EndPaint(paint);
            return 0;
        }
        case kMsgSetCursor: {
            const WindowHandle parent = Parent(window);
            return parent.IsNull() ? 0 : Send(parent, kMsgSetCursor, first, second);
        }
        default:
            return 0;
    }
}

MessageResult WindowSystem::StatusBarProcedure(WindowHandle window, std::uint32_t id, MessageFirst first,
                                               MessageSecond second) {
    WindowSystem& system = Get();
    Record* record = system.Lookup(window);
    if (record == nullptr || record->m_spStatusBar == nullptr) {
        return system.DefaultProcedure(window, id, first, second);
    }
    StatusBarModel& model = *record->m_spStatusBar;
    // A change of the bar shows in the top-level window's title.
    const auto answerChange = [&](bool changed) -> MessageResult {
        if (changed) system.RefreshShownTitle(system.TopLevelOf(window));
        return changed ? 1 : 0;
    };
    switch (id) {
        case kMsgCreate:
        case kMsgSize:
            // Like the desktop's own bar, it sits along the parent's bottom edge whatever size it
            // was given.
            system.LayOutStatusBar(window);
            return 0;
        case kMsgStatusSetText: {
            const char* text = reinterpret_cast<const char*>(second);
            return answerChange(model.SetText(first & kStatusPaneMask,
                                              text != nullptr ? std::string_view(text) : std::string_view()));
        }
        case kMsgStatusSetParts:
            return answerChange(model.SetParts(first, reinterpret_cast<const std::int32_t*>(second)));
        case kMsgStatusGetParts: {
            auto* edges = reinterpret_cast<std::int32_t*>(second);
            if (edges != nullptr) {
                for (std::size_t i = 0; i < model.PaneCount() && i < first; ++i) edges[i] = model.Edge(i);
            }
            return static_cast<MessageResult>(model.PaneCount());
        }
        default:
            return system.DefaultProcedure(window, id, first, second);
    }
}

void WindowSystem::LayOutStatusBar(WindowHandle statusBar) {
    const WindowHandle parent = Parent(statusBar);
    WindowRect client;
    if (!ClientRect(parent, &client)) return;
    const std::int32_t top = std::max(0, client.m_iBottom - kStatusBarHeight);
    Move(statusBar, 0, top, client.m_iRight, client.m_iBottom - top, false);
}

// ---- Desktop events ------------------------------------------------------------------------

void WindowSystem::DrainDesktopEvents() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
    SDL_PumpEvents();
    TakeDesktopEvents();
}

bool WindowSystem::TakeDesktopEvents() {
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return true;
    SDL_Event event;
    while (m_kQueue.Count() + kRoomPerEvent <= MessageQueue::kCapacity) {
        if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) return true;
        TranslateEvent(event);
    }
    return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_FALSE;
}

void WindowSystem::TranslateEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT: {
            // The desktop asks the program to end (a signal, the session closing): the main
            // window hears it as a close, as if its close button had been pressed.
            const WindowHandle main = MainWindow();
            if (main.IsNull()) {
                m_kQueue.RequestQuit(0);
            } else {
                m_kQueue.Push({main, kMsgClose, 0, 0});
            }
            break;
        }
        case SDL_WINDOWEVENT:
            TranslateWindowEvent(event);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            TranslateKey(event);
            break;
        case SDL_TEXTINPUT:
            TranslateText(event);
            break;
        case SDL_MOUSEMOTION:
            TranslateMouseMotion(event);
            break;
        default:
            break;
    }
}

void WindowSystem::TranslateMouseMotion(const SDL_Event& event) {
    const WindowHandle window = WindowOfSdlId(event.motion.windowID);
    const Record* record = Lookup(window);
    if (record == nullptr) return;
    const std::int32_t x = event.motion.x;
    const std::int32_t y = event.motion.y;
    if (x < 0 || y < 0 || x >= record->m_kRect.Width() || y >= record->m_kRect.Height()) return;
    const WindowHandle under = ChildAt(window, x, y);
    m_kQueue.Push({under, kMsgSetCursor, under.m_uiValue, PackWords(kHitClient, kMsgMouseMove)});
}

void WindowSystem::TranslateWindowEvent(const SDL_Event& event) {
    const WindowHandle window = WindowOfSdlId(event.window.windowID);
    Record* record = Lookup(window);
    if (record == nullptr) return;
    const auto pushSize = [&](std::uint32_t sizeType) {
        record->m_uiSizeType = sizeType;
        m_kQueue.Push({window, kMsgSize, sizeType,
                       PackWords(static_cast<std::uint32_t>(record->m_kRect.Width()),
                                 static_cast<std::uint32_t>(record->m_kRect.Height()))});
    };
    switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            m_kQueue.Push({window, kMsgClose, 0, 0});
            break;
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            // The desktop reports one change twice (resized, size changed) and echoes the sizes
            // the program set itself, which were told to the procedure already.
            const std::int32_t width = std::max(0, event.window.data1);
            const std::int32_t height = std::max(0, event.window.data2);
            if (width == record->m_kRect.Width() && height == record->m_kRect.Height()) break;
            record->m_kRect = PlacedRect(record->m_kRect.m_iLeft, record->m_kRect.m_iTop, width, height);
            record->KeepUpdateInClient();
            pushSize(record->m_uiSizeType);
            if ((record->m_pkClass->m_uiStyle & (kClassHorizontalRedraw | kClassVerticalRedraw)) != 0) {
                InvalidateTree(window);
            }
            break;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
            if (record->m_uiSizeType != kSizeMinimised) pushSize(kSizeMinimised);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (record->m_uiSizeType != kSizeMaximised) pushSize(kSizeMaximised);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (record->m_uiSizeType != kSizeRestored) pushSize(kSizeRestored);
            break;
        case SDL_WINDOWEVENT_MOVED:
            record->m_kRect = PlacedRect(event.window.data1, event.window.data2, record->m_kRect.Width(),
                                         record->m_kRect.Height());
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: {
            m_hActive = window;
            const MessageFirst minimised = record->m_uiSizeType == kSizeMinimised ? kActivateMinimised : 0u;
            m_kQueue.Push({window, kMsgActivate, kActivateActive | minimised, 0});
            m_kQueue.Push({window, kMsgSetFocus, 0, 0});
            break;
        }
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (m_hActive == window) m_hActive = {};
            m_kQueue.Push({window, kMsgActivate, kActivateInactive, 0});
            m_kQueue.Push({window, kMsgKillFocus, 0, 0});
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            InvalidateTree(window);
            break;
        case SDL_WINDOWEVENT_SHOWN:
            record->m_uiStyle |= kStyleVisible;
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            record->m_uiStyle &= ~kStyleVisible;
            break;
        default:
            break;
    }
}

void WindowSystem::TranslateKey(const SDL_Event& event) {
    const WindowHandle window = KeyboardTarget(event.key.windowID);
    if (window.IsNull()) return;
    const std::uint32_t key = VirtualKeyFromSdlKey(event.key.keysym.sym);
    if (key == 0) return;
    const bool down = event.type == SDL_KEYDOWN;
    const bool altHeld = (event.key.keysym.mod & KMOD_ALT) != 0 || key == kVkAlt;
    // F10 belongs to the system even without Alt: it is the desktop's menu key.
    const bool system = altHeld || key == kVkF10;

    MessageSecond second = 1;  // repeat count
    if (altHeld) second |= kKeyAltHeld;
    if (!down) {
        second |= kKeyWasDown | kKeyReleased;
    } else if (event.key.repeat != 0) {
        second |= kKeyWasDown;
    }
    const std::uint32_t id = system ? (down ? kMsgSysKeyDown : kMsgSysKeyUp) : (down ? kMsgKeyDown : kMsgKeyUp);
    m_kQueue.Push({window, id, key, second});
}

void WindowSystem::TranslateText(const SDL_Event& event) {
    const WindowHandle window = KeyboardTarget(event.text.windowID);
    if (window.IsNull()) return;
    const std::size_t length = strnlen(event.text.text, sizeof(event.text.text));
    // A character beyond the 16-bit range arrives as its two surrogate halves, one message each.
    for (const char16_t unit : Utf8ToWide(std::string_view(event.text.text, length))) {
        m_kQueue.Push({window, kMsgChar, unit, 1});
    }
}

}  // namespace platform
