#pragma once
// A box of any orientation: a centre, three unit axes forming a right-handed frame, and
// the half-lengths along them in axis order.
//
// Stream form, 15 floats in the stream's byte order: centre x y z, axis 0 x y z, axis 1
// x y z, axis 2 x y z, extent 0 1 2. The extents move as one block of three 4-byte
// elements. Nothing is checked or renormalised on reading.

#include "engine/core/math/NiVec3.h"

#include <cstdint>

class NiObjectStream;

class NiOrientedBox {
public:
    // The smallest extent a fit gives along an axis the points do not spread over.
    static constexpr float FLAT_EXTENT = 0.1f;

    NiVec3 m_kCenter;
    NiVec3 m_akAxis[3] = {NiVec3(1.0f, 0.0f, 0.0f), NiVec3(0.0f, 1.0f, 0.0f), NiVec3(0.0f, 0.0f, 1.0f)};
    float m_afExtent[3] = {1.0f, 1.0f, 1.0f};

    // The unit box about the origin on the world axes.
    NiOrientedBox() = default;
    NiOrientedBox(const NiVec3& kCenter, const NiVec3& kAxis0, const NiVec3& kAxis1, const NiVec3& kAxis2,
                  float fExtent0, float fExtent1, float fExtent2)
        : m_kCenter(kCenter), m_akAxis{kAxis0, kAxis1, kAxis2}, m_afExtent{fExtent0, fExtent1, fExtent2} {}

    // Makes this box enclose the points. Points that are flat along a world axis give a
    // box on the world axes about their mean, FLAT_EXTENT wherever they do not spread;
    // otherwise the axes are the eigenvectors of the points' covariance and the box is
    // fitted tightly along them. No points leave the box as it is.
    void FitPoints(std::uint16_t usCount, const NiVec3* pkPoints);

    // All fifteen values exactly equal; a NaN never is.
    bool Equals(const NiOrientedBox& kOther) const;

    // False when the file cannot hold the box (the load is then marked damaged).
    bool ReadFromStream(NiObjectStream& kStream);
    void WriteToStream(NiObjectStream& kStream) const;
};
