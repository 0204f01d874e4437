#pragma once
// Makes child particles of a parent particle, which may live in another system: the
// age-death modifier calls it where a particle dies, colliders where one hits. A parent at
// or above the generation limit spawns nothing; otherwise it spawns with the percentage as
// its chance, between the minimum and maximum count (at least one child). Each child leaves
// in a random direction around the parent's velocity, the direction chaos tilting it from
// that velocity and the speed chaos scaling the parent's speed.
//
// Its own step and new-particle preparation do nothing.
//
// File form after the modifier's fields: generations u16, percentage f32, minimum u16,
// maximum u16, speed chaos f32, direction chaos f32, life span f32, life span variation f32.

#include "engine/particles/modifiers/NiPSysModifier.h"

class NiPSysSpawnModifier : public NiPSysModifier {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiPSysSpawnModifier() = default;
    NiPSysSpawnModifier(const char* pcName, std::uint32_t uiOrder) : NiPSysModifier(pcName, uiOrder) {}

    // --- Virtual operations, in slot order ------------------------------------------------

    // Decides how many children the parent at `usParent` of `pkParentSystem` gets and
    // spawns them; fEventTime is when the parent died or hit.
    virtual void SpawnParticles(float fTime, float fEventTime, std::uint16_t usParent, NiParticleSystem* pkParentSystem);
    // One child in this modifier's system; nothing when its data is full.
    virtual void SpawnParticle(float fTime, float fEventTime, std::uint16_t usParent, NiParticleSystem* pkParentSystem);

    void Advance(float fTime, NiPSysData* pkData) override;

    // --- Parameters -----------------------------------------------------------------------

    std::uint16_t GetNumSpawnGenerations() const { return m_usNumSpawnGenerations; }
    void SetNumSpawnGenerations(std::uint16_t usValue) { m_usNumSpawnGenerations = usValue; }
    float GetPercentageSpawned() const { return m_fPercentageSpawned; }
    void SetPercentageSpawned(float fValue) { m_fPercentageSpawned = fValue; }
    std::uint16_t GetMinNumToSpawn() const { return m_usMinNumToSpawn; }
    void SetMinNumToSpawn(std::uint16_t usValue) { m_usMinNumToSpawn = usValue; }
    std::uint16_t GetMaxNumToSpawn() const { return m_usMaxNumToSpawn; }
    void SetMaxNumToSpawn(std::uint16_t usValue) { m_usMaxNumToSpawn = usValue; }
    float GetSpawnSpeedChaos() const { return m_fSpawnSpeedChaos; }
    void SetSpawnSpeedChaos(float fValue) { m_fSpawnSpeedChaos = fValue; }
    float GetSpawnDirChaos() const { return m_fSpawnDirChaos; }
    void SetSpawnDirChaos(float fValue) { m_fSpawnDirChaos = fValue; }
    float GetLifeSpan() const { return m_fLifeSpan; }
    void SetLifeSpan(float fValue) { m_fLifeSpan = fValue; }
    float GetLifeSpanVar() const { return m_fLifeSpanVar; }
    void SetLifeSpanVar(float fValue) { m_fLifeSpanVar = fValue; }

    // --- NiObject -------------------------------------------------------------------------

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysSpawnModifier* pkClone, NiCloneContext& kContext);

    std::uint16_t m_usNumSpawnGenerations = 1;
    float m_fPercentageSpawned = 1.0f;
    std::uint16_t m_usMinNumToSpawn = 1;
    std::uint16_t m_usMaxNumToSpawn = 1;
    float m_fSpawnSpeedChaos = 0.0f;
    float m_fSpawnDirChaos = 0.0f;
    float m_fLifeSpan = 0.0f;
    float m_fLifeSpanVar = 0.0f;
};
