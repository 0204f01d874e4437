#pragma once
// A growable set of flat polygons for screen-space drawing: the user interface, text and
// overlays build their quads here and draw them as one triangle shape.
//
// Each polygon owns a run of vertices and a run of the triangle list, added at the end.
// Polygons are never removed one by one, so a handle stays valid while others are added;
// RemoveAllPolygons starts over. The base class's vertex count and triangle count are the
// parts in use; the arrays have room for the capacities.
//
// Every count and capacity is 16-bit. A polygon that would need more than 65,535
// polygons, vertices or triangle-list entries is refused rather than wrapping; a capacity
// step that would pass 65,535 stops there.

#include "engine/core/geometry/NiTriShapeData.h"

#include <cstdint>

class NiScreenElementsData : public NiTriShapeData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // Marks a handle slot that no polygon uses.
    static constexpr std::uint16_t FREE_HANDLE = 0xFFFF;

    // One polygon's runs in the vertex arrays and the triangle list.
    struct Polygon {
        std::uint16_t m_usNumVertices = 0;
        std::uint16_t m_usVOffset = 0;
        std::uint16_t m_usNumTriangles = 0;
        std::uint16_t m_usIOffset = 0;
    };
    static_assert(sizeof(Polygon) == 8, "polygon records are compared and stored as four u16");

    // Empty, for the stream.
    NiScreenElementsData() = default;
    // Capacities and grow-by values of 0 or less become 1 and are held to 65,535; the
    // triangle-list room is three entries per triangle.
    NiScreenElementsData(bool bWantNormals, bool bWantColors, std::uint16_t usNumTextureSets, int iMaxPQuantity,
                         int iPGrowBy, int iMaxVQuantity, int iVGrowBy, int iMaxTQuantity, int iTGrowBy);
    ~NiScreenElementsData() override;

    // A polygon of `usNumVertices` vertices after the ones in use. With no triangle list
    // it is a fan over its vertices; a given list (three absolute vertex indices per
    // triangle) is copied unchanged. Answers the handle, or -1 with nothing changed for
    // fewer than three vertices, triangles without a list, a list entry past the new
    // vertices, or a count that 16 bits cannot hold. Dirty bits are left to the caller.
    int AddPolygon(std::uint16_t usNumVertices, std::uint16_t usNumTriangles = 0,
                   const std::uint16_t* pusTriList = nullptr);
    // Empties the data; the handle slots are kept, so the next polygon is handle 0 again.
    void RemoveAllPolygons();

    // The 4-vertex polygon becomes the rectangle at (left, top) of the given size, wound
    // top-left, bottom-left, bottom-right, top-right. False for any other handle.
    bool SetRectangle(int iPolygon, float fLeft, float fTop, float fWidth, float fHeight);
    // SetRectangle, the same colour at all four vertices when the data has colours, and the
    // four coordinates of set 0 as SetRectangleUVs when `pkUVs` is given, after one handle
    // check: the way text and overlays fill a quad. False for a handle SetRectangle refuses.
    bool FillRectangle(int iPolygon, float fLeft, float fTop, float fWidth, float fHeight, const NiRgba& kColor,
                       const NiVec2* pkUVs);
    // The polygon's first position, colour or texture coordinate of `usSet`; null for a
    // handle without a polygon or a missing array.
    NiVec3* GetPolygonVertices(int iPolygon) const;
    NiRgba* GetPolygonColors(int iPolygon) const;
    NiVec2* GetPolygonUVs(int iPolygon, std::uint16_t usSet) const;
    bool SetPolygonUV(int iPolygon, std::uint16_t usVertex, std::uint16_t usSet, const NiVec2& kUV);
    // The four coordinates of a 4-vertex polygon in vertex order; dirty bits are left to
    // the caller.
    bool SetRectangleUVs(int iPolygon, std::uint16_t usSet, const NiVec2& kUV0, const NiVec2& kUV1,
                         const NiVec2& kUV2, const NiVec2& kUV3);

    // Fits the model bound to the positions in use once they have moved.
    void RefreshBound();
    bool BoundNeedsUpdate() const { return m_bBoundNeedsUpdate; }

    std::uint16_t GetNumPolygons() const { return m_usPQuantity; }
    std::uint16_t GetMaxPQuantity() const { return m_usMaxPQuantity; }
    std::uint16_t GetPGrowBy() const { return m_usPGrowBy; }
    std::uint16_t GetMaxVQuantity() const { return m_usMaxVQuantity; }
    std::uint16_t GetVGrowBy() const { return m_usVGrowBy; }
    std::uint16_t GetMaxIQuantity() const { return m_usMaxIQuantity; }
    std::uint16_t GetIGrowBy() const { return m_usIGrowBy; }
    // The polygon a handle names; null when it names none.
    const Polygon* GetPolygon(int iPolygon) const;

    // --- NiObject -----------------------------------------------------------------------

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    // The four corners of a rectangle, in the polygon's vertex order, with the position
    // dirty bit and the bound-dirty flag set.
    void WriteRectangleCorners(NiVec3* pkVertex, float fLeft, float fTop, float fWidth, float fHeight);
    // Room the arrays really have. Arrays this object did not allocate itself (read from
    // a file, or swapped in by a renderer) hold only the vertices and entries in use,
    // whatever the stored capacities say.
    std::uint32_t VertexRoom() const;
    std::uint32_t IndexRoom() const;
    void RememberRoom(std::uint32_t uiVertexRoom, std::uint32_t uiIndexRoom);
    void ForgetRoom();

    void GrowPolygons(std::uint32_t uiNewCapacity);
    // Whether a fan of that many vertices fits the polygon, vertex and index room as it is.
    bool FanFitsInPlace(std::uint16_t usNumVertices) const;
    // Whether every count stays within 16 bits with the polygon added, and a given list
    // names only vertices up to the polygon's last.
    bool CanAddPolygon(std::uint16_t usNumVertices, std::uint32_t uiTriangles, const std::uint16_t* pusTriList) const;
    // Records a checked polygon after the ones in use, gives it a handle, counts its
    // vertices and triangles (growing what must grow) and answers where its triangle-list
    // entries go.
    std::uint16_t* PlacePolygon(std::uint16_t usNumVertices, std::uint32_t uiTriangles, int& iHandle);
    static void WriteFan(std::uint16_t* pusEntries, std::uint32_t uiFirstVertex, std::uint32_t uiTriangles);
    // The first free handle slot, taken for the polygon at `usPosition`; the position when
    // none of the slots up to the polygon count is free.
    int TakeHandle(std::uint16_t usPosition);
    // New counts, within the room or grown by whole steps; growth is kept apart so that
    // the usual call stays short.
    void SetVertexQuantity(std::uint32_t uiNewCount);
    void GrowVertices(std::uint32_t uiNewCount, std::uint32_t uiNewRoom);
    // Moves the blocks after the first (binormals and tangents, texture sets past the
    // first) to where a count grown within the room puts them.
    void SpreadVertexBlocks(std::uint32_t uiNewCount);
    void SetIndexQuantity(std::uint32_t uiNewTriangles);
    void GrowIndices(std::uint32_t uiNewTriangles, std::uint32_t uiNewRoom);
    void FreePolygons();
    // Owned arrays, with the room the capacity names, for loaded data without vertices.
    void MakeEmptyArrays();
    bool CheckPolygons(NiObjectStream& kStream) const;

    Polygon* m_akPolygon = nullptr;
    std::uint16_t* m_ausPIndexer = nullptr;
    std::uint16_t m_usMaxPQuantity = 0;
    std::uint16_t m_usPGrowBy = 0;
    std::uint16_t m_usPQuantity = 0;
    std::uint16_t m_usMaxVQuantity = 0;
    std::uint16_t m_usVGrowBy = 0;
    std::uint16_t m_usMaxIQuantity = 0;
    std::uint16_t m_usIGrowBy = 0;
    bool m_bBoundNeedsUpdate = false;

    // The arrays this object allocated and the room it gave them.
    const void* m_pvRoomVertex = nullptr;
    const void* m_pvRoomNormal = nullptr;
    const void* m_pvRoomColor = nullptr;
    const void* m_pvRoomTexture = nullptr;
    const void* m_pvRoomTriList = nullptr;
    std::uint32_t m_uiVertexRoom = 0;
    std::uint32_t m_uiIndexRoom = 0;
    // Every handle slot below this one is taken. Slots are only ever freed by growth past
    // the polygon count, so the search for a free slot never needs to look below it.
    std::uint32_t m_uiFirstFreeHint = 0;
};

