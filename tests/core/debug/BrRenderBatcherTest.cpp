/*
 * Feeds shapes through a culler into the static render batcher and checks what a recording
 * renderer drew, and in which order. A shape gets a record for its render state when its
 * properties are propagated; accepting it files a frame entry in that record, in a slot chosen by
 * its geometry data. DrawAll takes the records by ascending sort key, the slots in order and each
 * chain from its head, and leaves no entries behind. A shape that finds no room goes to the
 * visible set instead. The fixture switches the shared batcher on and off around each test.
 */
#include "core/containers/BrRadixSorter.h"
#include "core/debug/BrRenderBatcher.h"
#include "core/debug/BrRenderStateRecord.h"
#include "engine/core/camera/NiCuller.h"
#include "engine/core/camera/NiVisibleSet.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/properties/NiZBufferProperty.h"
#include "engine/core/texture/NiSourceTexture.h"

#include "tests/support/engine/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// With the defaults this is an opaque state that tests and writes depth, sort key 0x00, so a test
// names just the fields that differ.
struct StateSpec {
    bool bBlend = false;
    bool bTest = false;
    bool bNoSorter = false;
    bool bDepthTest = true;
    bool bDepthWrite = true;
    NiTexture* pkTexture = nullptr;
};

// Returns a new object that no smart pointer holds yet; the caller must put it in one or pass it
// on to Shape.
NiActiveProperties* MakeState(const StateSpec& kSpec) {
    auto* pkState = new NiActiveProperties();
    auto* pkAlpha = new NiAlphaProperty();
    pkAlpha->SetAlphaBlending(kSpec.bBlend);
    pkAlpha->SetAlphaTesting(kSpec.bTest);
    pkAlpha->SetNoSorter(kSpec.bNoSorter);
    pkState->SetProperty(pkAlpha);
    auto* pkZBuffer = new NiZBufferProperty();
    pkZBuffer->SetZBufferTest(kSpec.bDepthTest);
    pkZBuffer->SetZBufferWrite(kSpec.bDepthWrite);
    pkState->SetProperty(pkZBuffer);
    if (kSpec.pkTexture) {
        auto* pkTexturing = new NiTexturingProperty();
        pkTexturing->SetBaseTexture(kSpec.pkTexture);
        pkState->SetProperty(pkTexturing);
    }
    return pkState;
}

// Each call makes separate data, so shapes built from different calls land in different slots of a
// record, while shapes given one result share a slot.
NiTriShapeData* TriangleData() {
    return new NiTriShapeData(3, new NiVec3[3], nullptr, nullptr, nullptr, 0, 0, 1, new std::uint16_t[3]{0, 1, 2});
}

// A shape drawing `pkData` (a new triangle when null) with the given properties.
NiPointer<NiTriShape> Shape(NiActiveProperties* pkState, NiTriShapeData* pkData = nullptr) {
    NiPointer<NiTriShape> spShape = new NiTriShape(pkData ? pkData : TriangleData());
    // With the batcher enabled, this is what gives the shape its record: the record count rises
    // here, before the shape is accepted as visible.
    spShape->PropagateProperties(pkState);
    return spShape;
}

NiPointer<NiTexture> Texture() {
    return static_cast<NiTexture*>(NiSourceTexture::CreateForStream());
}

class BrRenderBatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        NiStaticData::Startup();
        BrRenderBatcher::SetEnabled(true);
        m_spOpaque = MakeState({});
        m_spBlended = MakeState({.bBlend = true});
    }
    void TearDown() override {
        m_spOpaque = nullptr;
        m_spBlended = nullptr;
        // The shapes were locals of the test body and are already gone, so there is nothing left
        // to draw, and their records must have gone with them.
        BrRenderBatcher::DrawAll();
        EXPECT_EQ(BrRenderBatcher::GetRecordCount(), 0u);
        BrRenderBatcher::SetEnabled(false);
        NiStaticData::Shutdown();
    }

    // Accepts the shapes in order, then draws the batch inside a frame.
    void CullAndDraw(const std::vector<NiGeometry*>& kShapes) {
        // Shapes the test accepted itself are still waiting in the batch, so an empty list draws
        // exactly those.
        for (NiGeometry* pkShape : kShapes) pkShape->AcceptVisible(m_kCuller);
        ASSERT_TRUE(m_kRenderer.StartFrame());
        ASSERT_TRUE(m_kRenderer.BeginUsingDefaultRenderTargetGroup(NiRenderer::CLEAR_ALL));
        m_kRenderer.m_kDrawn.clear();
        BrRenderBatcher::DrawAll();
        m_kRenderer.StopUsingRenderTargetGroup();
        m_kRenderer.FinishFrame();
        m_kRenderer.PresentFrame();
    }
    std::vector<const void*> Drawn(const std::vector<NiGeometry*>& kShapes) {
        return std::vector<const void*>(kShapes.begin(), kShapes.end());
    }

    test_support::RecordingRenderer m_kRenderer;
    // Receives the shapes the batcher did not take. Nothing here empties it, so its count adds up
    // over a test.
    NiVisibleSet m_kSet;
    NiCuller m_kCuller{&m_kSet};
    NiPointer<NiActiveProperties> m_spOpaque;
    NiPointer<NiActiveProperties> m_spBlended;
};

