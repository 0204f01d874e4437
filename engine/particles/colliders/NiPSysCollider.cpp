/*
 * Holds what collider shapes have in common: the chain link, the response to a recorded collision,
 * and loading, saving, comparing and cloning. A shape's search leaves a point and time in the
 * collider, and ResolveCollision then applies them to the particle, so the two must run in that
 * order for the same particle. Loading and cloning each take two passes, because the spawn
 * modifier, manager and next collider are objects of their own. Saving, describing and cloning
 * pass along the chain from link to link.
 */
#include "engine/particles/colliders/NiPSysCollider.h"

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/particles/colliders/NiPSysColliderManager.h"
#include "engine/particles/modifiers/NiPSysSpawnModifier.h"
#include "engine/particles/system/NiParticleSystem.h"

#include <utility>

NI_IMPLEMENT_TYPE(NiPSysCollider, NiObject);

NiPSysCollider::~NiPSysCollider() = default;

namespace {

// The chain was loop-free before, so this walk ends.
bool ChainReaches(const NiPSysCollider* pkFrom, const NiPSysCollider* pkCollider) {
    for (const NiPSysCollider* pkLink = pkFrom; pkLink; pkLink = pkLink->GetNext()) {
        // The starting collider is tested too, so linking a collider to itself is refused. A null
        // start reaches nothing, which lets SetNext(nullptr) cut the chain.
        if (pkLink == pkCollider) return true;
    }
    return false;
}

// The object's copy when it was copied in the same operation, else the object itself.
template <class T>
T* CopyOrSame(NiCloneContext& kContext, T* pkObject) {
    if (!pkObject) return nullptr;
    T* pkCopy = NiDynamicCast<T>(kContext.FindClone(pkObject));
    return pkCopy ? pkCopy : pkObject;
}

}  // namespace

bool NiPSysCollider::SetNext(NiPSysCollider* pkNext) {
    if (ChainReaches(pkNext, this)) return false;
    m_spNext = pkNext;
    return true;
}

// Does nothing by default, matching SearchesBlocks, which answers false unless a shape overrides
// it.
void NiPSysCollider::FindCollisions(Search&, NiPSysData*) {}

void NiPSysCollider::ResolveCollision(float fTime, NiPSysData* pkData, std::uint16_t usIndex) {
    // The index is checked against the active count because a particle may have been removed since
    // the collision was found.
    if (!pkData || !pkData->GetVertices() || usIndex >= pkData->GetActiveVertexCount()) return;
    pkData->GetVertices()[usIndex] = m_kCollisionPoint;
    if (m_bSpawnOnCollide && m_pkSpawnModifier) {
        m_pkSpawnModifier->SpawnParticles(fTime, m_fCollisionTime, usIndex, m_pkManager ? m_pkManager->GetSystem() : nullptr);
    }
    // Removal comes last: the move and the spawn above both use the index, which stands for this
    // particle only while it is still in the data.
    if (m_bDieOnCollide) pkData->RemoveParticle(usIndex);
}

NiXform NiPSysCollider::SystemWorldTransform() const {
    const NiParticleSystem* pkSystem = m_pkManager ? m_pkManager->GetSystem() : nullptr;
    return pkSystem ? pkSystem->GetWorldTransform() : NiXform();
}

void NiPSysCollider::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    kStream.ReadValue(m_fBounce);
    kStream.ReadBool(m_bSpawnOnCollide);
    kStream.ReadBool(m_bDieOnCollide);
    // Spawn modifier, manager, next collider.
    kStream.ReadLinkId();
    kStream.ReadLinkId();
    kStream.ReadLinkId();
    m_pkSpawnModifier = nullptr;
    m_pkManager = nullptr;
    m_spNext = nullptr;
}

void NiPSysCollider::ResolveLinks(NiObjectStream& kStream) {
    NiObject::ResolveLinks(kStream);
    NiObject* pkSpawn = kStream.NextLinkedObject();
    NiObject* pkManager = kStream.NextLinkedObject();
    // Taken as a counted reference because this collider shares ownership of the next one, unlike
    // the two plain back pointers above.
    NiPointer<NiObject> spNext = kStream.NextLinkedReference();
    m_pkSpawnModifier = NiDynamicCast<NiPSysSpawnModifier>(pkSpawn);
    m_pkManager = NiDynamicCast<NiPSysColliderManager>(pkManager);
    // Noted before the move below, which may empty spNext. It tells a link to the wrong kind of
    // object from no link at all, which is allowed.
    const bool bNextLinked = spNext;
    NiPointer<NiPSysCollider> spNextCollider = NiDynamicCast<NiPSysCollider>(std::move(spNext));
    if ((pkSpawn && !m_pkSpawnModifier) || (pkManager && !m_pkManager) || (bNextLinked && !spNextCollider)) {
        kStream.ReportDamage("NIF file links a particle collider to an object of the wrong kind.");
        return;
    }
    // A loop would make every walk along the chain go round forever.
    if (ChainReaches(spNextCollider, this)) {
        kStream.ReportDamage("NIF file links a particle collider chain back into itself.");
        return;
    }
    m_spNext = std::move(spNextCollider);
}