// The per-quad calls of text and overlay drawing are defined here so that a caller filling
// thousands of quads a frame keeps its values in registers and checks each handle cheaply.

inline const NiScreenElementsData::Polygon* NiScreenElementsData::GetPolygon(int iPolygon) const {
    if (iPolygon < 0 || iPolygon >= m_usMaxPQuantity) return nullptr;
    const std::uint16_t usPosition = m_ausPIndexer[iPolygon];
    if (usPosition >= m_usMaxPQuantity) return nullptr;
    const Polygon& kPolygon = m_akPolygon[usPosition];
    // A polygon past the vertices in use (only a damaged file could hold one) is none.
    if (kPolygon.m_usNumVertices == 0 || kPolygon.m_usVOffset + kPolygon.m_usNumVertices > GetVertexCount()) {
        return nullptr;
    }
    return &kPolygon;
}

inline bool NiScreenElementsData::SetRectangle(int iPolygon, float fLeft, float fTop, float fWidth, float fHeight) {
    const Polygon* pkPolygon = GetPolygon(iPolygon);
    if (!pkPolygon || pkPolygon->m_usNumVertices != 4 || !GetVertices()) return false;
    WriteRectangleCorners(GetVertices() + pkPolygon->m_usVOffset, fLeft, fTop, fWidth, fHeight);
    return true;
}

