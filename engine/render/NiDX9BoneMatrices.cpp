#include "engine/render/NiDX9BoneMatrices.h"

#include "engine/core/scene/NiAVObject.h"
#include "engine/core/skin/NiSkinInstance.h"

NiDX9BoneMatrices* NiDX9BoneMatrices::Get(const NiSkinInstance& kSkin) {
    return static_cast<NiDX9BoneMatrices*>(kSkin.GetRendererData(kRendererDataSlot));
}

NiDX9BoneMatrices& NiDX9BoneMatrices::GetOrCreate(NiSkinInstance& kSkin) {
    NiDX9BoneMatrices* pkMatrices = Get(kSkin);
    if (!pkMatrices) {
        pkMatrices = new NiDX9BoneMatrices;
        kSkin.SetRendererData(kRendererDataSlot, pkMatrices);
    }
    return *pkMatrices;
}

void NiDX9BoneMatrices::Drop(NiSkinInstance& kSkin) {
    delete Get(kSkin);
    kSkin.SetRendererData(kRendererDataSlot, nullptr);
}

gfx::GfxMatrix4 NiDX9BoneMatrices::MakeD3DMatrix(const NiXform& kXform) {
    gfx::GfxMatrix4 kMatrix;
    for (int iRow = 0; iRow < 3; ++iRow) {
        for (int iCol = 0; iCol < 3; ++iCol) {
            kMatrix.m_aafM[iRow][iCol] = kXform.m_kRotate.GetEntry(iCol, iRow) * kXform.m_fScale;
        }
        kMatrix.m_aafM[iRow][3] = 0.0f;
    }
    kMatrix.m_aafM[3][0] = kXform.m_kTranslate.x;
    kMatrix.m_aafM[3][1] = kXform.m_kTranslate.y;
    kMatrix.m_aafM[3][2] = kXform.m_kTranslate.z;
    kMatrix.m_aafM[3][3] = 1.0f;
    return kMatrix;
}

void NiDX9BoneMatrices::Resize(std::uint32_t uiBones, std::uint32_t uiKind) {
    if (uiBones <= m_uiBoneCount && uiKind == m_uiKind && !m_kFloats.empty()) return;
    m_uiKind = uiKind == kKind4x4 ? kKind4x4 : kKind3x4;
    m_uiBoneCount = uiBones;
    m_kFloats.assign(static_cast<std::size_t>(uiBones) * GetFloatsPerBone(), 0.0f);
}

void NiDX9BoneMatrices::Store(std::uint32_t uiBone, const NiXform& kBone) {
    float* pfOut = &m_kFloats[uiBone * GetFloatsPerBone()];
    const float fScale = kBone.m_fScale;
    const float afTranslate[3] = {kBone.m_kTranslate.x, kBone.m_kTranslate.y, kBone.m_kTranslate.z};
    if (m_uiKind != kKind4x4 || m_bRows) {
        for (int iRow = 0; iRow < 3; ++iRow) {
            float* pfRow = pfOut + iRow * 4;
            pfRow[0] = kBone.m_kRotate.GetEntry(iRow, 0) * fScale;
            pfRow[1] = kBone.m_kRotate.GetEntry(iRow, 1) * fScale;
            pfRow[2] = kBone.m_kRotate.GetEntry(iRow, 2) * fScale;
            pfRow[3] = afTranslate[iRow];
        }
        if (m_uiKind == kKind4x4) {
            pfOut[12] = 0.0f;
            pfOut[13] = 0.0f;
            pfOut[14] = 0.0f;
            pfOut[15] = 1.0f;
        }
        return;
    }
    for (int iRow = 0; iRow < 3; ++iRow) {
        float* pfRow = pfOut + iRow * 4;
        pfRow[0] = kBone.m_kRotate.GetEntry(0, iRow) * fScale;
        pfRow[1] = kBone.m_kRotate.GetEntry(1, iRow) * fScale;
        pfRow[2] = kBone.m_kRotate.GetEntry(2, iRow) * fScale;
        pfRow[3] = 0.0f;
    }
    pfOut[12] = afTranslate[0];
    pfOut[13] = afTranslate[1];
    pfOut[14] = afTranslate[2];
    pfOut[15] = 1.0f;
}

void NiDX9BoneMatrices::Calculate(const NiSkinInstance& kSkin, const NiXform& kWorld, bool bRows,
                                  std::uint32_t uiKind, bool bWorldSpace) {
    const NiSkinData* pkSkinData = kSkin.GetSkinData();
    NiAVObject* const* ppkBones = kSkin.GetBones();
    const std::uint32_t uiBones = pkSkinData && ppkBones ? kSkin.GetBoneCount() : 0;
    Resize(uiBones, uiKind);
    m_bRows = bRows;
    m_bCalculated = true;

    NiXform kRoot = kWorld;
    if (pkSkinData) kRoot = NiXform::Compose(kRoot, pkSkinData->GetRootParentToSkin());
    if (const NiAVObject* pkRootParent = kSkin.GetRootParent()) {
        kRoot = NiXform::Compose(kRoot, pkRootParent->GetWorldTransform().Invert());
    }
    if (bWorldSpace) m_kRoot = MakeD3DMatrix(kRoot);
    m_bScaled = IsScaled(kRoot.m_fScale);

    const NiSkinData::BoneData* pkBoneData = pkSkinData ? pkSkinData->GetBoneData() : nullptr;
    for (std::uint32_t uiBone = 0; uiBone < uiBones; ++uiBone) {
        const NiAVObject* pkBone = ppkBones[uiBone];
        NiXform kBone = pkBone ? pkBone->GetWorldTransform() : NiXform();
        if (pkBoneData) kBone = NiXform::Compose(kBone, pkBoneData[uiBone].m_kSkinToBone);
        if (!bWorldSpace) kBone = NiXform::Compose(kRoot, kBone);
        if (IsScaled(kBone.m_fScale)) m_bScaled = true;
        Store(uiBone, kBone);
    }
}

gfx::GfxMatrix4 NiDX9BoneMatrices::GetD3DMatrix(std::uint32_t uiBone) const {
    gfx::GfxMatrix4 kMatrix;
    if (uiBone >= m_uiBoneCount) return kMatrix;
    const float* pfIn = GetMatrix(uiBone);
    if (m_uiKind == kKind4x4 && !m_bRows) {
        for (int iRow = 0; iRow < 4; ++iRow) {
            for (int iCol = 0; iCol < 4; ++iCol) kMatrix.m_aafM[iRow][iCol] = pfIn[iRow * 4 + iCol];
        }
        return kMatrix;
    }
    // Rows of (scale·rotation, translation): the device wants them transposed.
    for (int iRow = 0; iRow < 3; ++iRow) {
        for (int iCol = 0; iCol < 4; ++iCol) kMatrix.m_aafM[iCol][iRow] = pfIn[iRow * 4 + iCol];
    }
    kMatrix.m_aafM[0][3] = 0.0f;
    kMatrix.m_aafM[1][3] = 0.0f;
    kMatrix.m_aafM[2][3] = 0.0f;
    kMatrix.m_aafM[3][3] = 1.0f;
    return kMatrix;
}
