/*
 * Stores a mesh as triangle strips: one array of strip lengths and one of vertex indices, with the
 * strips laid end to end. A strip of n entries yields n - 2 triangles, and every second one has
 * its winding turned. Lookup by triangle number walks the lengths and remembers its place in a
 * cursor, which must be reset whenever the strips change. Loading checks the lengths against the
 * triangle count before it reads the indices.
 */
#include "engine/core/geometry/NiTriStripsData.h"

#include "engine/core/math/NiBatchMath.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/utility/NiArrayUtility.h"

NI_IMPLEMENT_TYPE(NiTriStripsData, NiTriBasedGeomData);
NI_IMPLEMENT_CREATE_OBJECT(NiTriStripsData);

NiTriStripsData::NiTriStripsData(std::uint16_t usVertices, NiVec3* pkVertex, NiVec3* pkNormal, NiRgba* pkColor,
                                 NiVec2* pkTexture, std::uint16_t usNumTextureSets, std::uint16_t usNormalLayout,
                                 std::uint16_t usTriangles, std::uint16_t usStrips, std::uint16_t* pusStripLengths,
                                 std::uint16_t* pusStripLists)
    : NiTriBasedGeomData(usVertices, pkVertex, pkNormal, pkColor, pkTexture, usNumTextureSets, usNormalLayout,
                         usTriangles),
      m_usStrips(usStrips),
      m_pusStripLengths(pusStripLengths),
      m_pusStripLists(pusStripLists) {}

NiTriStripsData::~NiTriStripsData() {
    // Both arrays are released with the group under which loading allocates them.
    FreeArray(m_pusStripLengths, GROUP_STRIP_LENGTHS);
    FreeArray(m_pusStripLists, GROUP_STRIP_LISTS);
}

// Takes over both arrays and frees the old ones unless they are passed in again. The triangle
// count is not touched, so a caller whose new strips hold a different number must set it too.
void NiTriStripsData::ReplaceStripData(std::uint16_t usStrips, std::uint16_t* pusStripLengths,
                                       std::uint16_t* pusStripLists) {
    if (m_pusStripLengths != pusStripLengths) FreeArray(m_pusStripLengths, GROUP_STRIP_LENGTHS);
    if (m_pusStripLists != pusStripLists) FreeArray(m_pusStripLists, GROUP_STRIP_LISTS);
    m_pusStripLengths = pusStripLengths;
    m_pusStripLists = pusStripLists;
    m_usStrips = usStrips;
    // The cursor's offsets were summed from the old lengths and would point to wrong entries in
    // the new list.
    ResetCursor();
}

// Callable from const lookups, which move the cursor; two threads must therefore not look up
// triangles of one object at the same time.
void NiTriStripsData::ResetCursor() const {
    m_usCursorStrip = 0;
    m_uiCursorEntry = 0;
    m_uiCursorFirstTriangle = 0;
}

// --- Triangles --------------------------------------------------------------------------

