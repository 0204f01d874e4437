#include "engine/core/object/NiRefObject.h"

#include "platform/PlatformLock.h"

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

void NiRefObject::AddReference() {
    // A new reference is taken through one already held, so it needs no ordering either.
    std::atomic_ref<std::uint32_t>(m_uiRefCount).fetch_add(1, std::memory_order_relaxed);
}

std::uint32_t NiRefObject::DropReference() {
    const std::uint32_t uiCount = platform::AtomicDecrement(m_uiRefCount);
    if (uiCount == 0) {
        delete this;
    }
    return uiCount;
}

std::uint32_t NiRefObject::LiveObjectCount() {
    return std::atomic_ref<std::uint32_t>(ms_uiLiveObjectCount).load(std::memory_order_relaxed);
}
