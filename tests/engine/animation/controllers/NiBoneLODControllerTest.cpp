/*
 * Drives a bone level-of-detail controller over small scenes built in memory, over copies of them,
 * and over saved or hand-written stream bytes. A Character registers bones, shapes and per-level
 * skins with one controller and attaches it to the root; a test then calls SetBoneLOD and reads
 * the result from the scene itself: the selective-update flag on bones and shapes, the app-culled
 * flag on shapes, and the skin instance a geometry wears. SetBoneLOD refuses the level already
 * current, so the order of level changes matters in these tests. The stream tests use the
 * fixture's m_kStream, and their hand-written records continue from ControllerHead.
 */
#include "engine/animation/controllers/NiBoneLODController.h"
#include "engine/animation/sequences/NiStringPalette.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/skin/NiSkinInstance.h"

#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using test_support::NifBytes;
using test_support::NifFile;
namespace nif = test_support::nif;

// The one flag bit the controller switches on bones and on shapes alike; the tests also set or
// clear it by hand, to prove that a level change rewrites it.
constexpr std::uint16_t kSelective = NiAVObject::SELECTIVE_UPDATE_MASK;

// Builds the smallest shape that can carry a skin: three vertices and one index triple. Both
// arrays come from new[] and are handed to the shape; no pointer to them is kept here.
NiPointer<NiTriShape> Triangle(const char* pcName) {
    auto* pkVertices = new NiVec3[3]{NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)};
    auto* pusList = new std::uint16_t[3]{0, 1, 2};
    NiPointer<NiTriShape> spShape = new NiTriShape(3, pkVertices, nullptr, nullptr, nullptr, 0, 0, 1, pusList);
    spShape->SetName(pcName);
    return spShape;
}

bool Enabled(const NiAVObject* pkObject) {
    return (pkObject->GetFlags() & kSelective) != 0;
}

// A character with three levels: bone group i holds "bone<i>a" and "bone<i>b"; shape
// "body" has a skin per level, "hat" only at level 0 and "cape" only at level 2.
struct Character {
    // Holds the tree together. The constructor's local pointers to bones and shapes end with their
    // scopes, so the raw pointers in kBones, pkBody, pkHat and pkCape are good only while this
    // root keeps its children.
    NiPointer<NiNode> spRoot = new NiNode();
    std::vector<std::vector<NiNode*>> kBones;
    NiTriShape* pkBody = nullptr;
    NiTriShape* pkHat = nullptr;
    NiTriShape* pkCape = nullptr;
    // [level] for the body, and the hat's and cape's own.
    std::vector<NiPointer<NiSkinInstance>> kBodySkins;
    // Kept apart from the controller's own pair so that a test can check by identity which
    // instance the hat wears.
    NiPointer<NiSkinInstance> spHatSkin;
    NiPointer<NiSkinInstance> spCapeSkin;
    // A raw pointer: the tests reach the controller through it after the constructor has attached
    // it to the root, so it must not be used once the root is gone.
    NiBoneLODController* pkController = new NiBoneLODController();

