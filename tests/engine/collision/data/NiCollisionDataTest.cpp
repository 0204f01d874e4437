/*
 * Checks how a collision record loads, saves, upgrades, compares, describes and clones itself, and
 * how it derives world-space data from the geometry it is attached to. The stream tests build byte
 * images by hand and compare them with what the record reads or writes. The geometry tests attach
 * a record to a small mesh, then set volumes, move the object or replace its mesh data, and look
 * at the resulting world volume, world vertices and OBB tree. Order matters in those: the record
 * needs its scene object before a tree can be built, and world data follows a RefreshWorld or
 * UpdateWorldVertices call.
 */
#include "engine/collision/data/NiCollisionData.h"

#include "engine/collision/library/NiCollisionLibrary.h"
#include "engine/collision/obbtree/NiOBBTree.h"
#include "engine/collision/obbtree/NiOBBTreeLeaf.h"
#include "engine/collision/obbtree/NiOBBTreeNode.h"
#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/geometry/NiTriStrips.h"
#include "engine/core/geometry/NiTriStripsData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace test_support::nif;
using test_support::NifFile;

// The two versions sit on either side of a format change: the first stores a single mode value,
// the second stores propagation and collision mode separately. Each byte of the constant is one
// part of the version number.
constexpr std::uint32_t V10_0_1_5 = 0x0A000105;
constexpr std::uint32_t V10_0_1_6 = 0x0A000106;

// Makes a new[] array from a braced list, for geometry constructors that take raw arrays; nothing
// in these tests frees it. T is deduced for NiVec3 lists, but index lists must name std::uint16_t,
// because plain literals would deduce int.
template <class T>
T* CopyOf(std::initializer_list<T> kValues) {
    T* pkArray = new T[kValues.size()];
    std::copy(kValues.begin(), kValues.end(), pkArray);
    return pkArray;
}

// Two triangles over four vertices in the plane z = 0.
NiTriShape* Square() {
    // The triangles are (0 1 2) and (1 3 2), sharing the edge from vertex 1 to vertex 2. The
    // counts 4 and 2 are passed separately from the arrays, so they must be changed together with
    // them.
    return new NiTriShape(4, CopyOf({NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(1, 1, 0)}), nullptr,
                          nullptr, nullptr, 0, 0, 2, CopyOf<std::uint16_t>({0, 1, 2, 1, 3, 2}));
}

// The square with a second one beside it: six vertices, four triangles.
NiTriShape* TwoSquares() {
    // The first four vertices and first two triangles match Square(), so swapping this data in
    // changes the counts without moving the old part. The additions are (1 4 3) and (4 5 3), whose
    // vertices 4 and 5 lie at x = 2.
    return new NiTriShape(
        6, CopyOf({NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(1, 1, 0), NiVec3(2, 0, 0), NiVec3(2, 1, 0)}),
        nullptr, nullptr, nullptr, 0, 0, 4, CopyOf<std::uint16_t>({0, 1, 2, 1, 3, 2, 1, 4, 3, 4, 5, 3}));
}

// Collects the description into owned strings, so tests can search it after the description has
// been released.
std::vector<std::string> Lines(const NiCollisionData& kData) {
    NiDescription kLines;
    kData.DescribeMoreFields(kLines);
    std::vector<std::string> kTexts;
    for (std::uint32_t ui = 0; ui < kLines.GetSize(); ++ui) {
        // A null entry is skipped, since building a std::string from a null pointer is undefined.
        if (kLines.GetAt(ui)) kTexts.emplace_back(kLines.GetAt(ui));
    }
    // Must come after the loop, which still reads the texts that the description holds.
    NiFreeDescription(kLines);
    return kTexts;
}

// Matches a whole line, not a part of one, so expected texts must agree in spacing and
// punctuation.
bool Contains(const std::vector<std::string>& kLines, const std::string& kLine) {
    return std::find(kLines.begin(), kLines.end(), kLine) != kLines.end();
}

