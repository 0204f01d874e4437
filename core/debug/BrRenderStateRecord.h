#pragma once
// One distinct render state in use by batched geometry, and what is to be drawn under it
// this frame: the geometries accepted as visible, grouped into slots by the geometry data
// they draw, so that leaves sharing one mesh are drawn one after another.

#include "engine/core/geometry/NiGeometryBatchHook.h"

#include <cstdint>

class NiActiveProperties;
class NiGeometry;
class NiGeometryData;
class NiTexture;

// One geometry to draw this frame and the next one drawn with the same data.
struct BrRenderFrameEntry {
    NiGeometry* m_pkGeometry;
    BrRenderFrameEntry* m_pkNext;
};

class BrRenderStateRecord : public NiBatchRecord {
public:
    static constexpr std::uint32_t MAX_ENTRY_SLOTS = 200;

    // Sort-key bits: draw order runs from plain opaque states to those read depth
    // without writing it.
    static constexpr std::uint32_t KEY_ALPHA_TESTING = 0x10;
    static constexpr std::uint32_t KEY_ALPHA_BLENDING = 0x20;
    static constexpr std::uint32_t KEY_NO_SORTER = 0x40;
    static constexpr std::uint32_t KEY_DEPTH_READ_ONLY = 0x80;

    // What tells records apart. The texture is compared by address only, never used.
    struct State {
        const NiTexture* m_pkBaseTexture = nullptr;
        std::uint8_t m_ucAlphaBlending = 0;
        std::uint8_t m_ucNoSorter = 0;
        std::uint8_t m_ucAlphaTesting = 0;
        std::uint8_t m_ucDepthReadOnly = 0;

        bool operator==(const State&) const = default;
    };

    // The state a property set draws with; the defaults for null.
    static State StateOf(const NiActiveProperties* pkProperties);

    explicit BrRenderStateRecord(const State& kState) : m_kState(kState) {}
    BrRenderStateRecord(const BrRenderStateRecord&) = delete;
    BrRenderStateRecord& operator=(const BrRenderStateRecord&) = delete;
    ~BrRenderStateRecord() = default;

    const State& GetState() const { return m_kState; }
    std::uint32_t GetSortKey() const;

    // Files the geometry for this frame: in front of the chain of the slot that holds its
    // geometry data, else in a new slot. False, with nothing filed, when no frame entry is
    // left or a new slot is needed and all are taken.
    bool AddGeometry(NiGeometry* pkGeometry);
    // Unlinks every entry of the geometry from this frame's chains and answers how many
    // there were; a slot left empty is filled with the last one.
    std::uint32_t RemoveGeometry(const NiGeometry* pkGeometry);

    std::uint32_t GetEntryCount() const { return m_uiEntryCount; }
    // The chain of a slot in use, or null.
    const BrRenderFrameEntry* GetEntryChain(std::uint32_t uiSlot) const {
        return uiSlot < m_uiEntryCount ? m_apkEntries[uiSlot] : nullptr;
    }
    std::uint32_t GetRefCount() const { return m_uiRefCount; }

private:
    friend class BrRenderBatcher;

    // Draws every chain of every slot in slot order and empties the slots.
    void DrawEntries();

    // Open addressing over the data's address, sized to stay under half full.
    static constexpr std::uint32_t SLOT_TABLE_BITS = 9;
    static constexpr std::uint32_t SLOT_TABLE_SIZE = 1u << SLOT_TABLE_BITS;
    static_assert(SLOT_TABLE_SIZE >= 2 * MAX_ENTRY_SLOTS && MAX_ENTRY_SLOTS < 0xFF);

    // The slot holding the data this frame, or the slot count when none does.
    std::uint32_t FindSlot(const NiGeometryData* pkData) const;
    void RememberSlot(std::uint32_t uiSlot);
    void ForgetSlots();
    void RebuildSlotTable();

    State m_kState;
    std::uint32_t m_uiEntryCount = 0;
    BrRenderFrameEntry* m_apkEntries[MAX_ENTRY_SLOTS] = {};
    std::uint32_t m_uiRefCount = 0;
    // The geometry data of each slot in use.
    const NiGeometryData* m_apkSlotData[MAX_ENTRY_SLOTS] = {};
    // Finds the slot of a geometry data in a probe or two, however many slots a record
    // fills in a frame: each entry is a slot number plus one, 0 for none.
    std::uint8_t m_aucSlotTable[SLOT_TABLE_SIZE] = {};
};
