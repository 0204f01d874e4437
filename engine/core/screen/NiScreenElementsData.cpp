/*
 * Stores many small polygons in one shared set of vertex arrays and one triangle list, with a
 * record per polygon saying which stretch of each it owns. AddPolygon checks the request, makes
 * room, appends the record through PlacePolygon and returns a handle, which m_ausPIndexer maps to
 * the record's position. Vertex arrays and triangle list are allocated larger than their counts,
 * and the spare room is trusted only while the arrays are the very ones RememberRoom saw. Counts,
 * capacities and offsets are kept within 16 bits. Reading a stream rebuilds the records and checks
 * them against the arrays before any polygon is kept.
 */
#include "engine/core/screen/NiScreenElementsData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

NI_IMPLEMENT_TYPE(NiScreenElementsData, NiTriShapeData);
NI_IMPLEMENT_CREATE_OBJECT(NiScreenElementsData);

namespace {

constexpr std::uint32_t U16_LIMIT = 0xFFFF;
const NiVec3 DEFAULT_NORMAL(0.0f, 0.0f, -1.0f);
// The triangle list holds three vertex indices per triangle.
constexpr std::uint32_t ENTRIES_PER_TRIANGLE = 3;
// Normals with binormals and tangents are three blocks of the normal array.
constexpr std::uint32_t NBT_BLOCKS = 3;

// The lower end is 1, so a capacity or step given as 0 or less still leaves room for something: -5
// becomes 1 and 70000 becomes 65535.
std::uint16_t HeldToU16(int iValue) {
    return static_cast<std::uint16_t>(std::clamp(iValue, 1, static_cast<int>(U16_LIMIT)));
}

// A capacity grows by whole grow-by steps past what is needed, the step count rounded from
// a float division; a capacity past 16 bits stops at the largest one.
std::uint32_t GrownCapacity(std::uint32_t uiCapacity, std::uint32_t uiGrowBy, std::uint32_t uiNeeded) {
    // A step read from a file can be 0, which would divide by zero below.
    const std::uint32_t uiStep = std::max<std::uint32_t>(uiGrowBy, 1);
    // The needed count must exceed the capacity, or the unsigned difference wraps. From capacity 8
    // with step 4, a need of 9 gives 0.75, so one step and 12; a need of 10 gives 1.0, so two
    // steps and 16.
    const float fSteps = static_cast<float>(uiNeeded - uiCapacity) / static_cast<float>(uiStep) + 0.5f;
    const std::uint64_t ulCapacity = uiCapacity + static_cast<std::uint64_t>(uiStep) * (static_cast<std::uint64_t>(fSteps) + 1);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(ulCapacity, U16_LIMIT));
}

// Vertex arrays hold one block per texture set (or normals, binormals and tangents), each
// block as long as the vertex count, so a new count moves every block after the first.

// A new array of `uiBlocks` blocks of room `uiRoom`, laid out for `uiNewCount` vertices,
// with the first `uiOldCount` of each old block copied and every other entry `kFill`.
template <class T>
T* Regrow(const T* pkOld, std::uint32_t uiBlocks, std::uint32_t uiOldCount, std::uint32_t uiNewCount,
          std::uint32_t uiRoom, const T& kFill) {
    // The room must be at least the new count, and the new count at least the old one. Blocks are
    // spaced by the count, not by the room: two blocks of 4 laid out for 6 put the second at entry
    // 6, and entries 4 and 5 keep the fill value.
    T* pkNew = new T[static_cast<std::size_t>(uiBlocks) * uiRoom];
    std::fill_n(pkNew, static_cast<std::size_t>(uiBlocks) * uiRoom, kFill);
    if (pkOld) {
        for (std::uint32_t b = 0; b < uiBlocks; ++b) {
            std::copy_n(pkOld + static_cast<std::size_t>(b) * uiOldCount, uiOldCount,
                        pkNew + static_cast<std::size_t>(b) * uiNewCount);
        }
    }
    return pkNew;
}

