/*
 * Checks the matrices computed for the bones of a skin against numbers worked out by hand or
 * composed from the same transforms. A test places the bone, the root parent and the skin data of
 * a OneBoneSkin, calls Calculate, and only then reads GetMatrix, GetD3DMatrix or GetRootMatrix,
 * which hold the results of the latest call. Two layouts recur: rows with the translation in the
 * last column, and the transposed Direct3D form with the translation in the fourth row.
 */
#include "engine/render/NiDX9BoneMatrices.h"

#include "engine/core/scene/NiNode.h"
#include "engine/core/skin/NiSkinInstance.h"

#include <gtest/gtest.h>

namespace {

// A quarter turn about z: x goes to y.
const NiMat33 kQuarterTurn(0, -1, 0, 1, 0, 0, 0, 0, 1);

// Compares as many floats as are expected and ignores the rest, so pfActual must point to at least
// that many. That lets a test check a 12-float bone or just the last row of a matrix.
void ExpectFloats(const float* pfActual, const std::vector<float>& kExpected) {
    for (std::size_t i = 0; i < kExpected.size(); ++i) EXPECT_FLOAT_EQ(pfActual[i], kExpected[i]) << "float " << i;
}
void ExpectFloats(const gfx::GfxMatrix4& kActual, const std::vector<float>& kExpected) {
    ExpectFloats(&kActual.m_aafM[0][0], kExpected);
}

// One bone under a root parent, both at the world transforms given.
struct OneBoneSkin {
    // The bone count is set before the instance is made from the data. The instance is the last
    // member, so it is destroyed before the bone, root and data it was given.
    OneBoneSkin() {
        spData = new NiSkinData;
        spData->SetBoneCount(1);
        spBone = new NiNode;
        spRoot = new NiNode;
        NiAVObject* apkBones[] = {spBone};
        spSkin = new NiSkinInstance(spData, spRoot, apkBones);
    }
    NiPointer<NiSkinData> spData;
    NiPointer<NiNode> spBone;
    NiPointer<NiNode> spRoot;
    NiPointer<NiSkinInstance> spSkin;
};

}  // namespace

TEST(NiDX9BoneMatrices, TheWorldMatrixHoldsTheTransposedScaledRotationAboveTheTranslation) {
    // The turn's first column (0, 1, 0) becomes the first row and is doubled to (0, 2, 0). The
    // scale does not touch the translation, which stays 1, 2, 3.
    const gfx::GfxMatrix4 kMatrix = NiDX9BoneMatrices::MakeD3DMatrix(NiXform(kQuarterTurn, NiVec3(1, 2, 3), 2.0f));
    ExpectFloats(kMatrix, {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1});
}

TEST(NiDX9BoneMatrices, EachKindAndLayoutHoldsTheBoneTransform) {
    OneBoneSkin kSkin;
    kSkin.spBone->SetWorldTransform(NiXform(kQuarterTurn, NiVec3(1, 2, 3), 1.0f));
    NiDX9BoneMatrices kMatrices;

    kMatrices.Calculate(*kSkin.spSkin, NiXform(), true, NiDX9BoneMatrices::kKind4x4, true);
    ASSERT_EQ(kMatrices.GetBoneCount(), 1u);
    ExpectFloats(kMatrices.GetMatrix(0), {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1});
    // This is the transpose of the matrix above: 1, 2, 3 move from the last column to the last
    // row. GetD3DMatrix keeps this form whatever layout GetMatrix was asked for.
    const std::vector<float> kD3D = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    ExpectFloats(kMatrices.GetD3DMatrix(0), kD3D);

    kMatrices.Calculate(*kSkin.spSkin, NiXform(), false, NiDX9BoneMatrices::kKind4x4, true);
    ExpectFloats(kMatrices.GetMatrix(0), kD3D);
    ExpectFloats(kMatrices.GetD3DMatrix(0), kD3D);

    // The row flag is false, yet the 3x4 kind still holds rows. It has 12 floats because the
    // constant last row 0, 0, 0, 1 is left out.
    kMatrices.Calculate(*kSkin.spSkin, NiXform(), false, NiDX9BoneMatrices::kKind3x4, true);
    EXPECT_EQ(kMatrices.GetFloatsPerBone(), 12u);
    ExpectFloats(kMatrices.GetMatrix(0), {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3});
    ExpectFloats(kMatrices.GetD3DMatrix(0), kD3D);
}

