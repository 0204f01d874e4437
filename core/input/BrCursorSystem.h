#pragma once
// The system cursor and window functions the input manager calls, as one table so that tests
// can stand in for the desktop. Positions and rectangles are desktop coordinates.

#include <cstdint>

#include "platform/window/Cursor.h"
#include "platform/window/WindowTypes.h"

struct BrCursorSystem {
    bool (*pfnShowCursor)(bool bShow);
    bool (*pfnGetWindowRect)(platform::WindowHandle hWindow, platform::WindowRect* pkRect);
    std::int32_t (*pfnGetFrameMetric)(platform::FrameMetric eMetric);
    bool (*pfnGetCursorPos)(std::int32_t* piX, std::int32_t* piY);
    bool (*pfnSetCursorPos)(std::int32_t iX, std::int32_t iY);
    // A null rectangle lets the cursor go.
    bool (*pfnClipCursor)(platform::WindowHandle hWindow, const platform::WindowRect* pkRect);

    // The desktop's own functions (platform/window).
    static const BrCursorSystem& Platform();
};
