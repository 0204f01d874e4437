/*
 * Keeps one shared, reference-counted record per distinct render state and one pool of frame
 * entries, all in a single global state. Geometry reaches it through the hook, which forwards to
 * the batcher or straight to the record, and records take their entries from the pool here.
 * Creating or deleting a record marks the draw order stale, and DrawAll sorts again before it
 * draws. DrawAll must close each frame, since nothing else makes the pool's entries free again.
 */
#include "core/debug/BrRenderBatcher.h"

#include "core/containers/BrRadixSorter.h"
#include "core/debug/BrRenderStateRecord.h"
#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/geometry/NiGeometryBatchHook.h"

#include <algorithm>
#include <bit>
#include <type_traits>

// The sorter reads the keys' bytes in memory order as little-endian numbers.
static_assert(std::endian::native == std::endian::little);

namespace {

struct BatcherState {
    bool m_bEnabled = false;
    std::uint32_t m_uiRecordCount = 0;
    // In creation order, with their sort keys beside them.
    BrRenderStateRecord* m_apkRecords[BrRenderBatcher::MAX_RECORDS] = {};
    std::uint32_t m_auiSortKeys[BrRenderBatcher::MAX_RECORDS] = {};
    // Written by Resort alone, so it lags behind the record table while m_bResortNeeded is set.
    BrRenderStateRecord* m_apkDrawOrder[BrRenderBatcher::MAX_RECORDS] = {};
    bool m_bResortNeeded = false;
    BrRenderFrameEntry m_akFrameEntries[BrRenderBatcher::MAX_FRAME_ENTRIES] = {};
    // Entries below this index are taken; that of a withdrawn geometry stays taken until DrawAll
    // returns the index to 0.
    std::uint32_t m_uiFrameEntriesUsed = 0;
    BrRadixSorter* m_pkSorter = nullptr;
    bool m_bDrawing = false;
};

// constinit rules out dynamic initialisation, so static constructors in other files can already
// use the batcher.
constinit BatcherState g_kBatcher;

// How geometry in the engine reaches the batcher.
class BatcherHook final : public NiGeometryBatchHook {
public:
    bool IsBatching() const override { return g_kBatcher.m_bEnabled; }
    NiBatchRecord* Acquire(NiGeometry* pkGeometry) override { return BrRenderBatcher::Acquire(pkGeometry); }
    void Release(NiBatchRecord* pkRecord) override {
        BrRenderBatcher::Release(static_cast<BrRenderStateRecord*>(pkRecord));
    }
    bool Add(NiBatchRecord* pkRecord, NiGeometry* pkGeometry) override {
        return static_cast<BrRenderStateRecord*>(pkRecord)->AddGeometry(pkGeometry);
    }
    std::uint32_t Withdraw(NiBatchRecord* pkRecord, NiGeometry* pkGeometry) override {
        return static_cast<BrRenderStateRecord*>(pkRecord)->RemoveGeometry(pkGeometry);
    }
};

// With no destructor to run at exit, the hook can still take records back from geometry destroyed
// during static destruction.
static_assert(std::is_trivially_destructible_v<BatcherHook>);
constinit BatcherHook g_kHook;

}  // namespace

void BrRenderBatcher::SetEnabled(bool bEnabled) {
    g_kBatcher.m_bEnabled = bEnabled;
    // Once installed the hook stays, so that geometry can give its records back whatever
    // the setting.
    if (bEnabled && NiGeometryBatchHook::GetInstalled() != &g_kHook) NiGeometryBatchHook::Install(&g_kHook);
}

bool BrRenderBatcher::IsEnabled() {
    return g_kBatcher.m_bEnabled;
}

BrRenderStateRecord* BrRenderBatcher::Acquire(NiGeometry* pkGeometry) {
    if (!pkGeometry) return nullptr;
    BatcherState& kBatcher = g_kBatcher;
    const BrRenderStateRecord::State kState = BrRenderStateRecord::StateOf(pkGeometry->GetActiveProperties());
    BrRenderStateRecord** ppkRecords = kBatcher.m_apkRecords;
    BrRenderStateRecord** ppkEnd = ppkRecords + kBatcher.m_uiRecordCount;
    // Whole states are compared, not sort keys: two opaque states with different textures share
    // key 0 yet need separate records.
    BrRenderStateRecord** ppkFound = std::find_if(
        ppkRecords, ppkEnd, [&](const BrRenderStateRecord* pkRecord) { return pkRecord->GetState() == kState; });
    if (ppkFound != ppkEnd) {
        ++(*ppkFound)->m_uiRefCount;
        return *ppkFound;
    }
    if (kBatcher.m_uiRecordCount == MAX_RECORDS) return nullptr;

    if (!kBatcher.m_pkSorter) kBatcher.m_pkSorter = new BrRadixSorter(MAX_RECORDS, sizeof(std::uint32_t));
    auto* pkRecord = new BrRenderStateRecord(kState);
    pkRecord->m_uiRefCount = 1;
    const std::uint32_t uiIndex = kBatcher.m_uiRecordCount++;
    kBatcher.m_apkRecords[uiIndex] = pkRecord;
    kBatcher.m_auiSortKeys[uiIndex] = pkRecord->GetSortKey();
    kBatcher.m_bResortNeeded = true;
    return pkRecord;
}

