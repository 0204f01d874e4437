// NiDX9Renderer's model and bone transforms, the services the shaders' pipelines call.

#include "engine/render/NiDX9Renderer.h"

#include "engine/core/skin/NiSkinInstance.h"
#include "engine/render/NiDX9BoneMatrices.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "platform/gfx/GfxCodes.h"

namespace {

// (scale · rotation)ᵀ · v: a world direction in the object's space.
NiVec3 IntoModelSpace(const NiMat33& kRotate, float fScale, const NiVec3& kVector) {
    return NiVec3(kRotate.GetColumn(0).Dot(kVector), kRotate.GetColumn(1).Dot(kVector),
                  kRotate.GetColumn(2).Dot(kVector)) *
           fScale;
}

}  // namespace

gfx::GfxMatrix4 NiDX9Renderer::MakeD3DMatrix(const NiXform& kXform) { return NiDX9BoneMatrices::MakeD3DMatrix(kXform); }

void NiDX9Renderer::SetModelTransform(const NiXform& kXform, bool bPush) {
    // Made in place each time: a few multiplies on the transform the caller has at hand cost
    // less than fetching a kept copy of the matrix from each geometry's buffer data.
    NiDX9BoneMatrices::WriteD3DMatrix(kXform, m_kD3DWorld);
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
