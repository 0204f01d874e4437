#pragma once
// Shapes for the distance cross-checks from a fixed seed: mostly general ones, with a share
// of parallel, nearly parallel and degenerate (zero-length, flat) ones, all within
// [-2, 2] per component. DVec3 rebuilds points in double precision.

#include "engine/collision/shapes/NiLineSegment.h"
#include "engine/collision/shapes/NiParallelogramShape.h"
#include "engine/collision/shapes/NiTriangleShape.h"
#include "engine/core/math/NiVec3.h"

#include <cstdint>
#include <random>

struct DVec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    DVec3() = default;
    DVec3(double dX, double dY, double dZ) : x(dX), y(dY), z(dZ) {}
    explicit DVec3(const NiVec3& kVector) : x(kVector.x), y(kVector.y), z(kVector.z) {}

    DVec3 operator+(const DVec3& kOther) const { return DVec3(x + kOther.x, y + kOther.y, z + kOther.z); }
    DVec3 operator-(const DVec3& kOther) const { return DVec3(x - kOther.x, y - kOther.y, z - kOther.z); }
    DVec3 operator*(double dScale) const { return DVec3(x * dScale, y * dScale, z * dScale); }
    double SqrLength() const { return x * x + y * y + z * z; }
};

class ShapeGenerator {
public:
    explicit ShapeGenerator(std::uint32_t uiSeed) : m_kEngine(uiSeed) {}

    // The size of the squared distances involved, for tolerances.
    static double Scale() { return 100.0; }

    float Uniform(float fLow, float fHigh) { return std::uniform_real_distribution<float>(fLow, fHigh)(m_kEngine); }
    NiVec3 Point() { return NiVec3(Uniform(-2, 2), Uniform(-2, 2), Uniform(-2, 2)); }
    NiVec3 Noise() { return Point() * 1e-4f; }

    NiLineSegment Segment() {
        return NiLineSegment(Point(), Uniform(0, 1) < 0.1f ? NiVec3::ZERO : Point());
    }

    // A segment often parallel or nearly parallel to the direction given.
    NiLineSegment SegmentNear(const NiVec3& kDirection) {
        const float fKind = Uniform(0, 1);
        if (fKind < 0.25f) return NiLineSegment(Point(), kDirection * Uniform(-1.5f, 1.5f));
        if (fKind < 0.4f) return NiLineSegment(Point(), kDirection * Uniform(-1.5f, 1.5f) + Noise());
        return Segment();
    }

    // A segment often lying in, or nearly parallel to, the plane of the two edges through
    // the origin given.
    NiLineSegment SegmentNearPlane(const NiVec3& kOrigin, const NiVec3& kEdge0, const NiVec3& kEdge1) {
        const float fKind = Uniform(0, 1);
        if (fKind >= 0.4f) return Segment();
        const NiVec3 kInPlane = kEdge0 * Uniform(-1.5f, 1.5f) + kEdge1 * Uniform(-1.5f, 1.5f);
        const NiVec3 kStart = kOrigin + kEdge0 * Uniform(-0.5f, 1.0f) + kEdge1 * Uniform(-0.5f, 1.0f);
        if (fKind < 0.2f) return NiLineSegment(kStart, kInPlane);
        if (fKind < 0.3f) return NiLineSegment(kStart + Noise(), kInPlane + Noise());
        return NiLineSegment(Point(), kInPlane);
    }

    NiTriangleShape Triangle() {
        const NiVec3 kEdge0 = Point();
        return NiTriangleShape(Point(), kEdge0, SecondEdge(kEdge0));
    }
    NiParallelogramShape Parallelogram() {
        const NiVec3 kEdge0 = Point();
        return NiParallelogramShape(Point(), kEdge0, SecondEdge(kEdge0));
    }

private:
    NiVec3 SecondEdge(const NiVec3& kEdge0) {
        const float fKind = Uniform(0, 1);
        if (fKind < 0.1f) return kEdge0 * Uniform(-1.5f, 1.5f);
        if (fKind < 0.15f) return kEdge0 * Uniform(-1.5f, 1.5f) + Noise() * 1e-2f;
        if (fKind < 0.2f) return NiVec3::ZERO;
        return Point();
    }

    std::mt19937 m_kEngine;
};