// The same in place, for a count that grew within the room; the last block moves first
// because every block moves up.
template <class T>
void Spread(T* pkArray, std::uint32_t uiBlocks, std::uint32_t uiOldCount, std::uint32_t uiNewCount, const T& kFill) {
    // A single block starts at entry 0 whatever the count is, so nothing has to move; its added
    // entries are not filled here.
    if (!pkArray || uiBlocks < 2 || uiNewCount == uiOldCount) return;
    for (std::uint32_t b = uiBlocks - 1; b > 0; --b) {
        T* pkFrom = pkArray + static_cast<std::size_t>(b) * uiOldCount;
        // Source and target can overlap with the target ahead, hence the copy from the back. Going
        // from 4 to 6 with three blocks, entries 8 to 11 move to 12 to 15 first, then 4 to 7 move
        // to 6 to 9.
        std::copy_backward(pkFrom, pkFrom + uiOldCount, pkArray + static_cast<std::size_t>(b) * uiNewCount + uiOldCount);
    }
    // The gaps are filled only after all moves, because a gap can lie over entries of a block that
    // had not moved yet.
    for (std::uint32_t b = 0; b < uiBlocks; ++b) {
        std::fill_n(pkArray + static_cast<std::size_t>(b) * uiNewCount + uiOldCount, uiNewCount - uiOldCount, kFill);
    }
}

}  // namespace

// Index capacities are kept in list entries, three per triangle: 100 triangles become 300 entries.
// The products are held to 16 bits again, as 3 times 65535 would not fit.
NiScreenElementsData::NiScreenElementsData(bool bWantNormals, bool bWantColors, std::uint16_t usNumTextureSets,
                                           int iMaxPQuantity, int iPGrowBy, int iMaxVQuantity, int iVGrowBy,
                                           int iMaxTQuantity, int iTGrowBy)
    : m_usMaxPQuantity(HeldToU16(iMaxPQuantity)),
      m_usPGrowBy(HeldToU16(iPGrowBy)),
      m_usMaxVQuantity(HeldToU16(iMaxVQuantity)),
      m_usVGrowBy(HeldToU16(iVGrowBy)),
      m_usMaxIQuantity(HeldToU16(static_cast<int>(ENTRIES_PER_TRIANGLE * HeldToU16(iMaxTQuantity)))),
      m_usIGrowBy(HeldToU16(static_cast<int>(ENTRIES_PER_TRIANGLE * HeldToU16(iTGrowBy)))) {
    m_akPolygon = new Polygon[m_usMaxPQuantity];
    m_ausPIndexer = new std::uint16_t[m_usMaxPQuantity];
    std::fill_n(m_ausPIndexer, m_usMaxPQuantity, FREE_HANDLE);

    const std::uint16_t usSets = usNumTextureSets & TEXTURE_SET_MASK;
    const std::uint32_t uiRoom = m_usMaxVQuantity;
    auto* pkVertex = new NiVec3[uiRoom];
    // With no old array and zero counts, Regrow just allocates the room and fills it with the
    // default normal.
    NiVec3* pkNormal = bWantNormals ? Regrow<NiVec3>(nullptr, 1, 0, 0, uiRoom, DEFAULT_NORMAL) : nullptr;
    NiRgba* pkColor = bWantColors ? new NiRgba[uiRoom] : nullptr;
    NiVec2* pkTexture = usSets ? new NiVec2[static_cast<std::size_t>(usSets) * uiRoom] : nullptr;
    // The count is 0 although the arrays have full room, so the first polygons are appended
    // without any allocation.
    ReplaceArrays(0, pkVertex, pkNormal, pkColor, pkTexture, usSets, 0);
    SetTriangles(0, new std::uint16_t[m_usMaxIQuantity]());
    // Has to follow the two calls above, since it records the array pointers as they are now.
    RememberRoom(uiRoom, m_usMaxIQuantity);
}

NiScreenElementsData::~NiScreenElementsData() {
    // Only the records and handle slots are freed here; the vertex arrays and the triangle list
    // were handed on through ReplaceArrays and SetTriangles.
    FreePolygons();
}

void NiScreenElementsData::FreePolygons() {
    delete[] m_akPolygon;
    delete[] m_ausPIndexer;
    // Cleared pointers make a second call harmless, as when a read stops early and the object is
    // destroyed later.
    m_akPolygon = nullptr;
    m_ausPIndexer = nullptr;
}

// --- Room -------------------------------------------------------------------------------