TEST(NiDX9BoneMatrices, FollowTheSkinDataBoneCountWhenItNoLongerMatchesTheBoneArray) {
    // The instance was made with one bone; skin data swapped in later may name more or fewer.
    OneBoneSkin kSkin;
    kSkin.spBone->SetWorldTransform(NiXform(NiMat33(), NiVec3(1, 2, 3), 1.0f));
    NiDX9BoneMatrices kMatrices;
    // The count rises to 3, drops to 1 and rises to 2 on one kMatrices object, so its storage has
    // to follow the skin data both ways, and values from an earlier pass must not show up again.
    const std::uint32_t auiDataBones[] = {3, 1, 2};
    for (std::uint32_t uiDataBones : auiDataBones) {
        NiPointer<NiSkinData> spData = new NiSkinData;
        spData->SetBoneCount(uiDataBones);
        kSkin.spSkin->SetSkinData(spData);
        kMatrices.Calculate(*kSkin.spSkin, NiXform(), false, NiDX9BoneMatrices::kKind4x4, true);
        EXPECT_EQ(kMatrices.GetBoneCount(), uiDataBones);
        // A bone past the array is taken as a missing one: it stays at the skin's own place.
        for (std::uint32_t uiBone = 0; uiBone <= uiDataBones; ++uiBone) {
            // Bone 0 is the one with a node, placed at x = 1. The x translation of the Direct3D
            // form is in row 3, column 0, and stays 0 where there is no node.
            const float fX = uiBone == 0 ? 1.0f : 0.0f;
            EXPECT_FLOAT_EQ(kMatrices.GetD3DMatrix(uiBone).m_aafM[3][0], fX)
                << "bone " << uiBone << " of " << uiDataBones;
        }
    }
}

TEST(NiDX9BoneMatrices, OutsideWorldSpaceTheRootIsComposedIntoEachBone) {
    OneBoneSkin kSkin;
    kSkin.spBone->SetWorldTransform(NiXform(NiMat33::IDENTITY, NiVec3(1, 2, 3), 1.0f));
    kSkin.spRoot->SetWorldTransform(NiXform(NiMat33::IDENTITY, NiVec3(0, 0, 1), 1.0f));
    kSkin.spData->GetBoneData()[0].m_kSkinToBone = NiXform(NiMat33::IDENTITY, NiVec3(0, 5, 0), 1.0f);
    const NiXform kWorld(NiMat33::IDENTITY, NiVec3(10, 0, 0), 1.0f);
    NiDX9BoneMatrices kMatrices;

    // World space: bone ∘ skin-to-bone only; the root matrix beside it.
    kMatrices.Calculate(*kSkin.spSkin, kWorld, true, NiDX9BoneMatrices::kKind3x4, true);
    ExpectFloats(kMatrices.GetMatrix(0), {1, 0, 0, 1, 0, 1, 0, 7, 0, 0, 1, 3});
    // World (10, 0, 0) combined with the inverse of the root parent's (0, 0, 1) gives (10, 0, -1).
    ExpectFloats(&kMatrices.GetRootMatrix().m_aafM[3][0], {10, 0, -1, 1});

    // Model space: world ∘ (root parent)⁻¹ ∘ bone ∘ skin-to-bone.
    kMatrices.Calculate(*kSkin.spSkin, kWorld, true, NiDX9BoneMatrices::kKind3x4, false);
    // The root part (10, 0, -1) plus the bone part (1, 7, 3) from above gives (11, 7, 2), read
    // down the last column.
    ExpectFloats(kMatrices.GetMatrix(0), {1, 0, 0, 11, 0, 1, 0, 7, 0, 0, 1, 2});
}

// A scale between 0.99 and 1.01 passes as none, so 1.005 does not count and 1.02 does. The last
// row has an unscaled bone and a scaled world transform: that counts too, even though the bones
// are computed in world space.
TEST(NiDX9BoneMatrices, OnlyAScaleOutsideOnePercentCounts) {
    const struct {
        float m_fBoneScale, m_fWorldScale;
        bool m_bScaled;
    } rows[] = {{1.0f, 1.0f, false}, {1.005f, 1.0f, false}, {0.995f, 1.0f, false}, {1.02f, 1.0f, true},
                {0.98f, 1.0f, true}, {1.0f, 1.02f, true}};
    for (const auto& row : rows) {
        OneBoneSkin kSkin;
        kSkin.spBone->SetWorldTransform(NiXform(NiMat33::IDENTITY, NiVec3(), row.m_fBoneScale));
        NiDX9BoneMatrices kMatrices;
        kMatrices.Calculate(*kSkin.spSkin, NiXform(NiMat33::IDENTITY, NiVec3(), row.m_fWorldScale), false,
                            NiDX9BoneMatrices::kKind4x4, true);
        EXPECT_EQ(kMatrices.HasScale(), row.m_bScaled) << row.m_fBoneScale << " " << row.m_fWorldScale;
    }
}