// Stops when the base declines this object, and otherwise carries on down the chain. The spawn
// modifier and manager are not registered from here, though links to them are written.
bool NiPSysCollider::RegisterForSave(NiObjectStream& kStream) {
    if (!NiObject::RegisterForSave(kStream)) return false;
    if (m_spNext) m_spNext->RegisterForSave(kStream);
    return true;
}

// The order must match ReadFromStream for the values, and ResolveLinks for the three links.
void NiPSysCollider::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    kStream.WriteValue(m_fBounce);
    kStream.WriteBool(m_bSpawnOnCollide);
    kStream.WriteBool(m_bDieOnCollide);
    kStream.WriteLink(m_pkSpawnModifier);
    kStream.WriteLink(m_pkManager);
    kStream.WriteLink(m_spNext);
}

bool NiPSysCollider::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    // The cast relies on the base comparison having turned away null and objects of another type.
    // The recorded collision point and time are left out of the comparison, being results of a
    // search and not settings.
    const auto* pkCollider = static_cast<const NiPSysCollider*>(pkOther);
    return m_fBounce == pkCollider->m_fBounce && m_bSpawnOnCollide == pkCollider->m_bSpawnOnCollide &&
           m_bDieOnCollide == pkCollider->m_bDieOnCollide &&
           NiPSysModifier::EqualObjects(m_pkSpawnModifier, pkCollider->m_pkSpawnModifier) &&
           (m_pkManager == nullptr) == (pkCollider->m_pkManager == nullptr) &&
           NiPSysModifier::EqualObjects(m_spNext, pkCollider->m_spNext);
}

void NiPSysCollider::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeFloat("Bounce", m_fBounce));
    kLines.Add(NiDescribeBool("Spawn on Collide", m_bSpawnOnCollide));
    kLines.Add(NiDescribeBool("Die on Collide", m_bDieOnCollide));
    // A spawn modifier without a name prints "None", the same as no modifier.
    const char* pcSpawn = m_pkSpawnModifier && m_pkSpawnModifier->GetName() ? m_pkSpawnModifier->GetName() : "None";
    kLines.Add(NiDescribeString("Spawn Modifier", pcSpawn));
    kLines.Add(NiDescribePointer("Manager", m_pkManager));
    if (m_spNext) m_spNext->DescribeFields(kLines);
}

void NiPSysCollider::FillClone(NiPSysCollider* pkClone, NiCloneContext& kContext) {
    NiObject::FillClone(pkClone, kContext);
    pkClone->m_fBounce = m_fBounce;
    pkClone->m_bSpawnOnCollide = m_bSpawnOnCollide;
    pkClone->m_bDieOnCollide = m_bDieOnCollide;
    // These two still point at the originals; FinishClone swaps them for copies once the whole
    // cloning operation has made its objects. The collision point and time are not carried over.
    pkClone->m_pkSpawnModifier = m_pkSpawnModifier;
    pkClone->m_pkManager = m_pkManager;
    if (m_spNext) pkClone->m_spNext = static_cast<NiPSysCollider*>(m_spNext->CloneIfNew(kContext));
}

void NiPSysCollider::FinishClone(NiCloneContext& kContext) {
    NiObject::FinishClone(kContext);
    // An object that was not copied keeps its original pointer through CopyOrSame, so a collider
    // cloned alone still refers to the same manager and spawn modifier.
    if (auto* pkClone = static_cast<NiPSysCollider*>(kContext.FindClone(this)); pkClone && pkClone != this) {
        pkClone->m_pkSpawnModifier = CopyOrSame(kContext, m_pkSpawnModifier);
        pkClone->m_pkManager = CopyOrSame(kContext, m_pkManager);
    }
    // The walk follows the original chain, not the copy's, because copies are looked up by their
    // originals.
    if (m_spNext) m_spNext->FinishClone(kContext);
}