// The key is a sum of bits, and a higher key is drawn later: 0x10 for testing, 0x20 for blending,
// 0x40 for no-sorter when both of those are on, 0x80 for depth that is tested but not written. The
// last case has all four: 0x10 + 0x20 + 0x40 + 0x80 = 0xF0.
TEST_F(BrRenderBatcherTest, SortKeysRankTestingBlendingNoSorterAndDepthReadOnly) {
    struct Case {
        StateSpec kSpec;
        std::uint32_t uiKey;
    };
    const Case akCases[] = {
        {{}, 0x00},
        {{.bTest = true}, 0x10},
        {{.bBlend = true}, 0x20},
        {{.bBlend = true, .bTest = true}, 0x30},
        // No-sorter counts only with both blending and testing.
        {{.bBlend = true, .bNoSorter = true}, 0x20},
        {{.bTest = true, .bNoSorter = true}, 0x10},
        {{.bBlend = true, .bTest = true, .bNoSorter = true}, 0x70},
        {{.bDepthWrite = false}, 0x80},
        // Without depth testing the depth buffer is not read.
        {{.bDepthTest = false, .bDepthWrite = false}, 0x00},
        {{.bBlend = true, .bTest = true, .bNoSorter = true, .bDepthWrite = false}, 0xF0},
    };
    for (const Case& kCase : akCases) {
        NiPointer<NiActiveProperties> spState = MakeState(kCase.kSpec);
        const BrRenderStateRecord kRecord(BrRenderStateRecord::StateOf(spState));
        EXPECT_EQ(kRecord.GetSortKey(), kCase.uiKey) << "expected key " << kCase.uiKey;
    }
}

// spWood1 and spWood2 are separate objects with equal contents, so their shared record shows that
// states are matched by content, not by object.
TEST_F(BrRenderBatcherTest, GeometriesOfOneStateShareOneRecordAndTheBaseTextureTellsStatesApart) {
    NiPointer<NiTexture> spWood = Texture();
    NiPointer<NiTexture> spStone = Texture();
    NiPointer<NiActiveProperties> spWood1 = MakeState({.pkTexture = spWood});
    NiPointer<NiActiveProperties> spWood2 = MakeState({.pkTexture = spWood});
    NiPointer<NiActiveProperties> spStone1 = MakeState({.pkTexture = spStone});
    NiPointer<NiTriShape> aspShapes[] = {Shape(spWood1), Shape(spWood2), Shape(spStone1)};
    for (NiTriShape* pkShape : aspShapes) pkShape->AcceptVisible(m_kCuller);

    ASSERT_EQ(BrRenderBatcher::GetRecordCount(), 2u);
    EXPECT_EQ(aspShapes[0]->GetBatchRecord(), BrRenderBatcher::GetRecord(0));
    EXPECT_EQ(aspShapes[1]->GetBatchRecord(), BrRenderBatcher::GetRecord(0));
    EXPECT_EQ(aspShapes[2]->GetBatchRecord(), BrRenderBatcher::GetRecord(1));
    EXPECT_EQ(BrRenderBatcher::GetRecord(0)->GetRefCount(), 2u);
    EXPECT_EQ(BrRenderBatcher::GetRecord(0)->GetState().m_pkBaseTexture, spWood);
    EXPECT_EQ(m_kSet.GetCount(), 0u);
}

