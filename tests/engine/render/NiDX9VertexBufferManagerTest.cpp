/*
 * Pins the vertex formats, strides and exact bytes that a vertex buffer manager produces for
 * shapes, skin partitions and screen-space vertices. The tests run on a recording device, so they
 * check either its call log or values read from a buffer at byte offsets. A geometry first gets
 * buffer data from a geometry group; packing then fills a stream and returns it, or null when it
 * fails. Locks pass through a shadow copy that the manager reuses between buffers, which is why
 * some tests pack or lock a second buffer to leave foreign bytes there.
 */
#include "engine/render/NiDX9VertexBufferManager.h"

#include "engine/core/object/NiPointer.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/NiDX9UnsharedGeometryGroup.h"
#include "platform/gfx/GfxCodes.h"
#include "tests/engine/render/RenderGeometryFixtures.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingDeviceTest.h"
#include "tests/support/gfx/RecordingResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using render_test::DebugCapture;
using render_test::FillPartition;
using render_test::MakeShape;

namespace {

// Owns the manager and the group for one test. Shapes passed to Adopt are held here until
// TearDown, so their buffer data can still be released while the group exists.
class NiDX9VertexBufferManagerTest : public test_support::RecordingDeviceTest {
protected:
    void SetUp() override {
        RecordingDeviceTest::SetUp();
        m_spManager = new NiDX9VertexBufferManager(m_pkDevice);
        m_spManager->SetMaxTextureSets(8);
        m_spGroup = std::make_unique<NiDX9UnsharedGeometryGroup>();
        m_spGroup->SetDevice(m_pkDevice);
        // Drops whatever the setup itself logged, so that Log().front() and the call counts refer
        // to the test's own packing.
        m_pkDevice->Log().clear();
    }
    void TearDown() override {
        // Buffer data has to go back while the group is alive, so this loop runs before the
        // references are dropped and the group is reset. Manager and group were both given the
        // device and are let go before the base fixture tears down.
        for (NiGeometryData* pkData : m_kData) m_spGroup->ReleaseGeometryBufferData(pkData);
        m_kData.clear();
        m_spGroup.reset();
        m_spManager = nullptr;
        RecordingDeviceTest::TearDown();
    }

    // Attaches buffer data to the geometry, which Pack later finds through GetRendererData. Call
    // this once before the first Pack of a geometry, because Pack dereferences that pointer
    // without a check.
    NiDX9GeometryBufferData* Adopt(NiGeometryData* pkData) {
        m_spGroup->CreateBufferData(pkData, nullptr);
        m_kData.push_back(pkData);
        return static_cast<NiDX9GeometryBufferData*>(pkData->GetRendererData());
    }
    // Hands the geometry's current stream 0 back to the manager, so a second call for the same
    // geometry is a repack that may keep its buffer. The default mask 0xFF marks all components
    // dirty.
    NiDX9VertexStream* Pack(NiGeometryData* pkData, std::uint32_t uiDirty = 0xFF) {
        auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(pkData->GetRendererData());
        return m_spManager->PackGeometry(pkData, nullptr, uiDirty, pkBufferData->GetStream(0), nullptr);
    }
    // Returns the live contents of the buffer, not a snapshot: a later pack into the same buffer
    // shows through the reference. Copy the vector when the earlier bytes are needed. The cast
    // relies on the stream's buffer having come from the recording device.
    static std::vector<std::uint8_t>& Bytes(const NiDX9VertexStream* pkStream) {
        return static_cast<test_support::RecordingVertexBuffer*>(pkStream->m_spVB.Get())->Bytes();
    }
    // Copies the value out with memcpy, so the offset needs no particular alignment. There is no
    // bounds check; offset plus sizeof(T) must lie inside the vector.
    template <class T>
    static T Read(const std::vector<std::uint8_t>& kBytes, std::size_t uiOffset) {
        T kValue{};
        std::memcpy(&kValue, kBytes.data() + uiOffset, sizeof(T));
        return kValue;
    }
    std::uint32_t CountCalls(const std::string& kPrefix) { return render_test::CountCalls(m_pkDevice->Log(), kPrefix); }

