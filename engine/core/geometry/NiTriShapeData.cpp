/*
 * Holds a mesh as a flat array of vertex indices, serves it to the renderer, computes smooth
 * normals from it and moves it to and from a stream. The list length is kept apart from the base's
 * triangle count, so readers that could run past the list check both. Shared-normal groups point
 * into a pool of index chunks, so groups and pool are built and dropped together. Loading restores
 * the base first, then the list, then the groups; saving follows the same order.
 */
#include "engine/core/geometry/NiTriShapeData.h"

#include "engine/core/math/NiBatchMath.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/utility/NiArrayUtility.h"

#include <algorithm>

NI_IMPLEMENT_TYPE(NiTriShapeData, NiTriBasedGeomData);
NI_IMPLEMENT_CREATE_OBJECT(NiTriShapeData);

NiTriShapeData::NiTriShapeData(std::uint16_t usVertices, NiVec3* pkVertex, NiVec3* pkNormal, NiRgba* pkColor,
                               NiVec2* pkTexture, std::uint16_t usNumTextureSets, std::uint16_t usNormalLayout,
                               std::uint16_t usTriangles, std::uint16_t* pusTriList)
    : NiTriBasedGeomData(usVertices, pkVertex, pkNormal, pkColor, pkTexture, usNumTextureSets, usNormalLayout,
                         usTriangles),
      m_uiTriListLength(3u * usTriangles),
      m_pusTriList(pusTriList) {}

NiTriShapeData::~NiTriShapeData() {
    delete[] m_pusTriList;
    // The groups' index pointers belong to the pool, so they are never deleted one by one.
    FreeSharedNormals();
}

void NiTriShapeData::SetTriangles(std::uint16_t usTriangles, std::uint16_t* pusTriList) {
    // Passing the current list again is allowed and changes only the counts, which lets a caller
    // widen or narrow the range in use.
    if (m_pusTriList != pusTriList) delete[] m_pusTriList;
    m_pusTriList = pusTriList;
    m_usTriangles = usTriangles;
    // The length needs 32 bits: 21846 triangles already take 65538 entries.
    m_uiTriListLength = 3u * usTriangles;
}

// --- Shared-normal groups ---------------------------------------------------------------

void NiTriShapeData::FreeSharedNormals() {
    delete[] m_pkSharedNormals;
    m_pkSharedNormals = nullptr;
    m_usSharedNormalGroups = 0;
    m_kIndexPool.clear();
}

// Looks for room from the newest chunk back, then adds a chunk of twice the newest capacity, or of
// uiCount if that is larger. With a first chunk of 4, a request for 3 leaves 1 free, and the next
// request for 3 opens a chunk of 8. Returned pointers stay valid when the vector grows, because
// moving a chunk moves only its owning pointer and not the entries.
std::uint16_t* NiTriShapeData::CarveFromPool(std::uint32_t uiCount) {
    for (auto kIt = m_kIndexPool.rbegin(); kIt != m_kIndexPool.rend(); ++kIt) {
        if (kIt->m_uiCapacity - kIt->m_uiUsed >= uiCount) {
            std::uint16_t* pusEntries = kIt->m_pusEntries.get() + kIt->m_uiUsed;
            kIt->m_uiUsed += uiCount;
            return pusEntries;
        }
    }
    const std::uint32_t uiNewest = m_kIndexPool.empty() ? 0 : m_kIndexPool.back().m_uiCapacity;
    PoolChunk kChunk;
    kChunk.m_uiCapacity = std::max(2 * uiNewest, uiCount);
    kChunk.m_pusEntries = std::make_unique<std::uint16_t[]>(kChunk.m_uiCapacity);
    kChunk.m_uiUsed = uiCount;
    m_kIndexPool.push_back(std::move(kChunk));
    return m_kIndexPool.back().m_pusEntries.get();
}

