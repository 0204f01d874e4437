/*
 * Exercises the lights and the texture effect: their pairing with nodes, the data they derive from
 * their world transform, and how copying, comparing, saving and loading treat their settings. A
 * pairing is kept on both sides, so the tests change one side and read the other. World
 * directions, projections and planes are derived in RefreshWorld, which is why settings are made
 * first and read after it. SetSpotLight and SetTextureEffect supply the copying and comparing
 * tests with effects away from their defaults, and LitScene supplies the scene for saving and for
 * copying whole trees.
 */
#include "engine/core/effects/NiAmbientLight.h"
#include "engine/core/effects/NiDirectionalLight.h"
#include "engine/core/effects/NiPointLight.h"
#include "engine/core/effects/NiSpotLight.h"
#include "engine/core/effects/NiTextureEffect.h"
#include "engine/core/library/NiCoreLibrary.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/NifBytes.h"
#include "tests/support/engine/RecordingRenderer.h"
#include "tests/support/engine/StreamTestSupport.h"
#include "tests/support/engine/TestTexture.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

using test_support::NifBytes;

TEST(NiDynamicEffectTest, EffectsMadeOneAfterAnotherGetConsecutiveIndices) {
    NiPointer<NiAmbientLight> spFirst = new NiAmbientLight();
    NiPointer<NiTextureEffect> spSecond = new NiTextureEffect();
    // Only a lower bound can be given, because effects made earlier in the same process have used
    // up indices. The next check shows that a light and a texture effect draw from the same
    // counter.
    EXPECT_GE(spFirst->GetIndex(), 2u);
    EXPECT_EQ(spSecond->GetIndex(), spFirst->GetIndex() + 1);
    EXPECT_TRUE(spFirst->GetSwitch());
    EXPECT_EQ(spFirst->GetRevisionID(), 1u);
    EXPECT_EQ(spFirst->GetDimmer(), 1.0f);
    EXPECT_EQ(spFirst->GetDiffuseColor(), NiRgb(1.0f, 1.0f, 1.0f));
}

TEST(NiDynamicEffectTest, LinkingFromEitherSideLeavesOneEntryOnEach) {
    NiPointer<NiNode> spNode = new NiNode();
    NiPointer<NiPointLight> spLight = new NiPointLight();
    spNode->LinkEffect(spLight);
    // The first call has already entered each side on the other's list, so this one and the next
    // must find the pair and add nothing.
    spLight->AddTarget(spNode);
    spNode->LinkEffect(spLight);
    EXPECT_EQ(spNode->GetEffectList().GetSize(), 1u);
    EXPECT_EQ(spLight->GetAffectedNodeList().GetSize(), 1u);
    // The pairing holds no references.
    EXPECT_EQ(spLight->GetReferenceCount(), 1u);

    // Undoing works from either side as well: here the light lets go and the node's list empties;
    // further down the node lets go and the light's list does.
    spLight->DetachTarget(spNode);
    EXPECT_TRUE(spNode->GetEffectList().IsEmpty());
    EXPECT_TRUE(spLight->GetAffectedNodeList().IsEmpty());

    spLight->AddTarget(spNode);
    EXPECT_TRUE(spNode->HasEffect(spLight));
    spNode->UnlinkEffect(spLight);
    EXPECT_FALSE(spLight->IsAffectedNode(spNode));
}

TEST(NiDynamicEffectTest, EitherSideDyingUndoesThePairing) {
    NiPointer<NiPointLight> spLight = new NiPointLight();
    NiPointer<NiNode> spKept = new NiNode();
    {
        // Since neither side keeps the other alive, a node that dies has to take itself off the
        // light's list, or the light would be left with a dangling pointer.
        NiPointer<NiNode> spNode = new NiNode();
        spNode->LinkEffect(spLight);
        spKept->LinkEffect(spLight);
        EXPECT_EQ(spLight->GetAffectedNodeList().GetSize(), 2u);
    }
    EXPECT_EQ(spLight->GetAffectedNodeList().GetSize(), 1u);
    // This drops the last reference, as the nodes hold none, so the light dies here while spKept
    // still lists it.
    spLight = nullptr;
    EXPECT_TRUE(spKept->GetEffectList().IsEmpty());
}

