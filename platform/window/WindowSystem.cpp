/*
 * Creates, shows, moves, repaints and destroys windows held in a fixed table of records. Callers
 * hold handles, which Lookup turns into a record or null. A top-level window has an SDL window
 * behind it, while a child exists just as a record placed in its parent's client area. Send runs a
 * class procedure, which may itself create or destroy windows, so after a Send the code goes back
 * through the handle before it relies on a record. Invalidation gathers one update rectangle per
 * record and queues a paint message; BeginPaint hands that rectangle over and clears it.
 */
#include "platform/window/WindowSystem.h"

#include "platform/PlatformMessage.h"
#include "platform/PlatformSdl.h"
#include "platform/PlatformText.h"
#include "platform/window/PlatformWindow.h"

#include <SDL.h>

#include <algorithm>
#include <limits>
#include <string>

namespace platform {
namespace {

// A handle holds its record's slot plus one in the low kIndexBits bits (0 is no window) and
// the record's generation above them, so a handle kept past its window's end finds no
// record, even once the slot is reused.
constexpr std::uint32_t kIndexBits = 8;
constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
// With 8 bits for the slot, 24 are left for the generation. A generation of 1 << 24 or more would
// lose its top bits when shifted into a handle, and Lookup could then not match it.
constexpr std::uint32_t kGenerationLimit = 1u << (32 - kIndexBits);
// Slot numbers run from 1 to kMaxRecords and must fit in the low bits: 128 against a mask of 255.
static_assert(WindowSystem::kMaxRecords < kIndexMask);
static_assert(WindowSystem::kMaxRecords == kMaxWindows);

// What a class procedure answers to kMsgCreate to refuse the new window.
constexpr MessageResult kCreateRefused = -1;

// Rectangles that do not overlap give a right edge at or before the left one, or a bottom at or
// above the top, so the caller has to test the result with IsEmpty.
WindowRect Intersect(const WindowRect& a, const WindowRect& b) {
    return {std::max(a.m_iLeft, b.m_iLeft), std::max(a.m_iTop, b.m_iTop),
            std::min(a.m_iRight, b.m_iRight), std::min(a.m_iBottom, b.m_iBottom)};
}

// The smallest rectangle around both, which may take in area that belongs to neither:
// {10,10,20,20} and {50,50,60,60} give {10,10,60,60}. An empty one is left out, because the zeros
// of a cleared update area would otherwise stretch the result to the origin.
WindowRect Union(const WindowRect& a, const WindowRect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return {std::min(a.m_iLeft, b.m_iLeft), std::min(a.m_iTop, b.m_iTop),
            std::max(a.m_iRight, b.m_iRight), std::max(a.m_iBottom, b.m_iBottom)};
}

// The same size at the origin: a window's client area from its placed rectangle.
WindowRect AtOrigin(const WindowRect& rect) { return {0, 0, rect.Width(), rect.Height()}; }

// Where a desktop window lies and how large its client area is, in desktop coordinates.
WindowRect DesktopRectOf(SDL_Window* window) {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(window, &left, &top);
    SDL_GetWindowSize(window, &width, &height);
    return PlacedRect(left, top, width, height);
}

// Shows, hides, minimises, maximises or restores a desktop window as `showMode` asks.
void ShowDesktopWindow(SDL_Window* window, std::int32_t showMode) {
    switch (showMode) {
        case kShowHide:
            SDL_HideWindow(window);
            return;
        case kShowMinimised:
        case kShowMinimise:
        case kShowMinimisedNoActivate:
        case kShowForceMinimise:
            // Showing comes first so that a hidden window also leaves the hidden state. The four
            // minimising modes are treated alike.
            SDL_ShowWindow(window);
            SDL_MinimizeWindow(window);
            return;
        case kShowMaximised:
            SDL_ShowWindow(window);
            SDL_MaximizeWindow(window);
            return;
        case kShowRestore:
            SDL_ShowWindow(window);
            SDL_RestoreWindow(window);
            return;
        default:
            SDL_ShowWindow(window);
            return;
    }
}

// A new child's place in its parent's client area: the default position is the corner.
WindowRect ChildRectOf(const WindowCreateParams& params) {
    // The default is a marker and not a coordinate, so it has to be replaced before PlacedRect
    // does arithmetic with it. The two axes are decided separately.
    const std::int32_t x = params.m_iX == kDefaultPosition ? 0 : params.m_iX;
    const std::int32_t y = params.m_iY == kDefaultPosition ? 0 : params.m_iY;
    return PlacedRect(x, y, params.m_iWidth, params.m_iHeight);
}

// The visual the renderer wants must be chosen when the desktop window is made; the context
// itself (version, profile) is the graphics layer's choice later.
void RequestRendererVisual() {
    constexpr int kChannelBits = 8;
    constexpr int kDepthBits = 24;
    constexpr int kStencilBits = 8;
    // SDL keeps these attributes globally and reads them when a window with the OpenGL flag is
    // created, so they must be set before SDL_CreateWindow. The sizes are minimums.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, kChannelBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, kChannelBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, kChannelBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, kChannelBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, kDepthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, kStencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

// The desktop window's flags for a top-level window of this style: a popup covers the
// desktop without a frame, a thick frame can be resized.
Uint32 DesktopFlagsOf(std::uint32_t style) {
    Uint32 flags = 0;
    if ((style & kStyleVisible) == 0) flags |= SDL_WINDOW_HIDDEN;
    // Popup is tested first and wins: a style with both popup and thick frame gives a full-screen
    // window that is not resizable.
    if ((style & kStylePopup) != 0) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
    } else if ((style & kStyleThickFrame) != 0) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    if ((style & kStyleMinimise) != 0) flags |= SDL_WINDOW_MINIMIZED;
    return flags;
}

}  // namespace

WindowSystem& WindowSystem::Get() {
    // Built on the first call, which also registers the status bar class before anyone can reach
    // the registry.
    static WindowSystem s_kSystem;
    return s_kSystem;
}

WindowSystem::WindowSystem() {
    WindowClassDesc statusBar;
    statusBar.m_kName = kStatusBarClassName;
    statusBar.m_pfnProcedure = &WindowSystem::StatusBarProcedure;
    // Registered as built in, so Unregister refuses it. Create recognises a status bar by this
    // class's procedure and not by its name.
    m_kClasses.Register(statusBar, true);
}

// ---- Records and handles -------------------------------------------------------------------

WindowSystem::Record* WindowSystem::Lookup(WindowHandle window) {
    const std::uint32_t slot = window.m_uiValue & kIndexMask;
    // Slot 0 is the null handle and must be turned away before the subtraction below. The low bits
    // can also hold 129 to 255, which lie beyond the table.
    if (slot == 0 || slot > kMaxRecords) return nullptr;
    Record& record = m_akRecords[slot - 1];
    if (!record.m_bUsed || record.m_uiGeneration != (window.m_uiValue >> kIndexBits)) return nullptr;
    return &record;
}

const WindowSystem::Record* WindowSystem::Lookup(WindowHandle window) const {
    return const_cast<WindowSystem*>(this)->Lookup(window);
}

WindowHandle WindowSystem::HandleOf(const Record& record) const {
    // The slot comes from the record's position in the array, so the reference must be to an
    // element of m_akRecords and not to a copy. The third record with generation 1 gives (1 << 8)
    // | 3, which is 259.
    const auto slot = static_cast<std::uint32_t>(&record - m_akRecords.data()) + 1;
    return WindowHandle{(record.m_uiGeneration << kIndexBits) | slot};
}

WindowHandle WindowSystem::TopLevelOf(WindowHandle window) const {
    const Record* record = Lookup(window);
    // The parent chain is finite: a child's parent existed before it, so it cannot loop.
    while (record != nullptr && record->IsChild()) {
        window = record->m_hParent;
        record = Lookup(window);
    }
    // A dead handle, or a chain that breaks at a parent no longer there, gives the null handle.
    return record != nullptr ? window : WindowHandle{};
}

WindowHandle WindowSystem::MainWindow() const {
    const Record* first = nullptr;
    for (const Record& record : m_akRecords) {
        if (!record.m_bUsed || record.m_bDestroying || record.IsChild()) continue;
        // The oldest top-level window wins by creation order. Table position would not tell, since
        // a freed slot is reused by a later window.
        if (first == nullptr || record.m_uiCreationOrder < first->m_uiCreationOrder) first = &record;
    }
    return first != nullptr ? HandleOf(*first) : WindowHandle{};
}

WindowHandle WindowSystem::WindowOfSdlId(std::uint32_t sdlWindowId) const {
    if (sdlWindowId == 0) return {};
    for (const Record& record : m_akRecords) {
        if (record.m_bUsed && record.m_pkSdlWindow != nullptr && record.m_uiSdlWindowId == sdlWindowId) {
            return HandleOf(record);
        }
    }
    return {};
}

// Tries the window the SDL id names, then the active one, then the oldest top-level window. The
// result is null when none of the three exists.
WindowHandle WindowSystem::KeyboardTarget(std::uint32_t sdlWindowId) const {
    const WindowHandle window = WindowOfSdlId(sdlWindowId);
    if (!window.IsNull()) return window;
    if (IsAlive(m_hActive)) return m_hActive;
    return MainWindow();
}

// Takes x and y in the client area of `window` and descends until no visible child contains the
// point. A point at (120,60) over a child placed at (100,50) is looked up in that child as
// (20,10). With no child there, the window itself is the answer.
WindowHandle WindowSystem::ChildAt(WindowHandle window, std::int32_t x, std::int32_t y) const {
    // Later children lie over earlier ones.
    const Record* best = nullptr;
    for (const Record& record : m_akRecords) {
        if (!record.m_bUsed || record.m_hParent != window || !record.IsChild() ||
            (record.m_uiStyle & kStyleVisible) == 0) {
            continue;
        }
        const WindowRect& rect = record.m_kRect;
        // Right and bottom edges lie outside the rectangle, so two children that share an edge do
        // not both claim the points on it.
        if (x < rect.m_iLeft || x >= rect.m_iRight || y < rect.m_iTop || y >= rect.m_iBottom) continue;
        if (best == nullptr || record.m_uiCreationOrder > best->m_uiCreationOrder) best = &record;
    }
    if (best == nullptr) return window;
    return ChildAt(HandleOf(*best), x - best->m_kRect.m_iLeft, y - best->m_kRect.m_iTop);
}

WindowHandle WindowSystem::FirstChildNotDestroying(WindowHandle parent) const {
    for (const Record& record : m_akRecords) {
        if (record.m_bUsed && !record.m_bDestroying && record.m_hParent == parent && record.IsChild()) {
            return HandleOf(record);
        }
    }
    return {};
}

// ---- Creation and destruction --------------------------------------------------------------

bool WindowSystem::CreateSdlWindow(Record& record, const WindowCreateParams& params) {
    // Each SDL window holds one use of the video subsystem. FreeRecord gives it back, or the
    // failure path below when no window could be made.
    if (!AcquireSdl(kSdlVideo)) return false;
    // Each window's close button reports a close of that window; the program decides whether
    // closing its last window quits.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");

    const Uint32 flags = DesktopFlagsOf(params.m_uiStyle);
    const int x = params.m_iX == kDefaultPosition ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : params.m_iX;
    const int y = params.m_iY == kDefaultPosition ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : params.m_iY;
    // A zero or negative size is raised to one pixel for the desktop window.
    const int width = std::max(1, params.m_iWidth);
    const int height = std::max(1, params.m_iHeight);
    const std::string title = NarrowToUtf8(params.m_kTitle);

    RequestRendererVisual();
    // Where a window with an OpenGL visual is refused, the next line tries once more without it,
    // so the program still gets a window.
    SDL_Window* window = SDL_CreateWindow(title.c_str(), x, y, width, height, flags | SDL_WINDOW_OPENGL);
    if (window == nullptr) window = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
    if (window == nullptr) {
        DebugOutput(std::string("The desktop refused a window: ") + SDL_GetError() + "\n");
        ReleaseSdl(kSdlVideo);
        return false;
    }
    record.m_pkSdlWindow = window;
    record.m_uiSdlWindowId = SDL_GetWindowID(window);
    // Kept in the program's encoding, before the conversion to UTF-8, because RefreshShownTitle
    // compares against it in that form.
    record.m_kShownTitle = params.m_kTitle;
    // Read back from SDL, since the position may have been left to the desktop and a full-screen
    // window does not take the requested size.
    record.m_kRect = DesktopRectOf(window);
    return true;
}

WindowHandle WindowSystem::Create(const WindowCreateParams& params) {
    WindowClassRegistry::Entry* windowClass = m_kClasses.Find(params.m_kClassName);
    if (windowClass == nullptr) return {};
    const bool child = (params.m_uiStyle & kStyleChild) != 0;
    if (child) {
        const Record* parent = Lookup(params.m_hParent);
        // A parent on its way out accepts no more children; otherwise the loop in Destroy that
        // ends them one by one might not finish.
        if (parent == nullptr || parent->m_bDestroying) return {};
    }
    const auto free = std::find_if(m_akRecords.begin(), m_akRecords.end(),
                                   [](const Record& record) { return !record.m_bUsed; });
    if (free == m_akRecords.end()) {
        DebugOutput("No room for another window.\n");
        return {};
    }

    Record& record = *free;
    // Reset overwrites the whole record, so the generation is carried across it. It may stay the
    // same if creation fails below, because no handle has been given out yet.
    const std::uint32_t generation = record.m_uiGeneration;
    record.Reset(generation);
    record.m_kTitle = params.m_kTitle;
    record.m_uiStyle = params.m_uiStyle;
    if (child) {
        // The parent is recorded for children alone; a parent passed with a top-level style is
        // ignored.
        record.m_hParent = params.m_hParent;
        record.m_kRect = ChildRectOf(params);
    } else if (!CreateSdlWindow(record, params)) {
        record.Reset(generation);
        return {};
    }
    record.m_pkClass = windowClass;
    record.m_uiCreationOrder = m_uiNextCreationOrder++;
    // The model has to be in place before kMsgCreate is sent, so that the status bar's procedure
    // can find it from its first message on.
    if (windowClass->m_pfnProcedure == &WindowSystem::StatusBarProcedure) {
        record.m_spStatusBar = std::make_unique<StatusBarModel>();
    }
    // Must come before the Send below: Lookup passes over unused records, so the procedure could
    // not use its own handle. From here on the window also counts towards its class, which can
    // then not be unregistered.
    record.m_bUsed = true;
    ++windowClass->m_uiWindowCount;

    const WindowHandle window = HandleOf(record);
    const MessageResult created = Send(window, kMsgCreate, 0, 0);
    // The procedure may have destroyed the window while handling kMsgCreate, and its slot may
    // already belong to another one, so `record` is not used past this point.
    if (!IsAlive(window)) return {};
    if (created == kCreateRefused) {
        // A refused window goes through the full Destroy, so its procedure also receives
        // kMsgDestroy.
        Destroy(window);
        return {};
    }
    InvalidateTree(window);
    // A status bar's text is shown in the title of its top-level window, which is therefore
    // composed again now that the bar exists.
    if (Record* live = Lookup(window); live != nullptr && live->m_spStatusBar != nullptr) {
        RefreshShownTitle(TopLevelOf(window));
    }
    if (params.m_iShowMode != kShowAsStyle) Show(window, params.m_iShowMode);
    return window;
}

void WindowSystem::FreeRecord(Record& record) {
    if (record.m_pkSdlWindow != nullptr) {
        SDL_DestroyWindow(record.m_pkSdlWindow);
        ReleaseSdl(kSdlVideo);
    }
    if (record.m_pkClass != nullptr && record.m_pkClass->m_uiWindowCount > 0) {
        --record.m_pkClass->m_uiWindowCount;
    }
    // Compared before the Reset below, while the record still yields the handle that callers hold.
    if (m_hActive == HandleOf(record)) m_hActive = {};
    // The new generation makes the handles of the ended window stale. After the largest value,
    // 0xFFFFFF, it starts again at 1.
    std::uint32_t generation = record.m_uiGeneration + 1;
    if (generation >= kGenerationLimit) generation = 1;
    record.Reset(generation);
}

bool WindowSystem::Destroy(WindowHandle window) {
    Record* record = Lookup(window);
    if (record == nullptr || record->m_bDestroying) return false;
    // Set before the message goes out: a Destroy of the same window from inside its own procedure
    // then returns false instead of starting over.
    record->m_bDestroying = true;
    Send(window, kMsgDestroy, 0, 0);

    // Children go after their parent has heard of its end, each through the same steps. The
    // search starts over after each one: a child's destroy handling may end or make windows.
    for (WindowHandle child = FirstChildNotDestroying(window); !child.IsNull();
         child = FirstChildNotDestroying(window)) {
        Destroy(child);
    }

    // The record is still there, since nested calls for this window return early, and it is this
    // call that frees it.
    record = Lookup(window);
    // Both values are read before FreeRecord wipes the record; they are needed afterwards to take
    // the bar's text out of the title.
    const WindowHandle parent = record->m_hParent;
    const bool statusBar = record->m_spStatusBar != nullptr;
    FreeRecord(*record);
    if (statusBar) {
        const Record* parentRecord = Lookup(parent);
        if (parentRecord != nullptr && !parentRecord->m_bDestroying) RefreshShownTitle(TopLevelOf(parent));
    }
    return true;
}

// ---- Showing, moving, titles ---------------------------------------------------------------

bool WindowSystem::Show(WindowHandle window, std::int32_t showMode) {
    Record* record = Lookup(window);
    if (record == nullptr || showMode < kShowHide || showMode > kShowForceMinimise) return false;
    // Read before the style changes, so that repainting follows a real change from hidden to shown
    // or back, and not a repeated call.
    const bool wasVisible = (record->m_uiStyle & kStyleVisible) != 0;
    const bool show = showMode != kShowHide;
    if (record->m_pkSdlWindow != nullptr) ShowDesktopWindow(record->m_pkSdlWindow, showMode);
    if (show) {
        record->m_uiStyle |= kStyleVisible;
        // Has to follow the style change, because InvalidateTree does nothing for a window that is
        // not visible.
        if (!wasVisible) InvalidateTree(window);
    } else {
        record->m_uiStyle &= ~kStyleVisible;
        if (wasVisible && record->IsChild()) {
            // What the child covered has to be drawn again by its parent.
            const WindowRect covered = record->m_kRect;
            // A child's rectangle is already in its parent's client coordinates, which is what
            // Invalidate expects for the parent.
            Invalidate(record->m_hParent, &covered);
        }
    }
    return true;
}

bool WindowSystem::Update(WindowHandle window) {
    const Record* record = Lookup(window);
    if (record == nullptr) return false;
    // Paints at once instead of waiting for the queue. With nothing to paint, or with a hidden
    // ancestor, no message is sent and the answer is still true.
    if (!record->m_kUpdate.IsEmpty() && IsVisible(window)) Send(window, kMsgPaint, 0, 0);
    return true;
}

bool WindowSystem::Move(WindowHandle window, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height, bool repaint) {
    Record* record = Lookup(window);
    if (record == nullptr) return false;
    width = std::max(0, width);
    height = std::max(0, height);
    // Kept because kMsgSize is sent for a change of size and not for a mere change of place.
    const std::int32_t oldWidth = record->m_kRect.Width();
    const std::int32_t oldHeight = record->m_kRect.Height();

    if (SDL_Window* sdlWindow = record->m_pkSdlWindow; sdlWindow != nullptr) {
        // A full-screen window keeps the desktop's size whatever it is asked.
        if ((SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN) == 0) {
            // The position changes when both coordinates are given; a default in either one leaves
            // the window where it is.
            if (x != kDefaultPosition && y != kDefaultPosition) SDL_SetWindowPosition(sdlWindow, x, y);
            SDL_SetWindowSize(sdlWindow, std::max(1, width), std::max(1, height));
        }
        // The desktop may grant another size than requested. Width and height follow what it
        // reports, so the comparison and kMsgSize below use the real size.
        record->m_kRect = DesktopRectOf(sdlWindow);
        width = record->m_kRect.Width();
        height = record->m_kRect.Height();
    } else {
        record->m_kRect = PlacedRect(x, y, width, height);
    }

    if (width != oldWidth || height != oldHeight) {
        record->KeepUpdateInClient();
        // Decided before the Send, after which the record may be gone. Either of the two styles
        // asks for a full repaint, whichever dimension changed.
        const bool redraw = (record->m_pkClass->m_uiStyle & (kClassHorizontalRedraw | kClassVerticalRedraw)) != 0;
        Send(window, kMsgSize, record->m_uiSizeType, PackWords(static_cast<std::uint32_t>(width),
                                                               static_cast<std::uint32_t>(height)));
        if (redraw) Invalidate(window, nullptr);
    }
    if (repaint && IsAlive(window)) InvalidateTree(window);
    return true;
}

bool WindowSystem::SetTitle(WindowHandle window, std::string_view title) {
    Record* record = Lookup(window);
    if (record == nullptr) return false;
    record->m_kTitle = title;
    // The title of a child is stored as well, but what the desktop shows is composed from the
    // top-level window's own title.
    RefreshShownTitle(TopLevelOf(window));
    return true;
}

void WindowSystem::RefreshShownTitle(WindowHandle topLevel) {
    Record* record = Lookup(topLevel);
    if (record == nullptr || record->m_pkSdlWindow == nullptr) return;
    // Starts from the plain title and not from the shown one, so that a bar's text is not added
    // again at each refresh.
    std::string shown = record->m_kTitle;
    for (const Record& bar : m_akRecords) {
        if (bar.m_bUsed && !bar.m_bDestroying && bar.m_spStatusBar != nullptr && bar.m_hParent == topLevel) {
            // With several bars under the window, each composes on the result of the one before,
            // in table order. Bars deeper in the tree do not count.
            shown = bar.m_spStatusBar->ComposeTitle(shown);
        }
    }
    // Spares the desktop a call when the composed title has not changed.
    if (shown == record->m_kShownTitle) return;
    record->m_kShownTitle = shown;
    SDL_SetWindowTitle(record->m_pkSdlWindow, NarrowToUtf8(shown).c_str());
}

// ---- Queries -------------------------------------------------------------------------------

bool WindowSystem::IsVisible(WindowHandle window) const {
    const Record* record = Lookup(window);
    if (record == nullptr || (record->m_uiStyle & kStyleVisible) == 0) return false;
    if (!record->IsChild()) return true;
    // A child is visible when its own style and those of all its ancestors say so. A minimised
    // window still counts as visible, since Show keeps the style bit set for it.
    return IsVisible(record->m_hParent);
}

WindowHandle WindowSystem::Parent(WindowHandle window) const {
    const Record* record = Lookup(window);
    if (record == nullptr || !record->IsChild()) return {};
    return record->m_hParent;
}

bool WindowSystem::ClientRect(WindowHandle window, WindowRect* rect) const {
    const Record* record = Lookup(window);
    if (record == nullptr || rect == nullptr) return false;
    *rect = AtOrigin(record->m_kRect);
    return true;
}

// Gives the place as well as the size, in the parent's client area for a child and on the desktop
// for a top-level window. A child at {10,20,110,70} answers with that here and with {0,0,100,50}
// from ClientRect.
bool WindowSystem::OuterRect(WindowHandle window, WindowRect* rect) const {
    const Record* record = Lookup(window);
    if (record == nullptr || rect == nullptr) return false;
    *rect = record->m_kRect;
    return true;
}

bool WindowSystem::RectInTopLevel(WindowHandle window, WindowRect* rect) const {
    const Record* record = Lookup(window);
    if (record == nullptr || rect == nullptr) return false;
    const std::int32_t width = record->m_kRect.Width();
    const std::int32_t height = record->m_kRect.Height();
    // Summed wide: children nested at far places can lie beyond the 32-bit coordinates, where
    // the rectangle is drawn back to the largest (or smallest) place that keeps its size.
    std::int64_t left = 0;
    std::int64_t top = 0;
    // The loop stops before adding the top-level window's own place, which is in desktop
    // coordinates. A window at (5,5) in a child at (10,20) comes out at (15,25).
    while (record->IsChild()) {
        left += record->m_kRect.m_iLeft;
        top += record->m_kRect.m_iTop;
        record = Lookup(record->m_hParent);
        if (record == nullptr) return false;
    }
    // The sums must be limited to this range before they are narrowed, or a far place would wrap
    // round to the other side.
    constexpr std::int64_t kSmallest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
    *rect = PlacedRect(static_cast<std::int32_t>(std::clamp(left, kSmallest, kLargest)),
                       static_cast<std::int32_t>(std::clamp(top, kSmallest, kLargest)), width, height);
    return true;
}

SDL_Window* WindowSystem::SdlWindow(WindowHandle window) const {
    // A child has no desktop window of its own and answers with that of its top-level window.
    const Record* record = Lookup(TopLevelOf(window));
    return record != nullptr ? record->m_pkSdlWindow : nullptr;
}

const StatusBarModel* WindowSystem::StatusBar(WindowHandle window) const {
    const Record* record = Lookup(window);
    // The record keeps ownership, so the pointer is good until the status bar is destroyed.
    return record != nullptr ? record->m_spStatusBar.get() : nullptr;
}

// ---- Painting ------------------------------------------------------------------------------

void WindowSystem::QueuePaint(Record& record) {
    const WindowHandle window = HandleOf(record);
    // While a paint is waiting in the queue, further invalidations just enlarge the update area,
    // so ten of them in a row still lead to one message.
    if (record.m_bPaintQueued || record.m_kUpdate.IsEmpty() || !IsVisible(window)) return;
    record.m_bPaintQueued = m_kQueue.Push({window, kMsgPaint, 0, 0});
    // A full queue refuses it: it is queued once the queue has been read to its end.
    record.m_bPaintOwed = !record.m_bPaintQueued;
    m_bPaintsOwed = m_bPaintsOwed || record.m_bPaintOwed;
}

bool WindowSystem::QueueOwedPaints() {
    if (!m_bPaintsOwed) return false;
    // Cleared before the loop, because QueuePaint sets it again if the queue fills up on the way.
    m_bPaintsOwed = false;
    bool queued = false;
    for (Record& record : m_akRecords) {
        if (!record.m_bUsed || !record.m_bPaintOwed) continue;
        record.m_bPaintOwed = false;
        QueuePaint(record);
        queued = queued || record.m_bPaintQueued;
    }
    return queued;
}

bool WindowSystem::Invalidate(WindowHandle window, const WindowRect* rect) {
    Record* record = Lookup(window);
    if (record == nullptr) return false;
    const WindowRect client = AtOrigin(record->m_kRect);
    // Cut to the client area: {80,40,150,90} in a client of 100 by 50 leaves {80,40,100,50}. A
    // null rectangle stands for the whole client area.
    const WindowRect area = rect != nullptr ? Intersect(*rect, client) : client;
    if (area.IsEmpty()) return true;
    // The area is gathered for a hidden window too; QueuePaint is what holds the message back.
    record->m_kUpdate = Union(record->m_kUpdate, area);
    QueuePaint(*record);
    return true;
}

void WindowSystem::InvalidateTree(WindowHandle window) {
    // Ends the descent at a hidden child. What lies below it is invalidated when Show makes that
    // child visible.
    if (!IsVisible(window)) return;
    Invalidate(window, nullptr);
    for (const Record& record : m_akRecords) {
        if (record.m_bUsed && record.m_hParent == window && record.IsChild()) {
            InvalidateTree(HandleOf(record));
        }
    }
}

bool WindowSystem::UpdateRect(WindowHandle window, WindowRect* rect) const {
    const Record* record = Lookup(window);
    if (record == nullptr) return false;
    if (rect != nullptr) *rect = record->m_kUpdate;
    // The answer tells whether anything waits to be painted, and a caller interested in that alone
    // may pass a null rectangle.
    return !record->m_kUpdate.IsEmpty();
}

bool WindowSystem::BeginPaint(WindowHandle window, PaintRecord* paint) {
    Record* record = Lookup(window);
    if (record == nullptr || paint == nullptr) return false;
    paint->m_hWindow = window;
    paint->m_kRect = record->m_kUpdate;
    // The area now belongs to the paint record. Whatever is invalidated during painting starts a
    // new area instead of being lost when painting ends.
    record->m_kUpdate = {};
    return true;
}

// Nothing is left to clear here, since BeginPaint has already taken the update area; the answer
// tells whether the window outlived its painting.
bool WindowSystem::EndPaint(const PaintRecord& paint) { return IsAlive(paint.m_hWindow); }

}  // namespace platform