void NiTriShapeData::SetSharedNormalGroups(std::uint16_t usGroups, const std::uint16_t* pusCounts,
                                           const std::uint16_t* const* ppusIndices) {
    // The given lists may be this data's own: the old groups and their pool stay alive
    // until the new ones are copied.
    const std::unique_ptr<SharedNormalGroup[]> pkOldGroups(m_pkSharedNormals);
    const std::vector<PoolChunk> kOldPool = std::move(m_kIndexPool);
    // Ownership has passed to pkOldGroups; without this reset FreeSharedNormals would delete the
    // groups that the copy below may still read.
    m_pkSharedNormals = nullptr;
    FreeSharedNormals();
    if (usGroups == 0) return;
    m_pkSharedNormals = new SharedNormalGroup[usGroups];
    m_usSharedNormalGroups = usGroups;
    PoolChunk kFirst;
    // Room for one index per group to start with; longer lists make CarveFromPool add chunks.
    kFirst.m_uiCapacity = usGroups;
    kFirst.m_pusEntries = std::make_unique<std::uint16_t[]>(usGroups);
    m_kIndexPool.push_back(std::move(kFirst));
    for (std::uint16_t i = 0; i < usGroups; ++i) {
        // An empty group keeps its defaults, a zero count and a null pointer, and its entry in
        // ppusIndices is not read.
        if (pusCounts[i] == 0) continue;
        m_pkSharedNormals[i].m_usCount = pusCounts[i];
        m_pkSharedNormals[i].m_pusIndices = CarveFromPool(pusCounts[i]);
        std::copy_n(ppusIndices[i], pusCounts[i], m_pkSharedNormals[i].m_pusIndices);
    }
}

// --- Triangles --------------------------------------------------------------------------

bool NiTriShapeData::GetTriangleIndices(std::uint16_t usTriangle, std::uint16_t& rusI0, std::uint16_t& rusI1,
                                        std::uint16_t& rusI2) const {
    const std::uint32_t uiFirst = 3u * usTriangle;
    // The length is tested as well as the count because SetTriangleCount can change the count
    // alone. Triangle 4 needs entries 12 to 14, so a list of 14 entries refuses it.
    if (!m_pusTriList || usTriangle >= m_usTriangles || uiFirst + 2 >= m_uiTriListLength) return false;
    rusI0 = m_pusTriList[uiFirst];
    rusI1 = m_pusTriList[uiFirst + 1];
    rusI2 = m_pusTriList[uiFirst + 2];
    return true;
}

void NiTriShapeData::GetTriangleList(std::uint16_t& rusPrimitives, const std::uint16_t*& rpusStripLengths,
                                     const std::uint16_t*& rpusIndices, std::uint32_t& ruiIndexCount) const {
    rusPrimitives = m_usTriangles;
    rpusStripLengths = nullptr;
    rpusIndices = m_pusTriList;
    ruiIndexCount = 3u * m_usTriangles;
}

// Adds each face's unit normal to its three corners, and to the vertices tied to them, then scales
// the sums back to unit length.
void NiTriShapeData::RecomputeNormals() {
    CreateNormals(true);
    NiVec3* pkNormal = GetNormals();
    const NiVec3* pkVertex = GetVertices();
    if (!pkNormal) return;
    if (pkVertex && m_pusTriList) {
        // Groups count only when every vertex has one.
        const bool bShared = m_pkSharedNormals && m_usSharedNormalGroups == GetVertexCount();
        // A group must not list its own vertex, or that vertex would receive the face normal
        // twice.
        const auto AddToCorner = [&](std::uint16_t usVertex, const NiVec3& kNormal) {
            pkNormal[usVertex] += kNormal;
            if (!bShared) return;
            const SharedNormalGroup& kGroup = m_pkSharedNormals[usVertex];
            for (std::uint16_t k = 0; k < kGroup.m_usCount; ++k) pkNormal[kGroup.m_pusIndices[k]] += kNormal;
        };
        // The active count may be stored unchecked by a derived class, so the list length caps it:
        // 30 active triangles over 60 entries give 20.
        const std::uint32_t uiTriangles = std::min<std::uint32_t>(GetActiveTriangleCount(), m_uiTriListLength / 3);
        for (std::uint32_t t = 0; t < uiTriangles; ++t) {
            const std::uint16_t* pusTri = &m_pusTriList[3 * t];
            // The winding decides the side: corners (0,0,0), (1,0,0), (0,1,0) give edges (1,0,0)
            // and (-1,1,0), whose cross product is (0,0,1).
            NiVec3 kNormal =
                (pkVertex[pusTri[1]] - pkVertex[pusTri[0]]).Cross(pkVertex[pusTri[2]] - pkVertex[pusTri[1]]);
            // Scaled before adding, so a large face weighs no more than a small one.
            kNormal.UnitizeFast();
            for (int c = 0; c < 3; ++c) AddToCorner(pusTri[c], kNormal);
        }
    }
    NiBatchUnitizeFast(pkNormal, GetActiveVertexCount(), sizeof(NiVec3));
    MarkDirty(DIRTY_NORMALS);
}

// --- NiObject ---------------------------------------------------------------------------