    // With bBoneGroup1 false, the bones of group 1 are still made and parented but never given to
    // the controller, which leaves a gap between groups 0 and 2. The order of AddChild calls is
    // fixed: bone<i>a is child 2i, bone<i>b is child 2i+1, and body, hat and cape are children 6,
    // 7 and 8. The copy and stream tests find objects by these indices.
    explicit Character(bool bBoneGroup1 = true) {
        spRoot->SetName("root");
        kBones.resize(3);
        for (std::uint32_t i = 0; i < 3; ++i) {
            for (const char* pcSuffix : {"a", "b"}) {
                NiPointer<NiNode> spBone = new NiNode();
                spBone->SetName(("bone" + std::to_string(i) + pcSuffix).c_str());
                spRoot->AddChild(spBone);
                kBones[i].push_back(spBone);
                // Skipping group 1 while group 2 is still added is what makes GetBoneGroup(1)
                // return null instead of an empty group.
                if (i != 1 || bBoneGroup1) pkController->AddBone(i, spBone);
            }
        }
        NiPointer<NiTriShape> spBody = Triangle("body");
        NiPointer<NiTriShape> spHat = Triangle("hat");
        NiPointer<NiTriShape> spCape = Triangle("cape");
        // Shapes are registered separately from skin pairs: this list is how the controller knows
        // a shape it has to hide at a level where no pair names it.
        for (NiTriShape* pkShape : {spBody.Get(), spHat.Get(), spCape.Get()}) {
            spRoot->AddChild(pkShape);
            pkController->AddShape(pkShape);
        }
        pkBody = spBody;
        pkHat = spHat;
        pkCape = spCape;
        // The body's pairs go in before the hat's and the cape's, so the body is at the front of
        // each skin group: group 0 is body, hat; group 1 is body; group 2 is body, cape. Tests
        // index the groups by that order.
        for (std::uint32_t i = 0; i < 3; ++i) {
            kBodySkins.push_back(Skin());
            pkController->AddSkinPair(i, pkBody, kBodySkins[i]);
        }
        spHatSkin = Skin();
        spCapeSkin = Skin();
        pkController->AddSkinPair(0, pkHat, spHatSkin);
        pkController->AddSkinPair(2, pkCape, spCapeSkin);
        // The level count is set on its own and does not follow from the groups added; other tests
        // give it 4 with one group stored, or 0 with three.
        pkController->SetNumberOfBoneLODs(3);
        pkController->AttachTo(spRoot);
    }

    // Bound to this character's root, so that a copy of the character copies it.
    NiPointer<NiSkinInstance> Skin() const {
        // Each call makes a new instance, so comparing pointers is enough to tell which level's
        // skin a shape wears.
        NiPointer<NiSkinInstance> spSkin = new NiSkinInstance();
        spSkin->SetRootParent(spRoot);
        return spSkin;
    }

    // Walks kBones rather than the controller's groups, so bones that were never registered are
    // checked too.
    void ExpectGroups(bool b0, bool b1, bool b2) const {
        const bool abExpected[] = {b0, b1, b2};
        for (std::uint32_t i = 0; i < 3; ++i) {
            for (const NiNode* pkBone : kBones[i]) EXPECT_EQ(Enabled(pkBone), abExpected[i]) << pkBone->GetName();
        }
    }
    void ExpectShown(bool bBody, bool bHat, bool bCape) const {
        EXPECT_EQ(!pkBody->GetAppCulled(), bBody);
        EXPECT_EQ(Enabled(pkBody), bBody);
        EXPECT_EQ(!pkHat->GetAppCulled(), bHat);
        EXPECT_EQ(Enabled(pkHat), bHat);
        EXPECT_EQ(!pkCape->GetAppCulled(), bCape);
        EXPECT_EQ(Enabled(pkCape), bCape);
    }
};

// At level n, bone groups n and up are enabled and the shapes paired in skin group n are shown.
// For level 1, bone0a and bone0b are off and the other four bones on; only the body has a pair in
// group 1, so hat and cape are hidden.
TEST(NiBoneLODControllerTest, ALevelEnablesItsOwnAndLaterBoneGroupsAndShowsItsSkinsWithTheirInstances) {
    struct Case {
        std::int32_t iLOD;
        bool abGroups[3];
        bool abShown[3];  // body, hat, cape
    };
    const Case kCases[] = {
        {1, {false, true, true}, {true, false, false}},
        {0, {true, true, true}, {true, true, false}},
        {2, {false, false, true}, {true, false, true}},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.iLOD);
        // A new character for each case. Its starting level is none of 0, 1 or 2, or the first
        // SetBoneLOD would be refused as a change to the current level.
        Character kCharacter;
        // Every shape starts shown, so the level must hide the ones it does not use.
        ASSERT_TRUE(kCharacter.pkController->SetBoneLOD(kCase.iLOD));
        EXPECT_EQ(kCharacter.pkController->GetBoneLOD(), kCase.iLOD);
        kCharacter.ExpectGroups(kCase.abGroups[0], kCase.abGroups[1], kCase.abGroups[2]);
        kCharacter.ExpectShown(kCase.abShown[0], kCase.abShown[1], kCase.abShown[2]);
        EXPECT_EQ(kCharacter.pkBody->GetSkinInstance(), kCharacter.kBodySkins[kCase.iLOD]);
    }

    // The hat keeps the skin of the level that last showed it.
    Character kCharacter;
    // Level 0 puts on the hat's skin and level 1 then hides the hat. Hiding must not take the skin
    // away, while the body, paired at both levels, changes to its level 1 skin.
    ASSERT_TRUE(kCharacter.pkController->SetBoneLOD(0));
    ASSERT_TRUE(kCharacter.pkController->SetBoneLOD(1));
    EXPECT_EQ(kCharacter.pkHat->GetSkinInstance(), kCharacter.spHatSkin);
    EXPECT_EQ(kCharacter.pkBody->GetSkinInstance(), kCharacter.kBodySkins[1]);
}