inline bool NiScreenElementsData::FillRectangle(int iPolygon, float fLeft, float fTop, float fWidth, float fHeight,
                                                const NiRgba& kColor, const NiVec2* pkUVs) {
    const Polygon* pkPolygon = GetPolygon(iPolygon);
    if (!pkPolygon || pkPolygon->m_usNumVertices != 4 || !GetVertices()) return false;
    const std::uint16_t usFirst = pkPolygon->m_usVOffset;
    WriteRectangleCorners(GetVertices() + usFirst, fLeft, fTop, fWidth, fHeight);
    if (NiRgba* pkColor = GetColors()) {
        pkColor += usFirst;
        pkColor[0] = pkColor[1] = pkColor[2] = pkColor[3] = kColor;
    }
    // Set 0 starts the coordinate array.
    NiVec2* pkSet = GetTextureSets() > 0 ? GetTextures() : nullptr;
    if (pkUVs && pkSet) {
        NiVec2* pkUV = pkSet + usFirst;
        pkUV[0] = pkUVs[0];
        pkUV[1] = pkUVs[1];
        pkUV[2] = pkUVs[2];
        pkUV[3] = pkUVs[3];
    }
    return true;
}

inline void NiScreenElementsData::WriteRectangleCorners(NiVec3* pkVertex, float fLeft, float fTop, float fWidth,
                                                        float fHeight) {
    const float fRight = fLeft + fWidth;
    const float fBottom = fTop + fHeight;
    pkVertex[0] = NiVec3(fLeft, fTop, 0.0f);
    pkVertex[1] = NiVec3(fLeft, fBottom, 0.0f);
    pkVertex[2] = NiVec3(fRight, fBottom, 0.0f);
    pkVertex[3] = NiVec3(fRight, fTop, 0.0f);
    MarkDirty(DIRTY_VERTICES);
    m_bBoundNeedsUpdate = true;
}

inline NiVec3* NiScreenElementsData::GetPolygonVertices(int iPolygon) const {
    const Polygon* pkPolygon = GetPolygon(iPolygon);
    return pkPolygon && GetVertices() ? GetVertices() + pkPolygon->m_usVOffset : nullptr;
}

inline NiRgba* NiScreenElementsData::GetPolygonColors(int iPolygon) const {
    const Polygon* pkPolygon = GetPolygon(iPolygon);
    return pkPolygon && GetColors() ? GetColors() + pkPolygon->m_usVOffset : nullptr;
}

inline NiVec2* NiScreenElementsData::GetPolygonUVs(int iPolygon, std::uint16_t usSet) const {
    const Polygon* pkPolygon = GetPolygon(iPolygon);
    NiVec2* pkSet = GetUVSet(usSet);
    return pkPolygon && pkSet ? pkSet + pkPolygon->m_usVOffset : nullptr;
}

inline bool NiScreenElementsData::SetRectangleUVs(int iPolygon, std::uint16_t usSet, const NiVec2& kUV0,
                                                  const NiVec2& kUV1, const NiVec2& kUV2, const NiVec2& kUV3) {
    const Polygon* pkPolygon = GetPolygon(iPolygon);
    NiVec2* pkSet = GetUVSet(usSet);
    if (!pkPolygon || !pkSet || pkPolygon->m_usNumVertices != 4) return false;
    NiVec2* pkUV = pkSet + pkPolygon->m_usVOffset;
    pkUV[0] = kUV0;
    pkUV[1] = kUV1;
    pkUV[2] = kUV2;
    pkUV[3] = kUV3;
    return true;
}