// A lone collision data record of the version: link, then the mode field(s) and the volume.
std::string LoneRecordFile(std::uint32_t uiVersion, std::initializer_list<std::uint32_t> kModes, bool bSphere) {
    NifFile kFile(uiVersion, {"NiCollisionData"});
    test_support::NifBytes& kBytes = kFile.Begin(0).U32(NONE);
    for (std::uint32_t uiMode : kModes) kBytes.U32(uiMode);
    kBytes.U8(bSphere ? 1 : 0);
    // These are the same values the writer test expects for a sphere with centre (1,2,3) and
    // radius 4. Just one volume is stored, so the world volume seen after loading has to be made
    // from it.
    if (bSphere) kBytes.U32(0).F32(1).F32(2).F32(3).F32(4);
    return kFile.End().Bytes();
}

// A fixture of its own supplies LoadTop and m_kStream. It needs a name different from the plain
// tests below, because GoogleTest does not allow TEST and TEST_F to share a suite name.
class NiCollisionDataStreamTest : public test_support::EngineStreamTest {};

// Loading alone does not translate the old value: the collision mode is still NOTEST until
// UpgradeFromVersion runs. The same stored 2 then becomes USE_ABV when the record has a volume and
// USE_OBB when it has none, so the upgrade has to run after the volume has been read.
TEST_F(NiCollisionDataStreamTest, OldFilesStoreOneTypeThatTheUpgradeTranslates) {
    NiCollisionData* pkWithSphere = LoadTop<NiCollisionData>(LoneRecordFile(V10_0_1_5, {2}, true));
    ASSERT_NE(pkWithSphere, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkWithSphere->GetCollisionMode(), NiCollisionData::NOTEST);
    ASSERT_NE(pkWithSphere->GetModelABV(), nullptr);
    ASSERT_NE(pkWithSphere->GetWorldABV(), nullptr);
    EXPECT_EQ(pkWithSphere->GetWorldABV()->GetKind(), NiCollisionVolume::SPHERE_BV);
    pkWithSphere->UpgradeFromVersion(V10_0_1_5, 0);
    EXPECT_EQ(pkWithSphere->GetPropagationMode(), NiCollisionData::PROPAGATE_ON_SUCCESS);
    EXPECT_EQ(pkWithSphere->GetCollisionMode(), NiCollisionData::USE_ABV);

    NiCollisionData* pkBare = LoadTop<NiCollisionData>(LoneRecordFile(V10_0_1_5, {2}, false));
    ASSERT_NE(pkBare, nullptr);
    EXPECT_EQ(pkBare->GetModelABV(), nullptr);
    pkBare->UpgradeFromVersion(V10_0_1_5, 0);
    EXPECT_EQ(pkBare->GetCollisionMode(), NiCollisionData::USE_OBB);
}

// The upgrade must leave newer records alone. The pair 1 and 4 would reveal a mistaken
// translation, since the upgrade table below turns an old type 1 into propagation mode 3.
TEST_F(NiCollisionDataStreamTest, FromTenZeroOneSixBothModesAreStoredAndKept) {
    NiCollisionData* pkData = LoadTop<NiCollisionData>(LoneRecordFile(V10_0_1_6, {1, 4}, false));
    ASSERT_NE(pkData, nullptr) << m_kStream.GetErrorText();
    pkData->UpgradeFromVersion(V10_0_1_6, 0);
    EXPECT_EQ(pkData->GetPropagationMode(), 1u);
    EXPECT_EQ(pkData->GetCollisionMode(), 4u);
}