// A refused level returns false and must leave the stored level, the bone flags and the shapes as
// level 1 set them.
TEST(NiBoneLODControllerTest, RefusedLevelsChangeNothing) {
    struct Case {
        const char* pcWhat;
        std::uint32_t uiLevels;
        std::int32_t iLOD;
    };
    const Case kCases[] = {
        {"the current level", 3, 1},
        {"one past the last level", 3, 3},
        {"a negative level other than -1", 3, -2},
        {"any level without levels", 0, 0},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcWhat);
        Character kCharacter;
        // Level 1 is applied while the count is still 3. Lowering the count first would get this
        // call refused in the case without levels.
        ASSERT_TRUE(kCharacter.pkController->SetBoneLOD(1));
        // The count changes without touching the current level: with 0 levels, GetBoneLOD still
        // gives 1, and level 0 is refused because it is not below 0.
        kCharacter.pkController->SetNumberOfBoneLODs(kCase.uiLevels);
        EXPECT_FALSE(kCharacter.pkController->SetBoneLOD(kCase.iLOD));
        EXPECT_EQ(kCharacter.pkController->GetBoneLOD(), 1);
        kCharacter.ExpectGroups(false, true, true);
        kCharacter.ExpectShown(true, false, false);
    }
}

// -1 is the one negative level accepted. It first needs another level in force, so that there are
// enabled bones and a shown body to switch off.
TEST(NiBoneLODControllerTest, LevelMinusOneHidesEveryShapeAndDisablesEveryGroup) {
    Character kCharacter;
    ASSERT_TRUE(kCharacter.pkController->SetBoneLOD(1));
    EXPECT_TRUE(kCharacter.pkController->SetBoneLOD(-1));
    EXPECT_EQ(kCharacter.pkController->GetBoneLOD(), -1);
    kCharacter.ExpectGroups(false, false, false);
    kCharacter.ExpectShown(false, false, false);
}

TEST(NiBoneLODControllerTest, AnAbsentGroupAtTheLevelLeavesEveryGroupDisabled) {
    Character kCharacter(false);
    ASSERT_EQ(kCharacter.pkController->GetBoneGroup(1), nullptr);
    // Sets the flag on all six bones by hand, so a cleared flag afterwards can only come from the
    // level change, and a kept one shows a bone that was left alone.
    for (const auto& kGroup : kCharacter.kBones) {
        for (NiNode* pkBone : kGroup) pkBone->SetFlags(static_cast<std::uint16_t>(pkBone->GetFlags() | kSelective));
    }
    // Group 2 is stored and lies after level 1, yet it stays disabled because the group at the
    // level itself is missing. The skins do not depend on this: skin group 1 exists, so the body
    // is still shown.
    ASSERT_TRUE(kCharacter.pkController->SetBoneLOD(1));
    // Group 1's bones are not the controller's: they keep their flag.
    kCharacter.ExpectGroups(false, true, false);
    kCharacter.ExpectShown(true, false, false);
}

// Level 3 passes the range check, since 3 is below 4, though only bone group 0 is stored. The call
// must succeed, treat both missing groups as absent and still disable the bones it has. The
// controller has no target here, so changing level does not need one.
TEST(NiBoneLODControllerTest, AStoredLevelWithoutItsGroupsFindsThemAbsent) {
    NiPointer<NiBoneLODController> spController = new NiBoneLODController();
    NiPointer<NiNode> spBone = new NiNode();
    spController->AddBone(0, spBone);
    spController->SetNumberOfBoneLODs(4);
    // Without the flag set first, the final check could pass even if the level change never
    // reached the bone.
    spBone->SetFlags(static_cast<std::uint16_t>(spBone->GetFlags() | kSelective));
    // Neither bone group 3 nor skin group 3 is stored.
    EXPECT_TRUE(spController->SetBoneLOD(3));
    EXPECT_FALSE(Enabled(spBone));
}

