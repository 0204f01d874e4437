/*
 * Casts a ray through a scene subtree and gathers hit records. PickObjects starts the walk at the
 * root; PickInObject filters by cull flag and bounding sphere, then hands over to the node, switch
 * or geometry step, and these recurse or add records to m_kResults. Sorting or reducing to the
 * nearest record waits until the walk is over. The early stop compares the record count with
 * m_uiRecordsBeforePick, so that field must be set after any clearing and before the walk.
 */
#include "engine/collision/NiRayPicker.h"

#include "engine/core/geometry/NiTriBasedGeom.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/scene/NiSwitchNode.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// The value at the hit: weights 1 - u - v, u and v on the corners A, B and C.
template <class T>
T Blend(const T* pkValues, const std::uint16_t* pusVertex, float fU, float fV) {
    // With corner values 0, 4 and 8, u = 0.25 and v = 0.5, the weights are 0.25, 0.25 and 0.5 and
    // the result is 5.
    return pkValues[pusVertex[0]] * (1.0f - fU - fV) + pkValues[pusVertex[1]] * fU +
           pkValues[pusVertex[2]] * fV;
}

// Overload resolution prefers this non-template version for NiVec2, which is blended component by
// component.
NiVec2 Blend(const NiVec2* pkValues, const std::uint16_t* pusVertex, float fU, float fV) {
    const float fW = 1.0f - fU - fV;
    const NiVec2& kA = pkValues[pusVertex[0]];
    const NiVec2& kB = pkValues[pusVertex[1]];
    const NiVec2& kC = pkValues[pusVertex[2]];
    return NiVec2(kA.x * fW + kB.x * fU + kC.x * fV, kA.y * fW + kB.y * fU + kC.y * fV);
}

// The texture coordinate, normal and colour the picker asks for at the hit of weights u, v
// on the triangle of the record's vertices; the defaults where it does not ask or the data
// has none.
void SetSurfaceAttributes(const NiRayPicker& kPicker, const NiTriBasedGeomData& kData, const NiXform& kWorld,
                          float fU, float fV, NiRayPickHit& rkHit) {
    const std::uint16_t* pusVertex = rkHit.m_ausVertex;
    const bool bWorld = kPicker.m_uiSpace == NiRayPicker::WORLD_SPACE;

    const NiVec2* pkTexture = kData.GetTextureSets() > 0 ? kData.GetTextures() : nullptr;
    rkHit.m_kTexture = kPicker.m_bWantTexture && pkTexture ? Blend(pkTexture, pusVertex, fU, fV) : NiVec2();

    if (kPicker.m_bWantNormal) {
        const NiVec3* pkVertex = kData.GetVertices();
        const NiVec3& kA = pkVertex[pusVertex[0]];
        const NiVec3& kB = pkVertex[pusVertex[1]];
        const NiVec3& kC = pkVertex[pusVertex[2]];
        const NiVec3* pkNormal = kData.GetNormals();
        // Without interpolation, or without vertex normals, the face normal comes from the corner
        // order A, B, C. It points to the side that RayMeetsTriangle treats as the front.
        NiVec3 kNormal = kPicker.m_bInterpolateNormals && pkNormal ? Blend(pkNormal, pusVertex, fU, fV)
                                                                   : (kB - kA).Cross(kC - kA);
        Vector3Normalise(kNormal);
        // The scale is a single factor, so rotation alone carries the normal to world space and
        // its length is kept.
        rkHit.m_kNormal = bWorld ? kWorld.m_kRotate.MulVec(kNormal) : kNormal;
    }

    const NiRgba* pkColor = kData.GetColors();
    // Opaque white stands in when colour is not wanted or the data has none.
    rkHit.m_kColor = kPicker.m_bWantColor && pkColor ? Blend(pkColor, pusVertex, fU, fV)
                                                     : NiRgba(1.0f, 1.0f, 1.0f, 1.0f);
}

}  // namespace

NiRayPicker::NiRayPicker() = default;

NiRayPicker::~NiRayPicker() {
    // The records must be deleted while the array still holds their pointers; only then is its
    // storage given up.
    ClearResults();
    m_kResults.SetCapacity(0);
}

void NiRayPicker::ClearResults() {
    // The size is read once up front because removing records can lower it. Empty slots give null,
    // which delete ignores.
    const std::uint32_t uiSize = m_kResults.GetSize();
    for (std::uint32_t i = 0; i < uiSize; ++i) delete m_kResults.RemoveAt(i);
}

