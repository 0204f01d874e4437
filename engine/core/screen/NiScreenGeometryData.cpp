/*
 * Loads, saves, compares and describes triangle-shape data that also carry a list of screen
 * polygons. ReadFromStream empties the list, reads the base fields in the layout the file version
 * calls for, then the pixel flag, then the triangle list of older files, and the polygons last.
 * Each filled slot of m_kPolygons holds a record taken from the shared pool, and ReturnAllPolygons
 * gives the records back before a reload and on destruction. The pool is made when first needed
 * and is deleted only while no record is taken. A polygon without vertices is a null slot, written
 * as a vertex count of 0.
 */
#include "engine/core/screen/NiScreenGeometryData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <utility>

NI_IMPLEMENT_TYPE(NiScreenGeometryData, NiTriShapeData);
NI_IMPLEMENT_CREATE_OBJECT(NiScreenGeometryData);

// constinit rules out an initialiser that runs at start-up, so a pool made by another file's
// static constructor cannot be reset to null afterwards.
constinit NiScreenGeometryData::RecordPool* NiScreenGeometryData::ms_pkRecordPool = nullptr;

namespace {

using PolygonRecord = NiScreenGeometryData::PolygonRecord;

// Two null slots are equal, and a null slot never equals a filled one. The counts are compared
// before the arrays because they are cheap and settle most differences early.
bool SameRecords(const PolygonRecord* pkA, const PolygonRecord* pkB) {
    if (!pkA || !pkB) return pkA == pkB;
    if (pkA->m_usVertices != pkB->m_usVertices || pkA->m_usTextureSets != pkB->m_usTextureSets) return false;
    return pkA->m_kVertex == pkB->m_kVertex && pkA->m_kColor == pkB->m_kColor && pkA->m_kTexture == pkB->m_kTexture;
}

// A record taken before start-up or after shut-down still needs a pool to come from.
NiScreenGeometryData::RecordPool& SharedPool() {
    // Does nothing when the pool exists, so the reference returned here is never to a null pool.
    NiScreenGeometryData::CreateRecordPool();
    return *NiScreenGeometryData::GetRecordPool();
}

}  // namespace

// --- Records and their pool --------------------------------------------------------------

void NiScreenGeometryData::PolygonRecord::FreeArrays() {
    m_kVertex.RemoveAll();
    m_kTexture.RemoveAll();
    m_kColor.RemoveAll();
    // The counts must go with the arrays: WriteToStream takes from them how many values to save,
    // and a pooled record can be handed out again.
    m_usVertices = 0;
    m_usTextureSets = 0;
}

void NiScreenGeometryData::CreateRecordPool() {
    if (!ms_pkRecordPool) ms_pkRecordPool = new RecordPool();
}

void NiScreenGeometryData::DestroyRecordPool() {
    // A taken record lives in the pool's blocks, so deleting the pool now would leave data objects
    // with dangling pointers. It also means that a record goes back to the same pool it came from.
    if (!ms_pkRecordPool || ms_pkRecordPool->GetTakenCount() != 0) return;
    delete ms_pkRecordPool;
    ms_pkRecordPool = nullptr;
}

NiScreenGeometryData::RecordPool* NiScreenGeometryData::GetRecordPool() {
    return ms_pkRecordPool;
}

// --- The data ----------------------------------------------------------------------------

NiScreenGeometryData::NiScreenGeometryData() : m_kPolygons(4, 4) {}

NiScreenGeometryData::~NiScreenGeometryData() {
    ReturnAllPolygons();
}

void NiScreenGeometryData::ReturnAllPolygons() {
    for (std::uint32_t i = 0; i < m_kPolygons.GetSize(); ++i) {
        // Null slots are skipped first, so a list without records does not create a pool just to
        // be emptied.
        if (PolygonRecord* pkRecord = m_kPolygons.GetAt(i)) SharedPool().Return(pkRecord);
    }
    m_kPolygons.RemoveAll();
}

// --- NiObject ----------------------------------------------------------------------------

void NiScreenGeometryData::ReadFromStream(NiObjectStream& kStream) {
    ReturnAllPolygons();
    // Older files have no triangle-shape fields, so the base read stops at the geometry level for
    // them, and ReadOldTriangles fills in the triangles once the pixel flag has been read.
    const bool bOldLayout = kStream.GetFileVersion() < SHAPE_FIELDS_VERSION;
    if (bOldLayout) {
        NiGeometryData::ReadFromStream(kStream);
    } else {
        NiTriShapeData::ReadFromStream(kStream);
    }
    if (kStream.IsDamaged() || !kStream.ReadValue(m_bPixelAccurate)) return;
    // Any nonzero byte becomes 1, so a stored 255 is written back as 1.
    m_bPixelAccurate = m_bPixelAccurate ? 1 : 0;
    if (bOldLayout && !ReadOldTriangles(kStream)) return;
    ReadPolygons(kStream);
}