// Both node lists take a new node at the front and hold it once; the viewer numbers the
// unaffected nodes on from the affected ones.
TEST(NiDynamicEffectTest, NodesJoinTheFrontOfEachListOnceAndAreNumberedAcrossBoth) {
    NiPointer<NiNode> spFirst = new NiNode();
    NiPointer<NiNode> spSecond = new NiNode();
    NiPointer<NiPointLight> spLight = new NiPointLight();
    spLight->AddTarget(spFirst);
    spLight->AddTarget(spSecond);
    spLight->AttachUnaffectedNode(spFirst);
    spLight->AttachUnaffectedNode(spSecond);
    // spFirst is already on the list. Attaching it again must neither add a second entry nor move
    // it to the front, so spSecond stays first.
    spLight->AttachUnaffectedNode(spFirst);
    // Copies the list out from head to tail so that it can be compared as a whole; GetNext moves
    // kPos on.
    const auto Nodes = [](const NiDynamicEffect::NodeList& kList) {
        std::vector<const NiNode*> kNodes;
        for (auto kPos = kList.GetHeadPos(); kPos;) kNodes.push_back(kList.GetNext(kPos));
        return kNodes;
    };
    const std::vector<const NiNode*> kExpected = {spSecond, spFirst};
    EXPECT_EQ(Nodes(spLight->GetAffectedNodeList()), kExpected);
    EXPECT_EQ(Nodes(spLight->GetUnaffectedNodeList()), kExpected);

    NiDescription kLines;
    spLight->DescribeFields(kLines);
    std::vector<std::string> kNodeLines;
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) {
        const std::string kLine = kLines.GetAt(i);
        // Cutting at the equals sign keeps the label and drops the value, which differs between
        // runs if it shows an address. Two affected nodes take 0 and 1, so the unaffected ones go
        // on with 2 and 3.
        if (kLine.find("node[") != std::string::npos) kNodeLines.push_back(kLine.substr(0, kLine.find(" = ")));
    }
    // kNodeLines holds its own copies of the text, so it can still be read after this call.
    NiFreeDescription(kLines);
    EXPECT_EQ(kNodeLines, (std::vector<std::string>{"affected node[0]", "affected node[1]", "unaffected node[2]",
                                                    "unaffected node[3]"}));

    spLight->DetachUnaffectedNode(spSecond);
    EXPECT_EQ(Nodes(spLight->GetUnaffectedNodeList()), (std::vector<const NiNode*>{spFirst}));
}

TEST(NiDynamicEffectTest, EachWorldUpdateRaisesTheRevisionByTheKindsOwnSteps) {
    NiPointer<NiNode> spRoot = new NiNode();
    NiPointer<NiAmbientLight> spAmbient = new NiAmbientLight();
    NiPointer<NiDirectionalLight> spDirectional = new NiDirectionalLight();
    NiPointer<NiPointLight> spPoint = new NiPointLight();
    NiPointer<NiSpotLight> spSpot = new NiSpotLight();
    NiPointer<NiTextureEffect> spTexture = new NiTextureEffect();
    // The casts give the braced list one element type; with five different pointer types the loop
    // could not deduce it.
    for (NiAVObject* pkChild : {static_cast<NiAVObject*>(spAmbient), static_cast<NiAVObject*>(spDirectional),
                                static_cast<NiAVObject*>(spPoint), static_cast<NiAVObject*>(spSpot),
                                static_cast<NiAVObject*>(spTexture)}) {
        spRoot->AddChild(pkChild);
    }
    // Refreshing the root reaches its children, so the effects are not refreshed one by one.
    spRoot->RefreshWorld(0.0f, false);
    spRoot->RefreshWorld(1.0f, false);
    // Each starts at revision 1 and sees two updates. The ambient light adds nothing, the
    // directional, point and texture effects add 1 each time for 3, and the spot light adds 2 each
    // time for 5.
    EXPECT_EQ(spAmbient->GetRevisionID(), 1u);
    EXPECT_EQ(spDirectional->GetRevisionID(), 3u);
    EXPECT_EQ(spPoint->GetRevisionID(), 3u);
    EXPECT_EQ(spSpot->GetRevisionID(), 5u);
    EXPECT_EQ(spTexture->GetRevisionID(), 3u);
}

TEST(NiDynamicEffectTest, ALightTurnedAQuarterAboutZShinesDownY) {
    NiPointer<NiDirectionalLight> spDirectional = new NiDirectionalLight();
    NiPointer<NiSpotLight> spSpot = new NiSpotLight();
    NiMat33 kTurn;
    // A light shines along its own x axis, so its world direction is the first column of the
    // rotation. For an angle a that is (cos a, -sin a, 0), which a quarter turn makes (0, -1, 0).
    kTurn.MakeZRotation(std::numbers::pi_v<float> / 2.0f);
    for (NiAVObject* pkLight : {static_cast<NiAVObject*>(spDirectional), static_cast<NiAVObject*>(spSpot)}) {
        pkLight->SetRotate(kTurn);
        pkLight->RefreshWorld(0.0f, false);
    }
    for (const NiVec3& kDirection : {spDirectional->GetWorldDirection(), spSpot->GetWorldDirection()}) {
        // The float nearest to pi / 2 is not exact, so its cosine is a tiny number instead of zero
        // and the comparison needs a tolerance.
        EXPECT_NEAR(kDirection.x, 0.0f, 1e-6f);
        EXPECT_NEAR(kDirection.y, -1.0f, 1e-6f);
        EXPECT_NEAR(kDirection.z, 0.0f, 1e-6f);
    }
}

