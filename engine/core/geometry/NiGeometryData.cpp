/*
 * Keeps the vertex arrays of a geometry (positions, normals, colors, texture coordinates) together
 * with the bound and the layout word that says how long the arrays are. An array lives either on
 * the heap or in a block carved from a stream group, and a bit per slot in m_uiGroupArrays records
 * which, so that it is released the right way. Loading picks the group first, then fills the
 * arrays in file order, then resolves the link to the additional data. Saving, comparing and
 * sizing all derive their counts from the vertex count and the layout word, so these must agree
 * with the arrays held.
 */
#include "engine/core/geometry/NiGeometryData.h"

#include "engine/core/geometry/NiAdditionalGeometryData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/stream/NiStreamGroup.h"
#include "engine/core/stream/NiStreamMath.h"
#include "engine/core/utility/NiArrayUtility.h"

#include <algorithm>
#include <cstring>
#include <utility>

NI_IMPLEMENT_TYPE(NiGeometryData, NiObject);

// Read and changed under the data list lock. It is 16 bits wide, so after 65535 it continues at 0
// and IDs can repeat in a long run.
constinit std::uint16_t NiGeometryData::ms_usNextID = 1;

namespace {

// The parts of a vertex CompareVertices looks at, one mask bit each.
constexpr std::uint32_t COMPARE_POSITION = 0x1;
constexpr std::uint32_t COMPARE_NORMAL = 0x2;
constexpr std::uint32_t COMPARE_COLOR = 0x4;
constexpr std::uint32_t COMPARE_TEXTURE = 0x8;

// The first float that differs decides. A NaN is neither less nor greater, so it counts as equal
// here.
int CompareFloats(const float* pfA, const float* pfB, std::uint32_t uiCount) {
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        if (pfA[i] < pfB[i]) return -1;
        if (pfA[i] > pfB[i]) return 1;
    }
    return 0;
}

// The median of the first, middle and last entries, as the vertex it names.
template <class Compare>
std::uint16_t MedianOfThree(const std::uint16_t* pusOrder, std::int32_t iLow, std::int32_t iHigh,
                            const Compare& kCompare) {
    const std::uint16_t usA = pusOrder[iLow];
    const std::uint16_t usB = pusOrder[iLow + (iHigh - iLow) / 2];
    const std::uint16_t usC = pusOrder[iHigh];
    // With keys 5, 2 and 9 for A, B and C, A is not below B but is below C, so A, the 5, is the
    // median.
    if (kCompare(usA, usB) < 0) return kCompare(usB, usC) < 0 ? usB : (kCompare(usA, usC) < 0 ? usC : usA);
    return kCompare(usA, usC) < 0 ? usA : (kCompare(usB, usC) < 0 ? usC : usB);
}

// Quicksort of entries iLow to iHigh. Recursion on the smaller side keeps the stack
// shallow; the larger side is looped over.
template <class Compare>
void SortIndices(std::uint16_t* pusOrder, std::int32_t iLow, std::int32_t iHigh, const Compare& kCompare) {
    // Each pass partitions the range around a pivot, recurses into one part and narrows iLow or
    // iHigh to the other.
    while (iLow < iHigh) {
        // The pivot is kept as a vertex number, not as a place in the order, so the swaps below
        // cannot change it.
        const std::uint16_t usPivot = MedianOfThree(pusOrder, iLow, iHigh, kCompare);
        std::int32_t i = iLow;
        // Signed, because j can end one below iLow, which is -1 when the range starts at 0.
        std::int32_t j = iHigh;
        // Both scans stop at entries equal to the pivot. That keeps them inside the range without
        // a bounds test: the pivot stops the first scans, and entries already swapped stop the
        // later ones.
        while (i <= j) {
            while (kCompare(pusOrder[i], usPivot) < 0) ++i;
            while (kCompare(pusOrder[j], usPivot) > 0) --j;
            // Both indices move on even when the entries are equal or i and j meet; otherwise the
            // loop would not end.
            if (i <= j) {
                std::swap(pusOrder[i], pusOrder[j]);
                ++i;
                --j;
            }
        }
        // Now iLow to j holds nothing above the pivot and i to iHigh nothing below it. The side
        // recursed into is at most half the range, so even 65535 vertices need only about sixteen
        // levels.
        if (j - iLow < iHigh - i) {
            SortIndices(pusOrder, iLow, j, kCompare);
            iLow = i;
        } else {
            SortIndices(pusOrder, i, iHigh, kCompare);
            iHigh = j;
        }
    }
}

}  // namespace