// Time does not drive this controller: AdvanceTo leaves the level and everything it set as they
// were, and only SetBoneLOD changes them.
TEST(NiBoneLODControllerTest, UpdatesChangeNothing) {
    Character kCharacter;
    ASSERT_TRUE(kCharacter.pkController->SetBoneLOD(2));
    EXPECT_TRUE(kCharacter.pkController->HasValidTarget());
    kCharacter.pkController->AdvanceTo(5.0f);
    EXPECT_EQ(kCharacter.pkController->GetBoneLOD(), 2);
    kCharacter.ExpectGroups(false, false, true);
    kCharacter.ExpectShown(true, false, true);
}

TEST(NiBoneLODControllerTest, ACopiedCharactersControllerDrivesTheCopiesOwnBonesShapesAndSkins) {
    Character kCharacter;
    ASSERT_TRUE(kCharacter.pkController->SetBoneLOD(1));
    // Duplicating the root copies the controller along with the tree, so every link in the copy
    // should lead to an object under spCopy.
    NiPointer<NiNode> spCopy = static_cast<NiNode*>(kCharacter.spRoot->Duplicate());
    ASSERT_NE(spCopy, nullptr);
    auto* pkCopy = NiDynamicCast<NiBoneLODController>(spCopy->GetControllers());
    ASSERT_NE(pkCopy, nullptr);
    ASSERT_NE(pkCopy, kCharacter.pkController);
    EXPECT_EQ(pkCopy->GetTarget(), spCopy);
    EXPECT_EQ(pkCopy->GetBoneLOD(), 1);
    EXPECT_EQ(pkCopy->GetNumberOfBoneLODs(), 3u);

    // Children are copied in order: six bones, then body, hat and cape.
    auto CopyOf = [&](const NiAVObject* pkSource) -> NiAVObject* {
        // Matches by position: the source child at index i corresponds to the copy's child i, so
        // bone2b, child 5, maps to child 5 of the copy. An object that is not a direct child gives
        // null.
        for (std::uint32_t i = 0; i < kCharacter.spRoot->GetChildCount(); ++i) {
            if (kCharacter.spRoot->GetAt(i) == pkSource) return spCopy->GetAt(i);
        }
        return nullptr;
    };
    for (std::uint32_t i = 0; i < 3; ++i) {
        const NiBoneLODController::BoneGroup* pkGroup = pkCopy->GetBoneGroup(i);
        ASSERT_NE(pkGroup, nullptr);
        ASSERT_EQ(pkGroup->size(), 2u);
        for (std::uint32_t j = 0; j < 2; ++j) EXPECT_EQ((*pkGroup)[j], CopyOf(kCharacter.kBones[i][j]));
    }
    ASSERT_EQ(pkCopy->GetShapes().size(), 3u);
    EXPECT_EQ(pkCopy->GetShapes()[0], CopyOf(kCharacter.pkBody));
    EXPECT_EQ(pkCopy->GetShapes()[2], CopyOf(kCharacter.pkCape));
    for (std::uint32_t i = 0; i < 3; ++i) {
        const NiBoneLODController::SkinPair& kPair = pkCopy->GetSkinGroup(i)->front();
        EXPECT_EQ(kPair.m_pkGeometry, CopyOf(kCharacter.pkBody));
        ASSERT_NE(kPair.m_spSkinInstance, nullptr);
        // The skins are copied, not shared. Since each source skin has the source root as its root
        // parent, the copied one must point at the copied root instead.
        EXPECT_NE(kPair.m_spSkinInstance, kCharacter.kBodySkins[i]);
        EXPECT_EQ(kPair.m_spSkinInstance->GetRootParent(), spCopy);
    }
    // The copy's level is applied to the copy: its body wears the copy's level-1 skin.
    auto* pkBodyCopy = static_cast<NiGeometry*>(CopyOf(kCharacter.pkBody));
    EXPECT_EQ(pkBodyCopy->GetSkinInstance(), pkCopy->GetSkinGroup(1)->front().m_spSkinInstance);
    EXPECT_EQ(kCharacter.pkBody->GetSkinInstance(), kCharacter.kBodySkins[1]);
    // Moving the copy to level 2 shows its cape while the source, still at level 1, keeps its own
    // hidden, so the two share no state.
    EXPECT_TRUE(pkCopy->SetBoneLOD(2));
    EXPECT_TRUE(Enabled(CopyOf(kCharacter.pkCape)));
    EXPECT_TRUE(kCharacter.pkCape->GetAppCulled());
}

