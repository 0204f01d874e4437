/*
 * Exercises geometry leaves as a whole: how they share model data, survive a save and load, filter
 * effects, choose a data consistency, draw and bake transforms. Tests start from a small triangle
 * or a leaf built in place, change it through its public calls and compare the state it reports.
 * Two helper classes and the recording renderer stand in for engine parts and log the calls they
 * receive, so order and count can be compared as strings. The fixture lets go of loaded objects
 * and the global shader registry after each test, so neither carries over into the next.
 */
#include "engine/core/effects/NiEffectState.h"
#include "engine/core/effects/NiTextureEffect.h"
#include "engine/core/geometry/NiLines.h"
#include "engine/core/geometry/NiParticles.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/geometry/NiTriStrips.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/object/NiTimeController.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/shader/NiShaderRegistry.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/core/skin/NiSkinPartition.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/engine/core/geometry/GeometryTestObjects.h"
#include "tests/support/NifBytes.h"
#include "tests/support/engine/RecordingRenderer.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace test_support::nif;
using geometry_test::NifFile;
using test_support::NifBytes;

// Drives its target's vertices and records when its deferred work runs.
class VertexController : public NiTimeController {
public:
    // Keeps a reference to the log, not a copy, so the vector must outlive the controller and
    // whatever object the controller is attached to.
    explicit VertexController(std::vector<std::string>& rkLog) : m_rkLog(rkLog) {}
    void AdvanceTo(float) override {}
    bool HasValidTarget() const override { return true; }
    // Answering true is what makes the target's data count as changing: the consistency test
    // expects VOLATILE once this controller is attached.
    bool DrivesVertices() const override { return true; }
    void ApplyDeferred() override { m_rkLog.push_back("ApplyDeferred"); }

private:
    std::vector<std::string>& m_rkLog;
};

// Records the shader names geometry asks to be bound to.
class AttachingRegistry : public NiShaderRegistry {
public:
    bool AttachShaderByName(NiGeometry*, const char* pcName, std::uint32_t uiImplementation) override {
        // Stores name and implementation as one string, so "Skin" with implementation 2 becomes
        // "Skin/2". A null name is recorded as an empty one, because building a std::string from
        // null is undefined.
        m_kAttached.push_back(std::string(pcName ? pcName : "") + "/" + std::to_string(uiImplementation));
        return true;
    }
    std::vector<std::string> m_kAttached;
};

// Builds a one-triangle shape in the z = 0 plane with every normal along +z. The arrays are
// allocated with new[] because the shape's data takes them over. The result is a raw pointer, so a
// caller that keeps it should put it in an NiPointer or hand it to a parent.
NiTriShape* Triangle() {
    auto* pkVertex = new NiVec3[3]{NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)};
    auto* pkNormal = new NiVec3[3]{NiVec3(0, 0, 1), NiVec3(0, 0, 1), NiVec3(0, 0, 1)};
    return new NiTriShape(3, pkVertex, pkNormal, nullptr, nullptr, 0, 0, 1, new std::uint16_t[3]{0, 1, 2});
}

class NiGeometryTest : public test_support::EngineStreamTest {
protected:
    void TearDown() override {
        // Loaded objects are let go while the registry still exists; the registry goes next, and
        // the base fixture is torn down last.
        m_kStream.ClearTopLevelObjects();
        NiShaderRegistry::DestroyRegistry();
        EngineStreamTest::TearDown();
    }
};

TEST_F(NiGeometryTest, AShapeBuiltFromArraysOwnsDataThatItsClonesShare) {
    NiPointer<NiTriShape> spShape = Triangle();
    auto* pkData = NiDynamicCast<NiTriShapeData>(spShape->GetModelData());
    ASSERT_NE(pkData, nullptr);
    EXPECT_EQ(pkData->GetTriListLength(), 3u);
    // Duplicating makes a new shape but not new data: the pointer comparison below holds only if
    // both shapes refer to the same data object.
    NiPointer<NiTriShape> spClone = static_cast<NiTriShape*>(spShape->Duplicate());
    EXPECT_EQ(spClone->GetModelData(), pkData);
    EXPECT_TRUE(spClone->EqualsObject(spShape));

    // Setting null is ignored rather than clearing the data, so the shape still has its original
    // data afterwards.
    spShape->SetModelData(nullptr);
    EXPECT_EQ(spShape->GetModelData(), pkData);
}

