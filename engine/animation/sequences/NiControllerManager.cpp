#include "engine/animation/sequences/NiControllerManager.h"

#include "engine/animation/library/NiStreamLinks.h"
#include "engine/animation/sequences/NiControllerSequence.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/scene/NiDefaultAVObjectPalette.h"
#include "engine/core/stream/NiObjectStream.h"

#include <utility>
#include <vector>

NI_IMPLEMENT_TYPE(NiControllerManager, NiTimeController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiControllerManager);

namespace {

constexpr std::uint32_t kPaletteVersion = 0x0A010068;  // 10.1.0.104

}  // namespace

NiControllerManager::NiControllerManager() : m_kSequences(0, 1), m_kSequenceIndexByName(NAME_MAP_BUCKETS, true) {}

NiControllerManager::NiControllerManager(NiObjectNET* pkTarget, bool bCumulative) : NiControllerManager() {
    m_bCumulative = bCumulative;
    NiTimeController::AttachTo(pkTarget);
    m_spObjectPalette = new NiDefaultAVObjectPalette(GetTargetObject());
}

NiControllerManager::~NiControllerManager() {
    DetachAllSequences();
}

NiAVObject* NiControllerManager::GetTargetObject() const {
    return NiDynamicCast<NiAVObject>(static_cast<NiObject*>(GetTarget()));
}

NiAVObjectPalette* NiControllerManager::GetObjectPalette() const {
    return m_spObjectPalette;
}

void NiControllerManager::SetObjectPalette(NiDefaultAVObjectPalette* pkPalette) {
    m_spObjectPalette = pkPalette;
}

bool NiControllerManager::HasValidTarget() const {
    return GetTargetObject() != nullptr;
}

// --- Sequences -------------------------------------------------------------------------------

std::uint32_t NiControllerManager::FindSlot(const NiControllerSequence* pkSequence) const {
    if (!pkSequence) return INVALID_SLOT;
    for (std::uint32_t i = 0; i < m_kSequences.GetSize(); ++i) {
        if (m_kSequences.ElementAt(i) == pkSequence) return i;
    }
    return INVALID_SLOT;
}

bool NiControllerManager::HoldsSequence(const NiControllerSequence* pkSequence) const {
    return FindSlot(pkSequence) != INVALID_SLOT;
}

NiControllerSequence* NiControllerManager::GetSequenceAt(std::uint32_t uiSlot) const {
    return uiSlot < m_kSequences.GetSize() ? m_kSequences.ElementAt(uiSlot).Get() : nullptr;
}

std::uint32_t NiControllerManager::GetSlotOfName(const char* pcName) const {
    std::uint32_t uiSlot = INVALID_SLOT;
    return m_kSequenceIndexByName.GetAt(pcName, uiSlot) ? uiSlot : INVALID_SLOT;
}

NiControllerSequence* NiControllerManager::GetSequenceByName(const char* pcName) const {
    const std::uint32_t uiSlot = GetSlotOfName(pcName);
    return uiSlot == INVALID_SLOT ? nullptr : GetSequenceAt(uiSlot);
}

void NiControllerManager::AdoptSequence(NiControllerSequence* pkSequence) {
    AdoptSequence(NiPointer<NiControllerSequence>(pkSequence));
}

void NiControllerManager::AdoptSequence(NiPointer<NiControllerSequence>&& spSequence) {
    NiControllerSequence* pkSequence = spSequence;
    pkSequence->SetOwner(this);
    if (!pkSequence->GetAccumRootName() && GetTarget()) pkSequence->SetAccumRootName(GetTarget()->GetName());
    const std::uint32_t uiSlot = m_kSequences.AddFirstEmpty(std::move(spSequence));
    m_kSequenceIndexByName.SetAt(pkSequence->GetName(), uiSlot);
}

bool NiControllerManager::AttachSequence(NiControllerSequence* pkSequence, const char* pcName, bool bBind) {
    if (!pkSequence || pkSequence->GetOwner()) return false;
    NiPointer<NiControllerSequence> spHeld = pkSequence;
    pkSequence->SetOwner(this);
    if (!pkSequence->GetAccumRootName() && GetTarget()) pkSequence->SetAccumRootName(GetTarget()->GetName());
    // Binding looks names up through this manager's palette, so the owner is set first.
    if (bBind && !pkSequence->BindToTargets(GetTargetObject())) {
        pkSequence->SetOwner(nullptr);
        return false;
    }
    if (pcName) pkSequence->SetName(pcName);
    AdoptSequence(std::move(spHeld));
    return true;
}

