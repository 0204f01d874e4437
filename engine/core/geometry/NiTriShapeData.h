#pragma once
// An indexed triangle list: three vertex indices per triangle. Optional shared-normal
// groups tie vertices that lie at one place (a seam) so that they get one smooth normal.

#include "engine/core/geometry/NiTriBasedGeomData.h"

#include <memory>
#include <vector>

class NiTriShapeData : public NiTriBasedGeomData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // The other vertices whose normals receive every face normal a vertex receives.
    struct SharedNormalGroup {
        std::uint16_t m_usCount = 0;
        std::uint16_t* m_pusIndices = nullptr;
    };

    NiTriShapeData() = default;
    // Takes the triangle list over (new[], three indices per triangle) with the arrays.
    NiTriShapeData(std::uint16_t usVertices, NiVec3* pkVertex, NiVec3* pkNormal, NiRgba* pkColor,
                   NiVec2* pkTexture, std::uint16_t usNumTextureSets, std::uint16_t usNormalLayout,
                   std::uint16_t usTriangles, std::uint16_t* pusTriList);
    ~NiTriShapeData() override;

    // Frees the old list when it differs; the index count becomes three per triangle.
    void SetTriangles(std::uint16_t usTriangles, std::uint16_t* pusTriList);
    std::uint16_t* GetTriList() const { return m_pusTriList; }
    std::uint32_t GetTriListLength() const { return m_uiTriListLength; }

    std::uint16_t GetSharedNormalGroupCount() const { return m_usSharedNormalGroups; }
    const SharedNormalGroup* GetSharedNormalGroup(std::uint16_t usIndex) const {
        return usIndex < m_usSharedNormalGroups ? &m_pkSharedNormals[usIndex] : nullptr;
    }
    // One group per vertex, each a copy of the given indices; the old groups are dropped.
    void SetSharedNormalGroups(std::uint16_t usGroups, const std::uint16_t* pusCounts,
                               const std::uint16_t* const* ppusIndices);

    // --- NiGeometryData and NiTriBasedGeomData --------------------------------------------

    // Smooth normals over the active triangles, with the shared-normal groups when there
    // is one per vertex; sets the normals' dirty bit.
    void RecomputeNormals() override;
    bool GetTriangleIndices(std::uint16_t usTriangle, std::uint16_t& rusI0, std::uint16_t& rusI1,
                            std::uint16_t& rusI2) const override;
    void GetTriangleList(std::uint16_t& rusPrimitives, const std::uint16_t*& rpusStripLengths,
                         const std::uint16_t*& rpusIndices, std::uint32_t& ruiIndexCount) const override;

    // --- NiObject -----------------------------------------------------------------------

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // Shared-normal groups are not compared.
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    // Entries for the groups' index lists, carved from a few chunks.
    struct PoolChunk {
        std::unique_ptr<std::uint16_t[]> m_pusEntries;
        std::uint32_t m_uiCapacity = 0;
        std::uint32_t m_uiUsed = 0;
    };

    std::uint16_t* CarveFromPool(std::uint32_t uiCount);
    void FreeSharedNormals();
    bool ReadSharedNormals(NiObjectStream& kStream);

    std::uint32_t m_uiTriListLength = 0;
    std::uint16_t* m_pusTriList = nullptr;
    SharedNormalGroup* m_pkSharedNormals = nullptr;
    std::uint16_t m_usSharedNormalGroups = 0;
    // Newest chunk last.
    std::vector<PoolChunk> m_kIndexPool;
};
