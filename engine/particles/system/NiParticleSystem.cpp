/*
 * Runs a set of particles through an ordered list of modifiers and carries that list through
 * loading, saving, comparing and cloning. StepParticles is the centre: it merges pending
 * particles, restarts if needed, then lets the active modifiers work on the shared NiPSysData. The
 * list decides order and lifetime, while the name map serves lookups, so code that changes one has
 * to keep the other in step. Cloning does this in two passes, the list in FillClone and the map in
 * FinishClone.
 */
#include "engine/particles/system/NiParticleSystem.h"

#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiTimeController.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/stream/NiStreamLinkOf.h"
#include "engine/particles/controllers/NiPSysModifierCtlr.h"

#include <utility>

NI_IMPLEMENT_TYPE(NiParticleSystem, NiParticles);
NI_IMPLEMENT_CREATE_AND_CLONE(NiParticleSystem);

namespace {
// A step may move, turn and recolour every particle.
constexpr std::uint16_t kStepDirtyBits =
    NiGeometryData::DIRTY_VERTICES | NiGeometryData::DIRTY_NORMALS | NiGeometryData::DIRTY_COLORS;
}  // namespace

NiParticleSystem::NiParticleSystem() : m_kModifierMap(MODIFIER_MAP_BUCKETS, true) {}

NiParticleSystem::NiParticleSystem(NiPSysData* pkData, bool bWorldSpace)
    : NiParticles(pkData), m_bWorldSpace(bWorldSpace), m_kModifierMap(MODIFIER_MAP_BUCKETS, true) {}

NiParticleSystem::~NiParticleSystem() {
    // A modifier someone else still holds must not point at a dead system.
    for (auto kPos = m_kModifierList.GetHeadPos(); kPos;) {
        NiPSysModifier* pkModifier = m_kModifierList.GetNext(kPos);
        // The check leaves alone a modifier that has since been given to another system.
        if (pkModifier && pkModifier->GetSystem() == this) pkModifier->SetSystem(nullptr);
    }
    // The map's plain pointers go before the list drops the references that keep the modifiers
    // alive.
    m_kModifierMap.RemoveAll();
    m_kModifierList.RemoveAll();
}

NiPSysData* NiParticleSystem::GetPSysData() const {
    // Gives null for data of another kind, so callers can treat that case like a system without
    // data.
    return NiDynamicCast<NiPSysData>(GetModelData());
}

// --- Modifiers ----------------------------------------------------------------------------

void NiParticleSystem::AddModifier(NiPSysModifier* pkModifier) {
    AddModifier(NiPointer<NiPSysModifier>(pkModifier));
}

void NiParticleSystem::AddModifier(NiPointer<NiPSysModifier>&& spModifier) {
    // Taken before the move into the list, which may empty spModifier while the name and system
    // steps still need the modifier.
    NiPSysModifier* pkModifier = spModifier;
    if (!pkModifier) return;
    // Before the first modifier of greater order. Files list modifiers in order, so a loaded
    // one goes last and its reference moves in.
    const std::uint32_t uiOrder = pkModifier->GetOrder();
    // With orders 10, 20, 20 in the list, a new 20 runs off the end and is appended, while a new
    // 15 stops at the first 20 and goes before it.
    auto kPos = m_kModifierList.GetHeadPos();
    while (kPos && kPos->m_element->GetOrder() <= uiOrder) kPos = kPos->m_pNext;
    if (kPos) {
        m_kModifierList.InsertBefore(kPos, spModifier);
    } else {
        m_kModifierList.AddTail(std::move(spModifier));
    }
    if (const char* pcName = pkModifier->GetName()) m_kModifierMap.SetAt(pcName, pkModifier);
    pkModifier->SetSystem(this);
}

NiPSysModifier* NiParticleSystem::GetModifierByName(const char* pcName) const {
    NiPSysModifier* pkModifier = nullptr;
    if (pcName) m_kModifierMap.GetAt(pcName, pkModifier);
    return pkModifier;
}