// Compares exact bytes first and then a round trip, so a mistake made alike in reading and writing
// still shows up in the byte comparison.
TEST_F(NiCollisionDataStreamTest, TheWriterStoresBothModesAndTheVolumeFlag) {
    NiPointer<NiCollisionData> spBare = new NiCollisionData();
    spBare->SetPropagationMode(1);
    spBare->SetCollisionMode(NiCollisionData::USE_NIBOUND);
    NifFile kExpected(V20_0_0_4, {"NiCollisionData"}, {}, true);
    // In order: no link, propagation mode 1, collision mode 4 (USE_NIBOUND), and a volume flag of
    // 0 with nothing after it.
    kExpected.Begin(0).U32(NONE).U32(1).U32(4).U8(0);
    EXPECT_EQ(test_support::SaveToBytes(spBare), kExpected.End().Bytes());

    NiPointer<NiCollisionData> spLoaded = test_support::RoundTrip<NiCollisionData>(spBare);
    ASSERT_NE(spLoaded, nullptr);
    EXPECT_EQ(spLoaded->GetModelABV(), nullptr);
    EXPECT_EQ(spLoaded->GetWorldABV(), nullptr);
    EXPECT_TRUE(spLoaded->EqualsObject(spBare));

    // No modes are set here, so the 2 and 3 expected below are the defaults of a new record,
    // PROPAGATE_ALWAYS and NOTEST.
    NiPointer<NiCollisionData> spSphere = new NiCollisionData();
    spSphere->SetModelABV(new NiSphereVolume(NiVec3(1, 2, 3), 4));
    NifFile kSphereExpected(V20_0_0_4, {"NiCollisionData"}, {}, true);
    kSphereExpected.Begin(0).U32(NONE).U32(2).U32(3).U8(1).U32(0).F32(1).F32(2).F32(3).F32(4);
    EXPECT_EQ(test_support::SaveToBytes(spSphere), kSphereExpected.End().Bytes());
    NiPointer<NiCollisionData> spSphereLoaded = test_support::RoundTrip<NiCollisionData>(spSphere);
    ASSERT_NE(spSphereLoaded, nullptr);
    ASSERT_NE(spSphereLoaded->GetModelABV(), nullptr);
    EXPECT_TRUE(spSphereLoaded->GetModelABV()->Equals(*spSphere->GetModelABV()));
    EXPECT_EQ(spSphereLoaded->GetPropagationMode(), NiCollisionData::PROPAGATE_ALWAYS);
    EXPECT_EQ(spSphereLoaded->GetCollisionMode(), NiCollisionData::NOTEST);
}

TEST_F(NiCollisionDataStreamTest, AfterShutDownTheStreamNoLongerKnowsTheRecord) {
    EXPECT_NE(NiObjectStream::FindCreator("NiCollisionData"), nullptr);
    NiCollisionLibrary::ShutDown();
    EXPECT_EQ(NiObjectStream::FindCreator("NiCollisionData"), nullptr);
    // The creator registry is shared by the whole process, so it has to be filled again or later
    // tests that load this record would fail. The checks above are EXPECT rather than ASSERT, so a
    // failure there still reaches this line.
    NiCollisionLibrary::StartUp();
}

// The old type is placed in the propagation mode, where the upgrade looks for it, and is then
// replaced by the translated pair.
TEST(NiCollisionDataTest, TheUpgradeTableTranslatesEachOldType) {
    struct Case {
        std::uint32_t uiOld;
        bool bVolume;
        std::uint32_t uiPropagation;
        std::uint32_t uiCollision;
    };
    // Columns are old type, volume present, new propagation mode, new collision mode. Old type 3
    // gives propagation 2, with collision 2 (USE_ABV) if there is a volume and 0 (USE_OBB) if not.
    // The out-of-range 9 keeps its propagation value and gets collision mode 3 (NOTEST).
    const Case kCases[] = {
        {0, true, 3, 2}, {0, false, 3, 0}, {1, true, 3, 3}, {2, true, 0, 2}, {2, false, 0, 0},
        {3, true, 2, 2}, {3, false, 2, 0}, {4, false, 2, 3}, {9, true, 9, 3},
    };
    for (const Case& kCase : kCases) {
        // A fresh record per row keeps a volume or mode from an earlier row out of the next one.
        NiCollisionData kData;
        kData.SetPropagationMode(kCase.uiOld);
        if (kCase.bVolume) kData.SetModelABV(new NiSphereVolume());
        kData.UpgradeFromVersion(V10_0_1_5, 0);
        EXPECT_EQ(kData.GetPropagationMode(), kCase.uiPropagation) << kCase.uiOld;
        EXPECT_EQ(kData.GetCollisionMode(), kCase.uiCollision) << kCase.uiOld;
    }
}