    NiPointer<NiDX9VertexBufferManager> m_spManager;
    std::unique_ptr<NiDX9UnsharedGeometryGroup> m_spGroup;
    std::vector<NiPointer<NiGeometryData>> m_kData;
};

TEST_F(NiDX9VertexBufferManagerTest, LayoutsFollowTheComponentTable) {
    struct Case {
        bool m_bNormals;
        bool m_bColors;
        std::uint16_t m_usSets;
        // Limit passed to SetMaxTextureSets. It caps how many of the shape's sets enter the
        // format.
        std::uint32_t m_uiStages;
        std::uint16_t m_usBonesPerVertex;  // 0xFFFF: no partition
        std::uint32_t m_uiFVF;
        std::uint32_t m_uiStride;
        // Sets that are really filled from the shape. This can be lower than the count in the FVF:
        // a shape without sets still gets room for one, with 0 written.
        std::uint32_t m_uiWrittenSets;
    };
    // Strides add up as 12 bytes of position, 12 of weights, 12 of normal, 4 of colour and 8 for
    // each set. Row three is 12 + 12 + 4 + 2 * 8 = 44. Twelve sets on 8 stages give 12 + 64 = 76,
    // and with 0 stages even the reserved set disappears, leaving 12. Four bones take three weight
    // slots, 12 + 12 + 8 = 32, while a partition with 0 bones is laid out like a plain shape.
    const Case akCases[] = {
        {false, false, 0, 8, 0xFFFF, 0x102, 20, 0},
        {false, true, 0, 8, 0xFFFF, 0x142, 24, 0},
        {true, true, 2, 8, 0xFFFF, 0x252, 44, 2},
        {false, false, 12, 8, 0xFFFF, 0x802, 76, 8},
        {false, false, 6, 4, 0xFFFF, 0x402, 44, 4},
        {false, false, 2, 0, 0xFFFF, 0x002, 12, 0},
        {false, false, 0, 8, 4, 0x10A, 32, 0},
        {false, false, 0, 8, 0, 0x102, 20, 0},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.m_uiFVF);
        NiPointer<NiTriShapeData> spData = MakeShape(3, kCase.m_bNormals, kCase.m_bColors, kCase.m_usSets);
        NiSkinPartition::Partition kPartition;
        // For the 0xFFFF marker the partition is not passed at all, so the 0 stored here is not
        // used in that case.
        kPartition.m_usBonesPerVertex = kCase.m_usBonesPerVertex == 0xFFFF ? 0 : kCase.m_usBonesPerVertex;
        m_spManager->SetMaxTextureSets(kCase.m_uiStages);
        const auto kFormat =
            m_spManager->ComputeVertexFormat(*spData, kCase.m_usBonesPerVertex == 0xFFFF ? nullptr : &kPartition);
        EXPECT_EQ(kFormat.m_uiFVF, kCase.m_uiFVF);
        EXPECT_EQ(kFormat.m_uiStride, kCase.m_uiStride);
        EXPECT_EQ(kFormat.m_uiWrittenTextureSets, kCase.m_uiWrittenSets);
    }

    // Every component at once: position, weights, normal, colour, sets.
    NiPointer<NiTriShapeData> spFull = MakeShape(3, true, true, 2);
    NiSkinPartition::Partition kPartition;
    // Three bones fill the three weight slots, so the normal moves to 12 + 12 = 24, the colour to
    // 36, the sets to 40, and the stride ends at 40 + 2 * 8 = 56.
    kPartition.m_usBonesPerVertex = 3;
    m_spManager->SetMaxTextureSets(8);
    const auto kFormat = m_spManager->ComputeVertexFormat(*spFull, &kPartition);
    EXPECT_EQ(kFormat.m_uiFVF, 0x25Au);
    EXPECT_EQ(kFormat.m_uiWeightOffset, 12u);
    EXPECT_EQ(kFormat.m_uiNormalOffset, 24u);
    EXPECT_EQ(kFormat.m_uiColorOffset, 36u);
    EXPECT_EQ(kFormat.m_uiTextureOffset, 40u);
    EXPECT_EQ(kFormat.m_uiStride, 56u);
}

