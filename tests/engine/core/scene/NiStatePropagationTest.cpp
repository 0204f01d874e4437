/*
 * Checks how properties and effects travel down a scene graph as state objects. The fixture builds
 * a root with two branches, each ending in a StateLeaf that keeps the pointers it is handed; a
 * test attaches properties or links effects, starts a refresh at some node and reads the outcome
 * from the leaves. Comparing state pointers and reference counts shows whether a node made a new
 * state or passed on the one it received. The last test follows the release of renderer data down
 * the same tree.
 */
#include "engine/core/effects/NiEffectState.h"
#include "engine/core/effects/NiPointLight.h"
#include "engine/core/effects/NiTextureEffect.h"
#include "engine/core/library/NiCoreLibrary.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/properties/NiZBufferProperty.h"
#include "engine/core/scene/NiNode.h"

#include "tests/support/engine/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A leaf that keeps the states it receives, as geometry does.
class StateLeaf : public NiAVObject {
public:
    NI_DECLARE_TYPE
    void PropagateProperties(NiActiveProperties* pkState) override { m_spProperties = pkState; }
    void PropagateEffects(NiEffectState* pkState) override { m_spEffects = pkState; }

    // Both stay null until a refresh reaches the leaf. Each holds one reference, which the
    // GetReferenceCount() checks rely on.
    NiPointer<NiActiveProperties> m_spProperties;
    NiPointer<NiEffectState> m_spEffects;
};
NI_IMPLEMENT_TYPE(StateLeaf, NiAVObject);

std::vector<const NiDynamicEffect*> Lights(const NiEffectState* pkState) {
    std::vector<const NiDynamicEffect*> kLights;
    // A leaf that no effect reaches may hold a null state, which counts as having no lights.
    if (!pkState) return kLights;
    for (const NiEffectState::Entry* pkEntry = pkState->GetLightList(); pkEntry; pkEntry = pkEntry->GetNext()) {
        kLights.push_back(pkEntry->GetEffect());
    }
    return kLights;
}

// Whether the state lists the effect in any of its places.
bool Holds(const NiEffectState* pkState, const NiDynamicEffect* pkEffect) {
    if (!pkState) return false;
    for (const NiEffectState::Entry* pkList :
         {pkState->GetLightList(), pkState->GetProjLightList(), pkState->GetProjShadowList()}) {
        for (const NiEffectState::Entry* pkEntry = pkList; pkEntry; pkEntry = pkEntry->GetNext()) {
            if (pkEntry->GetEffect() == pkEffect) return true;
        }
    }
    // These two are single slots, not lists. A null pkEffect would match an empty slot, so callers
    // must pass a real effect.
    return pkState->GetEnvironmentMap() == pkEffect || pkState->GetFogMap() == pkEffect;
}


class NiStatePropagationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The library is started before any scene object is made.
        NiCoreLibrary::Startup();
        // root - node - leaf, and root - bare (no properties) - bareLeaf
        m_spRoot = new NiNode();
        m_spNode = new NiNode();
        m_spBare = new NiNode();
        m_spLeaf = new StateLeaf();
        m_spBareLeaf = new StateLeaf();
        m_spRoot->AddChild(m_spNode);
        m_spRoot->AddChild(m_spBare);
        m_spNode->AddChild(m_spLeaf);
        m_spBare->AddChild(m_spBareLeaf);
    }
    void TearDown() override {
        // The tree must be released before Shutdown(), so that no scene object outlives the
        // library. Smart pointers local to a test are already gone by now, as its body ends before
        // TearDown() runs.
        m_spRoot = m_spNode = m_spBare = nullptr;
        m_spLeaf = m_spBareLeaf = nullptr;
        NiCoreLibrary::Shutdown();
    }

    NiPointer<NiNode> m_spRoot;
    NiPointer<NiNode> m_spNode;
    NiPointer<NiNode> m_spBare;
    NiPointer<StateLeaf> m_spLeaf;
    NiPointer<StateLeaf> m_spBareLeaf;
};

TEST_F(NiStatePropagationTest, TheLaterPropertyOfAKindWinsAndAChildsOwnOverridesForItsSubtreeOnly) {
    NiPointer<NiAlphaProperty> spFirst = new NiAlphaProperty();
    NiPointer<NiAlphaProperty> spSecond = new NiAlphaProperty();
    NiPointer<NiAlphaProperty> spChildOwn = new NiAlphaProperty();
    NiPointer<NiMaterialProperty> spMaterial = new NiMaterialProperty();
    m_spRoot->AttachProperty(spFirst);
    m_spRoot->AttachProperty(spMaterial);
    // Attached after spFirst, so this is the alpha property the root passes on; the material
    // attached in between is of another kind and is not affected.
    m_spRoot->AttachProperty(spSecond);
    m_spNode->AttachProperty(spChildOwn);
    m_spRoot->RefreshProperties();

    ASSERT_NE(m_spBareLeaf->m_spProperties, nullptr);
    EXPECT_EQ(m_spBareLeaf->m_spProperties->GetAlpha(), spSecond);
    EXPECT_EQ(m_spBareLeaf->m_spProperties->GetMaterial(), spMaterial);
    // The node's own alpha replaces the root's below it, while the material, which the node does
    // not set, still comes from the root.
    EXPECT_EQ(m_spLeaf->m_spProperties->GetAlpha(), spChildOwn);
    EXPECT_EQ(m_spLeaf->m_spProperties->GetMaterial(), spMaterial);
    // Nothing in the tree sets this kind, so the state falls back to the shared default.
    EXPECT_EQ(m_spLeaf->m_spProperties->GetZBuffer(), NiZBufferProperty::GetDefault());
}