TEST(NiDX9BoneMatrices, ScaledRotatedBonesMatchTheComposedTransformsInEveryLayout) {
    OneBoneSkin kSkin;
    NiMat33 kBoneTurn;
    kBoneTurn.MakeRotation(0.7f, 1.0f, 2.0f, 3.0f);
    NiMat33 kRootTurn;
    kRootTurn.MakeRotation(-1.1f, 0.0f, 1.0f, 0.0f);
    NiMat33 kSkinTurn;
    kSkinTurn.MakeRotation(0.3f, 1.0f, 0.0f, 0.0f);
    kSkin.spBone->SetWorldTransform(NiXform(kBoneTurn, NiVec3(1.5f, -2.0f, 3.25f), 1.5f));
    kSkin.spRoot->SetWorldTransform(NiXform(kRootTurn, NiVec3(-4.0f, 0.5f, 2.0f), 0.5f));
    kSkin.spData->GetBoneData()[0].m_kSkinToBone = NiXform(kSkinTurn, NiVec3(0.25f, 5.0f, -1.0f), 2.0f);
    const NiXform kWorld(kQuarterTurn, NiVec3(10.0f, 0.0f, -3.0f), 3.0f);

    // The grouping matters as much as the order. Floating-point products are not associative and
    // the comparison below is exact, so the root pair and the bone pair are each composed first
    // and then joined; grouping them differently could change the last bits.
    const NiXform kRoot = NiXform::Compose(kWorld, kSkin.spRoot->GetWorldTransform().Invert());
    const NiXform kBone =
        NiXform::Compose(kSkin.spBone->GetWorldTransform(), kSkin.spData->GetBoneData()[0].m_kSkinToBone);
    for (const bool bWorldSpace : {true, false}) {
        const NiXform kExpected = bWorldSpace ? kBone : NiXform::Compose(kRoot, kBone);
        const gfx::GfxMatrix4 kD3D = NiDX9BoneMatrices::MakeD3DMatrix(kExpected);
        const float afTranslate[3] = {kExpected.m_kTranslate.x, kExpected.m_kTranslate.y, kExpected.m_kTranslate.z};
        std::vector<float> kRows;
        for (int iRow = 0; iRow < 3; ++iRow) {
            for (int iCol = 0; iCol < 3; ++iCol) {
                // The scale goes into the rotation entries and not into the translation pushed
                // after them.
                kRows.push_back(kExpected.m_kRotate.GetEntry(iRow, iCol) * kExpected.m_fScale);
            }
            kRows.push_back(afTranslate[iRow]);
        }
        const std::vector<float> kD3DFloats(&kD3D.m_aafM[0][0], &kD3D.m_aafM[0][0] + 16);
        std::vector<float> kRows4x4 = kRows;
        kRows4x4.insert(kRows4x4.end(), {0.0f, 0.0f, 0.0f, 1.0f});
        const struct {
            bool m_bRows;
            std::uint32_t m_uiKind;
            const std::vector<float>& m_kExpected;
        } cases[] = {{false, NiDX9BoneMatrices::kKind4x4, kD3DFloats},
                     {true, NiDX9BoneMatrices::kKind4x4, kRows4x4},
                     {false, NiDX9BoneMatrices::kKind3x4, kRows},
                     {true, NiDX9BoneMatrices::kKind3x4, kRows}};
        for (const auto& c : cases) {
            NiDX9BoneMatrices kMatrices;
            kMatrices.Calculate(*kSkin.spSkin, kWorld, c.m_bRows, c.m_uiKind, bWorldSpace);
            const float* pfActual = kMatrices.GetMatrix(0);
            for (std::size_t i = 0; i < c.m_kExpected.size(); ++i) {
                EXPECT_EQ(pfActual[i], c.m_kExpected[i])
                    << "float " << i << " rows " << c.m_bRows << " kind " << c.m_uiKind << " world space "
                    << bWorldSpace;
            }
            // Both parts are scaled: the bone by 1.5 times 2, or 3, and the root by 3 divided by
            // 0.5, or 6.
            EXPECT_TRUE(kMatrices.HasScale());
        }
    }
}
