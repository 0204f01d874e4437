/*
 * Frees, compares, loads and saves the records a skin is split into. Loading takes the counts of a
 * record first, since they give the sizes of its arrays, then the arrays in a fixed order, and
 * then checks that the indices stay in range. Saving follows the same order, so the two have to
 * change together. Comparison treats a missing array as the file does: equal to zeros where no
 * presence flag is stored, different from a present one where a flag is. A load that stops early
 * leaves the remaining records empty, and they are freed as usual.
 */
#include "engine/core/skin/NiSkinPartition.h"

#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <cstring>

NI_IMPLEMENT_TYPE(NiSkinPartition, NiObject);
NI_IMPLEMENT_CREATE_OBJECT(NiSkinPartition);

namespace {

// Five counts and the has-bone-indices flag at the least.
constexpr std::uint32_t PARTITION_MIN_BYTES = 5 * 2 + 1;

template <class T>
bool SameBytes(const T* pA, const T* pB, std::uint32_t uiCount) {
    // Null equals only null, even for a count of 0, because the presence flags in a file would
    // differ.
    if (!pA || !pB) return pA == pB;
    // Floats are compared by their bits, so 0.0 and -0.0 count as different.
    return uiCount == 0 || std::memcmp(pA, pB, uiCount * sizeof(T)) == 0;
}

// Arrays the file always holds (their counts are stored elsewhere): the writer puts zeros in
// place of a missing one, so a missing array is equal to zeros.
bool SameCountedArray(const std::uint16_t* pusA, const std::uint16_t* pusB, std::uint16_t usCount) {
    for (std::uint16_t i = 0; i < usCount; ++i) {
        if ((pusA ? pusA[i] : 0) != (pusB ? pusB[i] : 0)) return false;
    }
    return true;
}

template <class T>
T* ReadArrayOf(NiObjectStream& kStream, std::uint32_t uiCount) {
    // The count is put to the stream before memory is allocated for it; a refusal returns null, on
    // which the callers stop loading.
    if (!kStream.CheckCount(uiCount, sizeof(T))) return nullptr;
    // A count of 0 still gets one element, so an empty array that is present stays non-null when
    // it is saved or compared.
    T* pArray = new T[uiCount ? uiCount : 1];
    kStream.ReadArray(pArray, uiCount);
    return pArray;
}

bool ReadPresence(NiObjectStream& kStream) {
    // Older files hold no flag here, so nothing is read and the array is taken to follow.
    if (kStream.GetFileVersion() < NiSkinPartition::ARRAY_FLAGS_VERSION) return true;
    bool bPresent = false;
    kStream.ReadBool(bPresent);
    return bPresent;
}

// A presence flag, then the array when there is one.
template <class T>
void WriteOptionalArray(NiObjectStream& kStream, const T* pArray, std::uint32_t uiCount) {
    // The flag goes out whatever the version, which is the layout ReadPresence expects from
    // ARRAY_FLAGS_VERSION on.
    kStream.WriteBool(pArray != nullptr);
    if (pArray) kStream.WriteArray(pArray, uiCount);
}

// An array whose count is written elsewhere: zeros stand in for a missing one.
void WriteCountedArray(NiObjectStream& kStream, const std::uint16_t* pusArray, std::uint16_t usCount) {
    for (std::uint16_t i = 0; i < usCount; ++i) kStream.WriteValue(pusArray ? pusArray[i] : std::uint16_t(0));
}

// Counts and indices from a file must stay inside the partition they belong to: the
// renderer uses them to address its index, vertex and palette arrays.
const char* FindDamage(const NiSkinPartition::Partition& kPartition) {
    const std::uint32_t uiEntries = kPartition.GetEntryCount();
    if (const std::uint16_t* pusList = kPartition.m_pusTriList) {
        // The renderer sizes the strips' index buffer from the triangle count.
        if (kPartition.m_usStrips != 0 && uiEntries != kPartition.m_usTriangles + 2u * kPartition.m_usStrips) {
            // A strip of n entries makes n - 2 triangles: lengths 5 and 4 give 9 entries and 5
            // triangles, and 5 + 2 * 2 = 9 passes.
            return "NIF file gives a skin partition strips that do not add up to its triangles.";
        }
        // Corners are numbers within the partition, not mesh vertices, so 10 vertices allow 0 to
        // 9.
        if (std::any_of(pusList, pusList + uiEntries,
                        [&](std::uint16_t usCorner) { return usCorner >= kPartition.m_usVertices; })) {
            return "NIF file gives a skin partition a triangle corner past its vertices.";
        }
    }
    if (const std::uint8_t* pucPalette = kPartition.m_pucBonePalette) {
        // Widened before multiplying: 65535 * 65535 fits 32 unsigned bits but would overflow the
        // int that two 16-bit operands are promoted to.
        const std::uint32_t uiCount = std::uint32_t(kPartition.m_usVertices) * kPartition.m_usBonesPerVertex;
        // This bounds indices into the partition's own palette. Whether the palette names existing
        // skin data bones cannot be told here, as a partition holds no link to the skin data.
        if (std::any_of(pucPalette, pucPalette + uiCount,
                        [&](std::uint8_t ucEntry) { return ucEntry >= kPartition.m_usBones; })) {
            return "NIF file gives a skin partition a weight for a bone past its palette.";
        }
    }
    return nullptr;
}

}  // namespace