std::uint32_t NiScreenElementsData::VertexRoom() const {
    // If any of the four arrays has been replaced from elsewhere, the remembered room says nothing
    // about it. The vertex count is then the only length known to be there, so the next added
    // polygon makes the arrays grow.
    const bool bOwn = GetVertices() == m_pvRoomVertex && GetNormals() == m_pvRoomNormal &&
                      GetColors() == m_pvRoomColor && GetTextures() == m_pvRoomTexture;
    return bOwn ? m_uiVertexRoom : GetVertexCount();
}

std::uint32_t NiScreenElementsData::IndexRoom() const {
    if (!GetTriList()) return 0;
    if (GetTriList() == m_pvRoomTriList) return m_uiIndexRoom;
    // A list that was not allocated here has no known spare entries, so its own length is its
    // room, held to 16 bits like the capacities.
    return std::min(GetTriListLength(), U16_LIMIT);
}

void NiScreenElementsData::RememberRoom(std::uint32_t uiVertexRoom, std::uint32_t uiIndexRoom) {
    m_pvRoomVertex = GetVertices();
    m_pvRoomNormal = GetNormals();
    m_pvRoomColor = GetColors();
    m_pvRoomTexture = GetTextures();
    m_pvRoomTriList = GetTriList();
    m_uiVertexRoom = uiVertexRoom;
    m_uiIndexRoom = uiIndexRoom;
}

void NiScreenElementsData::ForgetRoom() {
    m_pvRoomVertex = m_pvRoomNormal = m_pvRoomColor = m_pvRoomTexture = m_pvRoomTriList = nullptr;
    m_uiVertexRoom = m_uiIndexRoom = 0;
}

// --- Polygons ---------------------------------------------------------------------------

void NiScreenElementsData::GrowPolygons(std::uint32_t uiNewCapacity) {
    // The new capacity must not be below the old one, as all old records and slots are copied.
    auto* akPolygon = new Polygon[uiNewCapacity];
    auto* ausIndexer = new std::uint16_t[uiNewCapacity];
    std::copy_n(m_akPolygon, m_usMaxPQuantity, akPolygon);
    std::copy_n(m_ausPIndexer, m_usMaxPQuantity, ausIndexer);
    // New slots have to read as free, or TakeHandle would take them for handles already in use.
    std::fill(ausIndexer + m_usMaxPQuantity, ausIndexer + uiNewCapacity, FREE_HANDLE);
    FreePolygons();
    m_akPolygon = akPolygon;
    m_ausPIndexer = ausIndexer;
    m_usMaxPQuantity = static_cast<std::uint16_t>(uiNewCapacity);
}

void NiScreenElementsData::SetVertexQuantity(std::uint32_t uiNewCount) {
    const std::uint32_t uiRoom = VertexRoom();
    if (uiNewCount > uiRoom) {
        GrowVertices(uiNewCount, GrownCapacity(uiRoom, m_usVGrowBy, uiNewCount));
        return;
    }
    // The blocks move while GetVertexCount still returns the old count, which SpreadVertexBlocks
    // needs to find them. SetVertexCount must therefore come last.
    if (HasBinormalsAndTangents() || GetTextureSets() > 1) SpreadVertexBlocks(uiNewCount);
    SetVertexCount(static_cast<std::uint16_t>(uiNewCount));
}

void NiScreenElementsData::SpreadVertexBlocks(std::uint32_t uiNewCount) {
    const std::uint32_t uiOldCount = GetVertexCount();
    if (HasBinormalsAndTangents()) Spread(GetNormals(), NBT_BLOCKS, uiOldCount, uiNewCount, DEFAULT_NORMAL);
    // With one texture set, or none, Spread returns at once.
    Spread(GetTextures(), GetTextureSets(), uiOldCount, uiNewCount, NiVec2());
}