TEST_F(NiDX9VertexBufferManagerTest, PackedVerticesHoldEachComponentAtItsOffset) {
    NiPointer<NiTriShapeData> spData = MakeShape(3, true, true, 2);
    NiDX9GeometryBufferData* pkBufferData = Adopt(spData);
    NiDX9VertexStream* pkStream = Pack(spData);
    ASSERT_NE(pkStream, nullptr);
    // Three vertices of 44 bytes make 132. Being the first log entry, it also shows that creating
    // the buffer data made no device call before the pack.
    EXPECT_EQ(m_pkDevice->Log().front(), "CreateVertexBuffer(132, 0x8, 0x252, 1) -> VertexBuffer#1");
    EXPECT_EQ(pkBufferData->GetFVF(), 0x252u);
    EXPECT_EQ(pkBufferData->GetVertexStride(0), 44u);
    EXPECT_EQ(pkBufferData->GetStream(0), pkStream);

    const auto& kBytes = Bytes(pkStream);
    const std::size_t uiVertex2 = 2 * 44;
    EXPECT_EQ(Read<float>(kBytes, uiVertex2 + 0), 2.0f);
    EXPECT_EQ(Read<float>(kBytes, uiVertex2 + 4), 2.5f);
    EXPECT_EQ(Read<float>(kBytes, uiVertex2 + 8), 2.25f);
    EXPECT_EQ(Read<float>(kBytes, uiVertex2 + 20), 1.0f);               // normal z
    // Colours are stored as alpha, red, green, blue from the high byte down. Green 0.5 * 255 =
    // 127.5 is rounded up to 0x80.
    EXPECT_EQ(Read<std::uint32_t>(kBytes, uiVertex2 + 24), 0xFFFF8000u);  // (1, 0.5, 0, 1)
    // The sets start at 12 + 12 + 4 = 28 within a vertex, and set 1 lies 8 bytes further on.
    EXPECT_EQ(Read<float>(kBytes, 44 + 28 + 8), 1.01f);                 // vertex 1, set 1
    EXPECT_EQ(Read<float>(kBytes, 44 + 28 + 12), 1.5f);
}

TEST_F(NiDX9VertexBufferManagerTest, ColoursOutsideTheUnitRangeStayInTheirOwnByte) {
    NiPointer<NiTriShapeData> spData = MakeShape(1, false, true, 0);
    spData->GetColors()[0] = NiRgba(1.5f, -0.25f, std::nanf(""), 0.5f);
    Adopt(spData);
    NiDX9VertexStream* pkStream = Pack(spData);
    ASSERT_NE(pkStream, nullptr);
    EXPECT_EQ(Read<std::uint32_t>(Bytes(pkStream), 12), 0x80FF0000u);
}

TEST_F(NiDX9VertexBufferManagerTest, SixSetsOnFourStagesWriteOnlyFour) {
    m_spManager->SetMaxTextureSets(4);
    NiPointer<NiTriShapeData> spData = MakeShape(2, false, false, 6);
    Adopt(spData);
    NiDX9VertexStream* pkStream = Pack(spData);
    ASSERT_NE(pkStream, nullptr);
    const auto& kBytes = Bytes(pkStream);
    // Four sets of 8 bytes after the position give 12 + 32 = 44; all six would give 60. The size
    // is asserted first because the reads below do not check bounds.
    ASSERT_EQ(kBytes.size(), 2u * 44u);
    for (std::uint32_t uiSet = 0; uiSet < 4; ++uiSet) {
        EXPECT_EQ(Read<float>(kBytes, 44 + 12 + 8 * uiSet), uiSet + 0.01f);
        EXPECT_EQ(Read<float>(kBytes, 44 + 12 + 8 * uiSet + 4), uiSet + 0.5f);
    }
}

// A volatile geometry does not reuse its stream although Pack offers the current one, so two packs
// log two creations. The mutable shape adds one more for its two packs, hence 3.
TEST_F(NiDX9VertexBufferManagerTest, AVolatileGeometryGetsAFreshBufferOnEveryPack) {
    NiPointer<NiTriShapeData> spData = MakeShape(3, false, false, 0);
    spData->SetConsistency(NiGeometryData::VOLATILE);
    Adopt(spData);
    ASSERT_NE(Pack(spData), nullptr);
    ASSERT_NE(Pack(spData), nullptr);
    EXPECT_EQ(CountCalls("CreateVertexBuffer("), 2u);

    // A mutable one keeps its buffer.
    NiPointer<NiTriShapeData> spMutable = MakeShape(3, false, false, 0);
    Adopt(spMutable);
    NiDX9VertexStream* pkFirst = Pack(spMutable);
    EXPECT_EQ(Pack(spMutable), pkFirst);
    EXPECT_EQ(CountCalls("CreateVertexBuffer("), 3u);
}