NiGeometryData::NiGeometryData() {
    TakeNextID();
}

// The pointers are kept as given, not copied, and the destructor releases them with the rest. Bits
// of the two layout arguments outside their masks are dropped.
NiGeometryData::NiGeometryData(std::uint16_t usVertices, NiVec3* pkVertex, NiVec3* pkNormal, NiRgba* pkColor,
                               NiVec2* pkTexture, std::uint16_t usNumTextureSets, std::uint16_t usNormalLayout)
    : m_usVertices(usVertices),
      m_pkVertex(pkVertex),
      m_pkNormal(pkNormal),
      m_pkColor(pkColor),
      m_pkTexture(pkTexture),
      m_usDataFlags(static_cast<std::uint16_t>((usNumTextureSets & TEXTURE_SET_MASK) |
                                               (usNormalLayout & NORMAL_LAYOUT_MASK))) {
    // Without positions the bound keeps its default, as there is nothing to fit it to.
    if (m_pkVertex && m_usVertices) m_kBound.Fit(m_pkVertex, m_usVertices);
    TakeNextID();
}

NiGeometryData::~NiGeometryData() {
    // The renderer lets go of its data for this object first, while the arrays still exist.
    NiRenderer::DropGeometryDataOf(this);
    m_spAdditionalGeomData.Release();
    FreeAllArrays();
}

NiEngineLock& NiGeometryData::GetDataListLock() {
    // Local to the function so that it is built on first use, even when data are created while
    // other statics are still being initialized.
    static NiEngineLock s_kLock;
    return s_kLock;
}

// Reading and advancing the counter happen under one lock, so two threads creating data at once do
// not take the same value.
void NiGeometryData::TakeNextID() {
    NiEngineLockGuard kGuard(GetDataListLock());
    m_usID = ms_usNextID;
    ms_usNextID = static_cast<std::uint16_t>(ms_usNextID + 1);
}

// Only a snapshot: another thread may take this ID as soon as the lock is released.
std::uint16_t NiGeometryData::PeekNextID() {
    NiEngineLockGuard kGuard(GetDataListLock());
    return ms_usNextID;
}

// Does nothing here, because this class counts all its vertices as active. ReplaceArrays calls it
// for kinds that keep a smaller count of their own.
void NiGeometryData::SetActiveVertexCount(std::uint16_t) {}

std::uint16_t NiGeometryData::GetActiveVertexCount() const {
    return m_usVertices;
}

void NiGeometryData::FitBound() {
    // Never past the positions held, whatever a kind reports in use.
    const std::uint16_t usActive = std::min(GetActiveVertexCount(), m_usVertices);
    // With no active vertices or no positions the previous bound stays as it was.
    if (usActive && m_pkVertex) m_kBound.Fit(m_pkVertex, usActive);
}

// --- Arrays and the group ---------------------------------------------------------------

void* NiGeometryData::TakeFromGroup(std::uint32_t uiBytes, std::size_t uiAlignment, std::uint32_t uiGroupBit) {
    // A slot has one bit and so can own only one array of the block; a second request for it is
    // refused until the first is given back.
    if (!m_pkGroup || uiGroupBit == 0 || IsInGroup(uiGroupBit)) return nullptr;
    // Arrays of two-byte indices can leave the block's next free place unaligned for the
    // floats of the next object; such an array goes to the heap instead.
    const std::uint32_t uiOffset = m_pkGroup->GetBlockSize() - m_pkGroup->GetBytesFree();
    // With 6 bytes already used and an alignment of 4, the remainder is 2 and the request is
    // refused.
    if (uiOffset % uiAlignment != 0) return nullptr;
    void* pvArray = m_pkGroup->TakeArray(uiBytes);
    // The bit is set only once the block has really supplied the array, since GiveBackToGroup
    // relies on it.
    if (pvArray) m_uiGroupArrays |= uiGroupBit;
    return pvArray;
}

