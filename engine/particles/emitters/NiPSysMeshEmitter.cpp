/*
 * Emits particles from the vertices, edges or faces of other meshes, skinned ones included.
 * PlaceNewParticle picks a mesh, a placement method finds a point and velocity in that mesh's own
 * space, and FinishPlacement moves both into the system's space. Skinned meshes go through a skin
 * partition, whose vertices are blended on demand by ComputeSkinnedVertex. The mesh array and the
 * sampler array run in parallel: a mesh and its partition holder share one index, and
 * AddEmitterMesh keeps them in step for loading and cloning alike.
 */
#include "engine/particles/emitters/NiPSysMeshEmitter.h"

#include "core/random/RandomNumber.h"
#include "engine/core/geometry/NiLines.h"
#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/geometry/NiTriBasedGeom.h"
#include "engine/core/geometry/NiTriBasedGeomData.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/skin/NiSkinData.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/stream/NiStreamLinkOf.h"

#include <algorithm>
#include <utility>

NI_IMPLEMENT_TYPE(NiPSysMeshEmitter, NiPSysEmitter);
NI_IMPLEMENT_CREATE_OBJECT(NiPSysMeshEmitter);

namespace {

// Keep flags the emitter needs: positions, normals, indices and bone data.
constexpr std::uint8_t kKeepFlags = NiGeometryData::KEEP_XYZ | NiGeometryData::KEEP_NORM |
                                    NiGeometryData::KEEP_INDICES | NiGeometryData::KEEP_BONEDATA;
// A centre is the samples' sum times the share of one: for a triangle, the float nearest
// a third.
constexpr float kThird = 0.33333334f;
// A triangle is fetched at most this often while passing over degenerate ones.
constexpr int kTriangleFetches = 6;
// A partition the emitter builds itself: at least this many bones and at most a byte's
// worth, this many weights per vertex, and no identity palette indices.
constexpr std::uint32_t kMinPartitionBones = 4;
// The bone limit is passed to BuildPartitions as a byte, hence the cap.
constexpr std::uint32_t kMaxPartitionBones = 255;
constexpr std::uint8_t kPartitionWeightsPerVertex = 4;
constexpr bool kPartitionIdentityIndices = false;

// This and EmitsFromEdges both answer false for the vertex type and for an unknown value, so
// either of those ends up emitting from vertices.
bool EmitsFromFaces(std::uint32_t uiType) {
    return uiType == NiPSysMeshEmitter::NI_EMIT_FROM_FACE_CENTER || uiType == NiPSysMeshEmitter::NI_EMIT_FROM_FACE_SURFACE;
}

bool EmitsFromEdges(std::uint32_t uiType) {
    return uiType == NiPSysMeshEmitter::NI_EMIT_FROM_EDGE_CENTER || uiType == NiPSysMeshEmitter::NI_EMIT_FROM_EDGE_SURFACE;
}

// Triangle uiTriangle of a partition's index list; false when the list does not hold it.
// Strips are read as one index run: triangle t starts at entry t.
bool PartitionTriangle(const NiSkinPartition::Partition& kPart, std::uint32_t uiTriangle,
                       std::uint16_t ausTriangle[3]) {
    // Triangle 2 starts at entry 6 of a plain list but at entry 2 of a strip. Three entries are
    // read from there, so the third one must still lie inside the list.
    const std::uint32_t uiFirst = kPart.m_usStrips ? uiTriangle : 3 * uiTriangle;
    if (!kPart.m_pusTriList || uiFirst + 2 >= kPart.GetEntryCount()) return false;
    std::copy_n(kPart.m_pusTriList + uiFirst, 3, ausTriangle);
    return true;
}

// The flags are added to those already set, so data kept for another user stays kept.
void MarkKeepFlags(NiGeometry& kMesh) {
    if (NiGeometryData* pkData = kMesh.GetModelData()) {
        pkData->SetKeepFlags(static_cast<std::uint8_t>(pkData->GetKeepFlags() | kKeepFlags));
    }
}

// Null for a mesh without a skin and for a skin without a partition; in the second case Initialize
// can build one later.
NiSkinPartition* SkinPartitionOf(const NiGeometry& kMesh) {
    const auto* pkSkin = NiDynamicCast<NiSkinInstance>(kMesh.GetSkinInstance());
    return pkSkin ? pkSkin->GetSkinPartition() : nullptr;
}

// The edge a draw mod 3 picks of a triangle: (0, 1), (1, 2) or (0, 2).
void ChooseEdge(const std::uint16_t ausTriangle[3], std::uint16_t ausEdge[2]) {
    // One draw settles the edge; the default case is remainder 2.
    switch (RandomNumber() % 3) {
        case 0:
            ausEdge[0] = ausTriangle[0];
            ausEdge[1] = ausTriangle[1];
            break;
        case 1:
            ausEdge[0] = ausTriangle[1];
            ausEdge[1] = ausTriangle[2];
            break;
        default:
            ausEdge[0] = ausTriangle[0];
            ausEdge[1] = ausTriangle[2];
            break;
    }
}

}  // namespace

