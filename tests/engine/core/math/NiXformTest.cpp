/*
 * Checks composing, inverting and comparing transforms that hold a rotation, a translation and a
 * uniform scale. A composed transform must act on a point as the child followed by the parent, and
 * an inverse composed with its transform must come close to identity.
 */
#include "engine/core/math/NiXform.h"

#include <gtest/gtest.h>

namespace {

TEST(NiXform, ComposeAppliesTheChildFirstThenTheParent) {
    const NiXform kParent(NiMat33(0, 1, 0, -1, 0, 0, 0, 0, 1), NiVec3(1, 2, 3), 2.0f);
    const NiXform kChild(NiMat33::IDENTITY, NiVec3(1, 0, 0), 3.0f);
    const NiXform kResult = NiXform::Compose(kParent, kChild);
    EXPECT_EQ(kResult.m_fScale, 6.0f);
    EXPECT_EQ(kResult.m_kRotate, kParent.m_kRotate);
    // The child's offset (1,0,0) is scaled to (2,0,0), rotated to (0,-2,0) and moved by (1,2,3),
    // which gives (1,0,3).
    EXPECT_EQ(kResult.m_kTranslate, NiVec3(1, 0, 3));

    const NiVec3 kPoint(0.5f, -1.0f, 2.0f);
    EXPECT_EQ(kResult.Apply(kPoint), kParent.Apply(kChild.Apply(kPoint)));
}

TEST(NiXform, InvertUndoesTheTransform) {
    NiMat33 kRotate;
    kRotate.FromEulerXYZ(0.4f, -1.1f, 2.0f);
    const NiXform kTransform(kRotate, NiVec3(5, -3, 8), 4.0f);
    const NiXform kBack = NiXform::Compose(kTransform.Invert(), kTransform);
    EXPECT_NEAR(kBack.m_fScale, 1.0f, 1e-7f);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(kBack.m_kRotate.GetEntry(r, c), r == c ? 1.0f : 0.0f, 1e-6f);
        }
    }
    EXPECT_NEAR(kBack.m_kTranslate.Length(), 0.0f, 1e-5f);
    EXPECT_EQ(kTransform.Invert().m_fScale, 0.25f);
}

TEST(NiXform, DiffersWhenAnyPartDiffers) {
    NiXform kA;
    NiXform kB;
    EXPECT_FALSE(kA.Differs(kB));
    kB.m_fScale = 2.0f;
    EXPECT_TRUE(kA.Differs(kB));
    // Starting again from identity leaves one differing part at a time, so each check tests that
    // part alone.
    kB.MakeIdentity();
    kB.m_kTranslate.z = 1.0f;
    EXPECT_TRUE(kA.Differs(kB));
    kB.MakeIdentity();
    kB.m_kRotate.SetEntry(2, 1, -0.0f);  // -0 equals 0
    EXPECT_FALSE(kA.Differs(kB));
    kB.m_kRotate.SetEntry(2, 1, 1e-30f);
    EXPECT_TRUE(kA.Differs(kB));
}

}  // namespace