TEST_F(NiStatePropagationTest, AnObjectWithoutPropertiesPassesOnTheStateItReceived) {
    m_spRoot->AttachProperty(new NiAlphaProperty());
    m_spNode->AttachProperty(new NiAlphaProperty());
    m_spRoot->RefreshProperties();
    // The bare node made no copy: its leaf holds the state the root made.
    NiActiveProperties* pkShared = m_spBareLeaf->m_spProperties;
    ASSERT_NE(pkShared, nullptr);
    // One reference means that the bare leaf is the sole holder: the refresh keeps none of its
    // own, and the other leaf has a separate state because its parent has an alpha property.
    EXPECT_EQ(pkShared->GetReferenceCount(), 1u);
    EXPECT_NE(m_spLeaf->m_spProperties.Get(), pkShared);

    // Passing a state to an object without properties hands over that very object.
    NiPointer<NiActiveProperties> spState = new NiActiveProperties();
    m_spBare->PropagateProperties(spState);
    EXPECT_EQ(m_spBareLeaf->m_spProperties, spState);
    // The two references are spState here and the leaf's pointer; a copy made on the way would
    // leave this at 1.
    EXPECT_EQ(spState->GetReferenceCount(), 2u);
}

TEST_F(NiStatePropagationTest, RefreshingASubtreeAppliesEveryAncestorsProperties) {
    NiPointer<NiAlphaProperty> spRootAlpha = new NiAlphaProperty();
    NiPointer<NiMaterialProperty> spNodeMaterial = new NiMaterialProperty();
    m_spRoot->AttachProperty(spRootAlpha);
    m_spNode->AttachProperty(spNodeMaterial);
    // Started at the leaf, the refresh first gathers the state of the ancestors, from the root
    // through m_spNode, and then applies it downward from the leaf. The other branch is not
    // visited, so its leaf still holds null.
    m_spLeaf->RefreshProperties();
    EXPECT_EQ(m_spLeaf->m_spProperties->GetAlpha(), spRootAlpha);
    EXPECT_EQ(m_spLeaf->m_spProperties->GetMaterial(), spNodeMaterial);
    EXPECT_EQ(m_spBareLeaf->m_spProperties, nullptr);

    // The ancestor walk gives the state below the object, its own properties included.
    NiPointer<NiActiveProperties> spBelowNode = m_spNode->GetInheritedPropertyState();
    EXPECT_EQ(spBelowNode->GetMaterial(), spNodeMaterial);
    EXPECT_EQ(spBelowNode->GetAlpha(), spRootAlpha);
}

TEST_F(NiStatePropagationTest, EffectsReachTheSubtreeOfTheNodesThatListThem) {
    // Creation order matters: the light made first has the lower index and so must come first in
    // the state.
    NiPointer<NiPointLight> spOlder = new NiPointLight();
    NiPointer<NiPointLight> spNewer = new NiPointLight();
    NiPointer<NiTextureEffect> spFog = new NiTextureEffect();
    spFog->SetTextureType(NiTextureEffect::FOG_MAP);
    // Being a child of the root does not make the light shine on the root's subtree. Just m_spNode
    // links it, so the bare leaf must see no light.
    m_spRoot->AddChild(spOlder);
    // The node lists the newer light first; the state orders them by index.
    m_spNode->LinkEffect(spOlder);
    m_spNode->LinkEffect(spNewer);
    // Linked at the root, the fog map reaches both branches. The lights that m_spNode adds must go
    // into a state of its own, or they would show up at the bare leaf too.
    m_spRoot->LinkEffect(spFog);
    m_spRoot->RefreshEffects();

    EXPECT_EQ(Lights(m_spLeaf->m_spEffects), (std::vector<const NiDynamicEffect*>{spOlder, spNewer}));
    EXPECT_EQ(m_spLeaf->m_spEffects->GetFogMap(), spFog);
    EXPECT_TRUE(m_spLeaf->m_spEffects->HasTextureEffects());
    EXPECT_TRUE(Lights(m_spBareLeaf->m_spEffects).empty());
    EXPECT_EQ(m_spBareLeaf->m_spEffects->GetFogMap(), spFog);

    // Without effects anywhere nothing reaches the leaves.
    m_spRoot->UnlinkAllEffects();
    m_spNode->UnlinkAllEffects();
    // This refresh must hand down null to replace the states the leaves kept from the first one;
    // otherwise they would go on holding unlinked effects.
    m_spRoot->RefreshEffects();
    EXPECT_EQ(m_spLeaf->m_spEffects, nullptr);
}