// --- Draws ---------------------------------------------------------------------------------

std::uint32_t NiPSysMeshEmitter::DrawIndex(std::uint32_t uiCount) {
    // A draw of exactly 1 would give the count itself, so it is pulled back: of 4 entries, 0.5
    // picks index 2 and 1.0 picks 3 instead of 4. A count of 0 returns 0 after using up a draw, so
    // callers must test the count before indexing.
    const auto uiIndex = static_cast<std::uint32_t>(DrawUnit() * static_cast<float>(uiCount));
    return uiIndex >= uiCount && uiCount > 0 ? uiCount - 1 : uiIndex;
}

std::uint32_t NiPSysMeshEmitter::DrawVertex(std::uint32_t uiCount) {
    // Drawn before the test so that an empty mesh uses up a random number too. Scaling by count -
    // 1 needs no clamp: of 5 vertices, 0.5 gives index 2 and 1.0 gives index 4.
    const float fUnit = DrawUnit();
    if (uiCount == 0) return 0;
    return static_cast<std::uint32_t>(static_cast<float>(uiCount - 1) * fUnit);
}

// Starts at a random triangle and steps forward past degenerate ones, returning the vertex indices
// of the one it stops at. False means no triangle, a failed fetch or an index beyond the vertex
// count.
bool NiPSysMeshEmitter::ChooseTriangle(const NiTriBasedGeomData& kData, std::uint16_t ausIndices[3]) {
    const std::uint16_t usTriangles = kData.GetTriangleCount();
    // Drawn before the empty test, which must still come ahead of the modulo below.
    std::uint32_t uiTriangle = DrawIndex(usTriangles);
    if (usTriangles == 0) return false;
    for (int iFetch = 0; iFetch < kTriangleFetches; ++iFetch) {
        if (!kData.GetTriangleIndices(static_cast<std::uint16_t>(uiTriangle), ausIndices[0], ausIndices[1],
                                      ausIndices[2])) {
            return false;
        }
        // Two equal indices make a triangle without area, as strips use to join their runs. The
        // next one is tried, wrapping at the end: of 10 triangles, 9 is followed by 0. After the
        // last fetch the loop ends with whatever it read.
        if (ausIndices[0] != ausIndices[1] && ausIndices[1] != ausIndices[2] && ausIndices[0] != ausIndices[2]) break;
        uiTriangle = (uiTriangle + 1) % usTriangles;
    }
    // SampleVertices indexes the vertex arrays unchecked, so the range is settled here.
    const std::uint16_t usVertices = kData.GetVertexCount();
    return ausIndices[0] < usVertices && ausIndices[1] < usVertices && ausIndices[2] < usVertices;
}

// --- Sampler --------------------------------------------------------------------------------

void NiPSysMeshEmitter::NiSkinnedEmitterData::SetPartition(NiSkinPartition* pkPartition) {
    // May be null, which marks the sampler as still to be set up by Initialize.
    m_spPartition = pkPartition;
}

// Takes the skin's own partition when it has one and otherwise builds a private one from the skin
// data. On failure the sampler keeps no partition, so PlaceNewParticle tries again for the next
// particle that lands on this mesh.
bool NiPSysMeshEmitter::NiSkinnedEmitterData::Initialize(const NiGeometry& kMesh) {
    const auto* pkSkin = NiDynamicCast<NiSkinInstance>(kMesh.GetSkinInstance());
    if (!pkSkin || !NiIsKindOf(NiTriBasedGeom::ms_kTypeObject, &kMesh)) return false;
    if (NiSkinPartition* pkPartition = pkSkin->GetSkinPartition()) {
        m_spPartition = pkPartition;
        return true;
    }
    const NiSkinData* pkSkinData = pkSkin->GetSkinData();
    const auto* pkData = NiDynamicCast<NiTriBasedGeomData>(kMesh.GetModelData());
    if (!pkSkinData || !pkData) return false;
    // The whole skin fits one partition.
    const std::uint32_t uiBones =
        std::clamp<std::uint32_t>(pkSkinData->GetBoneCount(), kMinPartitionBones, kMaxPartitionBones);
    // A skin of 2 bones asks for 4 and one of 300 asks for 255. The new partition is held by a
    // smart pointer, so it is released if the build fails.
    NiPointer<NiSkinPartition> spPartition = new NiSkinPartition();
    if (!spPartition->BuildPartitions(pkData, pkSkinData, static_cast<std::uint8_t>(uiBones),
                                      kPartitionWeightsPerVertex, kPartitionIdentityIndices)) {
        return false;
    }
    m_spPartition = spPartition;
    return true;
}