// Adds nothing to its base. It has its own name because Google Test does not let TEST and TEST_F
// tests share one suite.
class NiBoneLODControllerStreamTest : public test_support::EngineStreamTest {};

TEST_F(NiBoneLODControllerStreamTest, ACharacterSavedAtLevelZeroLoadsWithLevelZeroApplied) {
    Character kCharacter;
    ASSERT_TRUE(kCharacter.pkController->SetBoneLOD(0));
    // The saved flags say nothing: the level itself must be applied on load.
    for (std::uint32_t i = 0; i < kCharacter.spRoot->GetChildCount(); ++i) {
        // Puts all nine children in the state opposite to shown and enabled before saving. After
        // loading, bones, body and hat can be right only if level 0 was applied again.
        NiAVObject* pkChild = kCharacter.spRoot->GetAt(i);
        pkChild->SetFlags(static_cast<std::uint16_t>(pkChild->GetFlags() & ~kSelective));
        pkChild->SetAppCulled(true);
    }
    const std::string kBytes = test_support::SaveToBytes(kCharacter.spRoot);
    auto* pkRoot = LoadTop<NiNode>(kBytes);
    ASSERT_NE(pkRoot, nullptr) << m_kStream.GetErrorText();
    auto* pkLoaded = NiDynamicCast<NiBoneLODController>(pkRoot->GetControllers());
    ASSERT_NE(pkLoaded, nullptr);
    EXPECT_EQ(pkLoaded->GetBoneLOD(), 0);
    EXPECT_EQ(pkLoaded->GetNumberOfBoneLODs(), 3u);
    // At level 0 every bone group is enabled, so all of children 0 to 5 must carry the flag.
    for (std::uint32_t i = 0; i < 6; ++i) EXPECT_TRUE(Enabled(pkRoot->GetAt(i))) << i;
    auto* pkBody = static_cast<NiGeometry*>(pkRoot->GetAt(6));
    auto* pkHat = static_cast<NiGeometry*>(pkRoot->GetAt(7));
    auto* pkCape = static_cast<NiGeometry*>(pkRoot->GetAt(8));
    EXPECT_FALSE(pkBody->GetAppCulled());
    EXPECT_FALSE(pkHat->GetAppCulled());
    EXPECT_TRUE(pkCape->GetAppCulled());

    // Links come back in their order: bones, each pair's shape and skin, then the shapes.
    const NiBoneLODController::BoneGroup* pkGroup = pkLoaded->GetBoneGroup(2);
    ASSERT_NE(pkGroup, nullptr);
    // Child 5 is bone2b, the second bone added to group 2.
    EXPECT_EQ((*pkGroup)[1], pkRoot->GetAt(5));
    const NiBoneLODController::SkinGroup* pkSkins = pkLoaded->GetSkinGroup(0);
    ASSERT_NE(pkSkins, nullptr);
    ASSERT_EQ(pkSkins->size(), 2u);
    EXPECT_EQ((*pkSkins)[0].m_pkGeometry, pkBody);
    EXPECT_EQ((*pkSkins)[1].m_pkGeometry, pkHat);
    EXPECT_EQ(pkBody->GetSkinInstance(), (*pkSkins)[0].m_spSkinInstance);
    EXPECT_EQ(pkHat->GetSkinInstance(), (*pkSkins)[1].m_spSkinInstance);
    EXPECT_EQ(pkLoaded->GetSkinGroup(2)->back().m_pkGeometry, pkCape);
    EXPECT_EQ(pkLoaded->GetShapes(), (std::vector<NiGeometry*>{pkBody, pkHat, pkCape}));
    // With the source's flags set by its level again, the two compare equal.
    ASSERT_TRUE(kCharacter.pkController->SetBoneLOD(-1));
    // The source is still at level 0, although its flags were changed by hand, and would refuse
    // level 0 as current. Going to -1 first makes this call accepted, and it then writes the flags
    // anew.
    ASSERT_TRUE(kCharacter.pkController->SetBoneLOD(0));
    EXPECT_TRUE(pkLoaded->EqualsObject(kCharacter.pkController));
}