// Spheres of radius 1 and 5 count as equal, because the kind of volume is compared and not its
// size. A sphere differs from a box and from no volume at all, while two records without volumes
// are equal again until a mode differs.
TEST(NiCollisionDataTest, EqualityComparesModesAndVolumeKindsOnly) {
    NiPointer<NiCollisionData> spA = new NiCollisionData();
    NiPointer<NiCollisionData> spB = new NiCollisionData();
    spA->SetModelABV(new NiSphereVolume(NiVec3::ZERO, 1));
    spB->SetModelABV(new NiSphereVolume(NiVec3::ZERO, 5));
    EXPECT_TRUE(spA->EqualsObject(spB));
    spB->SetModelABV(new NiBoxVolume());
    EXPECT_FALSE(spA->EqualsObject(spB));
    // Clearing the model volume must clear the world volume too, as the latter is derived from it.
    spB->SetModelABV(nullptr);
    EXPECT_EQ(spB->GetWorldABV(), nullptr);
    EXPECT_FALSE(spA->EqualsObject(spB));
    spA->SetModelABV(nullptr);
    EXPECT_TRUE(spA->EqualsObject(spB));
    spB->SetCollisionMode(NiCollisionData::USE_ABV);
    EXPECT_FALSE(spA->EqualsObject(spB));
}

// Guards against aliasing in SetModelABV: the argument may be a volume the record already holds,
// so releasing the old volumes before taking the new one would leave a dangling pointer.
TEST(NiCollisionDataTest, AVolumeTheRecordHoldsAlreadyCanBeSetAsItsModelVolume) {
    NiPointer<NiTriShape> spShape = Square();
    spShape->SetTranslate(NiVec3(10, 0, 0));
    // Brings the translation into the world transform before the record is attached, so the
    // volumes set below are placed at x = 10 without another refresh.
    spShape->RefreshWorld(0.0f, false);
    auto* pkData = new NiCollisionData();
    pkData->SetSceneObject(spShape);
    pkData->SetModelABV(new NiSphereVolume(NiVec3(1, 2, 3), 4));

    // The model volume itself, changed in place: it stays, and the world volume follows it.
    static_cast<NiSphereVolume*>(pkData->GetModelABV())->SetSphere(NiVec3(0, 1, 0), 2);
    // SetSphere alone changes just the model volume; setting it again is what recomputes the world
    // volume, here (0,1,0) + (10,0,0) = (10,1,0).
    pkData->SetModelABV(pkData->GetModelABV());
    const auto* pkModel = dynamic_cast<const NiSphereVolume*>(pkData->GetModelABV());
    const auto* pkWorld = dynamic_cast<const NiSphereVolume*>(pkData->GetWorldABV());
    ASSERT_NE(pkModel, nullptr);
    ASSERT_NE(pkWorld, nullptr);
    EXPECT_EQ(pkModel->GetCenter(), NiVec3(0, 1, 0));
    EXPECT_EQ(pkWorld->GetCenter(), NiVec3(10, 1, 0));
    EXPECT_EQ(pkWorld->GetRadius(), 2.0f);

    // The world volume: it becomes the model volume, and a new world volume is made.
    NiCollisionVolume* pkOldWorld = pkData->GetWorldABV();
    pkData->SetModelABV(pkOldWorld);
    EXPECT_EQ(pkData->GetModelABV(), pkOldWorld);
    pkWorld = dynamic_cast<const NiSphereVolume*>(pkData->GetWorldABV());
    ASSERT_NE(pkWorld, nullptr);
    EXPECT_NE(pkData->GetWorldABV(), pkOldWorld);
    // The former world centre (10,1,0) now counts as model space, so the translation is applied
    // once more and gives x = 20.
    EXPECT_EQ(pkWorld->GetCenter(), NiVec3(20, 1, 0));
}