bool NiGeometryData::GiveBackToGroup(std::uint32_t uiGroupBit) {
    // False means the slot's array was not carved from the group and nothing has been given back.
    if (!m_pkGroup || !IsInGroup(uiGroupBit)) return false;
    m_uiGroupArrays &= ~uiGroupBit;
    // Kept aside because the member is cleared with the last array. It has to be cleared before
    // the group may be deleted, or it would point at freed memory.
    NiStreamGroup* pkGroup = m_pkGroup;
    if (m_uiGroupArrays == 0) m_pkGroup = nullptr;
    if (pkGroup->GiveBackArray()) delete pkGroup;
    return true;
}

void NiGeometryData::SetGroup(NiStreamGroup* pkGroup) {
    // Arrays already carved from a group keep that group.
    if (m_uiGroupArrays == 0) m_pkGroup = pkGroup;
}

void NiGeometryData::FreeAllArrays() {
    FreeArray(m_pkVertex, GROUP_VERTEX);
    FreeArray(m_pkNormal, GROUP_NORMAL);
    FreeArray(m_pkColor, GROUP_COLOR);
    FreeArray(m_pkTexture, GROUP_TEXTURE);
}

void NiGeometryData::ReplaceArrays(std::uint16_t usVertices, NiVec3* pkVertex, NiVec3* pkNormal, NiRgba* pkColor,
                                   NiVec2* pkTexture, std::uint16_t usNumTextureSets,
                                   std::uint16_t usNormalLayout) {
    // An array held already stays, whichever slot it is given for (vertices and normals
    // swapped): freeing it would leave the data holding freed memory. One carved from the
    // group takes its group bit to the slot it now fills.
    const void* const apvNew[] = {pkVertex, pkNormal, pkColor, pkTexture};
    // The old pointers are captured before anything is freed or assigned, as the matching below
    // compares them with the new ones.
    const void* const apvOld[] = {m_pkVertex, m_pkNormal, m_pkColor, m_pkTexture};
    constexpr std::uint32_t auiBits[] = {GROUP_VERTEX, GROUP_NORMAL, GROUP_COLOR, GROUP_TEXTURE};
    const auto IsGiven = [&apvNew](const void* pvOld) {
        return pvOld == apvNew[0] || pvOld == apvNew[1] || pvOld == apvNew[2] || pvOld == apvNew[3];
    };
    std::uint32_t uiKeptBits = 0;
    for (std::size_t uiNew = 0; uiNew < 4; ++uiNew) {
        for (std::size_t uiOld = 0; uiOld < 4; ++uiOld) {
            // If the old normals were carved and are now given as vertices, the test reads
            // GROUP_NORMAL and the line below records GROUP_VERTEX. Null slots are skipped, since
            // null matching null is no kept array.
            if (apvNew[uiNew] && apvNew[uiNew] == apvOld[uiOld] && IsInGroup(auiBits[uiOld])) {
                uiKeptBits |= auiBits[uiNew];
            }
        }
    }
    // Freeing still goes by the old group bits, so it must come before m_uiGroupArrays is
    // rewritten.
    if (!IsGiven(m_pkVertex)) FreeArray(m_pkVertex, GROUP_VERTEX);
    if (!IsGiven(m_pkNormal)) FreeArray(m_pkNormal, GROUP_NORMAL);
    if (!IsGiven(m_pkColor)) FreeArray(m_pkColor, GROUP_COLOR);
    if (!IsGiven(m_pkTexture)) FreeArray(m_pkTexture, GROUP_TEXTURE);
    // Only the four slots handled here are rewritten; other bits in the word are left alone.
    m_uiGroupArrays = (m_uiGroupArrays & ~(GROUP_VERTEX | GROUP_NORMAL | GROUP_COLOR | GROUP_TEXTURE)) | uiKeptBits;
    m_pkVertex = pkVertex;
    m_pkNormal = pkNormal;
    m_pkColor = pkColor;
    m_pkTexture = pkTexture;
    m_usVertices = usVertices;
    // Fewer vertices than are in use: the kinds with an active count lower it to the
    // vertices now held (particle meshes let go of the meshes of the particles gone).
    if (GetActiveVertexCount() > usVertices) SetActiveVertexCount(usVertices);
    // Runs after the positions, the vertex count and the active count are all in place, because it
    // reads each of them.
    FitBound();
    m_usDataFlags = static_cast<std::uint16_t>((m_usDataFlags & LAYOUT_KEPT_MASK) |
                                               (usNumTextureSets & TEXTURE_SET_MASK) |
                                               (usNormalLayout & NORMAL_LAYOUT_MASK));
}