// spFirst opens slot 0, spOther slot 1, and spSecond, having spFirst's data, joins slot 0 at the
// head of its chain. Drawing slot by slot gives spSecond, spFirst, spOther, so shared data is
// drawn together although spOther was accepted in between.
TEST_F(BrRenderBatcherTest, GeometriesSharingDataShareASlotChainAndAreDrawnOneAfterTheOther) {
    NiPointer<NiTriShapeData> spShared = TriangleData();
    NiPointer<NiTriShape> spFirst = Shape(m_spOpaque, spShared);
    NiPointer<NiTriShape> spOther = Shape(m_spOpaque);
    NiPointer<NiTriShape> spSecond = Shape(m_spOpaque, spShared);
    for (NiGeometry* pkShape : {static_cast<NiGeometry*>(spFirst), static_cast<NiGeometry*>(spOther),
                                static_cast<NiGeometry*>(spSecond)}) {
        pkShape->AcceptVisible(m_kCuller);
    }

    const BrRenderStateRecord* pkRecord = BrRenderBatcher::GetRecord(0);
    ASSERT_EQ(pkRecord->GetEntryCount(), 2u);
    const BrRenderFrameEntry* pkChain = pkRecord->GetEntryChain(0);
    ASSERT_NE(pkChain, nullptr);
    ASSERT_NE(pkChain->m_pkNext, nullptr);
    EXPECT_EQ(pkChain->m_pkGeometry, spSecond);
    EXPECT_EQ(pkChain->m_pkNext->m_pkGeometry, spFirst);
    EXPECT_EQ(pkChain->m_pkNext->m_pkNext, nullptr);

    CullAndDraw({});
    EXPECT_EQ(m_kRenderer.m_kDrawn, Drawn({spSecond, spFirst, spOther}));
    EXPECT_EQ(pkRecord->GetEntryCount(), 0u);
    EXPECT_EQ(BrRenderBatcher::GetFrameEntriesUsed(), 0u);
}

// The keys decide, not the order of acceptance: opaque 0x00, tested 0x10, blended 0x20, depth
// read-only 0x80.
TEST_F(BrRenderBatcherTest, OpaqueGeometryIsDrawnBeforeBlendedWhicheverWasAcceptedFirst) {
    NiPointer<NiTriShape> spOpaque = Shape(m_spOpaque);
    NiPointer<NiTriShape> spBlended = Shape(m_spBlended);
    NiPointer<NiTriShape> spReadOnly = Shape(MakeState({.bDepthWrite = false}));
    NiPointer<NiTriShape> spTested = Shape(MakeState({.bTest = true}));

    CullAndDraw({spBlended, spOpaque});
    EXPECT_EQ(m_kRenderer.m_kDrawn, Drawn({spOpaque, spBlended}));
    CullAndDraw({spOpaque, spBlended});
    EXPECT_EQ(m_kRenderer.m_kDrawn, Drawn({spOpaque, spBlended}));
    CullAndDraw({spReadOnly, spBlended, spTested, spOpaque});
    EXPECT_EQ(m_kRenderer.m_kDrawn, Drawn({spOpaque, spTested, spBlended, spReadOnly}));
}

// Records are made in the order opaque, tested, blended. Once the first goes, the table holds
// blended (0x20) before tested (0x10), and tested must still be drawn first, so the key has to
// move along with its record.
TEST_F(BrRenderBatcherTest, ARecordReleasedBeforeOthersLeavesTheRestInTheirDrawOrder) {
    NiPointer<NiTriShape> spOpaque = Shape(m_spOpaque);
    NiPointer<NiTriShape> spTested = Shape(MakeState({.bTest = true}));
    NiPointer<NiTriShape> spBlended = Shape(m_spBlended);
    CullAndDraw({spBlended, spTested, spOpaque});
    EXPECT_EQ(m_kRenderer.m_kDrawn, Drawn({spOpaque, spTested, spBlended}));

    // The blended state, made last, takes the first place in the table with its own key.
    spOpaque = nullptr;
    ASSERT_EQ(BrRenderBatcher::GetRecordCount(), 2u);
    CullAndDraw({spBlended, spTested});
    EXPECT_EQ(m_kRenderer.m_kDrawn, Drawn({spTested, spBlended}));
}