TEST(NiCollisionDataTest, DescribesModesByKeywordVolumeAndVelocities) {
    NiCollisionData kData;
    kData.SetModelABV(new NiSphereVolume());
    kData.SetLocalVelocity(NiVec3(1, 2, 3));
    std::vector<std::string> kLines = Lines(kData);
    EXPECT_TRUE(Contains(kLines, "--- NiCollisionData ---"));
    EXPECT_TRUE(Contains(kLines, "m_ePropagationMode = PROPAGATE_ALWAYS"));
    EXPECT_TRUE(Contains(kLines, "m_eCollisionMode = NOTEST"));
    EXPECT_TRUE(Contains(kLines, "m_pkModelABV->Type = SPHERE_BV"));
    EXPECT_TRUE(Contains(kLines, "m_kLocalVelocity = (1,2,3)"));
    EXPECT_TRUE(Contains(kLines, "m_kWorldVelocity = (0,0,0)"));

    // The setters accept values without a keyword. The two modes have separate keyword sets: 4 is
    // unknown as a propagation mode although it is USE_NIBOUND as a collision mode.
    kData.SetPropagationMode(4);
    kData.SetCollisionMode(5);
    kLines = Lines(kData);
    EXPECT_TRUE(Contains(kLines, "m_ePropagationMode = UNKNOWN!!!"));
    EXPECT_TRUE(Contains(kLines, "m_eCollisionMode = UNKNOWN!!!"));
}

// Modes 0 and 1 need the triangles themselves, so choosing them must mark the mesh data; modes 2,
// 3 and 4 leave the flags at zero. Each pass uses a new shape, so marks from an earlier mode
// cannot carry over.
TEST(NiCollisionDataTest, TriangleModesMarkTheGeometryDataKeepFlags) {
    for (std::uint32_t uiMode : {0u, 1u, 2u, 3u, 4u}) {
        NiPointer<NiTriShape> spShape = Square();
        auto* pkData = new NiCollisionData();
        // The scene object comes first, so that SetCollisionMode has geometry data to mark.
        pkData->SetSceneObject(spShape);
        pkData->SetCollisionMode(uiMode);
        const bool bMarked = uiMode <= 1;
        EXPECT_EQ(spShape->GetModelData()->GetKeepFlags(), bMarked ? 0x33 : 0x00) << uiMode;
    }
}

TEST(NiCollisionDataTest, WorldVerticesFollowTheObjectAndTheTreeCoversTheShape) {
    NiPointer<NiTriShape> spShape = Square();
    spShape->SetTranslate(NiVec3(10, 0, 0));
    auto* pkData = new NiCollisionData();
    pkData->SetSceneObject(spShape);
    pkData->SetModelABV(new NiSphereVolume(NiVec3::ZERO, 1));
    spShape->RefreshWorld(0.0f, false);
    auto* pkWorldSphere = static_cast<NiSphereVolume*>(pkData->GetWorldABV());
    EXPECT_EQ(pkWorldSphere->GetCenter(), NiVec3(10, 0, 0));

    // With a threshold of 1, the two triangles of the square cannot share one node, so the root
    // has to be a branch.
    pkData->BuildOBBTree(1);
    ASSERT_NE(pkData->GetOBBTree(), nullptr);
    EXPECT_FALSE(pkData->GetOBBTree()->GetRoot()->IsLeaf());
    pkData->UpdateWorldVertices();
    EXPECT_FALSE(pkData->WorldVerticesNeedUpdate());
    // Vertex 3 is (1,1,0) in the model, moved by (10,0,0).
    EXPECT_EQ(pkData->GetWorldVertices()[3], NiVec3(11, 1, 0));
    // The object has not moved since the last refresh, yet a refresh by itself marks the world
    // vertices as out of date.
    spShape->RefreshWorld(0.0f, false);
    EXPECT_TRUE(pkData->WorldVerticesNeedUpdate());
}

