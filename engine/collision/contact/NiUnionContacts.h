#pragma once
// Contact queries of unions: the children are tried in order through the dispatch entry
// points, every child moving at the union's velocity; the first one that finds a contact
// gives the result and becomes the union's hit child.

class NiCollisionVolume;
class NiUnionVolume;
class NiVec3;

class NiUnionContacts {
public:
    static bool UnionAny(float fSpan, NiUnionVolume& kA, const NiVec3& kVelocityA, NiCollisionVolume& kB,
                         const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint, bool bWantNormals,
                         NiVec3& kNormalA, NiVec3& kNormalB);
    // Each child of A in order against each child of B in order; the first pair that
    // finds a contact sets both hit children.
    static bool UnionUnion(float fSpan, NiUnionVolume& kA, const NiVec3& kVelocityA, NiUnionVolume& kB,
                           const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint, bool bWantNormals,
                           NiVec3& kNormalA, NiVec3& kNormalB);
    static bool UnionTriangle(float fSpan, NiUnionVolume& kUnion, const NiVec3& kVelocity, const NiVec3& kP0,
                              const NiVec3& kP1, const NiVec3& kP2, const NiVec3& kTriangleVelocity, float& fTime,
                              NiVec3& kPoint, bool bWantNormals, NiVec3& kVolumeNormal, NiVec3& kTriangleNormal);
};