// An existing array is kept and only zeroed on request. The length follows the current layout
// word, so the layout must be set before this is called. A new array comes from the heap and gets
// no group bit.
void NiGeometryData::CreateNormals(bool bZero) {
    const std::uint32_t uiCount = GetNormalEntryCount();
    if (!m_pkNormal && uiCount) m_pkNormal = new NiVec3[uiCount];
    if (bZero && m_pkNormal) {
        for (std::uint32_t i = 0; i < uiCount; ++i) m_pkNormal[i] = NiVec3::ZERO;
    }
}

// With binormals and tangents 100 vertices need 300 entries. The result is 32 bits wide because
// three times a large vertex count does not fit in 16.
std::uint32_t NiGeometryData::GetNormalEntryCount() const {
    return HasBinormalsAndTangents() ? 3u * m_usVertices : m_usVertices;
}

NiVec2* NiGeometryData::GetUVSet(std::uint32_t uiIndex) const {
    if (!m_pkTexture || uiIndex >= GetTextureSets()) return nullptr;
    // The sets lie end to end, each m_usVertices long: with 100 vertices, set 2 starts at entry
    // 200.
    return m_pkTexture + static_cast<std::size_t>(uiIndex) * m_usVertices;
}

NiAdditionalGeometryData* NiGeometryData::GetAdditionalGeometryData() const {
    return m_spAdditionalGeomData;
}

void NiGeometryData::SetAdditionalGeometryData(NiAdditionalGeometryData* pkData) {
    m_spAdditionalGeomData = pkData;
}

// --- Vertex order -----------------------------------------------------------------------

int NiGeometryData::CompareVertices(std::uint16_t usI, std::uint16_t usJ, std::uint32_t uiMask) const {
    if ((uiMask & COMPARE_POSITION) && m_pkVertex) {
        if (int iOrder = CompareFloats(&m_pkVertex[usI].x, &m_pkVertex[usJ].x, 3)) return iOrder;
    }
    if ((uiMask & COMPARE_NORMAL) && m_pkNormal) {
        // Only the first m_usVertices entries are reached, so binormals and tangents take no part.
        if (int iOrder = CompareFloats(&m_pkNormal[usI].x, &m_pkNormal[usJ].x, 3)) return iOrder;
    }
    if ((uiMask & COMPARE_COLOR) && m_pkColor) {
        if (int iOrder = CompareFloats(&m_pkColor[usI].r, &m_pkColor[usJ].r, 4)) return iOrder;
    }
    if ((uiMask & COMPARE_TEXTURE) && m_pkTexture) {
        for (std::uint32_t uiSet = 0; uiSet < GetTextureSets(); ++uiSet) {
            const NiVec2* pkSet = GetUVSet(uiSet);
            if (int iOrder = CompareFloats(&pkSet[usI].x, &pkSet[usJ].x, 2)) return iOrder;
        }
    }
    return 0;
}

// Gives the caller two new arrays to delete; whatever the references held before is overwritten,
// not freed. The order lists vertices from lowest to highest, and the rank is its inverse.
// Vertices that compare equal end up side by side, in no particular order among themselves.
void NiGeometryData::SortVertices(std::uint16_t*& rpusOrder, std::uint16_t*& rpusRank, std::uint32_t uiMask) const {
    const std::uint32_t uiCount = m_usVertices;
    // At least one entry is allocated, so the caller gets real arrays even without vertices.
    rpusOrder = new std::uint16_t[uiCount ? uiCount : 1];
    rpusRank = new std::uint16_t[uiCount ? uiCount : 1];
    for (std::uint32_t i = 0; i < uiCount; ++i) rpusOrder[i] = static_cast<std::uint16_t>(i);
    auto Compare = [&](std::uint16_t usA, std::uint16_t usB) { return CompareVertices(usA, usB, uiMask); };
    if (uiCount > 1) SortIndices(rpusOrder, 0, static_cast<std::int32_t>(uiCount) - 1, Compare);
    // An order of 2, 0, 1 gives vertex 2 rank 0, vertex 0 rank 1 and vertex 1 rank 2.
    for (std::uint32_t k = 0; k < uiCount; ++k) rpusRank[rpusOrder[k]] = static_cast<std::uint16_t>(k);
}

// --- NiObject ---------------------------------------------------------------------------

NiObject* NiGeometryData::MakeClone(NiCloneContext&) {
    // A clone shares the object itself, so a change to the data shows in every geometry using it.
    return this;
}

