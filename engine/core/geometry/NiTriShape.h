#pragma once
// An indexed triangle list: the leaf most models are made of.

#include "engine/core/geometry/NiTriBasedGeom.h"
#include "engine/core/geometry/NiTriShapeData.h"

class NiTriShape : public NiTriBasedGeom {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiTriShape() = default;
    explicit NiTriShape(NiTriShapeData* pkData) : NiTriBasedGeom(pkData) {}

    // The controllers' deferred work, then the renderer's DrawTriShape while it can draw.
    void RenderImmediate(NiRenderer* pkRenderer) override;
    NiObject* MakeClone(NiCloneContext& kContext) override;
    void DescribeFields(NiDescription& kLines) const override;

    // Makes its own data from the arrays, which it takes over.
    NiTriShape(std::uint16_t usVertices, NiVec3* pkVertex, NiVec3* pkNormal, NiRgba* pkColor, NiVec2* pkTexture,
               std::uint16_t usNumTextureSets, std::uint16_t usNormalLayout, std::uint16_t usTriangles,
               std::uint16_t* pusTriList);
};
