#include "engine/particles/fields/NiPSysFieldModifier.h"

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiPSysFieldModifier, NiPSysModifier);

void NiPSysFieldModifier::SetMaxDistance(float fValue) {
    m_fMaxDistance = fValue;
    m_fMaxDistanceSqr = fValue * fValue;
}

bool NiPSysFieldModifier::GetParticles(NiPSysData* pkData, Particles& rkParticles) {
    if (!pkData || pkData->GetActiveVertexCount() == 0) return false;
    rkParticles.pkInfos = pkData->GetParticleInfo();
    rkParticles.pkPositions = pkData->GetVertices();
    rkParticles.uiCount = pkData->GetActiveVertexCount();
    return rkParticles.pkInfos && rkParticles.pkPositions;
}

void NiPSysFieldModifier::ReadFromStream(NiObjectStream& kStream) {
    NiPSysModifier::ReadFromStream(kStream);
    kStream.ReadLinkId();
    m_pkFieldObj = nullptr;
    kStream.ReadValue(m_fMagnitude);
    kStream.ReadValue(m_fAttenuation);
    kStream.ReadBool(m_bUseMaxDistance);
    float fMaxDistance = 0.0f;
    kStream.ReadValue(fMaxDistance);
    SetMaxDistance(fMaxDistance);
}

void NiPSysFieldModifier::ResolveLinks(NiObjectStream& kStream) {
    NiPSysModifier::ResolveLinks(kStream);
    m_pkFieldObj = ResolveObjectLink(kStream, "field modifier");
}

void NiPSysFieldModifier::WriteToStream(NiObjectStream& kStream) {
    NiPSysModifier::WriteToStream(kStream);
    kStream.WriteLink(m_pkFieldObj);
    kStream.WriteValue(m_fMagnitude);
    kStream.WriteValue(m_fAttenuation);
    kStream.WriteBool(m_bUseMaxDistance);
    kStream.WriteValue(m_fMaxDistance);
}

bool NiPSysFieldModifier::EqualsObject(const NiObject* pkOther) const {
    if (!NiPSysModifier::EqualsObject(pkOther)) return false;
    const auto* pkField = static_cast<const NiPSysFieldModifier*>(pkOther);
    return EqualObjects(m_pkFieldObj, pkField->m_pkFieldObj) && m_fMagnitude == pkField->m_fMagnitude &&
           m_fAttenuation == pkField->m_fAttenuation && m_bUseMaxDistance == pkField->m_bUseMaxDistance &&
           m_fMaxDistance == pkField->m_fMaxDistance;
}

void NiPSysFieldModifier::DescribeFields(NiDescription& kLines) const {
    NiPSysModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeString("Field Object", ObjectName(m_pkFieldObj)));
    kLines.Add(NiDescribeFloat("Magnitude", m_fMagnitude));
    kLines.Add(NiDescribeFloat("Attenuation", m_fAttenuation));
    kLines.Add(NiDescribeBool("Use Max Distance", m_bUseMaxDistance));
    kLines.Add(NiDescribeFloat("Max Distance", m_fMaxDistance));
}

void NiPSysFieldModifier::FillClone(NiPSysFieldModifier* pkClone, NiCloneContext& kContext) {
    NiPSysModifier::FillClone(pkClone, kContext);
    pkClone->m_pkFieldObj = m_pkFieldObj;
    pkClone->m_fMagnitude = m_fMagnitude;
    pkClone->m_fAttenuation = m_fAttenuation;
    pkClone->m_bUseMaxDistance = m_bUseMaxDistance;
    pkClone->m_fMaxDistance = m_fMaxDistance;
    pkClone->m_fMaxDistanceSqr = m_fMaxDistanceSqr;
}

void NiPSysFieldModifier::FinishClone(NiCloneContext& kContext) {
    NiPSysModifier::FinishClone(kContext);
    auto* pkClone = static_cast<NiPSysFieldModifier*>(kContext.FindClone(this));
    if (pkClone && pkClone != this) pkClone->m_pkFieldObj = ClonedObject(kContext, m_pkFieldObj);
}
