#pragma once
// The meshes of particle data whose particles are drawn as whole meshes: child i of one
// node is the mesh of particle slot i. The data keeps the children in step with its
// particle arrays (the same swap-with-last on removal); the particle leaf hangs the node at
// its own world transform, culls and draws through it and hands it its property and
// effect states.

#include "engine/core/object/NiPointer.h"

#include <cstdint>

class NiActiveProperties;
class NiAVObject;
class NiCloneContext;
class NiCuller;
class NiEffectState;
class NiNode;
class NiObjectStream;
class NiRenderer;
class NiXform;

class NiParticleMeshSet {
public:
    // Starts with an empty node.
    NiParticleMeshSet();
    // Starts without a node, for data whose node a load links in.
    struct NoNode {};
    explicit NiParticleMeshSet(NoNode);
    ~NiParticleMeshSet();
    NiParticleMeshSet(const NiParticleMeshSet&) = delete;
    NiParticleMeshSet& operator=(const NiParticleMeshSet&) = delete;

    // May be null: then there are no meshes to keep in step.
    NiNode* GetNode() const { return m_spNode; }
    void SetNode(NiNode* pkNode);

    // --- Kept in step with the particle arrays -----------------------------------------

    // Slot usIndex of usActive live slots dies: the last live slot's mesh takes its place.
    // The mesh taken from the index (null when it had none or the index is not live).
    NiPointer<NiAVObject> RemoveMesh(std::uint16_t usIndex, std::uint16_t usActive);
    // The meshes of slots uiFrom .. uiTo - 1 leave the node.
    void ReleaseMeshes(std::uint32_t uiFrom, std::uint32_t uiTo);

    // --- The leaf's side -----------------------------------------------------------------

    // The node's update flags with the leaf's arguments; the node is never rigid, since
    // its meshes move on their own.
    void ComputeUpdateFlags(bool& rbSelective, bool bSelectiveTransforms, bool& rbRigid);
    // The node's local transform becomes the leaf's world transform, with the scale's
    // absolute value.
    void PlaceAt(const NiXform& kWorld);
    void PropagateProperties(NiActiveProperties* pkState);
    void PropagateEffects(NiEffectState* pkState);
    void AcceptVisible(NiCuller& kCuller);
    void ReleaseRendererData(NiRenderer* pkRenderer);

    // --- Stream, clone, equality -----------------------------------------------------------

    void ReadLink(NiObjectStream& kStream);
    // A link to something other than a node leaves no node.
    void ResolveLink(NiObjectStream& kStream);
    void RegisterForSave(NiObjectStream& kStream);
    void WriteLink(NiObjectStream& kStream) const;
    // The copy gets a copy of the node (made once per clone context).
    void CloneInto(NiParticleMeshSet& kCopy, NiCloneContext& kContext) const;
    void FinishClone(NiCloneContext& kContext);
    // Both without a node, or both nodes equal.
    bool Equals(const NiParticleMeshSet& kOther) const;

private:
    NiPointer<NiNode> m_spNode;
};
