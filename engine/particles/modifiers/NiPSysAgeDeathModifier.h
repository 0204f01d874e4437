#pragma once
// Ages every live particle by the time since its last update and removes those older than
// their life span (an age equal to the span survives), optionally spawning children where
// they died. The particles are walked from the last down, so the particle that a removal
// moves into the freed slot has already been visited.
//
// The spawn modifier belongs to a system's modifier list and is not counted here.
//
// File form after the modifier's fields: spawn on death u8, link to the spawn modifier.

#include "engine/particles/modifiers/NiPSysModifier.h"

class NiPSysSpawnModifier;

class NiPSysAgeDeathModifier : public NiPSysModifier {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiPSysAgeDeathModifier() = default;
    NiPSysAgeDeathModifier(const char* pcName, std::uint32_t uiOrder) : NiPSysModifier(pcName, uiOrder) {}

    void Advance(float fTime, NiPSysData* pkData) override;

    bool GetSpawnOnDeath() const { return m_bSpawnOnDeath; }
    void SetSpawnOnDeath(bool bValue) { m_bSpawnOnDeath = bValue; }
    NiPSysSpawnModifier* GetSpawnModifier() const { return m_pkSpawnModifier; }
    void SetSpawnModifier(NiPSysSpawnModifier* pkModifier) { m_pkSpawnModifier = pkModifier; }

    // The copy keeps the flag; FinishClone points it at the spawn modifier's copy when
    // there is one, else at the same spawn modifier.
    NiObject* MakeClone(NiCloneContext& kContext) override;
    void FinishClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysAgeDeathModifier* pkClone, NiCloneContext& kContext);

    bool m_bSpawnOnDeath = false;
    NiPSysSpawnModifier* m_pkSpawnModifier = nullptr;
};
