/*
 * Checks that collision volumes come through the object stream intact. Small writers put one
 * volume record into a byte buffer, and LittleEndianFile or BigEndianFile wraps it into a whole
 * file with a single VolumeRecord. The fixture registers that record's creator and fills the
 * volume table; a test then loads the file and looks at the volume, saves it again and compares
 * bytes, or expects the load to end as damaged. Saved bytes are compared with the little-endian
 * form whichever byte order was read.
 */
#include "engine/collision/volumes/NiBoxVolume.h"
#include "engine/collision/volumes/NiCapsuleVolume.h"
#include "engine/collision/volumes/NiHalfSpaceVolume.h"
#include "engine/collision/volumes/NiSphereVolume.h"
#include "engine/collision/volumes/NiUnionVolume.h"
#include "engine/collision/volumes/NiVolumeCreateTable.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace test_support::nif;
using test_support::NifBytes;
using test_support::NifFile;

// An owner whose whole contents are one volume record, as collision data holds its model
// volume.
class VolumeRecord : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject() { return new VolumeRecord(); }

    void ReadFromStream(NiObjectStream& kStream) override {
        NiObject::ReadFromStream(kStream);
        // The record owns the volume made from the stream, so a pointer taken from it lives no
        // longer than the record.
        m_pkVolume.reset(NiCollisionVolume::CreateFromStream(kStream));
    }
    void WriteToStream(NiObjectStream& kStream) override {
        NiObject::WriteToStream(kStream);
        // The volume writes its kind number as well as its fields, so the record adds nothing of
        // its own. It must hold a volume by now.
        m_pkVolume->WriteToStream(kStream);
    }

    std::unique_ptr<NiCollisionVolume> m_pkVolume;
};

NI_IMPLEMENT_TYPE(VolumeRecord, NiObject);

using RecordWriter = std::function<void(NifBytes&)>;

void SphereRecord(NifBytes& kBytes) {
    // Kind 0, then centre and radius, 20 bytes in all. The values are exact in binary, so the
    // tests can compare them with ==.
    kBytes.U32(0).F32(1.5f).F32(-2.25f).F32(3.0f).F32(0.75f);
}

// Axes and extents as read: nothing is renormalised.
void BoxRecord(NifBytes& kBytes) {
    kBytes.U32(1).F32(1).F32(2).F32(3);
    // The axes (0, 2, 0), (-1, 0, 0) and (0, 0, 0.5). Their lengths 2, 1 and 0.5 would give away a
    // reader that normalised them.
    kBytes.F32(0).F32(2).F32(0).F32(-1).F32(0).F32(0).F32(0).F32(0).F32(0.5f);
    kBytes.F32(4).F32(5).F32(6);
}

void CapsuleRecord(NifBytes& kBytes) {
    // Kind 2, then centre (0, 0, 0), axis (0, 0, 1), extent 3 and radius 1.
    kBytes.U32(2).F32(0).F32(0).F32(0).F32(0).F32(0).F32(1).F32(3).F32(1);
}

void HalfSpaceRecordAlongY(NifBytes& kBytes, float fNormalY) {
    // Kind 5, then the normal, the constant 6 and the point (7, 8, 9). The point need not lie on
    // the plane: with normal (0, 1, 0) its dot product is 8, not 6.
    kBytes.U32(5).F32(0).F32(fNormalY).F32(0).F32(6).F32(7).F32(8).F32(9);
}

// Normal (0, 3, 0) and constant 6 stay as they are; the point is carried.
void HalfSpaceRecord(NifBytes& kBytes) {
    HalfSpaceRecordAlongY(kBytes, 3.0f);
}

// A sphere, a union of a box and a half-space (normal (0, 1, 0)), and a capsule.
void UnionRecord(NifBytes& kBytes) {
    // A union is kind 4 and a child count, with the child records straight after it.
    kBytes.U32(4).U32(3);
    SphereRecord(kBytes);
    kBytes.U32(4).U32(2);
    BoxRecord(kBytes);
    HalfSpaceRecordAlongY(kBytes, 1.0f);
    CapsuleRecord(kBytes);
}

// Three vectors and three floats: a sphere about the first vector, the last float its
// radius.
void OldSphereRecord(NifBytes& kBytes) {
    kBytes.U32(3).F32(1).F32(2).F32(3);
    // Fills the other two vectors and the first two floats with 100 to 107. One of these taken for
    // the centre or the radius would show at once.
    for (int i = 0; i < 8; ++i) kBytes.F32(100.0f + static_cast<float>(i));
    kBytes.F32(2.5f);
}

