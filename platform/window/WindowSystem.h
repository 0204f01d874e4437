#pragma once
// The window layer's state: class registry, window records and the message queue. Only the
// window layer's sources include this; everyone else uses PlatformWindow.h.

#include "platform/window/MessageQueue.h"
#include "platform/window/StatusBarModel.h"
#include "platform/window/WindowClassRegistry.h"
#include "platform/window/WindowTypes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

struct SDL_Window;
union SDL_Event;

namespace platform {

struct WindowCreateParams;
struct PaintRecord;

// A rectangle of the size (negative counts as 0) at the place. A place so far out that the far
// edge would pass the largest coordinate is drawn back so the size is kept.
inline WindowRect PlacedRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();
    width = std::max(0, width);
    height = std::max(0, height);
    x = std::min(x, kLargest - width);
    y = std::min(y, kLargest - height);
    return {x, y, x + width, y + height};
}

class WindowSystem {
public:
    static constexpr std::size_t kMaxRecords = 128;

    static WindowSystem& Get();

    WindowClassRegistry& Classes() { return m_kClasses; }

    WindowHandle Create(const WindowCreateParams& params);
    bool Destroy(WindowHandle window);
    bool Show(WindowHandle window, std::int32_t showMode);
    bool Update(WindowHandle window);
    bool Move(WindowHandle window, std::int32_t x, std::int32_t y, std::int32_t width,
              std::int32_t height, bool repaint);
    bool SetTitle(WindowHandle window, std::string_view title);
    bool IsAlive(WindowHandle window) const { return Lookup(window) != nullptr; }
    bool IsVisible(WindowHandle window) const;
    WindowHandle Parent(WindowHandle window) const;
    bool ClientRect(WindowHandle window, WindowRect* rect) const;
    bool OuterRect(WindowHandle window, WindowRect* rect) const;
    bool RectInTopLevel(WindowHandle window, WindowRect* rect) const;
    SDL_Window* SdlWindow(WindowHandle window) const;

    bool Peek(WindowMessage* message, bool remove);
    bool Post(WindowHandle window, std::uint32_t id, MessageFirst first, MessageSecond second);
    // Queues a message to be taken next, ahead of whatever is waiting (a key's character).
    bool PostNext(WindowHandle window, std::uint32_t id, MessageFirst first, MessageSecond second);
    void PostQuit(std::int32_t exitCode) { m_kQueue.RequestQuit(exitCode); }
    MessageResult Send(WindowHandle window, std::uint32_t id, MessageFirst first, MessageSecond second);
    MessageResult DefaultProcedure(WindowHandle window, std::uint32_t id, MessageFirst first,
                                   MessageSecond second);

    bool UpdateRect(WindowHandle window, WindowRect* rect) const;
    bool Invalidate(WindowHandle window, const WindowRect* rect);
    bool BeginPaint(WindowHandle window, PaintRecord* paint);
    bool EndPaint(const PaintRecord& paint);

    const StatusBarModel* StatusBar(WindowHandle window) const;

private:
    struct Record {
        bool m_bUsed = false;
        bool m_bDestroying = false;
        bool m_bPaintQueued = false;
        bool m_bPaintOwed = false;  // a paint the full queue refused
        std::uint32_t m_uiGeneration = 1;
        std::uint64_t m_uiCreationOrder = 0;
        WindowClassRegistry::Entry* m_pkClass = nullptr;
        std::string m_kTitle;
        std::string m_kShownTitle;
        std::uint32_t m_uiStyle = 0;
        std::uint32_t m_uiSizeType = kSizeRestored;
        WindowHandle m_hParent;
        WindowRect m_kRect;  // desktop coordinates (top-level) or parent client coordinates
        WindowRect m_kUpdate;
        SDL_Window* m_pkSdlWindow = nullptr;
        std::uint32_t m_uiSdlWindowId = 0;
        std::unique_ptr<StatusBarModel> m_spStatusBar;

        bool IsChild() const { return (m_uiStyle & kStyleChild) != 0; }
        // After a change of size: what waited to be painted beyond the new client area is gone.
        void KeepUpdateInClient() {
            m_kUpdate = {std::max(m_kUpdate.m_iLeft, 0), std::max(m_kUpdate.m_iTop, 0),
                         std::min(m_kUpdate.m_iRight, m_kRect.Width()), std::min(m_kUpdate.m_iBottom, m_kRect.Height())};
            if (m_kUpdate.IsEmpty()) m_kUpdate = {};
        }
        // Back to an unused record; its next window's handles carry this generation.
        void Reset(std::uint32_t generation) {
            *this = Record{};
            m_uiGeneration = generation;
        }
    };

    WindowSystem();
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    static MessageResult StatusBarProcedure(WindowHandle window, std::uint32_t id,
                                            MessageFirst first, MessageSecond second);

    Record* Lookup(WindowHandle window);
    const Record* Lookup(WindowHandle window) const;
    WindowHandle HandleOf(const Record& record) const;
    WindowHandle TopLevelOf(WindowHandle window) const;
    WindowHandle MainWindow() const;
    WindowHandle WindowOfSdlId(std::uint32_t sdlWindowId) const;
    WindowHandle KeyboardTarget(std::uint32_t sdlWindowId) const;
    WindowHandle ChildAt(WindowHandle window, std::int32_t x, std::int32_t y) const;
    WindowHandle FirstChildNotDestroying(WindowHandle parent) const;

    bool CreateSdlWindow(Record& record, const WindowCreateParams& params);
    void FreeRecord(Record& record);
    void InvalidateTree(WindowHandle window);
    void QueuePaint(Record& record);
    // Queues the paints a full queue refused; true when one was queued.
    bool QueueOwedPaints();
    void RefreshShownTitle(WindowHandle topLevel);
    void SetClientSize(WindowHandle window, std::int32_t width, std::int32_t height,
                       std::uint32_t sizeType, bool notify);
    void LayOutStatusBar(WindowHandle statusBar);

    // Drain asks the desktop for new events first; Take only moves what SDL already holds and
    // answers false when some of it is left waiting for room in the queue.
    void DrainDesktopEvents();
    bool TakeDesktopEvents();
    void TranslateEvent(const SDL_Event& event);
    void TranslateWindowEvent(const SDL_Event& event);
    void TranslateKey(const SDL_Event& event);
    void TranslateText(const SDL_Event& event);
    void TranslateMouseMotion(const SDL_Event& event);

    WindowClassRegistry m_kClasses;
    std::array<Record, kMaxRecords> m_akRecords;
    MessageQueue m_kQueue;
    std::uint64_t m_uiNextCreationOrder = 1;
    WindowHandle m_hActive;  // the top-level window holding keyboard focus
    bool m_bPaintsOwed = false;
};

}  // namespace platform