// spSecond has slot 1 in the first frame and slot 0 in the next; a slot number kept from the
// earlier frame would point past the single slot in use.
TEST_F(BrRenderBatcherTest, AGeometryAloneInItsStateNextFrameIsDrawnWhateverSlotItHadBefore) {
    NiPointer<NiTriShape> spFirst = Shape(m_spOpaque);
    NiPointer<NiTriShape> spSecond = Shape(m_spOpaque);
    CullAndDraw({spFirst, spSecond});
    EXPECT_EQ(m_kRenderer.m_kDrawn, Drawn({spFirst, spSecond}));
    CullAndDraw({spSecond});
    EXPECT_EQ(m_kRenderer.m_kDrawn, Drawn({spSecond}));
}

// The sorter lives as long as there is at least one record: it appears with the first, survives
// while one of two is left and goes with the last.
TEST_F(BrRenderBatcherTest, ReleasingTheLastRecordDeletesTheSorterAndTheNextAcquisitionMakesItAgain) {
    EXPECT_EQ(BrRenderBatcher::GetSorter(), nullptr);
    NiPointer<NiTriShape> spOpaque = Shape(m_spOpaque);
    NiPointer<NiTriShape> spBlended = Shape(m_spBlended);
    ASSERT_EQ(BrRenderBatcher::GetRecordCount(), 2u);
    ASSERT_NE(BrRenderBatcher::GetSorter(), nullptr);
    EXPECT_EQ(BrRenderBatcher::GetSorter()->GetCapacity(), BrRenderBatcher::MAX_RECORDS);
    EXPECT_EQ(BrRenderBatcher::GetSorter()->GetKeySize(), 4u);

    spOpaque = nullptr;
    EXPECT_EQ(BrRenderBatcher::GetRecordCount(), 1u);
    EXPECT_NE(BrRenderBatcher::GetSorter(), nullptr);
    spBlended = nullptr;
    EXPECT_EQ(BrRenderBatcher::GetRecordCount(), 0u);
    EXPECT_EQ(BrRenderBatcher::GetSorter(), nullptr);

    // The fixture held m_spOpaque throughout, yet its record was gone: records are counted by
    // shapes, not by the state object.
    spOpaque = Shape(m_spOpaque);
    EXPECT_NE(BrRenderBatcher::GetSorter(), nullptr);
    CullAndDraw({spOpaque});
    EXPECT_EQ(m_kRenderer.m_kDrawn, Drawn({spOpaque}));
}

// spStays keeps the opaque record alive, so the blended one is added at place 1. When spStays
// moves too, the opaque record loses its last reference and the blended one drops to place 0.
TEST_F(BrRenderBatcherTest, APropertyChangeMovesTheGeometryToTheRecordOfItsNewState) {
    NiPointer<NiTriShape> spShape = Shape(m_spOpaque);
    NiPointer<NiTriShape> spStays = Shape(m_spOpaque);
    spShape->PropagateProperties(m_spBlended);

    ASSERT_EQ(BrRenderBatcher::GetRecordCount(), 2u);
    EXPECT_EQ(spShape->GetBatchRecord(), BrRenderBatcher::GetRecord(1));
    EXPECT_EQ(BrRenderBatcher::GetRecord(0)->GetRefCount(), 1u);
    EXPECT_EQ(BrRenderBatcher::GetRecord(1)->GetSortKey(), BrRenderStateRecord::KEY_ALPHA_BLENDING);

    spStays->PropagateProperties(m_spBlended);
    ASSERT_EQ(BrRenderBatcher::GetRecordCount(), 1u);
    EXPECT_EQ(BrRenderBatcher::GetRecord(0)->GetRefCount(), 2u);
}

TEST_F(BrRenderBatcherTest, AGeometryFiledBeforeItsStateChangesIsDrawnOnceInItsNewPlace) {
    NiPointer<NiTriShape> spMoving = Shape(m_spBlended);
    NiPointer<NiTriShape> spBlended = Shape(m_spBlended);
    NiPointer<NiTriShape> spOpaque = Shape(m_spOpaque);
    spMoving->AcceptVisible(m_kCuller);
    spBlended->AcceptVisible(m_kCuller);
    spOpaque->AcceptVisible(m_kCuller);
    // spMoving already waits under blending. It must leave that record and be drawn behind
    // spOpaque in the opaque one; were the old entry kept, it would be drawn among the blended
    // shapes.
    spMoving->PropagateProperties(m_spOpaque);

    CullAndDraw({});
    EXPECT_EQ(m_kRenderer.m_kDrawn, Drawn({spOpaque, spMoving, spBlended}));

    // The old record outlives the leaf, which must not stay in its chains.
    spMoving->AcceptVisible(m_kCuller);
    spMoving->PropagateProperties(m_spBlended);
    spMoving = nullptr;
    // spOpaque is not accepted in this frame but keeps the opaque record in place, so an entry
    // left there by spMoving would point at a destroyed shape.
    CullAndDraw({spBlended});
    EXPECT_EQ(m_kRenderer.m_kDrawn, Drawn({spBlended}));
}

