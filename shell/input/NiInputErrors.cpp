/*
 * Formats developer text into a fixed stack buffer and hands it to the platform's debug output.
 */
#include "shell/input/NiInputErrors.h"

#include "platform/PlatformMessage.h"

#include <cstdarg>
#include <cstdio>

void NiInputDebugPrintf(const char* pcFormat, ...) {
    char acBuffer[NI_INPUT_DEBUG_BUFFER];
    va_list kArgs;
    va_start(kArgs, pcFormat);
    const int iLength = std::vsnprintf(acBuffer, sizeof(acBuffer), pcFormat, kArgs);
    va_end(kArgs);
    if (iLength < 0) return;
    // vsnprintf returns the untruncated length: 3000 becomes 2047, the characters that fit before
    // the terminator.
    const std::size_t uiLength = static_cast<std::size_t>(iLength) < sizeof(acBuffer) ? static_cast<std::size_t>(iLength)
                                                                                       : sizeof(acBuffer) - 1;
    platform::DebugOutput(std::string_view(acBuffer, uiLength));
}
