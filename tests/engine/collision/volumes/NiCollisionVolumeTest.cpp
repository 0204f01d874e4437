/*
 * Exercises the volume kinds in memory, without a stream: their defaults, the update of a world
 * volume from a model volume, equality, cloning and copying, a union's ownership of its children,
 * the descriptive text and the box's feature normals. The helpers return plain pointers that the
 * caller must put in a VolumePtr or hand to a union, which then owns them. Expected results are
 * mostly built as volumes of their own and compared with Equals, so the tests of Equals support
 * the others. Inputs are mostly chosen so that float results come out exact.
 */
#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiCapsuleVolume.h"
#include "engine/collision/volumes/NiHalfSpaceVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"
#include "engine/collision/volumes/NiUnionVolume.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/object/NiDescribe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using VolumePtr = std::unique_ptr<NiCollisionVolume>;

// NaN is unequal to itself, which the equality cases use to show that values are compared as
// floats, not as bytes.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A quarter turn about z with exact entries: x goes to y, y to -x.
const NiMat33 kQuarterTurnZ(0, -1, 0, 1, 0, 0, 0, 0, 1);
// Takes a point p to 2 x (turned p) + (1, 2, 3), so (1, 0, 0) goes to (0, 2, 0) and then to (1, 4,
// 3). It must stay below kQuarterTurnZ, since objects of one file are initialised in the order
// they are written.
const NiXform kMove(kQuarterTurnZ, NiVec3(1, 2, 3), 2.0f);

NiBoxVolume* MakeBox() {
    // Centre (1, 0, 0) and three different extents, so a mixed-up axis or a missed translation
    // changes the result.
    return new NiBoxVolume(NiOrientedBox(NiVec3(1, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 0, 1), 1, 2, 3));
}

NiUnionVolume* MakeUnion(std::initializer_list<NiCollisionVolume*> kChildren) {
    auto* pkUnion = new NiUnionVolume();
    // Ownership of each child passes to the union, so a pointer from the list must not be deleted
    // or given to a second union.
    for (NiCollisionVolume* pkChild : kChildren) pkUnion->AddChild(pkChild);
    return pkUnion;
}

std::vector<std::string> Describe(const NiCollisionVolume& kVolume, const char* pcLabel) {
    NiDescription kLines;
    kVolume.Describe(pcLabel, kLines);
    std::vector<std::string> kTexts;
    // The lines are copied into strings first, because NiFreeDescription releases them before the
    // function returns.
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    return kTexts;
}

TEST(NiCollisionVolume, EachKindStartsWithItsDefaults) {
    const NiSphereVolume kSphere;
    // Kinds are checked as plain numbers because records in a file begin with them. 3 is not among
    // them: an old record of that kind is read as a sphere, kind 0.
    EXPECT_EQ(kSphere.GetKind(), 0);
    EXPECT_EQ(kSphere.GetCenter(), NiVec3(0, 0, 0));
    EXPECT_EQ(kSphere.GetRadius(), 1.0f);

    const NiBoxVolume kBox;
    EXPECT_EQ(kBox.GetKind(), 1);
    EXPECT_TRUE(kBox.GetBox().Equals(
        NiOrientedBox(NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 0, 1), 1, 1, 1)));

    // Extent equal to the radius: a segment of length 0, a sphere.
    const NiCapsuleVolume kCapsule;
    EXPECT_EQ(kCapsule.GetKind(), 2);
    EXPECT_EQ(kCapsule.GetCenter(), NiVec3(0, 0, 0));
    EXPECT_EQ(kCapsule.GetAxis(), NiVec3(1, 0, 0));
    EXPECT_EQ(kCapsule.GetExtent(), 1.0f);
    EXPECT_EQ(kCapsule.GetRadius(), 1.0f);
    EXPECT_EQ(kCapsule.GetSegment().m_kOrigin, NiVec3(0, 0, 0));
    EXPECT_EQ(kCapsule.GetSegment().m_kDirection, NiVec3(0, 0, 0));

    const NiUnionVolume kUnion;
    EXPECT_EQ(kUnion.GetKind(), 4);
    EXPECT_EQ(kUnion.GetChildCount(), 0u);
    EXPECT_EQ(kUnion.GetHitChild(), 0);

    const NiHalfSpaceVolume kHalfSpace;
    EXPECT_EQ(kHalfSpace.GetKind(), 5);
    EXPECT_EQ(kHalfSpace.GetPlane().m_kNormal, NiVec3(0, 1, 0));
    EXPECT_EQ(kHalfSpace.GetPlane().m_fConstant, 0.0f);
    EXPECT_EQ(kHalfSpace.GetPoint(), NiVec3(0, 0, 0));

    // The hit child can be asked of a volume that has no children as well, and is 0 there.
    EXPECT_EQ(kSphere.GetHitChild(), 0);
    EXPECT_EQ(kHalfSpace.GetHitChild(), 0);
}

