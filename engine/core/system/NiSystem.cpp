/*
 * Routes file opening, existence tests, message boxes and the clock through replaceable function
 * pointers, so a program can install its own. The pointers are shared by the whole process and
 * changed without locking. A case-blind text comparison stands beside them.
 */
#include "engine/core/system/NiSystem.h"

#include "platform/PlatformClock.h"
#include "platform/PlatformMessage.h"

namespace {

// The first three pointers are never null, since their setters turn null into the default; callers
// therefore use them unchecked.
NiFileObjectFactory g_pfnFileObjectFactory = &NiFileObject::Create;
NiFileExistsTest g_pfnFileExists = &NiFileObject::ExistsDefault;
NiMessageBoxFunction g_pfnMessageBox = &NiShowMessage;
// Null selects the platform counter in NiSecondsSinceStart.
NiTimeSource g_pfnTimeSource = nullptr;

// Folds only ASCII letters, independent of the locale.
int FoldCase(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

}  // namespace

void NiSetFileObjectFactory(NiFileObjectFactory factory) {
    g_pfnFileObjectFactory = factory != nullptr ? factory : &NiFileObject::Create;
}

void NiSetFileExistsTest(NiFileExistsTest test) {
    g_pfnFileExists = test != nullptr ? test : &NiFileObject::ExistsDefault;
}

void NiSetMessageBoxFunction(NiMessageBoxFunction function) {
    g_pfnMessageBox = function != nullptr ? function : &NiShowMessage;
}

void NiSetTimeSource(NiTimeSource source) { g_pfnTimeSource = source; }

NiByteStream* NiCreateFileObject(const char* path, NiFileMode mode, unsigned int bufferSize) {
    return g_pfnFileObjectFactory(path, mode, bufferSize);
}

// Compares only the factory, so an archive hook set on NiFileObject does not change the answer.
bool NiUsesDiskFileObjects() { return g_pfnFileObjectFactory == &NiFileObject::Create; }

bool NiFileExists(const char* path, NiFileMode mode) { return g_pfnFileExists(path, mode); }

int NiMessageBox(const char* text, const char* caption, void* unused) {
    return g_pfnMessageBox(text, caption, unused);
}

int NiShowMessage(const char* text, const char* caption, void*) {
    platform::ShowMessageBox(text != nullptr ? text : "", caption != nullptr ? caption : "");
    return 0;
}

float NiSecondsSinceStart() {
    if (g_pfnTimeSource != nullptr) return g_pfnTimeSource();
    // Time zero is the first call that gets here, not program start. The ticks are subtracted as
    // integers, so a large counter value costs no precision.
    static const std::int64_t s_start = platform::HighResolutionCounter();
    static const double s_frequency = static_cast<double>(platform::HighResolutionFrequency());
    return static_cast<float>(static_cast<double>(platform::HighResolutionCounter() - s_start) / s_frequency);
}

int NiStricmp(const char* a, const char* b) {
    const auto* left = reinterpret_cast<const unsigned char*>(a);
    const auto* right = reinterpret_cast<const unsigned char*>(b);
    while (true) {
        const int difference = FoldCase(*left) - FoldCase(*right);
        // Equal so far and at the terminator means both texts end here, giving 0. A shorter text
        // sorts first: "ab" against "abc" gives 0 - 'c', a negative result. Neither pointer may be
        // null.
        if (difference != 0 || *left == '\0') return difference;
        ++left;
        ++right;
    }
}