// --- Partition ---------------------------------------------------------------------------

NiSkinPartition::Partition::~Partition() {
    Clear();
}

// Nulling the pointers lets the destructor run after an explicit call without freeing twice.
// m_pvRendererData is left as it is.
void NiSkinPartition::Partition::Clear() {
    delete[] m_pusBones;
    delete[] m_pfWeights;
    delete[] m_pusVertexMap;
    delete[] m_pucBonePalette;
    delete[] m_pusTriList;
    delete[] m_pusStripLengths;
    m_pusBones = nullptr;
    m_pfWeights = nullptr;
    m_pusVertexMap = nullptr;
    m_pucBonePalette = nullptr;
    m_pusTriList = nullptr;
    m_pusStripLengths = nullptr;
    m_usVertices = m_usTriangles = m_usBones = m_usStrips = m_usBonesPerVertex = 0;
}

// Strips without a length array count as 0 entries. While loading, the lengths must therefore be
// in place before this is asked for the size of the triangle array.
std::uint32_t NiSkinPartition::Partition::GetEntryCount() const {
    if (m_usStrips == 0) return 3u * m_usTriangles;
    std::uint32_t uiEntries = 0;
    if (m_pusStripLengths) {
        for (std::uint16_t i = 0; i < m_usStrips; ++i) uiEntries += m_pusStripLengths[i];
    }
    return uiEntries;
}

bool NiSkinPartition::Partition::Equals(const Partition& kOther) const {
    // The counts go first because they size the array comparisons below for both sides.
    if (m_usVertices != kOther.m_usVertices || m_usTriangles != kOther.m_usTriangles ||
        m_usBones != kOther.m_usBones || m_usStrips != kOther.m_usStrips ||
        m_usBonesPerVertex != kOther.m_usBonesPerVertex) {
        return false;
    }
    const std::uint32_t uiWeights = std::uint32_t(m_usVertices) * m_usBonesPerVertex;
    if (!SameCountedArray(m_pusBones, kOther.m_pusBones, m_usBones) ||
        !SameBytes(m_pusVertexMap, kOther.m_pusVertexMap, m_usVertices) ||
        !SameBytes(m_pfWeights, kOther.m_pfWeights, uiWeights)) {
        return false;
    }
    if (!SameCountedArray(m_pusStripLengths, kOther.m_pusStripLengths, m_usStrips)) return false;
    // The strip lengths were just found equal, so this side's entry count holds for the other side
    // too.
    if (!SameBytes(m_pusTriList, kOther.m_pusTriList, GetEntryCount())) return false;
    return SameBytes(m_pucBonePalette, kOther.m_pucBonePalette, uiWeights);
}

// --- NiSkinPartition ---------------------------------------------------------------------

NiSkinPartition::~NiSkinPartition() {
    // Comes before the records are freed, as their m_pvRendererData pointers go with them.
    NiRenderer::DropSkinPartitionDataOf(this);
    FreePartitions();
}

// Deleting the records runs their destructors, which free the arrays; pointers obtained from
// GetPartitions are invalid afterwards.
void NiSkinPartition::FreePartitions() {
    delete[] m_pkPartitions;
    m_pkPartitions = nullptr;
    m_uiPartitions = 0;
}

void NiSkinPartition::SetPartitionCount(std::uint32_t uiCount) {
    FreePartitions();
    if (uiCount == 0) return;
    // The count is set only after the allocation, so it stays 0 if that throws.
    m_pkPartitions = new Partition[uiCount];
    m_uiPartitions = uiCount;
}

