/*
 * Makes one vertex buffer per stream on request and hands its record to the caller, while release
 * deletes the record found in the buffer data.
 */
#include "engine/render/NiDX9UnsharedGeometryGroup.h"

#include "engine/render/NiDX9GeometryBufferData.h"

NiDX9VertexStream* NiDX9UnsharedGeometryGroup::CreateStreamBuffer(NiDX9GeometryBufferData* pkBufferData,
                                                                   std::uint32_t uiStream) {
    if (!pkBufferData || !GetDevice()) return nullptr;
    const std::uint32_t uiSize = StreamBytes(*pkBufferData, uiStream);
    if (uiSize == 0) return nullptr;
    const std::uint32_t uiUsage =
        gfx::kUsageWriteOnly | (pkBufferData->GetSoftwareVP() ? gfx::kUsageSoftwareProcessing : 0u);
    gfx::GfxPtr<gfx::GfxVertexBuffer> spVB;
    if (gfx::Failed(GetDevice()->CreateVertexBuffer(uiSize, uiUsage,
                                                    pkBufferData->GetFVF(), gfx::kPoolManaged, spVB.Receive()))) {
        return nullptr;
    }
    // Made only after the device buffer exists, so no failing path has a record to delete.
    auto* pkStream = new NiDX9VertexStream();
    pkStream->m_spVB = std::move(spVB);
    pkStream->m_uiSize = uiSize;
    return pkStream;
}

void NiDX9UnsharedGeometryGroup::ReleaseStreamBuffer(NiDX9GeometryBufferData* pkBufferData, std::uint32_t uiStream) {
    if (!pkBufferData) return;
    delete pkBufferData->GetStream(uiStream);
    // Clearing the slot makes a second release harmless, since deleting null does nothing.
    pkBufferData->SetStream(uiStream, nullptr);
}
