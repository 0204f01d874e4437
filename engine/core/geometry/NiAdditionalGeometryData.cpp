/*
 * Holds additional per-vertex data as raw byte blocks plus descriptions of the streams that lie in
 * them, and moves both to and from files. Descriptions refer to blocks by index, and several can
 * share one block. In a file a block is stored as groups, each an offset, a list of component
 * sizes and the bytes for all vertices; BlockLayout derives these groups from the descriptions.
 * SetDataStream uses the same derivation to refuse a description that the file's lists could not
 * hold. Reading trusts no count or offset before checking it against its limit.
 */
#include "engine/core/geometry/NiAdditionalGeometryData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>

NI_IMPLEMENT_TYPE(NiAdditionalGeometryData, NiObject);
NI_IMPLEMENT_CREATE_OBJECT(NiAdditionalGeometryData);

namespace {

// The types come in families of four (1 to 4 components), from AGD_NITYPE_FLOAT1 on.
constexpr std::uint32_t kTypesPerFamily = 4;
// Bytes of one component for each family.
constexpr std::uint32_t kFamilyComponentSize[8] = {4, 4, 4, 2, 2, 1, 1, 1};
// One stream description in a file: six 32-bit fields and the flags byte.
constexpr std::uint32_t kStreamDescriptionBytes = 6 * 4 + 1;

// Indexed directly by the type value, so the order must follow the enum. The last entry is the
// name of the count itself, which is why GetTypeName accepts a value equal to AGD_NITYPE_COUNT.
const char* const kTypeNames[] = {
    "AGD_NITYPE_INVALID", "AGD_NITYPE_FLOAT1",  "AGD_NITYPE_FLOAT2",  "AGD_NITYPE_FLOAT3",  "AGD_NITYPE_FLOAT4",
    "AGD_NITYPE_LONG1",   "AGD_NITYPE_LONG2",   "AGD_NITYPE_LONG3",   "AGD_NITYPE_LONG4",   "AGD_NITYPE_ULONG1",
    "AGD_NITYPE_ULONG2",  "AGD_NITYPE_ULONG3",  "AGD_NITYPE_ULONG4",  "AGD_NITYPE_SHORT1",  "AGD_NITYPE_SHORT2",
    "AGD_NITYPE_SHORT3",  "AGD_NITYPE_SHORT4",  "AGD_NITYPE_USHORT1", "AGD_NITYPE_USHORT2", "AGD_NITYPE_USHORT3",
    "AGD_NITYPE_USHORT4", "AGD_NITYPE_BYTE1",   "AGD_NITYPE_BYTE2",   "AGD_NITYPE_BYTE3",   "AGD_NITYPE_BYTE4",
    "AGD_NITYPE_UBYTE1",  "AGD_NITYPE_UBYTE2",  "AGD_NITYPE_UBYTE3",  "AGD_NITYPE_UBYTE4",  "AGD_NITYPE_BLEND1",
    "AGD_NITYPE_BLEND2",  "AGD_NITYPE_BLEND3",  "AGD_NITYPE_BLEND4",  "AGD_NITYPE_COUNT"};

bool IsComponentSize(std::uint32_t uiSize) {
    return uiSize == 1 || uiSize == 2 || uiSize == 4;
}

// One group's component sizes and the bytes they give a vertex; false, with the damage
// reported, for a list the format's fixed lists cannot hold or a size no component has.
bool ReadGroupPattern(NiObjectStream& kStream, unsigned int (&auiSizes)[NiAdditionalGeometryData::MAX_LIST_ENTRIES],
                      std::uint32_t& ruiPattern, std::uint64_t& rulUnitBytes) {
    if (!kStream.ReadValue(ruiPattern)) return false;
    // Checked before the sizes are read, because they go into an array of fixed length.
    if (ruiPattern > NiAdditionalGeometryData::MAX_LIST_ENTRIES) {
        kStream.ReportDamage("NIF file has a stream group with more components than the format allows.");
        return false;
    }
    if (!kStream.ReadArray(auiSizes, ruiPattern)) return false;
    rulUnitBytes = 0;
    for (std::uint32_t c = 0; c < ruiPattern; ++c) {
        if (!IsComponentSize(auiSizes[c])) {
            kStream.ReportDamage("NIF file has a stream component of no known size.");
            return false;
        }
        // Sizes of 4, 4, 4, 2 and 2 give 16 bytes for a vertex; the caller multiplies this by the
        // vertex count.
        rulUnitBytes += auiSizes[c];
    }
    return true;
}

using DataStream = NiAdditionalGeometryData::DataStream;

// The field order and widths are the file format: six 32-bit values and one byte, 25 in all.
// WriteDescription must keep the same order, and kStreamDescriptionBytes the same total.
void ReadDescription(NiObjectStream& kStream, DataStream& kData) {
    kStream.ReadValue(kData.m_uiType);
    kStream.ReadValue(kData.m_uiUnitSize);
    kStream.ReadValue(kData.m_uiTotalSize);
    kStream.ReadValue(kData.m_uiStride);
    kStream.ReadValue(kData.m_uiBlockIndex);
    kStream.ReadValue(kData.m_uiBlockOffset);
    kStream.ReadValue(kData.m_ucFlags);
}

void WriteDescription(NiObjectStream& kStream, const DataStream& kData) {
    kStream.WriteValue(kData.m_uiType);
    kStream.WriteValue(kData.m_uiUnitSize);
    kStream.WriteValue(kData.m_uiTotalSize);
    kStream.WriteValue(kData.m_uiStride);
    kStream.WriteValue(kData.m_uiBlockIndex);
    kStream.WriteValue(kData.m_uiBlockOffset);
    kStream.WriteValue(kData.m_ucFlags);
}

bool SameDescription(const DataStream& kA, const DataStream& kB) {
    return kA.m_ucFlags == kB.m_ucFlags && kA.m_uiType == kB.m_uiType && kA.m_uiUnitSize == kB.m_uiUnitSize &&
           kA.m_uiTotalSize == kB.m_uiTotalSize && kA.m_uiStride == kB.m_uiStride &&
           kA.m_uiBlockIndex == kB.m_uiBlockIndex && kA.m_uiBlockOffset == kB.m_uiBlockOffset;
}

// Both absent, or the same size and bytes.
bool SameBlock(const NiAdditionalGeometryData::DataBlock* pkA, const NiAdditionalGeometryData::DataBlock* pkB) {
    // With at least one pointer null, they are equal only when both are. This also keeps the size
    // and byte comparison below from following a null pointer.
    if (!pkA || !pkB) return pkA == pkB;
    return pkA->m_uiDataBlockSize == pkB->m_uiDataBlockSize &&
           std::memcmp(pkA->m_pucDataBlock, pkB->m_pucDataBlock, pkA->m_uiDataBlockSize) == 0;
}

}  // namespace