TEST_F(NiGeometryTest, ShadersAreWrittenByNameAndBoundThroughTheRegistryOnLoadAndClone) {
    auto* pkRegistry = new AttachingRegistry();
    // The registry has to be installed before the load, since that is when the shader name is
    // looked up. The raw pointer is kept just to read the log; the fixture destroys the registry.
    NiShaderRegistry::SetRegistry(pkRegistry);
    NiPointer<NiTriShape> spShape = Triangle();
    NiPointer<NiShader> spShader = new NiShader();
    spShader->SetName("Skin");
    spShader->SetImplementation(2);
    spShape->SetShader(spShader);

    NiObject* pkRead = LoadTop<NiObject>(test_support::SaveToBytes(spShape));
    ASSERT_NE(pkRead, nullptr) << m_kStream.GetErrorText();
    auto* pkShape = NiDynamicCast<NiTriShape>(pkRead);
    ASSERT_NE(pkShape->GetShader(), nullptr);
    EXPECT_STREQ(pkShape->GetShader()->GetName(), "Skin");
    EXPECT_EQ(pkShape->GetShader()->GetImplementation(), 2u);
    // The registry was already in place when SetShader and the save ran, so a single entry also
    // shows that neither of them attaches anything.
    EXPECT_EQ(pkRegistry->m_kAttached, (std::vector<std::string>{"Skin/2"}));

    // A plain shader is copied with the clone; nothing is attached for it.
    NiPointer<NiTriShape> spClone = static_cast<NiTriShape*>(pkShape->Duplicate());
    ASSERT_NE(spClone->GetShader(), nullptr);
    EXPECT_NE(spClone->GetShader(), pkShape->GetShader());
    EXPECT_STREQ(spClone->GetShader()->GetName(), "Skin");
    EXPECT_EQ(pkRegistry->m_kAttached.size(), 1u);
}

TEST_F(NiGeometryTest, AShaderWithAnEmptyNameWritesNoShader) {
    NiPointer<NiTriShape> spShape = Triangle();
    NiPointer<NiShader> spShader = new NiShader();
    spShader->SetName("");
    // The nonzero implementation would make the two saves differ if any part of the unnamed shader
    // were written.
    spShader->SetImplementation(9);
    spShape->SetShader(spShader);
    const std::string kWith = test_support::SaveToBytes(spShape);
    spShape->SetShader(nullptr);
    EXPECT_EQ(kWith, test_support::SaveToBytes(spShape));

    // The tail of the leaf's own fields: data link 1, no skin, has-shader 0.
    NifBytes kTail;
    kTail.U32(1).U32(NONE).U8(0);
    EXPECT_NE(kWith.find(kTail.Bytes()), std::string::npos);
}

TEST_F(NiGeometryTest, ASkinLinkToAnythingButASkinInstanceIsLeftOut) {
    // Found by fuzzing: a shape whose skin link names itself was its own skin, never
    // freed, and Duplicate() then EqualsObject() recursed without end.
    std::string kBytes = test_support::SaveToBytes(Triangle());
    NifBytes kOwnSkin;
    kOwnSkin.U32(1).U32(NONE).U8(0);
    // Locates the data link, skin link and shader flag as one run of bytes, so that the skin link
    // in its middle can be changed.
    const std::size_t uiAt = kBytes.find(kOwnSkin.Bytes());
    ASSERT_NE(uiAt, std::string::npos);
    NifBytes kSelf;
    kSelf.U32(1).U32(0).U8(0);   // the shape is object 0, its data object 1
    // The replacement has the same length as the run it overwrites, so nothing after it shifts and
    // the rest of the file stays readable.
    kBytes.replace(uiAt, kSelf.Bytes().size(), kSelf.Bytes());

    auto* pkShape = LoadTop<NiTriShape>(kBytes);
    ASSERT_NE(pkShape, nullptr) << m_kStream.GetErrorText();
    // A bad link costs the shape its skin, not the load: the shape itself must still come back.
    EXPECT_EQ(pkShape->GetSkinInstance(), nullptr);
    NiPointer<NiObject> spClone = pkShape->Duplicate();
    EXPECT_TRUE(spClone->EqualsObject(pkShape));
}