TEST(NiCapsuleVolume, TheSegmentRunsBetweenTheCapCentres) {
    const NiCapsuleVolume kCapsule(NiVec3(0, 0, 0), NiVec3(0, 0, 1), 3, 1);
    // The caps' centres lie extent less radius, 3 - 1 = 2, from the centre along the axis. The
    // segment starts at the lower one, and its direction is the whole way to the other, 2 x 2 = 4,
    // not a unit vector.
    EXPECT_EQ(kCapsule.GetSegment().m_kOrigin, NiVec3(0, 0, -2));
    EXPECT_EQ(kCapsule.GetSegment().m_kDirection, NiVec3(0, 0, 4));

    // With extent equal to radius both cap centres fall on the centre, so the direction is zero
    // and the shape is a sphere.
    const NiCapsuleVolume kRound(NiVec3(5, 6, 7), NiVec3(0, 1, 0), 2, 2);
    EXPECT_EQ(kRound.GetSegment().m_kOrigin, NiVec3(5, 6, 7));
    EXPECT_EQ(kRound.GetSegment().m_kDirection, NiVec3(0, 0, 0));
}

TEST(NiHalfSpaceVolume, APointAndANormalGiveAUnitNormalAndTheConstantThroughThePoint) {
    const NiHalfSpaceVolume kHalfSpace(NiVec3(0, 5, 0), NiVec3(0, 2, 0));
    EXPECT_EQ(kHalfSpace.GetPlane().m_kNormal, NiVec3(0, 1, 0));
    // The constant is taken with the unit normal: (0, 1, 0) . (0, 5, 0) = 5. With the normal as
    // given it would be 10.
    EXPECT_EQ(kHalfSpace.GetPlane().m_fConstant, 5.0f);
    EXPECT_EQ(kHalfSpace.GetPoint(), NiVec3(0, 5, 0));
}

TEST(NiHalfSpaceVolume, ANormalWithoutLengthGivesAZeroNormalAndNoInfinity) {
    NiHalfSpaceVolume kHalfSpace;
    // A length of 1e-7 counts as none. Dividing by it would blow up the plane, so the normal
    // becomes zero and the constant stays 3.
    kHalfSpace.SetPlane(NiVec3(0, 1e-7f, 0), 3.0f);
    EXPECT_EQ(kHalfSpace.GetPlane().m_kNormal, NiVec3(0, 0, 0));
    EXPECT_EQ(kHalfSpace.GetPlane().m_fConstant, 3.0f);
}

