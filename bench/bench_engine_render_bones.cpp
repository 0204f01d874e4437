// Bone matrices of 200 skin instances of 40 bones each, once a frame, in the device layout
// with the root composed in (the heaviest kind), against a plain loop doing the same two
// transform products per bone on float arrays and storing the same 16 floats (the lower bound).

#include "engine/core/object/NiPointer.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/render/NiDX9BoneMatrices.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Times the per-frame matrix work for a crowd of skins, first through NiDX9BoneMatrices and then
// through float arrays. SomeTransform() turns a seed into a transform, and both sides use matching
// seeds for bone, skin-to-bone and root transforms, so they start from the same inputs. All scene
// building and conversion happens before the timed loops. One iteration is one frame of 8,000
// bones on either side, so their times compare directly.
constexpr std::uint32_t kSkins = 200;
constexpr std::uint32_t kBones = 40;

// A turn about z by a hundredth of a radian per seed step, with an x offset that cycles through 0
// to 6: seed 10 gives 0.1 radians and x = 3. The scale is 1, so multiplying by it costs time
// without changing results.
NiXform SomeTransform(std::uint32_t uiSeed) {
    const float fAngle = 0.01f * static_cast<float>(uiSeed);
    const float fCos = std::cos(fAngle);
    const float fSin = std::sin(fAngle);
    return NiXform(NiMat33(fCos, -fSin, 0, fSin, fCos, 0, 0, 0, 1),
                   NiVec3(static_cast<float>(uiSeed % 7), 1.0f, -2.0f), 1.0f);
}

// Builds the skins with one matrix holder each, matched by index. m_kNodes keeps a reference to
// the bones and roots, since the local pointers that created them end with each loop pass.
struct Skins {
    std::vector<NiPointer<NiNode>> m_kNodes;
    std::vector<NiPointer<NiSkinInstance>> m_kSkins;
    std::vector<NiDX9BoneMatrices> m_kMatrices = std::vector<NiDX9BoneMatrices>(kSkins);
    Skins() {
        for (std::uint32_t uiSkin = 0; uiSkin < kSkins; ++uiSkin) {
            NiPointer<NiSkinData> spData = new NiSkinData;
            spData->SetBoneCount(kBones);
            std::vector<NiAVObject*> kBonePointers;
            for (std::uint32_t uiBone = 0; uiBone < kBones; ++uiBone) {
                NiPointer<NiNode> spBone = new NiNode;
                // Seeds run through 0 to 7999 across the skins, the same numbers the plain loop
                // counts through; skin 2, bone 5 gets 85.
                spBone->SetWorldTransform(SomeTransform(uiSkin * kBones + uiBone));
                // Depends on the bone alone, so each skin repeats seeds 3 to 42; the plain side
                // gets the same by taking its index modulo kBones.
                spData->GetBoneData()[uiBone].m_kSkinToBone = SomeTransform(uiBone + 3);
                kBonePointers.push_back(spBone);
                m_kNodes.push_back(spBone);
            }
            NiPointer<NiNode> spRoot = new NiNode;
            spRoot->SetWorldTransform(SomeTransform(uiSkin));
            m_kNodes.push_back(spRoot);
            m_kSkins.push_back(new NiSkinInstance(spData, spRoot, kBonePointers.data()));
        }
    }
};

void BM_BoneMatricesPerFrame(benchmark::State& state) {
    Skins kScene;
    // Seed 5 must match kRoot in BM_PlainMatrixProducts.
    const NiXform kWorld = SomeTransform(5);
    for (auto _ : state) {
        for (std::uint32_t uiSkin = 0; uiSkin < kScene.m_kSkins.size(); ++uiSkin) {
            kScene.m_kMatrices[uiSkin].Calculate(*kScene.m_kSkins[uiSkin], kWorld, false, NiDX9BoneMatrices::kKind4x4,
                                                 false);
        }
        benchmark::DoNotOptimize(kScene.m_kMatrices[0].GetMatrix(0));
        benchmark::ClobberMemory();
    }
}

// Rotation (9), translation (3), scale (1).
struct PlainXform {
    float m_afRotate[9];
    float m_afTranslate[3];
    float m_fScale;
};

