/*
 * Forwards debug text to one optional hook; Output loads it once, so a concurrent SetHook cannot
 * null it between test and call.
 */
#include "engine/render/NiDX9DebugChannel.h"

#include <atomic>

namespace {
std::atomic<NiDX9DebugChannel::Hook> s_pfnHook{nullptr};
}

namespace NiDX9DebugChannel {

void SetHook(Hook pfnHook) { s_pfnHook.store(pfnHook, std::memory_order_relaxed); }

void Output(const char* pcText) {
    if (Hook pfnHook = s_pfnHook.load(std::memory_order_relaxed)) pfnHook(pcText);
}

}  // namespace NiDX9DebugChannel