bool NiRayPicker::PickObjects(const NiVec3& kRayOrigin, const NiVec3& kRayDirection, bool bAppend) {
    // The ray may be read from a record (the last hit's point and normal), which clearing
    // frees.
    const NiVec3 kOrigin = kRayOrigin;
    const NiVec3 kDirection = kRayDirection;
    if (!bAppend) ClearResults();
    // Counted after the optional clearing, so it is 0 for a fresh pick and the number of kept
    // records for an appending one.
    m_uiRecordsBeforePick = m_kResults.GetNonEmptyCount();
    // When the walk finds nothing, records kept by append stay in the results as they were.
    if (!PickInObject(kOrigin, kDirection, m_spRoot)) return false;
    const std::uint32_t uiRecords = m_kResults.GetNonEmptyCount();
    if (uiRecords == 0) return false;
    // Bound-mode records all keep distance 0, so ordering them by distance would mean nothing.
    // When ordering does run, it covers appended records from earlier picks as well as the new
    // ones.
    if (m_eSortMode == UNSORTED || m_eTestMode == BOUND_TEST || uiRecords < 2) return true;
    if (m_ePickMode == ALL_HITS) {
        SortByDistance();
    } else {
        KeepNearest();
    }
    return true;
}

// An exchange sort, not a stable one: the callers see equal distances in the order it
// leaves them.
void NiRayPicker::SortByDistance() {
    const std::uint32_t uiSize = m_kResults.GetSize();
    for (std::uint32_t i = 0; i < uiSize; ++i) {
        if (!m_kResults.GetAt(i)) continue;
        for (std::uint32_t j = i + 1; j < uiSize; ++j) {
            NiRayPickHit* pkLater = m_kResults.GetAt(j);
            // Slot i is read again on each pass because a swap may just have changed it. Distances
            // 5, 3, 1 become 3, 5, 1, then 1, 5, 3, and the next i gives 1, 3, 5.
            NiRayPickHit* pkHere = m_kResults.GetAt(i);
            if (pkLater && pkHere->m_fDistance > pkLater->m_fDistance) {
                m_kResults.SetAt(i, pkLater);
                m_kResults.SetAt(j, pkHere);
            }
        }
    }
}

// Ties keep the earlier record.
void NiRayPicker::KeepNearest() {
    // Slot 0 may be empty; the first record found later is then kept whatever its distance.
    NiRayPickHit* pkKept = m_kResults.GetAt(0);
    const std::uint32_t uiSize = m_kResults.GetSize();
    for (std::uint32_t i = 1; i < uiSize; ++i) {
        NiRayPickHit* pkTaken = m_kResults.RemoveAt(i);
        if (!pkTaken) continue;
        if (!pkKept || pkTaken->m_fDistance < pkKept->m_fDistance) {
            // After the swap pkTaken is the loser, so the delete below frees the farther record,
            // or null if nothing was kept before. For distances 4, 2, 2 the first 2 replaces the 4
            // and the second 2 is deleted.
            std::swap(pkKept, pkTaken);
        }
        delete pkTaken;
    }
    // Slot 0 kept its old pointer during the loop, and that record may be deleted by now, so this
    // store is needed even though slot 0 was the starting point.
    m_kResults.SetAt(0, pkKept);
}

bool NiRayPicker::StopsAtFirstRecord() const {
    // Comparing with the count from before the pick keeps appended records from ending the walk:
    // with 2 kept, it stops at 3. A sorted first-hit pick never stops here, since the nearest hit
    // may come last.
    return m_ePickMode == FIRST_HIT && m_eSortMode == UNSORTED && m_kResults.GetNonEmptyCount() > m_uiRecordsBeforePick;
}

// Solves for the crossing without a square root or division, so the direction may have any length.
// For radius 3, offset (0, 0, -5) and direction (0, 0, 2), C is 16 and B is -10, and 100 >= 16 * 4
// is a hit. Moving the offset to (4, 0, -5) makes C 32, and 100 < 128 is a miss.
bool NiRayPicker::RayMeetsSphere(const NiVec3& kOrigin, const NiVec3& kDirection,
                                 const NiVec3& kCenter, float fRadius) {
    const NiVec3 kOffset = kOrigin - kCenter;
    const float fC = kOffset.SqrLength() - fRadius * fRadius;
    if (fC <= 0.0f) return true;
    const float fB = kOffset.Dot(kDirection);
    // The origin is outside here, so a ray heading away or sideways cannot reach the sphere. A
    // zero direction also ends here.
    if (fB >= 0.0f) return false;
    return fB * fB >= fC * kDirection.SqrLength();
}