void NiScreenElementsData::GrowVertices(std::uint32_t uiNewCount, std::uint32_t uiNewRoom) {
    const std::uint32_t uiOldCount = GetVertexCount();
    // The count of blocks has to match the layout passed to ReplaceArrays below, or the binormals
    // and tangents would be lost.
    const std::uint32_t uiNormalBlocks = HasBinormalsAndTangents() ? NBT_BLOCKS : 1;
    const std::uint32_t uiTextureBlocks = std::max<std::uint32_t>(GetTextureSets(), 1);
    NiVec3* pkVertex = Regrow<NiVec3>(GetVertices(), 1, uiOldCount, uiNewCount, uiNewRoom, NiVec3());
    NiVec3* pkNormal =
        GetNormals() ? Regrow(GetNormals(), uiNormalBlocks, uiOldCount, uiNewCount, uiNewRoom, DEFAULT_NORMAL) : nullptr;
    NiRgba* pkColor = GetColors() ? Regrow(GetColors(), 1, uiOldCount, uiNewCount, uiNewRoom, NiRgba()) : nullptr;
    NiVec2* pkTexture =
        GetTextures() ? Regrow(GetTextures(), uiTextureBlocks, uiOldCount, uiNewCount, uiNewRoom, NiVec2()) : nullptr;
    // Growing is not moving: the bound stays until RefreshBound.
    const NiSphereBound kBound = GetBound();
    ReplaceArrays(static_cast<std::uint16_t>(uiNewCount), pkVertex, pkNormal, pkColor, pkTexture, GetTextureSets(),
                  GetNormalLayout());
    SetBound(kBound);
    // RememberRoom overwrites both rooms, so the index room is read first and passed back
    // unchanged.
    const std::uint32_t uiIndexRoom = IndexRoom();
    RememberRoom(uiNewRoom, uiIndexRoom);
    m_usMaxVQuantity = static_cast<std::uint16_t>(uiNewRoom);
}

void NiScreenElementsData::SetIndexQuantity(std::uint32_t uiNewTriangles) {
    // A room of 12 entries holds four triangles; a fifth needs 15 and makes the list grow.
    const std::uint32_t uiEntries = ENTRIES_PER_TRIANGLE * uiNewTriangles;
    const std::uint32_t uiRoom = IndexRoom();
    if (uiEntries > uiRoom) {
        GrowIndices(uiNewTriangles, GrownCapacity(uiRoom, m_usIGrowBy, uiEntries));
        return;
    }
    // The list itself stays in place and only the triangle count changes.
    SetTriangles(static_cast<std::uint16_t>(uiNewTriangles), GetTriList());
}

void NiScreenElementsData::GrowIndices(std::uint32_t uiNewTriangles, std::uint32_t uiNewRoom) {
    auto* pusTriList = new std::uint16_t[uiNewRoom]();
    // The old entries are copied before SetTriangles puts the new list in the old one's place.
    if (GetTriList()) std::copy_n(GetTriList(), ENTRIES_PER_TRIANGLE * GetTriangleCount(), pusTriList);
    // Read before RememberRoom replaces it, the counterpart of what GrowVertices does with the
    // index room.
    const std::uint32_t uiVertexRoom = VertexRoom();
    SetTriangles(static_cast<std::uint16_t>(uiNewTriangles), pusTriList);
    RememberRoom(uiVertexRoom, uiNewRoom);
    m_usMaxIQuantity = static_cast<std::uint16_t>(uiNewRoom);
}

int NiScreenElementsData::TakeHandle(std::uint16_t usPosition) {
    // Every slot below the hint is taken, and only the first (polygon count) slots are
    // searched: while handles equal positions this is one comparison.
    const std::uint32_t uiPolygons = m_usPQuantity;
    // For a first polygon the count is 1 and the hint 0, so slot 0 is taken and the hint becomes
    // 1. After two polygons and RemoveAllPolygons the hint is still 2, so the next one skips the
    // search and gets its position, 0, as its handle.
    std::uint32_t uiSlot = m_uiFirstFreeHint;
    if (uiSlot < uiPolygons) {
        while (uiSlot < uiPolygons && m_ausPIndexer[uiSlot] != FREE_HANDLE) ++uiSlot;
        if (uiSlot < uiPolygons) {
            m_ausPIndexer[uiSlot] = usPosition;
            m_uiFirstFreeHint = uiSlot + 1;
            return static_cast<int>(uiSlot);
        }
        // The search found every slot up to the count taken, so later calls need not look at them
        // again.
        m_uiFirstFreeHint = uiSlot;
    }
    // No slot is free, as after RemoveAllPolygons: the polygon's position is its handle.
    // The slot is written even so, since slots read from a file may name other positions.
    m_ausPIndexer[usPosition] = usPosition;
    return usPosition;
}