TEST_F(BrRenderBatcherTest, WhileDisabledVisibleGeometryGoesToTheVisibleSet) {
    // Must come before the shape is made, because propagating properties while enabled would
    // already give it a record.
    BrRenderBatcher::SetEnabled(false);
    NiPointer<NiTriShape> spShape = Shape(m_spOpaque);
    spShape->AcceptVisible(m_kCuller);
    EXPECT_FALSE(BrRenderBatcher::IsEnabled());
    EXPECT_EQ(m_kSet.GetCount(), 1u);
    EXPECT_EQ(m_kSet.GetAt(0), spShape);
    EXPECT_EQ(spShape->GetBatchRecord(), nullptr);
    EXPECT_EQ(BrRenderBatcher::GetFrameEntriesUsed(), 0u);
    BrRenderBatcher::SetEnabled(true);
}

// Slot 0 chains spDying before spKept, slot 1 holds spAlone and slot 2 spAloneDying. A dying shape
// takes its entry with it, so slot 0 passes to spKept and slot 2 vanishes.
TEST_F(BrRenderBatcherTest, AGeometryThatDiesBeforeTheBatchIsDrawnIsNotDrawn) {
    NiPointer<NiTriShapeData> spShared = TriangleData();
    NiPointer<NiTriShape> spDying = Shape(m_spOpaque, spShared);
    NiPointer<NiTriShape> spKept = Shape(m_spOpaque, spShared);
    NiPointer<NiTriShape> spAlone = Shape(m_spOpaque);
    // The dying one heads one slot's chain and is alone in another's.
    spKept->AcceptVisible(m_kCuller);
    spDying->AcceptVisible(m_kCuller);
    spAlone->AcceptVisible(m_kCuller);
    NiPointer<NiTriShape> spAloneDying = Shape(m_spOpaque);
    spAloneDying->AcceptVisible(m_kCuller);
    spDying = nullptr;
    spAloneDying = nullptr;

    EXPECT_EQ(BrRenderBatcher::GetRecord(0)->GetEntryCount(), 2u);
    CullAndDraw({});
    EXPECT_EQ(m_kRenderer.m_kDrawn, Drawn({spKept, spAlone}));
}

// spDying, spMiddle and spLast open slots 0, 1 and 2. After spDying goes, spLast's slot is number
// 0, so spLater, with the same data, must be chained there and not at the old number 2, which
// spNew then takes.
TEST_F(BrRenderBatcherTest, ASlotRefilledFromTheLastStillGathersItsDataAndEachFrameStartsWithNoSlots) {
    NiPointer<NiTriShapeData> spMoved = TriangleData();
    NiPointer<NiTriShape> spDying = Shape(m_spOpaque);
    NiPointer<NiTriShape> spMiddle = Shape(m_spOpaque);
    NiPointer<NiTriShape> spLast = Shape(m_spOpaque, spMoved);
    NiPointer<NiTriShape> spLater = Shape(m_spOpaque, spMoved);
    spDying->AcceptVisible(m_kCuller);
    spMiddle->AcceptVisible(m_kCuller);
    spLast->AcceptVisible(m_kCuller);
    // The first slot empties and the last one takes its place.
    spDying = nullptr;
    spLater->AcceptVisible(m_kCuller);
    NiPointer<NiTriShape> spNew = Shape(m_spOpaque);
    spNew->AcceptVisible(m_kCuller);

    const BrRenderStateRecord* pkRecord = BrRenderBatcher::GetRecord(0);
    ASSERT_EQ(pkRecord->GetEntryCount(), 3u);
    ASSERT_NE(pkRecord->GetEntryChain(0), nullptr);
    EXPECT_EQ(pkRecord->GetEntryChain(0)->m_pkGeometry, spLater);
    CullAndDraw({});
    EXPECT_EQ(m_kRenderer.m_kDrawn, Drawn({spLater, spLast, spMiddle, spNew}));

    // A new frame numbers slots from 0 again: spLast 0, spMiddle 1, and spLater joins slot 0 at
    // the head.
    CullAndDraw({spLast, spMiddle, spLater});
    EXPECT_EQ(m_kRenderer.m_kDrawn, Drawn({spLater, spLast, spMiddle}));
}

