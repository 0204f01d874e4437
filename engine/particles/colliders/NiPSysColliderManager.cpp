/*
 * Once per step, finds each live particle's earliest collision along a linked chain of colliders
 * and has the winning collider change the particle's velocity. Advance first refreshes the chain's
 * shapes, then searches either one particle at a time or, when the whole chain allows it, in
 * blocks copied into column arrays. Both ways store in the particle's last update time the moment
 * from which it still has to be moved. A collider can hold one recorded collision at a time, so
 * the block path keeps results per particle and puts them back into the collider before resolving.
 */
#include "engine/particles/colliders/NiPSysColliderManager.h"

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/particles/system/NiParticleSystem.h"

#include <algorithm>
#include <utility>

NI_IMPLEMENT_TYPE(NiPSysColliderManager, NiPSysModifier);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysColliderManager);

namespace {

// Columns of the block's positions and velocities, and every particle's search open until
// this step's time.
void LoadSearch(NiPSysCollider::Search& rkSearch, const NiPSysData& kData, float fTime) {
    // Both pointers are moved to the block's first particle, so slot j of the search stands for
    // particle uiFirst + j.
    const NiVec3* pkPositions = kData.GetVertices() + rkSearch.uiFirst;
    const NiParticleInfo* pkInfos = kData.GetParticleInfo() + rkSearch.uiFirst;
    for (std::uint32_t j = 0; j < rkSearch.uiCount; ++j) {
        rkSearch.afPositionX[j] = pkPositions[j].x;
        rkSearch.afPositionY[j] = pkPositions[j].y;
        rkSearch.afPositionZ[j] = pkPositions[j].z;
        const NiVec3& kVelocity = pkInfos[j].m_kVelocity;
        rkSearch.afVelocityX[j] = kVelocity.x;
        rkSearch.afVelocityY[j] = kVelocity.y;
        rkSearch.afVelocityZ[j] = kVelocity.z;
        // Colliders lower this end time as they find collisions, so a collider further down the
        // chain has to hit earlier to win.
        rkSearch.afEndTime[j] = fTime;
        rkSearch.apkHit[j] = nullptr;
        rkSearch.abEnded[j] = false;
    }
}

}  // namespace

void NiPSysColliderManager::Advance(float fTime, NiPSysData* pkData) {
    if (!pkData || !m_pkSystem || !pkData->GetParticleInfo() || !pkData->GetVertices()) return;
    // Must come before the search, which reads the shapes cached by this call. Only the first
    // collider is called here; each one passes the refresh on along the chain.
    if (m_spColliders && pkData->GetActiveVertexCount() != 0) m_spColliders->RefreshWorldShape();
    // The system's last update is still the previous step's time.
    const float fStart = m_pkSystem->GetLastUpdateTime();
    if (SearchesBlocks()) {
        AdvanceInBlocks(fTime, fStart, pkData);
    } else {
        AdvanceOneByOne(fTime, fStart, pkData);
    }
}