TEST(NiCollisionVolumeWorld, EachKindMovesByRotationScaleAndTranslation) {
    NiSphereVolume kSphere;
    // The object called on is the world volume and the argument is the model. The centre goes to 3
    // x (1, 0, 0) + (0, 2, 0) = (3, 2, 0) and the radius to 3 x 1.
    kSphere.UpdateWorld(NiSphereVolume(NiVec3(1, 0, 0), 1), NiXform(NiMat33::IDENTITY, NiVec3(0, 2, 0), 3));
    EXPECT_EQ(kSphere.GetCenter(), NiVec3(3, 2, 0));
    EXPECT_EQ(kSphere.GetRadius(), 3.0f);

    NiBoxVolume kBox;
    // Scale goes into the centre and the extents (1, 2, 3 become 2, 4, 6), while the axes are only
    // turned and keep their length. The temporary VolumePtr lives until the end of this statement,
    // long enough for the call.
    kBox.UpdateWorld(*VolumePtr(MakeBox()), kMove);
    EXPECT_TRUE(kBox.GetBox().Equals(
        NiOrientedBox(NiVec3(1, 4, 3), NiVec3(0, 1, 0), NiVec3(-1, 0, 0), NiVec3(0, 0, 1), 2, 4, 6)));

    NiCapsuleVolume kCapsule;
    kCapsule.UpdateWorld(NiCapsuleVolume(NiVec3(1, 0, 0), NiVec3(1, 0, 0), 3, 1), kMove);
    EXPECT_EQ(kCapsule.GetCenter(), NiVec3(1, 4, 3));
    EXPECT_EQ(kCapsule.GetAxis(), NiVec3(0, 1, 0));
    EXPECT_EQ(kCapsule.GetExtent(), 6.0f);
    EXPECT_EQ(kCapsule.GetRadius(), 2.0f);
    // The segment has to be worked out again from the moved values: extent less radius is 6 - 2 =
    // 4, so it starts at y = 4 - 4 = 0 and runs 8 along y.
    EXPECT_EQ(kCapsule.GetSegment().m_kOrigin, NiVec3(1, 0, 3));
    EXPECT_EQ(kCapsule.GetSegment().m_kDirection, NiVec3(0, 8, 0));

    // Constant = new normal . T + s constant = 2 + 2 x 2; the world volume keeps its point.
    NiHalfSpaceVolume kHalfSpace;
    // A point that is neither the default nor the model's, so any write to it would show.
    kHalfSpace.SetPoint(NiVec3(9, 9, 9));
    kHalfSpace.UpdateWorld(NiHalfSpaceVolume(NiVec3(2, 0, 0), NiVec3(1, 0, 0)), kMove);
    EXPECT_EQ(kHalfSpace.GetPlane().m_kNormal, NiVec3(0, 1, 0));
    EXPECT_EQ(kHalfSpace.GetPlane().m_fConstant, 6.0f);
    EXPECT_EQ(kHalfSpace.GetPoint(), NiVec3(9, 9, 9));
}

TEST(NiCollisionVolumeWorld, AUnionMovesEachChildFromTheModelsChildOfTheSamePlace) {
    const VolumePtr pkModel(MakeUnion({new NiSphereVolume(NiVec3(1, 0, 0), 1), MakeBox()}));
    // CreateDefault gives a union with the same kinds of children in the same places, which the
    // update needs to pair them by index.
    const VolumePtr pkWorld(pkModel->CreateDefault());
    pkWorld->UpdateWorld(*pkModel, kMove);

    // The expected children are moved one by one with the same transform; the test above has
    // already checked those single moves against numbers.
    NiSphereVolume kSphere;
    kSphere.UpdateWorld(*static_cast<NiUnionVolume&>(*pkModel).GetChild(0), kMove);
    NiBoxVolume kBox;
    kBox.UpdateWorld(*static_cast<NiUnionVolume&>(*pkModel).GetChild(1), kMove);
    const auto& kWorld = static_cast<const NiUnionVolume&>(*pkWorld);
    ASSERT_EQ(kWorld.GetChildCount(), 2u);
    EXPECT_TRUE(kWorld.GetChild(0)->Equals(kSphere));
    EXPECT_TRUE(kWorld.GetChild(1)->Equals(kBox));
}