// --- Emitter ------------------------------------------------------------------------------

NiPSysMeshEmitter::NiPSysMeshEmitter() = default;

NiPSysMeshEmitter::NiPSysMeshEmitter(const char* pcName, std::uint32_t uiOrder) : NiPSysEmitter(pcName, uiOrder) {}

NiPSysMeshEmitter::~NiPSysMeshEmitter() = default;

const char* NiPSysMeshEmitter::GetVelocityTypeName(std::uint32_t uiType) {
    // The type is read from the file as a plain value, so one outside the enumeration has to get a
    // name too.
    switch (uiType) {
        case NI_VELOCITY_USE_NORMALS: return "NI_VELOCITY_USE_NORMALS";
        case NI_VELOCITY_USE_RANDOM: return "NI_VELOCITY_USE_RANDOM";
        case NI_VELOCITY_USE_DIRECTION: return "NI_VELOCITY_USE_DIRECTION";
        default: return "UNKNOWN!!!";
    }
}

const char* NiPSysMeshEmitter::GetEmissionTypeName(std::uint32_t uiType) {
    switch (uiType) {
        case NI_EMIT_FROM_VERTICES: return "NI_EMIT_FROM_VERTICES";
        case NI_EMIT_FROM_FACE_CENTER: return "NI_EMIT_FROM_FACE_CENTER";
        case NI_EMIT_FROM_EDGE_CENTER: return "NI_EMIT_FROM_EDGE_CENTER";
        case NI_EMIT_FROM_FACE_SURFACE: return "NI_EMIT_FROM_FACE_SURFACE";
        case NI_EMIT_FROM_EDGE_SURFACE: return "NI_EMIT_FROM_EDGE_SURFACE";
        default: return "UNKNOWN!!!";
    }
}

void NiPSysMeshEmitter::AddEmitterMesh(NiGeometry* pkMesh) {
    AddEmitterMesh(NiPointer<NiGeometry>(pkMesh));
}

void NiPSysMeshEmitter::AddEmitterMesh(NiPointer<NiGeometry>&& spMesh) {
    // The raw pointer is taken before the move, after which spMesh can no longer be relied on.
    NiGeometry* pkMesh = spMesh;
    if (!pkMesh) return;
    const std::uint32_t uiIndex = m_kMeshes.AddFirstEmpty(std::move(spMesh));
    if (uiIndex == NiTCountedArray<NiGeometry>::INVALID_INDEX) return;
    // The sampler starts with the skin's partition if there is one. It must sit at the mesh's
    // index, since PlaceNewParticle looks both up with the same number.
    NiPointer<NiSkinnedEmitterData> spSampler = new NiSkinnedEmitterData();
    spSampler->SetPartition(SkinPartitionOf(*pkMesh));
    // The sampler array does not grow with the mesh array, so room for this index is made before
    // SetAt.
    if (uiIndex >= m_kSamplers.GetCapacity()) m_kSamplers.SetCapacity(uiIndex + m_kSamplers.GetGrowStep());
    m_kSamplers.SetAt(uiIndex, spSampler);
    MarkKeepFlags(*pkMesh);
}

// Passes the release on to the emitter meshes, stepping over empty slots.
void NiPSysMeshEmitter::ReleaseRendererData(NiRenderer* pkRenderer) {
    for (std::uint32_t i = 0; i < m_kMeshes.GetSize(); ++i) {
        if (NiGeometry* pkMesh = m_kMeshes.ElementAt(i)) pkMesh->ReleaseRendererData(pkRenderer);
    }
}