void NiTriShapeData::ReadFromStream(NiObjectStream& kStream) {
    // The object may already hold a mesh. The pointer is nulled as well, so that an early return
    // leaves nothing for the destructor to free twice.
    delete[] m_pusTriList;
    m_pusTriList = nullptr;
    FreeSharedNormals();

    NiTriBasedGeomData::ReadFromStream(kStream);
    kStream.ReadValue(m_uiTriListLength);
    bool bHasList = true;
    // Older files carry no flag; for them a nonzero length alone means that the list follows.
    if (kStream.GetFileVersion() >= HAS_LIST_VERSION) kStream.ReadBool(bHasList);
    if (bHasList && m_uiTriListLength) {
        // Checked before the allocation, so a refused count never sizes it. Later returns leave
        // the list attached, and the destructor frees it.
        if (!kStream.CheckCount(m_uiTriListLength, 2)) return;
        m_pusTriList = new std::uint16_t[m_uiTriListLength];
        if (!kStream.ReadArray(m_pusTriList, m_uiTriListLength)) return;
        if (!CheckIndices(kStream, m_pusTriList, m_uiTriListLength)) return;
    }
    // A list shorter than its triangles would send every reader of the last ones past it.
    if (m_pusTriList && m_uiTriListLength < 3u * m_usTriangles) {
        kStream.ReportDamage("NIF file has a triangle list shorter than its triangle count.");
        return;
    }
    ReadSharedNormals(kStream);
}

bool NiTriShapeData::ReadSharedNormals(NiObjectStream& kStream) {
    std::uint16_t usGroups = 0;
    // Zero groups is a valid result, but a failed read also leaves usGroups at 0, so the stream's
    // damage state tells them apart.
    if (!kStream.ReadValue(usGroups) || usGroups == 0) return !kStream.IsDamaged();
    if (!kStream.CheckCount(usGroups, 2)) return false;
    m_pkSharedNormals = new SharedNormalGroup[usGroups];
    m_usSharedNormalGroups = usGroups;
    PoolChunk kFirst;
    kFirst.m_uiCapacity = usGroups;
    kFirst.m_pusEntries = std::make_unique<std::uint16_t[]>(usGroups);
    m_kIndexPool.push_back(std::move(kFirst));
    for (std::uint16_t i = 0; i < usGroups; ++i) {
        std::uint16_t usCount = 0;
        if (!kStream.ReadValue(usCount)) return false;
        if (usCount == 0) continue;
        if (!kStream.CheckCount(usCount, 2)) return false;
        std::uint16_t* pusIndices = CarveFromPool(usCount);
        if (!kStream.ReadArray(pusIndices, usCount) || !CheckIndices(kStream, pusIndices, usCount)) return false;
        // Set only after the indices have been read and checked, so a group that fails stays
        // empty.
        m_pkSharedNormals[i].m_usCount = usCount;
        m_pkSharedNormals[i].m_pusIndices = pusIndices;
    }
    return true;
}

void NiTriShapeData::WriteToStream(NiObjectStream& kStream) {
    NiTriBasedGeomData::WriteToStream(kStream);
    kStream.WriteValue(m_uiTriListLength);
    // A length can be stored without a list, so the flag tells the reader whether entries follow.
    kStream.WriteBool(m_pusTriList != nullptr);
    if (m_pusTriList) kStream.WriteArray(m_pusTriList, m_uiTriListLength);
    kStream.WriteValue(m_usSharedNormalGroups);
    for (std::uint16_t i = 0; i < m_usSharedNormalGroups; ++i) {
        const SharedNormalGroup& kGroup = m_pkSharedNormals[i];
        kStream.WriteValue(kGroup.m_usCount);
        kStream.WriteArray(kGroup.m_pusIndices, kGroup.m_usCount);
    }
}

bool NiTriShapeData::EqualsObject(const NiObject* pkOther) const {
    if (!NiTriBasedGeomData::EqualsObject(pkOther)) return false;
    // The cast needs the base comparison to have refused objects of another type.
    const auto* pkData = static_cast<const NiTriShapeData*>(pkOther);
    // Only the entries count: with none, a list kept for later and no list are the same.
    return m_uiTriListLength == pkData->m_uiTriListLength &&
           (m_uiTriListLength == 0 || NiSameArray(m_pusTriList, pkData->m_pusTriList, m_uiTriListLength));
}

void NiTriShapeData::DescribeFields(NiDescription& kLines) const {
    NiTriBasedGeomData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeUInt("m_uiTriListLength", m_uiTriListLength));
    kLines.Add(NiDescribePointer("m_pusTriList", m_pusTriList));
}