NiAdditionalGeometryData::NiAdditionalGeometryData() : m_aDataBlocks(0, 1) {}

NiAdditionalGeometryData::~NiAdditionalGeometryData() {
    // Must come before the descriptions are deleted: freeing a block also walks them to clear
    // those that refer to it.
    FreeDataBlocks();
    delete[] m_pkDataStreams;
}

// Writes one size per component and returns how many; for an invalid or unknown type it returns 0
// and writes nothing. The caller's array needs room for four. For AGD_NITYPE_SHORT3, 14 places
// after AGD_NITYPE_FLOAT1, the count is 14 % 4 + 1 = 3 and the family 14 / 4 = 3, so the sizes are
// 2, 2, 2.
std::uint32_t NiAdditionalGeometryData::GetComponentPattern(std::uint32_t uiType, std::uint32_t* puiSizes) {
    if (uiType == AGD_NITYPE_INVALID || uiType >= AGD_NITYPE_COUNT) return 0;
    const std::uint32_t uiCount = (uiType - AGD_NITYPE_FLOAT1) % kTypesPerFamily + 1;
    std::fill_n(puiSizes, uiCount, kFamilyComponentSize[(uiType - AGD_NITYPE_FLOAT1) / kTypesPerFamily]);
    return uiCount;
}

