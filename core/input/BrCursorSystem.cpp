/*
 * The initialisers are positional: their order must follow the members of BrCursorSystem, or calls
 * reach the wrong function.
 */
#include "core/input/BrCursorSystem.h"

#include "platform/window/PlatformWindow.h"

const BrCursorSystem& BrCursorSystem::Platform() {
    static const BrCursorSystem s_kPlatform = {
        &platform::ShowCursor,        &platform::GetWindowRect,     &platform::GetFrameMetric,
        &platform::GetCursorPosition, &platform::SetCursorPosition, &platform::ClipCursor,
    };
    return s_kPlatform;
}
