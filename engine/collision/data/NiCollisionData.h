#pragma once
// The collision record of one scene object: how the object takes part in collision tests
// (collision and propagation modes), its bounding volume in model space and a world copy
// kept in step with the object's world transform, its velocities and, for the modes that
// test triangles, a world-space copy of the mesh's vertices with an OBB tree over them.
//
// Stream form after the collision-object part: u32 propagation mode and u32 collision
// mode (files before 10.0.1.6 store one u32, the old collision type, which the upgrade
// translates), u8 has-volume, then the volume's record when that is not 0.

#include "engine/core/math/NiVec3.h"
#include "engine/core/scene/NiCollisionObject.h"

#include <cstdint>
#include <memory>

class NiCollisionVolume;
class NiOBBTree;
struct NiCollisionReport;

class NiCollisionData : public NiCollisionObject {
public:
    NI_DECLARE_TYPE

    enum CollisionMode : std::uint32_t { USE_OBB = 0, USE_TRI = 1, USE_ABV = 2, NOTEST = 3, USE_NIBOUND = 4 };
    enum PropagationMode : std::uint32_t {
        PROPAGATE_ON_SUCCESS = 0,
        PROPAGATE_ON_FAILURE = 1,
        PROPAGATE_ALWAYS = 2,
        PROPAGATE_NEVER = 3
    };

    // Called by the OBB tree queries for each contact found; its result steers them.
    using Callback = int (*)(NiCollisionReport& kReport);

    // The keep flags the triangle modes need of the geometry data.
    static constexpr std::uint8_t TRIANGLE_KEEP_FLAGS = 0x33;
    // Files from here on store both modes.
    static constexpr std::uint32_t BOTH_MODES_VERSION = 0x0A000106;  // 10.0.1.6
    // Files before this one had their geometry data marked when loaded.
    static constexpr std::uint32_t KEEP_MARK_VERSION = 0x0A000110;  // 10.0.1.16

    NiCollisionData();
    ~NiCollisionData() override;

    static NiObject* CreateForStream();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    // Owns the volume from now on (null clears both volumes); the world volume follows it.
    // The volume may be the record's own model or world volume.
    void SetModelABV(NiCollisionVolume* pkVolume);
    NiCollisionVolume* GetModelABV() const { return m_pkModelABV.get(); }
    NiCollisionVolume* GetWorldABV() const { return m_pkWorldABV.get(); }

    void SetCollisionMode(std::uint32_t eMode);
    std::uint32_t GetCollisionMode() const { return m_eCollisionMode; }
    void SetPropagationMode(std::uint32_t eMode) { m_ePropagationMode = eMode; }
    std::uint32_t GetPropagationMode() const { return m_ePropagationMode; }

    const NiVec3& GetLocalVelocity() const { return m_kLocalVelocity; }
    void SetLocalVelocity(const NiVec3& kVelocity) { m_kLocalVelocity = kVelocity; }
    const NiVec3& GetWorldVelocity() const { return m_kWorldVelocity; }
    void SetWorldVelocity(const NiVec3& kVelocity) { m_kWorldVelocity = kVelocity; }

    Callback GetCollideCallback() const { return m_pfnCollideCallback; }
    void SetCollideCallback(Callback pfnCallback) { m_pfnCollideCallback = pfnCallback; }

    NiOBBTree* GetOBBTree() const { return m_pkOBBTree.get(); }
    const NiVec3* GetWorldVertices() const { return m_pkWorldVertex.get(); }
    std::uint16_t GetWorldVertexCount() const { return m_usNumVertices; }
    std::uint16_t GetWorldTriangleCount() const { return m_usNumTriangles; }
    bool WorldVerticesNeedUpdate() const { return m_bWorldVerticesNeedUpdate; }

    // Makes the world vertex array for a triangle mesh that has none yet.
    void EnsureWorldVertices();
    // Brings stale world vertices up to date with the scene object's world transform. A
    // mesh whose vertex count changed gets a new array, and its OBB tree is rebuilt over it
    // with the threshold it was built with.
    void UpdateWorldVertices();
    // Builds the OBB tree over a triangle shape or strips unless one exists, remaking world
    // vertices made for data since replaced. No tree for no triangles, nor for a list naming
    // a vertex the mesh does not have.
    void BuildOBBTree(int iSplitThreshold);

    void SetSceneObject(NiAVObject* pkSceneObject) override;
    void RefreshWorldData() override;
    void NotifyModelDataChange() override {}
    void AdoptLegacyRecord(const NiCollisionLegacyRecord& kRecord) override;
    void UpgradeFromVersion(std::uint32_t uiVersion, std::uint32_t uiReserved) override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void CompleteLoad(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void DescribeMoreFields(NiDescription& kLines) const override;

private:
    // Sets the triangle modes' keep flags in the scene object's geometry data.
    void MarkGeometryData();
    // Drops the world vertex array (and the tree, which points into it) and makes it anew
    // for the scene object's current data.
    void RemakeWorldVertices();

    NiVec3 m_kLocalVelocity = NiVec3::ZERO;
    NiVec3 m_kWorldVelocity = NiVec3::ZERO;
    std::uint32_t m_ePropagationMode = PROPAGATE_ALWAYS;
    std::uint32_t m_eCollisionMode = NOTEST;
    std::unique_ptr<NiCollisionVolume> m_pkModelABV;
    std::unique_ptr<NiCollisionVolume> m_pkWorldABV;
    // Declared after the vertices so that it goes first: its leaves point into them.
    std::unique_ptr<NiVec3[]> m_pkWorldVertex;
    std::unique_ptr<NiOBBTree> m_pkOBBTree;
    Callback m_pfnCollideCallback = nullptr;
    bool m_bWorldVerticesNeedUpdate = false;
    // A clone of a record with a tree builds its own once it has a mesh to build it over.
    bool m_bTreeWanted = false;
    // The threshold the tree was built with, for building it again over a new vertex array.
    int m_iSplitThreshold = 1;
    std::uint16_t m_usNumVertices = 0;
    std::uint16_t m_usNumTriangles = 0;
};