const char* NiAdditionalGeometryData::GetTypeName(std::uint32_t uiType) {
    return uiType <= AGD_NITYPE_COUNT ? kTypeNames[uiType] : "UNKNOWN!!!";
}

// Looks only at the masked bits; whatever is neither mutable nor volatile is named static.
const char* NiAdditionalGeometryData::GetConsistencyName(std::uint8_t ucFlags) {
    switch (ucFlags & AGD_CONSISTENCY_MASK) {
    case AGD_MUTABLE:
        return "MUTABLE";
    case AGD_VOLATILE:
        return "VOLATILE";
    default:
        return "STATIC";
    }
}

// --- Streams and blocks -----------------------------------------------------------------

void NiAdditionalGeometryData::SetDataStreamCount(std::uint32_t uiCount) {
    if (uiCount == m_uiDataStreamCount) return;
    // Growing keeps all the descriptions and adds default ones; shrinking drops those at the end.
    // The array is replaced, so pointers from GetDataStream are no longer valid after a change of
    // count.
    DataStream* pkStreams = uiCount ? new DataStream[uiCount] : nullptr;
    // Guarded although a count of 0 copies nothing: the optimiser warns of a null source.
    if (pkStreams && m_pkDataStreams) std::copy_n(m_pkDataStreams, std::min(uiCount, m_uiDataStreamCount), pkStreams);
    delete[] m_pkDataStreams;
    m_pkDataStreams = pkStreams;
    m_uiDataStreamCount = uiCount;
}

const NiAdditionalGeometryData::DataStream* NiAdditionalGeometryData::GetDataStream(std::uint32_t uiIndex) const {
    return uiIndex < m_uiDataStreamCount ? &m_pkDataStreams[uiIndex] : nullptr;
}

bool NiAdditionalGeometryData::SetDataStream(std::uint32_t uiIndex, std::uint32_t uiType, std::uint32_t uiUnitSize,
                                             std::uint32_t uiTotalSize, std::uint32_t uiStride,
                                             std::uint32_t uiBlockIndex, std::uint32_t uiBlockOffset,
                                             std::uint8_t ucFlags) {
    if (uiIndex >= m_uiDataStreamCount || uiType > AGD_NITYPE_COUNT) return false;
    // Kept for undoing the change. The layout is built from the descriptions in place, so the new
    // one has to be stored before it can be tested.
    const DataStream kOld = m_pkDataStreams[uiIndex];
    DataStream& kStream = m_pkDataStreams[uiIndex];
    kStream.m_uiType = uiType;
    kStream.m_uiUnitSize = uiUnitSize;
    kStream.m_uiTotalSize = uiTotalSize;
    kStream.m_uiStride = uiStride;
    kStream.m_uiBlockIndex = uiBlockIndex;
    kStream.m_uiBlockOffset = uiBlockOffset;
    kStream.m_ucFlags = ucFlags;
    BlockLayout kLayout;
    // Fails when the block would need more streams, groups or components in a group than the fixed
    // lists hold. The old description is then put back, so a refused call changes nothing.
    if (!kLayout.Build(*this, uiBlockIndex)) {
        kStream = kOld;
        return false;
    }
    return true;
}

unsigned char* NiAdditionalGeometryData::GetDataBlockBytes(std::uint32_t uiIndex) const {
    const DataBlock* pkBlock = GetDataBlock(uiIndex);
    return pkBlock ? pkBlock->m_pucDataBlock : nullptr;
}

// Stores a copy of the bytes, or zeros when none are given, and replaces the block at that index.
// Stream descriptions that refer to the index are kept, so a block can be exchanged under them.
void NiAdditionalGeometryData::SetDataBlock(std::uint32_t uiIndex, std::uint32_t uiSize, const void* pvBytes) {
    auto* pkBlock = new DataBlock;
    pkBlock->m_uiDataBlockSize = uiSize;
    // At least one byte is allocated, so a present block of size 0 still has a non-null pointer
    // and differs from an absent one. The zero fill matters to ReadDataBlock, which fills in only
    // the parts that groups cover.
    pkBlock->m_pucDataBlock = new unsigned char[uiSize ? uiSize : 1]();
    if (pvBytes && uiSize) std::memcpy(pkBlock->m_pucDataBlock, pvBytes, uiSize);
    // Only now: the bytes may have been the old block's.
    RemoveDataBlock(uiIndex, false);
    if (uiIndex >= m_aDataBlocks.GetCapacity()) m_aDataBlocks.SetCapacity(uiIndex + 1);
    m_aDataBlocks.SetAt(uiIndex, pkBlock);
}

