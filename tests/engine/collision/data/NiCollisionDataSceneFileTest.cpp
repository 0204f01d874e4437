// Whole scene files around collision data: a triangle shape, its collision record (or, in
// the oldest files, the collision settings inside the shape) and its geometry data, loaded
// through the stream as a game loads a model.

#include "engine/collision/data/NiCollisionData.h"

#include "engine/collision/volumes/NiSphereVolume.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/stream/NiObjectStream.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace test_support::nif;
using test_support::NifBytes;
using test_support::NifFile;

constexpr std::uint32_t V5_0_0_18 = 0x05000012;
constexpr std::uint32_t V10_0_1_5 = 0x0A000105;
constexpr std::uint32_t V10_0_1_6 = 0x0A000106;
constexpr std::uint32_t V10_0_1_15 = 0x0A00010F;

// Where the layouts of the shape and its data change.
constexpr std::uint32_t kFirstWithCollisionObjects = 0x05000013;        // 5.0.0.19
constexpr std::uint32_t kFirstWithShader = 0x05000015;                  // 5.0.0.21
constexpr std::uint32_t kFirstWithDataFlagsAfterVertices = 0x0A000002;  // 10.0.0.2
constexpr std::uint32_t kFirstWithKeepFlags = 0x0A000110;               // 10.0.1.16
constexpr std::uint32_t kFirstWithListFlag = 0x0A000111;                // 10.0.1.17

constexpr std::uint32_t ABV = NiCollisionData::USE_ABV;
constexpr std::uint32_t OBB = NiCollisionData::USE_OBB;
constexpr std::uint32_t TRI = NiCollisionData::USE_TRI;
constexpr std::uint32_t NOTEST = NiCollisionData::NOTEST;

// The model volume every fixture with a volume carries.
const NiSphereVolume kSphere(NiVec3(1, 2, 3), 4);

void WriteSphere(NifBytes& kBytes) {
    kBytes.U32(NiCollisionVolume::SPHERE_BV).F32(1).F32(2).F32(3).F32(4);
}

// What a scene file holds: the stored collision fields and where each object sits.
struct SceneCase {
    const char* pcName;
    std::uint32_t uiVersion;
    // Before 5.0.0.19 the first is the legacy type kept in the shape's flags; before
    // 10.0.1.6 the one stored value; from then on both modes.
    std::vector<std::uint32_t> kStored;
    bool bSphere;
    // Positions in the file of the shape, the collision record and the geometry data
    // (files without collision records: the shape, then its data).
    std::array<std::uint32_t, 3> kOrder = {0, 1, 2};
    // Stored in files from 10.0.1.16 on.
    std::uint8_t ucStoredKeepFlags = 0;
};

bool HasCollisionObject(const SceneCase& kCase) {
    return kCase.uiVersion >= kFirstWithCollisionObjects;
}

// The shape: flags, identity transform, no properties; before collision objects the
// velocity, the bound flag and the volume, after them the link to the collision record;
// then the data link, no skin and, where the version has one, no shader.
void WriteShape(NifFile& kFile, const SceneCase& kCase, std::uint32_t uiCollision, std::uint32_t uiData) {
    NifBytes& kBytes = kFile.Named("shape");
    const bool bLegacy = !HasCollisionObject(kCase);
    // The legacy type sits in flag bits 1 to 3.
    kBytes.U16(bLegacy ? static_cast<std::uint16_t>(kCase.kStored[0] << 1) : 0);
    kBytes.F32(0).F32(0).F32(0);
    for (int i = 0; i < 9; ++i) kBytes.F32(i % 4 == 0 ? 1.0f : 0.0f);
    kBytes.F32(1);
    if (bLegacy) {
        kBytes.F32(0).F32(0).F32(0).U32(0).U8(kCase.bSphere ? 1 : 0);
        if (kCase.bSphere) WriteSphere(kBytes);
    } else {
        kBytes.U32(0).U32(uiCollision);
    }
    kBytes.U32(uiData).U32(NONE);
    if (kCase.uiVersion >= kFirstWithShader) kBytes.U8(0);
}

void WriteCollisionRecord(NifFile& kFile, const SceneCase& kCase, std::uint32_t uiShape) {
    NifBytes& kBytes = kFile.Bytes().U32(uiShape);
    for (std::uint32_t uiValue : kCase.kStored) kBytes.U32(uiValue);
    kBytes.U8(kCase.bSphere ? 1 : 0);
    if (kCase.bSphere) WriteSphere(kBytes);
}

// A unit square of two triangles in the plane z = 0.
void WriteShapeData(NifFile& kFile, const SceneCase& kCase) {
    const std::uint32_t v = kCase.uiVersion;
    NifBytes& kBytes = kFile.Bytes().U16(4);
    if (v >= kFirstWithKeepFlags) kBytes.U8(kCase.ucStoredKeepFlags).U8(0);
    kBytes.U8(1).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).F32(0).F32(1).F32(1).F32(0);
    if (v >= kFirstWithDataFlagsAfterVertices) kBytes.U16(0);
    kBytes.U8(0).F32(0.5f).F32(0.5f).F32(0).F32(0.75f).U8(0);
    if (v < kFirstWithDataFlagsAfterVertices) kBytes.U16(0);
    kBytes.U16(0);  // dirty flags
    kBytes.U16(2).U32(6);
    if (v >= kFirstWithListFlag) kBytes.U8(1);
    kBytes.U16(0).U16(1).U16(2).U16(1).U16(3).U16(2).U16(0);
}

