#pragma once
// The simple shape that stands for a scene object in collision tests. Volumes are plain
// owned objects, not stream objects: an owner writes one inside its own record as a u32
// kind followed by the kind's fields, and reads it back with CreateFromStream.
//
// Rules every kind keeps:
//  - the kind never changes, and every pairwise table is indexed by it;
//  - operations that take a second volume (UpdateWorld, CopyFrom) do nothing when it is
//    of another kind; Equals is false for another kind;
//  - comparisons are exact: a NaN is never equal to anything;
//  - values are stored as read: axes and normals are not renormalised on reading.

#include "engine/core/object/NiObject.h"

#include <cstdint>

class NiObjectStream;
class NiVec3;
class NiXform;

class NiCollisionVolume {
public:
    enum Kind : int {
        NO_BV = -1,
        SPHERE_BV = 0,
        BOX_BV = 1,
        CAPSULE_BV = 2,
        // Read only: an old record that becomes a sphere; no volume reports this kind.
        OLD_SPHERE_RECORD_BV = 3,
        UNION_BV = 4,
        HALFSPACE_BV = 5,
        KIND_COUNT = 6,
    };

    NiCollisionVolume() = default;
    NiCollisionVolume(const NiCollisionVolume&) = delete;
    NiCollisionVolume& operator=(const NiCollisionVolume&) = delete;

    // The kind's fields; the kind index has been read already. False when the file
    // cannot hold them (the load is then marked damaged).
    virtual bool ReadFromStream(NiObjectStream& kStream) = 0;
    // The kind index as u32, then the kind's fields.
    virtual void WriteToStream(NiObjectStream& kStream) const = 0;
    virtual ~NiCollisionVolume() = default;
    virtual int GetKind() const { return NO_BV; }
    // The child of a union that gave the last positive test; 0 for the other kinds.
    virtual int GetHitChild() const { return 0; }
    // Makes this volume the model volume moved by the transform.
    virtual void UpdateWorld(const NiCollisionVolume& kModel, const NiXform& kTransform) = 0;
    // A new volume of this kind with the defaults (a union: the defaults of its children's
    // kinds in order), owned by the caller; it can take UpdateWorld from this one.
    virtual NiCollisionVolume* CreateDefault() const = 0;
    // A new deep copy, owned by the caller.
    virtual NiCollisionVolume* Clone() const = 0;
    virtual void CopyFrom(const NiCollisionVolume& kOther) = 0;
    virtual bool Equals(const NiCollisionVolume& kOther) const = 0;
    virtual bool NotEquals(const NiCollisionVolume& kOther) const { return !Equals(kOther); }
    // Appends the viewer lines, the first one "<label> = <KIND>".
    virtual void Describe(const char* pcLabel, NiDescription& kLines) const = 0;

    // Reads a u32 kind and the kind's record through the create-by-kind table
    // (NiVolumeCreateTable). A kind outside 0 to 5, a kind without a creator or a record
    // the file cannot hold marks the load damaged and gives null: reading on would take
    // the record's fields for the owner's next ones.
    static NiCollisionVolume* CreateFromStream(NiObjectStream& kStream);

    // Whether A and B, each moving at its velocity, touch or overlap at some time in
    // [0, span] (span 0: at their current places). The test comes from NiVolumeTestTable
    // by kind A and kind B, or with the two exchanged; a kind without a test answers no.
    // A union records which of its children met the other side.
    static bool TestIntersection(float fSpan, NiCollisionVolume& kA, const NiVec3& kVelocityA,
                                 NiCollisionVolume& kB, const NiVec3& kVelocityB);
    // The same for the volume against the moving triangle P0 P1 P2.
    static bool TestTriangle(float fSpan, NiCollisionVolume& kVolume, const NiVec3& kVelocity, const NiVec3& kP0,
                             const NiVec3& kP1, const NiVec3& kP2, const NiVec3& kTriangleVelocity);

    // The first moment in [0, span] at which A and B touch (0 when they overlap now), a
    // contact point in world space at that moment and, when asked, for each volume the
    // direction in which the other one lies. The query comes from NiVolumeContactTable by
    // kind A and kind B, or with the volumes exchanged (each normal still belongs to its
    // own volume); a kind without a query answers no. After no, the outputs mean nothing.
    static bool FindIntersection(float fSpan, NiCollisionVolume& kA, const NiVec3& kVelocityA,
                                 NiCollisionVolume& kB, const NiVec3& kVelocityB, float& fTime, NiVec3& kPoint,
                                 bool bWantNormals, NiVec3& kNormalA, NiVec3& kNormalB);
    // The same for the volume against the moving triangle P0 P1 P2.
    static bool FindTriangle(float fSpan, NiCollisionVolume& kVolume, const NiVec3& kVelocity, const NiVec3& kP0,
                             const NiVec3& kP1, const NiVec3& kP2, const NiVec3& kTriangleVelocity, float& fTime,
                             NiVec3& kPoint, bool bWantNormals, NiVec3& kVolumeNormal, NiVec3& kTriangleNormal);

protected:
    // The other volume as this kind's class, null when it is of another kind: nothing is
    // ever read through a cast to the wrong class.
    template <class Volume>
    static const Volume* AsKind(const NiCollisionVolume& kOther) {
        return dynamic_cast<const Volume*>(&kOther);
    }
    // The line "<label> = <keyword>".
    static void DescribeKind(const char* pcLabel, const char* pcKeyword, NiDescription& kLines);
    void WriteKind(NiObjectStream& kStream) const;
};