std::uint16_t* NiScreenElementsData::PlacePolygon(std::uint16_t usNumVertices, std::uint32_t uiTriangles, int& iHandle) {
    // The callers must have made sure of a free record and of totals within 16 bits, as nothing is
    // refused here. Both starting points are read before the quantities change, because they are
    // the new polygon's offsets.
    const std::uint32_t uiFirstVertex = GetVertexCount();
    const std::uint32_t uiFirstIndex = ENTRIES_PER_TRIANGLE * GetTriangleCount();
    const std::uint16_t usPosition = m_usPQuantity;
    m_usPQuantity = static_cast<std::uint16_t>(usPosition + 1u);
    Polygon& kPolygon = m_akPolygon[usPosition];
    kPolygon.m_usNumVertices = usNumVertices;
    kPolygon.m_usVOffset = static_cast<std::uint16_t>(uiFirstVertex);
    kPolygon.m_usNumTriangles = static_cast<std::uint16_t>(uiTriangles);
    kPolygon.m_usIOffset = static_cast<std::uint16_t>(uiFirstIndex);
    iHandle = TakeHandle(usPosition);

    SetVertexQuantity(uiFirstVertex + usNumVertices);
    SetIndexQuantity(GetTriangleCount() + uiTriangles);
    // The pointer is formed last, since SetIndexQuantity may have put a new list in place.
    return GetTriList() + uiFirstIndex;
}

bool NiScreenElementsData::FanFitsInPlace(std::uint16_t usNumVertices) const {
    // Expects at least three vertices, or the subtraction below would wrap. A quad needs one
    // record, 4 vertices and 6 list entries.
    return m_usPQuantity < m_usMaxPQuantity && GetVertexCount() + usNumVertices <= VertexRoom() &&
           ENTRIES_PER_TRIANGLE * (GetTriangleCount() + usNumVertices - 2u) <= IndexRoom();
}

int NiScreenElementsData::AddPolygon(std::uint16_t usNumVertices, std::uint16_t usNumTriangles,
                                     const std::uint16_t* pusTriList) {
    if (usNumVertices < 3) return -1;
    // A triangle count without a list is refused rather than replaced by a fan.
    if (usNumTriangles > 0 && !pusTriList) return -1;
    // A fan over n vertices has n - 2 triangles, 2 for a quad. This count also applies to a list
    // passed with a triangle count of 0, which must then hold 3 * (n - 2) entries.
    const std::uint32_t uiTriangles = usNumTriangles ? usNumTriangles : usNumVertices - 2u;
    const std::uint32_t uiFirstVertex = GetVertexCount();

    // The quads of text and overlays: a fan within the room there is, which no count check
    // can refuse (the room never passes 16 bits) and nothing needs to grow for.
    if (!pusTriList && FanFitsInPlace(usNumVertices)) {
        int iHandle = -1;
        WriteFan(PlacePolygon(usNumVertices, uiTriangles, iHandle), uiFirstVertex, uiTriangles);
        return iHandle;
    }

    // Everything is checked before anything changes, so a refusal leaves the data as it was.
    if (!CanAddPolygon(usNumVertices, uiTriangles, pusTriList)) return -1;
    // A list read from this data's own triangles is taken aside first: growing the list
    // frees it, and copying within it could overwrite entries before they are read.
    std::vector<std::uint16_t> kOwnEntries;
    const std::uint16_t* pusOwn = GetTriList();
    // std::less gives a total order even for pointers into different arrays, where the built-in
    // comparison promises none.
    if (pusTriList && pusOwn && !std::less<>()(pusTriList, pusOwn) && std::less<>()(pusTriList, pusOwn + IndexRoom())) {
        kOwnEntries.assign(pusTriList, pusTriList + ENTRIES_PER_TRIANGLE * uiTriangles);
        pusTriList = kOwnEntries.data();
    }
    if (m_usPQuantity >= m_usMaxPQuantity) {
        // The check above left the polygon count below the 16-bit limit, so even the capped
        // capacity has room for one more record.
        GrowPolygons(std::min<std::uint32_t>(m_usMaxPQuantity + std::max<std::uint32_t>(m_usPGrowBy, 1), U16_LIMIT));
    }
    int iHandle = -1;
    std::uint16_t* pusEntries = PlacePolygon(usNumVertices, uiTriangles, iHandle);
    if (pusTriList) {
        std::copy_n(pusTriList, ENTRIES_PER_TRIANGLE * uiTriangles, pusEntries);
    } else {
        WriteFan(pusEntries, uiFirstVertex, uiTriangles);
    }
    return iHandle;
}