TEST_F(NiBoneLODControllerStreamTest, EqualityWeighsLevelsGroupsAndTheirMembers) {
    Character kBase;
    ASSERT_TRUE(kBase.pkController->SetBoneLOD(1));
    EXPECT_TRUE(kBase.pkController->EqualsObject(kBase.pkController));
    {
        Character kOther;
        // Both characters need the same level before anything else can be compared: the level
        // takes part in equality, as the step to level 2 shows.
        ASSERT_TRUE(kOther.pkController->SetBoneLOD(1));
        EXPECT_TRUE(kBase.pkController->EqualsObject(kOther.pkController));
        ASSERT_TRUE(kOther.pkController->SetBoneLOD(2));
        EXPECT_FALSE(kBase.pkController->EqualsObject(kOther.pkController));
    }
    {
        // Only the registration differs here: both trees hold the same six bones, but this
        // controller has no group 1.
        Character kOther(false);
        ASSERT_TRUE(kOther.pkController->SetBoneLOD(1));
        EXPECT_FALSE(kBase.pkController->EqualsObject(kOther.pkController));
    }
    {
        Character kOther;
        ASSERT_TRUE(kOther.pkController->SetBoneLOD(1));
        // The extra shape is not added to the tree, so the difference lies in the controller's
        // list alone, four shapes against three.
        kOther.pkController->AddShape(Triangle("extra"));
        EXPECT_FALSE(kBase.pkController->EqualsObject(kOther.pkController));
    }
    {
        Character kOther;
        ASSERT_TRUE(kOther.pkController->SetBoneLOD(1));
        // Group sizes and order stay equal; only the name of one member differs, so members must
        // be compared by content and not just counted.
        kOther.kBones[2][1]->SetName("renamed");
        EXPECT_FALSE(kBase.pkController->EqualsObject(kOther.pkController));
    }
    // A bone that is the character's root compares through the root's own controller
    // without recursing.
    kBase.pkController->AddBone(0, kBase.spRoot);
    Character kOther;
    ASSERT_TRUE(kOther.pkController->SetBoneLOD(1));
    // This closes the same loop as in kBase, from root to controller to bone and back to root. It
    // is added after the level is set in both, so both roots have been through the same steps.
    kOther.pkController->AddBone(0, kOther.spRoot);
    EXPECT_TRUE(kBase.spRoot->EqualsObject(kOther.spRoot));

    NiDescription kLines;
    kBase.pkController->DescribeFields(kLines);
    std::vector<std::string> kTexts;
    // The texts are copied into strings because NiFreeDescription releases the lines before the
    // searches below run.
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    EXPECT_NE(std::find(kTexts.begin(), kTexts.end(), "m_iLOD = 1"), kTexts.end());
    EXPECT_NE(std::find(kTexts.begin(), kTexts.end(), "m_uiNumLODs = 3"), kTexts.end());
}

TEST(NiBoneLODControllerTest, ARootThatIsItsOwnBoneDiffersFromOneWhoseBoneHasOtherBones) {
    // The first root is its own bone. The second's bone is an outside node whose own
    // controller names a third node that differs: only comparing the first root's
    // controller with the outside node's tells them apart.
    const auto WithBone = [](NiNode* pkNode, NiAVObject* pkBone) {
        auto* pkController = new NiBoneLODController();
        // A null pkBone stands for the node itself, which makes the node's controller point back
        // at it.
        pkController->AddBone(0, pkBone ? pkBone : pkNode);
        pkController->AttachTo(pkNode);
    };
    NiPointer<NiNode> spOwn = new NiNode();
    WithBone(spOwn, nullptr);

    NiPointer<NiNode> spThird = new NiNode();
    // Gives the third node a difference of its own; it also has no controller, unlike spOwn.
    spThird->SetScale(3.0f);
    NiPointer<NiNode> spOutside = new NiNode();
    WithBone(spOutside, spThird);
    NiPointer<NiNode> spOther = new NiNode();
    WithBone(spOther, spOutside);

    // The difference lies two steps down: spOwn is paired with spOther, then as a bone with
    // spOutside, then with spThird. A guard against recursion that stopped as soon as it met spOwn
    // again would call them equal. The reverse comparison is checked because the loop is then on
    // the other side.
    EXPECT_FALSE(spOwn->EqualsObject(spOther));
    EXPECT_FALSE(spOther->EqualsObject(spOwn));
}