// Returns false when there is no block at the index, and then leaves the descriptions alone even
// if clearing was asked for.
bool NiAdditionalGeometryData::RemoveDataBlock(std::uint32_t uiIndex, bool bClearStreams) {
    DataBlock* pkBlock = m_aDataBlocks.GetAt(uiIndex);
    if (!pkBlock) return false;
    delete[] pkBlock->m_pucDataBlock;
    delete pkBlock;
    m_aDataBlocks.SetAt(uiIndex, nullptr);
    if (bClearStreams) {
        for (std::uint32_t i = 0; i < m_uiDataStreamCount; ++i) {
            DataStream& kStream = m_pkDataStreams[i];
            if (kStream.m_uiBlockIndex != uiIndex) continue;
            // The flags outlive the reset; the type, sizes, stride and place go back to their
            // defaults, so the description no longer takes part in a layout.
            const std::uint8_t ucFlags = kStream.m_ucFlags;
            kStream = DataStream();
            kStream.m_ucFlags = ucFlags;
        }
    }
    return true;
}

// Clears the descriptions that refer to the freed blocks as well, but keeps their number.
void NiAdditionalGeometryData::FreeDataBlocks() {
    for (std::uint32_t i = 0; i < m_aDataBlocks.GetSize(); ++i) RemoveDataBlock(i, true);
    m_aDataBlocks.RemoveAll();
}

// --- Groups -----------------------------------------------------------------------------

std::uint32_t NiAdditionalGeometryData::BlockLayout::Group::PatternBytes() const {
    return std::accumulate(m_auiPattern, m_auiPattern + m_uiPatternLength, std::uint32_t{0});
}

// Works out the groups of one block from the descriptions that point into it: collects them, sorts
// them by offset and joins their component sizes group by group. Returns false as soon as a fixed
// list would overflow; the groups are then incomplete and must not be used. A block without
// streams succeeds with no groups.
bool NiAdditionalGeometryData::BlockLayout::Build(const NiAdditionalGeometryData& kData, std::uint32_t uiBlock) {
    m_uiGroupCount = 0;
    const DataStream* apkStreams[MAX_LIST_ENTRIES];
    std::uint32_t uiStreams = 0;
    for (std::uint32_t i = 0; i < kData.m_uiDataStreamCount; ++i) {
        const DataStream& kStream = kData.m_pkDataStreams[i];
        // A cleared description (no type) holds no bytes and takes no place.
        if (kStream.m_uiBlockIndex != uiBlock || kStream.m_uiType == AGD_NITYPE_INVALID) continue;
        if (uiStreams == MAX_LIST_ENTRIES) return false;
        apkStreams[uiStreams++] = &kStream;
    }
    // Stable, so streams with the same offset keep their order in the description array and the
    // same data always gives the same pattern.
    std::stable_sort(apkStreams, apkStreams + uiStreams, [](const DataStream* pkA, const DataStream* pkB) {
        return pkA->m_uiBlockOffset < pkB->m_uiBlockOffset;
    });

    // 64 bits wide, as an offset plus a total size may exceed 32 bits.
    std::uint64_t ulGroupEnd = 0;
    for (std::uint32_t i = 0; i < uiStreams; ++i) {
        const DataStream& kStream = *apkStreams[i];
        // A stream that starts within the group's first stream, or right at its end,
        // belongs to the group; one beyond starts the next.
        if (m_uiGroupCount == 0 || kStream.m_uiBlockOffset > ulGroupEnd) {
            if (m_uiGroupCount == MAX_LIST_ENTRIES) return false;
            Group& kGroup = m_akGroups[m_uiGroupCount];
            // The first group begins at the start of the block even if its first stream lies
            // further in.
            kGroup.m_uiOffset = m_uiGroupCount == 0 ? 0 : kStream.m_uiBlockOffset;
            kGroup.m_uiPatternLength = 0;
            ++m_uiGroupCount;
            // Only the first stream sets the end. With one at offset 0 and total size 2000,
            // streams at 12 and at 2000 join its group, while one at 2001 starts another.
            ulGroupEnd = static_cast<std::uint64_t>(kStream.m_uiBlockOffset) + kStream.m_uiTotalSize;
        }
        Group& kGroup = m_akGroups[m_uiGroupCount - 1];
        std::uint32_t auiSizes[MAX_COMPONENTS];
        const std::uint32_t uiComponents = GetComponentPattern(kStream.m_uiType, auiSizes);
        // Tested before the copy, which would otherwise run past the fixed pattern array. A group
        // of FLOAT3 and FLOAT2 has the pattern 4, 4, 4, 4, 4, or 20 bytes a vertex.
        if (kGroup.m_uiPatternLength + uiComponents > MAX_LIST_ENTRIES) return false;
        std::copy_n(auiSizes, uiComponents, kGroup.m_auiPattern + kGroup.m_uiPatternLength);
        kGroup.m_uiPatternLength += uiComponents;
    }
    return true;
}