void NiPSysMeshEmitter::PlaceNewParticle(NiVec3& rkPosition, NiParticleInfo& rkInfo) {
    const std::uint32_t uiMeshes = m_kMeshes.GetSize();
    if (uiMeshes == 0) return;
    // One draw picks the mesh, so each counts alike whatever its size or triangle count.
    const std::uint32_t uiIndex = DrawIndex(uiMeshes);
    const NiGeometry* pkMesh = GetEmitterMesh(uiIndex);
    if (!pkMesh) return;

    // Placement works on copies, so a failed attempt leaves the particle's position and the
    // velocity from EmitBatch as they were.
    NiVec3 kPosition = rkPosition;
    NiVec3 kVelocity = rkInfo.m_kVelocity;
    bool bPlaced = false;
    if (const auto* pkSkin = NiDynamicCast<NiSkinInstance>(pkMesh->GetSkinInstance())) {
        NiSkinnedEmitterData* pkSampler = GetSkinSampler(uiIndex);
        // A partition that the skin lacks is built when the first particle needs it, then reused.
        if (pkSampler && !pkSampler->GetPartition()) pkSampler->Initialize(*pkMesh);
        const NiSkinPartition* pkPartition = pkSampler ? pkSampler->GetPartition() : nullptr;
        // A skinned mesh that cannot be sampled places nothing; there is no fallback to its
        // unblended vertices.
        bPlaced = pkPartition && NiIsKindOf(NiTriBasedGeom::ms_kTypeObject, pkMesh) &&
                  PlaceOnSkinnedMesh(*pkMesh, *pkSkin, *pkPartition, kPosition, kVelocity);
    } else if (EmitsFromFaces(m_eEmissionType)) {
        bPlaced = PlaceOnFace(*pkMesh, kPosition, kVelocity);
    } else if (EmitsFromEdges(m_eEmissionType)) {
        bPlaced = PlaceOnEdge(*pkMesh, kPosition, kVelocity);
    } else {
        bPlaced = PlaceOnVertex(*pkMesh, kPosition, kVelocity);
    }
    if (!bPlaced) return;
    // The placement methods, the skinned one included, all answer in the mesh's own space, so one
    // conversion serves them all.
    FinishPlacement(*pkMesh, kPosition, kVelocity);
    rkPosition = kPosition;
    rkInfo.m_kVelocity = kVelocity;
}

bool NiPSysMeshEmitter::PlaceOnVertex(const NiGeometry& kMesh, NiVec3& rkPosition, NiVec3& rkVelocity) const {
    const NiGeometryData* pkData = kMesh.GetModelData();
    const std::uint32_t uiVertex = DrawVertex(pkData ? pkData->GetVertexCount() : 0);
    if (!pkData || pkData->GetVertexCount() == 0 || !pkData->GetVertices()) return false;
    rkPosition = pkData->GetVertices()[uiVertex];
    if (m_eInitVelocityType == NI_VELOCITY_USE_NORMALS && pkData->GetNormals()) {
        // The normal gives the direction and the old velocity the speed: a velocity of length 3
        // and a normal of (0, 0, 1) give (0, 0, 3). Without normals the velocity is kept.
        rkVelocity = pkData->GetNormals()[uiVertex] * rkVelocity.Length();
    }
    return true;
}

bool NiPSysMeshEmitter::PlaceOnFace(const NiGeometry& kMesh, NiVec3& rkPosition, NiVec3& rkVelocity) const {
    // Lines have no faces, so an edge stands in. For them the face surface type gives the edge's
    // midpoint, because Combine spreads points along an edge for the edge surface type alone.
    if (NiIsKindOf(NiLines::ms_kTypeObject, &kMesh)) return PlaceOnEdge(kMesh, rkPosition, rkVelocity);
    if (!NiIsKindOf(NiTriBasedGeom::ms_kTypeObject, &kMesh)) return false;
    const auto* pkData = NiDynamicCast<NiTriBasedGeomData>(kMesh.GetModelData());
    std::uint16_t ausTriangle[3];
    // ChooseTriangle has checked the indices against the vertex count, but the vertex array itself
    // may be absent.
    if (!pkData || !ChooseTriangle(*pkData, ausTriangle) || !pkData->GetVertices()) return false;
    Sample akSamples[3];
    SampleVertices(*pkData, ausTriangle, 3, akSamples);
    Combine(akSamples, 3, rkPosition, rkVelocity);
    return true;
}

bool NiPSysMeshEmitter::PlaceOnEdge(const NiGeometry& kMesh, NiVec3& rkPosition, NiVec3& rkVelocity) const {
    std::uint16_t ausEdge[2];
    const NiGeometryData* pkData = kMesh.GetModelData();
    if (NiIsKindOf(NiTriBasedGeom::ms_kTypeObject, &kMesh)) {
        const auto* pkTriData = NiDynamicCast<NiTriBasedGeomData>(pkData);
        std::uint16_t ausTriangle[3];
        if (!pkTriData || !ChooseTriangle(*pkTriData, ausTriangle)) return false;
        // The edge is picked from a random triangle, so an edge shared by two triangles can be
        // reached through either.
        ChooseEdge(ausTriangle, ausEdge);
    } else if (NiIsKindOf(NiLines::ms_kTypeObject, &kMesh)) {
        // Consecutive vertices form the edges: edge v joins v and v + 1.
        const std::uint32_t uiVertices = pkData ? pkData->GetVertexCount() : 0;
        // The last vertex starts no edge: with 5 vertices a draw of 1.0 gives 4, which is moved
        // back to 3 for the edge 3 to 4. The test for fewer than two vertices must precede the
        // subtraction, which would otherwise wrap.
        std::uint32_t uiEdge = DrawVertex(uiVertices);
        if (uiVertices < 2) return false;
        if (uiEdge >= uiVertices - 1) uiEdge = uiVertices - 2;
        ausEdge[0] = static_cast<std::uint16_t>(uiEdge);
        ausEdge[1] = static_cast<std::uint16_t>(uiEdge + 1);
    } else {
        return false;
    }
    // The data is not null here: a missing one has failed the cast above or counted as zero
    // vertices.
    if (!pkData->GetVertices()) return false;
    Sample akSamples[2];
    SampleVertices(*pkData, ausEdge, 2, akSamples);
    Combine(akSamples, 2, rkPosition, rkVelocity);
    return true;
}