bool NiScreenGeometryData::ReadOldTriangles(NiObjectStream& kStream) {
    std::uint16_t usVertices = 0;
    std::uint16_t usTriangles = 0;
    std::uint16_t usIndices = 0;
    if (!kStream.ReadValue(usVertices) || !kStream.ReadValue(usTriangles) || !kStream.ReadValue(usIndices)) {
        return false;
    }
    // The count stored here replaces the one the arrays were read with; a larger one would
    // send every reader of the arrays past their end.
    const bool bHasArrays = GetVertices() || GetNormals() || GetColors() || GetTextures();
    // With arrays read for 8 vertices, a stored count of 6 is accepted and 9 is damage. Without
    // arrays there is nothing to run past, and the count is taken as it is.
    if (bHasArrays && usVertices > GetVertexCount()) {
        kStream.ReportDamage("NIF file has a screen vertex count larger than its arrays.");
        return false;
    }
    SetVertexCount(usVertices);

    std::unique_ptr<std::uint16_t[]> pusList;
    if (usIndices) {
        if (!kStream.CheckCount(usIndices, 2)) return false;
        pusList = std::make_unique<std::uint16_t[]>(usIndices);
        if (!kStream.ReadArray(pusList.get(), usIndices)) return false;
        if (!CheckIndices(kStream, pusList.get(), usIndices)) return false;
        // Each triangle takes three indices: 2 triangles need 6, so a list of 5 is damage while 7
        // passes.
        if (usIndices < 3u * usTriangles) {
            kStream.ReportDamage("NIF file has a triangle list shorter than its triangle count.");
            return false;
        }
    }
    // release() gives up ownership, so pusList no longer frees the list on return. With an index
    // count of 0 the pointer passed is null.
    SetTriangles(usTriangles, pusList.release());
    return true;
}

bool NiScreenGeometryData::ReadPolygons(NiObjectStream& kStream) {
    std::uint32_t uiCount = 0;
    // Every polygon holds at least its vertex count.
    if (!kStream.ReadValue(uiCount) || !kStream.CheckCount(uiCount, sizeof(std::uint16_t))) return false;
    m_kPolygons.SetCapacity(uiCount);

    for (std::uint32_t i = 0; i < uiCount; ++i) {
        std::uint16_t usVertices = 0;
        if (!kStream.ReadValue(usVertices)) return false;
        // The slot stays null but i still advances, so later polygons keep their index from the
        // file. Nothing more is stored for such a polygon.
        if (usVertices == 0) continue;
        const std::uint32_t uiVertices = usVertices;

        NiTStreamArray<NiVec2> kVertex;
        if (ReadPresence(kStream) && !kVertex.LoadValues(kStream, uiVertices)) return false;

        NiTStreamArray<NiRgba> kColor;
        if (ReadPresence(kStream) && !kColor.LoadValues(kStream, uiVertices)) return false;
        // A presence word cut short reads as absent.
        if (kStream.IsDamaged()) return false;

        std::uint16_t usSets = 0;
        NiTStreamArray<NiVec2> kTexture;
        if (!kStream.ReadValue(usSets)) return false;
        // At most 65535 squared: the product fits, and the load bounds it by the file.
        if (!kTexture.LoadValues(kStream, uiVertices * usSets)) return false;

        // The record is taken only after all reads of this polygon have succeeded, so a failed
        // read leaves no record outside the list. Polygons stored before the failure stay in the
        // list and go back with it.
        PolygonRecord* pkRecord = SharedPool().Take();
        pkRecord->m_usVertices = usVertices;
        pkRecord->m_usTextureSets = usSets;
        pkRecord->m_kVertex = std::move(kVertex);
        pkRecord->m_kColor = std::move(kColor);
        pkRecord->m_kTexture = std::move(kTexture);
        m_kPolygons.SetAt(i, pkRecord);
    }
    return true;
}

void NiScreenGeometryData::WriteToStream(NiObjectStream& kStream) {
    NiTriShapeData::WriteToStream(kStream);
    kStream.WriteValue(m_bPixelAccurate);
    const std::uint32_t uiCount = m_kPolygons.GetSize();
    kStream.WriteValue(uiCount);
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        const PolygonRecord* pkRecord = m_kPolygons.GetAt(i);
        // A null slot is written as 0 vertices, which ReadPolygons turns into a null slot again.
        const std::uint16_t usVertices = pkRecord ? pkRecord->m_usVertices : 0;
        kStream.WriteValue(usVertices);
        if (usVertices == 0) continue;
        const std::uint32_t uiVertices = usVertices;

        kStream.WriteBool(!pkRecord->m_kVertex.IsEmpty());
        if (!pkRecord->m_kVertex.IsEmpty()) pkRecord->m_kVertex.SaveValues(kStream, uiVertices);
        kStream.WriteBool(!pkRecord->m_kColor.IsEmpty());
        if (!pkRecord->m_kColor.IsEmpty()) pkRecord->m_kColor.SaveValues(kStream, uiVertices);

        kStream.WriteValue(pkRecord->m_usTextureSets);
        // The reader takes coordinates whenever a set is named, so missing ones are zeros.
        pkRecord->m_kTexture.SaveValues(kStream, uiVertices * pkRecord->m_usTextureSets);
    }
}

bool NiScreenGeometryData::EqualsObject(const NiObject* pkOther) const {
    if (!NiTriShapeData::EqualsObject(pkOther)) return false;
    // The cast relies on the base comparison having turned down objects of another type.
    const auto* pkData = static_cast<const NiScreenGeometryData*>(pkOther);
    if (GetPixelAccurate() != pkData->GetPixelAccurate()) return false;
    // Equal sizes keep the index i valid in both lists below. The count of filled slots is a quick
    // test before the records are compared one by one.
    if (m_kPolygons.GetSize() != pkData->m_kPolygons.GetSize() ||
        m_kPolygons.GetNonEmptyCount() != pkData->m_kPolygons.GetNonEmptyCount()) {
        return false;
    }
    for (std::uint32_t i = 0; i < m_kPolygons.GetSize(); ++i) {
        if (!SameRecords(m_kPolygons.GetAt(i), pkData->m_kPolygons.GetAt(i))) return false;
    }
    return true;
}

void NiScreenGeometryData::DescribeFields(NiDescription& kLines) const {
    // The triangle-shape levels are left out: these data are shown as screen polygons.
    NiGeometryData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeBool("m_bPixelAccurate", GetPixelAccurate()));
    kLines.Add(NiDescribeUInt("Num Elements", m_kPolygons.GetSize()));
}
