/*
 * Holds the client-area size, 1024 by 768 until it is set, and changes both sides or neither.
 */
#include "core/debug/BrDebugScreen.h"

std::uint32_t BrDebugScreen::ms_uiWidth = BrDebugScreen::kDefaultWidth;
std::uint32_t BrDebugScreen::ms_uiHeight = BrDebugScreen::kDefaultHeight;

bool BrDebugScreen::SetSize(std::uint32_t uiWidth, std::uint32_t uiHeight) {
    if (uiWidth == 0 || uiHeight == 0) {
        return false;
    }
    ms_uiWidth = uiWidth;
    ms_uiHeight = uiHeight;
    return true;
}