// Picks a partition, then a triangle, edge or vertex inside it, and blends just the vertices it
// needs. The indices are local to the partition; ComputeSkinnedVertex maps them to the mesh's
// vertices.
bool NiPSysMeshEmitter::PlaceOnSkinnedMesh(const NiGeometry& kMesh, const NiSkinInstance& kSkin,
                                           const NiSkinPartition& kPartition, NiVec3& rkPosition,
                                           NiVec3& rkVelocity) const {
    const std::uint32_t uiPartitions = kPartition.GetPartitionCount();
    const std::uint32_t uiPartition = DrawIndex(uiPartitions);
    if (uiPartitions == 0 || !kPartition.GetPartitions()) return false;
    const NiSkinPartition::Partition& kPart = kPartition.GetPartitions()[uiPartition];

    const bool bEdge = EmitsFromEdges(m_eEmissionType);
    // A partition without triangles still has vertices to emit from.
    if ((bEdge || EmitsFromFaces(m_eEmissionType)) && kPart.m_usTriangles > 0) {
        std::uint16_t ausTriangle[3];
        if (!PartitionTriangle(kPart, DrawIndex(kPart.m_usTriangles), ausTriangle)) return false;
        std::uint32_t uiCount = 3;
        if (bEdge) {
            std::uint16_t ausEdge[2];
            ChooseEdge(ausTriangle, ausEdge);
            // The edge's ends move to the front so that the loop below serves both edges and
            // triangles.
            ausTriangle[0] = ausEdge[0];
            ausTriangle[1] = ausEdge[1];
            uiCount = 2;
        }
        Sample akSamples[3];
        for (std::uint32_t i = 0; i < uiCount; ++i) {
            if (!ComputeSkinnedVertex(kMesh, kSkin, kPartition, uiPartition, ausTriangle[i], akSamples[i].kPosition,
                                      akSamples[i].kNormal)) {
                return false;
            }
            // The model data can be used without a test, since ComputeSkinnedVertex fails when it
            // is missing.
            akSamples[i].bNormal = kMesh.GetModelData()->GetNormals() != nullptr;
        }
        Combine(akSamples, uiCount, rkPosition, rkVelocity);
        return true;
    }

    // Reached for the vertex type and for a partition that has no triangles.
    const std::uint32_t uiVertex = DrawVertex(kPart.m_usVertices);
    if (kPart.m_usVertices == 0) return false;
    NiVec3 kNormal;
    if (!ComputeSkinnedVertex(kMesh, kSkin, kPartition, uiPartition, uiVertex, rkPosition, kNormal)) return false;
    if (m_eInitVelocityType == NI_VELOCITY_USE_NORMALS && kMesh.GetModelData()->GetNormals()) {
        rkVelocity = kNormal * rkVelocity.Length();
    }
    return true;
}

// The indices must already be in range and the positions present. Without normals bNormal is
// false, and Combine then leaves the velocity alone.
void NiPSysMeshEmitter::SampleVertices(const NiGeometryData& kData, const std::uint16_t* pusVertices,
                                       std::uint32_t uiCount, Sample* pkSamples) {
    const NiVec3* pkPositions = kData.GetVertices();
    const NiVec3* pkNormals = kData.GetNormals();
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        pkSamples[i].kPosition = pkPositions[pusVertices[i]];
        pkSamples[i].bNormal = pkNormals != nullptr;
        if (pkNormals) pkSamples[i].kNormal = pkNormals[pusVertices[i]];
    }
}

