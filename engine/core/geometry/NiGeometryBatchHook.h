#pragma once
// Where visible geometry goes when a layer above the engine collects it during culling and
// draws it later grouped by render state. The engine only knows this interface: the
// batcher implements it and installs itself. Without an installed hook, or while it is
// not batching, visible geometry goes to the culler as usual.

#include <cstdint>

class NiGeometry;

// What a batcher files a geometry under. A geometry holds one without looking inside and
// hands it back to the hook that gave it out.
class NiBatchRecord {
protected:
    NiBatchRecord() = default;
    ~NiBatchRecord() = default;
    NiBatchRecord(const NiBatchRecord&) = default;
    NiBatchRecord& operator=(const NiBatchRecord&) = default;
};

class NiGeometryBatchHook {
public:
    // Whether visible geometry is to be handed over now.
    virtual bool IsBatching() const = 0;
    // The record of the geometry's current render state, counted once more; null when the
    // batcher has no room for another state.
    virtual NiBatchRecord* Acquire(NiGeometry* pkGeometry) = 0;
    // Gives back one count of a record that Acquire returned.
    virtual void Release(NiBatchRecord* pkRecord) = 0;
    // Files the geometry for this frame's drawing; false when there is no room, and the
    // geometry must then be drawn the ordinary way.
    virtual bool Add(NiBatchRecord* pkRecord, NiGeometry* pkGeometry) = 0;
    // Takes the geometry out of what the record is to draw this frame (it is dying or moving
    // to another record) and answers how many times it had been filed there.
    virtual std::uint32_t Withdraw(NiBatchRecord* pkRecord, NiGeometry* pkGeometry) = 0;

    // The hook geometry uses, or null. It must stay installed while any geometry holds one
    // of its records.
    static NiGeometryBatchHook* GetInstalled() { return ms_pkInstalled; }
    static void Install(NiGeometryBatchHook* pkHook) { ms_pkInstalled = pkHook; }

protected:
    constexpr NiGeometryBatchHook() = default;
    // Never deleted through this interface, so a hook with static storage can stay usable
    // while other statics (and the geometry they hold) are torn down at exit.
    ~NiGeometryBatchHook() = default;
    NiGeometryBatchHook(const NiGeometryBatchHook&) = default;
    NiGeometryBatchHook& operator=(const NiGeometryBatchHook&) = default;

private:
    static NiGeometryBatchHook* ms_pkInstalled;
};