TEST_F(NiDX9VertexBufferManagerTest, ABufferOneVertexShortIsReplacedAndEverythingRewritten) {
    NiPointer<NiTriShapeData> spData = MakeShape(3, false, true, 0);
    Adopt(spData);
    NiDX9VertexStream* pkStream = Pack(spData);
    ASSERT_NE(pkStream, nullptr);

    // Only the colours are dirty, and the positions changed meanwhile: a fitting buffer is
    // kept and only the colours are written.
    spData->GetVertices()[0] = NiVec3(7.0f, 7.0f, 7.0f);
    spData->GetColors()[0] = NiRgba(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(Pack(spData, NiGeometryData::DIRTY_COLORS), pkStream);
    // The old x of vertex 0 is still there although the array now holds 7, because the mask left
    // the positions out.
    EXPECT_EQ(Read<float>(Bytes(pkStream), 0), 0.0f);
    EXPECT_EQ(Read<std::uint32_t>(Bytes(pkStream), 12), 0xFF0000FFu);

    // One vertex more: a new buffer, and the positions are written although only the
    // colours are dirty.
    auto* pkVertex = new NiVec3[4]{NiVec3(1, 2, 3), NiVec3(4, 5, 6), NiVec3(7, 8, 9), NiVec3(10, 11, 12)};
    auto* pkColor = new NiRgba[4];
    // The count grows from 3 to 4, so the existing 72-byte buffer no longer fits the 96 bytes
    // needed.
    spData->ReplaceArrays(4, pkVertex, nullptr, pkColor, nullptr, 0, 0);
    // Clearing the log makes the next creation its first entry. The device's buffer numbering is
    // not reset by this, so the new buffer is number 2.
    m_pkDevice->Log().clear();
    NiDX9VertexStream* pkNew = Pack(spData, NiGeometryData::DIRTY_COLORS);
    ASSERT_NE(pkNew, nullptr);
    EXPECT_EQ(m_pkDevice->Log().front(), "CreateVertexBuffer(96, 0x8, 0x142, 1) -> VertexBuffer#2");
    // The z of the fourth vertex, at 3 * 24 + 8 = 80. It can only be 12 if the positions were
    // written despite the colours-only mask, since a new buffer has no older vertices to keep.
    EXPECT_EQ(Read<float>(Bytes(pkNew), 3 * 24 + 8), 12.0f);
}

// Predicts the whole buffer after a partial repack by patching a copy of the first pack, then
// compares all bytes. That catches stray writes, a missed vertex at a run boundary and stale bytes
// taken from the shadow copy.
TEST_F(NiDX9VertexBufferManagerTest, ARepackRewritesTheDirtyComponentsAndKeepsEveryOtherByte) {
    struct Layout {
        bool m_bNormals;
        bool m_bColors;
        std::uint16_t m_usSets;
    };
    constexpr std::uint32_t P = NiGeometryData::DIRTY_VERTICES;
    constexpr std::uint32_t N = NiGeometryData::DIRTY_NORMALS;
    constexpr std::uint32_t C = NiGeometryData::DIRTY_COLORS;
    constexpr std::uint32_t T = NiGeometryData::DIRTY_TEXTURES;
    // Vertices over several of the packer's runs, the last one partial.
    constexpr std::uint16_t usVertices = 700;
    // The layouts leave out different components, so some masks name a component the vertex lacks.
    // Such a bit must change nothing. The layout without sets also has a reserved 8-byte slot that
    // must keep its bytes.
    for (const Layout& kLayout : {Layout{true, true, 2}, Layout{false, false, 0}, Layout{false, true, 1},
                                  Layout{true, false, 3}}) {
        for (std::uint32_t uiDirty : {P, N, C, T, P | N, P | C, N | C | T, 0xFFu}) {
            SCOPED_TRACE(testing::Message() << kLayout.m_bNormals << kLayout.m_bColors << kLayout.m_usSets << " dirty "
                                            << uiDirty);
            NiPointer<NiTriShapeData> spData =
                MakeShape(usVertices, kLayout.m_bNormals, kLayout.m_bColors, kLayout.m_usSets);
            Adopt(spData);
            NiDX9VertexStream* pkStream = Pack(spData);
            ASSERT_NE(pkStream, nullptr);
            // This has to be a copy: the repack writes into the same buffer, and a reference would
            // compare the result with itself.
            std::vector<std::uint8_t> kExpected = Bytes(pkStream);

            // Another geometry of the layout leaves its own bytes in the shadow copy.
            NiPointer<NiTriShapeData> spOther =
                MakeShape(usVertices, kLayout.m_bNormals, kLayout.m_bColors, kLayout.m_usSets);
            // These positions differ from those of the first shape, so a repack that began from
            // the shadow's leftovers instead of the buffer's contents would show -1, -2, -3 in
            // vertices whose positions are not dirty.
            for (std::uint32_t i = 0; i < usVertices; ++i) spOther->GetVertices()[i] = NiVec3(-1.0f, -2.0f, -3.0f);
            Adopt(spOther);
            ASSERT_NE(Pack(spOther), nullptr);

            // Every array changes; only the dirty ones may reach the buffer.
            const auto kFormat = m_spManager->ComputeVertexFormat(*spData, nullptr);
            const std::uint32_t uiStride = kFormat.m_uiStride;
            for (std::uint32_t i = 0; i < usVertices; ++i) {
                std::uint8_t* pucVertex = kExpected.data() + std::size_t{i} * uiStride;
                spData->GetVertices()[i] = NiVec3(i + 100.0f, 7.0f, -static_cast<float>(i));
                // The source array has changed in any case; the expected bytes follow only when
                // the component's bit is set. The copies of 12 and 8 bytes rely on the vector
                // types being plain packed floats.
                if (uiDirty & P) std::memcpy(pucVertex, &spData->GetVertices()[i], 12);
                if (kLayout.m_bNormals) {
                    spData->GetNormals()[i] = NiVec3(1.0f, 0.0f, static_cast<float>(i));
                    if (uiDirty & N) std::memcpy(pucVertex + kFormat.m_uiNormalOffset, &spData->GetNormals()[i], 12);
                }
                if (kLayout.m_bColors) {
                    spData->GetColors()[i] = NiRgba((i % 256) / 255.0f, 0.25f, 1.0f, 0.0f);
                    // Using the manager's own conversion means this test checks where colours
                    // land, not how they are converted. The literal colour values in the other
                    // tests cover that.
                    const std::uint32_t uiColor = NiDX9VertexBufferManager::PackDiffuse(spData->GetColors()[i]);
                    if (uiDirty & C) std::memcpy(pucVertex + kFormat.m_uiColorOffset, &uiColor, 4);
                }
                for (std::uint32_t uiSet = 0; uiSet < kLayout.m_usSets; ++uiSet) {
                    NiVec2& kCoord = spData->GetUVSet(uiSet)[i];
                    kCoord = NiVec2(uiSet + 10.0f, static_cast<float>(i));
                    if (uiDirty & T) std::memcpy(pucVertex + kFormat.m_uiTextureOffset + 8 * uiSet, &kCoord, 8);
                }
            }
            // The vertex count and layout are unchanged, so the same stream must come back; a
            // replacement would have been rewritten in full and hidden a faulty partial update.
            EXPECT_EQ(Pack(spData, uiDirty), pkStream);
            EXPECT_TRUE(Bytes(pkStream) == kExpected);
        }
    }
}

TEST_F(NiDX9VertexBufferManagerTest, WholeArraysPackToTheSameBytesAsThroughAVertexMap) {
    // The same vertices packed as a geometry and as a partition whose map reads them in
    // order: the two packers must agree on every layout and every dirty set.
    struct Layout {
        bool m_bNormals;
        bool m_bColors;
        std::uint16_t m_usSets;
    };
    constexpr std::uint16_t usVertices = 500;
    std::vector<std::uint16_t> kIdentity(usVertices);
    for (std::uint16_t i = 0; i < usVertices; ++i) kIdentity[i] = i;
    for (const Layout& kLayout : {Layout{false, false, 0}, Layout{true, false, 1}, Layout{false, true, 2},
                                  Layout{true, true, 2}, Layout{true, true, 3}, Layout{false, true, 5}}) {
        SCOPED_TRACE(testing::Message() << kLayout.m_bNormals << kLayout.m_bColors << kLayout.m_usSets);
        NiPointer<NiTriShapeData> spData =
            MakeShape(usVertices, kLayout.m_bNormals, kLayout.m_bColors, kLayout.m_usSets);
        Adopt(spData);
        NiSkinPartition::Partition kPartition;
        // No bones, weights or indices: the partition then has the same vertex format as the whole
        // shape, and the two buffers can be compared byte for byte.
        FillPartition(kPartition, kIdentity, 0, {}, {});
        // The partition carries its own buffer data next to the one Adopt gave the shape, so the
        // two packers fill separate streams.
        m_spGroup->CreateBufferData(spData, &kPartition);
        NiDX9VertexStream* pkWhole = nullptr;
        NiDX9VertexStream* pkMapped = nullptr;
        std::uint32_t uiRound = 0;
        // The first round starts with null streams and creates both buffers. Later rounds pass the
        // streams back with narrower masks, so components outside the mask must still hold the
        // values of an earlier round in both buffers.
        for (std::uint32_t uiDirty : {0xFFu, 0x1u, 0x2u, 0x4u, 0x8u, 0x9u, 0x6u}) {
            SCOPED_TRACE(uiDirty);
            ++uiRound;
            for (std::uint32_t i = 0; i < usVertices; ++i) {
                // The round number goes into the arrays so that old and new values differ. Without
                // it, a packer that ignored the mask would produce the same bytes.
                spData->GetVertices()[i] = NiVec3(i * 0.5f, static_cast<float>(uiRound), -1.0f);
                if (kLayout.m_bNormals) spData->GetNormals()[i] = NiVec3(0.0f, static_cast<float>(uiRound), 1.0f);
                if (kLayout.m_bColors) spData->GetColors()[i] = NiRgba((i % 7) / 7.0f, uiRound / 8.0f, 0.5f, 1.0f);
                for (std::uint32_t uiSet = 0; uiSet < kLayout.m_usSets; ++uiSet) {
                    spData->GetUVSet(uiSet)[i] = NiVec2(static_cast<float>(uiSet), uiRound + i / 512.0f);
                }
            }
            pkWhole = m_spManager->PackGeometry(spData, nullptr, uiDirty, pkWhole, nullptr);
            pkMapped = m_spManager->PackSkinPartition(spData, nullptr, &kPartition, uiDirty, pkMapped, nullptr);
            ASSERT_NE(pkWhole, nullptr);
            ASSERT_NE(pkMapped, nullptr);
            EXPECT_TRUE(Bytes(pkWhole) == Bytes(pkMapped));
        }
        // The partition is local to this iteration, so its buffer data must be released before it
        // goes out of scope.
        m_spGroup->ReleasePartitionBufferData(&kPartition);
    }
}

// The two fill values tell where the shadow's bytes came from: 0x11 for the first buffer, 0x22 for
// the second.
TEST_F(NiDX9VertexBufferManagerTest, ADiscardOrAppendLockReadsNothingBack) {
    gfx::GfxPtr<gfx::GfxVertexBuffer> spFirst;
    gfx::GfxPtr<gfx::GfxVertexBuffer> spSecond;
    ASSERT_EQ(m_pkDevice->CreateVertexBuffer(16, 0, 0, gfx::kPoolManaged, spFirst.Receive()), gfx::kResultOk);
    ASSERT_EQ(m_pkDevice->CreateVertexBuffer(16, 0, 0, gfx::kPoolManaged, spSecond.Receive()), gfx::kResultOk);
    auto& kFirst = static_cast<test_support::RecordingVertexBuffer*>(spFirst.Get())->Bytes();
    auto& kSecond = static_cast<test_support::RecordingVertexBuffer*>(spSecond.Get())->Bytes();
    std::fill(kFirst.begin(), kFirst.end(), 0x11);
    std::fill(kSecond.begin(), kSecond.end(), 0x22);

    // A plain lock keeps what the buffer holds.
    auto* pucShadow = static_cast<std::uint8_t*>(m_spManager->Lock(spFirst.Get(), 0, 16, 0));
    ASSERT_NE(pucShadow, nullptr);
    EXPECT_EQ(pucShadow[15], 0x11);
    ASSERT_TRUE(m_spManager->Unlock(spFirst.Get()));

    // The second buffer holds 0x22, yet the shadow still shows 0x11 from the earlier lock, so
    // nothing was read back. A caller using these flags must write the whole range it locks, or
    // leftovers are copied into the buffer.
    for (std::uint32_t uiFlags : {gfx::kLockDiscard, gfx::kLockNoOverwrite}) {
        pucShadow = static_cast<std::uint8_t*>(m_spManager->Lock(spSecond.Get(), 0, 16, uiFlags));
        ASSERT_NE(pucShadow, nullptr);
        EXPECT_EQ(pucShadow[15], 0x11);
        ASSERT_TRUE(m_spManager->Unlock(spSecond.Get()));
    }
    // Unlock copied the shadow out, leftovers included, and overwrote the 0x22.
    EXPECT_EQ(kSecond[15], 0x11);
    // All locks asked for 16 bytes, so the shadow was reused and did not grow.
    EXPECT_EQ(m_spManager->GetShadowCapacity(), 16u);
}

// Adds one shape of four vertices and a partition over it. Partition vertices reach the shape
// through their map, so valid map entries are 0 to 3.
class NiDX9VertexBufferManagerPartitionTest : public NiDX9VertexBufferManagerTest {
protected:
    void SetUp() override {
        NiDX9VertexBufferManagerTest::SetUp();
        m_spData = MakeShape(4, false, false, 0);
        m_kData.push_back(static_cast<NiGeometryData*>(m_spData));
    }
    void TearDown() override {
        // Goes before the base TearDown, which resets the group that this call needs.
        m_spGroup->ReleasePartitionBufferData(&m_kPartition);
        NiDX9VertexBufferManagerTest::TearDown();
    }
    // Creates the partition's buffer data on first use and packs all components without offering
    // an existing stream. With pvLocked the vertices go into the caller's memory, and the result
    // is null because there is no stream to return.
    NiDX9VertexStream* PackPartition(void* pvLocked = nullptr) {
        if (!m_kPartition.m_pvRendererData) m_spGroup->CreateBufferData(m_spData, &m_kPartition);
        return m_spManager->PackSkinPartition(m_spData, nullptr, &m_kPartition, 0xFF, nullptr, pvLocked);
    }

    NiPointer<NiTriShapeData> m_spData;
    NiSkinPartition::Partition m_kPartition;
};

TEST_F(NiDX9VertexBufferManagerPartitionTest, WeightsOffByMoreThanTheToleranceAreReportedAndStillPacked) {
    // The first vertex sums to 0.999995, off by 0.000005, and is tolerated. The second sums to
    // 0.9998, off by 0.0002, and is reported. The map {3, 1} makes the first packed vertex take
    // its position from shape vertex 3.
    FillPartition(m_kPartition, {3, 1}, 4, {0.25f, 0.25f, 0.25f, 0.249995f, 0.5f, 0.2f, 0.1f, 0.1998f}, {0, 1, 1});
    DebugCapture kCapture;
    NiDX9VertexStream* pkStream = PackPartition();
    ASSERT_NE(pkStream, nullptr);
    ASSERT_EQ(DebugCapture::Texts().size(), 1u);
    EXPECT_EQ(DebugCapture::Texts()[0], "ILLEGAL WEIGHTS! Vertex    1 - Weight Sum  0.99980  ( 0.00020)\n");

    const auto& kBytes = Bytes(pkStream);  // 0x10A: position, three weights, one set
    EXPECT_EQ(Read<float>(kBytes, 0), 3.0f);
    EXPECT_EQ(Read<float>(kBytes, 32 + 0), 1.0f);
    // The second vertex starts at 32 and its weights at 12 within it. Three of the four weights
    // are stored; the fourth, 0.1998, has no slot.
    EXPECT_EQ(Read<float>(kBytes, 32 + 12), 0.5f);
    EXPECT_EQ(Read<float>(kBytes, 32 + 16), 0.2f);
    EXPECT_EQ(Read<float>(kBytes, 32 + 20), 0.1f);
    EXPECT_EQ(static_cast<NiDX9GeometryBufferData*>(m_kPartition.m_pvRendererData)->GetFVF(), 0x10Au);
}

TEST_F(NiDX9VertexBufferManagerPartitionTest, EachBoneCountWritesItsWeightsAndClearsTheOtherSlots) {
    struct Case {
        std::uint16_t m_usBones;
        std::vector<float> m_kWeights;
        float m_afSlots[3];
    };
    // With two bones the second weight is not stored and its slot reads 0, while three bones store
    // all three. Four bones store the first three. The weights of each row sum to exactly 1, so no
    // report is expected.
    const Case akCases[] = {
        {1, {1.0f}, {1.0f, 0.0f, 0.0f}},
        {2, {0.75f, 0.25f}, {0.75f, 0.0f, 0.0f}},
        {3, {0.5f, 0.25f, 0.25f}, {0.5f, 0.25f, 0.25f}},
        {4, {0.5f, 0.25f, 0.125f, 0.125f}, {0.5f, 0.25f, 0.125f}},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.m_usBones);
        // Releasing first makes PackPartition create new buffer data for the next bone count. In
        // the first round the partition has none yet.
        m_spGroup->ReleasePartitionBufferData(&m_kPartition);
        FillPartition(m_kPartition, {2}, kCase.m_usBones, kCase.m_kWeights, {});
        // Bytes another geometry left behind must not survive in unused slots.
        std::vector<std::uint8_t> kLocked(32, 0xCD);
        DebugCapture kCapture;
        ASSERT_EQ(PackPartition(kLocked.data()), nullptr);  // no stream was given
        EXPECT_TRUE(DebugCapture::Texts().empty());
        for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(Read<float>(kLocked, 12 + 4 * i), kCase.m_afSlots[i]);
        EXPECT_EQ(Read<float>(kLocked, 0), 2.0f);
    }
}

