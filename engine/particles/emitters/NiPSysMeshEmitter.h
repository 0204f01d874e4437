#pragma once
// Emits from meshes of the scene: at a random vertex, at the centre of or a random point on
// a random edge, or at the centre of or a random point on a random triangle of one of its
// meshes, picked at random. Velocities follow the mesh's normals, point in a random
// direction or follow a fixed axis. Skinned meshes are sampled in their current pose: the
// chosen vertices are blended on the spot from a skin partition, which each mesh's sampler
// takes from the skin instance or builds on first use.
//
// A placement that finds nothing usable (no mesh, no positions, no triangles, no partition)
// leaves the slot's old position and the velocity EmitBatch gave.
//
// Draws, in order, after EmitBatch's own: the mesh, then the routine's (partition,
// triangle or vertex, the edge as a draw mod 3, the surface point), then the velocity
// type's (random: x, y, z, speed; direction: speed).
//
// File form after the emitter's fields: mesh count u32, that many mesh links, initial
// velocity type u32, emission type u32, emission axis 3 x f32.

#include "engine/core/containers/NiTArray.h"
#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/object/NiRefObject.h"
#include "engine/core/skin/NiSkinPartition.h"
#include "engine/particles/emitters/NiPSysEmitter.h"

#include <cstdint>

class NiSkinInstance;
class NiTriBasedGeomData;

class NiPSysMeshEmitter : public NiPSysEmitter {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    enum InitVelocityType : std::uint32_t {
        NI_VELOCITY_USE_NORMALS = 0,
        NI_VELOCITY_USE_RANDOM = 1,
        NI_VELOCITY_USE_DIRECTION = 2,
    };
    enum MeshEmissionType : std::uint32_t {
        NI_EMIT_FROM_VERTICES = 0,
        NI_EMIT_FROM_FACE_CENTER = 1,
        NI_EMIT_FROM_EDGE_CENTER = 2,
        NI_EMIT_FROM_FACE_SURFACE = 3,
        NI_EMIT_FROM_EDGE_SURFACE = 4,
    };

    // The skin partition one emitter mesh is sampled through.
    class NiSkinnedEmitterData : public NiRefObject {
    public:
        NiSkinPartition* GetPartition() const { return m_spPartition; }
        void SetPartition(NiSkinPartition* pkPartition);

        // Takes the mesh's skin instance's partition; without one, builds a partition of
        // at most max(bone count, 4) bones and 4 weights per vertex that only this sampler
        // holds. False, with no partition, for a mesh that is not a skinned triangle mesh
        // or whose skin cannot be partitioned.
        bool Initialize(const NiGeometry& kMesh);

    private:
        NiPointer<NiSkinPartition> m_spPartition;
    };

    // Labels of the two types; "UNKNOWN!!!" for any other value.
    static const char* GetVelocityTypeName(std::uint32_t uiType);
    static const char* GetEmissionTypeName(std::uint32_t uiType);

    NiPSysMeshEmitter();
    NiPSysMeshEmitter(const char* pcName, std::uint32_t uiOrder);
    ~NiPSysMeshEmitter() override;

    // Null is ignored. The mesh takes the first hole of the list, or goes at its end, with
    // a sampler at the same index; its data keeps positions, normals, indices and bone
    // data in memory once the renderer has taken them (keep flags 0x33).
    void AddEmitterMesh(NiGeometry* pkMesh);
    // The same, taking over the caller's reference.
    void AddEmitterMesh(NiPointer<NiGeometry>&& spMesh);
    // Entries up to the count may be null.
    std::uint32_t GetEmitterMeshCount() const { return m_kMeshes.GetSize(); }
    NiGeometry* GetEmitterMesh(std::uint32_t uiIndex) const {
        return uiIndex < m_kMeshes.GetSize() ? m_kMeshes.ElementAt(uiIndex).Get() : nullptr;
    }
    NiSkinnedEmitterData* GetSkinSampler(std::uint32_t uiIndex) const {
        return uiIndex < m_kSamplers.GetSize() ? m_kSamplers.ElementAt(uiIndex).Get() : nullptr;
    }

    std::uint32_t GetInitVelocityType() const { return m_eInitVelocityType; }
    void SetInitVelocityType(std::uint32_t uiType) { m_eInitVelocityType = uiType; }
    std::uint32_t GetEmissionType() const { return m_eEmissionType; }
    void SetEmissionType(std::uint32_t uiType) { m_eEmissionType = uiType; }
    const NiVec3& GetEmissionAxis() const { return m_kEmissionAxis; }
    void SetEmissionAxis(const NiVec3& kAxis) { m_kEmissionAxis = kAxis; }

