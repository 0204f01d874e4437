#pragma once
// Engine services the program may replace (file objects, the file-exists test, the
// message box), plus the engine clock and small text and number helpers.

#include "engine/core/system/NiFileObject.h"

#include "platform/PlatformLock.h"

// A critical section that knows its owning thread and nesting depth; one guards each
// of the engine's global lists.
using NiEngineLock = platform::RecursiveLock;
using NiEngineLockGuard = platform::ScopedLock;

using NiFileObjectFactory = NiByteStream* (*)(const char* path, NiFileMode mode, unsigned int bufferSize);
using NiFileExistsTest = bool (*)(const char* path, NiFileMode mode);
using NiMessageBoxFunction = int (*)(const char* text, const char* caption, void* unused);
// Seconds on some clock that never goes back on its own; tests hand in a clock they drive.
using NiTimeSource = float (*)();

// Each setter restores the default when given null.
void NiSetFileObjectFactory(NiFileObjectFactory factory);
void NiSetFileExistsTest(NiFileExistsTest test);
void NiSetMessageBoxFunction(NiMessageBoxFunction function);
void NiSetTimeSource(NiTimeSource source);

NiByteStream* NiCreateFileObject(const char* path, NiFileMode mode, unsigned int bufferSize);
// True while no program has installed file objects of its own: files are then the disk's.
bool NiUsesDiskFileObjects();
bool NiFileExists(const char* path, NiFileMode mode);
int NiMessageBox(const char* text, const char* caption, void* unused = nullptr);

// The default message box: no owner window, shown on top, answers 0.
int NiShowMessage(const char* text, const char* caption, void* unused);

// Seconds since the first call, or what the installed time source answers.
float NiSecondsSinceStart();

// Byte-wise comparison with A-Z taken as a-z: negative, 0 or positive.
int NiStricmp(const char* a, const char* b);

// out[i] = offset + scale * (values[i] / 32767), for compressed animation data. Inline:
// animation decodes a few values per channel every frame, and a known count lets the
// compiler decode several at once.
inline void NiShortsToFloats(const short* values, float offset, float scale, float* out, unsigned int count) {
    // values[i] / 32767 = x + x / 32767 with x = values[i] / 32768 (exact): x plus x times
    // the float reciprocal rounds to the same float as the quotient for every 16-bit value,
    // in float arithmetic throughout, so several values decode at once.
    constexpr float kStep = 1.0f / 32768.0f;
    constexpr float kRest = 1.0f / 32767.0f;
    for (unsigned int i = 0; i < count; ++i) {
        const float x = static_cast<float>(values[i]) * kStep;
        out[i] = offset + scale * (x + x * kRest);
    }
}