// --- Stream -----------------------------------------------------------------------------

void NiAdditionalGeometryData::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    // The object may already hold data. Blocks go first, since freeing them still visits the
    // descriptions that the next line drops.
    FreeDataBlocks();
    SetDataStreamCount(0);

    // Must be known before the blocks are read: the byte length of a group is not in the file but
    // follows from this count.
    kStream.ReadValue(m_usVertexCount);
    std::uint32_t uiStreams = 0;
    // Checked before the array is allocated, so a damaged count cannot ask for a huge one; 4
    // streams need at least 100 bytes.
    if (!kStream.ReadValue(uiStreams) || !kStream.CheckCount(uiStreams, kStreamDescriptionBytes)) return;
    SetDataStreamCount(uiStreams);
    for (std::uint32_t i = 0; i < uiStreams; ++i) ReadDescription(kStream, m_pkDataStreams[i]);
    std::uint32_t uiBlocks = 0;
    if (!kStream.ReadValue(uiBlocks) || !kStream.CheckCount(uiBlocks, 1)) return;
    m_aDataBlocks.SetCapacity(uiBlocks);
    // Sized to the count, so absent blocks at the end stay entries as they were saved.
    if (uiBlocks) m_aDataBlocks.SetAt(uiBlocks - 1, nullptr);
    for (std::uint32_t i = 0; i < uiBlocks; ++i) {
        if (!ReadDataBlock(kStream, i)) return;
    }
}

// Reads one block: a presence flag, the size, the group count, all group offsets, then a pattern
// and its bytes for each group. True also for an absent block; false ends the reading of the whole
// object.
bool NiAdditionalGeometryData::ReadDataBlock(NiObjectStream& kStream, std::uint32_t uiIndex) {
    bool bPresent = false;
    if (!kStream.ReadBool(bPresent)) return false;
    if (!bPresent) return true;

    std::uint32_t uiSize = 0;
    if (!kStream.ReadValue(uiSize) || !kStream.CheckCount(uiSize, 1)) return false;
    // Set up zeroed before its groups are read, so bytes that no group covers are 0. If a later
    // step fails, the block stays with what has been read so far.
    SetDataBlock(uiIndex, uiSize, nullptr);
    unsigned char* pucBytes = GetDataBlockBytes(uiIndex);

    std::uint32_t uiGroups = 0;
    if (!kStream.ReadValue(uiGroups)) return false;
    if (uiGroups > MAX_LIST_ENTRIES) {
        kStream.ReportDamage("NIF file has more stream groups in a data block than the format allows.");
        return false;
    }
    std::uint32_t auiOffsets[MAX_LIST_ENTRIES];
    if (!kStream.ReadArray(auiOffsets, uiGroups)) return false;

    for (std::uint32_t g = 0; g < uiGroups; ++g) {
        unsigned int auiSizes[MAX_LIST_ENTRIES];
        std::uint32_t uiPattern = 0;
        std::uint64_t ulUnit = 0;
        if (!ReadGroupPattern(kStream, auiSizes, uiPattern, ulUnit)) return false;
        const std::uint64_t ulBytes = ulUnit * m_usVertexCount;
        // Summed in 64 bits, so a large offset cannot wrap round and pass. At offset 48, with 20
        // bytes a vertex and 100 vertices, the block must have at least 2048 bytes.
        if (static_cast<std::uint64_t>(auiOffsets[g]) + ulBytes > uiSize) {
            kStream.ReportDamage("NIF file has a stream group past the end of its data block.");
            return false;
        }
        // A group with no vertices or no components has no bytes to read.
        if (ulBytes && !kStream.Read(pucBytes + auiOffsets[g], static_cast<std::uint32_t>(ulBytes), auiSizes, uiPattern)) {
            return false;
        }
    }
    return true;
}