std::string SceneFileBytes(const SceneCase& kCase) {
    const bool bRecord = HasCollisionObject(kCase);
    const std::uint32_t uiShape = bRecord ? kCase.kOrder[0] : 0;
    const std::uint32_t uiCollision = bRecord ? kCase.kOrder[1] : NONE;
    const std::uint32_t uiData = bRecord ? kCase.kOrder[2] : 1;
    const std::uint32_t uiCount = bRecord ? 3 : 2;
    std::vector<std::string> kClasses(uiCount);
    kClasses[uiShape] = "NiTriShape";
    kClasses[uiData] = "NiTriShapeData";
    if (bRecord) kClasses[uiCollision] = "NiCollisionData";

    NifFile kFile(kCase.uiVersion, kClasses);
    for (std::uint32_t ui = 0; ui < uiCount; ++ui) {
        kFile.Begin(ui);
        if (ui == uiShape) {
            WriteShape(kFile, kCase, uiCollision, uiData);
        } else if (ui == uiData) {
            WriteShapeData(kFile, kCase);
        } else {
            WriteCollisionRecord(kFile, kCase, uiShape);
        }
    }
    return kFile.End({uiShape}).Bytes();
}

// What the loaded scene must show; no modes when the shape must carry no collision data.
struct Expected {
    std::optional<std::uint32_t> kPropagation;
    std::uint32_t uiCollision = NOTEST;
    std::uint8_t ucKeepFlags = 0;
};

class NiCollisionDataSceneFileTest : public test_support::EngineStreamTest {
protected:
    void CheckScene(const SceneCase& kCase, const Expected& kExpected) {
        SCOPED_TRACE(kCase.pcName);
        NiTriShape* pkShape = LoadTop<NiTriShape>(SceneFileBytes(kCase));
        ASSERT_NE(pkShape, nullptr) << m_kStream.GetErrorText();
        // The shape's fields after the collision part were read from the right place.
        ASSERT_NE(pkShape->GetModelData(), nullptr);
        EXPECT_EQ(pkShape->GetModelData()->GetVertices()[3], NiVec3(1, 1, 0));
        EXPECT_EQ(pkShape->GetModelData()->GetKeepFlags(), kExpected.ucKeepFlags);

        auto* pkData = NiDynamicCast<NiCollisionData>(pkShape->GetCollisionObject());
        if (!kExpected.kPropagation) {
            EXPECT_EQ(pkShape->GetCollisionObject(), nullptr);
            return;
        }
        ASSERT_NE(pkData, nullptr);
        EXPECT_EQ(pkData->GetSceneObject(), pkShape);
        EXPECT_EQ(pkData->GetPropagationMode(), *kExpected.kPropagation);
        EXPECT_EQ(pkData->GetCollisionMode(), kExpected.uiCollision);
        if (!kCase.bSphere) {
            EXPECT_EQ(pkData->GetModelABV(), nullptr);
            EXPECT_EQ(pkData->GetWorldABV(), nullptr);
            return;
        }
        ASSERT_NE(pkData->GetModelABV(), nullptr);
        EXPECT_TRUE(pkData->GetModelABV()->Equals(kSphere));
        ASSERT_NE(pkData->GetWorldABV(), nullptr);
        EXPECT_EQ(pkData->GetWorldABV()->GetKind(), NiCollisionVolume::SPHERE_BV);
    }
};

TEST_F(NiCollisionDataSceneFileTest, ShapesOfFilesBefore5_0_0_19CarryTheirCollisionSettingsThemselves) {
    struct Case {
        SceneCase kScene;
        Expected kExpected;
    };
    const Case kCases[] = {
        {{"type 2 with a sphere", V5_0_0_18, {2}, true}, {NiCollisionData::PROPAGATE_ON_SUCCESS, ABV, 0}},
        {{"type 3 without a volume", V5_0_0_18, {3}, false}, {NiCollisionData::PROPAGATE_ALWAYS, OBB, 0x33}},
        {{"type 0 with a sphere", V5_0_0_18, {0}, true}, {NiCollisionData::PROPAGATE_NEVER, ABV, 0}},
        {{"type 1 keeps no test", V5_0_0_18, {1}, false}, {NiCollisionData::PROPAGATE_NEVER, NOTEST, 0}},
        // The type every object had when it took no part in collisions.
        {{"type 2, still, no volume", V5_0_0_18, {2}, false}, {std::nullopt, NOTEST, 0}},
    };
    for (const Case& kCase : kCases) {
        CheckScene(kCase.kScene, kCase.kExpected);
        m_kStream.ClearTopLevelObjects();
    }
}