// The Möller-Trumbore test, with u, v and t left multiplied by the determinant until a hit is
// certain, so misses cost no division. For corners (0, 0, 0), (1, 0, 0), (0, 1, 0), origin (0.25,
// 0.25, 2) and direction (0, 0, -1), the determinant is 1, u and v are 0.25 and t is 2. The
// outputs are written only on a hit.
bool NiRayPicker::RayMeetsTriangle(const NiVec3& kOrigin, const NiVec3& kDirection,
                                   const NiVec3& kP0, const NiVec3& kP1, const NiVec3& kP2,
                                   bool bFrontOnly, float& rfT, float& rfU, float& rfV) {
    const NiVec3 kEdge1 = kP1 - kP0;
    const NiVec3 kEdge2 = kP2 - kP0;
    const NiVec3 kP = kDirection.Cross(kEdge2);
    const float fDet = kEdge1.Dot(kP);

    const NiVec3 kS = kOrigin - kP0;
    float fU;
    float fV;
    float fT;
    // The determinant is positive when the ray runs against the face normal Edge1 x Edge2, which
    // makes this the front side.
    if (fDet >= TRIANGLE_TOLERANCE) {
        fU = kS.Dot(kP);
        if (fU < 0.0f || fU > fDet) return false;
        const NiVec3 kQ = kS.Cross(kEdge1);
        fV = kDirection.Dot(kQ);
        if (fV < 0.0f || fU + fV > fDet) return false;
        fT = kEdge2.Dot(kQ);
        if (fT < 0.0f) return false;
    } else {
        if (fDet > -TRIANGLE_TOLERANCE || bFrontOnly) return false;
        // Seen from behind: the same tests with the signs turned.
        fU = kS.Dot(kP);
        if (fU > 0.0f || fU < fDet) return false;
        const NiVec3 kQ = kS.Cross(kEdge1);
        fV = kDirection.Dot(kQ);
        if (fV > 0.0f || fU + fV < fDet) return false;
        fT = kEdge2.Dot(kQ);
        if (fT > 0.0f) return false;
    }
    // Dividing by the signed determinant makes t, u and v non-negative for back hits too.
    const float fInvDet = 1.0f / fDet;
    rfT = fT * fInvDet;
    rfU = fU * fInvDet;
    rfV = fV * fInvDet;
    return true;
}

bool NiRayPicker::PickInObject(const NiVec3& kOrigin, const NiVec3& kDirection, NiAVObject* pkObject) {
    if (!pkObject) return false;
    if (m_bSkipAppCulled && pkObject->GetAppCulled()) return false;
    // The bound is in world space like the ray, so this test comes before any move into model
    // space. An object whose bound is missed hides its whole subtree from the pick.
    const NiSphereBound& kBound = pkObject->GetWorldBound();
    if (!RayMeetsSphere(kOrigin, kDirection, kBound.m_kCenter, kBound.m_fRadius)) return false;
    if (auto* pkNode = NiDynamicCast<NiNode>(pkObject)) return PickInNode(kOrigin, kDirection, pkNode);
    if (auto* pkGeometry = NiDynamicCast<NiTriBasedGeom>(pkObject)) {
        return PickInGeometry(kOrigin, kDirection, pkGeometry);
    }
    // Objects that are neither nodes nor triangle-based geometry record nothing, even in bound
    // mode.
    return false;
}

bool NiRayPicker::PickInNode(const NiVec3& kOrigin, const NiVec3& kDirection, NiNode* pkNode) {
    // In this mode the first node whose bound is met is itself the hit, and its children are not
    // visited. With ALL_HITS, bound mode descends instead and records geometries, not nodes.
    if (m_eTestMode == BOUND_TEST && m_ePickMode == FIRST_HIT) {
        m_kResults.AddFirstEmpty(new NiRayPickHit(pkNode));
        return true;
    }
    if (auto* pkSwitch = NiDynamicCast<NiSwitchNode>(pkNode)) {
        return PickInSwitch(kOrigin, kDirection, pkSwitch);
    }
    bool bFound = false;
    // The count is read again for each child.
    for (std::uint32_t i = 0; i < pkNode->GetArrayCount(); ++i) {
        // Reached again after each child, so a hit in one child keeps its later siblings from
        // being walked.
        if (StopsAtFirstRecord()) return true;
        NiAVObject* pkChild = pkNode->GetAt(i);
        if (pkChild && PickInObject(kOrigin, kDirection, pkChild)) bFound = true;
    }
    return bFound;
}