TEST(NiCollisionVolumeWorld, UnionsOfDifferentShapeUpdateOnlyTheChildrenBothHold) {
    const VolumePtr pkModel(MakeUnion({new NiSphereVolume(NiVec3(1, 0, 0), 1), MakeBox()}));
    const NiXform kScale(NiMat33::IDENTITY, NiVec3::ZERO, 2.0f);

    const VolumePtr pkShort(MakeUnion({new NiSphereVolume()}));
    pkShort->UpdateWorld(*pkModel, kScale);
    // Equals also compares the child count, so this shows that the model's box was not added to
    // the shorter union.
    EXPECT_TRUE(pkShort->Equals(*VolumePtr(MakeUnion({new NiSphereVolume(NiVec3(2, 0, 0), 2)}))));

    const VolumePtr pkLong(MakeUnion({new NiSphereVolume(), new NiBoxVolume(), new NiSphereVolume(NiVec3(5, 5, 5), 5)}));
    pkLong->UpdateWorld(*pkModel, kScale);
    const auto& kLong = static_cast<const NiUnionVolume&>(*pkLong);
    EXPECT_TRUE(kLong.GetChild(0)->Equals(NiSphereVolume(NiVec3(2, 0, 0), 2)));
    // Shows only that the box has changed from its default; the sphere after it has no partner in
    // the model and keeps its values.
    EXPECT_FALSE(kLong.GetChild(1)->Equals(NiBoxVolume()));
    EXPECT_TRUE(kLong.GetChild(2)->Equals(NiSphereVolume(NiVec3(5, 5, 5), 5)));
}

TEST(NiCollisionVolumeWorld, AModelOfAnotherKindChangesNothing) {
    NiSphereVolume kSphere(NiVec3(1, 2, 3), 4);
    kSphere.UpdateWorld(*VolumePtr(MakeBox()), kMove);
    EXPECT_TRUE(kSphere.Equals(NiSphereVolume(NiVec3(1, 2, 3), 4)));
    NiUnionVolume kUnion;
    // A union does not take in a model that is no union, so it stays empty.
    kUnion.UpdateWorld(kSphere, kMove);
    EXPECT_EQ(kUnion.GetChildCount(), 0u);
}

// Holds makers instead of volumes, so that each call gives a new object with one owner and unionOf
// can use the same makers for its children.
struct EqualityCase {
    const char* m_pcName;
    std::function<NiCollisionVolume*()> m_makeA;
    std::function<NiCollisionVolume*()> m_makeB;
    bool m_bEqual;
};

