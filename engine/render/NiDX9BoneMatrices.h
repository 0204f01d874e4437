#pragma once
// The bone matrices of one skin instance, computed at most once a frame and kept in the
// instance's renderer-data slot until the instance or its renderer data goes.

#include "engine/core/math/NiXform.h"
#include "platform/gfx/GfxTypes.h"

#include <cstdint>
#include <vector>

class NiSkinInstance;

class NiDX9BoneMatrices {
public:
    static constexpr std::uint32_t kRendererDataSlot = 0;
    // 3 rows of four floats per bone, or (kind 4) full 4x4 matrices.
    static constexpr std::uint32_t kKind3x4 = 3;
    static constexpr std::uint32_t kKind4x4 = 4;
    static constexpr std::uint32_t kFloats3x4 = 12;
    static constexpr std::uint32_t kFloats4x4 = 16;

    // The instance's matrices, or null before the first calculation.
    static NiDX9BoneMatrices* Get(const NiSkinInstance& kSkin);
    static NiDX9BoneMatrices& GetOrCreate(NiSkinInstance& kSkin);
    // Frees the matrices and empties the slot.
    static void Drop(NiSkinInstance& kSkin);

    // The world matrix: scale times the transposed rotation above the translation.
    static gfx::GfxMatrix4 MakeD3DMatrix(const NiXform& kXform) {
        gfx::GfxMatrix4 kMatrix;
        WriteD3DMatrix(kXform, kMatrix);
        return kMatrix;
    }
    // The same written into a matrix in place; inline for the draws, which make one each.
    static void WriteD3DMatrix(const NiXform& kXform, gfx::GfxMatrix4& kMatrix) {
        // Row r is the rotation's column r scaled. Unrolled: a loop of three rows is kept as
        // a loop, costing more than the nine multiplies.
        const NiMat33& kR = kXform.m_kRotate;
        const float fScale = kXform.m_fScale;
        kMatrix.m_aafM[0][0] = kR.GetEntry(0, 0) * fScale;
        kMatrix.m_aafM[0][1] = kR.GetEntry(1, 0) * fScale;
        kMatrix.m_aafM[0][2] = kR.GetEntry(2, 0) * fScale;
        kMatrix.m_aafM[0][3] = 0.0f;
        kMatrix.m_aafM[1][0] = kR.GetEntry(0, 1) * fScale;
        kMatrix.m_aafM[1][1] = kR.GetEntry(1, 1) * fScale;
        kMatrix.m_aafM[1][2] = kR.GetEntry(2, 1) * fScale;
        kMatrix.m_aafM[1][3] = 0.0f;
        kMatrix.m_aafM[2][0] = kR.GetEntry(0, 2) * fScale;
        kMatrix.m_aafM[2][1] = kR.GetEntry(1, 2) * fScale;
        kMatrix.m_aafM[2][2] = kR.GetEntry(2, 2) * fScale;
        kMatrix.m_aafM[2][3] = 0.0f;
        kMatrix.m_aafM[3][0] = kXform.m_kTranslate.x;
        kMatrix.m_aafM[3][1] = kXform.m_kTranslate.y;
        kMatrix.m_aafM[3][2] = kXform.m_kTranslate.z;
        kMatrix.m_aafM[3][3] = 1.0f;
    }
    // Whether a scale is far enough from 1 for normals to need normalising.
    static bool IsScaled(float fScale) { return fScale < 0.99f || fScale > 1.01f; }

    // Fills one matrix per bone: B = bone world ∘ skin-to-bone, and without `bWorldSpace`
    // Root ∘ B with Root = world ∘ root-parent-to-skin ∘ (root parent's world)⁻¹; with it the
    // root matrix is kept on its own. `bRows` keeps rows as the engine holds them, else the
    // device's layout (transposed, translation last).
    void Calculate(const NiSkinInstance& kSkin, const NiXform& kWorld, bool bRows, std::uint32_t uiKind,
                   bool bWorldSpace);

    std::uint32_t GetBoneCount() const { return m_uiBoneCount; }
    std::uint32_t GetKind() const { return m_uiKind; }
    bool IsRowLayout() const { return m_bRows; }
    std::uint32_t GetFloatsPerBone() const { return m_uiKind == kKind4x4 ? kFloats4x4 : kFloats3x4; }
    const float* GetMatrix(std::uint32_t uiBone) const { return &m_kFloats[uiBone * GetFloatsPerBone()]; }
    const gfx::GfxMatrix4& GetRootMatrix() const { return m_kRoot; }
    // The root or a bone is scaled (see IsScaled) in the last calculation.
    bool HasScale() const { return m_bScaled; }
    bool IsCalculated() const { return m_bCalculated; }
    // One bone's matrix as a device world matrix, whatever the kept layout.
    gfx::GfxMatrix4 GetD3DMatrix(std::uint32_t uiBone) const;

private:
    void Resize(std::uint32_t uiBones, std::uint32_t uiKind);

    std::vector<float> m_kFloats;
    std::uint32_t m_uiBoneCount = 0;
    std::uint32_t m_uiKind = kKind4x4;
    bool m_bRows = false;
    bool m_bScaled = false;
    bool m_bCalculated = false;
    gfx::GfxMatrix4 m_kRoot;
};
