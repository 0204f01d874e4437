#pragma once
// The data of older files' flat screen drawing: a triangle-shape data object that also
// carries a list of screen polygons, each a record with its own 2D vertices, colours and
// texture coordinates. Records come from one process-wide pool that the core library
// makes at start-up and frees at shut-down.

#include "engine/core/containers/NiTBlockPool.h"
#include "engine/core/containers/NiTStreamArray.h"
#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/math/NiRgba.h"
#include "engine/core/math/NiVec2.h"

#include <cstdint>
#include <memory>
#include <vector>

class NiScreenGeometryData : public NiTriShapeData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // Files before this keep their own triangle list after the geometry fields instead of
    // the triangle-shape fields.
    static constexpr std::uint32_t SHAPE_FIELDS_VERSION = 0x0A00010F;  // 10.0.1.15
    // Presence words are a u32 before this, a bool from it on.
    static constexpr std::uint32_t BOOL_PRESENCE_VERSION = 0x04010000;  // 4.1.0.0

    // One screen polygon. Texture coordinates hold, for each vertex, its pairs for every
    // set. Any of the arrays may be empty.
    class PolygonRecord {
    public:
        PolygonRecord() = default;
        PolygonRecord(const PolygonRecord&) = delete;
        PolygonRecord& operator=(const PolygonRecord&) = delete;
        virtual ~PolygonRecord() { FreeArrays(); }

        // Frees the three arrays; the counts become 0.
        void FreeArrays();

        std::uint16_t m_usVertices = 0;
        std::uint16_t m_usTextureSets = 0;
        NiTStreamArray<NiVec2> m_kVertex;
        NiTStreamArray<NiVec2> m_kTexture;
        NiTStreamArray<NiRgba> m_kColor;
    };

    // Hands out records made in blocks: each block is as large as the block size, which
    // then doubles. Records are never freed one by one, only with the whole pool.
    class RecordPool : public NiTBlockPool<PolygonRecord> {
    public:
        static constexpr std::uint32_t INITIAL_BLOCK_SIZE = 8;

        explicit RecordPool(std::uint32_t uiBlockSize = INITIAL_BLOCK_SIZE) : NiTBlockPool(uiBlockSize) {}

        // Frees the record's arrays and makes it free again. Null is ignored.
        void Return(PolygonRecord* pkRecord) {
            if (!pkRecord) return;
            pkRecord->FreeArrays();
            Give(pkRecord);
        }
        // Records made so far, free or taken.
        std::uint32_t GetRecordCount() const { return GetItemCount(); }
    };

    // The process-wide pool. Making it when one exists keeps the existing one.
    static void CreateRecordPool();
    // Frees the pool unless records are still taken: data objects alive past shut-down
    // keep their records, and the pool goes at the first shut-down that finds it unused.
    static void DestroyRecordPool();
    // Null before start-up and after shut-down.
    static RecordPool* GetRecordPool();

    NiScreenGeometryData();
    // Gives every record back to the pool.
    ~NiScreenGeometryData() override;

    bool GetPixelAccurate() const { return m_bPixelAccurate != 0; }
    void SetPixelAccurate(bool bPixelAccurate) { m_bPixelAccurate = bPixelAccurate ? 1 : 0; }

    // Entries below the count may be null (a polygon the file left empty).
    std::uint32_t GetPolygonCount() const { return m_kPolygons.GetSize(); }
    const PolygonRecord* GetPolygon(std::uint32_t uiIndex) const { return m_kPolygons.GetAt(uiIndex); }

    // --- NiObject -----------------------------------------------------------------------

    void ReadFromStream(NiObjectStream& kStream) override;
    // Always the newest layout.
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    void ReturnAllPolygons();
    // The triangle list of files before SHAPE_FIELDS_VERSION.
    bool ReadOldTriangles(NiObjectStream& kStream);
    bool ReadPolygons(NiObjectStream& kStream);

    std::uint8_t m_bPixelAccurate = 0;
    // Kept for the layout of the original data; nothing reads or streams them.
    std::uint8_t m_ucReservedFlag = 0;
    std::uint32_t m_uiReserved = 0;
    NiTPlainArray<PolygonRecord> m_kPolygons;

    static RecordPool* ms_pkRecordPool;
};