bool NiTriStripsData::GetTriangleIndices(std::uint16_t usTriangle, std::uint16_t& rusI0, std::uint16_t& rusI1,
                                         std::uint16_t& rusI2) const {
    if (!m_pusStripLengths || !m_pusStripLists || usTriangle >= m_usTriangles) return false;
    // The cursor only moves forward, so an earlier triangle starts again from the first strip.
    // Lookups in rising order go on from where the last one stopped.
    if (usTriangle < m_uiCursorFirstTriangle || m_usCursorStrip >= m_usStrips) ResetCursor();
    while (m_usCursorStrip < m_usStrips) {
        const std::uint32_t uiLength = m_pusStripLengths[m_usCursorStrip];
        // Lengths below 2 hold no triangle; a plain subtraction would wrap to a huge unsigned
        // number.
        const std::uint32_t uiTriangles = uiLength >= 2 ? uiLength - 2 : 0;
        // With strips of 5 and 4 entries, triangle 4 passes the first strip's 3 triangles, leaving
        // the cursor at strip 1, entry 5, first triangle 3.
        if (usTriangle < m_uiCursorFirstTriangle + uiTriangles) break;
        m_uiCursorFirstTriangle += uiTriangles;
        m_uiCursorEntry += uiLength;
        ++m_usCursorStrip;
    }
    // The lengths hold fewer triangles than the count claims; the indices stay untouched.
    if (m_usCursorStrip >= m_usStrips) {
        ResetCursor();
        return false;
    }
    const std::uint32_t k = usTriangle - m_uiCursorFirstTriangle;
    const std::uint16_t* pusEntry = m_pusStripLists + m_uiCursorEntry + k;
    // Neighbouring triangles in a strip wind in opposite directions, so odd ones swap their first
    // two entries. In the example k is 1, and the result is entries 7, 6 and 8.
    if (k % 2 == 0) {
        rusI0 = pusEntry[0];
        rusI1 = pusEntry[1];
    } else {
        rusI0 = pusEntry[1];
        rusI1 = pusEntry[0];
    }
    rusI2 = pusEntry[2];
    return true;
}

void NiTriStripsData::GetTriangleList(std::uint16_t& rusPrimitives, const std::uint16_t*& rpusStripLengths,
                                      const std::uint16_t*& rpusIndices, std::uint32_t& ruiIndexCount) const {
    rusPrimitives = m_usStrips;
    rpusStripLengths = m_pusStripLengths;
    rpusIndices = m_pusStripLists;
    ruiIndexCount = GetStripListLength();
}

// Walks the strips directly instead of looking up each triangle, and adds each face's unit normal
// to its three corners.
void NiTriStripsData::RecomputeNormals() {
    CreateNormals(true);
    NiVec3* pkNormal = GetNormals();
    const NiVec3* pkVertex = GetVertices();
    if (!pkNormal) return;
    if (pkVertex && m_pusStripLengths && m_pusStripLists) {
        const std::uint16_t* pusStrip = m_pusStripLists;
        for (std::uint16_t s = 0; s < m_usStrips; ++s) {
            const std::uint32_t uiLength = m_pusStripLengths[s];
            for (std::uint32_t j = 2; j < uiLength; ++j) {
                const std::uint16_t usA = pusStrip[j - 2];
                // Odd triangles swap their last two entries here. That is the same winding as in
                // GetTriangleIndices, only starting from another corner: 1, 3, 2 against 2, 1, 3.
                const std::uint16_t usB = j % 2 == 0 ? pusStrip[j - 1] : pusStrip[j];
                const std::uint16_t usC = j % 2 == 0 ? pusStrip[j] : pusStrip[j - 1];
                // A triangle that repeats a vertex, as used to join strips, has no area and so no
                // direction to add.
                if (usA == usB || usB == usC || usA == usC) continue;
                NiVec3 kNormal = (pkVertex[usB] - pkVertex[usA]).Cross(pkVertex[usC] - pkVertex[usB]);
                kNormal.UnitizeFast();
                pkNormal[usA] += kNormal;
                pkNormal[usB] += kNormal;
                pkNormal[usC] += kNormal;
            }
            // Moves on by the full length, including strips too short to hold a triangle.
            pusStrip += uiLength;
        }
    }
    NiBatchUnitizeFast(pkNormal, GetVertexCount(), sizeof(NiVec3));
    MarkDirty(DIRTY_NORMALS);
}

// --- NiObject ---------------------------------------------------------------------------

