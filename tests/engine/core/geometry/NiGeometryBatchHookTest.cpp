/*
 * Follows a visible leaf on its way to the visible set, to a custom receiver or to an installed
 * batch hook. FakeHook logs each acquire, release, add and withdraw with the id of its record, so
 * the tests can compare whole call sequences, and its switches make it refuse a record or an add.
 * The hook is installed globally, so it has to be taken out again before the fixture that owns it
 * is destroyed. Records stay with their leaf from one visit to the next, which is why the order of
 * renewing and releasing them matters.
 */
#include "engine/core/camera/NiCuller.h"
#include "engine/core/camera/NiVisibleSet.h"
#include "engine/core/geometry/NiGeometryBatchHook.h"
#include "engine/core/geometry/NiLines.h"
#include "engine/core/geometry/NiLinesData.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/scene/NiNode.h"

#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// Carries an id so that the log can tell an old record of a leaf from its new one.
struct FakeRecord : NiBatchRecord {
    explicit FakeRecord(int iId) : m_iId(iId) {}
    int m_iId;
};

// Hands out one record per acquisition and logs every call by record id.
class FakeHook final : public NiGeometryBatchHook {
public:
    bool IsBatching() const override { return m_bBatching; }
    NiBatchRecord* Acquire(NiGeometry*) override {
        if (!m_bHasRoom) {
            m_kLog.push_back("Acquire none");
            return nullptr;
        }
        // The size is read before the record goes in, so ids start at 1.
        m_kRecords.emplace_back(static_cast<int>(m_kRecords.size()) + 1);
        m_kLog.push_back("Acquire " + std::to_string(m_kRecords.back().m_iId));
        return &m_kRecords.back();
    }
    void Release(NiBatchRecord* pkRecord) override { m_kLog.push_back("Release " + Id(pkRecord)); }
    bool Add(NiBatchRecord* pkRecord, NiGeometry* pkGeometry) override {
        m_kLog.push_back("Add " + Id(pkRecord));
        // A geometry is remembered only if the add was taken; a refused one shows in the log
        // alone.
        if (m_bAddTakes) m_kAdded.push_back(pkGeometry);
        return m_bAddTakes;
    }
    std::uint32_t Withdraw(NiBatchRecord* pkRecord, NiGeometry*) override {
        m_kLog.push_back("Withdraw " + Id(pkRecord));
        return m_uiWithdrawn;
    }

    static std::string Id(NiBatchRecord* pkRecord) {
        // The cast holds because the records passed in here were handed out by Acquire as
        // FakeRecord objects.
        return std::to_string(static_cast<FakeRecord*>(pkRecord)->m_iId);
    }

    bool m_bBatching = true;
    bool m_bHasRoom = true;
    bool m_bAddTakes = true;
    // How many filings of the geometry Withdraw reports.
    std::uint32_t m_uiWithdrawn = 1;
    std::vector<std::string> m_kLog;
    std::vector<NiGeometry*> m_kAdded;
    // A deque keeps the handed-out records where they are.
    std::deque<FakeRecord> m_kRecords;
};

// With the custom receiver switched on, visible geometry reaches ReceiveVisible instead of a
// visible set; this culler is given no set.
class ReceivingCuller : public NiCuller {
public:
    ReceivingCuller() { SetCustomReceiver(true); }
    void ReceiveVisible(NiGeometry* pkGeometry) override { m_kReceived.push_back(pkGeometry); }
    std::vector<NiGeometry*> m_kReceived;
};

// Returns an unheld object with one triangle over three vertices; the tests put it into an
// NiPointer at once, which later ends its life.
NiTriShape* Triangle() {
    return new NiTriShape(3, new NiVec3[3], nullptr, nullptr, nullptr, 0, 0, 1, new std::uint16_t[3]{0, 1, 2});
}

class NiGeometryBatchHookTest : public test_support::EngineStreamTest {
protected:
    void TearDown() override {
        // m_kHook dies with the fixture after this, and the global pointer must not outlast it.
        // Shapes held by a test's locals are gone by now, so their releases still reached the
        // hook.
        NiGeometryBatchHook::Install(nullptr);
        EngineStreamTest::TearDown();
    }
    FakeHook m_kHook;
    NiVisibleSet m_kSet;
    NiCuller m_kCuller{&m_kSet};
};

TEST_F(NiGeometryBatchHookTest, WithoutAHookOrWhileItDoesNotBatchVisibleGeometryGoesToTheVisibleSet) {
    NiPointer<NiTriShape> spShape = Triangle();
    spShape->AcceptVisible(m_kCuller);
    NiGeometryBatchHook::Install(&m_kHook);
    m_kHook.m_bBatching = false;
    spShape->AcceptVisible(m_kCuller);

    // One entry comes from the visit without a hook and one from the visit with an idle hook; the
    // second visit must not even ask for a record.
    ASSERT_EQ(m_kSet.GetCount(), 2u);
    EXPECT_EQ(m_kSet.GetAt(1), spShape);
    EXPECT_TRUE(m_kHook.m_kLog.empty());
    EXPECT_EQ(spShape->GetBatchRecord(), nullptr);
}