// Unions nested iLevels deep, the innermost one empty.
RecordWriter NestedUnions(int iLevels) {
    return [iLevels](NifBytes& kBytes) {
        // Opens iLevels - 1 unions of one child each; the line after ends the chain with an empty
        // one. Three levels give 4 1, 4 1, 4 0.
        for (int i = 1; i < iLevels; ++i) kBytes.U32(4).U32(1);
        kBytes.U32(4).U32(0);
    };
}

// A file of one VolumeRecord laid out as the engine's writer lays it out.
std::string LittleEndianFile(const RecordWriter& writeRecord) {
    NifFile kFile(V20_0_0_4, {"VolumeRecord"}, {}, true);
    writeRecord(kFile.Begin(0));
    return kFile.End().Bytes();
}

std::string BigEndianFile(const RecordWriter& writeRecord) {
    NifBytes kBytes;
    kBytes.Header(V20_0_0_4, 1, 0).BigEndian().U16(1).Name("VolumeRecord").U16(0).U32(0);
    writeRecord(kBytes);
    // The top-level list: one entry, object 0.
    kBytes.U32(1).U32(0);
    return kBytes.Bytes();
}

class NiCollisionVolumeStreamTest : public test_support::EngineStreamTest {
protected:
    void SetUp() override {
        EngineStreamTest::SetUp();
        // The name has to match the type name that both file builders write, or the record could
        // not be created.
        NiObjectStream::RegisterCreator("VolumeRecord", &VolumeRecord::CreateObject);
        // Without a filled table no volume can be read; the last test relies on that.
        NiVolumeCreateTable::Fill();
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, so no later test finds the table or the creator
        // left behind.
        NiVolumeCreateTable::Clear();
        NiObjectStream::UnregisterCreator("VolumeRecord");
        EngineStreamTest::TearDown();
    }

    // The volume of a load of the bytes; null (and the test failed) when the load fails.
    const NiCollisionVolume* LoadVolume(const std::string& kBytes) {
        VolumeRecord* pkRecord = LoadTop<VolumeRecord>(kBytes);
        // An ASSERT cannot be used in a function that returns a value, so the test goes on and the
        // null is handled below.
        EXPECT_NE(pkRecord, nullptr) << m_kStream.GetErrorText();
        return pkRecord ? pkRecord->m_pkVolume.get() : nullptr;
    }
    // The load fails as damaged with that reason.
    void ExpectDamaged(const RecordWriter& writeRecord, const char* pcReason) {
        EXPECT_FALSE(Load(LittleEndianFile(writeRecord)));
        EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
        // Compares the characters, not the pointers. The text tells one cause of damage from
        // another, as they share one error code.
        EXPECT_STREQ(m_kStream.GetErrorText(), pcReason);
    }
};

std::unique_ptr<NiCollisionVolume> ExpectedUnion() {
    auto pkInner = std::make_unique<NiUnionVolume>();
    // A union owns the children it is given, so they are passed as plain new objects and never
    // deleted here.
    pkInner->AddChild(new NiBoxVolume(
        NiOrientedBox(NiVec3(1, 2, 3), NiVec3(0, 2, 0), NiVec3(-1, 0, 0), NiVec3(0, 0, 0.5f), 4, 5, 6)));
    // The point is (7, 6, 9), not the record's (7, 8, 9), because this constructor works out the
    // constant from it: 6 x 1 = 6. Equals does not look at the point, so the two still match.
    pkInner->AddChild(new NiHalfSpaceVolume(NiVec3(7, 6, 9), NiVec3(0, 1, 0)));
    auto pkUnion = std::make_unique<NiUnionVolume>();
    pkUnion->AddChild(new NiSphereVolume(NiVec3(1.5f, -2.25f, 3.0f), 0.75f));
    // The inner union changes owner here; without release it would be deleted twice.
    pkUnion->AddChild(pkInner.release());
    pkUnion->AddChild(new NiCapsuleVolume(NiVec3(0, 0, 0), NiVec3(0, 0, 1), 3, 1));
    return pkUnion;
}

struct RecordCase {
    const char* m_pcName;
    RecordWriter m_writeRecord;
    int m_iKind;
};

