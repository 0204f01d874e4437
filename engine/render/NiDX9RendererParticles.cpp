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

constexpr std::uint32_t kPositionBytes = 3 * sizeof(float);
constexpr std::uint32_t kNormalBytes = 3 * sizeof(float);
constexpr std::uint32_t kColorBytes = sizeof(std::uint32_t);
constexpr std::uint32_t kTexCoordBytes = 2 * sizeof(float);
constexpr std::uint32_t kOneTextureSet = 1u << gfx::kFvfTexCountShift;

// Position, normal, diffuse colour and one texture set.
constexpr std::uint32_t kParticleFVF = gfx::kFvfXyz | gfx::kFvfNormal | gfx::kFvfDiffuse | kOneTextureSet;
constexpr std::uint32_t kParticleStride = kPositionBytes + kNormalBytes + kColorBytes + kTexCoordBytes;
static_assert(kParticleStride == 36);
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFF;
// Every particle is a quad of two triangles.
constexpr std::uint32_t kQuadVertices = 4;
constexpr std::uint32_t kQuadTriangles = 2;
constexpr std::uint32_t kLineIndices = 2;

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

// The counts of a draw through a temporary index buffer rather than the geometry's own
// triangles.
void SetDrawCounts(NiDX9GeometryBufferData& rkBufferData, std::uint32_t uiVertices, std::uint32_t uiActiveVertices,
                   std::uint32_t uiPrimitives, std::uint32_t uiMaxPrimitives) {
    rkBufferData.SetVertexCount(uiVertices);
    rkBufferData.SetActiveVertexCount(uiActiveVertices);
    rkBufferData.SetPrimitiveCounts(uiPrimitives, uiMaxPrimitives);
    rkBufferData.SetStrips(1, nullptr);
    rkBufferData.SetIndices(nullptr);
    rkBufferData.SetIndexCount(0);
}

std::uint32_t TempIndexUsage(const NiDX9GeometryBufferData& kBufferData) {
    return kBufferData.GetSoftwareVP() ? gfx::kUsageSoftwareProcessing : gfx::kUsageNone;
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

// Four vertices a particle: a square of the particle's radius times its size, turned by its
// angle in the plane of the camera's right and up, facing the camera.
void WriteParticleQuads(std::uint8_t* pucOut, const NiParticlesData& kData, std::uint32_t uiActive,
                        const NiVec3& kRight, const NiVec3& kUp) {
    static constexpr float afCornerTexCoords[kQuadVertices][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    const NiVec3 kNormal = kRight.Cross(kUp);
    const NiVec3* pkPositions = kData.GetVertices();
    const float* pfRadii = kData.GetRadii();
    const float* pfSizes = kData.GetSizes();
    const float* pfAngles = kData.GetRotationAngles();
    const NiRgba* pkColors = kData.GetColors();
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
        const NiVec3 akCorners[kQuadVertices] = {kP - kV1, kP - kV2, kP + kV1, kP + kV2};
        const std::uint32_t uiColor = pkColors ? NiDX9VertexBufferManager::PackDiffuse(pkColors[i]) : kOpaqueWhite;
        for (std::uint32_t c = 0; c < kQuadVertices; ++c) {
            Put(pucOut, &akCorners[c], kPositionBytes);
            Put(pucOut, &kNormal, kNormalBytes);
            Put(pucOut, &uiColor, kColorBytes);
            Put(pucOut, afCornerTexCoords[c], kTexCoordBytes);
        }
    }
}

}  // namespace

void NiDX9Renderer::DrawParticles(NiParticles* pkParticles) {
    if (m_bDeviceLost || !pkParticles || !m_spDefaultShader || !m_spVBManager || !m_spIBManager) return;
    auto* pkData = NiDynamicCast<NiParticlesData>(pkParticles->GetModelData());
    if (!pkData) return;
    const std::uint32_t uiActive = pkData->GetActiveVertexCount();
    const std::uint32_t uiTotal = pkData->GetVertexCount();
    if (uiActive == 0 || !pkData->GetVertices()) return;

    DropLeftBufferData(pkData, nullptr);
    m_spGeometryGroupManager->PackGeometry(m_pkDynamicGeometryGroup, pkData, nullptr);
    auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(pkData->GetRendererData());
    if (!pkBufferData) return;
    // The layout's normal, colour and texture set, whatever arrays the data has.
    pkBufferData->SetVertexFormatKey(NiDX9GeometryBufferData::MakeVertexFormatKey(true, true, 1));
    SetDrawCounts(*pkBufferData, kQuadVertices * uiTotal, kQuadVertices * uiActive, kQuadTriangles * uiActive,
                  kQuadTriangles * uiTotal);
    m_kCurrentWorld = pkParticles->GetWorldTransform();
    m_kCurrentBound = pkParticles->GetWorldBound();
    const NiXform& kWorld = m_kCurrentWorld;
    const NiSphereBound& kBound = m_kCurrentBound;

    // Quads beyond what 16-bit indices reach are drawn in further chunks.
    const std::uint32_t uiChunkQuads = std::min(uiActive, kMaxQuadsPerDraw);
    gfx::GfxIndexBuffer* pkQuads = m_spIBManager->ResizeTempPointConnectivity(
        uiChunkQuads, false, TempIndexUsage(*pkBufferData), gfx::kPoolManaged);
    if (!pkQuads) return;

    // The quads face the camera: its right and up are wanted in the particles' space.
    if (m_spRenderState) m_spRenderState->SetVertexBlend(0);
    SetModelTransform(kWorld, true);
    const NiVec3 kRight = GetModelCameraRight();
    const NiVec3 kUp = GetModelCameraUp();

    std::uint8_t* pucOut = CreateAndLock(*m_spVBManager, *pkBufferData, kParticleFVF, kParticleStride,
                                         kQuadVertices * uiActive * kParticleStride);
    if (!pucOut) return;
    WriteParticleQuads(pucOut, *pkData, uiActive, kRight, kUp);
    if (!m_spVBManager->Unlock(pkBufferData->GetStream(0)->m_spVB.Get())) return;

    const PipelineInputs kIn{m_spDefaultShader, m_spRenderState, m_spDevice.Get(), pkBufferData,
                             GetCurrentProperties(), GetCurrentEffects(), kWorld, kBound};
    const std::uint32_t uiPrimitiveType = pkBufferData->GetPrimitiveType();
    const std::uint32_t uiBaseVertex = pkBufferData->GetBaseVertexIndex();
    RunPipeline(kIn, pkQuads, false, [&]() {
        for (std::uint32_t uiFirst = 0; uiFirst < uiActive; uiFirst += uiChunkQuads) {
            const std::uint32_t uiQuads = std::min(uiChunkQuads, uiActive - uiFirst);
            m_spDevice->DrawIndexedPrimitive(uiPrimitiveType,
                                             static_cast<std::int32_t>(uiBaseVertex + kQuadVertices * uiFirst), 0,
                                             kQuadVertices * uiQuads, 0, kQuadTriangles * uiQuads);
            g_kRenderCounters.AddDrawCall(kQuadTriangles * uiQuads);
        }
    });
}