TEST(NiCollisionDataTest, StripsBuildTheirTreeWithoutDegenerateTriangles) {
    // Strip 0 1 1 2 3: triangles (0 1 1) and (1 1 2) are degenerate; (1 2 3) is the one left.
    NiPointer<NiTriStrips> spStrips = new NiTriStrips(new NiTriStripsData(
        4, CopyOf({NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0), NiVec3(1, 1, 0)}), nullptr, nullptr, nullptr, 0,
        0, 3, 1, CopyOf<std::uint16_t>({5}), CopyOf<std::uint16_t>({0, 1, 1, 2, 3})));
    auto* pkData = new NiCollisionData();
    pkData->SetSceneObject(spStrips);
    // A strip of five indices yields 5 - 2 = 3 triangles, but dropping the two degenerate ones
    // leaves one, which makes the root a leaf.
    pkData->BuildOBBTree(1);
    ASSERT_NE(pkData->GetOBBTree(), nullptr);
    EXPECT_TRUE(pkData->GetOBBTree()->GetRoot()->IsLeaf());

    // The strip 0 1 1 holds a single, degenerate triangle. With no triangle left, the record must
    // end up without a tree rather than with an empty one.
    NiPointer<NiTriStrips> spFlat = new NiTriStrips(
        new NiTriStripsData(2, CopyOf({NiVec3(0, 0, 0), NiVec3(1, 0, 0)}), nullptr, nullptr, nullptr, 0, 0, 1, 1,
                            CopyOf<std::uint16_t>({3}), CopyOf<std::uint16_t>({0, 1, 1})));
    auto* pkFlatData = new NiCollisionData();
    pkFlatData->SetSceneObject(spFlat);
    pkFlatData->BuildOBBTree(1);
    EXPECT_EQ(pkFlatData->GetOBBTree(), nullptr);
}

// Valid indices for three vertices are 0 to 2, so the 7 must make the build give up instead of
// reading beyond the array.
TEST(NiCollisionDataTest, AListNamingAMissingVertexBuildsNoTree) {
    NiPointer<NiTriShape> spShape =
        new NiTriShape(3, CopyOf({NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)}), nullptr, nullptr, nullptr, 0, 0,
                       1, CopyOf<std::uint16_t>({0, 1, 7}));
    auto* pkData = new NiCollisionData();
    pkData->SetSceneObject(spShape);
    pkData->BuildOBBTree(1);
    EXPECT_EQ(pkData->GetOBBTree(), nullptr);
}

TEST(NiCollisionDataTest, AChangedVertexCountRemakesTheWorldVerticesAndTheTree) {
    NiPointer<NiTriShape> spShape = Square();
    auto* pkData = new NiCollisionData();
    pkData->SetSceneObject(spShape);
    pkData->BuildOBBTree(1);
    pkData->UpdateWorldVertices();
    ASSERT_EQ(pkData->GetWorldVertexCount(), 4u);

    NiPointer<NiTriShape> spBigger = TwoSquares();
    // The mesh data is swapped under an attached record, which is not told directly;
    // UpdateWorldVertices has to pick up the change from 4 to 6 vertices. The tree must be remade
    // along with the array, because its leaves point into the world vertices.
    spShape->SetModelData(spBigger->GetModelData());
    spShape->RefreshWorld(0.0f, false);
    pkData->UpdateWorldVertices();
    EXPECT_EQ(pkData->GetWorldVertexCount(), 6u);
    EXPECT_EQ(pkData->GetWorldVertices()[5], NiVec3(2, 1, 0));
    EXPECT_NE(pkData->GetOBBTree(), nullptr);
}