TEST_F(NiStatePropagationTest, ANodeNamedUnaffectedStopsTheEffectWithoutChangingItsParentsState) {
    NiPointer<NiPointLight> spLight = new NiPointLight();
    NiPointer<NiPointLight> spOther = new NiPointLight();
    m_spRoot->LinkEffect(spLight);
    m_spRoot->LinkEffect(spOther);
    // The light stays linked at the root, but m_spNode's subtree is left out of it. The node
    // therefore needs a state without spLight, while the bare branch keeps both lights.
    spLight->AttachUnaffectedNode(m_spNode);
    m_spRoot->RefreshEffects();

    EXPECT_EQ(Lights(m_spLeaf->m_spEffects), (std::vector<const NiDynamicEffect*>{spOther}));
    EXPECT_EQ(Lights(m_spBareLeaf->m_spEffects), (std::vector<const NiDynamicEffect*>{spLight, spOther}));

    // From the node's own refresh, the ancestor walk stops it the same way.
    m_spNode->RefreshEffects();
    EXPECT_EQ(Lights(m_spLeaf->m_spEffects), (std::vector<const NiDynamicEffect*>{spOther}));
    // Here the unaffected node is neither the start of the refresh nor the root but an ancestor in
    // between, and the walk must still drop the light there.
    m_spLeaf->RefreshEffects();
    EXPECT_EQ(Lights(m_spLeaf->m_spEffects), (std::vector<const NiDynamicEffect*>{spOther}));
}

TEST_F(NiStatePropagationTest, EveryKindOfTextureEffectStopsAtANodeNamedUnaffected) {
    for (const NiTextureEffect::TextureType eType :
         {NiTextureEffect::PROJECTED_LIGHT, NiTextureEffect::PROJECTED_SHADOW, NiTextureEffect::ENVIRONMENT_MAP,
          NiTextureEffect::FOG_MAP}) {
        SCOPED_TRACE(static_cast<int>(eType));
        NiPointer<NiTextureEffect> spEffect = new NiTextureEffect();
        spEffect->SetTextureType(eType);
        m_spRoot->LinkEffect(spEffect);
        spEffect->AttachUnaffectedNode(m_spNode);
        m_spRoot->RefreshEffects();
        // Shows that the effect was handed down at all; without this, the check on the other leaf
        // would also pass if the effect reached nobody.
        EXPECT_TRUE(Holds(m_spBareLeaf->m_spEffects, spEffect));
        EXPECT_FALSE(Holds(m_spLeaf->m_spEffects, spEffect));
        // Unlinked and refreshed so that the next kind starts from a tree without effects.
        m_spRoot->UnlinkEffect(spEffect);
        m_spRoot->RefreshEffects();
    }
}

TEST_F(NiStatePropagationTest, NodesThatChangeNothingShareTheirParentsEffectState) {
    NiPointer<NiPointLight> spLight = new NiPointLight();
    m_spRoot->LinkEffect(spLight);
    m_spRoot->RefreshEffects();
    EXPECT_EQ(m_spLeaf->m_spEffects, m_spBareLeaf->m_spEffects);
    // The two references are those of the leaves. Neither inner node links or blocks an effect, so
    // both pass on the root's state itself.
    EXPECT_EQ(m_spLeaf->m_spEffects->GetReferenceCount(), 2u);
}

TEST_F(NiStatePropagationTest, ReleasingRendererDataReachesTheMaterialsAndEffectsOfTheWholeSubtree) {
    NiPointer<test_support::RecordingRenderer> spRenderer = new test_support::RecordingRenderer();
    NiPointer<NiMaterialProperty> spRootMaterial = new NiMaterialProperty();
    NiPointer<NiMaterialProperty> spLeafMaterial = new NiMaterialProperty();
    NiPointer<NiPointLight> spLight = new NiPointLight();
    m_spRoot->AttachProperty(spRootMaterial);
    // The alpha property has no entry in the expected lists: of the leaf's two properties, the
    // material alone leads to a call on the renderer.
    m_spLeaf->AttachProperty(new NiAlphaProperty());
    m_spLeaf->AttachProperty(spLeafMaterial);
    m_spNode->LinkEffect(spLight);

    m_spRoot->ReleaseRendererData(spRenderer);
    // An object's own data is dropped before that of its children: the root's material, the light
    // linked at m_spNode, then the leaf's material. The light is no child of any node, so it is
    // reached through the node's effect list.
    EXPECT_EQ(spRenderer->m_kDropped, (std::vector<const void*>{spRootMaterial, spLight, spLeafMaterial}));
    EXPECT_EQ(spRenderer->m_kCalls,
              (std::vector<std::string>{"DropMaterialData", "DropEffectData", "DropMaterialData"}));
}

}  // namespace