TEST(NiDynamicEffectTest, TheProjectionFollowsTheEffectIntoTheWorld) {
    NiPointer<NiTextureEffect> spEffect = new NiTextureEffect();
    spEffect->SetTranslate(NiVec3(3.0f, -4.0f, 5.0f));
    NiMat33 kTurn;
    kTurn.MakeZRotation(0.5f);
    spEffect->SetRotate(kTurn);
    spEffect->SetScale(2.0f);
    // Not symmetric, so that the order of the product shows.
    const NiMat33 kModel(1.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.25f, 0.0f, 3.0f);
    spEffect->SetModelProjectionMatrix(kModel);
    spEffect->SetModelProjectionTranslation(NiVec3(1.0f, 1.0f, 1.0f));
    spEffect->SetModelClippingPlane(NiPlaneEq(NiVec3(1.0f, 0.0f, 0.0f), 1.5f));

    spEffect->SetTextureCoordGen(NiTextureEffect::SPHERE_MAP);
    spEffect->RefreshWorld(0.0f, false);
    EXPECT_EQ(spEffect->GetWorldProjectionTranslation(), NiVec3(0.5f, 0.5f, 0.0f));
    // In sphere mode the rows come from the effect's own axes and not from kModel. Half of a unit
    // vector's component lies between -0.5 and 0.5, and the translation of 0.5 moves that into 0
    // to 1 for the first two coordinates.
    EXPECT_EQ(spEffect->GetWorldProjectionMatrix().GetRow(0), kTurn.GetColumn(2) * 0.5f);
    EXPECT_EQ(spEffect->GetWorldProjectionMatrix().GetRow(1), kTurn.GetColumn(1) * -0.5f);
    EXPECT_EQ(spEffect->GetWorldProjectionMatrix().GetRow(2), NiVec3(0.0f, 0.0f, 0.0f));

    // Cube maps take the turn alone: neither the scale nor the position.
    for (const auto eMode : {NiTextureEffect::SPECULAR_CUBE_MAP, NiTextureEffect::DIFFUSE_CUBE_MAP}) {
        SCOPED_TRACE(static_cast<int>(eMode));
        spEffect->SetTextureCoordGen(eMode);
        spEffect->RefreshWorld(0.0f, false);
        EXPECT_EQ(spEffect->GetWorldProjectionTranslation(), NiVec3(0.0f, 0.0f, 0.0f));
        // The transpose of a rotation is its inverse. A world direction is therefore first turned
        // back into the effect's own space and then put through kModel; swapping the factors would
        // give another matrix.
        EXPECT_EQ(spEffect->GetWorldProjectionMatrix(), kModel * kTurn.Transpose());
    }

    for (const auto eMode : {NiTextureEffect::WORLD_PARALLEL, NiTextureEffect::WORLD_PERSPECTIVE}) {
        SCOPED_TRACE(static_cast<int>(eMode));
        spEffect->SetTextureCoordGen(eMode);
        spEffect->RefreshWorld(0.0f, false);
        // A world point p lies at R^T * (p - t) / s in the effect's space. Projecting that gives
        // the matrix kModel * R^T / s, with 1 / s = 0.5 for the scale of 2, and the translation T
        // - matrix * t, where T is the model translation (1, 1, 1) and t the position (3, -4, 5).
        const NiMat33 kExpected = (kModel * kTurn.Transpose()).Scale(0.5f);
        EXPECT_EQ(spEffect->GetWorldProjectionMatrix(), kExpected);
        EXPECT_EQ(spEffect->GetWorldProjectionTranslation(),
                  NiVec3(1.0f, 1.0f, 1.0f) - kExpected * NiVec3(3.0f, -4.0f, 5.0f));
    }

    const NiPlaneEq& kPlane = spEffect->GetWorldClippingPlane();
    EXPECT_EQ(kPlane.m_kNormal, kTurn.GetColumn(0));
    // The model plane is x = 1.5. The scale moves it out to 1.5 * 2 = 3 along its normal, and the
    // effect's position adds its own share along the turned normal.
    EXPECT_FLOAT_EQ(kPlane.m_fConstant, NiVec3(3.0f, -4.0f, 5.0f).Dot(kTurn.GetColumn(0)) + 1.5f * 2.0f);
}

