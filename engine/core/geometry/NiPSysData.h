#pragma once
// The data of a particle system: particle data plus a record of motion and life per
// particle slot, an optional rotation speed per slot and the batch of particles added
// during the current step.
//
// The vertex count is the capacity and never changes once the arrays are sized. Slots
// 0 .. active count - 1 hold the live particles, packed; an open batch occupies added base
// .. added base + added count - 1. AddParticle reserves the next slot of the batch,
// RemoveParticle swaps the last live particle into the hole and ResolveAddedParticles
// makes the batch live, closing any gap that removals left before it. None of them
// allocates.
//
// File form after the particle data's fields: one info record per slot (velocity, before
// 10.3.0.5 three floats of an old axis that are skipped, age, life span, last update,
// generation u16, code u16); from 20.0.0.2 a has-rotation-speeds byte and the speeds; the
// added count and the added base (u16 each).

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
    static NiObject* CreateObject();

    // AddParticle's answer when the data is full.
    static constexpr std::uint16_t INVALID_PARTICLE = 0xFFFF;
    // Files from this one store the rotation speeds.
    static constexpr std::uint32_t ROTATION_SPEEDS_VERSION = 0x14000002;  // 20.0.0.2

    NiPSysData() = default;
    ~NiPSysData() override;

    // NiParticlesData's removal, then the last active slot's record and rotation speed
    // move into the removed place as well.
    void RemoveParticle(std::uint16_t usIndex) override;
    // The batch joins the live particles; a gap left by removals while the batch was
    // filled is closed by moving the batch's last particles into it.
    virtual void ResolveAddedParticles();

    // The slot of a new particle of the batch, not live until the next resolve; 0xFFFF
    // when the data is full.
    std::uint16_t AddParticle();

    NiParticleInfo* GetParticleInfo() const { return m_pkParticleInfo; }
    float* GetRotationSpeeds() const { return m_pfRotationSpeeds; }
    // Each frees the old array and takes the new one over (new[], vertex-count entries).
    void SetParticleInfo(NiParticleInfo* pkInfo);
    void SetRotationSpeeds(float* pfSpeeds);
    std::uint16_t GetAddedParticleCount() const { return m_usNumAddedParticles; }
    void SetAddedParticleCount(std::uint16_t usCount) { m_usNumAddedParticles = usCount; }
    std::uint16_t GetAddedParticlesBase() const { return m_usAddedParticlesBase; }
    void SetAddedParticlesBase(std::uint16_t usBase) { m_usAddedParticlesBase = usBase; }

    // Unlike other geometry data, particle data is copied: every clone of a system moves
    // its own particles.
    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // Records and speeds are compared for the live slots only.
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    // Every array copied at its full length.
    void FillClone(NiPSysData* pkClone, NiCloneContext& kContext);

    NiParticleInfo* m_pkParticleInfo = nullptr;
    float* m_pfRotationSpeeds = nullptr;
    std::uint16_t m_usNumAddedParticles = 0;
    std::uint16_t m_usAddedParticlesBase = 0;

private:
    // Files before 10.3.0.5 keep rotations as quaternions: they become angles and axes.
    void ConvertOldRotations();
    // The steps of a load after the particle data's fields; false where the load stops.
    bool ReadParticleInfo(NiObjectStream& kStream, bool bOldAxis);
    bool ReadRotationSpeeds(NiObjectStream& kStream);
    // A batch reaching past the capacity is refused as damage and dropped.
    void ReadAddedBatch(NiObjectStream& kStream);
};
