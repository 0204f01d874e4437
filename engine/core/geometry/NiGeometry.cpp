#include "engine/core/geometry/NiGeometry.h"

#include "engine/core/camera/NiCuller.h"
#include "engine/core/camera/NiVisibleSet.h"
#include "engine/core/effects/NiDynamicEffect.h"
#include "engine/core/effects/NiEffectState.h"
#include "engine/core/geometry/NiGeometryBatchHook.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiTimeController.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/shader/NiShaderRegistry.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiGeometry, NiAVObject);

namespace {

// Whether the state holds more than lights: projected lights or shadows, an environment
// map or a fog map.
bool HoldsMoreThanLights(const NiEffectState& kState) {
    return kState.GetProjLightList() || kState.GetProjShadowList() || kState.GetEnvironmentMap() ||
           kState.GetFogMap();
}

NiEffectState* CopyLightsOf(const NiEffectState& kState) {
    auto* pkLights = new NiEffectState();
    for (const NiEffectState::Entry* pkEntry = kState.GetLightList(); pkEntry; pkEntry = pkEntry->GetNext()) {
        pkLights->AddEffect(pkEntry->GetEffect());
    }
    return pkLights;
}

// A plain shader is copied as it is; any other kind is bound again by name through the
// registry, which knows how to make one for the clone.
void GiveCloneTheShader(NiGeometry* pkClone, const NiShader& kShader) {
    if (kShader.HasExactType(NiShader::ms_kTypeObject)) {
        NiPointer<NiShader> spCopy = new NiShader();
        spCopy->SetName(kShader.GetName());
        spCopy->SetImplementation(kShader.GetImplementation());
        pkClone->SetShader(spCopy);
    } else {
        NiShaderRegistry::AttachShaderByNameGlobal(pkClone, kShader.GetName(), kShader.GetImplementation());
    }
}

}  // namespace

NiGeometry::NiGeometry(NiGeometryData* pkData) : m_spModelData(pkData) {}

NiGeometry::~NiGeometry() {
    NiShaderRegistry::DetachShaderGlobal(this);
    m_spModelData.Release();
    if (m_pkBatchRecord) {
        if (NiGeometryBatchHook* pkHook = NiGeometryBatchHook::GetInstalled()) {
            // A leaf accepted this frame and dying before the batch is drawn must not be
            // drawn from the record's chains.
            pkHook->Withdraw(m_pkBatchRecord, this);
            pkHook->Release(m_pkBatchRecord);
        }
        m_pkBatchRecord = nullptr;
    }
    m_spShader.Release();
    m_spSkinInstance.Release();
    m_spEffectState.Release();
    m_spPropertyState.Release();
}

NiActiveProperties* NiGeometry::GetActiveProperties() const {
    return m_spPropertyState;
}

NiEffectState* NiGeometry::GetEffectState() const {
    return m_spEffectState;
}

void NiGeometry::PropagateProperties(NiActiveProperties* pkState) {
    if (pkState) m_spPropertyState = ApplyProperties(pkState, true);
    RenewBatchRecord();
}

void NiGeometry::PropagateEffects(NiEffectState* pkState) {
    if (!KeepsLightsOnly()) {
        m_spEffectState = pkState;
        RenewBatchRecord();
        return;
    }
    m_spEffectState = pkState && HoldsMoreThanLights(*pkState) ? CopyLightsOf(*pkState) : pkState;
}

void NiGeometry::ReleaseRendererData(NiRenderer* pkRenderer) {
    NiAVObject::ReleaseRendererData(pkRenderer);
    if (!pkRenderer) return;
    if (m_spModelData) pkRenderer->DropGeometryData(m_spModelData);
    if (auto* pkSkin = NiDynamicCast<NiSkinInstance>(static_cast<NiObject*>(m_spSkinInstance))) {
        pkRenderer->DropSkinInstanceData(pkSkin);
        if (NiSkinPartition* pkPartition = pkSkin->GetSkinPartition()) pkRenderer->DropSkinPartitionData(pkPartition);
    }
}

void NiGeometry::SetModelData(NiGeometryData* pkData) {
    if (!pkData) return;
    if (NiCollisionObject* pkCollision = GetCollisionObject()) {
        pkCollision->NotifyModelDataChange();
        pkCollision->RefreshWorldData();
    }
    m_spModelData = pkData;
}

void NiGeometry::RecomputeNormals() {
    if (m_spModelData) m_spModelData->RecomputeNormals();
}

