#pragma once
// The leaf drawn as triangles: the base of triangle lists and strips.

#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/geometry/NiTriBasedGeomData.h"

class NiTriBasedGeom : public NiGeometry {
public:
    NI_DECLARE_TYPE

    // The positions of the triangle's corners; false (outputs untouched) for a triangle
    // the data does not hold.
    virtual bool GetTriangleVertices(std::uint16_t usTriangle, NiVec3*& rpkP0, NiVec3*& rpkP1,
                                     NiVec3*& rpkP2) const;

    NiTriBasedGeomData* GetTriData() const { return static_cast<NiTriBasedGeomData*>(GetModelData()); }

    void DescribeFields(NiDescription& kLines) const override;

protected:
    // Triangles are drawn with every effect that reaches them.
    bool KeepsLightsOnly() const override { return false; }

    NiTriBasedGeom() = default;
    explicit NiTriBasedGeom(NiTriBasedGeomData* pkData) : NiGeometry(pkData) {}
};