TEST_F(NiCollisionVolumeStreamTest, EveryKindReadsFromBothByteOrdersAndWritesTheSameBytesBack) {
    const RecordCase akCases[] = {
        {"sphere", SphereRecord, NiCollisionVolume::SPHERE_BV},
        {"box", BoxRecord, NiCollisionVolume::BOX_BV},
        {"capsule", CapsuleRecord, NiCollisionVolume::CAPSULE_BV},
        {"half-space", HalfSpaceRecord, NiCollisionVolume::HALFSPACE_BV},
        {"union", UnionRecord, NiCollisionVolume::UNION_BV},
    };
    for (const RecordCase& kCase : akCases) {
        SCOPED_TRACE(kCase.m_pcName);
        const std::string kLittle = LittleEndianFile(kCase.m_writeRecord);
        for (const std::string& kFile : {kLittle, BigEndianFile(kCase.m_writeRecord)}) {
            const NiCollisionVolume* pkVolume = LoadVolume(kFile);
            ASSERT_NE(pkVolume, nullptr);
            EXPECT_EQ(pkVolume->GetKind(), kCase.m_iKind);
            // Even after a big-endian load the save must give the little-endian file. The
            // comparison also covers what Equals would miss, such as the half-space's point.
            EXPECT_EQ(test_support::SaveToBytes(Top<VolumeRecord>()), kLittle);
        }
    }
}

TEST_F(NiCollisionVolumeStreamTest, RecordsHoldTheirValuesInFieldOrderAsRead) {
    // A failed load gives null, and dynamic_cast of null is null, so the assertion below catches
    // both a failed load and a wrong kind.
    const auto* pkSphere = dynamic_cast<const NiSphereVolume*>(LoadVolume(BigEndianFile(SphereRecord)));
    ASSERT_NE(pkSphere, nullptr);
    EXPECT_EQ(pkSphere->GetCenter(), NiVec3(1.5f, -2.25f, 3.0f));
    EXPECT_EQ(pkSphere->GetRadius(), 0.75f);

    const auto* pkBox = dynamic_cast<const NiBoxVolume*>(LoadVolume(BigEndianFile(BoxRecord)));
    ASSERT_NE(pkBox, nullptr);
    EXPECT_TRUE(pkBox->GetBox().Equals(
        NiOrientedBox(NiVec3(1, 2, 3), NiVec3(0, 2, 0), NiVec3(-1, 0, 0), NiVec3(0, 0, 0.5f), 4, 5, 6)));

    const auto* pkCapsule = dynamic_cast<const NiCapsuleVolume*>(LoadVolume(BigEndianFile(CapsuleRecord)));
    ASSERT_NE(pkCapsule, nullptr);
    EXPECT_EQ(pkCapsule->GetAxis(), NiVec3(0, 0, 1));
    EXPECT_EQ(pkCapsule->GetExtent(), 3.0f);
    EXPECT_EQ(pkCapsule->GetRadius(), 1.0f);
    // The segment is not in the record but worked out from it: extent less radius is 3 - 1 = 2, so
    // it starts 2 below the centre and runs 4 along the axis.
    EXPECT_EQ(pkCapsule->GetSegment().m_kOrigin, NiVec3(0, 0, -2));
    EXPECT_EQ(pkCapsule->GetSegment().m_kDirection, NiVec3(0, 0, 4));

    const auto* pkHalfSpace = dynamic_cast<const NiHalfSpaceVolume*>(LoadVolume(BigEndianFile(HalfSpaceRecord)));
    ASSERT_NE(pkHalfSpace, nullptr);
    EXPECT_EQ(pkHalfSpace->GetPlane().m_kNormal, NiVec3(0, 3, 0));
    EXPECT_EQ(pkHalfSpace->GetPlane().m_fConstant, 6.0f);
    EXPECT_EQ(pkHalfSpace->GetPoint(), NiVec3(7, 8, 9));

    const NiCollisionVolume* pkUnion = LoadVolume(BigEndianFile(UnionRecord));
    ASSERT_NE(pkUnion, nullptr);
    EXPECT_TRUE(pkUnion->Equals(*ExpectedUnion()));
    EXPECT_EQ(pkUnion->GetHitChild(), 0);
}

TEST_F(NiCollisionVolumeStreamTest, AnOldKindThreeRecordBecomesASphereAndIsWrittenBackAsOne) {
    for (const std::string& kFile : {LittleEndianFile(OldSphereRecord), BigEndianFile(OldSphereRecord)}) {
        const auto* pkSphere = dynamic_cast<const NiSphereVolume*>(LoadVolume(kFile));
        ASSERT_NE(pkSphere, nullptr);
        EXPECT_EQ(pkSphere->GetKind(), NiCollisionVolume::SPHERE_BV);
        EXPECT_EQ(pkSphere->GetCenter(), NiVec3(1, 2, 3));
        EXPECT_EQ(pkSphere->GetRadius(), 2.5f);
        // The save is a plain kind 0 record; the eight values in between are gone for good.
        EXPECT_EQ(test_support::SaveToBytes(Top<VolumeRecord>()), LittleEndianFile([](NifBytes& kBytes) {
                      kBytes.U32(0).F32(1).F32(2).F32(3).F32(2.5f);
                  }));
    }
}