bool NiGeometryData::ReadPresence(NiObjectStream& kStream) {
    // Older files store the flag as a 32-bit number, where anything but zero means present.
    if (kStream.GetFileVersion() < BOOL_PRESENCE_VERSION) {
        std::uint32_t uiPresent = 0;
        kStream.ReadValue(uiPresent);
        return uiPresent != 0;
    }
    bool bPresent = false;
    kStream.ReadBool(bPresent);
    return bPresent;
}

void NiGeometryData::ReadFromStream(NiObjectStream& kStream) {
    // The object may already hold arrays. They are released while m_pkGroup is still set, because
    // giving back a carved array needs it; this also clears the way for SetGroup below.
    FreeAllArrays();
    m_spAdditionalGeomData.Release();
    m_pkGroup = nullptr;

    NiObject::ReadFromStream(kStream);
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    if (uiVersion >= OWN_GROUP_VERSION) {
        std::uint32_t uiGroup = 0;
        if (!kStream.ReadValue(uiGroup)) return;
        // The index comes from the file, so it is checked against the table before it is used.
        if (uiGroup >= kStream.GetGroupTableSize()) {
            kStream.ReportDamage("NIF file has a group index out of range.");
            return;
        }
        // The group must be set before ReadArrays, which allocates the arrays from it.
        SetGroup(kStream.GetGroup(uiGroup));
    }
    kStream.ReadValue(m_usVertices);
    if (uiVersion >= KEEP_FLAGS_VERSION) {
        kStream.ReadValue(m_ucKeepFlags);
        kStream.ReadValue(m_ucCompressFlags);
    }
    // After a failed array the stream position means nothing, so the fields behind it are not
    // read.
    if (!ReadArrays(kStream)) return;
    if (uiVersion >= DIRTY_WORD_VERSION) kStream.ReadValue(m_usDirtyFlags);
    // ResolveLinks takes this link back under the same version test; the two conditions must stay
    // alike or later links would be matched to the wrong members.
    if (uiVersion >= ADDITIONAL_DATA_VERSION) kStream.ReadLinkId();
}

// The order of the reads is the file format. False stops the load, and arrays allocated by then
// stay with the object, which frees them later.
bool NiGeometryData::ReadArrays(NiObjectStream& kStream) {
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    const std::uint32_t uiVertices = m_usVertices;
    // Without vertices a present array has nothing to hold, but its presence is kept.
    const std::uint8_t ucEmptyBits = uiVertices ? 0 : 0xFF;
    m_ucPresentButEmpty = 0;

    if (ReadPresence(kStream)) {
        m_ucPresentButEmpty |= ucEmptyBits & GROUP_VERTEX;
        if (uiVertices) {
            // Checked before allocating, so a count the stream rejects costs no memory.
            if (!kStream.CheckCount(uiVertices, sizeof(NiVec3))) return false;
            m_pkVertex = AllocateArray<NiVec3>(uiVertices, GROUP_VERTEX);
            if (!kStream.ReadArray(&m_pkVertex->x, 3 * uiVertices)) return false;
        }
    }
    // Where the file has the layout word here, it must be read before the normals, whose number
    // depends on it.
    if (uiVersion >= LAYOUT_FIRST_VERSION) kStream.ReadValue(m_usDataFlags);

    if (ReadPresence(kStream)) {
        m_ucPresentButEmpty |= ucEmptyBits & GROUP_NORMAL;
        if (uiVertices) {
            const std::uint32_t uiNormals = GetNormalEntryCount();
            if (!kStream.CheckCount(uiNormals, sizeof(NiVec3))) return false;
            m_pkNormal = AllocateArray<NiVec3>(uiNormals, GROUP_NORMAL);
            if (!kStream.ReadArray(&m_pkNormal->x, 3 * uiNormals)) return false;
        }
    }

    // The bound is taken from the file, not fitted to the positions just read.
    NiStreamLoad(kStream, m_kBound);

    if (ReadPresence(kStream)) {
        m_ucPresentButEmpty |= ucEmptyBits & GROUP_COLOR;
        if (uiVertices) {
            if (!kStream.CheckCount(uiVertices, sizeof(NiRgba))) return false;
            m_pkColor = AllocateArray<NiRgba>(uiVertices, GROUP_COLOR);
            if (!kStream.ReadArray(&m_pkColor->r, 4 * uiVertices)) return false;
        }
    }

    // The oldest files have only a set count here, later ones the whole layout word, and the
    // newest had that word before the normals.
    if (uiVersion < DIRTY_WORD_VERSION) {
        std::uint16_t usSets = 0;
        kStream.ReadValue(usSets);
        m_usDataFlags = static_cast<std::uint16_t>((m_usDataFlags & ~TEXTURE_SET_MASK) | (usSets & TEXTURE_SET_MASK));
    } else if (uiVersion < LAYOUT_FIRST_VERSION) {
        // The normals are read by now: the layout they were read with stays, or their count
        // would change under them.
        std::uint16_t usLayout = 0;
        kStream.ReadValue(usLayout);
        m_usDataFlags =
            static_cast<std::uint16_t>((usLayout & ~NORMAL_LAYOUT_MASK) | (m_usDataFlags & NORMAL_LAYOUT_MASK));
    }
    // These files carry one more 32-bit value here. It is read only to bring the stream to the
    // texture coordinates.
    if (uiVersion < BOOL_PRESENCE_VERSION) {
        std::uint32_t uiIgnored = 0;
        kStream.ReadValue(uiIgnored);
    }

    // Texture coordinates have no presence flag of their own on this path; the set count alone
    // decides. Two sets of 100 vertices make 200 pairs, or 400 floats.
    const std::uint32_t uiUVs = uiVertices * GetTextureSets();
    if (uiUVs) {
        if (!kStream.CheckCount(uiUVs, sizeof(NiVec2))) return false;
        m_pkTexture = AllocateArray<NiVec2>(uiUVs, GROUP_TEXTURE);
        if (!kStream.ReadArray(&m_pkTexture->x, 2 * uiUVs)) return false;
    }
    return !kStream.IsDamaged();
}