TEST(NiCollisionVolumeEquals, ComparesTheValuesEachKindDefinesExactly) {
    const auto sphere = [](float fX, float fRadius) {
        return [=] { return static_cast<NiCollisionVolume*>(new NiSphereVolume(NiVec3(fX, 0, 0), fRadius)); };
    };
    const auto box = [](float fAxisX) {
        return [=] {
            return static_cast<NiCollisionVolume*>(new NiBoxVolume(
                NiOrientedBox(NiVec3(1, 2, 3), NiVec3(fAxisX, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 0, 1), 1, 2, 3)));
        };
    };
    // The inner lambda captures by value, which copies the vectors behind these references. The
    // temporaries passed in a table row are gone by the time the maker is called.
    const auto halfSpace = [](const NiVec3& kPoint, const NiVec3& kNormal) {
        return [=] { return static_cast<NiCollisionVolume*>(new NiHalfSpaceVolume(kPoint, kNormal)); };
    };
    const auto unionOf = [](std::vector<std::function<NiCollisionVolume*()>> kChildren) {
        return [=] {
            auto* pkUnion = new NiUnionVolume();
            for (const auto& makeChild : kChildren) pkUnion->AddChild(makeChild());
            return static_cast<NiCollisionVolume*>(pkUnion);
        };
    };
    // In "capsule radius" the segments are the same, as 3.5 - 1.5 and 3 - 1 are both 2, so the
    // radius alone must tell them apart. In "half-space point ignored" both planes come out as
    // normal (0, 1, 0) and constant 5. A default capsule has the shape of the unit sphere, and a
    // union of one sphere covers the same space as the sphere, yet a different kind is never
    // equal.
    const EqualityCase akCases[] = {
        {"same sphere", sphere(1, 2), sphere(1, 2), true},
        {"other radius", sphere(1, 2), sphere(1, 2.5f), false},
        {"other centre", sphere(1, 2), sphere(-1, 2), false},
        {"NaN radius", sphere(1, kNaN), sphere(1, kNaN), false},
        {"same box", box(1), box(1), true},
        {"box axis sign", box(1), box(-1), false},
        // Different centre, axis and extent, but one segment (0, 0, -2) + (0, 0, 4) and radius.
        {"capsules by segment",
         [] { return new NiCapsuleVolume(NiVec3(0, 0, 0), NiVec3(0, 0, 1), 3, 1); },
         [] { return new NiCapsuleVolume(NiVec3(0, 0, 0), NiVec3(0, 0, 2), 2, 1); }, true},
        {"capsule radius",
         [] { return new NiCapsuleVolume(NiVec3(0, 0, 0), NiVec3(0, 0, 1), 3, 1); },
         [] { return new NiCapsuleVolume(NiVec3(0, 0, 0), NiVec3(0, 0, 1), 3.5f, 1.5f); }, false},
        {"half-space point ignored", halfSpace(NiVec3(0, 5, 0), NiVec3(0, 2, 0)),
         halfSpace(NiVec3(3, 5, -4), NiVec3(0, 1, 0)), true},
        {"half-space constant", halfSpace(NiVec3(0, 5, 0), NiVec3(0, 1, 0)),
         halfSpace(NiVec3(0, 4, 0), NiVec3(0, 1, 0)), false},
        {"union in order", unionOf({sphere(1, 1), sphere(2, 1)}), unionOf({sphere(1, 1), sphere(2, 1)}), true},
        {"union out of order", unionOf({sphere(1, 1), sphere(2, 1)}), unionOf({sphere(2, 1), sphere(1, 1)}),
         false},
        {"union count", unionOf({sphere(1, 1), sphere(2, 1)}), unionOf({sphere(1, 1)}), false},
        {"empty unions", unionOf({}), unionOf({}), true},
        {"sphere and capsule alike", sphere(0, 1), [] { return new NiCapsuleVolume(); }, false},
        {"sphere and its union", sphere(0, 1), unionOf({sphere(0, 1)}), false},
    };
    for (const EqualityCase& kCase : akCases) {
        const VolumePtr pkA(kCase.m_makeA());
        const VolumePtr pkB(kCase.m_makeB());
        EXPECT_EQ(pkA->Equals(*pkB), kCase.m_bEqual) << kCase.m_pcName;
        // Equality must hold both ways round, since each side's own kind decides how it compares.
        EXPECT_EQ(pkB->Equals(*pkA), kCase.m_bEqual) << kCase.m_pcName;
        EXPECT_EQ(pkA->NotEquals(*pkB), !kCase.m_bEqual) << kCase.m_pcName;
    }
}

// One volume of each kind with values other than the defaults.
std::vector<VolumePtr> OneOfEachKind() {
    std::vector<VolumePtr> kVolumes;
    kVolumes.emplace_back(new NiSphereVolume(NiVec3(1, 2, 3), 4));
    kVolumes.emplace_back(MakeBox());
    kVolumes.emplace_back(new NiCapsuleVolume(NiVec3(1, 0, 0), NiVec3(0, 1, 0), 3, 1));
    kVolumes.emplace_back(MakeUnion({new NiSphereVolume(NiVec3(1, 0, 0), 2), MakeBox()}));
    // The constructor makes this normal (0, 1, 0) with constant 5. Clones and copies normalise the
    // plane again, which leaves a unit normal as it is, so they can equal the source exactly.
    kVolumes.emplace_back(new NiHalfSpaceVolume(NiVec3(0, 5, 0), NiVec3(0, 2, 0)));
    return kVolumes;
}

TEST(NiCollisionVolumeCopy, ClonesAndCopiesOfEachKindEqualTheSource) {
    for (const VolumePtr& pkSource : OneOfEachKind()) {
        const VolumePtr pkClone(pkSource->Clone());
        EXPECT_EQ(pkClone->GetKind(), pkSource->GetKind());
        EXPECT_TRUE(pkClone->Equals(*pkSource)) << "kind " << pkSource->GetKind();
        // CopyFrom does nothing between different kinds, so the target has to start as the
        // source's kind; CreateDefault gives that without naming the class.
        const VolumePtr pkCopy(pkSource->CreateDefault());
        EXPECT_EQ(pkCopy->GetKind(), pkSource->GetKind());
        pkCopy->CopyFrom(*pkSource);
        EXPECT_TRUE(pkCopy->Equals(*pkSource)) << "kind " << pkSource->GetKind();
    }
}