TEST(NiCollisionDataTest, ATreeRemadeForANewVertexCountKeepsItsSplitThreshold) {
    // Threshold 4: two triangles, and then four, are each one childless root branch.
    NiPointer<NiTriShape> spShape = Square();
    auto* pkData = new NiCollisionData();
    pkData->SetSceneObject(spShape);
    pkData->BuildOBBTree(4);
    pkData->UpdateWorldVertices();
    ASSERT_NE(pkData->GetOBBTree(), nullptr);
    EXPECT_FALSE(pkData->GetOBBTree()->GetRoot()->HasChildren());

    NiPointer<NiTriShape> spBigger = TwoSquares();
    spShape->SetModelData(spBigger->GetModelData());
    pkData->UpdateWorldVertices();
    ASSERT_NE(pkData->GetOBBTree(), nullptr);
    // Had the rebuild used a threshold of 1, the four triangles would have been split and the root
    // would have children.
    const NiOBBTreeNode* pkRoot = pkData->GetOBBTree()->GetRoot();
    EXPECT_FALSE(pkRoot->IsLeaf());
    EXPECT_FALSE(pkRoot->HasChildren());
}

// The leaves of the tree below the node.
std::vector<const NiOBBTreeLeaf*> Leaves(const NiOBBTreeNode* pkNode) {
    // A null node gives an empty list, so callers can pass the root of a missing tree. Triangles
    // kept together in a childless branch are not counted, so the number of leaves equals the
    // number of triangles only for a threshold of 1.
    if (!pkNode) return {};
    if (pkNode->IsLeaf()) return {static_cast<const NiOBBTreeLeaf*>(pkNode)};
    std::vector<const NiOBBTreeLeaf*> kLeaves = Leaves(pkNode->GetChild(0));
    const std::vector<const NiOBBTreeLeaf*> kMore = Leaves(pkNode->GetChild(1));
    kLeaves.insert(kLeaves.end(), kMore.begin(), kMore.end());
    return kLeaves;
}

TEST(NiCollisionDataTest, ATreeBuiltAfterTheDataWasReplacedCoversTheNewMesh) {
    // World vertices made for the square (four vertices), then the data replaced before the
    // first tree is built.
    NiPointer<NiTriShape> spShape = Square();
    auto* pkData = new NiCollisionData();
    pkData->SetSceneObject(spShape);
    pkData->EnsureWorldVertices();
    ASSERT_EQ(pkData->GetWorldVertexCount(), 4u);

    NiPointer<NiTriShape> spBigger = TwoSquares();
    spShape->SetModelData(spBigger->GetModelData());
    // The new triangles name vertices 4 and 5, which the four-entry world array lacks, so the
    // build must resize that array before making leaves that point into it.
    pkData->BuildOBBTree(1);
    pkData->UpdateWorldVertices();
    EXPECT_NE(pkData->GetOBBTree(), nullptr);
    EXPECT_EQ(pkData->GetWorldVertexCount(), 6u);
    EXPECT_EQ(pkData->GetWorldTriangleCount(), 4u);
    // The null check is needed because the EXPECT_NE above does not stop the test.
    const std::vector<const NiOBBTreeLeaf*> kLeaves =
        Leaves(pkData->GetOBBTree() ? pkData->GetOBBTree()->GetRoot() : nullptr);
    EXPECT_EQ(kLeaves.size(), 4u);
    for (const NiOBBTreeLeaf* pkLeaf : kLeaves) {
        for (int k = 0; k < 3; ++k) {
            // Each leaf corner must lie within the current array of six; a pointer left over from
            // the old array would normally fall outside it.
            EXPECT_GE(pkLeaf->GetVertices()[k], pkData->GetWorldVertices());
            EXPECT_LT(pkLeaf->GetVertices()[k], pkData->GetWorldVertices() + 6);
        }
    }

    // Data with fewer vertices whose list names a vertex it lacks (though the old array had
    // it) builds no tree, and no vertex past the data's own is read.
    NiPointer<NiTriShape> spShort =
        new NiTriShape(3, CopyOf({NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)}), nullptr, nullptr, nullptr, 0, 0,
                       1, CopyOf<std::uint16_t>({0, 1, 3}));
    NiPointer<NiTriShape> spOther = Square();
    auto* pkOtherData = new NiCollisionData();
    pkOtherData->SetSceneObject(spOther);
    pkOtherData->EnsureWorldVertices();
    spOther->SetModelData(spShort->GetModelData());
    pkOtherData->BuildOBBTree(1);
    EXPECT_EQ(pkOtherData->GetOBBTree(), nullptr);
}