NiPointer<NiControllerSequence> NiControllerManager::DetachSlot(std::uint32_t uiSlot) {
    NiPointer<NiControllerSequence> spSequence = m_kSequences.RemoveAt(uiSlot);
    if (!spSequence) return nullptr;
    spSequence->ReleaseBindings();
    spSequence->SetOwner(nullptr);
    for (std::uint32_t i = 0; i < m_kSequences.GetSize(); ++i) {
        NiControllerSequence* pkOther = m_kSequences.ElementAt(i);
        if (pkOther && pkOther->GetTimeSyncSequence() == spSequence) pkOther->ClearTimeSyncSequence();
    }
    spSequence->ClearTimeSyncSequence();
    return spSequence;
}

NiPointer<NiControllerSequence> NiControllerManager::DetachSequence(NiControllerSequence* pkSequence) {
    const std::uint32_t uiSlot = FindSlot(pkSequence);
    if (uiSlot == INVALID_SLOT) return nullptr;
    // Only an entry that maps to this slot goes: another sequence of the same name may own
    // the name.
    const char* pcMappedName = nullptr;
    bool bMapped = false;
    for (auto kPos = m_kSequenceIndexByName.FirstPosition(); kPos;) {
        const char* pcKey = nullptr;
        std::uint32_t uiValue = 0;
        m_kSequenceIndexByName.NextEntry(kPos, pcKey, uiValue);
        if (uiValue == uiSlot) {
            pcMappedName = pcKey;
            bMapped = true;
            break;
        }
    }
    if (bMapped) m_kSequenceIndexByName.RemoveAt(pcMappedName);
    return DetachSlot(uiSlot);
}

NiPointer<NiControllerSequence> NiControllerManager::DetachSequenceByName(const char* pcName) {
    const std::uint32_t uiSlot = GetSlotOfName(pcName);
    if (uiSlot == INVALID_SLOT) return nullptr;
    m_kSequenceIndexByName.RemoveAt(pcName);
    return DetachSlot(uiSlot);
}

void NiControllerManager::DetachAllSequences() {
    for (std::uint32_t i = 0; i < m_kSequences.GetSize(); ++i) {
        NiControllerSequence* pkSequence = m_kSequences.ElementAt(i);
        if (!pkSequence) continue;
        pkSequence->ReleaseBindings();
        pkSequence->SetOwner(nullptr);
        pkSequence->ClearTimeSyncSequence();
    }
    m_kSequences.RemoveAll();
    m_kSequenceIndexByName.RemoveAll();
}

void NiControllerManager::AdvanceTo(float fTime) {
    if (!GetActive()) return;
    for (std::uint32_t i = 0; i < m_kSequences.GetSize(); ++i) {
        if (NiControllerSequence* pkSequence = m_kSequences.ElementAt(i)) pkSequence->Update(fTime, true);
    }
}

// --- Stream ----------------------------------------------------------------------------------

void NiControllerManager::ReadFromStream(NiObjectStream& kStream) {
    NiTimeController::ReadFromStream(kStream);
    kStream.ReadBool(m_bCumulative);
    kStream.ReadLinkIdArray();
    if (kStream.GetFileVersion() >= kPaletteVersion) {
        m_spObjectPalette = NiCheckedLink<NiDefaultAVObjectPalette>(
            kStream, kStream.ReadLinkedReference(), "NIF file links a controller manager to a palette of another class.");
    }
}

void NiControllerManager::ResolveLinks(NiObjectStream& kStream) {
    NiTimeController::ResolveLinks(kStream);
    const std::uint32_t uiCount = kStream.NextLinkCount();
    if (m_kSequences.GetCapacity() < uiCount) m_kSequences.SetCapacity(uiCount);
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        NiPointer<NiObject> spLinked = kStream.NextLinkedReference();
        if (!spLinked) continue;
        NiPointer<NiControllerSequence> spSequence = NiDynamicCast<NiControllerSequence>(std::move(spLinked));
        if (!spSequence) {
            kStream.ReportDamage("NIF file links a controller manager to a sequence of another class.");
            return;
        }
        // The sequence may have resolved its own link to this manager already.
        if (HoldsSequence(spSequence)) continue;
        if (spSequence->GetOwner() && spSequence->GetOwner() != this) continue;
        AdoptSequence(std::move(spSequence));
    }
}

void NiControllerManager::CompleteLoad(NiObjectStream& kStream) {
    NiTimeController::CompleteLoad(kStream);
    // Files before 10.1.0.104 carry no palette: binding needs one over the target.
    if (!m_spObjectPalette) m_spObjectPalette = new NiDefaultAVObjectPalette(GetTargetObject());
    for (std::uint32_t i = 0; i < m_kSequences.GetSize(); ++i) {
        NiControllerSequence* pkSequence = m_kSequences.ElementAt(i);
        if (!pkSequence) continue;
        pkSequence->CompleteOldLayout();
        pkSequence->BindToTargets(GetTargetObject());
    }
}