    void PlaceNewParticle(NiVec3& rkPosition, NiParticleInfo& rkInfo) override;
    // The renderer forgets what it keeps for the emitter meshes.
    void ReleaseRendererData(NiRenderer* pkRenderer) override;

    // The mesh's partition vertex uiVertex blended into the bones' current pose, in the
    // mesh's space; the normal only when the mesh data has normals (zero otherwise). False
    // for a vertex, bone or weight the skin does not hold.
    static bool ComputeSkinnedVertex(const NiGeometry& kMesh, const NiSkinInstance& kSkin,
                                     const NiSkinPartition& kPartition, std::uint32_t uiPartition,
                                     std::uint32_t uiVertex, NiVec3& rkPosition, NiVec3& rkNormal);

    // --- NiObject -------------------------------------------------------------------------

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    // Linked meshes are added in file order; a null link is skipped, a link to something
    // that is not geometry damages the load.
    void ResolveLinks(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // The emitter parts, equal mesh counts, each pair of meshes equal or both null, the
    // types and the axis.
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    // Adds the source's meshes to the copy, each replaced by its own copy when it was
    // copied in the same operation.
    void FinishClone(NiCloneContext& kContext) override;
    // Meshes linked before their data or skin instance was: their keep flags and samplers
    // are brought up to date once every link is in place.
    void CompleteLoad(NiObjectStream& kStream) override;

private:
    // A point of a mesh in the mesh's space, with the normal there when the data has one.
    struct Sample {
        NiVec3 kPosition;
        NiVec3 kNormal;
        bool bNormal = false;
    };

    void FillClone(NiPSysMeshEmitter* pkClone, NiCloneContext& kContext);

    // trunc(U x count), kept below the count (U may be exactly 1).
    static std::uint32_t DrawIndex(std::uint32_t uiCount);
    // trunc((count - 1) x U), which reaches the last vertex only at U = 1; 0 for no
    // vertices (the draw is still made).
    static std::uint32_t DrawVertex(std::uint32_t uiCount);
    // Triangle of a random index, passing over degenerate ones (two equal corners) to the
    // next, after the last to the first, up to six fetches; the sixth is used whatever it
    // is. False for data without triangles or with indices past its vertices.
    static bool ChooseTriangle(const NiTriBasedGeomData& kData, std::uint16_t ausIndices[3]);

    bool PlaceOnVertex(const NiGeometry& kMesh, NiVec3& rkPosition, NiVec3& rkVelocity) const;
    bool PlaceOnFace(const NiGeometry& kMesh, NiVec3& rkPosition, NiVec3& rkVelocity) const;
    bool PlaceOnEdge(const NiGeometry& kMesh, NiVec3& rkPosition, NiVec3& rkVelocity) const;
    bool PlaceOnSkinnedMesh(const NiGeometry& kMesh, const NiSkinInstance& kSkin, const NiSkinPartition& kPartition,
                            NiVec3& rkPosition, NiVec3& rkVelocity) const;
    // The positions, and normals when the data has them, of uiCount vertices of data that
    // has positions; every index must be below the vertex count.
    static void SampleVertices(const NiGeometryData& kData, const std::uint16_t* pusVertices, std::uint32_t uiCount,
                               Sample* pkSamples);
    // Blends the samples into the point the emission type asks for: the centre, or a
    // surface point drawn on the triangle (three samples) or the edge (two).
    void Combine(const Sample* pkSamples, std::uint32_t uiCount, NiVec3& rkPosition, NiVec3& rkVelocity) const;
    // The speed varied by half its variation on either side; one draw.
    float DrawSpeed() const;
    // Moves the point and velocity from the mesh's space into the system's and gives the
    // velocity its type.
    void FinishPlacement(const NiGeometry& kMesh, NiVec3& rkPosition, NiVec3& rkVelocity) const;

    // (initial capacity, grow step)
    NiTCountedArray<NiGeometry> m_kMeshes{1, 2};
    NiTCountedArray<NiSkinnedEmitterData> m_kSamplers{0, 1};
    std::uint32_t m_eInitVelocityType = NI_VELOCITY_USE_NORMALS;
    std::uint32_t m_eEmissionType = NI_EMIT_FROM_VERTICES;
    NiVec3 m_kEmissionAxis{1.0f, 0.0f, 0.0f};
};
