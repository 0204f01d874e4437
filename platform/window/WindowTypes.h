#pragma once
// What the window layer speaks in: window handles, rectangles, message records and the
// numbers of messages, styles and keys. The numbers are the ones the Windows desktop gives
// them, so a window procedure written against those numbers runs here unchanged.

#include <cstdint>

namespace platform {

// A window as the program sees it: a small id, never a pointer. 0 is no window. A handle names
// one window for that window's whole life and nothing after it: a handle kept past
// DestroyAppWindow is refused by every operation, even once its slot holds a new window.
struct WindowHandle {
    std::uint32_t m_uiValue = 0;

    bool IsNull() const { return m_uiValue == 0; }
    friend bool operator==(WindowHandle, WindowHandle) = default;
};

struct WindowRect {
    std::int32_t m_iLeft = 0;
    std::int32_t m_iTop = 0;
    std::int32_t m_iRight = 0;
    std::int32_t m_iBottom = 0;

    std::int32_t Width() const { return m_iRight - m_iLeft; }
    std::int32_t Height() const { return m_iBottom - m_iTop; }
    bool IsEmpty() const { return m_iRight <= m_iLeft || m_iBottom <= m_iTop; }
    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// First parameter is unsigned and pointer-sized, second signed and pointer-sized; either may
// carry a pointer (status-bar texts) or a handle value.
using MessageFirst = std::uintptr_t;
using MessageSecond = std::intptr_t;
using MessageResult = std::intptr_t;

struct WindowMessage {
    WindowHandle m_hWindow;  // null for messages to the program as a whole (quit)
    std::uint32_t m_uiId = 0;
    MessageFirst m_uiFirst = 0;
    MessageSecond m_iSecond = 0;
};

using WindowProcedure = MessageResult (*)(WindowHandle window, std::uint32_t id,
                                          MessageFirst first, MessageSecond second);

// Packing of two 16-bit values into one parameter (sizes, cursor hit codes).
constexpr MessageSecond PackWords(std::uint32_t low, std::uint32_t high) {
    return static_cast<MessageSecond>(((high & 0xFFFFu) << 16) | (low & 0xFFFFu));
}
constexpr std::uint32_t LowWord(std::uintptr_t value) { return static_cast<std::uint32_t>(value & 0xFFFFu); }
constexpr std::uint32_t HighWord(std::uintptr_t value) {
    return static_cast<std::uint32_t>((value >> 16) & 0xFFFFu);
}

// Message ids.
inline constexpr std::uint32_t kMsgCreate = 0x0001;
inline constexpr std::uint32_t kMsgDestroy = 0x0002;
inline constexpr std::uint32_t kMsgSize = 0x0005;
inline constexpr std::uint32_t kMsgActivate = 0x0006;
inline constexpr std::uint32_t kMsgSetFocus = 0x0007;
inline constexpr std::uint32_t kMsgKillFocus = 0x0008;
inline constexpr std::uint32_t kMsgPaint = 0x000F;
inline constexpr std::uint32_t kMsgClose = 0x0010;
inline constexpr std::uint32_t kMsgQuit = 0x0012;
inline constexpr std::uint32_t kMsgSetCursor = 0x0020;
inline constexpr std::uint32_t kMsgKeyDown = 0x0100;
inline constexpr std::uint32_t kMsgKeyUp = 0x0101;
inline constexpr std::uint32_t kMsgChar = 0x0102;
inline constexpr std::uint32_t kMsgSysKeyDown = 0x0104;
inline constexpr std::uint32_t kMsgSysKeyUp = 0x0105;
inline constexpr std::uint32_t kMsgMouseMove = 0x0200;
// Status bar: set one pane's text (first: pane in the low byte, drawing flags in the next;
// second: narrow text pointer, null for none); set the panes' right edges (first: count;
// second: pointer to that many 32-bit edges, -1 for "to the right end"); read the edges back
// (first: room in the array; second: the array or 0; answer: the pane count). Both setters
// answer 1, or 0 when refused. Texts are read with GetStatusBarPane, which cannot overrun.
inline constexpr std::uint32_t kMsgStatusSetText = 0x0401;
inline constexpr std::uint32_t kMsgStatusSetParts = 0x0404;
inline constexpr std::uint32_t kMsgStatusGetParts = 0x0406;

// First parameter of kMsgActivate (low word).
inline constexpr std::uint32_t kActivateInactive = 0;
inline constexpr std::uint32_t kActivateActive = 1;
inline constexpr std::uint32_t kActivateByClick = 2;

// First parameter of kMsgSize.
inline constexpr std::uint32_t kSizeRestored = 0;
inline constexpr std::uint32_t kSizeMinimised = 1;
inline constexpr std::uint32_t kSizeMaximised = 2;

// Low word of kMsgSetCursor's second parameter: the cursor is over the client area.
inline constexpr std::uint32_t kHitClient = 1;

// Second parameter of key messages: repeat count in the low word, then these bits.
inline constexpr MessageSecond kKeyAltHeld = MessageSecond{1} << 29;
inline constexpr MessageSecond kKeyWasDown = MessageSecond{1} << 30;
inline constexpr MessageSecond kKeyReleased = MessageSecond{1} << 31;

// Virtual keys (first parameter of key messages). Letters and digits are their upper-case
// ASCII codes.
inline constexpr std::uint32_t kVkBack = 0x08;
inline constexpr std::uint32_t kVkTab = 0x09;
inline constexpr std::uint32_t kVkReturn = 0x0D;
inline constexpr std::uint32_t kVkShift = 0x10;
inline constexpr std::uint32_t kVkControl = 0x11;
inline constexpr std::uint32_t kVkAlt = 0x12;
inline constexpr std::uint32_t kVkPause = 0x13;
inline constexpr std::uint32_t kVkCapsLock = 0x14;
inline constexpr std::uint32_t kVkEscape = 0x1B;
inline constexpr std::uint32_t kVkSpace = 0x20;
inline constexpr std::uint32_t kVkPageUp = 0x21;
inline constexpr std::uint32_t kVkPageDown = 0x22;
inline constexpr std::uint32_t kVkEnd = 0x23;
inline constexpr std::uint32_t kVkHome = 0x24;
inline constexpr std::uint32_t kVkLeft = 0x25;
inline constexpr std::uint32_t kVkUp = 0x26;
inline constexpr std::uint32_t kVkRight = 0x27;
inline constexpr std::uint32_t kVkDown = 0x28;
inline constexpr std::uint32_t kVkInsert = 0x2D;
inline constexpr std::uint32_t kVkDelete = 0x2E;
inline constexpr std::uint32_t kVkNumpad0 = 0x60;
inline constexpr std::uint32_t kVkF1 = 0x70;
inline constexpr std::uint32_t kVkF4 = 0x73;
inline constexpr std::uint32_t kVkF10 = 0x79;
inline constexpr std::uint32_t kVkF12 = 0x7B;

// Window styles. Caption, system menu and minimise box are what a fixed-size main window
// carries; such a window is not resizable. A top-level popup is a full-screen window over the
// whole desktop.
inline constexpr std::uint32_t kStylePopup = 0x80000000u;
inline constexpr std::uint32_t kStyleChild = 0x40000000u;
inline constexpr std::uint32_t kStyleMinimise = 0x20000000u;
inline constexpr std::uint32_t kStyleVisible = 0x10000000u;
inline constexpr std::uint32_t kStyleCaption = 0x00C00000u;
inline constexpr std::uint32_t kStyleSysMenu = 0x00080000u;
inline constexpr std::uint32_t kStyleThickFrame = 0x00040000u;
inline constexpr std::uint32_t kStyleMinimiseBox = 0x00020000u;
inline constexpr std::uint32_t kStyleMaximiseBox = 0x00010000u;
inline constexpr std::uint32_t kStyleFixedMainWindow = kStyleCaption | kStyleSysMenu | kStyleMinimiseBox;
static_assert(kStyleFixedMainWindow == 0x00CA0000u);

// Show modes.
inline constexpr std::int32_t kShowHide = 0;
inline constexpr std::int32_t kShowNormal = 1;
inline constexpr std::int32_t kShowMinimised = 2;
inline constexpr std::int32_t kShowMaximised = 3;
inline constexpr std::int32_t kShowNoActivate = 4;
inline constexpr std::int32_t kShow = 5;
inline constexpr std::int32_t kShowMinimise = 6;
inline constexpr std::int32_t kShowMinimisedNoActivate = 7;
inline constexpr std::int32_t kShowNormalNoActivate = 8;
inline constexpr std::int32_t kShowRestore = 9;
inline constexpr std::int32_t kShowDefault = 10;
inline constexpr std::int32_t kShowForceMinimise = 11;

// Window-class styles: repaint the whole window when its width or height changes.
inline constexpr std::uint32_t kClassVerticalRedraw = 0x0001;
inline constexpr std::uint32_t kClassHorizontalRedraw = 0x0002;

// The position a window gets when the caller leaves it to the desktop.
inline constexpr std::int32_t kDefaultPosition = static_cast<std::int32_t>(0x80000000u);

}  // namespace platform