TEST_F(NiDX9VertexBufferManagerPartitionTest, PartitionsPointingPastTheirVerticesAreRefused) {
    // Map entry 9 lies past the shape's four vertices.
    FillPartition(m_kPartition, {0, 9}, 1, {1.0f, 1.0f}, {});
    EXPECT_EQ(PackPartition(), nullptr);
    // Index 2 lies past the partition's two vertices, although the shape itself has a vertex 2.
    FillPartition(m_kPartition, {0, 1}, 1, {1.0f, 1.0f}, {0, 1, 2});
    EXPECT_EQ(PackPartition(), nullptr);
    // Five bones exceed the accepted four. The weights still sum to about 1, so it is the bone
    // count that is refused.
    FillPartition(m_kPartition, {0, 1}, 5, std::vector<float>(10, 0.2f), {});
    EXPECT_EQ(PackPartition(), nullptr);
    // The checks come before any buffer is created, so a refused partition costs no device
    // resource.
    EXPECT_EQ(CountCalls("CreateVertexBuffer("), 0u);
    // Entry 3 is the last valid one and index 1 the last partition vertex, so this pins the upper
    // limit as allowed.
    FillPartition(m_kPartition, {0, 3}, 1, {1.0f, 1.0f}, {0, 1, 1});
    EXPECT_NE(PackPartition(), nullptr);
}