void NiGeometry::ComputeDataConsistency(bool bAssumeHardwareSkinning) {
    if (!m_spModelData) return;
    std::uint16_t usConsistency = NiGeometryData::STATIC;
    for (NiTimeController* pkController = GetControllers(); pkController;
         pkController = pkController->GetNextController()) {
        if (pkController->DrivesVertices()) {
            usConsistency = NiGeometryData::VOLATILE;
            break;
        }
    }
    // A skinned leaf's vertices are rewritten every frame unless the hardware skins them
    // from a partition.
    if (const auto* pkSkin = NiDynamicCast<NiSkinInstance>(static_cast<NiObject*>(m_spSkinInstance))) {
        if (!pkSkin->GetSkinPartition()) {
            usConsistency = NiGeometryData::VOLATILE;
        } else if (!bAssumeHardwareSkinning) {
            const NiRenderer* pkRenderer = NiRenderer::GetRenderer();
            if (pkRenderer && !(pkRenderer->GetCapabilityBits() & NiRenderer::CAPS_HARDWARESKINNING)) {
                usConsistency = NiGeometryData::VOLATILE;
            }
        }
    }
    m_spModelData->SetConsistency(usConsistency);
}

void NiGeometry::RenewBatchRecord() {
    NiGeometryBatchHook* pkHook = NiGeometryBatchHook::GetInstalled();
    if (!pkHook) return;
    NiBatchRecord* pkOld = m_pkBatchRecord;
    // The new record is taken before the old one goes, so a state that stays the same
    // keeps its record alive.
    m_pkBatchRecord = pkHook->IsBatching() ? pkHook->Acquire(this) : nullptr;
    if (!pkOld) return;
    if (pkOld != m_pkBatchRecord) {
        // What was filed this frame under the old state moves along: the old record may
        // outlive the leaf and must not keep it in its chains.
        std::uint32_t uiFiled = pkHook->Withdraw(pkOld, this);
        while (m_pkBatchRecord && uiFiled > 0 && pkHook->Add(m_pkBatchRecord, this)) --uiFiled;
    }
    pkHook->Release(pkOld);
}

void NiGeometry::PrepareToDraw(NiRenderer* pkRenderer) {
    if (pkRenderer) pkRenderer->StartBatch(m_spPropertyState, m_spEffectState);
    for (NiTimeController* pkController = GetControllers(); pkController;
         pkController = pkController->GetNextController()) {
        pkController->ApplyDeferred();
    }
}

// --- NiAVObject ---------------------------------------------------------------------------

void NiGeometry::PushTransform(const NiMat33& kRotate, const NiVec3& kTranslate, bool bApply) {
    NiGeometryData* pkData = m_spModelData;
    if (!pkData) return;
    NiMat33 kP = kRotate;
    NiVec3 kV = kTranslate;
    if (bApply) {
        // Carried into model space through the leaf's own transform, as nodes do for
        // their children.
        const NiMat33& kR = m_kLocal.m_kRotate;
        const NiVec3& kT = m_kLocal.m_kTranslate;
        kP = kR.TransposeMultiply(kRotate.Multiply(kR));
        kV = kR.TransposeMulVec(kRotate.MulVec(kT) + kTranslate - kT) * (1.0f / m_kLocal.m_fScale);
    }
    // A nearly singular matrix leaves its unscaled adjugate, which still turns the normals
    // the right way; the zero matrix would wipe them.
    NiMat33 kInverse;
    kP.Invert(kInverse);
    const NiMat33 kNormalMatrix = kInverse.Transpose();
    const std::uint16_t usActive = pkData->GetActiveVertexCount();
    if (NiVec3* pkVertex = pkData->GetVertices()) {
        for (std::uint16_t i = 0; i < usActive; ++i) pkVertex[i] = kP.MulVec(pkVertex[i]) + kV;
        NiSphereBound kBound;
        kBound.Fit(pkVertex, usActive);
        pkData->SetBound(kBound);
    }
    if (NiVec3* pkNormal = pkData->GetNormals()) {
        for (std::uint16_t i = 0; i < usActive; ++i) pkNormal[i] = kNormalMatrix.MulVec(pkNormal[i]);
    }
}

void NiGeometry::ComputeUpdateFlags(bool& rbSelective, bool bSelectiveTransforms, bool& rbRigid) {
    NiAVObject::ComputeUpdateFlags(rbSelective, bSelectiveTransforms, rbRigid);
    if (m_spSkinInstance) {
        // A skinned leaf's bound follows its bones.
        SetFlagBit(SELECTIVE_UPDATE_MASK, true);
        SetFlagBit(SELECTIVE_XFORMS_MASK, true);
        rbSelective = true;
        rbRigid = false;
    }
}

void NiGeometry::ComputeWorldBound() {
    // A skinned leaf's vertices go where its bones are, not where the model data has them.
    if (const auto* pkSkin = NiDynamicCast<NiSkinInstance>(static_cast<NiObject*>(m_spSkinInstance))) {
        NiSphereBound kModelBound;
        pkSkin->ComputeSkinBound(kModelBound);
        m_kWorldBound.Transform(kModelBound, m_kWorld);
        return;
    }
    if (m_spModelData) m_kWorldBound.Transform(m_spModelData->GetBound(), m_kWorld);
}

