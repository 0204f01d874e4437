// NiDX9Renderer's model and bone transforms, the services the shaders' pipelines call.

#include "engine/render/NiDX9Renderer.h"

#include "engine/core/skin/NiSkinInstance.h"
#include "engine/render/NiDX9BoneMatrices.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "platform/gfx/GfxCodes.h"

#include <cstring>

namespace {

// (scale · rotation)ᵀ · v: a world direction in the object's space.
NiVec3 IntoModelSpace(const NiMat33& kRotate, float fScale, const NiVec3& kVector) {
    return NiVec3(kRotate.GetColumn(0).Dot(kVector), kRotate.GetColumn(1).Dot(kVector),
                  kRotate.GetColumn(2).Dot(kVector)) *
           fScale;
}

// Equal bits give the same matrix. Thirteen floats and no padding, compared as words without
// a branch per word.
bool SameBits(const NiXform& kA, const NiXform& kB) {
    static_assert(sizeof(NiXform) == 13 * sizeof(float));
    const auto* pcA = reinterpret_cast<const unsigned char*>(&kA);
    const auto* pcB = reinterpret_cast<const unsigned char*>(&kB);
    // Six words of two floats, then the thirteenth float alone.
    constexpr std::size_t kWords = sizeof(NiXform) / sizeof(std::uint64_t);
    constexpr std::size_t kLast = kWords * sizeof(std::uint64_t);
    std::uint64_t uiDiffer = 0;
    for (std::size_t i = 0; i < kWords; ++i) {
        std::uint64_t uiA;
        std::uint64_t uiB;
        std::memcpy(&uiA, pcA + i * sizeof(uiA), sizeof(uiA));
        std::memcpy(&uiB, pcB + i * sizeof(uiB), sizeof(uiB));
        uiDiffer |= uiA ^ uiB;
    }
    std::uint32_t uiA;
    std::uint32_t uiB;
    static_assert(kLast + sizeof(uiA) == sizeof(NiXform));
    std::memcpy(&uiA, pcA + kLast, sizeof(uiA));
    std::memcpy(&uiB, pcB + kLast, sizeof(uiB));
    return (uiDiffer | (uiA ^ uiB)) == 0;
}

}  // namespace

gfx::GfxMatrix4 NiDX9Renderer::MakeD3DMatrix(const NiXform& kXform) { return NiDX9BoneMatrices::MakeD3DMatrix(kXform); }

void NiDX9Renderer::SetModelTransform(const NiXform& kXform, bool bPush) {
    m_kD3DWorld = NiDX9BoneMatrices::MakeD3DMatrix(kXform);
    KeepModelTransform(kXform, bPush);
}

void NiDX9Renderer::SetModelTransform(const NiXform& kXform, bool bPush, NiDX9GeometryBufferData* pkRecord) {
    if (!pkRecord) {
        SetModelTransform(kXform, bPush);
        return;
    }
    NiDX9GeometryBufferData::WorldRecord& kRecord = pkRecord->GetWorldRecord();
    if (!kRecord.m_bMade || !SameBits(kRecord.m_kWorld, kXform)) {
        kRecord.m_kD3DWorld = NiDX9BoneMatrices::MakeD3DMatrix(kXform);
        kRecord.m_kWorld = kXform;
        kRecord.m_bMade = true;
    }
    m_kD3DWorld = kRecord.m_kD3DWorld;
    KeepModelTransform(kXform, bPush);
}

void NiDX9Renderer::KeepModelTransform(const NiXform& kXform, bool bPush) {
    if (bPush) m_spDevice->SetTransform(gfx::kTransformWorld, m_kD3DWorld);
    if (m_spRenderState) m_spRenderState->UpdateNormalization(kXform);
    // The camera vectors change only with a camera, which sets the model ones itself.
    m_kModelRotate = kXform.m_kRotate;
    m_fModelScale = kXform.m_fScale;
    m_bModelCamPending = true;
}

void NiDX9Renderer::RefreshModelCamera() const {
    m_kModelCamRight = IntoModelSpace(m_kModelRotate, m_fModelScale, m_kCamRight);
    m_kModelCamUp = IntoModelSpace(m_kModelRotate, m_fModelScale, m_kCamUp);
    m_bModelCamPending = false;
}

void NiDX9Renderer::SetSkinnedModelTransforms(NiSkinInstance* pkSkin, const NiSkinPartition::Partition* pkPartition,
                                              const NiXform& kWorld) {
    if (m_spRenderState) m_spRenderState->UpdateNormalization(kWorld);
    m_kD3DWorld = NiDX9BoneMatrices::MakeD3DMatrix(kWorld);
    if (!pkSkin || !pkPartition || pkPartition->m_usBones > kMaxIndexedWorldBones) return;
    const NiDX9BoneMatrices* pkMatrices = NiDX9BoneMatrices::Get(*pkSkin);
    if (!pkMatrices) return;
    for (std::uint32_t uiIndex = 0; uiIndex < pkPartition->m_usBones; ++uiIndex) {
        m_spDevice->SetTransform(gfx::TransformWorldMatrix(uiIndex),
                                 pkMatrices->GetD3DMatrix(pkPartition->m_pusBones[uiIndex]));
    }
}

void NiDX9Renderer::CalculateBoneMatrices(NiSkinInstance* pkSkin, const NiXform& kWorld, bool bRows,
                                          std::uint32_t uiKind, bool bWorldSpace) {
    if (!pkSkin || !m_spVBManager) return;
    const std::uint32_t uiFrame = m_spVBManager->GetFrameCounter();
    NiDX9BoneMatrices& kMatrices = NiDX9BoneMatrices::GetOrCreate(*pkSkin);
    // The packer stamps software-skinned instances too; matrices never made are made now.
    if (pkSkin->GetRendererMarker() != uiFrame || !kMatrices.IsCalculated()) {
        pkSkin->SetRendererMarker(uiFrame);
        kMatrices.Calculate(*pkSkin, kWorld, bRows, uiKind, bWorldSpace);
    }
    // Kept with the matrices: the flag is cleared after every draw, the matrices are not.
    if (kMatrices.HasScale() && m_spRenderState) m_spRenderState->SetSkinningScaleFlag(true);
}

void NiDX9Renderer::DropSkinInstanceData(NiSkinInstance* pkSkin) {
    if (pkSkin) NiDX9BoneMatrices::Drop(*pkSkin);
}