void NiParticleSystem::InitializeNewParticle(std::uint16_t usIndex) {
    NiPSysData* pkData = GetPSysData();
    // List order matters here as well: a later modifier can build on or overwrite what an earlier
    // one set for the particle.
    for (auto kPos = m_kModifierList.GetHeadPos(); kPos;) {
        m_kModifierList.GetNext(kPos)->PrepareNewParticle(pkData, usIndex);
    }
}

// --- Stepping -----------------------------------------------------------------------------

void NiParticleSystem::StepParticles(float fTime) {
    NiPSysData* pkData = GetPSysData();
    // A pending reset request survives this return and is honoured by the first step that has
    // data.
    if (!pkData) return;
    // Comes before the restart test, so on a restarting step the pending batch is discarded with
    // the live particles.
    pkData->ResolveAddedParticles();
    // A last time of 5.0 and a new time of 0.2 restart the system; equal times do not. UNSET_TIME
    // is the lowest finite float, so an unset time cannot pass the second test for a finite fTime.
    if (m_bResetRequested || m_fLastUpdateTime > fTime) {
        Restart();
        m_bResetRequested = false;
    }
    // On the first step, and on one that has just restarted, modifiers that read GetLastUpdateTime
    // see no elapsed time instead of a huge interval.
    if (m_fLastUpdateTime == UNSET_TIME) m_fLastUpdateTime = fTime;
    for (auto kPos = m_kModifierList.GetHeadPos(); kPos;) {
        NiPSysModifier* pkModifier = m_kModifierList.GetNext(kPos);
        if (pkModifier->GetActive()) pkModifier->Advance(fTime, pkData);
    }
    pkData->MarkDirty(kStepDirtyBits);
    // Stored only after the loop, so that during Advance the system still reports the previous
    // step's time.
    m_fLastUpdateTime = fTime;
}

void NiParticleSystem::Restart() {
    // Only the emptying depends on data; modifiers and controllers are notified either way.
    if (NiPSysData* pkData = GetPSysData()) {
        pkData->SetActiveVertexCount(0);
        pkData->SetAddedParticleCount(0);
        pkData->SetAddedParticlesBase(0);
    }
    // Unset before the notifications, so a callback that asks for the last update time already
    // sees the restarted state.
    m_fLastUpdateTime = UNSET_TIME;
    for (auto kPos = m_kModifierList.GetHeadPos(); kPos;) m_kModifierList.GetNext(kPos)->OnSystemReset();
    // Modifier controllers hang in this object's controller chain, not in the modifier list, so
    // they need a walk of their own. Other controllers in the chain are passed over.
    for (NiTimeController* pkController = GetControllers(); pkController;
         pkController = pkController->GetNextController()) {
        if (auto* pkModifierCtlr = NiDynamicCast<NiPSysModifierCtlr>(pkController)) pkModifierCtlr->OnSystemReset();
    }
}

// --- NiAVObject ---------------------------------------------------------------------------

void NiParticleSystem::ComputeUpdateFlags(bool& rbSelective, bool, bool& rbRigid) {
    // The same answers go to the caller and into this object's own flags, and the two have to
    // agree. The transform hint is left unnamed because the result does not depend on it.
    rbSelective = true;
    rbRigid = false;
    SetFlagBit(SELECTIVE_UPDATE_MASK, true);
    SetFlagBit(SELECTIVE_XFORMS_MASK, true);
    SetFlagBit(SELECTIVE_PROP_CONTROLLER_MASK, true);
    SetFlagBit(SELECTIVE_RIGID_MASK, false);
}

void NiParticleSystem::PropagateUpdate(float fTime, bool bRunControllers) {
    ComputeWorldTransform();
    NiParticles::PropagateUpdate(fTime, bRunControllers);
}

void NiParticleSystem::SelectiveUpdate(float fTime) {
    if (GetSelectiveUpdateTransforms()) ComputeWorldTransform();
    SelectiveUpdateSelf(fTime);
}

