#include "engine/core/object/NiRefObject.h"

#include "platform/PlatformLock.h"

#include <atomic>

std::uint32_t NiRefObject::ms_uiLiveObjectCount = 0;

NiRefObject::NiRefObject() {
    platform::AtomicIncrement(ms_uiLiveObjectCount);
}

NiRefObject::NiRefObject(const NiRefObject&) {
    platform::AtomicIncrement(ms_uiLiveObjectCount);
}

NiRefObject::~NiRefObject() {
    platform::AtomicDecrement(ms_uiLiveObjectCount);
}

void NiRefObject::AddReference() {
    platform::AtomicIncrement(m_uiRefCount);
}

std::uint32_t NiRefObject::DropReference() {
    const std::uint32_t uiCount = platform::AtomicDecrement(m_uiRefCount);
    if (uiCount == 0) {
        delete this;
    }
    return uiCount;
}

std::uint32_t NiRefObject::LiveObjectCount() {
    return std::atomic_ref<std::uint32_t>(ms_uiLiveObjectCount).load(std::memory_order_acquire);
}