TEST_F(NiCollisionDataSceneFileTest, FilesBefore10_0_1_6StoreOneTypeThatLoadsUpgraded) {
    struct Case {
        SceneCase kScene;
        Expected kExpected;
    };
    const Case kCases[] = {
        {{"value 2 with a sphere", V10_0_1_5, {2}, true}, {NiCollisionData::PROPAGATE_ON_SUCCESS, ABV, 0}},
        {{"value 2 without a volume", V10_0_1_5, {2}, false}, {NiCollisionData::PROPAGATE_ON_SUCCESS, OBB, 0x33}},
        {{"record before its shape", V10_0_1_5, {2}, false, {1, 0, 2}},
         {NiCollisionData::PROPAGATE_ON_SUCCESS, OBB, 0x33}},
        {{"data before the record", V10_0_1_5, {4}, false, {2, 1, 0}}, {NiCollisionData::PROPAGATE_ALWAYS, NOTEST, 0}},
    };
    for (const Case& kCase : kCases) {
        CheckScene(kCase.kScene, kCase.kExpected);
        m_kStream.ClearTopLevelObjects();
    }
}

TEST_F(NiCollisionDataSceneFileTest, From10_0_1_6BothModesAreStoredAndKeptAsRead) {
    // Upgraded, value 2 would become "PROPAGATE_ON_SUCCESS" with "USE_OBB".
    CheckScene({"both modes", V10_0_1_6, {2, TRI}, false}, {NiCollisionData::PROPAGATE_ALWAYS, TRI, 0x33});
    m_kStream.ClearTopLevelObjects();
    CheckScene({"both modes and a sphere", V10_0_1_6, {1, 4}, true}, {1, 4, 0});
}

TEST_F(NiCollisionDataSceneFileTest, FilesBefore10_0_1_16MarkTheGeometryDataOfTriangleModesAtLinkTime) {
    struct Case {
        SceneCase kScene;
        Expected kExpected;
    };
    const Case kCases[] = {
        {{"triangles", V10_0_1_15, {0, TRI}, false}, {0, TRI, 0x33}},
        {{"tree", V10_0_1_15, {0, OBB}, true}, {0, OBB, 0x33}},
        {{"volume", V10_0_1_15, {0, ABV}, true}, {0, ABV, 0}},
        {{"triangles, record first", V10_0_1_15, {0, TRI}, false, {1, 0, 2}}, {0, TRI, 0x33}},
        {{"triangles, data first", V10_0_1_15, {0, TRI}, false, {2, 1, 0}}, {0, TRI, 0x33}},
        {{"triangles, record then data", V10_0_1_15, {0, TRI}, false, {2, 0, 1}}, {0, TRI, 0x33}},
        // From 10.0.1.16 on the file stores the keep flags and they are kept as stored.
        {{"stored flags, triangles", V10_0_1_16, {0, TRI}, false, {0, 1, 2}, 0x04}, {0, TRI, 0x04}},
        {{"stored flags, record first", V10_0_1_16, {0, TRI}, false, {1, 0, 2}, 0x00}, {0, TRI, 0x00}},
        {{"stored flags kept", V10_0_1_16, {0, ABV}, true, {0, 1, 2}, 0x33}, {0, ABV, 0x33}},
    };
    for (const Case& kCase : kCases) {
        CheckScene(kCase.kScene, kCase.kExpected);
        m_kStream.ClearTopLevelObjects();
    }
}

TEST_F(NiCollisionDataSceneFileTest, AShapeWithItsCollisionDataRoundTripsThroughTheWriter) {
    NiPointer<NiTriShape> spShape =
        new NiTriShape(3, new NiVec3[3]{NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)}, nullptr, nullptr, nullptr,
                       0, 0, 1, new std::uint16_t[3]{0, 1, 2});
    auto* pkData = new NiCollisionData();
    pkData->SetSceneObject(spShape);
    pkData->SetPropagationMode(NiCollisionData::PROPAGATE_NEVER);
    pkData->SetCollisionMode(NiCollisionData::USE_TRI);
    pkData->SetModelABV(kSphere.Clone());

    NiPointer<NiTriShape> spLoaded = test_support::RoundTrip(spShape);
    ASSERT_NE(spLoaded, nullptr);
    auto* pkLoaded = NiDynamicCast<NiCollisionData>(spLoaded->GetCollisionObject());
    ASSERT_NE(pkLoaded, nullptr);
    EXPECT_EQ(pkLoaded->GetSceneObject(), spLoaded);
    EXPECT_TRUE(pkLoaded->EqualsObject(pkData));
    EXPECT_EQ(pkLoaded->GetPropagationMode(), NiCollisionData::PROPAGATE_NEVER);
    EXPECT_EQ(pkLoaded->GetCollisionMode(), NiCollisionData::USE_TRI);
    ASSERT_NE(pkLoaded->GetModelABV(), nullptr);
    EXPECT_TRUE(pkLoaded->GetModelABV()->Equals(kSphere));
    EXPECT_EQ(spLoaded->GetModelData()->GetKeepFlags(), NiCollisionData::TRIANGLE_KEEP_FLAGS);
}

}  // namespace
