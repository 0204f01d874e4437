#include "engine/particles/modifiers/NiPSysPositionModifier.h"

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiDescribe.h"

NI_IMPLEMENT_TYPE(NiPSysPositionModifier, NiPSysModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysPositionModifier);

void NiPSysPositionModifier::Advance(float fTime, NiPSysData* pkData) {
    if (!pkData) return;
    pkData->ResolveAddedParticles();
    NiParticleInfo* pkInfos = pkData->GetParticleInfo();
    NiVec3* pkPositions = pkData->GetVertices();
    if (!pkInfos || !pkPositions) return;
    const std::uint32_t uiActive = pkData->GetActiveVertexCount();
    for (std::uint32_t i = 0; i < uiActive; ++i) {
        NiParticleInfo& rkInfo = pkInfos[i];
        const float fDelta = fTime - rkInfo.m_fLastUpdate;
        NiVec3& rkPosition = pkPositions[i];
        rkPosition.x += rkInfo.m_kVelocity.x * fDelta;
        rkPosition.y += rkInfo.m_kVelocity.y * fDelta;
        rkPosition.z += rkInfo.m_kVelocity.z * fDelta;
        rkInfo.m_fLastUpdate = fTime;
    }
}

void NiPSysPositionModifier::DescribeFields(NiDescription& kLines) const {
    NiPSysModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