void NiPSysColliderManager::AdvanceOneByOne(float fTime, float fStart, NiPSysData* pkData) {
    NiParticleInfo* pkInfos = pkData->GetParticleInfo();
    // The count is read again each time: a collision may remove the particle.
    for (std::uint32_t i = 0; i < pkData->GetActiveVertexCount(); ++i) {
        const auto usIndex = static_cast<std::uint16_t>(i);
        // Set anew for each particle, because the search lowers it to the collision time. With a
        // step from 1.0 to 1.1 and a hit at 1.04, fEnd comes back as 1.04 and becomes the
        // particle's last update time.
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

bool NiPSysColliderManager::SearchesBlocks() const {
    // An empty chain takes the one-by-one path, which still gives every particle the previous
    // step's time.
    if (!m_spColliders) return false;
    for (const NiPSysCollider* pkCollider = m_spColliders; pkCollider; pkCollider = pkCollider->GetNext()) {
        if (!pkCollider->SearchesBlocks() || pkCollider->GetSpawnOnCollide() || pkCollider->GetDieOnCollide()) {
            return false;
        }
    }
    return true;
}

void NiPSysColliderManager::AdvanceInBlocks(float fTime, float fStart, NiPSysData* pkData) {
    NiParticleInfo* pkInfos = pkData->GetParticleInfo();
    // Reading the count once is enough here: SearchesBlocks has ruled out colliders that spawn or
    // remove particles.
    const std::uint32_t uiParticles = pkData->GetActiveVertexCount();
    NiPSysCollider::Search kSearch;
    kSearch.fStartTime = fStart;
    for (std::uint32_t uiFirst = 0; uiFirst < uiParticles; uiFirst += NiPSysCollider::Search::SIZE) {
        kSearch.uiFirst = uiFirst;
        // The last block may be short. If SIZE were 64, 150 particles would make blocks of 64, 64
        // and 22.
        kSearch.uiCount = std::min(NiPSysCollider::Search::SIZE, uiParticles - uiFirst);
        LoadSearch(kSearch, *pkData, fTime);
        m_kLastCollisions.clear();
        // The whole chain searches the block before any collision is resolved. No velocity changes
        // meanwhile, so the columns stay equal to the particle records that colliders also read.
        for (NiPSysCollider* pkCollider = m_spColliders; pkCollider; pkCollider = pkCollider->GetNext()) {
            pkCollider->FindCollisions(kSearch, pkData);
            // Saved before resolving starts, since the loop below overwrites both fields. Entries
            // are in chain order.
            m_kLastCollisions.emplace_back(pkCollider->m_kCollisionPoint, pkCollider->m_fCollisionTime);
        }
        // Each collision is resolved from what its collider recorded for that particle;
        // then every collider holds its last recorded collision again, as after a search
        // particle by particle.
        for (std::uint32_t j = 0; j < kSearch.uiCount; ++j) {
            NiPSysCollider* pkHit = kSearch.apkHit[j];
            const auto usIndex = static_cast<std::uint16_t>(uiFirst + j);
            if (pkHit) {
                // After the search these fields describe the last particle this collider hit, not
                // particle j. ResolveCollision reads them, so they must be set first.
                pkHit->m_kCollisionPoint = kSearch.akPoint[j];
                pkHit->m_fCollisionTime = kSearch.afTime[j];
                pkHit->ResolveCollision(fTime, pkData, usIndex);
                pkInfos[usIndex].m_fLastUpdate = kSearch.afEndTime[j];
            } else {
                pkInfos[usIndex].m_fLastUpdate = fStart;
            }
        }
        // The chain is walked in the same order in which the list was filled, which keeps each
        // collider paired with its own entry.
        auto kLast = m_kLastCollisions.cbegin();
        for (NiPSysCollider* pkCollider = m_spColliders; pkCollider; pkCollider = pkCollider->GetNext(), ++kLast) {
            pkCollider->m_kCollisionPoint = kLast->first;
            pkCollider->m_fCollisionTime = kLast->second;
        }
    }
}

bool NiPSysColliderManager::AddCollider(NiPSysCollider* pkCollider) {
    if (!pkCollider) return false;
    if (!m_spColliders) {
        m_spColliders = pkCollider;
    } else {
        NiPSysCollider* pkLast = m_spColliders;
        // One walk does two jobs: it looks for a duplicate, which would close the chain into a
        // loop, and leaves pkLast at the tail.
        for (NiPSysCollider* pkLink = pkLast; pkLink; pkLink = pkLink->GetNext()) {
            if (pkLink == pkCollider) return false;
            pkLast = pkLink;
        }
        // When the link is refused, the collider's manager is left as it was.
        if (!pkLast->SetNext(pkCollider)) return false;
    }
    pkCollider->SetManager(this);
    return true;
}

void NiPSysColliderManager::ReadFromStream(NiObjectStream& kStream) {
    NiPSysModifier::ReadFromStream(kStream);
    // The id is not kept here. ResolveLinks takes the reference from the stream later, and until
    // then the chain is empty.
    kStream.ReadLinkId();
    m_spColliders = nullptr;
}

void NiPSysColliderManager::ResolveLinks(NiObjectStream& kStream) {
    NiPSysModifier::ResolveLinks(kStream);
    NiPointer<NiObject> spLinked = kStream.NextLinkedReference();
    // Noted before the move below empties the pointer. It separates a file with no link, which is
    // valid, from a link to an object of the wrong type.
    const bool bLinked = spLinked;
    m_spColliders = NiDynamicCast<NiPSysCollider>(std::move(spLinked));
    if (bLinked && !m_spColliders) {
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
    // The base comparison comes first because the cast relies on it to have turned away objects of
    // another type.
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

// A second pass over the originals, once the copies exist: colliders use it to point their copies
// at the cloned scene objects.
void NiPSysColliderManager::FinishClone(NiCloneContext& kContext) {
    NiPSysModifier::FinishClone(kContext);
    if (m_spColliders) m_spColliders->FinishClone(kContext);
}