TEST_F(BrRenderBatcherTest, BeyondTheSlotsOfARecordOrTheFrameEntriesGeometryTakesTheOrdinaryRoad) {
    std::vector<NiPointer<NiTriShape>> kDistinct;
    // The bound is inclusive, giving one shape more than there are slots, each with its own data.
    for (std::uint32_t i = 0; i <= BrRenderStateRecord::MAX_ENTRY_SLOTS; ++i) kDistinct.push_back(Shape(m_spOpaque));
    for (NiTriShape* pkShape : kDistinct) pkShape->AcceptVisible(m_kCuller);
    EXPECT_EQ(BrRenderBatcher::GetRecord(0)->GetEntryCount(), BrRenderStateRecord::MAX_ENTRY_SLOTS);
    ASSERT_EQ(m_kSet.GetCount(), 1u);
    EXPECT_EQ(m_kSet.GetAt(0), kDistinct.back());
    // A geometry whose data already has a slot still fits.
    kDistinct.front()->AcceptVisible(m_kCuller);
    EXPECT_EQ(m_kSet.GetCount(), 1u);

    NiPointer<NiTriShapeData> spShared = TriangleData();
    std::vector<NiPointer<NiTriShape>> kShared;
    // Counts what is free after the opaque shapes. The blended ones share data and use a single
    // slot, which leaves the frame entries as the limit; the inclusive loop makes one too many.
    const std::uint32_t uiLeft = BrRenderBatcher::MAX_FRAME_ENTRIES - BrRenderBatcher::GetFrameEntriesUsed();
    for (std::uint32_t i = 0; i <= uiLeft; ++i) kShared.push_back(Shape(m_spBlended, spShared));
    for (NiTriShape* pkShape : kShared) pkShape->AcceptVisible(m_kCuller);
    EXPECT_EQ(BrRenderBatcher::GetFrameEntriesUsed(), BrRenderBatcher::MAX_FRAME_ENTRIES);
    ASSERT_EQ(m_kSet.GetCount(), 2u);
    EXPECT_EQ(m_kSet.GetAt(1), kShared.back());

    CullAndDraw({});
    EXPECT_EQ(m_kRenderer.m_kDrawn.size(), BrRenderBatcher::MAX_FRAME_ENTRIES);
    // The opaque record, key 0x00, comes before the blended one, 0x20, so the opaque record's slot
    // 0 is drawn first.
    EXPECT_EQ(m_kRenderer.m_kDrawn.front(), kDistinct.front());
}

TEST_F(BrRenderBatcherTest, BeyondTheLastRecordANewStateIsNotBatched) {
    std::vector<NiPointer<NiTexture>> kTextures;
    std::vector<NiPointer<NiTriShape>> kShapes;
    for (std::uint32_t i = 0; i <= BrRenderBatcher::MAX_RECORDS; ++i) {
        kTextures.push_back(Texture());
        kShapes.push_back(Shape(MakeState({.pkTexture = kTextures.back()})));
    }
    EXPECT_EQ(BrRenderBatcher::GetRecordCount(), BrRenderBatcher::MAX_RECORDS);
    EXPECT_EQ(kShapes.back()->GetBatchRecord(), nullptr);
    kShapes.back()->AcceptVisible(m_kCuller);
    EXPECT_EQ(m_kSet.GetCount(), 1u);

    // Once a state is given up, the geometry left out finds room when next accepted.
    kShapes.front() = nullptr;
    // Accepting a shape with no record tries again to get one, so it is batched now and the
    // visible set does not grow.
    kShapes.back()->AcceptVisible(m_kCuller);
    EXPECT_EQ(m_kSet.GetCount(), 1u);
    EXPECT_NE(kShapes.back()->GetBatchRecord(), nullptr);
}

}  // namespace