TEST_F(NiGeometryBatchHookTest, WhileBatchingALeafAcquiresItsRecordOnceAndAddsItselfInsteadOfTheVisibleSet) {
    NiGeometryBatchHook::Install(&m_kHook);
    NiPointer<NiTriShape> spShape = Triangle();
    spShape->AcceptVisible(m_kCuller);
    spShape->AcceptVisible(m_kCuller);

    // The second visit finds the record of the first and adds with it, so there is one acquire for
    // two adds.
    EXPECT_EQ(m_kHook.m_kLog, (std::vector<std::string>{"Acquire 1", "Add 1", "Add 1"}));
    EXPECT_EQ(m_kSet.GetCount(), 0u);
    spShape = nullptr;
    EXPECT_EQ(m_kHook.m_kLog.back(), "Release 1");
}

TEST_F(NiGeometryBatchHookTest, ALeafTheBatcherHasNoRoomForTakesTheOrdinaryRoad) {
    NiGeometryBatchHook::Install(&m_kHook);
    NiPointer<NiTriShape> spShape = Triangle();
    m_kHook.m_bHasRoom = false;
    spShape->AcceptVisible(m_kCuller);
    m_kHook.m_bHasRoom = true;
    m_kHook.m_bAddTakes = false;
    ReceivingCuller kReceiver;
    // The first visit got no record, so this one asks again. It receives record 1, but the add is
    // refused and the leaf goes to the culler's receiver.
    spShape->AcceptVisible(kReceiver);

    EXPECT_EQ(m_kHook.m_kLog, (std::vector<std::string>{"Acquire none", "Acquire 1", "Add 1"}));
    EXPECT_EQ(m_kSet.GetCount(), 1u);
    EXPECT_EQ(kReceiver.m_kReceived, (std::vector<NiGeometry*>{spShape}));
}

TEST_F(NiGeometryBatchHookTest, PropagatingPropertiesMovesThisFramesFilingsToTheNewRecordBeforeLettingTheOldGo) {
    NiGeometryBatchHook::Install(&m_kHook);
    NiPointer<NiNode> spRoot = new NiNode();
    NiPointer<NiTriShape> spShape = Triangle();
    spRoot->AddChild(spShape);
    spShape->AcceptVisible(m_kCuller);
    spShape->AttachProperty(new NiAlphaProperty());
    // The hook now reports two filings withdrawn, and the leaf has to make up for both: that is
    // where the two "Add 2" entries come from.
    m_kHook.m_uiWithdrawn = 2;
    spRoot->RefreshProperties();

    // The new record is acquired before the old one is withdrawn, and the old one is released
    // last, once its filings have moved.
    EXPECT_EQ(m_kHook.m_kLog, (std::vector<std::string>{"Acquire 1", "Add 1", "Acquire 2", "Withdraw 1", "Add 2",
                                                        "Add 2", "Release 1"}));
    ASSERT_NE(spShape->GetBatchRecord(), nullptr);
    EXPECT_EQ(FakeHook::Id(spShape->GetBatchRecord()), "2");
}

TEST_F(NiGeometryBatchHookTest, PropagatingWhileNotBatchingLetsAStaleRecordGo) {
    NiGeometryBatchHook::Install(&m_kHook);
    NiPointer<NiTriShape> spShape = Triangle();
    spShape->AcceptVisible(m_kCuller);
    m_kHook.m_bBatching = false;
    spShape->PropagateProperties(new NiActiveProperties());

    // Without batching no new record is acquired, but the old one is still withdrawn and released.
    // The next batching visit then starts afresh with record 2.
    EXPECT_EQ(m_kHook.m_kLog, (std::vector<std::string>{"Acquire 1", "Add 1", "Withdraw 1", "Release 1"}));
    EXPECT_EQ(spShape->GetBatchRecord(), nullptr);
    m_kHook.m_bBatching = true;
    spShape->AcceptVisible(m_kCuller);
    EXPECT_EQ(m_kHook.m_kLog.back(), "Add 2");
}

TEST_F(NiGeometryBatchHookTest, TriangleKindsRenewTheirRecordWithTheirEffectsAndLinesDoNot) {
    NiGeometryBatchHook::Install(&m_kHook);
    NiPointer<NiTriShape> spShape = Triangle();
    NiPointer<NiLines> spLines = new NiLines(new NiLinesData(2, new NiVec3[2], nullptr, nullptr, 0, 0, nullptr));
    spShape->AcceptVisible(m_kCuller);
    spLines->AcceptVisible(m_kCuller);
    spShape->PropagateEffects(nullptr);
    spLines->PropagateEffects(nullptr);

    // The shape holds record 1 and the lines record 2. The effects replace record 1 by 3 with a
    // single add, as one filing was withdrawn; record 2 does not appear again.
    EXPECT_EQ(m_kHook.m_kLog,
              (std::vector<std::string>{"Acquire 1", "Add 1", "Acquire 2", "Add 2", "Acquire 3", "Withdraw 1",
                                        "Add 3", "Release 1"}));
}

TEST_F(NiGeometryBatchHookTest, ADyingLeafIsWithdrawnFromThisFramesBatchBeforeReleasingItsRecord) {
    NiGeometryBatchHook::Install(&m_kHook);
    NiPointer<NiTriShape> spShape = Triangle();
    spShape->AcceptVisible(m_kCuller);
    // This drops the last reference, so the leaf is destroyed here while the hook is still
    // installed.
    spShape = nullptr;

    EXPECT_EQ(m_kHook.m_kLog, (std::vector<std::string>{"Acquire 1", "Add 1", "Withdraw 1", "Release 1"}));
}

}  // namespace