void NiTriStripsData::ReadFromStream(NiObjectStream& kStream) {
    FreeArray(m_pusStripLengths, GROUP_STRIP_LENGTHS);
    FreeArray(m_pusStripLists, GROUP_STRIP_LISTS);
    // Zeroed before the read, so an early return does not leave a strip count without lengths.
    m_usStrips = 0;
    ResetCursor();

    NiTriBasedGeomData::ReadFromStream(kStream);
    std::uint16_t usStrips = 0;
    // With no strips the file holds nothing more for this class, which matches where WriteToStream
    // stops.
    if (!kStream.ReadValue(usStrips) || usStrips == 0) return;
    if (!kStream.CheckCount(usStrips, 2)) return;
    m_usStrips = usStrips;
    m_pusStripLengths = AllocateArray<std::uint16_t>(usStrips, GROUP_STRIP_LENGTHS);
    if (!kStream.ReadArray(m_pusStripLengths, usStrips)) return;

    // The lengths must account for exactly the triangles: every later walk over the strips
    // trusts them to stay inside the list.
    std::uint32_t uiTriangles = 0;
    for (std::uint16_t s = 0; s < usStrips; ++s) {
        if (m_pusStripLengths[s] < 2) {
            kStream.ReportDamage("NIF file has a triangle strip shorter than two entries.");
            return;
        }
        // Summed in 32 bits, so that many long strips cannot wrap round to a matching 16-bit
        // count. Strips of 5 and 4 entries give 3 + 2 = 5 triangles.
        uiTriangles += m_pusStripLengths[s] - 2u;
    }
    if (uiTriangles != m_usTriangles) {
        kStream.ReportDamage("NIF file has strip lengths that do not add up to its triangle count.");
        return;
    }

    bool bHasLists = true;
    // Files before this version have no flag, and their index list is taken as present.
    if (kStream.GetFileVersion() >= HAS_LIST_VERSION) kStream.ReadBool(bHasLists);
    if (!bHasLists) return;
    const std::uint32_t uiEntries = GetStripListLength();
    if (!kStream.CheckCount(uiEntries, 2)) return;
    m_pusStripLists = AllocateArray<std::uint16_t>(uiEntries, GROUP_STRIP_LISTS);
    if (!kStream.ReadArray(m_pusStripLists, uiEntries)) return;
    // The result is not needed, as nothing follows; a bad index is recorded in the stream.
    CheckIndices(kStream, m_pusStripLists, uiEntries);
}

void NiTriStripsData::WriteToStream(NiObjectStream& kStream) {
    NiTriBasedGeomData::WriteToStream(kStream);
    // Without a lengths array the strips cannot be described, so the count is written as 0.
    const std::uint16_t usStrips = m_pusStripLengths ? m_usStrips : 0;
    kStream.WriteValue(usStrips);
    if (usStrips == 0) return;
    kStream.WriteArray(m_pusStripLengths, usStrips);
    kStream.WriteBool(m_pusStripLists != nullptr);
    if (m_pusStripLists) kStream.WriteArray(m_pusStripLists, GetStripListLength());
}

bool NiTriStripsData::EqualsObject(const NiObject* pkOther) const {
    if (!NiTriBasedGeomData::EqualsObject(pkOther)) return false;
    const auto* pkData = static_cast<const NiTriStripsData*>(pkOther);
    // The strip count is compared first, because this object's count then bounds the walk over
    // both length arrays.
    return m_usStrips == pkData->m_usStrips && NiSameArray(m_pusStripLengths, pkData->m_pusStripLengths, m_usStrips) &&
           NiSameArray(m_pusStripLists, pkData->m_pusStripLists, GetStripListLength());
}

void NiTriStripsData::DescribeFields(NiDescription& kLines) const {
    NiTriBasedGeomData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeUShort("m_usStrips", m_usStrips));
    kLines.Add(NiDescribePointer("m_pusStripLengths", m_pusStripLengths));
    kLines.Add(NiDescribePointer("m_pusStripLists", m_pusStripLists));
}

std::uint32_t NiTriStripsData::GetGroupBlockSize() const {
    // Two bytes for each 16-bit entry: 2 strips with 9 list entries add 22 bytes to the base's
    // size.
    return (m_usStrips + GetStripListLength()) * 2u + NiTriBasedGeomData::GetGroupBlockSize();
}
