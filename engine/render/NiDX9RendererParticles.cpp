// NiDX9Renderer's particle and line draws: vertices built on the processor straight into a
// ring buffer of the dynamic group, drawn through the default shader's pipeline with no
// geometry, so that the shader takes the format from the buffer data.

#include "engine/render/NiDX9Renderer.h"

#include "core/stats/BrRenderCounters.h"
#include "engine/core/geometry/NiLines.h"
#include "engine/core/geometry/NiLinesData.h"
#include "engine/core/geometry/NiParticles.h"
#include "engine/core/geometry/NiParticlesData.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/shaders/NiD3DDefaultShader.h"
#include "platform/gfx/GfxCodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Position, normal, diffuse colour and one texture set.
constexpr std::uint32_t kParticleFVF =
    gfx::kFvfXyz | gfx::kFvfNormal | gfx::kFvfDiffuse | (1u << gfx::kFvfTexCountShift);
constexpr std::uint32_t kParticleStride = 36;
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFF;

// What one pipeline run passes to every shader step.
struct PipelineInputs {
    NiD3DShaderInterface* m_pkShader;
    NiD3DStateCache* m_pkStateCache;
    gfx::GfxDevice* m_pkDevice;
    NiDX9GeometryBufferData* m_pkBufferData;
    const NiActiveProperties* m_pkProperties;
    const NiEffectState* m_pkEffects;
    const NiXform& m_kWorld;
    const NiSphereBound& m_kBound;
};

// The shader's pipeline with no geometry around the draws of each pass: stream 0 and the
// index buffer are bound once its passes have started; with bTransforms each pass applies
// the world transform first.
template <class DrawCalls>
void RunPipeline(const PipelineInputs& kIn, gfx::GfxIndexBuffer* pkIndices, bool bTransforms, DrawCalls&& fnDraw) {
    NiD3DShaderInterface& kShader = *kIn.m_pkShader;
    NiDX9GeometryBufferData* pkBufferData = kIn.m_pkBufferData;
    if (kShader.BeginPipeline(nullptr, nullptr, pkBufferData, kIn.m_pkProperties, kIn.m_pkEffects, kIn.m_kWorld,
                              kIn.m_kBound) != 0) {
        return;
    }
    kShader.RefreshPipeline(nullptr, nullptr, pkBufferData, kIn.m_pkProperties, kIn.m_pkEffects, kIn.m_kWorld,
                            kIn.m_kBound);
    const std::uint32_t uiPasses = kShader.StartPasses();
    const NiDX9VertexStream* pkStream = pkBufferData->GetStream(0);
    kIn.m_pkDevice->SetStreamSource(0, pkStream->m_spVB.Get(), 0, pkBufferData->GetVertexStride(0));
    kIn.m_pkDevice->SetIndices(pkIndices);
    if (uiPasses != 0) {
        do {
            kShader.PreparePass(nullptr, nullptr, pkBufferData, kIn.m_pkProperties, kIn.m_pkEffects, kIn.m_kWorld,
                                kIn.m_kBound);
            if (bTransforms) {
                kShader.ApplyTransforms(nullptr, nullptr, nullptr, pkBufferData, kIn.m_pkProperties, kIn.m_pkEffects,
                                        kIn.m_kWorld, kIn.m_kBound);
            }
            kShader.ApplyPrograms(nullptr, nullptr, nullptr, pkBufferData, kIn.m_pkProperties, kIn.m_pkEffects,
                                  kIn.m_kWorld, kIn.m_kBound);
            if (kIn.m_pkStateCache) kIn.m_pkStateCache->CommitShaderConstants();
            fnDraw();
            kShader.AfterDraw(nullptr, nullptr, nullptr, pkBufferData, kIn.m_pkProperties, kIn.m_pkEffects,
                              kIn.m_kWorld, kIn.m_kBound);
        } while (kShader.AdvancePass() != 0);
    }
    kShader.EndPipeline(nullptr, nullptr, pkBufferData, kIn.m_pkProperties, kIn.m_pkEffects, kIn.m_kWorld,
                        kIn.m_kBound);
}

// One stream of the layout, made anew in the dynamic group's ring and locked for uiBytes;
// null (nothing held) when either fails.
std::uint8_t* CreateAndLock(NiDX9VertexBufferManager& kManager, NiDX9GeometryBufferData& kBufferData,
                            std::uint32_t uiFVF, std::uint32_t uiStride, std::uint32_t uiBytes) {
    if (kBufferData.GetStreamCount() != 1) kBufferData.SetStreamCount(1);
    kBufferData.SetFVF(uiFVF);
    kBufferData.SetVertexStride(0, uiStride);
    if (!kManager.CreateStreamBuffer(&kBufferData, 0)) return nullptr;
    const NiDX9VertexStream* pkStream = kBufferData.GetStream(0);
    if (!pkStream || !pkStream->m_spVB) return nullptr;
    return static_cast<std::uint8_t*>(
        kManager.Lock(pkStream->m_spVB.Get(), pkStream->m_uiOffset, uiBytes, pkStream->m_uiLockFlags));
}