TEST(NiDynamicEffectTest, TextureEffectsAreEqualOnlyWithEqualTextures) {
    struct Case {
        const char* pcTextureA;  // null: no texture
        const char* pcTextureB;
        bool bEqual;
    };
    const Case akCases[] = {
        {nullptr, nullptr, true}, {"sky", "sky", true},  {nullptr, "sky", false},
        {"sky", nullptr, false},  {"sky", "sea", false},
    };
    const auto MakeTexture = [](const char* pcName) -> NiTexture* {
        if (!pcName) return nullptr;
        // A new texture is made on every call, so the pair "sky" and "sky" is equal by content and
        // not because both effects share one object.
        auto* pkTexture = new test_support::TestTexture();
        pkTexture->SetName(pcName);
        return pkTexture;
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(std::string(kCase.pcTextureA ? kCase.pcTextureA : "none") + " / " +
                     (kCase.pcTextureB ? kCase.pcTextureB : "none"));
        NiPointer<NiTextureEffect> spA = new NiTextureEffect();
        NiPointer<NiTextureEffect> spB = new NiTextureEffect();
        spA->SetEffectTexture(MakeTexture(kCase.pcTextureA));
        spB->SetEffectTexture(MakeTexture(kCase.pcTextureB));
        // Asked both ways round, because the missing texture may be on the side that asks or on
        // the side that is asked.
        EXPECT_EQ(spA->EqualsObject(spB), kCase.bEqual);
        EXPECT_EQ(spB->EqualsObject(spA), kCase.bEqual);
    }
}

// The switch is saved with the effect, so an effect switched off is no copy of one on.
TEST(NiDynamicEffectTest, EffectsSwitchedDifferentlyAreNotEqual) {
    const NiPointer<NiDynamicEffect> aspEffects[] = {new NiAmbientLight(), new NiDirectionalLight(),
                                                     new NiPointLight(), new NiSpotLight(), new NiTextureEffect()};
    for (const NiPointer<NiDynamicEffect>& spEffect : aspEffects) {
        SCOPED_TRACE(spEffect->GetTypeObject()->GetName());
        NiPointer<NiDynamicEffect> spOff = static_cast<NiDynamicEffect*>(spEffect->Duplicate());
        // The copy has to be equal first; otherwise the inequality after the switch is turned
        // could have some other cause.
        ASSERT_TRUE(spOff->EqualsObject(spEffect));
        spOff->SetSwitch(false);
        EXPECT_FALSE(spOff->EqualsObject(spEffect));
        EXPECT_FALSE(spEffect->EqualsObject(spOff));
    }
}

// A spot light and a texture effect with every setting away from its default, turned and
// moved so that their world data are not the defaults either.
NiPointer<NiSpotLight> SetSpotLight() {
    NiPointer<NiSpotLight> spSpot = new NiSpotLight();
    spSpot->SetDimmer(0.5f);
    spSpot->SetAmbientColor(NiRgb(0.1f, 0.2f, 0.3f));
    spSpot->SetDiffuseColor(NiRgb(0.4f, 0.5f, 0.6f));
    spSpot->SetSpecularColor(NiRgb(0.7f, 0.8f, 0.9f));
    spSpot->SetConstantAttenuation(0.25f);
    spSpot->SetLinearAttenuation(0.5f);
    spSpot->SetQuadraticAttenuation(0.125f);
    spSpot->SetSpotAngle(0.75f);
    spSpot->SetSpotExponent(3.0f);
    NiMat33 kTurn;
    kTurn.MakeZRotation(0.5f);
    spSpot->SetRotate(kTurn);
    // The world direction is derived here, so the rotation has to be set before. Without the call
    // the light would still have its old direction, and a copy that lost it could go unnoticed.
    spSpot->RefreshWorld(0.0f, false);
    return spSpot;
}

NiPointer<NiTextureEffect> SetTextureEffect() {
    NiPointer<NiTextureEffect> spEffect = new NiTextureEffect();
    spEffect->SetModelProjectionMatrix(NiMat33(1.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.25f, 0.0f, 3.0f));
    spEffect->SetModelProjectionTranslation(NiVec3(1.0f, -1.0f, 2.0f));
    spEffect->SetTextureFilter(2);
    spEffect->SetTextureClamp(1);
    spEffect->SetTextureType(NiTextureEffect::PROJECTED_SHADOW);
    spEffect->SetTextureCoordGen(NiTextureEffect::WORLD_PERSPECTIVE);
    spEffect->SetClippingPlaneEnable(true);
    spEffect->SetModelClippingPlane(NiPlaneEq(NiVec3(0.0f, 1.0f, 0.0f), 2.5f));
    spEffect->SetTranslate(NiVec3(3.0f, -4.0f, 5.0f));
    NiMat33 kTurn;
    kTurn.MakeZRotation(0.5f);
    spEffect->SetRotate(kTurn);
    // The world projection and world plane are worked out from the mode, the model values and the
    // transform, so all of these have to be set by now.
    spEffect->RefreshWorld(0.0f, false);
    return spEffect;
}