bool NiScreenElementsData::CanAddPolygon(std::uint16_t usNumVertices, std::uint32_t uiTriangles,
                                         const std::uint16_t* pusTriList) const {
    const std::uint32_t uiPolygons = m_usPQuantity + 1u;
    // List entries index the whole vertex array, not the polygon's own part. With 4 vertices
    // present, a new quad's own are 4 to 7, and entries naming 0 to 3 are accepted too.
    const std::uint32_t uiVertices = GetVertexCount() + usNumVertices;
    // The limit on entries is reached at 21845 triangles.
    const std::uint32_t uiIndices = ENTRIES_PER_TRIANGLE * (GetTriangleCount() + uiTriangles);
    // The last handle slot stays unusable: its number marks a free slot.
    if (uiPolygons > U16_LIMIT || uiVertices > U16_LIMIT || uiIndices > U16_LIMIT) return false;
    return !pusTriList || std::all_of(pusTriList, pusTriList + ENTRIES_PER_TRIANGLE * uiTriangles,
                                      [uiVertices](std::uint16_t usEntry) { return usEntry < uiVertices; });
}

// Each triangle shares the first vertex: starting at vertex 4, two triangles are written as 4, 5,
// 6 and 4, 6, 7.
void NiScreenElementsData::WriteFan(std::uint16_t* pusEntries, std::uint32_t uiFirstVertex, std::uint32_t uiTriangles) {
    for (std::uint32_t i = 0; i < uiTriangles; ++i) {
        pusEntries[ENTRIES_PER_TRIANGLE * i] = static_cast<std::uint16_t>(uiFirstVertex);
        pusEntries[ENTRIES_PER_TRIANGLE * i + 1] = static_cast<std::uint16_t>(uiFirstVertex + i + 1);
        pusEntries[ENTRIES_PER_TRIANGLE * i + 2] = static_cast<std::uint16_t>(uiFirstVertex + i + 2);
    }
}

void NiScreenElementsData::RemoveAllPolygons() {
    if (m_usPQuantity == 0) return;
    // Arrays, capacities and handle slots are kept, so refilling up to the same size allocates
    // nothing. The records go back to their defaults because EqualsObject and WriteToStream cover
    // unused ones too.
    std::fill_n(m_akPolygon, m_usPQuantity, Polygon());
    MarkDirty(DIRTY_MASK);
    m_usPQuantity = 0;
    SetVertexCount(0);
    SetTriangles(0, GetTriList());
    m_bBoundNeedsUpdate = true;
}

bool NiScreenElementsData::SetPolygonUV(int iPolygon, std::uint16_t usVertex, std::uint16_t usSet, const NiVec2& kUV) {
    const Polygon* pkPolygon = GetPolygon(iPolygon);
    NiVec2* pkSet = GetUVSet(usSet);
    if (!pkPolygon || !pkSet || usVertex >= pkPolygon->m_usNumVertices) return false;
    // The vertex number is relative to the polygon: vertex 2 of a polygon whose vertices start at
    // 8 writes entry 10 of the set.
    pkSet[pkPolygon->m_usVOffset + usVertex] = kUV;
    MarkDirty(DIRTY_TEXTURES);
    return true;
}

void NiScreenElementsData::RefreshBound() {
    m_bBoundNeedsUpdate = false;
    // Without vertices the old bound stays in place, and the update still counts as done.
    if (GetVertexCount() == 0 || !GetVertices()) return;
    NiSphereBound kBound;
    kBound.Fit(GetVertices(), GetVertexCount());
    SetBound(kBound);
}

// --- NiObject ---------------------------------------------------------------------------

