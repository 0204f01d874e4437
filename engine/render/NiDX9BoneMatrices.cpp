#include "engine/render/NiDX9BoneMatrices.h"

#include "engine/core/scene/NiAVObject.h"
#include "engine/core/skin/NiSkinInstance.h"

#include <cstring>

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

void NiDX9BoneMatrices::Resize(std::uint32_t uiBones, std::uint32_t uiKind) {
    const std::uint32_t uiNewKind = uiKind == kKind4x4 ? kKind4x4 : kKind3x4;
    // The count follows the skin; the storage only grows.
    m_uiBoneCount = uiBones;
    if (uiNewKind == m_uiKind && std::size_t{uiBones} * GetFloatsPerBone() <= m_kFloats.size()) return;
    m_uiKind = uiNewKind;
    m_kFloats.assign(std::size_t{uiBones} * GetFloatsPerBone(), 0.0f);
}

namespace {

// A transform as three rows of (rotation row, translation) plus its scale, four lanes a row,
// so a product is three row sums on whole rows. Each lane gets the same products in the same
// order as NiXform::Compose, so the results match it bit for bit.
using Row4 = float __attribute__((vector_size(16)));

struct RowXform {
    Row4 m_akRow[3];
    float m_fScale;
};

inline RowXform ToRows(const NiXform& kXform) {
    const NiMat33& kR = kXform.m_kRotate;
    const NiVec3& kT = kXform.m_kTranslate;
    return RowXform{{Row4{kR.GetEntry(0, 0), kR.GetEntry(0, 1), kR.GetEntry(0, 2), kT.x},
                     Row4{kR.GetEntry(1, 0), kR.GetEntry(1, 1), kR.GetEntry(1, 2), kT.y},
                     Row4{kR.GetEntry(2, 0), kR.GetEntry(2, 1), kR.GetEntry(2, 2), kT.z}},
                    kXform.m_fScale};
}

// Parent ∘ child: rotation rows A·B; translation A.t + (A·child t)·A.s.
inline RowXform Compose(const RowXform& kA, const RowXform& kB) {
    RowXform kOut;
    kOut.m_fScale = kA.m_fScale * kB.m_fScale;
    for (int r = 0; r < 3; ++r) {
        const Row4 kRow = kA.m_akRow[r];
        Row4 kSum = Row4{kRow[0], kRow[0], kRow[0], kRow[0]} * kB.m_akRow[0] +
                    Row4{kRow[1], kRow[1], kRow[1], kRow[1]} * kB.m_akRow[1] +
                    Row4{kRow[2], kRow[2], kRow[2], kRow[2]} * kB.m_akRow[2];
        kSum[3] = kRow[3] + kSum[3] * kA.m_fScale;
        kOut.m_akRow[r] = kSum;
    }
    return kOut;
}

inline void StoreRow(float* pfOut, Row4 kRow) { std::memcpy(pfOut, &kRow, sizeof(kRow)); }

// Rows of (scale·rotation row, translation); 4x4 adds the row (0, 0, 0, 1).
inline void StoreRows(float* pfOut, const RowXform& kBone, bool bFourth) {
    const float fS = kBone.m_fScale;
    const Row4 kScale = {fS, fS, fS, 1.0f};
    for (int r = 0; r < 3; ++r) StoreRow(pfOut + r * 4, kBone.m_akRow[r] * kScale);
    if (bFourth) StoreRow(pfOut + 12, Row4{0.0f, 0.0f, 0.0f, 1.0f});
}

// The device layout: transposed scale·rotation, translation as the fourth row.
inline void StoreD3D(float* pfOut, const RowXform& kBone) {
    const float fS = kBone.m_fScale;
    const Row4 kScale = {fS, fS, fS, 1.0f};
    const Row4& kR0 = kBone.m_akRow[0];
    const Row4& kR1 = kBone.m_akRow[1];
    const Row4& kR2 = kBone.m_akRow[2];
    StoreRow(pfOut, Row4{kR0[0], kR1[0], kR2[0], 0.0f} * kScale);
    StoreRow(pfOut + 4, Row4{kR0[1], kR1[1], kR2[1], 0.0f} * kScale);
    StoreRow(pfOut + 8, Row4{kR0[2], kR1[2], kR2[2], 0.0f} * kScale);
    StoreRow(pfOut + 12, Row4{kR0[3], kR1[3], kR2[3], 1.0f});
}

const RowXform kRowIdentity = ToRows(NiXform());
// Bones whose transforms are fetched while an earlier one is composed.
constexpr std::uint32_t kPrefetchAhead = 4;

}  // namespace