TEST_F(NiCollisionVolumeStreamTest, AnUnknownKindFailsTheOwnersLoadAtTheTopOrInsideAUnion) {
    const char* pcReason = "NIF file has a collision volume of an unknown kind.";
    ExpectDamaged([](NifBytes& kBytes) { kBytes.U32(6).F32(1).F32(2).F32(3).F32(4); }, pcReason);
    // As a signed number this kind is -1, so a check against the highest kind alone would let it
    // through.
    ExpectDamaged([](NifBytes& kBytes) { kBytes.U32(0xFFFFFFFF).F32(1).F32(2).F32(3).F32(4); }, pcReason);
    ExpectDamaged(
        [](NifBytes& kBytes) {
            // A good sphere comes first, so the failure has to pass out through a union that is
            // already partly read.
            kBytes.U32(4).U32(2);
            SphereRecord(kBytes);
            kBytes.U32(7).F32(1).F32(2).F32(3).F32(4);
        },
        pcReason);
}

TEST_F(NiCollisionVolumeStreamTest, AUnionChildCountTheFileCannotHoldFailsBeforeAnyChildIsMade) {
    // Two children need at least 16 bytes; one sphere record is 20, but four billion
    // children cannot fit.
    ExpectDamaged(
        [](NifBytes& kBytes) {
            // The smallest child is an empty union, a kind and a count, which is where 8 bytes a
            // child comes from.
            kBytes.U32(4).U32(0xFFFFFFFF);
            SphereRecord(kBytes);
        },
        "NIF file has a count larger than the rest of the file.");
}

TEST_F(NiCollisionVolumeStreamTest, UnionsNestUpToTheLimitAndNoDeeper) {
    const NiCollisionVolume* pkVolume = LoadVolume(LittleEndianFile(NestedUnions(NiUnionVolume::MAX_NESTING)));
    ASSERT_NE(pkVolume, nullptr);
    EXPECT_EQ(test_support::SaveToBytes(Top<VolumeRecord>()),
              LittleEndianFile(NestedUnions(NiUnionVolume::MAX_NESTING)));

    // This load stops with its unions still open. The load after it would fail too if the depth
    // were not taken back.
    ExpectDamaged(NestedUnions(NiUnionVolume::MAX_NESTING + 1), "NIF file nests collision volume unions too deeply.");
    // The limit counts the unions being read, not every union read so far.
    EXPECT_NE(LoadVolume(LittleEndianFile(NestedUnions(NiUnionVolume::MAX_NESTING))), nullptr);
}

TEST_F(NiCollisionVolumeStreamTest, ARecordCutShortFailsTheLoad) {
    // Each record stops one float early, such as 14 of the box's 15, except the old kind 3, which
    // stops after its first vector with nine floats to come.
    const RecordWriter akCutRecords[] = {
        [](NifBytes& kBytes) { kBytes.U32(0).F32(1).F32(2).F32(3); },
        [](NifBytes& kBytes) {
            kBytes.U32(1);
            for (int i = 0; i < 14; ++i) kBytes.F32(1);
        },
        [](NifBytes& kBytes) { kBytes.U32(2).F32(0).F32(0).F32(0).F32(0).F32(0).F32(1).F32(3); },
        [](NifBytes& kBytes) { kBytes.U32(3).F32(1).F32(2).F32(3); },
        [](NifBytes& kBytes) { kBytes.U32(5).F32(0).F32(1).F32(0).F32(0).F32(7).F32(8); },
    };
    for (const RecordWriter& writeRecord : akCutRecords) {
        NifFile kFile(V20_0_0_4, {"VolumeRecord"}, {}, true);
        writeRecord(kFile.Begin(0));
        // No top-level list either: the file ends inside the record.
        EXPECT_FALSE(Load(kFile.Bytes().Bytes()));
        EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
    }
}

TEST_F(NiCollisionVolumeStreamTest, VolumesCannotBeReadUntilTheTableIsFilled) {
    // TearDown clears the table once more, so Clear must also work on an empty one.
    NiVolumeCreateTable::Clear();
    ExpectDamaged(SphereRecord, "NIF file has a collision volume and no collision library reads it.");
}

}  // namespace