void NiScreenElementsData::ReadFromStream(NiObjectStream& kStream) {
    // Everything is reset before the first read, so each early return below leaves data without
    // polygons.
    FreePolygons();
    // The base read may allocate new arrays at the addresses of the old ones; a remembered pointer
    // would then match and promise room that is not there.
    ForgetRoom();
    m_uiFirstFreeHint = 0;
    m_usMaxPQuantity = m_usPQuantity = 0;
    m_bBoundNeedsUpdate = false;

    NiTriShapeData::ReadFromStream(kStream);
    if (kStream.IsDamaged()) return;
    std::uint16_t usCapacity = 0;
    if (!kStream.ReadValue(usCapacity)) return;
    // Eight bytes of record and two of handle slot per polygon.
    if (!kStream.CheckCount(usCapacity, sizeof(Polygon) + sizeof(std::uint16_t))) return;
    m_akPolygon = new Polygon[usCapacity];
    m_ausPIndexer = new std::uint16_t[usCapacity];
    // Set only once both arrays exist, since other methods take the capacity as their length.
    m_usMaxPQuantity = usCapacity;
    for (std::uint32_t i = 0; i < usCapacity; ++i) {
        Polygon& kPolygon = m_akPolygon[i];
        kStream.ReadValue(kPolygon.m_usNumVertices);
        kStream.ReadValue(kPolygon.m_usVOffset);
        kStream.ReadValue(kPolygon.m_usNumTriangles);
        kStream.ReadValue(kPolygon.m_usIOffset);
    }
    kStream.ReadArray(m_ausPIndexer, usCapacity);
    kStream.ReadValue(m_usPGrowBy);
    kStream.ReadValue(m_usPQuantity);
    // These capacities are kept as plain values for saving and comparing. The real room is worked
    // out by VertexRoom and IndexRoom, which now see arrays they do not remember.
    kStream.ReadValue(m_usMaxVQuantity);
    kStream.ReadValue(m_usVGrowBy);
    kStream.ReadValue(m_usMaxIQuantity);
    kStream.ReadValue(m_usIGrowBy);
    // A damaged object still lives until the stream lets it go: it must hold no polygon
    // count that its records cannot back.
    if (kStream.IsDamaged() || !CheckPolygons(kStream)) {
        m_usPQuantity = 0;
        return;
    }
    if (GetVertexCount() == 0) MakeEmptyArrays();
}

void NiScreenElementsData::MakeEmptyArrays() {
    // A file holds no entries for empty data, so the reader made no arrays; the ones it
    // names are made here, or the polygons added later would go without them. Data that
    // never had arrays (as made for the stream) stays without.
    const std::uint32_t uiNamed = GetPresentButEmpty();
    if (!(uiNamed & GROUP_VERTEX)) return;
    // The capacity comes from the file and can be 0, so at least one entry is made.
    const std::uint32_t uiRoom = std::max<std::uint32_t>(m_usMaxVQuantity, 1);
    const std::uint32_t uiNormalBlocks = HasBinormalsAndTangents() ? NBT_BLOCKS : 1;
    auto* pkVertex = new NiVec3[uiRoom];
    NiVec3* pkNormal =
        (uiNamed & GROUP_NORMAL) ? Regrow<NiVec3>(nullptr, uiNormalBlocks, 0, 0, uiRoom, DEFAULT_NORMAL) : nullptr;
    NiRgba* pkColor = (uiNamed & GROUP_COLOR) ? new NiRgba[uiRoom] : nullptr;
    NiVec2* pkTexture =
        GetTextureSets() ? new NiVec2[static_cast<std::size_t>(GetTextureSets()) * uiRoom] : nullptr;
    // The bound read from the file is put back after the arrays are replaced, as in GrowVertices.
    const NiSphereBound kBound = GetBound();
    ReplaceArrays(0, pkVertex, pkNormal, pkColor, pkTexture, GetTextureSets(), GetNormalLayout());
    SetBound(kBound);
    RememberRoom(uiRoom, IndexRoom());
}