PlainXform ToPlain(const NiXform& kXform) {
    PlainXform kPlain{};
    // Flattens row by row: i = 5 reads row 1, column 2.
    for (int i = 0; i < 9; ++i) kPlain.m_afRotate[i] = kXform.m_kRotate.GetEntry(i / 3, i % 3);
    kPlain.m_afTranslate[0] = kXform.m_kTranslate.x;
    kPlain.m_afTranslate[1] = kXform.m_kTranslate.y;
    kPlain.m_afTranslate[2] = kXform.m_kTranslate.z;
    kPlain.m_fScale = kXform.m_fScale;
    return kPlain;
}

// The result applies kB first and then kA. kB's translation is rotated and scaled by kA before
// kA's own is added: with no rotation, a kA of scale 2 and offset 1 turns an offset of 3 into 1 +
// 2 * 3 = 7. The rotations multiply without the scales because a uniform scale can be kept apart
// as a single product.
inline PlainXform Compose(const PlainXform& kA, const PlainXform& kB) {
    // Left uninitialised, as the loops and the scale line below write every field.
    PlainXform kOut;
    for (int iRow = 0; iRow < 3; ++iRow) {
        for (int iCol = 0; iCol < 3; ++iCol) {
            kOut.m_afRotate[iRow * 3 + iCol] = kA.m_afRotate[iRow * 3] * kB.m_afRotate[iCol] +
                                               kA.m_afRotate[iRow * 3 + 1] * kB.m_afRotate[3 + iCol] +
                                               kA.m_afRotate[iRow * 3 + 2] * kB.m_afRotate[6 + iCol];
        }
        kOut.m_afTranslate[iRow] = kA.m_afTranslate[iRow] + kA.m_fScale * (kA.m_afRotate[iRow * 3] * kB.m_afTranslate[0] +
                                                                           kA.m_afRotate[iRow * 3 + 1] * kB.m_afTranslate[1] +
                                                                           kA.m_afRotate[iRow * 3 + 2] * kB.m_afTranslate[2]);
    }
    kOut.m_fScale = kA.m_fScale * kB.m_fScale;
    return kOut;
}

void BM_PlainMatrixProducts(benchmark::State& state) {
    std::vector<PlainXform> kBoneWorld;
    std::vector<PlainXform> kSkinToBone;
    for (std::uint32_t uiBone = 0; uiBone < kSkins * kBones; ++uiBone) {
        kBoneWorld.push_back(ToPlain(SomeTransform(uiBone)));
        kSkinToBone.push_back(ToPlain(SomeTransform(uiBone % kBones + 3)));
    }
    const PlainXform kRoot = ToPlain(SomeTransform(5));
    // Room for 128,000 floats, allocated once so that the timed loop only overwrites them.
    std::vector<float> kOut(static_cast<std::size_t>(kSkins) * kBones * 16);
    for (auto _ : state) {
        for (std::uint32_t uiBone = 0; uiBone < kSkins * kBones; ++uiBone) {
            // Read from the inside out: skin to bone, bone to world, then the root. These are the
            // two products per bone.
            const PlainXform kBone = Compose(kRoot, Compose(kBoneWorld[uiBone], kSkinToBone[uiBone]));
            float* pfOut = &kOut[uiBone * 16];
            for (int iRow = 0; iRow < 3; ++iRow) {
                // Writes the rotation transposed, with the scale folded in: output row 1 takes
                // entries 1, 4 and 7, which form column 1. That suits row vectors, with the
                // translation in the fourth row.
                pfOut[iRow * 4] = kBone.m_afRotate[iRow] * kBone.m_fScale;
                pfOut[iRow * 4 + 1] = kBone.m_afRotate[3 + iRow] * kBone.m_fScale;
                pfOut[iRow * 4 + 2] = kBone.m_afRotate[6 + iRow] * kBone.m_fScale;
                pfOut[iRow * 4 + 3] = 0.0f;
            }
            pfOut[12] = kBone.m_afTranslate[0];
            pfOut[13] = kBone.m_afTranslate[1];
            pfOut[14] = kBone.m_afTranslate[2];
            // Completes the last column as 0, 0, 0, 1, which keeps the matrix affine and lets the
            // translation act on points.
            pfOut[15] = 1.0f;
        }
        benchmark::DoNotOptimize(kOut.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_BoneMatricesPerFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainMatrixProducts)->Unit(benchmark::kMicrosecond);