void BrRenderBatcher::Release(BrRenderStateRecord* pkRecord) {
    // A count already at 0 is turned away, because decrementing it would wrap to the largest
    // unsigned value.
    if (!pkRecord || pkRecord->m_uiRefCount == 0) return;
    if (--pkRecord->m_uiRefCount > 0) return;
    BatcherState& kBatcher = g_kBatcher;
    BrRenderStateRecord** ppkEnd = kBatcher.m_apkRecords + kBatcher.m_uiRecordCount;
    BrRenderStateRecord** ppkFound = std::find(kBatcher.m_apkRecords, ppkEnd, pkRecord);
    if (ppkFound == ppkEnd) return;

    // The last record takes the freed place in both tables.
    const auto uiIndex = static_cast<std::uint32_t>(ppkFound - kBatcher.m_apkRecords);
    const std::uint32_t uiLast = --kBatcher.m_uiRecordCount;
    // Releasing the first of A, B, C leaves C, B, each still beside its own key. When the freed
    // place is itself the last, it is copied onto itself and then nulled.
    kBatcher.m_apkRecords[uiIndex] = kBatcher.m_apkRecords[uiLast];
    kBatcher.m_auiSortKeys[uiIndex] = kBatcher.m_auiSortKeys[uiLast];
    kBatcher.m_apkRecords[uiLast] = nullptr;
    delete pkRecord;
    // The draw order still holds the deleted record's address, so it must be rebuilt before the
    // next drawing.
    kBatcher.m_bResortNeeded = true;
    if (kBatcher.m_uiRecordCount == 0) {
        delete kBatcher.m_pkSorter;
        kBatcher.m_pkSorter = nullptr;
    }
}

void BrRenderBatcher::Resort() {
    BatcherState& kBatcher = g_kBatcher;
    const std::uint32_t uiCount = kBatcher.m_uiRecordCount;
    if (uiCount > 0 && kBatcher.m_pkSorter &&
        kBatcher.m_pkSorter->Sort(kBatcher.m_auiSortKeys, sizeof(std::uint32_t), uiCount)) {
        const std::uint32_t* puiOrder = kBatcher.m_pkSorter->GetIndices();
        // The sorter answers positions in the key table, which are equally positions in the record
        // table: keys 0x80, 0x00, 0x20 give the order 1, 2, 0.
        for (std::uint32_t i = 0; i < uiCount; ++i) kBatcher.m_apkDrawOrder[i] = kBatcher.m_apkRecords[puiOrder[i]];
    }
    kBatcher.m_bResortNeeded = false;
}

void BrRenderBatcher::DrawAll() {
    BatcherState& kBatcher = g_kBatcher;
    if (kBatcher.m_bDrawing) return;
    kBatcher.m_bDrawing = true;
    if (kBatcher.m_bResortNeeded) Resort();
    for (std::uint32_t i = 0; i < kBatcher.m_uiRecordCount; ++i) kBatcher.m_apkDrawOrder[i]->DrawEntries();
    // The pool may restart only after the records have emptied their chains; earlier, a new entry
    // could overwrite one still linked.
    kBatcher.m_uiFrameEntriesUsed = 0;
    kBatcher.m_bDrawing = false;
}

BrRenderFrameEntry* BrRenderBatcher::TakeFrameEntry() {
    if (g_kBatcher.m_uiFrameEntriesUsed == MAX_FRAME_ENTRIES) return nullptr;
    return &g_kBatcher.m_akFrameEntries[g_kBatcher.m_uiFrameEntriesUsed++];
}

std::uint32_t BrRenderBatcher::GetRecordCount() {
    return g_kBatcher.m_uiRecordCount;
}

BrRenderStateRecord* BrRenderBatcher::GetRecord(std::uint32_t uiIndex) {
    return uiIndex < g_kBatcher.m_uiRecordCount ? g_kBatcher.m_apkRecords[uiIndex] : nullptr;
}

std::uint32_t BrRenderBatcher::GetFrameEntriesUsed() {
    return g_kBatcher.m_uiFrameEntriesUsed;
}

const BrRadixSorter* BrRenderBatcher::GetSorter() {
    return g_kBatcher.m_pkSorter;
}