// Follows the order that ReadFromStream expects. Empty entries of the block array are written too,
// as absent blocks, because descriptions refer to blocks by their index.
void NiAdditionalGeometryData::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    kStream.WriteValue(m_usVertexCount);
    kStream.WriteValue(m_uiDataStreamCount);
    for (std::uint32_t i = 0; i < m_uiDataStreamCount; ++i) WriteDescription(kStream, m_pkDataStreams[i]);
    kStream.WriteValue(m_aDataBlocks.GetSize());
    for (std::uint32_t i = 0; i < m_aDataBlocks.GetSize(); ++i) WriteDataBlock(kStream, i);
}

void NiAdditionalGeometryData::WriteDataBlock(NiObjectStream& kStream, std::uint32_t uiIndex) const {
    const DataBlock* pkBlock = m_aDataBlocks.GetAt(uiIndex);
    BlockLayout kLayout;
    // A block whose streams do not fit the format's lists cannot be stored; it is
    // written as absent rather than as bytes a reader would misplace.
    if (!pkBlock || !kLayout.Build(*this, uiIndex)) {
        kStream.WriteBool(false);
        return;
    }
    // Bytes the block lacks are written as zeros, so the count always matches; the size
    // written covers them too, since a reader refuses a group past the end of its block.
    std::uint64_t ulSize = pkBlock->m_uiDataBlockSize;
    for (std::uint32_t g = 0; g < kLayout.GetGroupCount(); ++g) {
        const BlockLayout::Group& kGroup = kLayout.GetGroup(g);
        // The written size may exceed the one in memory: a 1000-byte block with one group of 20
        // bytes a vertex at offset 0 and 100 vertices is written with size 2000.
        ulSize = std::max(ulSize, kGroup.m_uiOffset + static_cast<std::uint64_t>(kGroup.PatternBytes()) * m_usVertexCount);
    }
    // The size field in the file has 32 bits; a block that needs more is written as absent.
    if (ulSize > std::numeric_limits<std::uint32_t>::max()) {
        kStream.WriteBool(false);
        return;
    }
    kStream.WriteBool(true);
    kStream.WriteValue(static_cast<std::uint32_t>(ulSize));
    kStream.WriteValue(kLayout.GetGroupCount());
    // All offsets come before the first pattern, as ReadDataBlock reads them in one go.
    for (std::uint32_t g = 0; g < kLayout.GetGroupCount(); ++g) kStream.WriteValue(kLayout.GetGroup(g).m_uiOffset);
    for (std::uint32_t g = 0; g < kLayout.GetGroupCount(); ++g) {
        const BlockLayout::Group& kGroup = kLayout.GetGroup(g);
        kStream.WriteValue(kGroup.m_uiPatternLength);
        kStream.WriteArray(kGroup.m_auiPattern, kGroup.m_uiPatternLength);
        const std::uint64_t ulBytes = static_cast<std::uint64_t>(kGroup.PatternBytes()) * m_usVertexCount;
        // The test keeps the unsigned subtraction from wrapping when a group starts past the end
        // of the block; nothing is then copied and the group is all zeros.
        const std::uint64_t ulAvailable =
            kGroup.m_uiOffset < pkBlock->m_uiDataBlockSize ? pkBlock->m_uiDataBlockSize - kGroup.m_uiOffset : 0;
        // Loses nothing in the cast, since the available bytes fit in 32 bits. In the 1000-byte
        // example, 1000 bytes are copied and the loop below adds 1000 zeros.
        const std::uint32_t uiCopied = static_cast<std::uint32_t>(std::min(ulBytes, ulAvailable));
        const unsigned int* puiPattern = kGroup.m_auiPattern;
        kStream.Write(pkBlock->m_pucDataBlock + kGroup.m_uiOffset, uiCopied, puiPattern, kGroup.m_uiPatternLength);
        for (std::uint64_t b = uiCopied; b < ulBytes; ++b) kStream.WriteValue(std::uint8_t{0});
    }
}

