/*
 * Turns a loaded stream into one shared sequence and a small fixed table of its text keys. Both
 * ways of loading end in TakeSequence, which fills the table; CopySequence and FireTextKeys work
 * from what it stored, so before it they give null and raise nothing.
 */
#include "shell/assets/BrAnimationResource.h"

#include "engine/animation/sequences/NiControllerSequence.h"
#include "engine/animation/sequences/NiTextKeyExtraData.h"
#include "engine/core/stream/NiObjectStream.h"
#include "platform/PlatformMessage.h"
#include "shell/assets/CmTextKeyChannel.h"

#include <strings.h>

#include <cstdio>
#include <string>

BrAnimationResource::BrAnimationResource(const char* pcName) : m_kName(pcName) {}

BrAnimationResource::~BrAnimationResource() = default;

NiControllerSequence* BrAnimationResource::GetSequence() const {
    return m_spSequence;
}

bool BrAnimationResource::TakeFromStream(const NiObjectStream& kStream) {
    NiPointer<NiControllerSequence> spSequence = NiControllerSequence::TakeFromStream(kStream, 0);
    if (!spSequence) {
        platform::DebugOutput("Animation not valid: " + std::string(GetName()) + "\n");
        return false;
    }
    TakeSequence(spSequence);
    return true;
}

void BrAnimationResource::TakeSequence(NiControllerSequence* pkSequence) {
    if (!pkSequence) return;
    m_spSequence = pkSequence;
    m_spSequence->SetCycleType(NiControllerSequence::CLAMP);
    m_uiLoaded = 1;
    CopyTextKeys();
}

void BrAnimationResource::CopyTextKeys() {
    // Counting starts from zero again, so taking another sequence replaces the old keys instead of
    // adding to them.
    m_uiTextKeyCount = 0;
    const NiTextKeyExtraData* pkKeys = m_spSequence->GetTextKeys();
    if (!pkKeys) return;
    for (std::uint32_t i = 0; i < pkKeys->GetNumKeys(); ++i) {
        const NiTextKey& kKey = pkKeys->GetKeys()[i];
        const char* pcText = kKey.GetText() ? kKey.GetText() : "";
        // Skipped before the check for room, so the range marks neither use up one of the five
        // places nor set off the message below.
        if (strcasecmp(pcText, "START") == 0 || strcasecmp(pcText, "END") == 0) continue;
        if (m_uiTextKeyCount == kMaxTextKeys) {
            platform::DebugOutput("BrAnimationResource: \"" + std::string(GetName()) + "\" has more than " +
                                  std::to_string(kMaxTextKeys) + " text keys; \"" + pcText +
                                  "\" and later are dropped\n");
            return;
        }
        TextKey& kKept = m_akTextKeys[m_uiTextKeyCount++];
        std::snprintf(kKept.m_acText, kTextKeySize, "%s", pcText);
        kKept.m_fTime = kKey.GetTime();
    }
}

NiPointer<NiControllerSequence> BrAnimationResource::CopySequence() const {
    if (!m_spSequence) return nullptr;
    // Each call makes a new duplicate, cast back to a sequence, so two handles do not share one
    // copy.
    return NiDynamicCast<NiControllerSequence>(m_spSequence->Duplicate());
}

void BrAnimationResource::FireTextKeys(float fFrom, float fTo, BrModelInstance* pkInstance) const {
    for (std::uint32_t i = 0; i < m_uiTextKeyCount; ++i) {
        const TextKey& kKey = m_akTextKeys[i];
        // Both ends are open: from 0.5 to 1.0 a key at 0.75 is raised, while keys at exactly 0.5
        // or 1.0 are not.
        if (fFrom < kKey.m_fTime && kKey.m_fTime < fTo && g_pkTextKeyChannel) {
            g_pkTextKeyChannel->RaiseNamed(kKey.m_acText, pkInstance);
        }
    }
}

const BrAnimationResource::TextKey* BrAnimationResource::GetTextKey(std::uint32_t uiIndex) const {
    return uiIndex < m_uiTextKeyCount ? &m_akTextKeys[uiIndex] : nullptr;
}
