#pragma once
// Extra per-vertex data streams beside a geometry's own arrays. Each stream is described
// by its element type and where its elements lie: in which data block, at which offset,
// with which stride. In files a block is stored as groups of neighbouring streams, each
// with the component sizes through which its bytes are swapped to the reader's order.
//
// The format keeps its working lists in fixed lists of MAX_LIST_ENTRIES: at most that many
// streams in one block, groups in one block and component sizes in one group. Setting a
// stream that would break one of them is refused; a file that breaks them is refused.

#include "engine/core/object/NiObject.h"

#include <cstdint>

class NiAdditionalGeometryData : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // Element types: 1 to 4 components of a float, long, unsigned long, short, unsigned
    // short, byte, unsigned byte or blend weight.
    enum Type : std::uint32_t {
        AGD_NITYPE_INVALID = 0,
        AGD_NITYPE_FLOAT1 = 1,
        AGD_NITYPE_LONG1 = 5,
        AGD_NITYPE_ULONG1 = 9,
        AGD_NITYPE_SHORT1 = 13,
        AGD_NITYPE_USHORT1 = 17,
        AGD_NITYPE_BYTE1 = 21,
        AGD_NITYPE_UBYTE1 = 25,
        AGD_NITYPE_BLEND1 = 29,
        AGD_NITYPE_COUNT = 33,
    };

    // Stream flags: bit 0 keep, bits 1-2 the consistency.
    static constexpr std::uint8_t AGD_KEEP = 0x01;
    static constexpr std::uint8_t AGD_CONSISTENCY_MASK = 0x06;
    static constexpr std::uint8_t AGD_STATIC = 0x00;
    static constexpr std::uint8_t AGD_MUTABLE = 0x02;
    static constexpr std::uint8_t AGD_VOLATILE = 0x04;

    static constexpr std::uint32_t MAX_LIST_ENTRIES = 25;
    static constexpr std::uint32_t MAX_COMPONENTS = 4;

    struct DataStream {
        std::uint8_t m_ucFlags = AGD_MUTABLE;
        std::uint32_t m_uiType = AGD_NITYPE_INVALID;
        std::uint32_t m_uiUnitSize = 0;
        std::uint32_t m_uiTotalSize = 0;
        std::uint32_t m_uiStride = 0;
        std::uint32_t m_uiBlockIndex = 0;
        std::uint32_t m_uiBlockOffset = 0;
    };

    struct DataBlock {
        std::uint32_t m_uiDataBlockSize = 0;
        unsigned char* m_pucDataBlock = nullptr;
    };

    // The streams of one block grouped as a file stores them, in fixed lists that refuse
    // to grow past MAX_LIST_ENTRIES.
    class BlockLayout {
    public:
        struct Group {
            std::uint32_t m_uiOffset = 0;  // where the group's bytes start in the block
            std::uint32_t m_uiPatternLength = 0;
            std::uint32_t m_auiPattern[MAX_LIST_ENTRIES] = {};
            std::uint32_t PatternBytes() const;
        };

        // Groups the typed streams whose block index is `uiBlock`; false when a list would
        // overflow (the layout is then unusable).
        bool Build(const NiAdditionalGeometryData& kData, std::uint32_t uiBlock);
        std::uint32_t GetGroupCount() const { return m_uiGroupCount; }
        const Group& GetGroup(std::uint32_t uiIndex) const { return m_akGroups[uiIndex]; }

    private:
        Group m_akGroups[MAX_LIST_ENTRIES];
        std::uint32_t m_uiGroupCount = 0;
    };

    NiAdditionalGeometryData();
    ~NiAdditionalGeometryData() override;

    // Component sizes of one element of the type, at most MAX_COMPONENTS; 0 for the
    // invalid type and anything above the last one.
    static std::uint32_t GetComponentPattern(std::uint32_t uiType, std::uint32_t* puiSizes);
    // The viewer name, "UNKNOWN!!!" above AGD_NITYPE_COUNT.
    static const char* GetTypeName(std::uint32_t uiType);
    // "STATIC", "MUTABLE" or "VOLATILE" for a stream's flags byte.
    static const char* GetConsistencyName(std::uint8_t ucFlags);

    std::uint16_t GetVertexCount() const { return m_usVertexCount; }
    void SetVertexCount(std::uint16_t usCount) { m_usVertexCount = usCount; }

    std::uint32_t GetDataStreamCount() const { return m_uiDataStreamCount; }
    // Streams past the new count are dropped, new ones start as default records.
    void SetDataStreamCount(std::uint32_t uiCount);
    // Null past the count.
    const DataStream* GetDataStream(std::uint32_t uiIndex) const;
    // False (nothing stored) past the count, for a type above the last one, or when the
    // block would then break one of the format's fixed lists.
    bool SetDataStream(std::uint32_t uiIndex, std::uint32_t uiType, std::uint32_t uiUnitSize,
                       std::uint32_t uiTotalSize, std::uint32_t uiStride, std::uint32_t uiBlockIndex,
                       std::uint32_t uiBlockOffset, std::uint8_t ucFlags);

    std::uint32_t GetDataBlockCount() const { return m_aDataBlocks.GetSize(); }
    // Null for an index past the array or an empty entry.
    const DataBlock* GetDataBlock(std::uint32_t uiIndex) const { return m_aDataBlocks.GetAt(uiIndex); }
    unsigned char* GetDataBlockBytes(std::uint32_t uiIndex) const;
    // A new block of `uiSize` bytes, copied from `pvBytes` or zeroed when null, replacing
    // the one at the index; the array grows to hold it.
    void SetDataBlock(std::uint32_t uiIndex, std::uint32_t uiSize, const void* pvBytes);
    // False for an index past the array or an empty entry. Otherwise frees the block and,
    // with bClearStreams, zeroes every description that named it (their flags stay).
    bool RemoveDataBlock(std::uint32_t uiIndex, bool bClearStreams);

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    bool ReadDataBlock(NiObjectStream& kStream, std::uint32_t uiIndex);
    void WriteDataBlock(NiObjectStream& kStream, std::uint32_t uiIndex) const;
    void FreeDataBlocks();

    std::uint16_t m_usVertexCount = 0;
    std::uint32_t m_uiDataStreamCount = 0;
    DataStream* m_pkDataStreams = nullptr;
    NiTArray<DataBlock*> m_aDataBlocks;
};
