/*
 * Ends particles whose age has passed their life span. Each step adds the elapsed time to a
 * particle's age, and an expired one can first hand its slot to the spawn modifier and is then
 * removed from the data. The link to the spawn modifier is set in a second pass after both loading
 * and cloning, because the linked object may not be available while the plain fields are being
 * filled.
 */
#include "engine/particles/modifiers/NiPSysAgeDeathModifier.h"

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/particles/modifiers/NiPSysSpawnModifier.h"

NI_IMPLEMENT_TYPE(NiPSysAgeDeathModifier, NiPSysModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysAgeDeathModifier);

void NiPSysAgeDeathModifier::Advance(float fTime, NiPSysData* pkData) {
    if (!pkData || !pkData->GetParticleInfo()) return;
    NiParticleInfo* pkInfos = pkData->GetParticleInfo();
    for (std::int32_t i = static_cast<std::int32_t>(pkData->GetActiveVertexCount()) - 1; i >= 0; --i) {
        NiParticleInfo& rkInfo = pkInfos[i];
        // With age 2.0, last update 10.0 and time 10.5 the new age is 2.5. The last update is not
        // moved on here, so a second call before it changes would add the same interval again.
        rkInfo.m_fAge = (fTime - rkInfo.m_fLastUpdate) + rkInfo.m_fAge;
        if (!(rkInfo.m_fAge > rkInfo.m_fLifeSpan)) continue;
        const auto usIndex = static_cast<std::uint16_t>(i);
        if (m_bSpawnOnDeath && m_pkSpawnModifier) {
            // The second argument is the moment of death inside the step: time 10.5, life span 2.3
            // and age 2.5 give 10.3. Spawning comes before the removal because the index must
            // still name the dead particle.
            m_pkSpawnModifier->SpawnParticles(fTime, fTime + rkInfo.m_fLifeSpan - rkInfo.m_fAge, usIndex, m_pkSystem);
        }
        pkData->RemoveParticle(usIndex);
    }
}

void NiPSysAgeDeathModifier::ReadFromStream(NiObjectStream& kStream) {
    NiPSysModifier::ReadFromStream(kStream);
    kStream.ReadBool(m_bSpawnOnDeath);
    // The id is read to keep the stream position and link order; the pointer stays null until
    // ResolveLinks.
    kStream.ReadLinkId();
    m_pkSpawnModifier = nullptr;
}

void NiPSysAgeDeathModifier::ResolveLinks(NiObjectStream& kStream) {
    NiPSysModifier::ResolveLinks(kStream);
    // Takes one linked object for the one id read above, after the base class has taken its own.
    NiObject* pkLinked = kStream.NextLinkedObject();
    m_pkSpawnModifier = NiDynamicCast<NiPSysSpawnModifier>(pkLinked);
    // A null link is accepted silently; an object of another type is reported and leaves the
    // pointer null.
    if (pkLinked && !m_pkSpawnModifier) {
        kStream.ReportDamage("NIF file links an age death modifier to an object that is not a spawn modifier.");
    }
}

void NiPSysAgeDeathModifier::WriteToStream(NiObjectStream& kStream) {
    NiPSysModifier::WriteToStream(kStream);
    kStream.WriteBool(m_bSpawnOnDeath);
    kStream.WriteLink(m_pkSpawnModifier);
}

bool NiPSysAgeDeathModifier::EqualsObject(const NiObject* pkOther) const {
    if (!NiPSysModifier::EqualsObject(pkOther)) return false;
    const auto* pkAgeDeath = static_cast<const NiPSysAgeDeathModifier*>(pkOther);
    return m_bSpawnOnDeath == pkAgeDeath->m_bSpawnOnDeath &&
           EqualObjects(m_pkSpawnModifier, pkAgeDeath->m_pkSpawnModifier);
}

void NiPSysAgeDeathModifier::DescribeFields(NiDescription& kLines) const {
    NiPSysModifier::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeBool("Spawn on Death", m_bSpawnOnDeath));
    const char* pcSpawn = m_pkSpawnModifier && m_pkSpawnModifier->GetName() ? m_pkSpawnModifier->GetName() : "None";
    kLines.Add(NiDescribeString("Spawn Modifier", pcSpawn));
}

void NiPSysAgeDeathModifier::FillClone(NiPSysAgeDeathModifier* pkClone, NiCloneContext& kContext) {
    NiPSysModifier::FillClone(pkClone, kContext);
    // The spawn modifier is left to FinishClone, when its copy can be looked up.
    pkClone->m_bSpawnOnDeath = m_bSpawnOnDeath;
}

void NiPSysAgeDeathModifier::FinishClone(NiCloneContext& kContext) {
    NiPSysModifier::FinishClone(kContext);
    auto* pkClone = static_cast<NiPSysAgeDeathModifier*>(kContext.FindClone(this));
    if (!pkClone || pkClone == this) return;
    auto* pkSpawnCopy = m_pkSpawnModifier ? NiDynamicCast<NiPSysSpawnModifier>(kContext.FindClone(m_pkSpawnModifier)) : nullptr;
    pkClone->m_pkSpawnModifier = pkSpawnCopy ? pkSpawnCopy : m_pkSpawnModifier;
}