void Put(std::uint8_t*& rpucOut, const void* pvValue, std::size_t uiBytes) {
    std::memcpy(rpucOut, pvValue, uiBytes);
    rpucOut += uiBytes;
}

}  // namespace

void NiDX9Renderer::DrawParticles(NiParticles* pkParticles) {
    if (m_bDeviceLost || !pkParticles || !m_spDefaultShader || !m_spVBManager || !m_spIBManager) return;
    auto* pkData = NiDynamicCast<NiParticlesData>(pkParticles->GetModelData());
    if (!pkData) return;
    const std::uint32_t uiActive = pkData->GetActiveVertexCount();
    const std::uint32_t uiTotal = pkData->GetVertexCount();
    if (uiActive == 0 || !pkData->GetVertices()) return;

    // 1. The buffer data, in the dynamic group.
    m_spGeometryGroupManager->PackGeometry(m_pkDynamicGeometryGroup, pkData, nullptr);
    auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(pkData->GetRendererData());
    if (!pkBufferData) return;
    // The layout's normal, colour and texture set, whatever arrays the data has.
    pkBufferData->SetVertexFormatKey(NiDX9GeometryBufferData::MakeVertexFormatKey(true, true, 1));
    pkBufferData->SetVertexCount(4 * uiTotal);
    pkBufferData->SetActiveVertexCount(4 * uiActive);
    pkBufferData->SetPrimitiveCounts(2 * uiActive, 2 * uiTotal);
    pkBufferData->SetStrips(1, nullptr);
    pkBufferData->SetIndices(nullptr);
    pkBufferData->SetIndexCount(0);
    m_kCurrentWorld = pkParticles->GetWorldTransform();
    m_kCurrentBound = pkParticles->GetWorldBound();
    const NiXform& kWorld = m_kCurrentWorld;
    const NiSphereBound& kBound = m_kCurrentBound;

    // 2. Quads beyond what 16-bit indices reach are drawn in further chunks.
    const std::uint32_t uiChunkQuads = std::min(uiActive, kMaxQuadsPerDraw);
    gfx::GfxIndexBuffer* pkQuads = m_spIBManager->ResizeTempPointConnectivity(
        uiChunkQuads, false, pkBufferData->GetSoftwareVP() ? gfx::kUsageSoftwareProcessing : gfx::kUsageNone,
        gfx::kPoolManaged);
    if (!pkQuads) return;

    // 3. World transform, and the camera's right and up in the particles' space.
    if (m_spRenderState) m_spRenderState->SetVertexBlend(0);
    SetModelTransform(kWorld, true);
    const NiVec3 kRight = GetModelCameraRight();
    const NiVec3 kUp = GetModelCameraUp();
    const NiVec3 kNormal = kRight.Cross(kUp);

    // 4. and 5. Four vertices a particle.
    std::uint8_t* pucOut =
        CreateAndLock(*m_spVBManager, *pkBufferData, kParticleFVF, kParticleStride, 4 * uiActive * kParticleStride);
    if (!pucOut) return;
    const NiVec3* pkPositions = pkData->GetVertices();
    const float* pfRadii = pkData->GetRadii();
    const float* pfSizes = pkData->GetSizes();
    const float* pfAngles = pkData->GetRotationAngles();
    const NiRgba* pkColors = pkData->GetColors();
    static constexpr float afCorners[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    for (std::uint32_t i = 0; i < uiActive; ++i) {
        const float fSize = (pfRadii ? pfRadii[i] : 1.0f) * (pfSizes ? pfSizes[i] : 1.0f);
        const float fAngle = pfAngles ? pfAngles[i] : 0.0f;
        const float fCos = std::cos(fAngle);
        const float fSin = std::sin(fAngle);
        const float fA = (fCos + fSin) * fSize;
        const float fB = (fCos - fSin) * fSize;
        const NiVec3 kV1 = kUp * fB + kRight * fA;
        const NiVec3 kV2 = kUp * fA - kRight * fB;
        const NiVec3& kP = pkPositions[i];
        const NiVec3 akCorners[4] = {kP - kV1, kP - kV2, kP + kV1, kP + kV2};
        const std::uint32_t uiColor = pkColors ? NiDX9VertexBufferManager::PackDiffuse(pkColors[i]) : kOpaqueWhite;
        for (std::uint32_t c = 0; c < 4; ++c) {
            Put(pucOut, &akCorners[c], 12);
            Put(pucOut, &kNormal, 12);
            Put(pucOut, &uiColor, 4);
            Put(pucOut, afCorners[c], 8);
        }
    }
    if (!m_spVBManager->Unlock(pkBufferData->GetStream(0)->m_spVB.Get())) return;

    // 6. The default shader's passes, one draw per chunk each.
    const PipelineInputs kIn{m_spDefaultShader, m_spRenderState, m_spDevice.Get(), pkBufferData,
                             GetCurrentProperties(), GetCurrentEffects(), kWorld, kBound};
    const std::uint32_t uiPrimitiveType = pkBufferData->GetPrimitiveType();
    const std::uint32_t uiBaseVertex = pkBufferData->GetBaseVertexIndex();
    RunPipeline(kIn, pkQuads, false, [&]() {
        for (std::uint32_t uiFirst = 0; uiFirst < uiActive; uiFirst += uiChunkQuads) {
            const std::uint32_t uiQuads = std::min(uiChunkQuads, uiActive - uiFirst);
            m_spDevice->DrawIndexedPrimitive(uiPrimitiveType, static_cast<std::int32_t>(uiBaseVertex + 4 * uiFirst),
                                             0, 4 * uiQuads, 0, 2 * uiQuads);
            g_kRenderCounters.AddDrawCall(2 * uiQuads);
        }
    });
}

void NiDX9Renderer::DrawLines(NiLines* pkLines) {
    if (m_bDeviceLost || !pkLines || !m_spDefaultShader || !m_spVBManager || !m_spIBManager) return;
    auto* pkData = NiDynamicCast<NiLinesData>(pkLines->GetModelData());
    if (!pkData) return;
    const std::uint32_t uiVertices = pkData->GetVertexCount();
    if (uiVertices == 0 || !pkData->GetVertices() || !pkData->GetFlags()) return;

    // 1. The buffer data, in the dynamic group.
    m_spGeometryGroupManager->PackGeometry(m_pkDynamicGeometryGroup, pkData, nullptr);
    auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(pkData->GetRendererData());
    if (!pkBufferData) return;
    m_kCurrentWorld = pkLines->GetWorldTransform();
    m_kCurrentBound = pkLines->GetWorldBound();
    const NiXform& kWorld = m_kCurrentWorld;
    const NiSphereBound& kBound = m_kCurrentBound;

    // 2. The segments the connect flags ask for.
    bool* pbFlags = m_kImmediateScratch.LineFlags(uiVertices);
    const std::uint8_t* pucFlags = pkData->GetFlags();
    for (std::uint32_t i = 0; i < uiVertices; ++i) pbFlags[i] = pucFlags[i] != 0;
    std::uint32_t uiIndices = 0;
    gfx::GfxIndexBuffer* pkSegments = m_spIBManager->ResizeTempLineConnectivity(
        uiVertices, pbFlags, uiIndices,
        pkBufferData->GetSoftwareVP() ? gfx::kUsageSoftwareProcessing : gfx::kUsageNone, gfx::kPoolManaged);
    if (!pkSegments || uiIndices == 0) return;

    // 3. Position, then a colour and a texture set when the lines have them.
    const NiRgba* pkColors = pkData->GetColors();
    const NiVec2* pkTextures = pkData->GetTextures();
    std::uint32_t uiFVF = gfx::kFvfXyz;
    std::uint32_t uiStride = 12;
    if (pkColors) {
        uiFVF |= gfx::kFvfDiffuse;
        uiStride += 4;
    }
    if (pkTextures) {
        uiFVF |= 1u << gfx::kFvfTexCountShift;
        uiStride += 8;
    }
    // The key says what the vertex holds, so the shader reads no set it lacks.
    pkBufferData->SetVertexFormatKey(
        NiDX9GeometryBufferData::MakeVertexFormatKey(pkColors != nullptr, false, pkTextures ? 1 : 0));
    pkBufferData->SetVertexCount(uiVertices);
    pkBufferData->SetActiveVertexCount(uiVertices);
    pkBufferData->SetPrimitiveCounts(uiIndices / 2, uiIndices / 2);
    pkBufferData->SetStrips(1, nullptr);
    pkBufferData->SetIndices(nullptr);
    pkBufferData->SetIndexCount(0);
    std::uint8_t* pucOut = CreateAndLock(*m_spVBManager, *pkBufferData, uiFVF, uiStride, uiVertices * uiStride);
    if (!pucOut) return;
    const NiVec3* pkPositions = pkData->GetVertices();
    for (std::uint32_t i = 0; i < uiVertices; ++i) {
        Put(pucOut, &pkPositions[i], 12);
        if (pkColors) {
            const std::uint32_t uiColor = NiDX9VertexBufferManager::PackDiffuse(pkColors[i]);
            Put(pucOut, &uiColor, 4);
        }
        if (pkTextures) Put(pucOut, &pkTextures[i], 8);
    }
    if (!m_spVBManager->Unlock(pkBufferData->GetStream(0)->m_spVB.Get())) return;

    // 4. Line lists through the default shader; lines are not counted in the statistics.
    const PipelineInputs kIn{m_spDefaultShader, m_spRenderState, m_spDevice.Get(), pkBufferData,
                             GetCurrentProperties(), GetCurrentEffects(), kWorld, kBound};
    const auto iBaseVertex = static_cast<std::int32_t>(pkBufferData->GetBaseVertexIndex());
    RunPipeline(kIn, pkSegments, true, [&]() {
        m_spDevice->DrawIndexedPrimitive(gfx::kPrimitiveLineList, iBaseVertex, 0, uiVertices, 0, uiIndices / 2);
    });
}
