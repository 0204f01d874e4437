#pragma once
// The renderer's debug channel for texture work. Nothing shows the texts in this system;
// the last one is kept so that a caller (or a test) can ask why the last step failed.

namespace NiDX9DebugText {

void Write(const char* pcFormat, ...) __attribute__((format(printf, 1, 2)));
// The last text written, empty after Clear.
const char* Last();
void Clear();

}  // namespace NiDX9DebugText
