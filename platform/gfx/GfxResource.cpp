/*
 * Counts references to a resource either on itself, with one reference held on its device until
 * destruction, or wholly on its container, and keeps a process-wide number of living resources.
 */
#include "platform/gfx/GfxResource.h"

#include "platform/gfx/GfxDevice.h"

namespace gfx {

namespace {
std::atomic<std::uint32_t> s_uiLiveResources{0};
}

GfxResource::GfxResource(GfxDevice* device, GfxRefCounted* container) : m_pkDevice(device), m_pkContainer(container) {
    if (!m_pkContainer && m_pkDevice) {
        m_pkDevice->AddRef();
    }
    s_uiLiveResources.fetch_add(1, std::memory_order_relaxed);
}

GfxResource::~GfxResource() {
    s_uiLiveResources.fetch_sub(1, std::memory_order_relaxed);
    if (!m_pkContainer && m_pkDevice) {
        m_pkDevice->Release();
    }
}

std::uint32_t GfxResource::AddRef() {
    if (!m_pkContainer) {
        return GfxRefCounted::AddRef();
    }
    ++m_uiOutsideReferences;
    return m_pkContainer->AddRef();
}

std::uint32_t GfxResource::Release() {
    if (!m_pkContainer) {
        return GfxRefCounted::Release();
    }
    // The part's own count falls first, because the container's Release may destroy the container
    // and this part with it.
    if (m_uiOutsideReferences > 0) {
        --m_uiOutsideReferences;
    }
    return m_pkContainer->Release();
}

std::uint32_t GfxResource::GetLiveCount() { return s_uiLiveResources.load(std::memory_order_relaxed); }

}  // namespace gfx
