#include "platform/gfx/GfxResource.h"

#include "platform/gfx/GfxDevice.h"

namespace gfx {

namespace {
std::atomic<std::uint32_t> s_uiLiveResources{0};
}

GfxResource::GfxResource(GfxDevice* device, Ownership ownership) : m_pkDevice(device), m_eOwnership(ownership) {
    if (m_eOwnership == Ownership::Counted && m_pkDevice) {
        m_pkDevice->AddRef();
    }
    s_uiLiveResources.fetch_add(1, std::memory_order_relaxed);
}

GfxResource::~GfxResource() {
    s_uiLiveResources.fetch_sub(1, std::memory_order_relaxed);
    if (m_eOwnership == Ownership::Counted && m_pkDevice) {
        m_pkDevice->Release();
    }
}

std::uint32_t GfxResource::AddRef() {
    return m_eOwnership == Ownership::DeviceOwned ? m_pkDevice->AddRef() : GfxRefCounted::AddRef();
}

std::uint32_t GfxResource::Release() {
    return m_eOwnership == Ownership::DeviceOwned ? m_pkDevice->Release() : GfxRefCounted::Release();
}

std::uint32_t GfxResource::GetLiveCount() { return s_uiLiveResources.load(std::memory_order_relaxed); }

}  // namespace gfx