void NiDX9Renderer::DrawLines(NiLines* pkLines) {
    if (m_bDeviceLost || !pkLines || !m_spDefaultShader || !m_spVBManager || !m_spIBManager) return;
    auto* pkData = NiDynamicCast<NiLinesData>(pkLines->GetModelData());
    if (!pkData) return;
    const std::uint32_t uiVertices = pkData->GetVertexCount();
    if (uiVertices == 0 || !pkData->GetVertices() || !pkData->GetFlags()) return;

    DropLeftBufferData(pkData, nullptr);
    m_spGeometryGroupManager->PackGeometry(m_pkDynamicGeometryGroup, pkData, nullptr);
    auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(pkData->GetRendererData());
    if (!pkBufferData) return;
    m_kCurrentWorld = pkLines->GetWorldTransform();
    m_kCurrentBound = pkLines->GetWorldBound();
    const NiXform& kWorld = m_kCurrentWorld;
    const NiSphereBound& kBound = m_kCurrentBound;

    // The segments the connect flags ask for.
    bool* pbFlags = m_kImmediateScratch.LineFlags(uiVertices);
    const std::uint8_t* pucFlags = pkData->GetFlags();
    std::transform(pucFlags, pucFlags + uiVertices, pbFlags, [](std::uint8_t ucFlag) { return ucFlag != 0; });
    std::uint32_t uiIndices = 0;
    gfx::GfxIndexBuffer* pkSegments = m_spIBManager->ResizeTempLineConnectivity(
        uiVertices, pbFlags, uiIndices, TempIndexUsage(*pkBufferData), gfx::kPoolManaged);
    if (!pkSegments || uiIndices == 0) return;
    const std::uint32_t uiSegments = uiIndices / kLineIndices;

    // Position, then a colour and a texture set when the lines have them.
    const NiRgba* pkColors = pkData->GetColors();
    const NiVec2* pkTextures = pkData->GetTextures();
    std::uint32_t uiFVF = gfx::kFvfXyz;
    std::uint32_t uiStride = kPositionBytes;
    if (pkColors) {
        uiFVF |= gfx::kFvfDiffuse;
        uiStride += kColorBytes;
    }
    if (pkTextures) {
        uiFVF |= kOneTextureSet;
        uiStride += kTexCoordBytes;
    }
    // The key says what the vertex holds, so the shader reads no set it lacks.
    pkBufferData->SetVertexFormatKey(
        NiDX9GeometryBufferData::MakeVertexFormatKey(pkColors != nullptr, false, pkTextures ? 1 : 0));
    SetDrawCounts(*pkBufferData, uiVertices, uiVertices, uiSegments, uiSegments);
    std::uint8_t* pucOut = CreateAndLock(*m_spVBManager, *pkBufferData, uiFVF, uiStride, uiVertices * uiStride);
    if (!pucOut) return;
    const NiVec3* pkPositions = pkData->GetVertices();
    for (std::uint32_t i = 0; i < uiVertices; ++i) {
        Put(pucOut, &pkPositions[i], kPositionBytes);
        if (pkColors) {
            const std::uint32_t uiColor = NiDX9VertexBufferManager::PackDiffuse(pkColors[i]);
            Put(pucOut, &uiColor, kColorBytes);
        }
        if (pkTextures) Put(pucOut, &pkTextures[i], kTexCoordBytes);
    }
    if (!m_spVBManager->Unlock(pkBufferData->GetStream(0)->m_spVB.Get())) return;

    // Line lists through the default shader; lines are not counted in the statistics.
    const PipelineInputs kIn{m_spDefaultShader, m_spRenderState, m_spDevice.Get(), pkBufferData,
                             GetCurrentProperties(), GetCurrentEffects(), kWorld, kBound};
    const auto iBaseVertex = static_cast<std::int32_t>(pkBufferData->GetBaseVertexIndex());
    RunPipeline(kIn, pkSegments, true, [&]() {
        m_spDevice->DrawIndexedPrimitive(gfx::kPrimitiveLineList, iBaseVertex, 0, uiVertices, 0, uiSegments);
    });
}