TEST(NiCollisionVolumeCopy, CopyingFromAnotherKindChangesNothing) {
    const std::vector<VolumePtr> kSources = OneOfEachKind();
    for (const VolumePtr& pkTarget : OneOfEachKind()) {
        // The copy taken beforehand is what the target must still equal after each of the other
        // four kinds has been tried on it.
        const VolumePtr pkBefore(pkTarget->Clone());
        for (const VolumePtr& pkSource : kSources) {
            if (pkSource->GetKind() == pkTarget->GetKind()) continue;
            pkTarget->CopyFrom(*pkSource);
            EXPECT_TRUE(pkTarget->Equals(*pkBefore)) << pkTarget->GetKind() << " from " << pkSource->GetKind();
        }
    }
}

TEST(NiUnionVolume, ACloneHoldsClonesOfEveryChildInOrderAndStartsAtHitChildZero) {
    NiUnionVolume kUnion;
    kUnion.AddChild(new NiSphereVolume(NiVec3(1, 0, 0), 1));
    kUnion.AddChild(new NiSphereVolume(NiVec3(2, 0, 0), 1));
    kUnion.AddChild(MakeBox());
    // Set to something other than 0, so that a clone which took it over would be noticed.
    kUnion.SetHitChild(2);

    const VolumePtr pkClone(kUnion.Clone());
    const auto& kClone = static_cast<const NiUnionVolume&>(*pkClone);
    ASSERT_EQ(kClone.GetChildCount(), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Different pointers but equal values: the clone has children of its own, and each union
        // can delete its children without touching the other's.
        EXPECT_NE(kClone.GetChild(i), kUnion.GetChild(i));
        EXPECT_TRUE(kClone.GetChild(i)->Equals(*kUnion.GetChild(i))) << i;
    }
    EXPECT_EQ(kClone.GetHitChild(), 0);
}

TEST(NiUnionVolume, DefaultsFollowTheChildrensKindsAndCopiesKeepTheHitChild) {
    const VolumePtr pkSource(MakeUnion({MakeBox(), new NiSphereVolume(NiVec3(1, 0, 0), 2)}));
    const VolumePtr pkDefault(pkSource->CreateDefault());
    // The default keeps the number, order and kinds of the children but none of their values.
    EXPECT_TRUE(pkDefault->Equals(*VolumePtr(MakeUnion({new NiBoxVolume(), new NiSphereVolume()}))));

    NiUnionVolume kTarget;
    kTarget.AddChild(new NiHalfSpaceVolume());
    // The source's hit child is 0, so the 1 expected below can only be the target's own.
    kTarget.SetHitChild(1);
    kTarget.CopyFrom(*pkSource);
    EXPECT_TRUE(kTarget.Equals(*pkSource));
    // The half-space has been replaced by copies of the source's children, not by the same
    // objects, which two unions would both delete.
    EXPECT_NE(kTarget.GetChild(0), static_cast<const NiUnionVolume&>(*pkSource).GetChild(0));
    EXPECT_EQ(kTarget.GetHitChild(), 1);
}

TEST(NiUnionVolume, CopyingFromItsOwnChildLeavesACopyOfThatChild) {
    NiUnionVolume kUnion;
    NiUnionVolume* pkInner = MakeUnion({new NiSphereVolume(NiVec3(3, 0, 0), 1)});
    kUnion.AddChild(pkInner);
    kUnion.AddChild(MakeBox());
    // The source belongs to the union that is being overwritten, so its children must be copied
    // before the old ones are let go. After this call pkInner must not be used.
    kUnion.CopyFrom(*pkInner);
    EXPECT_TRUE(kUnion.Equals(*VolumePtr(MakeUnion({new NiSphereVolume(NiVec3(3, 0, 0), 1)}))));
}

