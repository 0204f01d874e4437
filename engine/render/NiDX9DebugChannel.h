#pragma once
// The renderer's debug channel. Its texts are diagnostics nobody reads in a running game,
// so they are dropped unless a hook is installed (tests install one to see them).

namespace NiDX9DebugChannel {

using Hook = void (*)(const char* pcText);

// Null drops the texts again.
void SetHook(Hook pfnHook);
void Output(const char* pcText);

}  // namespace NiDX9DebugChannel
