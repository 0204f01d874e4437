#include "engine/core/object/NiRefObject.h"

#include <atomic>

std::uint32_t NiRefObject::ms_uiLiveObjectCount = 0;

namespace {

// The live count only feeds the leak report: its changes stay interlocked but order no
// other memory.
void CountLive(std::uint32_t& ruiCount, std::uint32_t uiChange) {
    std::atomic_ref<std::uint32_t>(ruiCount).fetch_add(uiChange, std::memory_order_relaxed);
}

}  // namespace

NiRefObject::NiRefObject() {
    CountLive(ms_uiLiveObjectCount, 1);
}

NiRefObject::NiRefObject(const NiRefObject&) {
    CountLive(ms_uiLiveObjectCount, 1);
}

NiRefObject::~NiRefObject() {
    CountLive(ms_uiLiveObjectCount, static_cast<std::uint32_t>(-1));
}

std::uint32_t NiRefObject::LiveObjectCount() {
    return std::atomic_ref<std::uint32_t>(ms_uiLiveObjectCount).load(std::memory_order_relaxed);
}