// Screen vertices hold x, y, 0 and 1 in 16 bytes, then 4 for a colour and 8 for one texture set:
// 16 + 4 + 8 = 28. Unlike a shape without sets, they get no reserved texture slot.
TEST_F(NiDX9VertexBufferManagerTest, ScreenVerticesTakeStrides16To28) {
    const NiVec2 akPositions[2] = {NiVec2(10.0f, 20.0f), NiVec2(30.0f, 40.0f)};
    const NiRgba akColors[2] = {NiRgba(1, 1, 1, 1), NiRgba(0, 0, 0, 1)};
    const NiVec2 akTextures[2] = {NiVec2(0.25f, 0.75f), NiVec2(1.0f, 0.5f)};
    struct Case {
        bool m_bColors;
        bool m_bTextures;
        std::uint32_t m_uiFVF;
        std::uint32_t m_uiStride;
    };
    for (const Case& kCase : {Case{false, false, 0x004, 16}, Case{true, false, 0x044, 20},
                              Case{false, true, 0x104, 24}, Case{true, true, 0x144, 28}}) {
        SCOPED_TRACE(kCase.m_uiStride);
        auto spBufferData = std::make_unique<NiDX9GeometryBufferData>();
        // The buffer data is owned by this iteration, so it is registered with the group here and
        // released at the end, before the unique_ptr destroys it.
        m_spGroup->AddBufferData(spBufferData.get());
        NiDX9VertexStream* pkStream = m_spManager->PackScreenVertices(
            spBufferData.get(), 2, akPositions, kCase.m_bColors ? akColors : nullptr,
            kCase.m_bTextures ? akTextures : nullptr, 0xFF, nullptr, nullptr);
        ASSERT_NE(pkStream, nullptr);
        EXPECT_EQ(spBufferData->GetFVF(), kCase.m_uiFVF);
        const auto& kBytes = Bytes(pkStream);
        ASSERT_EQ(kBytes.size(), 2 * kCase.m_uiStride);
        const std::size_t uiVertex1 = kCase.m_uiStride;
        EXPECT_EQ(Read<float>(kBytes, uiVertex1 + 0), 30.0f);
        EXPECT_EQ(Read<float>(kBytes, uiVertex1 + 4), 40.0f);
        EXPECT_EQ(Read<float>(kBytes, uiVertex1 + 8), 0.0f);
        EXPECT_EQ(Read<float>(kBytes, uiVertex1 + 12), 1.0f);
        if (kCase.m_bColors) {
            EXPECT_EQ(Read<std::uint32_t>(kBytes, uiVertex1 + 16), 0xFF000000u);
        }
        if (kCase.m_bTextures) {
            // The texture pair is last in the vertex, so stride - 8 finds it at 16 without colours
            // and at 20 with them.
            EXPECT_EQ(Read<float>(kBytes, uiVertex1 + kCase.m_uiStride - 8), 1.0f);
        }
        m_spGroup->ReleaseBufferData(spBufferData.get());
    }
}

TEST_F(NiDX9VertexBufferManagerTest, AFailedCreateLockOrUnlockGivesNoStream) {
    // These are the three device calls a pack depends on, in the order it reaches them. A fresh
    // shape per case keeps a buffer left locked by one failure out of the others.
    for (const char* pcCall : {"CreateVertexBuffer", "Lock", "Unlock"}) {
        SCOPED_TRACE(pcCall);
        NiPointer<NiTriShapeData> spData = MakeShape(3, false, false, 0);
        Adopt(spData);
        m_pkDevice->FailCall(pcCall, gfx::kResultInvalidCall);
        EXPECT_EQ(Pack(spData), nullptr);
        // The manager's own lock was let go: the next pack goes through (after a failed
        // unlock the buffer itself stays locked, so that case cannot pack again).
        if (std::string(pcCall) != "Unlock") {
            EXPECT_NE(Pack(spData), nullptr);
        }
    }
}

}  // namespace