bool NiRayPicker::PickInSwitch(const NiVec3& kOrigin, const NiVec3& kDirection, NiSwitchNode* pkSwitch) {
    const std::int32_t iIndex = pkSwitch->GetIndex();
    // A negative index selects no child, and it must be caught before the cast below turns it into
    // a large unsigned one.
    if (iIndex < 0) return false;
    if (StopsAtFirstRecord()) return true;
    // Null for an index at or past the child slots, or an empty slot.
    NiAVObject* pkChild = pkSwitch->GetAt(static_cast<std::uint32_t>(iIndex));
    return pkChild && PickInObject(kOrigin, kDirection, pkChild);
}

bool NiRayPicker::PickInGeometry(const NiVec3& kOrigin, const NiVec3& kDirection,
                                 NiTriBasedGeom* pkGeometry) {
    if (m_eTestMode == BOUND_TEST) {
        // Only the object is set; point, distance and triangle keep their defaults.
        m_kResults.AddFirstEmpty(new NiRayPickHit(pkGeometry));
        return true;
    }
    const NiXform& kWorld = pkGeometry->GetWorldTransform();
    // A zero scale would make the model-space ray infinite.
    if (kWorld.m_fScale == 0.0f) return false;
    NiTriBasedGeomData* pkData = pkGeometry->GetTriData();
    if (!pkData) return false;

    // The ray moves into model space once, keeping t's meaning, instead of moving
    // every vertex out.
    const float fInvScale = 1.0f / kWorld.m_fScale;
    // The inverse of the world transform: subtract the translation, rotate back, divide by the
    // scale. The direction is scaled but not made unit, so t is the same in both spaces. With
    // scale 2, origin (0, 0, 10) and direction (0, 0, -1) become (0, 0, 5) and (0, 0, -0.5), and
    // both reach z = 0 at t = 10.
    const NiVec3 kModelOrigin = kWorld.m_kRotate.TransposeMulVec(kOrigin - kWorld.m_kTranslate) * fInvScale;
    const NiVec3 kModelDirection = kWorld.m_kRotate.TransposeMulVec(kDirection) * fInvScale;

    const NiVec3* pkVertex = pkData->GetVertices();
    if (!pkVertex) return false;
    const std::uint16_t usVertices = pkData->GetVertexCount();
    const bool bWorld = m_uiSpace == WORLD_SPACE;
    bool bFound = false;
    const std::uint16_t usTriangles = pkData->GetTriangleCount();
    for (std::uint16_t i = 0; i < usTriangles; ++i) {
        std::uint16_t ausVertex[3];
        // A refused index ends this geometry's walk but keeps the hits already recorded.
        if (!pkData->GetTriangleIndices(i, ausVertex[0], ausVertex[1], ausVertex[2])) break;
        // Geometry made by code is not checked the way loaded geometry is.
        if (ausVertex[0] >= usVertices || ausVertex[1] >= usVertices || ausVertex[2] >= usVertices) {
            continue;
        }
        float fT;
        float fU;
        float fV;
        if (!RayMeetsTriangle(kModelOrigin, kModelDirection, pkVertex[ausVertex[0]], pkVertex[ausVertex[1]],
                              pkVertex[ausVertex[2]], m_bFrontOnly, fT, fU, fV)) {
            continue;
        }

        auto* pkHit = new NiRayPickHit(pkGeometry);
        const NiVec3 kPoint = kModelOrigin + kModelDirection * fT;
        pkHit->m_kPoint = bWorld ? kWorld.Apply(kPoint) : kPoint;
        // Still a multiple of the caller's world direction, even when the point is given in model
        // space, so hits on differently scaled geometries can be compared.
        pkHit->m_fDistance = fT;
        pkHit->m_usTriangle = i;
        // Must come before SetSurfaceAttributes, which reads the corners from the record.
        std::copy(std::begin(ausVertex), std::end(ausVertex), pkHit->m_ausVertex);
        SetSurfaceAttributes(*this, *pkData, kWorld, fU, fV, *pkHit);
        m_kResults.AddFirstEmpty(pkHit);
        bFound = true;
        // A sorted first-hit pick goes on through the remaining triangles, because KeepNearest
        // needs every candidate.
        if (m_ePickMode == FIRST_HIT && m_eSortMode == UNSORTED) return true;
    }
    return bFound;
}
