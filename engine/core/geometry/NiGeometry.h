#pragma once
// A drawable leaf of the scene graph: its vertex data live in a separate, shareable
// NiGeometryData (clones share it), and it may name the shader it is to be drawn with.

#include "engine/core/effects/NiEffectState.h"
#include "engine/core/geometry/NiGeometryData.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/shader/NiShader.h"

class NiBatchRecord;
class NiRenderer;

class NiGeometry : public NiAVObject {
public:
    NI_DECLARE_TYPE

    // The file version from which geometry names its shader.
    static constexpr std::uint32_t SHADER_VERSION = 0x05000015;  // 5.0.0.21

    ~NiGeometry() override;

    // --- Virtual operations, in slot order ------------------------------------------------

    // Draws the leaf now.
    virtual void RenderImmediate(NiRenderer* pkRenderer) = 0;
    // Null is ignored. A collision object is told first and refreshed; then the data is
    // replaced.
    virtual void SetModelData(NiGeometryData* pkData);
    virtual void RecomputeNormals();
    // Static unless a controller of the leaf drives its vertices (then volatile).
    virtual void ComputeDataConsistency(bool bAssumeHardwareSkinning);

    // The properties and dynamic effects the leaf is drawn with, as last propagated.
    NiActiveProperties* GetActiveProperties() const;
    NiEffectState* GetEffectState() const;

    NiGeometryData* GetModelData() const { return m_spModelData; }
    // The skin instance, when the leaf is skinned.
    NiObject* GetSkinInstance() const { return m_spSkinInstance; }
    void SetSkinInstance(NiObject* pkSkin) { m_spSkinInstance = pkSkin; }
    NiShader* GetShader() const { return m_spShader; }
    void SetShader(NiShader* pkShader) { m_spShader = pkShader; }
    // The render-state record the installed batch hook files the leaf under, or null.
    NiBatchRecord* GetBatchRecord() const { return m_pkBatchRecord; }

    // --- NiAVObject ----------------------------------------------------------------------

    // Bakes the transform into the vertex data: positions and normals of the active
    // vertices, then the bound. With bApply the transform is given in the parent's space.
    void PushTransform(const NiMat33& kRotate, const NiVec3& kTranslate, bool bApply) override;
    void ComputeUpdateFlags(bool& rbSelective, bool bSelectiveTransforms, bool& rbRigid) override;
    // Keeps the given state, or a copy with the leaf's own properties in their slots, and
    // renews the leaf's render-state record for it.
    void PropagateProperties(NiActiveProperties* pkState) override;
    // Triangle kinds keep the given state; other kinds keep only its lights (see
    // KeepLightsOnly).
    void PropagateEffects(NiEffectState* pkState) override;
    void ReleaseRendererData(NiRenderer* pkRenderer) override;
    // The model bound moved by the world transform.
    void ComputeWorldBound() override;
    // To the batch hook while it batches; else, or when it has no room, to the culler's
    // receiver when it has one, else into its visible set.
    void AcceptVisible(NiCuller& kCuller) override;

    // --- NiObject ------------------------------------------------------------------------

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void FinishClone(NiCloneContext& kContext) override;
    void CompleteLoad(NiObjectStream& kStream) override;

protected:
    NiGeometry() = default;
    explicit NiGeometry(NiGeometryData* pkData);

    // The copy shares this leaf's data; then NiAVObject's members are copied.
    void FillClone(NiGeometry* pkClone, NiCloneContext& kContext);
    // What every kind does before drawing: the controllers' deferred work, and the
    // leaf's states handed to the renderer as its current ones.
    void PrepareToDraw(NiRenderer* pkRenderer);
    // Lines and particles draw with lights only: a state holding projected lights or
    // shadows, an environment map or a fog map is replaced by one with just its lights.
    virtual bool KeepsLightsOnly() const { return true; }
    // Files the leaf under the record of its current state while the hook batches. While
    // it does not, a held record is let go: it may no longer match the leaf's state, and
    // the next acceptance while batching takes the right one.
    void RenewBatchRecord();

    NiPointer<NiActiveProperties> m_spPropertyState;
    NiPointer<NiEffectState> m_spEffectState;
    NiPointer<NiGeometryData> m_spModelData;
    NiPointer<NiObject> m_spSkinInstance;
    NiBatchRecord* m_pkBatchRecord = nullptr;
    NiPointer<NiShader> m_spShader;
};
