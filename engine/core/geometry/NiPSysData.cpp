#include "engine/core/geometry/NiPSysData.h"

NI_IMPLEMENT_TYPE(NiPSysData, NiParticlesData);

NiPSysData::~NiPSysData() {
    delete[] m_pkParticleInfo;
    delete[] m_pfRotationSpeeds;
}

void NiPSysData::SetParticleInfo(NiParticleInfo* pkInfo) {
    if (pkInfo != m_pkParticleInfo) delete[] m_pkParticleInfo;
    m_pkParticleInfo = pkInfo;
}

void NiPSysData::SetRotationSpeeds(float* pfSpeeds) {
    if (pfSpeeds != m_pfRotationSpeeds) delete[] m_pfRotationSpeeds;
    m_pfRotationSpeeds = pfSpeeds;
}

void NiPSysData::RemoveParticle(std::uint16_t usIndex) {
    const std::uint16_t usActive = GetActiveVertexCount();
    if (usIndex >= usActive) return;
    NiParticlesData::RemoveParticle(usIndex);
    const auto usLast = static_cast<std::uint16_t>(usActive - 1);
    if (usIndex == usLast) return;
    if (m_pkParticleInfo) m_pkParticleInfo[usIndex] = m_pkParticleInfo[usLast];
    if (m_pfRotationSpeeds) m_pfRotationSpeeds[usIndex] = m_pfRotationSpeeds[usLast];
}
