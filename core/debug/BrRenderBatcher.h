#pragma once
// Collects visible geometry during culling and draws it afterwards grouped by render
// state: opaque states first, then alpha-tested, blended and last those that read depth
// without writing it, so that state changes are few and transparency covers what is behind
// it. Enabling it installs it as the engine's geometry batch hook.
//
// All tables are of fixed size and nothing is allocated per frame. Beyond them nothing is
// batched: a state past the last record, or a geometry past the last frame entry or the
// last slot of its record, is left to the ordinary visible set.

#include <cstdint>

class BrRadixSorter;
class BrRenderStateRecord;
class NiGeometry;
struct BrRenderFrameEntry;

class BrRenderBatcher {
public:
    static constexpr std::uint32_t MAX_RECORDS = 2000;
    static constexpr std::uint32_t MAX_FRAME_ENTRIES = 10000;

    BrRenderBatcher() = delete;

    static void SetEnabled(bool bEnabled);
    static bool IsEnabled();

    // The first record, in creation order, of the geometry's current property state,
    // counted once more; else a new record of that state. Null when MAX_RECORDS states are
    // in use.
    static BrRenderStateRecord* Acquire(NiGeometry* pkGeometry);
    // Counts the record down; at 0 it is deleted, and with the last record the sorter goes.
    static void Release(BrRenderStateRecord* pkRecord);
    // Draws everything filed this frame on the global renderer, records in draw order,
    // and frees the frame entries. A call made while drawing returns at once.
    static void DrawAll();

    // --- For inspection -------------------------------------------------------------------

    static std::uint32_t GetRecordCount();
    // In creation order; null past the count.
    static BrRenderStateRecord* GetRecord(std::uint32_t uiIndex);
    static std::uint32_t GetFrameEntriesUsed();
    // Made with the first record, deleted with the last.
    static const BrRadixSorter* GetSorter();

private:
    friend class BrRenderStateRecord;

    // The next free frame entry, or null when all are taken this frame.
    static BrRenderFrameEntry* TakeFrameEntry();
    static void Resort();
};