TEST(NiUnionVolume, AChildItAlreadyOwnsAddedAgainStaysOnceInItsPlace) {
    // Given again right away and after another child: each time it must stay listed once,
    // or the union would delete it twice when it goes.
    NiUnionVolume kUnion;
    auto* pkSphere = new NiSphereVolume(NiVec3(1, 0, 0), 1);
    NiBoxVolume* pkBox = MakeBox();
    kUnion.AddChild(pkSphere);
    kUnion.AddChild(pkSphere);
    kUnion.AddChild(pkBox);
    // The box is the last child by now, so a check against the last child alone would miss this
    // repeat.
    kUnion.AddChild(pkSphere);
    kUnion.AddChild(pkBox);
    ASSERT_EQ(kUnion.GetChildCount(), 2u);
    EXPECT_EQ(kUnion.GetChild(0), pkSphere);
    EXPECT_EQ(kUnion.GetChild(1), pkBox);

    // A new child still goes at the end.
    auto* pkOther = new NiSphereVolume(NiVec3(2, 0, 0), 1);
    kUnion.AddChild(pkOther);
    ASSERT_EQ(kUnion.GetChildCount(), 3u);
    EXPECT_EQ(kUnion.GetChild(2), pkOther);
}

TEST(NiHalfSpaceVolume, ClonesAndCopiesNormaliseThePlaneAgainAndOnlyClonesTakeThePoint) {
    // A plane as a file may hold it: normal (0, 3, 0), constant 6.
    NiHalfSpaceVolume kSource(NiVec3(7, 8, 9), NiVec3(0, 1, 0));
    // The constructor would make the normal a unit one, while UpdateWorld leaves it as the matrix
    // makes it. The threefold matrix turns (0, 1, 0) into (0, 3, 0), and the constant 8, from the
    // point (7, 8, 9), becomes 0.75 x 8 = 6. The volume serves as its own model.
    kSource.UpdateWorld(kSource, NiXform(NiMat33::IDENTITY.Scale(3.0f), NiVec3::ZERO, 6.0f / 8.0f));
    ASSERT_EQ(kSource.GetPlane().m_kNormal, NiVec3(0, 3, 0));
    ASSERT_EQ(kSource.GetPlane().m_fConstant, 6.0f);

    const VolumePtr pkClone(kSource.Clone());
    const auto& kClone = static_cast<const NiHalfSpaceVolume&>(*pkClone);
    EXPECT_EQ(kClone.GetPlane().m_kNormal, NiVec3(0, 1, 0));
    // Normal and constant are both divided by the length 3, so 6 becomes 2 and the plane stays
    // where it was.
    EXPECT_EQ(kClone.GetPlane().m_fConstant, 2.0f);
    EXPECT_EQ(kClone.GetPoint(), NiVec3(7, 8, 9));

    NiHalfSpaceVolume kCopy;
    kCopy.SetPoint(NiVec3(1, 1, 1));
    kCopy.CopyFrom(kSource);
    EXPECT_EQ(kCopy.GetPlane().m_kNormal, NiVec3(0, 1, 0));
    EXPECT_EQ(kCopy.GetPlane().m_fConstant, 2.0f);
    // CopyFrom takes only the plane; the target keeps the point it had.
    EXPECT_EQ(kCopy.GetPoint(), NiVec3(1, 1, 1));
}

TEST(NiCollisionVolumeDescribe, WritesTheViewerLinesOfEachKind) {
    EXPECT_EQ(Describe(NiSphereVolume(NiVec3(1, 2.5f, -3), 0.5f), "m_pkModelABV->Type"),
              (std::vector<std::string>{"m_pkModelABV->Type = SPHERE_BV", "     center = (1,2.5,-3)",
                                        "     radius = 0.5"}));
    // Of these kinds only the sphere adds lines with its values; the box, capsule and half-space
    // give their name alone.
    EXPECT_EQ(Describe(NiBoxVolume(), "box"), std::vector<std::string>{"box = BOX_BV"});
    EXPECT_EQ(Describe(NiCapsuleVolume(), "capsule"), std::vector<std::string>{"capsule = CAPSULE_BV"});
    EXPECT_EQ(Describe(NiHalfSpaceVolume(), "half"), std::vector<std::string>{"half = HALFSPACE_BV"});

    // The inner union's child is numbered from 0 again and indented no deeper than the outer
    // children, so the lines alone do not show the nesting.
    const VolumePtr pkUnion(MakeUnion({new NiSphereVolume(), MakeUnion({new NiBoxVolume()})}));
    EXPECT_EQ(Describe(*pkUnion, "abv"),
              (std::vector<std::string>{"abv = UNION_BV", "   child 0 = SPHERE_BV", "     center = (0,0,0)",
                                        "     radius = 1", "   child 1 = UNION_BV", "   child 0 = BOX_BV"}));
}