void NiParticleSystem::PropagateSelectiveUpdate(float fTime) {
    SelectiveUpdate(fTime);
}

void NiParticleSystem::PropagateRigidUpdate(float fTime) {
    // A rigid pass does the full selective work, because particles move within the system even
    // when its parent is rigid.
    SelectiveUpdate(fTime);
}

void NiParticleSystem::ComputeWorldTransform() {
    // Needed in world space too: the scale it works out is kept, and only rotation and translation
    // are replaced afterwards.
    NiParticles::ComputeWorldTransform();
    if (!m_bWorldSpace) return;
    m_kWorld.m_kRotate = NiMat33::IDENTITY;
    m_kWorld.m_kTranslate = NiVec3::ZERO;
}

void NiParticleSystem::ComputeWorldBound() {
    NiParticles::ComputeWorldBound();
    if (!m_bWorldSpace || !m_spModelData) return;
    const NiSphereBound& kBound = m_spModelData->GetBound();
    const float fScale = m_kWorld.m_fScale;
    // With a scale of 2, a data bound centred at (1, 0, 0) with radius 3 becomes centre (2, 0, 0)
    // with radius 6. No rotation or translation is applied, matching ComputeWorldTransform.
    m_kWorldBound.Set(kBound.m_kCenter * fScale, kBound.m_fRadius * fScale);
}

// --- Stream -------------------------------------------------------------------------------

void NiParticleSystem::ReadFromStream(NiObjectStream& kStream) {
    NiParticles::ReadFromStream(kStream);
    kStream.ReadBool(m_bWorldSpace);
    // Takes in the count and links that WriteToStream puts after the world space flag; the two
    // methods must keep the same order.
    kStream.ReadLinkIdArray();
}

void NiParticleSystem::ResolveLinks(NiObjectStream& kStream) {
    // The base class goes first so that the model data is in place for the check below and its
    // links are taken before the modifiers' links.
    NiParticles::ResolveLinks(kStream);
    // A system without data is whole (it steps as nothing); data of another kind is not.
    if (GetModelData() && !GetPSysData()) {
        kStream.ReportDamage("NIF file gives a particle system data that is not particle-system data.");
    }
    const std::uint32_t uiCount = kStream.NextLinkCount();
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        NiPointer<NiPSysModifier> spModifier;
        if (NiNextLinkedReferenceOf(kStream, spModifier,
                                    "NIF file links a particle system to a modifier that is not a particle modifier.")) {
            AddModifier(std::move(spModifier));
        }
    }
}

bool NiParticleSystem::RegisterForSave(NiObjectStream& kStream) {
    if (!NiParticles::RegisterForSave(kStream)) return false;
    for (auto kPos = m_kModifierList.GetHeadPos(); kPos;) m_kModifierList.GetNext(kPos)->RegisterForSave(kStream);
    return true;
}

void NiParticleSystem::WriteToStream(NiObjectStream& kStream) {
    NiParticles::WriteToStream(kStream);
    kStream.WriteBool(m_bWorldSpace);
    kStream.WriteValue(m_kModifierList.GetSize());
    for (auto kPos = m_kModifierList.GetHeadPos(); kPos;) kStream.WriteLink(m_kModifierList.GetNext(kPos));
}

// --- Equality, description, clone ---------------------------------------------------------

bool NiParticleSystem::EqualsObject(const NiObject* pkOther) const {
    // A modifier's object may hold this system (gravity towards its parent node), and
    // comparing that object comes back here: when it comes back to the same pair, the
    // comparison already under way decides. A different counterpart is still compared.
    return m_kComparingWith.Compare(pkOther, [&] { return EqualsWhileComparing(pkOther); });
}