// Turns two samples (an edge) or three (a triangle) into one point and, when normals drive the
// velocity, one direction. The centre is written first and replaced only for the matching surface
// type.
void NiPSysMeshEmitter::Combine(const Sample* pkSamples, std::uint32_t uiCount, NiVec3& rkPosition,
                                NiVec3& rkVelocity) const {
    const bool bTriangle = uiCount == 3;
    const float fShare = bTriangle ? kThird : 0.5f;
    NiVec3 kSum = pkSamples[0].kPosition + pkSamples[1].kPosition;
    if (bTriangle) kSum += pkSamples[2].kPosition;
    rkPosition = kSum * fShare;

    // The first sample answers for the rest, as they come from the same mesh.
    if (m_eInitVelocityType == NI_VELOCITY_USE_NORMALS && pkSamples[0].bNormal) {
        NiVec3 kNormal = pkSamples[0].kNormal + pkSamples[1].kNormal;
        if (bTriangle) kNormal += pkSamples[2].kNormal;
        kNormal = kNormal * fShare;
        // An average of differing unit normals is shorter than 1, so it is brought back to unit
        // length before it takes on the speed.
        kNormal.UnitizeFast();
        rkVelocity = kNormal * rkVelocity.Length();
    }

    const NiVec3& kP0 = pkSamples[0].kPosition;
    if (bTriangle && m_eEmissionType == NI_EMIT_FROM_FACE_SURFACE) {
        const float fA = DrawUnit();
        // The second draw is scaled by what the first left over, so the two shares never exceed 1
        // and the point stays inside the triangle. Draws of 0.25 and 0.5 give shares of 0.25 and
        // 0.375, leaving 0.375 for the first corner.
        const float fB = DrawUnit() * (1.0f - fA);
        rkPosition = kP0 + (pkSamples[1].kPosition - kP0) * fA + (pkSamples[2].kPosition - kP0) * fB;
    } else if (!bTriangle && m_eEmissionType == NI_EMIT_FROM_EDGE_SURFACE) {
        const float fU = DrawUnit();
        rkPosition = kP0 + (pkSamples[1].kPosition - kP0) * fU;
    }
}

// The same spread as in EmitBatch: a speed of 10 with a variation of 4 runs from 8 to 12.
float NiPSysMeshEmitter::DrawSpeed() const {
    return m_fSpeed + (DrawUnit() - 0.5f) * m_fSpeedVar;
}

// Converts the point and settles the velocity by type. The random and direction types build a new
// velocity with a speed of its own, dropping the speed and angles that EmitBatch drew.
void NiPSysMeshEmitter::FinishPlacement(const NiGeometry& kMesh, NiVec3& rkPosition, NiVec3& rkVelocity) const {
    const NiXform kToSystem = ObjectTransform(kMesh);
    rkPosition = kToSystem.Apply(rkPosition);
    switch (m_eInitVelocityType) {
        // The length already holds the speed, so a rotation is enough.
        case NI_VELOCITY_USE_NORMALS: rkVelocity = kToSystem.m_kRotate.MulVec(rkVelocity); break;
        case NI_VELOCITY_USE_RANDOM: {
            const float fX = 2.0f * DrawUnit() - 1.0f;
            const float fY = 2.0f * DrawUnit() - 1.0f;
            const float fZ = 2.0f * DrawUnit() - 1.0f;
            NiVec3 kDirection(fX, fY, fZ);
            // The draws give a point in a cube from -1 to 1; normalising leaves the direction, so
            // the speed comes from DrawSpeed alone.
            Vector3Normalise(kDirection);
            rkVelocity = kDirection * DrawSpeed();
            break;
        }
        case NI_VELOCITY_USE_DIRECTION: {
            // The emission axis is given in the mesh's frame and therefore turns with the mesh.
            NiVec3 kDirection = kToSystem.m_kRotate.MulVec(m_kEmissionAxis);
            const float fSpeed = DrawSpeed();
            Vector3Normalise(kDirection);
            rkVelocity = kDirection * fSpeed;
            break;
        }
        default: break;
    }
}