// Offsets and counts are 16-bit values added as int, so a sum such as 65000 + 1000 is compared as
// 66000 and does not wrap to a small number.
bool NiScreenElementsData::CheckPolygons(NiObjectStream& kStream) const {
    if (m_usPQuantity > m_usMaxPQuantity) {
        kStream.ReportDamage("NIF file has more screen polygons than room for them.");
        return false;
    }
    // Without a list no entries are available, so only polygons with no triangles and a zero
    // offset pass.
    const std::uint32_t uiEntries = GetTriList() ? GetTriListLength() : 0;
    for (std::uint32_t i = 0; i < m_usPQuantity; ++i) {
        const Polygon& kPolygon = m_akPolygon[i];
        if (kPolygon.m_usVOffset + kPolygon.m_usNumVertices > GetVertexCount() ||
            kPolygon.m_usIOffset + ENTRIES_PER_TRIANGLE * kPolygon.m_usNumTriangles > uiEntries) {
            kStream.ReportDamage("NIF file has a screen polygon past its vertices or triangles.");
            return false;
        }
    }
    return true;
}

void NiScreenElementsData::WriteToStream(NiObjectStream& kStream) {
    NiTriShapeData::WriteToStream(kStream);
    kStream.WriteValue(m_usMaxPQuantity);
    // Writes all records up to the capacity, used or not, because the reader takes their number
    // from the capacity written just before. The order of the fields has to stay the same as in
    // ReadFromStream.
    for (std::uint32_t i = 0; i < m_usMaxPQuantity; ++i) {
        const Polygon& kPolygon = m_akPolygon[i];
        kStream.WriteValue(kPolygon.m_usNumVertices);
        kStream.WriteValue(kPolygon.m_usVOffset);
        kStream.WriteValue(kPolygon.m_usNumTriangles);
        kStream.WriteValue(kPolygon.m_usIOffset);
    }
    if (m_usMaxPQuantity) kStream.WriteArray(m_ausPIndexer, m_usMaxPQuantity);
    kStream.WriteValue(m_usPGrowBy);
    kStream.WriteValue(m_usPQuantity);
    kStream.WriteValue(m_usMaxVQuantity);
    kStream.WriteValue(m_usVGrowBy);
    kStream.WriteValue(m_usMaxIQuantity);
    kStream.WriteValue(m_usIGrowBy);
}

bool NiScreenElementsData::EqualsObject(const NiObject* pkOther) const {
    if (!NiTriShapeData::EqualsObject(pkOther)) return false;
    const auto* pkData = static_cast<const NiScreenElementsData*>(pkOther);
    // Equal capacities have to be established first, since the byte comparisons below use this
    // object's capacity for both sides.
    if (m_usMaxPQuantity != pkData->m_usMaxPQuantity || m_usPGrowBy != pkData->m_usPGrowBy ||
        m_usPQuantity != pkData->m_usPQuantity || m_usMaxVQuantity != pkData->m_usMaxVQuantity ||
        m_usVGrowBy != pkData->m_usVGrowBy || m_usMaxIQuantity != pkData->m_usMaxIQuantity ||
        m_usIGrowBy != pkData->m_usIGrowBy) {
        return false;
    }
    if (m_usMaxPQuantity == 0) return true;
    // A record is eight bytes made of four 16-bit fields, so there is no padding to upset a byte
    // comparison. Unused records and slots are compared as well.
    return std::memcmp(m_akPolygon, pkData->m_akPolygon, m_usMaxPQuantity * sizeof(Polygon)) == 0 &&
           std::memcmp(m_ausPIndexer, pkData->m_ausPIndexer, m_usMaxPQuantity * sizeof(std::uint16_t)) == 0;
}

void NiScreenElementsData::DescribeFields(NiDescription& kLines) const {
    NiTriShapeData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    // The two arrays are described by their pointers alone; their contents are not listed.
    kLines.Add(NiDescribePointer("m_akPolygon", m_akPolygon));
    kLines.Add(NiDescribePointer("m_ausPIndexer", m_ausPIndexer));
    kLines.Add(NiDescribeUShort("m_usMaxPQuantity", m_usMaxPQuantity));
    kLines.Add(NiDescribeUShort("m_usPGrowBy", m_usPGrowBy));
    kLines.Add(NiDescribeUShort("m_usPQuantity", m_usPQuantity));
    kLines.Add(NiDescribeUShort("m_usMaxVQuantity", m_usMaxVQuantity));
    kLines.Add(NiDescribeUShort("m_usVGrowBy", m_usVGrowBy));
    kLines.Add(NiDescribeUShort("m_usMaxIQuantity", m_usMaxIQuantity));
    kLines.Add(NiDescribeUShort("m_usIGrowBy", m_usIGrowBy));
}