// The clone is this same object, so a change to its partitions shows in every skin instance that
// holds it.
NiObject* NiSkinPartition::MakeClone(NiCloneContext&) {
    return this;
}

void NiSkinPartition::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    FreePartitions();
    std::uint32_t uiCount = 0;
    // Each record takes at least 11 bytes, which lets an impossible count be refused before any
    // record is allocated.
    if (!kStream.ReadValue(uiCount) || !kStream.CheckCount(uiCount, PARTITION_MIN_BYTES)) return;
    SetPartitionCount(uiCount);
    for (std::uint32_t p = 0; p < uiCount; ++p) {
        Partition& kPartition = m_pkPartitions[p];
        kStream.ReadValue(kPartition.m_usVertices);
        kStream.ReadValue(kPartition.m_usTriangles);
        kStream.ReadValue(kPartition.m_usBones);
        kStream.ReadValue(kPartition.m_usStrips);
        if (!kStream.ReadValue(kPartition.m_usBonesPerVertex)) return;
        const std::uint32_t uiWeights = std::uint32_t(kPartition.m_usVertices) * kPartition.m_usBonesPerVertex;

        if (!(kPartition.m_pusBones = ReadArrayOf<std::uint16_t>(kStream, kPartition.m_usBones))) return;
        if (ReadPresence(kStream) &&
            !(kPartition.m_pusVertexMap = ReadArrayOf<std::uint16_t>(kStream, kPartition.m_usVertices))) {
            return;
        }
        if (ReadPresence(kStream) && !(kPartition.m_pfWeights = ReadArrayOf<float>(kStream, uiWeights))) return;
        // Strip lengths are read ahead of the triangle array because GetEntryCount adds them up to
        // size it.
        if (kPartition.m_usStrips != 0 &&
            !(kPartition.m_pusStripLengths = ReadArrayOf<std::uint16_t>(kStream, kPartition.m_usStrips))) {
            return;
        }
        if (ReadPresence(kStream) &&
            !(kPartition.m_pusTriList = ReadArrayOf<std::uint16_t>(kStream, kPartition.GetEntryCount()))) {
            return;
        }
        bool bHasBoneIndices = false;
        // Read directly and not through ReadPresence, because this flag is in files of every
        // version.
        if (!kStream.ReadBool(bHasBoneIndices)) return;
        if (bHasBoneIndices && !(kPartition.m_pucBonePalette = ReadArrayOf<std::uint8_t>(kStream, uiWeights))) return;
        if (const char* pcReason = FindDamage(kPartition)) {
            kStream.ReportDamage(pcReason);
            return;
        }
    }
}

void NiSkinPartition::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    kStream.WriteValue(m_uiPartitions);
    for (std::uint32_t p = 0; p < m_uiPartitions; ++p) {
        const Partition& kPartition = m_pkPartitions[p];
        const std::uint32_t uiWeights = std::uint32_t(kPartition.m_usVertices) * kPartition.m_usBonesPerVertex;
        kStream.WriteValue(kPartition.m_usVertices);
        kStream.WriteValue(kPartition.m_usTriangles);
        kStream.WriteValue(kPartition.m_usBones);
        kStream.WriteValue(kPartition.m_usStrips);
        kStream.WriteValue(kPartition.m_usBonesPerVertex);
        WriteCountedArray(kStream, kPartition.m_pusBones, kPartition.m_usBones);
        WriteOptionalArray(kStream, kPartition.m_pusVertexMap, kPartition.m_usVertices);
        WriteOptionalArray(kStream, kPartition.m_pfWeights, uiWeights);
        WriteCountedArray(kStream, kPartition.m_pusStripLengths, kPartition.m_usStrips);
        // Missing strip lengths were written as zeros and also count as 0 entries here, so a
        // reader derives the same size.
        WriteOptionalArray(kStream, kPartition.m_pusTriList, kPartition.GetEntryCount());
        WriteOptionalArray(kStream, kPartition.m_pucBonePalette, uiWeights);
    }
}

bool NiSkinPartition::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    // The cast relies on the base comparison having turned away null and objects of another type.
    const auto* pkPartition = static_cast<const NiSkinPartition*>(pkOther);
    if (m_uiPartitions != pkPartition->m_uiPartitions) return false;
    for (std::uint32_t p = 0; p < m_uiPartitions; ++p) {
        // Records are compared by position, so the same partitions in another order are unequal.
        if (!m_pkPartitions[p].Equals(pkPartition->m_pkPartitions[p])) return false;
    }
    return true;
}
