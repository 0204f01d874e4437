/*
 * Keeps the placed sounds in a list that owns them and turns that list into document elements and
 * back. New sounds, from Place or from a "Sound" element, go through Adopt, which either lists a
 * sound or destroys it. Remove is the way out for a single sound and clears it from the two save
 * lists too, because SaveElement reads through their pointers. The save lists only borrow their
 * sounds, so the destructor destroys the sounds of the main list alone.
 */
#include "shell/sound/BrPlacedSoundList.h"

#include "core/documents/BrSchemaNode.h"
#include "core/documents/BrSerialiser.h"
#include "core/memory/BrAlloc.h"
#include "core/values/BrAttribute.h"
#include "shell/sound/BrPlacedSound.h"

namespace {

// The placed sounds and the nodes of the lists come from the sound layer's slot.
constexpr std::uint32_t kSoundCategory = 9;
constexpr std::uint32_t kPlacedSoundSub = 13;

}  // namespace

BrPlacedSoundList::BrPlacedSoundList()
    : m_kSounds(kSoundCategory, kPlacedSoundSub),
      m_kRemoved(kSoundCategory, kPlacedSoundSub),
      m_kKept(kSoundCategory, kPlacedSoundSub) {}

BrPlacedSoundList::~BrPlacedSoundList() {
    for (auto* pkNode = m_kSounds.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        Destroy(pkNode->m_pkValue);
    }
    m_kSounds.Clear();
}

void BrPlacedSoundList::Destroy(BrPlacedSound* pkSound) { BrDeleteTyped(kSoundCategory, kPlacedSoundSub, pkSound); }

BrPlacedSound* BrPlacedSoundList::Adopt(BrPlacedSound* pkSound) {
    // PushFront gives null when there is no node for the sound. An unlisted sound would have no
    // owner, so it is destroyed here and the caller gets null. A null from a failed BrNew passes
    // straight through.
    if (pkSound != nullptr && m_kSounds.PushFront(pkSound) == nullptr) {
        Destroy(pkSound);
        return nullptr;
    }
    return pkSound;
}

BrPlacedSound* BrPlacedSoundList::Place(const char* pcSetName, const NiVec3* pkPosition) {
    auto* pkSound = BrNew<BrPlacedSound>(kSoundCategory, kPlacedSoundSub);
    if (pkSound == nullptr) {
        return nullptr;
    }
    pkSound->Start(pcSetName);
    if (pkPosition != nullptr) {
        pkSound->SetPosition(*pkPosition);
    }
    return Adopt(pkSound);
}

void BrPlacedSoundList::Remove(BrPlacedSound* pkSound) {
    // Taking the sound out of the list doubles as the ownership test: a pointer that is not listed
    // is left alone, so removing the same sound twice destroys it once.
    if (pkSound == nullptr || !m_kSounds.RemoveValue(pkSound)) {
        return;
    }
    // A sound listed for writing must not be written after it is gone, however often it
    // was listed.
    while (m_kRemoved.RemoveValue(pkSound)) {
    }
    while (m_kKept.RemoveValue(pkSound)) {
    }
    Destroy(pkSound);
}

BrPlacedSound* BrPlacedSoundList::Find(std::int32_t iId) const {
    for (auto* pkNode = m_kSounds.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        if (pkNode->m_pkValue->GetId() == iId) {
            return pkNode->m_pkValue;
        }
    }
    return nullptr;
}

void BrPlacedSoundList::DeclareSchema(BrSchemaNode& kSchema) {
    kSchema.RegisterChild("Sound", &CreateSound);
    kSchema.RegisterChildWithAttributes("RemoveSound", &RemoveSound);
}

BrSerialisable* BrPlacedSoundList::CreateSound(BrSerialisable* pkParent, const char*) {
    return static_cast<BrPlacedSoundList*>(pkParent)->Adopt(BrNew<BrPlacedSound>(kSoundCategory, kPlacedSoundSub));
}

BrSerialisable* BrPlacedSoundList::RemoveSound(BrSerialisable* pkParent, const char*, BrAttributeList& kAttributes) {
    auto* pkList = static_cast<BrPlacedSoundList*>(pkParent);
    if (const BrVariant* pkId = BrAttributeList::Find(kAttributes, "ID")) {
        std::int32_t iId = 0;
        pkId->ToInt32(iId);
        // An identifier that no sound has makes Find return null, which Remove ignores.
        pkList->Remove(pkList->Find(iId));
    }
    return nullptr;
}

void BrPlacedSoundList::SaveElement(const char*, BrSerialiser& kSerialiser) {
    // Removals are written first because the order matters on reading: Find takes the newest
    // sound. With "Sound" 7 written before "RemoveSound" 7, the sound just read would be the one
    // removed.
    for (auto* pkNode = m_kRemoved.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        kSerialiser.BeginElement("RemoveSound");
        kSerialiser.WriteInt32("ID", pkNode->m_pkValue->GetId());
        kSerialiser.EndElement("RemoveSound");
    }
    for (auto* pkNode = m_kKept.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        kSerialiser.SaveChild("Sound", pkNode->m_pkValue);
    }
}