bool NiAdditionalGeometryData::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    const auto* pkData = static_cast<const NiAdditionalGeometryData*>(pkOther);
    // The stream counts must match before the descriptions are compared, because std::equal reads
    // as many from the other object as this one has.
    if (m_usVertexCount != pkData->m_usVertexCount || m_uiDataStreamCount != pkData->m_uiDataStreamCount) {
        return false;
    }
    if (!std::equal(m_pkDataStreams, m_pkDataStreams + m_uiDataStreamCount, pkData->m_pkDataStreams,
                    SameDescription)) {
        return false;
    }
    // Over the longer array: a block only the other object has makes them differ, while
    // empty entries at the end of either do not.
    const std::uint32_t uiBlocks = std::max(m_aDataBlocks.GetSize(), pkData->m_aDataBlocks.GetSize());
    for (std::uint32_t i = 0; i < uiBlocks; ++i) {
        if (!SameBlock(m_aDataBlocks.GetAt(i), pkData->m_aDataBlocks.GetAt(i))) return false;
    }
    return true;
}

// Lists the descriptions and then the blocks. For a block it gives the size and the address, not
// the bytes, so equal objects can differ in this text; an absent block shows size 0 and a null
// pointer.
void NiAdditionalGeometryData::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeUShort("m_usVertexCount", m_usVertexCount));
    kLines.Add(NiDescribeUInt("m_uiDataStreamCount", m_uiDataStreamCount));
    for (std::uint32_t i = 0; i < m_uiDataStreamCount; ++i) {
        const DataStream& kData = m_pkDataStreams[i];
        kLines.Add(NiDescribeUInt("    DataStream Index", i));
        kLines.Add(NiDescribeString("        m_uiType", GetTypeName(kData.m_uiType)));
        kLines.Add(NiDescribeUInt("        m_uiUnitSize", kData.m_uiUnitSize));
        kLines.Add(NiDescribeUInt("        m_uiTotalSize", kData.m_uiTotalSize));
        kLines.Add(NiDescribeUInt("        m_uiStride", kData.m_uiStride));
        kLines.Add(NiDescribeUInt("        m_uiBlockIndex", kData.m_uiBlockIndex));
        kLines.Add(NiDescribeUInt("        m_uiBlockOffset", kData.m_uiBlockOffset));
        // The flags byte is shown as two lines, the keep bit and the consistency name.
        kLines.Add(NiDescribeBool("        Keep", (kData.m_ucFlags & AGD_KEEP) != 0));
        kLines.Add(NiDescribeString("        Consistency", GetConsistencyName(kData.m_ucFlags)));
    }
    kLines.Add(NiDescribeUInt("m_aDataBlocks.GetSize()", m_aDataBlocks.GetSize()));
    for (std::uint32_t i = 0; i < m_aDataBlocks.GetSize(); ++i) {
        const DataBlock* pkBlock = m_aDataBlocks.GetAt(i);
        kLines.Add(NiDescribeUInt("    DataBlock Index", i));
        kLines.Add(NiDescribeUInt("        m_uiDataBlockSize", pkBlock ? pkBlock->m_uiDataBlockSize : 0));
        kLines.Add(NiDescribePointer("        m_pucDataBlock", pkBlock ? pkBlock->m_pucDataBlock : nullptr));
    }
}
