#pragma once
// Four vectors worked on at once: x, y and z each hold one component of the four, a lane
// per vector. Every operation does in each lane exactly the float operations NiVec3's does,
// in the same order, so the results match it bit for bit.

#include "engine/core/math/NiFloatLanes.h"
#include "engine/core/math/NiVec3.h"

struct NiVec3Lanes {
    NiFloatLanes x;
    NiFloatLanes y;
    NiFloatLanes z;

    // Lane i holds vector i.
    static NiVec3Lanes FromVectors(const NiVec3& kV0, const NiVec3& kV1, const NiVec3& kV2, const NiVec3& kV3) {
        return {NiFloatLanes{kV0.x, kV1.x, kV2.x, kV3.x}, NiFloatLanes{kV0.y, kV1.y, kV2.y, kV3.y},
                NiFloatLanes{kV0.z, kV1.z, kV2.z, kV3.z}};
    }
    NiVec3 GetLane(int iLane) const { return NiVec3(x[iLane], y[iLane], z[iLane]); }

    NiVec3Lanes operator+(const NiVec3Lanes& kOther) const { return {x + kOther.x, y + kOther.y, z + kOther.z}; }
    NiVec3Lanes operator-(const NiVec3Lanes& kOther) const { return {x - kOther.x, y - kOther.y, z - kOther.z}; }
    NiVec3Lanes operator*(NiFloatLanes kScale) const { return {x * kScale, y * kScale, z * kScale}; }
    NiVec3Lanes& operator+=(const NiVec3Lanes& kOther) {
        x += kOther.x;
        y += kOther.y;
        z += kOther.z;
        return *this;
    }
    NiFloatLanes Dot(const NiVec3Lanes& kOther) const { return x * kOther.x + y * kOther.y + z * kOther.z; }
    NiVec3Lanes Cross(const NiVec3Lanes& kOther) const {
        return {y * kOther.z - z * kOther.y, z * kOther.x - x * kOther.z, x * kOther.y - y * kOther.x};
    }
};

// Vector3Normalise in every lane (the lengths are not kept).
inline void NiNormaliseLanes(NiVec3Lanes& kVectors) {
    const NiFloatLanes kLength = NiSqrtLanes(kVectors.Dot(kVectors));
    const NiLaneMask kLong = kLength > NI_NORMALISE_EPSILON;
    const NiFloatLanes kZero{};
    kVectors.x = NiSelectLanes(kLong, kVectors.x / kLength, kZero);
    kVectors.y = NiSelectLanes(kLong, kVectors.y / kLength, kZero);
    kVectors.z = NiSelectLanes(kLong, kVectors.z / kLength, kZero);
}
