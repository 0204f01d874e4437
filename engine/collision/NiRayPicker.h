#pragma once
// A reusable ray query over a scene subtree. The walk from the root drops every subtree
// whose world bounding sphere the ray misses, then tests the triangles of each
// triangle-based geometry it reaches (or, in bound mode, takes the met bound as the hit).
// Every hit becomes an NiRayPickHit in the results; afterwards they are sorted nearest
// first or reduced to the nearest one.
//
// Callers set the options, the root and read the results directly. The results array
// may hold empty slots: read slots 0 to size - 1 and skip the empty ones. The picker owns
// every record in it; the next pick without append deletes them.

#include "engine/collision/NiRayPickHit.h"
#include "engine/core/containers/NiTArray.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/object/NiPointer.h"

#include <cstdint>

class NiAVObject;
class NiNode;
class NiSwitchNode;
class NiTriBasedGeom;

class NiRayPicker {
public:
    enum PickMode : std::uint32_t { ALL_HITS = 0, FIRST_HIT = 1 };
    enum SortMode : std::uint32_t { SORTED = 0, UNSORTED = 1 };
    enum TestMode : std::uint32_t { BOUND_TEST = 0, TRIANGLE_TEST = 1 };
    // Any value but WORLD_SPACE gives points and normals in the hit geometry's model space.
    enum CoordinateSpace : std::uint32_t { MODEL_SPACE = 0, WORLD_SPACE = 1 };

    // Below this determinant a triangle is taken as seen edge-on.
    static constexpr float TRIANGLE_TOLERANCE = 1e-5f;

    NiRayPicker();
    ~NiRayPicker();

    NiRayPicker(const NiRayPicker&) = delete;
    NiRayPicker& operator=(const NiRayPicker&) = delete;

    // Deletes every record and empties every slot; the size ends one below its old value,
    // and the next hits fill from slot 0.
    void ClearResults();

    // Casts the world-space ray from the root. The direction need not be unit length:
    // distances are then in multiples of it. True when something was hit and the
    // results hold a record.
    bool PickObjects(const NiVec3& kOrigin, const NiVec3& kDirection, bool bAppend);

    // Whether the ray meets the sphere; an origin inside it always does.
    static bool RayMeetsSphere(const NiVec3& kOrigin, const NiVec3& kDirection,
                               const NiVec3& kCenter, float fRadius);
    // On a hit, t is the ray parameter and (1 - u - v, u, v) the weights of P0, P1, P2.
    static bool RayMeetsTriangle(const NiVec3& kOrigin, const NiVec3& kDirection,
                                 const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                                 bool bFrontOnly, float& rfT, float& rfU, float& rfV);

    PickMode m_ePickMode = ALL_HITS;
    SortMode m_eSortMode = SORTED;
    TestMode m_eTestMode = TRIANGLE_TEST;
    std::uint32_t m_uiSpace = WORLD_SPACE;
    bool m_bFrontOnly = true;
    // Objects with the app-culled flag are skipped with their whole subtree.
    bool m_bSkipAppCulled = false;
    NiPointer<NiAVObject> m_spRoot;
    NiTPlainArray<NiRayPickHit> m_kResults{0, 1};
    bool m_bWantTexture = false;
    bool m_bWantNormal = false;
    // With want normal: blend the vertex normals rather than take the face normal.
    bool m_bInterpolateNormals = false;
    bool m_bWantColor = false;

private:
    // Each step is true when something was recorded at or below the object.
    bool PickInObject(const NiVec3& kOrigin, const NiVec3& kDirection, NiAVObject* pkObject);
    bool PickInNode(const NiVec3& kOrigin, const NiVec3& kDirection, NiNode* pkNode);
    bool PickInSwitch(const NiVec3& kOrigin, const NiVec3& kDirection, NiSwitchNode* pkSwitch);
    bool PickInGeometry(const NiVec3& kOrigin, const NiVec3& kDirection, NiTriBasedGeom* pkGeometry);

    // First-hit unsorted picks stop the walk once this pick has recorded anything.
    bool StopsAtFirstRecord() const;
    void SortByDistance();
    void KeepNearest();

    // The records kept from earlier picks when this one started (append).
    std::uint32_t m_uiRecordsBeforePick = 0;
};