TEST(NiCollisionDataTest, AClonedObjectGetsItsOwnTree) {
    NiPointer<NiTriShape> spShape = Square();
    auto* pkData = new NiCollisionData();
    pkData->SetSceneObject(spShape);
    pkData->SetCollisionMode(NiCollisionData::USE_OBB);
    pkData->SetModelABV(new NiSphereVolume(NiVec3(1, 1, 1), 2));
    // Built with threshold 4 on purpose: this tree has a childless root, so the check on the
    // copy's first child shows that the copy built a tree with its own threshold instead of taking
    // over this one.
    pkData->BuildOBBTree(4);

    NiPointer<NiObject> spCopy = spShape->Duplicate();
    auto* pkCopy = NiDynamicCast<NiTriShape>(spCopy.Get());
    ASSERT_NE(pkCopy, nullptr);
    auto* pkCopyData = NiDynamicCast<NiCollisionData>(pkCopy->GetCollisionObject());
    ASSERT_NE(pkCopyData, nullptr);
    EXPECT_NE(pkCopyData, pkData);
    EXPECT_EQ(pkCopyData->GetSceneObject(), pkCopy);
    EXPECT_EQ(pkCopyData->GetCollisionMode(), NiCollisionData::USE_OBB);
    ASSERT_NE(pkCopyData->GetModelABV(), nullptr);
    EXPECT_TRUE(pkCopyData->GetModelABV()->Equals(*pkData->GetModelABV()));
    ASSERT_NE(pkCopyData->GetOBBTree(), nullptr);
    EXPECT_NE(pkCopyData->GetOBBTree(), pkData->GetOBBTree());
    // Split threshold 1: the two triangles end in leaves of their own.
    EXPECT_TRUE(pkCopyData->GetOBBTree()->GetRoot()->GetChild(0)->IsLeaf());
}

// A copy without a scene object has no tree, but it must remember that its source had one. The
// second copy is taken from such a treeless record, so the remembered request itself has to be
// copied, not worked out from whether a tree exists.
TEST(NiCollisionDataTest, ACloneOfACloneNotYetPlacedStillBuildsItsTreeWhenPlaced) {
    NiPointer<NiTriShape> spShape = Square();
    auto* pkData = new NiCollisionData();
    pkData->SetSceneObject(spShape);
    pkData->BuildOBBTree(1);
    ASSERT_NE(pkData->GetOBBTree(), nullptr);

    // Records copied on their own, without a scene object to build over yet.
    NiPointer<NiObject> spClone = pkData->Duplicate();
    NiPointer<NiObject> spCloneOfClone = spClone->Duplicate();
    NiPointer<NiTriShape> aspPlace[2] = {Square(), Square()};
    int iPlace = 0;
    for (NiObject* pkCopy : {spClone.Get(), spCloneOfClone.Get()}) {
        auto* pkCopyData = NiDynamicCast<NiCollisionData>(pkCopy);
        ASSERT_NE(pkCopyData, nullptr);
        EXPECT_EQ(pkCopyData->GetOBBTree(), nullptr);
        // Attaching the record is what triggers the postponed build; BuildOBBTree is not called
        // here. Each copy gets a square of its own.
        pkCopyData->SetSceneObject(aspPlace[iPlace++]);
        EXPECT_NE(pkCopyData->GetOBBTree(), nullptr);
    }
}

}  // namespace