bool NiParticleSystem::EqualsWhileComparing(const NiObject* pkOther) const {
    if (!NiParticles::EqualsObject(pkOther)) return false;
    // The cast relies on the base comparison having turned away null and objects of another type.
    const auto* pkSystem = static_cast<const NiParticleSystem*>(pkOther);
    if (m_bWorldSpace != pkSystem->m_bWorldSpace) return false;
    // Catches extra modifiers on the other side, which a walk over this system's list would not
    // notice.
    if (m_kModifierList.GetSize() != pkSystem->m_kModifierList.GetSize()) return false;
    // Each modifier, listed or mapped, equals the other system's of its name.
    const auto EqualsTheirs = [pkSystem](const NiPSysModifier* pkModifier, const char* pcName) {
        const NiPSysModifier* pkTheirs = pkSystem->GetModifierByName(pcName);
        return pkTheirs && pkModifier->EqualsObject(pkTheirs);
    };
    for (auto kPos = m_kModifierList.GetHeadPos(); kPos;) {
        const NiPSysModifier* pkModifier = m_kModifierList.GetNext(kPos);
        if (!EqualsTheirs(pkModifier, pkModifier->GetName())) return false;
    }
    // The lookup uses the map's own key instead of the modifier's current name, so an entry filed
    // under a different name is compared too.
    for (auto kPos = m_kModifierMap.FirstPosition(); kPos;) {
        const char* pcName = nullptr;
        NiPSysModifier* pkModifier = nullptr;
        m_kModifierMap.NextEntry(kPos, pcName, pkModifier);
        if (!EqualsTheirs(pkModifier, pcName)) return false;
    }
    return true;
}

void NiParticleSystem::DescribeFields(NiDescription& kLines) const {
    NiParticles::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeBool("World Space", m_bWorldSpace));
    for (auto kPos = m_kModifierList.GetHeadPos(); kPos;) m_kModifierList.GetNext(kPos)->DescribeFields(kLines);
}

void NiParticleSystem::FillClone(NiParticleSystem* pkClone, NiCloneContext& kContext) {
    NiParticles::FillClone(pkClone, kContext);
    pkClone->m_bWorldSpace = m_bWorldSpace;
    // The clone carries on from the same moment, so its next step at a later time does not restart
    // it.
    pkClone->m_fLastUpdateTime = m_fLastUpdateTime;
    for (auto kPos = m_kModifierList.GetHeadPos(); kPos;) {
        NiObject* pkCopy = m_kModifierList.GetNext(kPos)->CloneIfNew(kContext);
        // Appended directly because the source list is already in order; AddModifier would also
        // make the name entry, which is left to FinishClone.
        pkClone->m_kModifierList.AddTail(NiDynamicCast<NiPSysModifier>(pkCopy));
    }
    // The clone needs its own particle data, since two systems stepping one set would both move
    // the same particles.
    if (m_spModelData) pkClone->SetModelData(static_cast<NiGeometryData*>(m_spModelData->CloneIfNew(kContext)));
}

void NiParticleSystem::FinishClone(NiCloneContext& kContext) {
    NiParticles::FinishClone(kContext);
    auto* pkClone = static_cast<NiParticleSystem*>(kContext.FindClone(this));
    if (pkClone && pkClone != this) {
        for (auto kPos = m_kModifierMap.FirstPosition(); kPos;) {
            const char* pcName = nullptr;
            NiPSysModifier* pkModifier = nullptr;
            m_kModifierMap.NextEntry(kPos, pcName, pkModifier);
            // The copy is filed under the source's key, and an entry whose modifier has no copy is
            // left out.
            if (auto* pkCopy = NiDynamicCast<NiPSysModifier>(kContext.FindClone(pkModifier))) {
                pkClone->m_kModifierMap.SetAt(pcName, pkCopy);
            }
        }
    }
    for (auto kPos = m_kModifierList.GetHeadPos(); kPos;) {
        NiPSysModifier* pkModifier = m_kModifierList.GetNext(kPos);
        // Called on the source's modifiers, as this method itself runs on the source. The check
        // avoids finishing an object twice and stops a modifier that leads back here from
        // recursing forever.
        if (!kContext.IsProcessed(pkModifier)) pkModifier->FinishClone(kContext);
    }
    if (m_spModelData && !kContext.IsProcessed(m_spModelData)) m_spModelData->FinishClone(kContext);
}