// Blends one partition vertex by its bones' current poses and returns it in the mesh's skin space.
// The outputs are written only on success, and an index outside the partition, mesh or bone list
// ends in false.
bool NiPSysMeshEmitter::ComputeSkinnedVertex(const NiGeometry& kMesh, const NiSkinInstance& kSkin,
                                             const NiSkinPartition& kPartition, std::uint32_t uiPartition,
                                             std::uint32_t uiVertex, NiVec3& rkPosition, NiVec3& rkNormal) {
    const NiSkinData* pkSkinData = kSkin.GetSkinData();
    const NiGeometryData* pkData = kMesh.GetModelData();
    if (!pkSkinData || !pkData || !pkData->GetVertices() || uiPartition >= kPartition.GetPartitionCount()) return false;
    const NiSkinPartition::Partition& kPart = kPartition.GetPartitions()[uiPartition];
    if (uiVertex >= kPart.m_usVertices || !kPart.m_pusVertexMap || !kPart.m_pfWeights || !kPart.m_pusBones) {
        return false;
    }
    // The partition numbers its vertices itself; the map leads to the mesh's vertex, which holds
    // the bind position and normal.
    const std::uint16_t usMeshVertex = kPart.m_pusVertexMap[uiVertex];
    if (usMeshVertex >= pkData->GetVertexCount()) return false;
    const NiVec3& kBindPosition = pkData->GetVertices()[usMeshVertex];
    const NiVec3* pkBindNormal = pkData->GetNormals() ? &pkData->GetNormals()[usMeshVertex] : nullptr;

    const NiAVObject* pkRoot = kSkin.GetRootParent();
    // Takes world space back to skin space through the root parent; without a root parent its part
    // is the identity.
    const NiXform kToSkin = NiXform::Compose(pkSkinData->GetRootParentToSkin(),
                                             pkRoot ? pkRoot->GetWorldTransform().Invert() : NiXform());
    const NiSkinData::BoneData* pkBones = pkSkinData->GetBoneData();
    NiVec3 kPosition = NiVec3::ZERO;
    NiVec3 kNormal = NiVec3::ZERO;
    const std::uint32_t uiPerVertex = kPart.m_usBonesPerVertex;
    for (std::uint32_t s = 0; s < uiPerVertex; ++s) {
        // Weights and palette indices are stored bones-per-vertex to a vertex.
        const std::uint32_t uiSlot = uiPerVertex * uiVertex + s;
        // Without a palette the s-th weight belongs to the partition's s-th bone. Either way the
        // result indexes the partition's bone list, which in turn gives the skin's bone number.
        const std::uint32_t uiPalette = kPart.m_pucBonePalette ? kPart.m_pucBonePalette[uiSlot] : s;
        if (uiPalette >= kPart.m_usBones) return false;
        const std::uint16_t usBone = kPart.m_pusBones[uiPalette];
        if (usBone >= pkSkinData->GetBoneCount()) return false;
        const NiAVObject* pkBone = kSkin.GetBone(usBone);
        // A bone the instance was never given moves nothing, as in the skin's own blend.
        if (!pkBone) continue;
        // Applied from right to left: the bind vertex goes into the bone's space, then to the
        // world by the bone's current pose, then back into skin space.
        const NiXform kM =
            NiXform::Compose(NiXform::Compose(kToSkin, pkBone->GetWorldTransform()), pkBones[usBone].m_kSkinToBone);
        const float fWeight = kPart.m_pfWeights[uiSlot];
        kPosition += kM.Apply(kBindPosition) * fWeight;
        if (pkBindNormal) kNormal += kM.m_kRotate.MulVec(*pkBindNormal) * fWeight;
    }
    // Blending rotated normals shortens them, and the caller multiplies this one by a speed, so it
    // needs unit length.
    if (pkBindNormal) Vector3Normalise(kNormal);
    rkPosition = kPosition;
    rkNormal = kNormal;
    return true;
}

// --- Stream ---------------------------------------------------------------------------------

void NiPSysMeshEmitter::ReadFromStream(NiObjectStream& kStream) {
    NiPSysEmitter::ReadFromStream(kStream);
    // Only link ids are read here; ResolveLinks later takes the meshes in the same order.
    kStream.ReadLinkIdArray();
    kStream.ReadValue(m_eInitVelocityType);
    kStream.ReadValue(m_eEmissionType);
    kStream.ReadValue(m_kEmissionAxis.x);
    kStream.ReadValue(m_kEmissionAxis.y);
    kStream.ReadValue(m_kEmissionAxis.z);
}

void NiPSysMeshEmitter::ResolveLinks(NiObjectStream& kStream) {
    NiPSysEmitter::ResolveLinks(kStream);
    const std::uint32_t uiCount = kStream.NextLinkCount();
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        NiPointer<NiGeometry> spMesh;
        if (NiNextLinkedReferenceOf(kStream, spMesh, "NIF file links a mesh emitter to an object that is not geometry.")) {
            // Going through AddEmitterMesh gives the mesh its sampler and keep flags. A link that
            // yields no mesh adds no entry.
            AddEmitterMesh(std::move(spMesh));
        }
    }
}

// Repeats the part of AddEmitterMesh that depends on a mesh's data and skin, since these may not
// have been linked yet when the mesh was added. A partition already found is kept.
void NiPSysMeshEmitter::CompleteLoad(NiObjectStream& kStream) {
    NiPSysEmitter::CompleteLoad(kStream);
    for (std::uint32_t i = 0; i < m_kMeshes.GetSize(); ++i) {
        NiGeometry* pkMesh = GetEmitterMesh(i);
        if (!pkMesh) continue;
        MarkKeepFlags(*pkMesh);
        NiSkinnedEmitterData* pkSampler = GetSkinSampler(i);
        if (pkSampler && !pkSampler->GetPartition()) pkSampler->SetPartition(SkinPartitionOf(*pkMesh));
    }
}