// Lines and particles keep only the lights of an effect state: one holding a texture
// effect of any kind is replaced by a copy without it, one holding lights alone is kept.
TEST_F(NiGeometryTest, LinesKeepOnlyTheLightsOfTheEffectsTheyAreGiven) {
    NiPointer<NiLines> spLines = new NiLines(new NiLinesData(2, new NiVec3[2], nullptr, nullptr, 0, 0, nullptr));
    // The same lines object is used for every type, so each pass also replaces the state left by
    // the pass before it.
    for (NiTextureEffect::TextureType eType : {NiTextureEffect::PROJECTED_LIGHT, NiTextureEffect::PROJECTED_SHADOW,
                                               NiTextureEffect::ENVIRONMENT_MAP, NiTextureEffect::FOG_MAP}) {
        SCOPED_TRACE(static_cast<int>(eType));
        NiPointer<NiTextureEffect> spEffect = new NiTextureEffect();
        spEffect->SetTextureType(eType);
        NiPointer<NiEffectState> spState = new NiEffectState();
        spState->AddEffect(spEffect);
        spLines->PropagateEffects(spState);
        ASSERT_NE(spLines->GetEffectState(), nullptr);
        // A different pointer proves that the lines hold a filtered copy and not the state they
        // were given.
        EXPECT_NE(spLines->GetEffectState(), spState.Get());
        EXPECT_EQ(spLines->GetEffectState()->GetProjLightList(), nullptr);
        EXPECT_EQ(spLines->GetEffectState()->GetProjShadowList(), nullptr);
        EXPECT_EQ(spLines->GetEffectState()->GetEnvironmentMap(), nullptr);
        EXPECT_EQ(spLines->GetEffectState()->GetFogMap(), nullptr);
    }
    // This state has no effects at all, so there is nothing to filter out and the very same object
    // must be kept.
    NiPointer<NiEffectState> spLightsOnly = new NiEffectState();
    spLines->PropagateEffects(spLightsOnly);
    EXPECT_EQ(spLines->GetEffectState(), spLightsOnly.Get());
}

TEST_F(NiGeometryTest, ConsistencyFollowsTheControllersAndParticlesAreAlwaysVolatile) {
    // Declared before the shape because locals are destroyed in reverse order, and the controller
    // attached to the shape refers to this log.
    std::vector<std::string> kLog;
    NiPointer<NiTriShape> spShape = Triangle();
    spShape->ComputeDataConsistency(false);
    EXPECT_EQ(spShape->GetModelData()->GetConsistency(), NiGeometryData::STATIC);
    // Sets a dirty bit before the consistency changes. Both live in the same flags value, and the
    // comparison below fails if switching to VOLATILE drops the bit.
    spShape->GetModelData()->MarkDirty(NiGeometryData::DIRTY_VERTICES);
    auto* pkController = new VertexController(kLog);
    pkController->AttachTo(spShape);
    spShape->ComputeDataConsistency(true);
    EXPECT_EQ(spShape->GetModelData()->GetDirtyFlags(), NiGeometryData::VOLATILE | NiGeometryData::DIRTY_VERTICES);

    NiPointer<NiParticles> spParticles = new NiParticles(new NiParticlesData());
    // Starts from STATIC so that the VOLATILE result must come from the call and not from a
    // default.
    spParticles->GetModelData()->SetConsistency(NiGeometryData::STATIC);
    spParticles->ComputeDataConsistency(false);
    EXPECT_EQ(spParticles->GetModelData()->GetConsistency(), NiGeometryData::VOLATILE);

}