bool NiControllerManager::RegisterForSave(NiObjectStream& kStream) {
    if (!NiTimeController::RegisterForSave(kStream)) return false;
    for (std::uint32_t i = 0; i < m_kSequences.GetSize(); ++i) {
        if (NiControllerSequence* pkSequence = m_kSequences.ElementAt(i)) pkSequence->RegisterForSave(kStream);
    }
    if (m_spObjectPalette) m_spObjectPalette->RegisterForSave(kStream);
    return true;
}

void NiControllerManager::WriteToStream(NiObjectStream& kStream) {
    NiTimeController::WriteToStream(kStream);
    kStream.WriteBool(m_bCumulative);
    kStream.WriteValue(m_kSequences.GetNonEmptyCount());
    for (std::uint32_t i = 0; i < m_kSequences.GetSize(); ++i) {
        if (NiControllerSequence* pkSequence = m_kSequences.ElementAt(i)) kStream.WriteLink(pkSequence);
    }
    kStream.WriteLink(m_spObjectPalette);
}

bool NiControllerManager::EqualsObject(const NiObject* pkOther) const {
    if (!NiTimeController::EqualsObject(pkOther)) return false;
    const auto* pkManager = static_cast<const NiControllerManager*>(pkOther);
    auto UsedSize = [](const NiTArray<NiPointer<NiControllerSequence>>& kArray) {
        std::uint32_t uiSize = kArray.GetSize();
        while (uiSize > 0 && !kArray.ElementAt(uiSize - 1)) --uiSize;
        return uiSize;
    };
    const std::uint32_t uiSize = UsedSize(m_kSequences);
    if (uiSize != UsedSize(pkManager->m_kSequences)) return false;
    // Equal counts make the one-way lookup a comparison both ways.
    if (m_kSequenceIndexByName.GetCount() != pkManager->m_kSequenceIndexByName.GetCount()) return false;
    for (auto kPos = m_kSequenceIndexByName.FirstPosition(); kPos;) {
        const char* pcKey = nullptr;
        std::uint32_t uiSlot = 0;
        m_kSequenceIndexByName.NextEntry(kPos, pcKey, uiSlot);
        std::uint32_t uiTheirs = 0;
        if (!pkManager->m_kSequenceIndexByName.GetAt(pcKey, uiTheirs) || uiTheirs != uiSlot) return false;
    }
    for (std::uint32_t i = 0; i < uiSize; ++i) {
        if (!NiEqualLinks(m_kSequences.ElementAt(i), pkManager->m_kSequences.ElementAt(i))) return false;
    }
    return true;
}

void NiControllerManager::DescribeFields(NiDescription& kLines) const {
    NiTimeController::DescribeFields(kLines);
    kLines.Add(NiDescribeBool("m_bCumulative", m_bCumulative));
    kLines.Add(NiDescribeUInt("m_kSequenceArray count", m_kSequences.GetNonEmptyCount()));
    kLines.Add(NiDescribePointer("m_spObjectPalette", m_spObjectPalette.Get()));
}

// --- Cloning ---------------------------------------------------------------------------------

void NiControllerManager::FillClone(NiControllerManager* pkClone, NiCloneContext& kContext) {
    NiTimeController::FillClone(pkClone, kContext);
    pkClone->m_bCumulative = m_bCumulative;
    for (std::uint32_t i = 0; i < m_kSequences.GetSize(); ++i) {
        NiControllerSequence* pkSequence = m_kSequences.ElementAt(i);
        if (!pkSequence) continue;
        auto* pkCopy = static_cast<NiControllerSequence*>(pkSequence->CloneIfNew(kContext));
        if (!pkCopy->GetOwner()) pkClone->AdoptSequence(pkCopy);
    }
    if (m_spObjectPalette) {
        pkClone->m_spObjectPalette = static_cast<NiDefaultAVObjectPalette*>(m_spObjectPalette->CloneIfNew(kContext));
    }
}

void NiControllerManager::FinishClone(NiCloneContext& kContext) {
    NiTimeController::FinishClone(kContext);
    NiAVObject* pkTarget = GetTargetObject();
    for (std::uint32_t i = 0; i < m_kSequences.GetSize(); ++i) {
        NiControllerSequence* pkSequence = m_kSequences.ElementAt(i);
        if (!pkSequence) continue;
        if (!kContext.IsProcessed(pkSequence)) pkSequence->FinishClone(kContext);
        pkSequence->BindToTargets(pkTarget);
    }
    if (m_spObjectPalette && !kContext.IsProcessed(m_spObjectPalette)) m_spObjectPalette->FinishClone(kContext);
}