TEST(NiBoxVolumeFeatureNormal, SumsTheSignedAxesTheDirectionIsNotPerpendicularTo) {
    // Axis 0 is stored twice as long: a single axis comes back as stored.
    const NiBoxVolume kBox(NiOrientedBox(NiVec3(0, 0, 0), NiVec3(2, 0, 0), NiVec3(0, 1, 0), NiVec3(0, 0, 1), 1, 1, 1));
    // Axis 0 is (2, 0, 0), so its sum with axis 1 is (2, 1, 0), of length root 5. The sum of axes
    // 1 and 2 has length root 2.
    const float fInvRoot5 = 1.0f / std::sqrt(5.0f);
    const float fInvRoot2 = 1.0f / std::sqrt(2.0f);
    struct Case {
        int m_aiSign[3];
        NiVec3 m_kDirection;
        NiVec3 m_kNormal;
    };
    // Each row gives three signs, a direction and the expected normal. A zero direction rules out
    // no axis. Only signs 1 and -1 count, so the 2 in the last row is passed over like a 0 and
    // axis 2 comes back negated. With no axis left the result is zero.
    const Case akCases[] = {
        {{1, 0, 0}, NiVec3::ZERO, NiVec3(2, 0, 0)},
        {{-1, 0, 0}, NiVec3::ZERO, NiVec3(-2, 0, 0)},
        {{1, 1, 0}, NiVec3::ZERO, NiVec3(2 * fInvRoot5, fInvRoot5, 0)},
        {{0, 0, 0}, NiVec3::ZERO, NiVec3::ZERO},
        // Axes 0 and 1 lie across the direction and do not count.
        {{1, 1, 1}, NiVec3(0, 0, 3), NiVec3(0, 0, 1)},
        {{-1, 0, 1}, NiVec3(1, 5, 1), NiVec3(-2 * fInvRoot5, 0, fInvRoot5)},
        // Just below and just above the threshold 1.1920929e-7 along axis 1.
        {{0, 1, 1}, NiVec3(0, 1.1e-7f, 1), NiVec3(0, 0, 1)},
        {{0, 1, 1}, NiVec3(0, 1.3e-7f, 1), NiVec3(0, fInvRoot2, fInvRoot2)},
        {{2, 0, -1}, NiVec3::ZERO, NiVec3(0, 0, -1)},
    };
    for (const Case& kCase : akCases) {
        const NiVec3 kNormal =
            kBox.FeatureNormal(kCase.m_aiSign[0], kCase.m_aiSign[1], kCase.m_aiSign[2], kCase.m_kDirection);
        // The expected values are rounded roots, so they are compared within 1e-6. The three signs
        // printed on failure tell which row it was.
        EXPECT_NEAR(kNormal.x, kCase.m_kNormal.x, 1e-6f) << kCase.m_aiSign[0] << kCase.m_aiSign[1] << kCase.m_aiSign[2];
        EXPECT_NEAR(kNormal.y, kCase.m_kNormal.y, 1e-6f) << kCase.m_aiSign[0] << kCase.m_aiSign[1] << kCase.m_aiSign[2];
        EXPECT_NEAR(kNormal.z, kCase.m_kNormal.z, 1e-6f) << kCase.m_aiSign[0] << kCase.m_aiSign[1] << kCase.m_aiSign[2];
    }
}

}  // namespace