void NiGeometry::AcceptVisible(NiCuller& kCuller) {
    NiGeometryBatchHook* pkHook = NiGeometryBatchHook::GetInstalled();
    if (pkHook && pkHook->IsBatching()) {
        if (!m_pkBatchRecord) m_pkBatchRecord = pkHook->Acquire(this);
        if (m_pkBatchRecord && pkHook->Add(m_pkBatchRecord, this)) return;
    }
    if (kCuller.GetCustomReceiver()) {
        kCuller.ReceiveVisible(this);
    } else if (NiVisibleSet* pkSet = kCuller.GetVisibleSet()) {
        pkSet->Add(this);
    }
}

// --- NiObject ---------------------------------------------------------------------------

void NiGeometry::ReadFromStream(NiObjectStream& kStream) {
    NiAVObject::ReadFromStream(kStream);
    kStream.ReadLinkId();
    kStream.ReadLinkId();
    m_spShader.Release();
    if (kStream.GetFileVersion() < SHADER_VERSION) return;
    bool bHasShader = false;
    kStream.ReadBool(bHasShader);
    if (!bHasShader) return;
    char* pcName = nullptr;
    kStream.ReadCString(pcName);
    std::uint32_t uiImplementation = 0;
    kStream.ReadValue(uiImplementation);
    m_spShader = new NiShader();
    m_spShader->SetName(pcName);
    m_spShader->SetImplementation(uiImplementation);
    delete[] pcName;
}

void NiGeometry::ResolveLinks(NiObjectStream& kStream) {
    NiAVObject::ResolveLinks(kStream);
    // A link to an object of another kind leaves the slot empty.
    m_spModelData = NiDynamicCast<NiGeometryData>(kStream.NextLinkedReference());
    // Only a skin instance may fill the skin slot: any other object there (the geometry
    // itself, say) would be kept alive by its own link and make cloning recurse.
    NiPointer<NiObject> spSkin = kStream.NextLinkedReference();
    if (!NiIsKindOf(NiSkinInstance::ms_kTypeObject, spSkin)) spSkin.Release();
    m_spSkinInstance = std::move(spSkin);
}

bool NiGeometry::RegisterForSave(NiObjectStream& kStream) {
    if (!NiAVObject::RegisterForSave(kStream)) return false;
    if (m_spModelData) m_spModelData->RegisterForSave(kStream);
    if (m_spSkinInstance) m_spSkinInstance->RegisterForSave(kStream);
    return true;
}

void NiGeometry::WriteToStream(NiObjectStream& kStream) {
    NiAVObject::WriteToStream(kStream);
    kStream.WriteLink(m_spModelData);
    kStream.WriteLink(m_spSkinInstance);
    const bool bHasShader = m_spShader && m_spShader->GetName();
    kStream.WriteBool(bHasShader);
    if (!bHasShader) return;
    kStream.WriteCString(m_spShader->GetName());
    kStream.WriteValue(m_spShader->GetImplementation());
}

bool NiGeometry::EqualsObject(const NiObject* pkOther) const {
    if (!NiAVObject::EqualsObject(pkOther)) return false;
    const auto* pkGeometry = static_cast<const NiGeometry*>(pkOther);
    const NiObject* pkSkin = m_spSkinInstance;
    const NiObject* pkOtherSkin = pkGeometry->m_spSkinInstance;
    if (!pkSkin || !pkOtherSkin) {
        if (pkSkin != pkOtherSkin) return false;
    } else if (!pkSkin->EqualsObject(pkOtherSkin)) {
        return false;
    }
    const NiGeometryData* pkData = m_spModelData;
    const NiGeometryData* pkOtherData = pkGeometry->m_spModelData;
    if (!pkData || !pkOtherData) return pkData == pkOtherData;
    return pkData->EqualsObject(pkOtherData);
}

void NiGeometry::DescribeFields(NiDescription& kLines) const {
    NiAVObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}

void NiGeometry::FillClone(NiGeometry* pkClone, NiCloneContext& kContext) {
    pkClone->SetModelData(m_spModelData);
    NiAVObject::FillClone(pkClone, kContext);
}

void NiGeometry::FinishClone(NiCloneContext& kContext) {
    NiAVObject::FinishClone(kContext);
    auto* pkClone = static_cast<NiGeometry*>(kContext.FindClone(this));
    if (!pkClone) return;
    if (m_spSkinInstance) {
        if (NiObject* pkSkinCopy = kContext.FindClone(m_spSkinInstance)) {
            pkClone->m_spSkinInstance = pkSkinCopy;
        } else {
            pkClone->m_spSkinInstance = m_spSkinInstance->MakeClone(kContext);
            m_spSkinInstance->FinishClone(kContext);
        }
    }
    if (m_spShader) GiveCloneTheShader(pkClone, *m_spShader);
}

void NiGeometry::CompleteLoad(NiObjectStream& kStream) {
    NiAVObject::CompleteLoad(kStream);
    if (!m_spShader) return;
    const NiPointer<NiShader> spRead = m_spShader;
    NiShaderRegistry::AttachShaderByNameGlobal(this, spRead->GetName(), spRead->GetImplementation());
}