void NiDX9BoneMatrices::Calculate(const NiSkinInstance& kSkin, const NiXform& kWorld, bool bRows,
                                  std::uint32_t uiKind, bool bWorldSpace) {
    const NiSkinData* pkSkinData = kSkin.GetSkinData();
    NiAVObject* const* ppkBones = kSkin.GetBones();
    const std::uint32_t uiBones = pkSkinData && ppkBones ? kSkin.GetBoneCount() : 0;
    // Bones past the instance's array (skin data swapped in by hand) are missing ones.
    const std::uint32_t uiBoneArray = kSkin.UsableBoneCount();
    Resize(uiBones, uiKind);
    m_bRows = bRows;
    m_bCalculated = true;

    NiXform kRoot = kWorld;
    if (pkSkinData) kRoot = NiXform::Compose(kRoot, pkSkinData->GetRootParentToSkin());
    if (const NiAVObject* pkRootParent = kSkin.GetRootParent()) {
        kRoot = NiXform::Compose(kRoot, pkRootParent->GetWorldTransform().Invert());
    }
    if (bWorldSpace) m_kRoot = MakeD3DMatrix(kRoot);
    bool bScaled = IsScaled(kRoot.m_fScale);

    const RowXform kRowRoot = ToRows(kRoot);
    const NiSkinData::BoneData* pkBoneData = pkSkinData ? pkSkinData->GetBoneData() : nullptr;
    const bool bD3D = m_uiKind == kKind4x4 && !m_bRows;
    const bool bFourth = m_uiKind == kKind4x4;
    const std::uint32_t uiStride = GetFloatsPerBone();
    float* pfOut = m_kFloats.data();
    for (std::uint32_t uiBone = 0; uiBone < uiBones; ++uiBone, pfOut += uiStride) {
        // Bones are separate scene objects: fetch a few ahead while this one is composed.
        if (uiBone + kPrefetchAhead < uiBoneArray && ppkBones[uiBone + kPrefetchAhead]) {
            const NiXform& kAhead = ppkBones[uiBone + kPrefetchAhead]->GetWorldTransform();
            __builtin_prefetch(&kAhead);
            __builtin_prefetch(&kAhead.m_fScale);
        }
        const NiAVObject* pkBone = uiBone < uiBoneArray ? ppkBones[uiBone] : nullptr;
        RowXform kBone = pkBone ? ToRows(pkBone->GetWorldTransform()) : kRowIdentity;
        if (pkBoneData) kBone = Compose(kBone, ToRows(pkBoneData[uiBone].m_kSkinToBone));
        if (!bWorldSpace) kBone = Compose(kRowRoot, kBone);
        bScaled = bScaled || IsScaled(kBone.m_fScale);
        if (bD3D) {
            StoreD3D(pfOut, kBone);
        } else {
            StoreRows(pfOut, kBone, bFourth);
        }
    }
    m_bScaled = bScaled;
}

gfx::GfxMatrix4 NiDX9BoneMatrices::GetD3DMatrix(std::uint32_t uiBone) const {
    gfx::GfxMatrix4 kMatrix;
    if (uiBone >= m_uiBoneCount) return kMatrix;
    const float* pfIn = GetMatrix(uiBone);
    if (m_uiKind == kKind4x4 && !m_bRows) {
        // Already the device's layout.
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