TEST_F(NiGeometryTest, SkinnedLeavesAreStaticOnlyWhenTheHardwareSkinsThemFromAPartition) {
    NiPointer<NiTriShape> spSkinned = Triangle();
    auto* pkSkin = new NiSkinInstance();
    spSkinned->SetSkinInstance(pkSkin);
    // Without a partition the skinned leaf is volatile even when the argument is true.
    spSkinned->ComputeDataConsistency(true);
    EXPECT_EQ(spSkinned->GetModelData()->GetConsistency(), NiGeometryData::VOLATILE);

    pkSkin->SetSkinPartition(new NiSkinPartition());
    // No renderer has been created in this test yet, and with a partition present the answer is
    // static even when the argument is false.
    spSkinned->ComputeDataConsistency(false);
    EXPECT_EQ(spSkinned->GetModelData()->GetConsistency(), NiGeometryData::STATIC);
    {
        // The recording renderer cannot skin in hardware.
        test_support::RecordingRenderer kRenderer;
        // The renderer is never passed in; constructing it is enough for it to be consulted. With
        // true its lack of hardware skinning is disregarded and the data stays static, while with
        // false the same leaf becomes volatile.
        spSkinned->ComputeDataConsistency(true);
        EXPECT_EQ(spSkinned->GetModelData()->GetConsistency(), NiGeometryData::STATIC);
        spSkinned->ComputeDataConsistency(false);
        EXPECT_EQ(spSkinned->GetModelData()->GetConsistency(), NiGeometryData::VOLATILE);
    }
}

