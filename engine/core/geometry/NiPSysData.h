#pragma once
// The layout of a particle system's data: particle data plus a record of motion and life
// per particle slot, an optional rotation speed per slot and the batch of particles added
// during the current step. The particle library adds the behaviour (stream form, adding
// and resolving particles).

#include "engine/core/geometry/NiParticlesData.h"

// Motion and life of one particle slot.
struct NiParticleInfo {
    NiVec3 m_kVelocity;
    float m_fAge = 0.0f;
    float m_fLifeSpan = 0.0f;
    float m_fLastUpdate = 0.0f;
    std::uint16_t m_usGeneration = 0;
    std::uint16_t m_usCode = 0;

    bool operator==(const NiParticleInfo&) const = default;
};

class NiPSysData : public NiParticlesData {
public:
    NI_DECLARE_TYPE

    NiPSysData() = default;
    ~NiPSysData() override;

    // NiParticlesData's removal, then the last active slot's record and rotation speed
    // move into the removed place as well.
    void RemoveParticle(std::uint16_t usIndex) override;

    NiParticleInfo* GetParticleInfo() const { return m_pkParticleInfo; }
    float* GetRotationSpeeds() const { return m_pfRotationSpeeds; }
    // Each frees the old array and takes the new one over (new[], vertex-count entries).
    void SetParticleInfo(NiParticleInfo* pkInfo);
    void SetRotationSpeeds(float* pfSpeeds);
    std::uint16_t GetAddedParticleCount() const { return m_usNumAddedParticles; }
    void SetAddedParticleCount(std::uint16_t usCount) { m_usNumAddedParticles = usCount; }
    std::uint16_t GetAddedParticlesBase() const { return m_usAddedParticlesBase; }
    void SetAddedParticlesBase(std::uint16_t usBase) { m_usAddedParticlesBase = usBase; }

protected:
    NiParticleInfo* m_pkParticleInfo = nullptr;
    float* m_pfRotationSpeeds = nullptr;
    std::uint16_t m_usNumAddedParticles = 0;
    std::uint16_t m_usAddedParticlesBase = 0;
};