void NiGeometryData::ResolveLinks(NiObjectStream& kStream) {
    NiObject::ResolveLinks(kStream);
    if (kStream.GetFileVersion() >= ADDITIONAL_DATA_VERSION) {
        m_spAdditionalGeomData = NiDynamicCast<NiAdditionalGeometryData>(kStream.NextLinkedReference());
    }
}

void NiGeometryData::CompleteLoad(NiObjectStream& kStream) {
    NiObject::CompleteLoad(kStream);
    // A group that supplied no array is let go: another object giving back the last array may
    // delete it, and this pointer would dangle.
    if (m_uiGroupArrays == 0) m_pkGroup = nullptr;
}

bool NiGeometryData::RegisterForSave(NiObjectStream& kStream) {
    if (!NiObject::RegisterForSave(kStream)) return false;
    // Registered along with this object, so that the link written at the end of WriteToStream has
    // a target in the file.
    if (m_spAdditionalGeomData) m_spAdditionalGeomData->RegisterForSave(kStream);
    return true;
}

// Writes only the newest layout, in the order ReadFromStream and ReadArrays expect it; a change
// here needs its counterpart there.
void NiGeometryData::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    const std::uint32_t uiVertices = m_usVertices;
    kStream.WriteValue(kStream.GetGroupIndex(m_pkGroup));
    kStream.WriteValue(m_usVertices);
    kStream.WriteValue(m_ucKeepFlags);
    kStream.WriteValue(m_ucCompressFlags);

    kStream.WriteBool(m_pkVertex != nullptr);
    if (m_pkVertex) kStream.WriteArray(&m_pkVertex->x, 3 * uiVertices);
    kStream.WriteValue(m_usDataFlags);
    kStream.WriteBool(m_pkNormal != nullptr);
    if (m_pkNormal) kStream.WriteArray(&m_pkNormal->x, 3 * GetNormalEntryCount());

    NiStreamSave(kStream, m_kBound);

    kStream.WriteBool(m_pkColor != nullptr);
    if (m_pkColor) kStream.WriteArray(&m_pkColor->r, 4 * uiVertices);

    // The reader takes texture coordinates whenever the layout word names sets, so data
    // that names sets without holding them writes zeros in their place.
    const std::uint32_t uiUVs = uiVertices * GetTextureSets();
    if (m_pkTexture) {
        kStream.WriteArray(&m_pkTexture->x, 2 * uiUVs);
    } else {
        // For 100 vertices and two named sets this writes 400 zeros, just what the reader will
        // consume.
        for (std::uint32_t i = 0; i < 2 * uiUVs; ++i) kStream.WriteValue(0.0f);
    }
    // Dirty bits say what the renderer has yet to take: nothing a file should carry.
    kStream.WriteValue(static_cast<std::uint16_t>(m_usDirtyFlags & CONSISTENCY_MASK));
    kStream.WriteLink(m_spAdditionalGeomData);
}