TEST_F(NiGeometryTest, EachKindDrawsThroughItsOwnRendererCallOnlyWhileTheRendererCanDraw) {
    std::vector<std::string> kLog;
    NiPointer<NiTriShape> spShape = Triangle();
    (new VertexController(kLog))->AttachTo(spShape);
    NiPointer<NiTriStrips> spStrips = new NiTriStrips(new NiTriStripsData());
    NiPointer<NiLines> spLines = new NiLines(new NiLinesData(2, new NiVec3[2], nullptr, nullptr, 0, 0, nullptr));
    NiPointer<NiParticles> spParticles = new NiParticles(new NiParticlesData());

    test_support::RecordingRenderer kRenderer;
    // No frame is open yet, so nothing may be drawn, but the controller's deferred work still has
    // to run.
    spShape->RenderImmediate(&kRenderer);
    EXPECT_EQ(kLog, (std::vector<std::string>{"ApplyDeferred"}));
    EXPECT_TRUE(kRenderer.m_kDrawn.empty());

    ASSERT_TRUE(kRenderer.StartFrame());
    ASSERT_TRUE(kRenderer.BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
    // Drops whatever opening the frame and the target group recorded, leaving just the four draw
    // calls to compare.
    kRenderer.m_kCalls.clear();
    // The casts give all the entries one type, which the braced list needs for its element type to
    // be deduced.
    for (NiGeometry* pkGeometry : {static_cast<NiGeometry*>(spShape), static_cast<NiGeometry*>(spStrips),
                                   static_cast<NiGeometry*>(spLines), static_cast<NiGeometry*>(spParticles)}) {
        pkGeometry->RenderImmediate(&kRenderer);
    }
    EXPECT_EQ(kRenderer.m_kCalls, (std::vector<std::string>{"DrawTriShape", "DrawTriStrips", "DrawLines", "DrawParticles"}));
    kRenderer.StopUsingRenderTargetGroup();
    kRenderer.FinishFrame();
}

TEST_F(NiGeometryTest, PushTransformBakesTheTransformIntoPositionsNormalsAndBound) {
    NiPointer<NiTriShape> spShape = Triangle();
    NiMat33 kQuarter;
    kQuarter.MakeZRotation(NiHalfPi);
    // With false the transform is taken in the leaf's own model space; the scaled case further
    // down passes true for the parent's space.
    spShape->PushTransform(kQuarter, NiVec3(0, 0, 5), false);
    const NiVec3* pkVertex = spShape->GetModelData()->GetVertices();
    // Uses the same matrix for the expected value, so the check does not depend on which way the
    // rotation turns. The vertex (1, 0, 0) ends near y = 1 or y = -1, at z = 5.
    const NiVec3 kMoved = kQuarter.MulVec(NiVec3(1, 0, 0)) + NiVec3(0, 0, 5);
    EXPECT_NEAR(pkVertex[1].x, kMoved.x, 1e-6f);
    EXPECT_NEAR(pkVertex[1].y, kMoved.y, 1e-6f);
    EXPECT_EQ(pkVertex[1].z, 5.0f);
    // Normals take the rotation but not the translation: z stays 1 where a shifted normal would
    // have 6.
    EXPECT_NEAR(spShape->GetModelData()->GetNormals()[0].z, 1.0f, 1e-6f);
    EXPECT_NEAR(spShape->GetModelData()->GetBound().m_kCenter.z, 5.0f, 1e-6f);

    // Given in the parent's space: a leaf moved by (1, 0, 0) and scaled by 2 takes a
    // parent-space shift of (2, 0, 0) as a model-space shift of (1, 0, 0).
    NiPointer<NiTriShape> spScaled = Triangle();
    spScaled->SetTranslate(NiVec3(1, 0, 0));
    spScaled->SetScale(2.0f);
    // Vertex 0 starts at the model origin, which is (1, 0, 0) in the parent's space. Shifted by 2
    // it lies at (3, 0, 0), and undoing the leaf's transform gives (3 - 1) / 2 = 1.
    spScaled->PushTransform(NiMat33::IDENTITY, NiVec3(2, 0, 0), true);
    EXPECT_EQ(spScaled->GetModelData()->GetVertices()[0], NiVec3(1, 0, 0));
}

TEST_F(NiGeometryTest, PushTransformOfASmallScaleKeepsTheNormalsDirections) {
    // A determinant of 0.005^3 counts as singular: the normals are carried by the unscaled
    // adjugate, which still points them the right way, rather than wiped.
    struct Case {
        // Holds scale as well as rotation; the three cases are a uniform scale, a quarter turn
        // with that scale, and a flattening along z.
        NiMat33 kRotate;
        NiVec3 kNormal;
    };
    // The expected z is the cofactor of the matrix's last element. For the first two cases it is
    // 0.005 * 0.005 = 0.000025, and for the third 1 * 1 = 1, although that determinant is just
    // 1e-7.
    const Case aCases[] = {
        {NiMat33(0.005f, 0, 0, 0, 0.005f, 0, 0, 0, 0.005f), NiVec3(0, 0, 0.005f * 0.005f)},
        {NiMat33(0, 0.005f, 0, -0.005f, 0, 0, 0, 0, 0.005f), NiVec3(0, 0, 0.005f * 0.005f)},
        {NiMat33(1, 0, 0, 0, 1, 0, 0, 0, 1e-7f), NiVec3(0, 0, 1)},
    };
    for (const Case& kCase : aCases) {
        NiPointer<NiTriShape> spShape = Triangle();
        spShape->PushTransform(kCase.kRotate, NiVec3::ZERO, false);
        // Exact equality means the normals are left at the adjugate's length and not brought back
        // to unit length.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(spShape->GetModelData()->GetNormals()[i], kCase.kNormal) << i;
    }
}

TEST_F(NiGeometryTest, TheWorldBoundIsTheModelBoundMovedByTheWorldTransform) {
    NiPointer<NiNode> spRoot = new NiNode();
    NiTriShape* pkShape = Triangle();
    // The root now keeps the shape alive, so the raw pointer stays usable as long as spRoot does.
    spRoot->AddChild(pkShape);
    spRoot->SetTranslate(NiVec3(10, 0, 0));
    pkShape->SetScale(3.0f);
    // Must follow the setters: the world bound checked below is worked out from the translation
    // and scale in force at this refresh.
    spRoot->RefreshWorld(0.0f, false);
    const NiSphereBound& kModel = pkShape->GetModelData()->GetBound();
    EXPECT_EQ(pkShape->GetWorldBound().m_fRadius, 3.0f * kModel.m_fRadius);
    // The child's scale applies before the root's translation, so a model centre at x = 0.5 would
    // land at 10 + 0.5 * 3 = 11.5.
    EXPECT_EQ(pkShape->GetWorldBound().m_kCenter, NiVec3(10, 0, 0) + kModel.m_kCenter * 3.0f);
}

}  // namespace