TEST(NiDynamicEffectTest, ACopyCarriesEveryLightAndTextureEffectSetting) {
    NiPointer<NiSpotLight> spSpot = SetSpotLight();
    spSpot->SetSwitch(false);
    spSpot->SetUserValue(7);
    NiPointer<NiSpotLight> spSpotCopy = static_cast<NiSpotLight*>(spSpot->Duplicate());
    EXPECT_FALSE(spSpotCopy->GetSwitch());
    EXPECT_EQ(spSpotCopy->GetUserValue(), 7u);
    // The refresh in SetSpotLight raised the revision from 1 to 3, while a new spot light has 1,
    // so equality here means that the revision was carried over.
    EXPECT_EQ(spSpotCopy->GetRevisionID(), spSpot->GetRevisionID());
    EXPECT_EQ(spSpotCopy->GetDimmer(), 0.5f);
    EXPECT_EQ(spSpotCopy->GetAmbientColor(), NiRgb(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(spSpotCopy->GetDiffuseColor(), NiRgb(0.4f, 0.5f, 0.6f));
    EXPECT_EQ(spSpotCopy->GetSpecularColor(), NiRgb(0.7f, 0.8f, 0.9f));
    EXPECT_EQ(spSpotCopy->GetConstantAttenuation(), 0.25f);
    EXPECT_EQ(spSpotCopy->GetLinearAttenuation(), 0.5f);
    EXPECT_EQ(spSpotCopy->GetQuadraticAttenuation(), 0.125f);
    EXPECT_EQ(spSpotCopy->GetSpotAngle(), 0.75f);
    EXPECT_EQ(spSpotCopy->GetSpotExponent(), 3.0f);
    // The direction comes along without a world update of the copy.
    EXPECT_EQ(spSpotCopy->GetWorldDirection(), spSpot->GetWorldDirection());

    NiPointer<NiDirectionalLight> spDirectional = new NiDirectionalLight();
    NiMat33 kTurn;
    kTurn.MakeZRotation(0.5f);
    spDirectional->SetRotate(kTurn);
    spDirectional->RefreshWorld(0.0f, false);
    NiPointer<NiDirectionalLight> spDirectionalCopy = static_cast<NiDirectionalLight*>(spDirectional->Duplicate());
    // Compared with the rotation instead of the original light, so that the two being wrong in the
    // same way would not pass.
    EXPECT_EQ(spDirectionalCopy->GetWorldDirection(), kTurn.GetColumn(0));

    NiPointer<NiTextureEffect> spEffect = SetTextureEffect();
    NiPointer<NiTexture> spTexture = new test_support::TestTexture();
    spEffect->SetEffectTexture(spTexture);
    NiPointer<NiTextureEffect> spEffectCopy = static_cast<NiTextureEffect*>(spEffect->Duplicate());
    EXPECT_EQ(spEffectCopy->GetModelProjectionMatrix(), spEffect->GetModelProjectionMatrix());
    EXPECT_EQ(spEffectCopy->GetModelProjectionTranslation(), NiVec3(1.0f, -1.0f, 2.0f));
    EXPECT_EQ(spEffectCopy->GetWorldProjectionMatrix(), spEffect->GetWorldProjectionMatrix());
    EXPECT_EQ(spEffectCopy->GetWorldProjectionTranslation(), spEffect->GetWorldProjectionTranslation());
    // The copy points to the same texture object; the texture itself is not duplicated.
    EXPECT_EQ(spEffectCopy->GetEffectTexture(), spTexture);
    EXPECT_EQ(spEffectCopy->GetTextureFilter(), 2u);
    EXPECT_EQ(spEffectCopy->GetTextureClamp(), 1u);
    EXPECT_EQ(spEffectCopy->GetTextureType(), NiTextureEffect::PROJECTED_SHADOW);
    EXPECT_EQ(spEffectCopy->GetTextureCoordGen(), NiTextureEffect::WORLD_PERSPECTIVE);
    EXPECT_TRUE(spEffectCopy->GetClippingPlaneEnable());
    EXPECT_EQ(spEffectCopy->GetModelClippingPlane().m_kNormal, NiVec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(spEffectCopy->GetModelClippingPlane().m_fConstant, 2.5f);
    EXPECT_EQ(spEffectCopy->GetWorldClippingPlane().m_kNormal, spEffect->GetWorldClippingPlane().m_kNormal);
    EXPECT_EQ(spEffectCopy->GetWorldClippingPlane().m_fConstant, spEffect->GetWorldClippingPlane().m_fConstant);
}

TEST(NiDynamicEffectTest, EffectsDifferingInOneSettingAreNotEqual) {
    using SpotChange = void (*)(NiSpotLight&);
    // Each row moves one setting away from the value SetSpotLight gave it; a row that set the same
    // value again would leave the lights equal and fail. The colour rows change a single channel
    // each: blue for ambient, red for diffuse, green for specular.
    const std::pair<const char*, SpotChange> akSpotChanges[] = {
        {"dimmer", [](NiSpotLight& kLight) { kLight.SetDimmer(0.25f); }},
        {"ambient", [](NiSpotLight& kLight) { kLight.SetAmbientColor(NiRgb(0.1f, 0.2f, 0.0f)); }},
        {"diffuse", [](NiSpotLight& kLight) { kLight.SetDiffuseColor(NiRgb(0.0f, 0.5f, 0.6f)); }},
        {"specular", [](NiSpotLight& kLight) { kLight.SetSpecularColor(NiRgb(0.7f, 0.0f, 0.9f)); }},
        {"constant attenuation", [](NiSpotLight& kLight) { kLight.SetConstantAttenuation(1.0f); }},
        {"linear attenuation", [](NiSpotLight& kLight) { kLight.SetLinearAttenuation(1.0f); }},
        {"quadratic attenuation", [](NiSpotLight& kLight) { kLight.SetQuadraticAttenuation(1.0f); }},
        {"spot angle", [](NiSpotLight& kLight) { kLight.SetSpotAngle(0.5f); }},
        {"spot exponent", [](NiSpotLight& kLight) { kLight.SetSpotExponent(1.0f); }},
    };
    NiPointer<NiSpotLight> spSpot = SetSpotLight();
    for (const auto& [pcName, pfnChange] : akSpotChanges) {
        SCOPED_TRACE(pcName);
        // A fresh copy for every row keeps the changes from piling up, so one ignored setting
        // cannot hide behind an earlier difference.
        NiPointer<NiSpotLight> spOther = static_cast<NiSpotLight*>(spSpot->Duplicate());
        ASSERT_TRUE(spOther->EqualsObject(spSpot));
        pfnChange(*spOther);
        EXPECT_FALSE(spOther->EqualsObject(spSpot));
        EXPECT_FALSE(spSpot->EqualsObject(spOther));
    }

    using EffectChange = void (*)(NiTextureEffect&);
    // The values are chosen against those in SetTextureEffect. The two plane rows change one half
    // of the plane each: the first keeps the constant 2.5, the second keeps the normal (0, 1, 0).
    const std::pair<const char*, EffectChange> akEffectChanges[] = {
        {"projection matrix", [](NiTextureEffect& kEffect) { kEffect.SetModelProjectionMatrix(NiMat33::IDENTITY); }},
        {"projection translation",
         [](NiTextureEffect& kEffect) { kEffect.SetModelProjectionTranslation(NiVec3(1.0f, -1.0f, 0.0f)); }},
        {"filter", [](NiTextureEffect& kEffect) { kEffect.SetTextureFilter(1); }},
        {"clamp", [](NiTextureEffect& kEffect) { kEffect.SetTextureClamp(3); }},
        {"texture type", [](NiTextureEffect& kEffect) { kEffect.SetTextureType(NiTextureEffect::FOG_MAP); }},
        {"coordinate mode", [](NiTextureEffect& kEffect) { kEffect.SetTextureCoordGen(NiTextureEffect::SPHERE_MAP); }},
        {"plane switch", [](NiTextureEffect& kEffect) { kEffect.SetClippingPlaneEnable(false); }},
        {"plane normal",
         [](NiTextureEffect& kEffect) { kEffect.SetModelClippingPlane(NiPlaneEq(NiVec3(0.0f, 0.0f, 1.0f), 2.5f)); }},
        {"plane constant",
         [](NiTextureEffect& kEffect) { kEffect.SetModelClippingPlane(NiPlaneEq(NiVec3(0.0f, 1.0f, 0.0f), 1.0f)); }},
    };
    NiPointer<NiTextureEffect> spEffect = SetTextureEffect();
    for (const auto& [pcName, pfnChange] : akEffectChanges) {
        SCOPED_TRACE(pcName);
        NiPointer<NiTextureEffect> spOther = static_cast<NiTextureEffect*>(spEffect->Duplicate());
        ASSERT_TRUE(spOther->EqualsObject(spEffect));
        // No RefreshWorld follows, so the difference has to show without the world data being
        // worked out again.
        pfnChange(*spOther);
        EXPECT_FALSE(spOther->EqualsObject(spEffect));
        EXPECT_FALSE(spEffect->EqualsObject(spOther));
    }

    // The nodes are not compared, but how many there are on each list is.
    NiPointer<NiNode> spNode = new NiNode();
    for (const bool bAffected : {true, false}) {
        SCOPED_TRACE(bAffected ? "affected nodes" : "unaffected nodes");
        // spSpot has no nodes and neither has its copy, so the one node added below makes the
        // counts 1 and 0. The copy dies at the end of the round and, in the affected case, takes
        // itself off spNode's list.
        NiPointer<NiSpotLight> spOther = static_cast<NiSpotLight*>(spSpot->Duplicate());
        if (bAffected) {
            spOther->AddTarget(spNode);
        } else {
            spOther->AttachUnaffectedNode(spNode);
        }
        EXPECT_FALSE(spOther->EqualsObject(spSpot));
        EXPECT_FALSE(spSpot->EqualsObject(spOther));
    }
}

TEST(NiDynamicEffectTest, DyingLightsAndTextureEffectsLetTheRendererDropTheirData) {
    NiPointer<test_support::RecordingRenderer> spRenderer = new test_support::RecordingRenderer();
    const void* pvLight = nullptr;
    const void* pvTexture = nullptr;
    {
        NiPointer<NiSpotLight> spLight = new NiSpotLight();
        NiPointer<NiTextureEffect> spTexture = new NiTextureEffect();
        // The addresses are kept as plain values for the comparison after the scope; by then the
        // objects are gone and must not be reached through them.
        pvLight = spLight;
        pvTexture = spTexture;
    }
    // Locals are destroyed in the reverse order of their declaration, so the texture effect
    // reports before the light.
    EXPECT_EQ(spRenderer->m_kDropped, (std::vector<const void*>{pvTexture, pvLight}));
}

using NiDynamicEffectStreamTest = test_support::EngineStreamTest;

// Files before 10.0.1.14 name no unaffected nodes and those before 10.1.0.102 have no
// switch: their effects are on.
TEST_F(NiDynamicEffectStreamTest, AnOlderFileGivesSwitchedOnEffectsWithoutUnaffectedNodes) {
    NifBytes kBytes;
    kBytes.Header(0x0A000102, 1);
    // A table with one type name, then the object's index into that table.
    kBytes.U16(1).Name("NiPointLight").U16(0);
    kBytes.U32(0).U32(0);  // groups, group of the object
    kBytes.Name("lamp").U32(0).U32(0xFFFFFFFF);
    // The last three floats are the translation checked at the end of the test.
    kBytes.U16(0x0010).F32(1.0f).F32(2.0f).F32(3.0f);
    kBytes.F32(1).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).F32(1.0f);
    kBytes.U32(0).U32(0xFFFFFFFF);
    // The dimmer comes first, then three colours of three floats each. Nothing for a switch or for
    // unaffected nodes is written ahead of it.
    kBytes.F32(0.5f).F32(0.1f).F32(0.2f).F32(0.3f).F32(1).F32(1).F32(1).F32(0).F32(0).F32(0);
    // Constant, linear and quadratic attenuation.
    kBytes.F32(1.0f).F32(0.5f).F32(0.25f);
    // The file closes with its top-level objects: one of them, object 0.
    kBytes.U32(1).U32(0);
    NiObjectStream kReader;
    ASSERT_TRUE(kReader.LoadFromBuffer(kBytes.Data(), kBytes.Size())) << kReader.GetErrorText();
    auto* pkLight = NiDynamicCast<NiPointLight>(kReader.GetTopLevelObjectAt(0));
    ASSERT_NE(pkLight, nullptr);
    EXPECT_TRUE(pkLight->GetSwitch());
    EXPECT_TRUE(pkLight->GetUnaffectedNodeList().IsEmpty());
    // These values stand behind the place where newer files have the extra fields. A reader that
    // expected one of those here would take the dimmer's bytes for it and shift everything that
    // follows.
    EXPECT_EQ(pkLight->GetDimmer(), 0.5f);
    EXPECT_EQ(pkLight->GetAmbientColor(), NiRgb(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(pkLight->GetQuadraticAttenuation(), 0.25f);
    EXPECT_EQ(pkLight->GetTranslate(), NiVec3(1.0f, 2.0f, 3.0f));
}

// A scene whose root switches on two lights, one of them off below two nodes.
NiPointer<NiNode> LitScene() {
    NiPointer<NiNode> spRoot = new NiNode();
    spRoot->SetName("root");
    NiPointer<NiNode> spA = new NiNode();
    spA->SetName("a");
    NiPointer<NiNode> spB = new NiNode();
    spB->SetName("b");
    NiPointer<NiSpotLight> spSpot = new NiSpotLight();
    spSpot->SetSpotAngle(0.5f);
    // A new effect is on, so only the off state can show that the switch was really saved and
    // loaded.
    spSpot->SetSwitch(false);
    NiPointer<NiTextureEffect> spTexture = new NiTextureEffect();
    spTexture->SetTextureType(NiTextureEffect::ENVIRONMENT_MAP);
    spRoot->AddChild(spA);
    spRoot->AddChild(spB);
    // Being children is what keeps the effects alive. The links made below hold no references, so
    // without this both would die when the function returns.
    spRoot->AddChild(spSpot);
    spRoot->AddChild(spTexture);
    // Links go in at the front, so linking the spot light and then the texture effect leaves the
    // texture effect at the head and the spot light at the tail.
    spRoot->LinkEffect(spSpot);
    spRoot->LinkEffect(spTexture);
    // Attached in reverse for the same reason: b first and then a gives the order a, b.
    spSpot->AttachUnaffectedNode(spB);
    spSpot->AttachUnaffectedNode(spA);
    return spRoot;
}

// Loaded nodes are other objects than the saved ones, so lists from the two scenes can only be
// matched by name.
std::vector<std::string> NodeNames(const NiDynamicEffect::NodeList& kList) {
    std::vector<std::string> kNames;
    for (auto kPos = kList.GetHeadPos(); kPos;) kNames.emplace_back(kList.GetNext(kPos)->GetName());
    return kNames;
}

TEST_F(NiDynamicEffectStreamTest, EffectListsAndUnaffectedNodesKeepTheirOrderThroughSaveAndLoad) {
    NiPointer<NiNode> spRoot = LitScene();
    const std::string kSaved = test_support::SaveToBytes(spRoot);
    NiObjectStream kReader;
    ASSERT_TRUE(kReader.LoadFromBuffer(kSaved.data(), static_cast<std::uint32_t>(kSaved.size())));
    auto* pkRoot = NiDynamicCast<NiNode>(kReader.GetTopLevelObjectAt(0));
    ASSERT_NE(pkRoot, nullptr);
    // Equality compares just the number of nodes on an effect's lists, so the order and the nodes
    // themselves are looked at separately below.
    EXPECT_TRUE(pkRoot->EqualsObject(spRoot));
    ASSERT_EQ(pkRoot->GetEffectList().GetSize(), 2u);
    // The texture effect was linked last and must still be first. A loader that linked the effects
    // again from head to tail would turn the list round, since each would go in at the front.
    EXPECT_TRUE(pkRoot->GetEffectList().GetHead()->HasExactType(NiTextureEffect::ms_kTypeObject));
    auto* pkSpot = NiDynamicCast<NiSpotLight>(pkRoot->GetEffectList().GetTail());
    ASSERT_NE(pkSpot, nullptr);
    EXPECT_FALSE(pkSpot->GetSwitch());
    EXPECT_EQ(pkSpot->GetSpotAngle(), 0.5f);
    EXPECT_EQ(NodeNames(pkSpot->GetUnaffectedNodeList()), (std::vector<std::string>{"a", "b"}));
    // LitScene never fills this list directly; the entry is the other side of the root's link, and
    // it has to name the loaded root.
    EXPECT_EQ(NodeNames(pkSpot->GetAffectedNodeList()), (std::vector<std::string>{"root"}));
}

TEST_F(NiDynamicEffectStreamTest, ACopiedSceneLinksTheCopiedEffectsInTheSameOrder) {
    NiPointer<NiNode> spRoot = LitScene();
    // Duplicating the root copies its children too, and the copied root has to be linked to those
    // copies instead of to the original effects.
    NiPointer<NiNode> spCopy = static_cast<NiNode*>(spRoot->Duplicate());
    ASSERT_EQ(spCopy->GetEffectList().GetSize(), 2u);
    EXPECT_TRUE(spCopy->GetEffectList().GetTail()->HasExactType(NiSpotLight::ms_kTypeObject));
    NiDynamicEffect* pkCopiedTexture = spCopy->GetEffectList().GetHead();
    EXPECT_NE(pkCopiedTexture, spRoot->GetEffectList().GetHead());
    // The linked effect is also the copied root's child, so the link and the child list share one
    // copy instead of making two.
    EXPECT_EQ(pkCopiedTexture->GetParent(), spCopy);
    EXPECT_TRUE(pkCopiedTexture->IsAffectedNode(spCopy));
    // The copies start without unaffected nodes: those are the application's to set.
    EXPECT_TRUE(spCopy->GetEffectList().GetTail()->GetUnaffectedNodeList().IsEmpty());
}

}  // namespace