// IDs, groups and dirty flags are left out, so two objects with the same content but different
// storage can be equal.
bool NiGeometryData::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    const auto* pkData = static_cast<const NiGeometryData*>(pkOther);
    if (m_usVertices != pkData->m_usVertices || m_ucKeepFlags != pkData->m_ucKeepFlags ||
        m_ucCompressFlags != pkData->m_ucCompressFlags) {
        return false;
    }
    if (!NiSameArray(m_pkVertex, pkData->m_pkVertex, m_usVertices)) return false;
    // The layout and the set count are saved with or without their arrays, so they are
    // compared either way.
    if ((m_pkNormal == nullptr) != (pkData->m_pkNormal == nullptr)) return false;
    // Compared before the normals, so that one entry count is right for both arrays.
    if (GetNormalLayout() != pkData->GetNormalLayout()) return false;
    if (m_pkNormal && !NiSameArray(m_pkNormal, pkData->m_pkNormal, GetNormalEntryCount())) return false;
    if (!m_kBound.Equals(pkData->m_kBound)) return false;
    if (!NiSameArray(m_pkColor, pkData->m_pkColor, m_usVertices)) return false;
    if ((m_pkTexture == nullptr) != (pkData->m_pkTexture == nullptr)) return false;
    if (GetTextureSets() != pkData->GetTextureSets()) return false;
    if (m_pkTexture &&
        !NiSameArray(m_pkTexture, pkData->m_pkTexture, static_cast<std::uint32_t>(m_usVertices) * GetTextureSets())) {
        return false;
    }
    const NiAdditionalGeometryData* pkMine = m_spAdditionalGeomData;
    const NiAdditionalGeometryData* pkTheirs = pkData->m_spAdditionalGeomData;
    // With either one missing, they are equal only if both are null.
    if (!pkMine || !pkTheirs) return pkMine == pkTheirs;
    return pkMine->EqualsObject(pkTheirs);
}

void NiGeometryData::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeUShort("m_usVertices", m_usVertices));
    kLines.Add(NiDescribePointer("m_pkVertex", m_pkVertex));
    kLines.Add(NiDescribePointer("m_pkNormal", m_pkNormal));
    // The shift brings the layout bits down to a small number: 0x1000 is shown as 1.
    kLines.Add(NiDescribeUShort("NormalBinormalTangent", static_cast<std::uint16_t>(GetNormalLayout() >> 12)));
    kLines.Add(m_kBound.Describe("m_kBound"));
    kLines.Add(NiDescribePointer("m_pkColor", m_pkColor));
    kLines.Add(NiDescribeUShort("Num Texture Sets", GetTextureSets()));
    kLines.Add(NiDescribePointer("m_pkTexture", m_pkTexture));
    kLines.Add(NiDescribeUShort("m_usDirtyFlags", m_usDirtyFlags));
    kLines.Add(NiDescribeUByte("m_ucKeepFlags", m_ucKeepFlags));
    kLines.Add(NiDescribeUByte("m_ucCompressFlags", m_ucCompressFlags));
    if (m_spAdditionalGeomData) {
        m_spAdditionalGeomData->DescribeFields(kLines);
    } else {
        kLines.Add(NiDescribeUInt("m_spAdditionalGeomData", 0));
    }
}

// Must count the same arrays and lengths that ReadArrays allocates. 100 vertices with positions
// and two texture sets add 1200 and 1600 bytes to the base size.
std::uint32_t NiGeometryData::GetGroupBlockSize() const {
    const std::uint32_t uiVertices = m_usVertices;
    std::uint32_t uiSize = NiObject::GetGroupBlockSize();
    if (m_pkVertex) uiSize += sizeof(NiVec3) * uiVertices;
    if (m_pkNormal) uiSize += sizeof(NiVec3) * GetNormalEntryCount();
    if (m_pkColor) uiSize += sizeof(NiRgba) * uiVertices;
    if (m_pkTexture) uiSize += sizeof(NiVec2) * uiVertices * GetTextureSets();
    return uiSize;
}
