/*
 * Draws a leaf that holds an indexed triangle list by handing itself to the renderer, once the
 * base's preparation has run.
 */
#include "engine/core/geometry/NiTriShape.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/renderer/NiRenderer.h"

NI_IMPLEMENT_TYPE(NiTriShape, NiTriBasedGeom);
NI_IMPLEMENT_CREATE_AND_CLONE(NiTriShape);

void NiTriShape::RenderImmediate(NiRenderer* pkRenderer) {
    // Runs even when the renderer is null or not drawing; only the draw call depends on those.
    PrepareToDraw(pkRenderer);
    if (pkRenderer && pkRenderer->IsDrawing()) pkRenderer->DrawTriShape(this);
}

void NiTriShape::DescribeFields(NiDescription& kLines) const {
    NiTriBasedGeom::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}

// The arrays go straight into a new data object, so the caller must not free them afterwards.
NiTriShape::NiTriShape(std::uint16_t usVertices, NiVec3* pkVertex, NiVec3* pkNormal, NiRgba* pkColor,
                       NiVec2* pkTexture, std::uint16_t usNumTextureSets, std::uint16_t usNormalLayout,
                       std::uint16_t usTriangles, std::uint16_t* pusTriList)
    : NiTriBasedGeom(new NiTriShapeData(usVertices, pkVertex, pkNormal, pkColor, pkTexture, usNumTextureSets,
                                        usNormalLayout, usTriangles, pusTriList)) {}
