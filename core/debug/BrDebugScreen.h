#pragma once
// The size in pixels of the application's client area, as the debug drawers see it: screen
// positions are divided by it to become screen fractions. The application sets it once its
// window exists and again whenever the client area changes size.

#include <cstdint>

class BrDebugScreen {
public:
    static constexpr std::uint32_t kDefaultWidth = 1024;
    static constexpr std::uint32_t kDefaultHeight = 768;

    // A side of 0 is refused (the size is left as it was), so the division stays defined.
    static bool SetSize(std::uint32_t uiWidth, std::uint32_t uiHeight);
    static std::uint32_t GetWidth() { return ms_uiWidth; }
    static std::uint32_t GetHeight() { return ms_uiHeight; }

private:
    static std::uint32_t ms_uiWidth;
    static std::uint32_t ms_uiHeight;
};