// A controller alone in a file: no next controller, no target, then its own fields.
NifBytes& ControllerHead(NifFile& kFile, std::int32_t iLOD, std::uint32_t uiLevels) {
    // The level is written before the level count. The returned reference is still inside record
    // 0, so the caller goes on with the bone groups, the skin groups and the shapes, each list led
    // by its count.
    return kFile.Begin(0).U32(nif::NONE).U16(0x000C).F32(1.0f).F32(0.0f).F32(0.0f).F32(1.0f).U32(nif::NONE).I32(iLOD).U32(
        uiLevels);
}

// Each body lists the words after the level count. In {0, 1, 1, 1, N, 0} there are no bone groups,
// one skin group with one pair, geometry link 1, no skin, and no shapes. The large counts all
// claim at least 0x40000000 bytes: 0x10000000 entries of 4 bytes, or 0x08000000 pairs of two
// 4-byte links.
TEST_F(NiBoneLODControllerStreamTest, CountsBeyondTheFileAndLinksToOtherClassesAreLoadErrors) {
    struct Case {
        const char* pcWhat;
        std::vector<std::uint32_t> kBody;
    };
    const std::uint32_t N = nif::NONE;
    const Case kCases[] = {
        {"bone group count", {0x10000000}},
        {"bone count", {1, 0x10000000}},
        {"pair count", {0, 1, 0x08000000}},
        {"shape count", {0, 0, 0x10000000}},
        {"bone of another class", {1, 1, 1, 0, 0}},
        {"pair geometry of another class", {0, 1, 1, 1, N, 0}},
        {"skin instance of another class", {0, 1, 1, N, 1, 0}},
        {"shape of another class", {0, 0, 1, 1}},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcWhat);
        NifFile kFile(nif::V20_0_0_4, {"NiBoneLODController", "NiStringPalette"});
        NifBytes& kBytes = ControllerHead(kFile, 0, 1);
        for (std::uint32_t uiValue : kCase.kBody) kBytes.U32(uiValue);
        // Record 1 is a string palette, so link 1 leads to an object that exists but is no bone,
        // geometry or skin instance. The error then comes from its class and not from a link out
        // of range.
        kFile.Begin(1).U32(0).U32(0);
        EXPECT_FALSE(Load(kFile.End()));
        EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
    }
}

TEST_F(NiBoneLODControllerStreamTest, EmptyGroupsReadFromAFileArePresent) {
    // Two levels and two stored bone groups without bones; no skins, no shapes.
    NifFile kFile(nif::V20_0_0_4, {"NiBoneLODController"});
    // After the level count come two bone groups, a bone count of 0 for each, then no skin groups
    // and no shapes.
    ControllerHead(kFile, -1, 2).U32(2).U32(0).U32(0).U32(0).U32(0);
    auto* pkController = LoadTop<NiBoneLODController>(kFile.End());
    ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkController->GetBoneLOD(), -1);
    ASSERT_EQ(pkController->GetBoneGroupCount(), 2u);
    // A group stored with no bones is present and empty, unlike one skipped by AddBone, which is
    // null. The difference matters because a missing group at the level disables the later ones.
    ASSERT_NE(pkController->GetBoneGroup(0), nullptr);
    EXPECT_TRUE(pkController->GetBoneGroup(0)->empty());
    EXPECT_EQ(pkController->GetSkinGroupCount(), 0u);
    EXPECT_TRUE(pkController->SetBoneLOD(1));
}

}  // namespace