void NiPSysMeshEmitter::WriteToStream(NiObjectStream& kStream) {
    NiPSysEmitter::WriteToStream(kStream);
    // The count covers empty slots as well, so a link is written for every index to match it.
    kStream.WriteValue(m_kMeshes.GetSize());
    for (std::uint32_t i = 0; i < m_kMeshes.GetSize(); ++i) kStream.WriteLink(GetEmitterMesh(i));
    kStream.WriteValue(m_eInitVelocityType);
    kStream.WriteValue(m_eEmissionType);
    kStream.WriteValue(m_kEmissionAxis.x);
    kStream.WriteValue(m_kEmissionAxis.y);
    kStream.WriteValue(m_kEmissionAxis.z);
}

// --- Equality, description, clone -----------------------------------------------------------

bool NiPSysMeshEmitter::EqualsObject(const NiObject* pkOther) const {
    if (!NiPSysEmitter::EqualsObject(pkOther)) return false;
    const auto* pkEmitter = static_cast<const NiPSysMeshEmitter*>(pkOther);
    // Meshes are compared slot by slot, so the same meshes in another order do not count as equal.
    if (m_kMeshes.GetSize() != pkEmitter->m_kMeshes.GetSize()) return false;
    for (std::uint32_t i = 0; i < m_kMeshes.GetSize(); ++i) {
        if (!NiEqualLinks(GetEmitterMesh(i), pkEmitter->GetEmitterMesh(i))) return false;
    }
    return m_eInitVelocityType == pkEmitter->m_eInitVelocityType && m_eEmissionType == pkEmitter->m_eEmissionType &&
           m_kEmissionAxis == pkEmitter->m_kEmissionAxis;
}

void NiPSysMeshEmitter::DescribeFields(NiDescription& kLines) const {
    NiPSysEmitter::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    for (std::uint32_t i = 0; i < m_kMeshes.GetSize(); ++i) {
        // An empty slot adds no line.
        if (const NiGeometry* pkMesh = GetEmitterMesh(i)) kLines.Add(NiDescribeString("Emitter Object", pkMesh->GetName()));
    }
    kLines.Add(NiDescribeString("m_eEmissionType", GetEmissionTypeName(m_eEmissionType)));
    kLines.Add(NiDescribeString("m_eInitVelocityType", GetVelocityTypeName(m_eInitVelocityType)));
    kLines.Add(NiDescribeFloat("m_kEmissionAxis.x", m_kEmissionAxis.x));
    kLines.Add(NiDescribeFloat("m_kEmissionAxis.y", m_kEmissionAxis.y));
    kLines.Add(NiDescribeFloat("m_kEmissionAxis.z", m_kEmissionAxis.z));
}

// Samplers are not copied; the clone gets its own as its meshes are added.
NiObject* NiPSysMeshEmitter::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiPSysMeshEmitter();
    FillClone(pkClone, kContext);
    return pkClone;
}

void NiPSysMeshEmitter::FillClone(NiPSysMeshEmitter* pkClone, NiCloneContext& kContext) {
    NiPSysEmitter::FillClone(pkClone, kContext);
    pkClone->m_eInitVelocityType = m_eInitVelocityType;
    pkClone->m_eEmissionType = m_eEmissionType;
    pkClone->m_kEmissionAxis = m_kEmissionAxis;
    // Only room is reserved here. The meshes are added in FinishClone, when the clones they may
    // map to can be looked up.
    pkClone->m_kMeshes.SetCapacity(m_kMeshes.GetSize());
}

void NiPSysMeshEmitter::FinishClone(NiCloneContext& kContext) {
    NiPSysEmitter::FinishClone(kContext);
    auto* pkClone = static_cast<NiPSysMeshEmitter*>(kContext.FindClone(this));
    // Nothing to fill in when this emitter was not cloned or stands for itself.
    if (!pkClone || pkClone == this) return;
    for (std::uint32_t i = 0; i < m_kMeshes.GetSize(); ++i) {
        NiGeometry* pkMesh = GetEmitterMesh(i);
        if (!pkMesh) continue;
        // A mesh cloned in the same operation is replaced by its clone; otherwise both emitters
        // share the original mesh.
        auto* pkMeshClone = NiDynamicCast<NiGeometry>(kContext.FindClone(pkMesh));
        pkClone->AddEmitterMesh(pkMeshClone ? pkMeshClone : pkMesh);
    }
}
