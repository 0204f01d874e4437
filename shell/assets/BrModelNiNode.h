#pragma once
// The scene node of one use of a model: its one child is a deep copy of the resource's
// scene, its name palette finds objects of that copy by name, and beyond its visible
// distance it is not drawn. A node made while its model is still loading stays empty and
// listens to the model-loaded source until the model arrives.

#include "core/events/BrListener.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/scene/NiNode.h"

class BrModelResource;
class NiDefaultAVObjectPalette;

class BrModelNiNode : public NiNode, public BrListener {
public:
    NI_DECLARE_TYPE

    explicit BrModelNiNode(BrModelResource* pkResource);
    ~BrModelNiNode() override;

    BrModelResource* GetResource() const { return m_pkResource; }
    bool IsAttached() const { return m_bAttached; }

    // Negative: always drawn.
    float GetVisibleDistance() const { return m_fVisibleDistance; }
    void SetVisibleDistance(float fDistance) { m_fVisibleDistance = fDistance; }

    // Through the palette over the copy; null while the model is not attached.
    NiAVObject* FindByName(const char* pcName) override;
    // Left out, with all below it, when the bound lies wholly beyond the visible distance
    // ahead of the culler's camera.
    void SubmitToCuller(NiCuller& kCuller) override;
    NiObject* MakeClone(NiCloneContext& kContext) override;

    // Attaches the model when the model-loaded source carries this node's resource.
    void OnEvent(BrEventSource* pkSource) override;

private:
    enum class AttachFrom { CONSTRUCTION, EVENT };
    void Attach(AttachFrom eFrom);

    BrModelResource* m_pkResource;
    bool m_bAttached = false;
    NiPointer<NiDefaultAVObjectPalette> m_spPalette;
    float m_fVisibleDistance = -1.0f;
};
