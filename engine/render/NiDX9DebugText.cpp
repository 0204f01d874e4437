#include "engine/render/NiDX9DebugText.h"

#include <cstdarg>
#include <cstdio>

namespace {

char s_acLast[512] = {};

}  // namespace

void NiDX9DebugText::Write(const char* pcFormat, ...) {
    std::va_list kArgs;
    va_start(kArgs, pcFormat);
    std::vsnprintf(s_acLast, sizeof(s_acLast), pcFormat, kArgs);
    va_end(kArgs);
}

const char* NiDX9DebugText::Last() { return s_acLast; }

void NiDX9DebugText::Clear() { s_acLast[0] = '\0'; }
