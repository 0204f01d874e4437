#include "engine/particles/colliders/NiPSysColliderManager.h"

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/particles/system/NiParticleSystem.h"

NI_IMPLEMENT_TYPE(NiPSysColliderManager, NiPSysModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysColliderManager);

void NiPSysColliderManager::Advance(float fTime, NiPSysData* pkData) {
    if (!pkData || !m_pkSystem || !pkData->GetParticleInfo() || !pkData->GetVertices()) return;
    if (m_spColliders && pkData->GetActiveVertexCount() != 0) m_spColliders->RefreshWorldShape();
    // The system's last update is still the previous step's time.
    const float fStart = m_pkSystem->GetLastUpdateTime();
    NiParticleInfo* pkInfos = pkData->GetParticleInfo();
    // The count is read again each time: a collision may remove the particle.
    for (std::uint32_t i = 0; i < pkData->GetActiveVertexCount(); ++i) {
        const auto usIndex = static_cast<std::uint16_t>(i);
        float fEnd = fTime;
        NiPSysCollider* pkHit = m_spColliders ? m_spColliders->FindCollision(fStart, fEnd, pkData, usIndex) : nullptr;
        if (pkHit) {
            pkHit->ResolveCollision(fTime, pkData, usIndex);
            pkInfos[i].m_fLastUpdate = fEnd;
        } else {
            pkInfos[i].m_fLastUpdate = fStart;
        }
    }
}

bool NiPSysColliderManager::AddCollider(NiPSysCollider* pkCollider) {
    if (!pkCollider) return false;
    if (!m_spColliders) {
        m_spColliders = pkCollider;
    } else {
        NiPSysCollider* pkLast = m_spColliders;
        for (NiPSysCollider* pkLink = pkLast; pkLink; pkLink = pkLink->GetNext()) {
            if (pkLink == pkCollider) return false;
            pkLast = pkLink;
        }
        if (!pkLast->SetNext(pkCollider)) return false;
    }
    pkCollider->SetManager(this);
    return true;
}

void NiPSysColliderManager::ReadFromStream(NiObjectStream& kStream) {
    NiPSysModifier::ReadFromStream(kStream);
    kStream.ReadLinkId();
    m_spColliders = nullptr;
}

void NiPSysColliderManager::ResolveLinks(NiObjectStream& kStream) {
    NiPSysModifier::ResolveLinks(kStream);
    NiObject* pkLinked = kStream.NextLinkedObject();
    m_spColliders = NiDynamicCast<NiPSysCollider>(pkLinked);
    if (pkLinked && !m_spColliders) {
        kStream.ReportDamage("NIF file links a collider manager to an object that is not a particle collider.");
    }
}

bool NiPSysColliderManager::RegisterForSave(NiObjectStream& kStream) {
    if (!NiPSysModifier::RegisterForSave(kStream)) return false;
    if (m_spColliders) m_spColliders->RegisterForSave(kStream);
    return true;
}

void NiPSysColliderManager::WriteToStream(NiObjectStream& kStream) {
    NiPSysModifier::WriteToStream(kStream);
    kStream.WriteLink(m_spColliders);
}

bool NiPSysColliderManager::EqualsObject(const NiObject* pkOther) const {
    return NiPSysModifier::EqualsObject(pkOther) &&
           EqualObjects(m_spColliders, static_cast<const NiPSysColliderManager*>(pkOther)->m_spColliders);
}

void NiPSysColliderManager::DescribeFields(NiDescription& kLines) const {
    NiPSysModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    if (m_spColliders) m_spColliders->DescribeFields(kLines);
}

void NiPSysColliderManager::FillClone(NiPSysColliderManager* pkClone, NiCloneContext& kContext) {
    NiPSysModifier::FillClone(pkClone, kContext);
    if (m_spColliders) pkClone->m_spColliders = static_cast<NiPSysCollider*>(m_spColliders->CloneIfNew(kContext));
}

void NiPSysColliderManager::FinishClone(NiCloneContext& kContext) {
    NiPSysModifier::FinishClone(kContext);
    if (m_spColliders) m_spColliders->FinishClone(kContext);
}
