#include "engine/render/NiDX9DebugText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

char s_acLast[512] = {};

}  // namespace

void NiDX9DebugText::Write(const char* pcFormat, ...) {
    // An argument may be the last text itself: format aside, then keep.
    char acText[sizeof(s_acLast)];
    std::va_list kArgs;
    va_start(kArgs, pcFormat);
    std::vsnprintf(acText, sizeof(acText), pcFormat, kArgs);
    va_end(kArgs);
    std::memcpy(s_acLast, acText, sizeof(s_acLast));
}

const char* NiDX9DebugText::Last() { return s_acLast; }

void NiDX9DebugText::Clear() { s_acLast[0] = '\0'; }
