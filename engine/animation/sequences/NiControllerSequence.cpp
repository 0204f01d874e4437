#include "engine/animation/sequences/NiControllerSequence.h"

#include "engine/animation/blend/NiBlendInterpolator.h"
#include "engine/animation/blend/NiBlendTransformInterpolator.h"
#include "engine/animation/controllers/NiInterpController.h"
#include "engine/animation/controllers/NiMultiTargetTransformController.h"
#include "engine/animation/controllers/NiTransformController.h"
#include "engine/animation/interpolators/NiInterpolator.h"
#include "engine/animation/library/NiStreamLinks.h"
#include "engine/animation/sequences/NiControllerManager.h"
#include "engine/animation/sequences/NiSequence.h"
#include "engine/animation/sequences/NiStringPalette.h"
#include "engine/animation/sequences/NiTextKeyExtraData.h"
#include "engine/core/extradata/NiExtraData.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/properties/NiProperty.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/scene/NiDefaultAVObjectPalette.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

NI_IMPLEMENT_TYPE(NiControllerSequence, NiObject);
NI_IMPLEMENT_CREATE_AND_CLONE(NiControllerSequence);

namespace {

// Older files hold legacy sequences, which load converted.
constexpr std::uint32_t kFirstVersion = 0x05000000;  // 5.0.0.0
// From this version sequences store interpolator slots; before it, named controllers.
constexpr std::uint32_t kCurrentLayoutVersion = 0x0A010068;  // 10.1.0.104
// Before this version an unused byte follows the key range.
constexpr std::uint32_t kNoKeyByteVersion = 0x0A01006B;  // 10.1.0.107
// Before this version each slot carries an unused link and u16.
constexpr std::uint32_t kNoOldLinkVersion = 0x0A01006F;  // 10.1.0.111
// Before this version each tag stores its five texts; from it, a palette and offsets.
constexpr std::uint32_t kTagPaletteVersion = 0x0A010071;  // 10.1.0.113
// Before this version an unused phase follows the frequency.
constexpr std::uint32_t kNoPhaseVersion = 0x0A030001;  // 10.3.0.1

// A tag names five texts: target, property class, controller class, controller and
// interpolator identifiers, always stored in that order.
constexpr std::size_t kTagTextCount = 5;

// Stored bytes of one slot, for the count check before the slots are made: the
// interpolator and controller links, the old unused link and u16, and the tag as five text
// lengths (old files) or a palette link and five offsets.
constexpr std::uint32_t kSlotLinkBytes = 4 + 4;
constexpr std::uint32_t kSlotOldLinkBytes = 4 + 2;
constexpr std::uint32_t kTagTextBytes = kTagTextCount * 4;
constexpr std::uint32_t kTagOffsetBytes = 4 + kTagTextCount * 4;
// A slot of the layout before interpolators takes at least its name length and its
// controller link.
constexpr std::uint32_t kOldLayoutSlotBytes = 4 + 4;

// A controller keeps its cycle type in two bits.
constexpr std::uint32_t kControllerCycleTypeBits = 0x3;

// A blend made when a sequence binds starts with room for two entries (one sequence
// blending into another) and grows past that; it drops no entry by weight.
constexpr std::uint8_t kNewBlendSlots = 2;
constexpr float kNewBlendWeightThreshold = 0.0f;

constexpr std::size_t kMorphPrefixLength = std::char_traits<char>::length(NiControllerSequence::MORPH_PREFIX);

// A frequency of 0 would turn the division into an infinity: the value stays as it is.
float DivideByFrequency(float fValue, float fFrequency) {
    return fFrequency != 0.0f ? fValue / fFrequency : fValue;
}

std::unique_ptr<char[]> CopyOwned(const char* pcText) {
    return std::unique_ptr<char[]>(NiExtraData::CopyText(pcText));
}

std::array<std::uint32_t, kTagTextCount> TagOffsets(const NiSequenceTargetTag& kTag) {
    return {kTag.m_uiTargetNameOffset, kTag.m_uiPropertyTypeOffset, kTag.m_uiControllerTypeOffset,
            kTag.m_uiControllerIdOffset, kTag.m_uiInterpolatorIdOffset};
}

std::array<std::uint32_t*, kTagTextCount> TagOffsetFields(NiSequenceTargetTag& kTag) {
    return {&kTag.m_uiTargetNameOffset, &kTag.m_uiPropertyTypeOffset, &kTag.m_uiControllerTypeOffset,
            &kTag.m_uiControllerIdOffset, &kTag.m_uiInterpolatorIdOffset};
}

// A palette for the texts an old file stores in its slots: the texts come from the file,
// so it never needs more bytes than the file has left.
NiStringPalette* NewPaletteForFileTexts(const NiObjectStream& kStream, std::uint32_t uiSlots) {
    const std::uint64_t ulWanted = std::uint64_t{uiSlots} * NiControllerSequence::PALETTE_BYTES_PER_SLOT;
    return new NiStringPalette(static_cast<std::uint32_t>(std::min<std::uint64_t>(ulWanted, kStream.GetBytesLeft() + 1)));
}

// Controllers know more cycle types than sequences: CLAMP carries over, anything else
// loops.
std::uint32_t SequenceCycleTypeOf(const NiTimeController& kController) {
    return kController.GetCycleType() == NiTimeController::CLAMP ? NiControllerSequence::CLAMP
                                                                  : NiControllerSequence::LOOP;
}

// A target text is an object name, optionally followed by a line feed, "PROP", a line
// feed and a property class name: up to three parts.
std::array<std::string, 3> SplitTargetText(const char* pcTarget) {
    std::array<std::string, 3> akParts;
    const char* pcPart = pcTarget;
    for (std::string& kPart : akParts) {
        const char* pcEnd = std::strchr(pcPart, '\n');
        if (!pcEnd) {
            kPart = pcPart;
            break;
        }
        kPart.assign(pcPart, pcEnd);
        pcPart = pcEnd + 1;
    }
    return akParts;
}

bool IsMorphKey(const NiTextKey& kKey) {
    const char* pcText = kKey.GetText();
    return pcText && std::strncmp(pcText, NiControllerSequence::MORPH_PREFIX, kMorphPrefixLength) == 0;
}

// The first key of `kKeys` with exactly that text, or null.
const NiTextKey* FindKeyWithText(const NiTextKeyExtraData& kKeys, const char* pcText) {
    for (std::uint32_t i = 0; i < kKeys.GetNumKeys(); ++i) {
        const NiTextKey& kKey = kKeys.GetKeys()[i];
        if (NiExtraData::SameText(kKey.GetText(), pcText)) return &kKey;
    }
    return nullptr;
}

// Every morph key of `kFrom` has its text in `kIn`, and there is at least one.
bool MorphKeysFoundIn(const NiTextKeyExtraData& kFrom, const NiTextKeyExtraData& kIn) {
    bool bAny = false;
    for (std::uint32_t i = 0; i < kFrom.GetNumKeys(); ++i) {
        const NiTextKey& kKey = kFrom.GetKeys()[i];
        if (!IsMorphKey(kKey)) continue;
        bAny = true;
        if (!FindKeyWithText(kIn, kKey.GetText())) return false;
    }
    return bAny;
}

// The morph keys around a pose of a looping sequence and how far the pose lies between
// them. Before the first key the span starts at the last key one cycle earlier; after the
// last it ends at the first key one cycle later (wrapped).
struct MorphSpan {
    const NiTextKey* pkPrev = nullptr;
    const NiTextKey* pkNext = nullptr;
    float fFraction = 0.0f;
    bool bWrapped = false;
};

// False when the keys hold no morph key.
bool FindMorphSpan(const NiTextKeyExtraData& kKeys, float fPose, float fCycle, MorphSpan& rkSpan) {
    const NiTextKey* pkFirst = nullptr;
    const NiTextKey* pkLast = nullptr;
    for (std::uint32_t i = 0; i < kKeys.GetNumKeys(); ++i) {
        const NiTextKey& kKey = kKeys.GetKeys()[i];
        if (!IsMorphKey(kKey)) continue;
        if (!pkFirst) pkFirst = &kKey;
        pkLast = &kKey;
        if (kKey.GetTime() < fPose) rkSpan.pkPrev = &kKey;
        if (!rkSpan.pkNext && kKey.GetTime() >= fPose) rkSpan.pkNext = &kKey;
    }
    if (!pkFirst) return false;

    float fPrevTime;
    float fNextTime;
    if (rkSpan.pkPrev) {
        fPrevTime = rkSpan.pkPrev->GetTime();
    } else {
        rkSpan.pkPrev = pkLast;
        fPrevTime = pkLast->GetTime() - fCycle;
    }
    if (rkSpan.pkNext) {
        fNextTime = rkSpan.pkNext->GetTime();
    } else {
        rkSpan.pkNext = pkFirst;
        fNextTime = pkFirst->GetTime() + fCycle;
        rkSpan.bWrapped = true;
    }
    // Two keys at one time give no interval to divide.
    const float fInterval = fNextTime - fPrevTime;
    rkSpan.fFraction = fInterval != 0.0f ? (fPose - fPrevTime) / fInterval : 0.0f;
    return true;
}

bool SameClassName(const NiObject* pkObject, const char* pcName) {
    return pcName && std::strcmp(pkObject->GetTypeObject()->GetName(), pcName) == 0;
}

// Slots whose tag names this controller class are bound to the root's multi-target
// transform controller instead.
constexpr const char* kTransformControllerName = "NiTransformController";

bool IsTransformTag(const NiSequenceTargetTag& kTag) {
    return NiExtraData::SameText(kTag.GetControllerType(), kTransformControllerName);
}

// The object a tag animates: the named scene object, or its property of the named class
// when the tag names one and the object has it. Null when the palette has no such object.
NiObjectNET* FindTagTarget(const NiSequenceTargetTag& kTag, NiAVObjectPalette& kPalette) {
    const char* pcTargetName = kTag.GetTargetName();
    NiAVObject* pkObject = pcTargetName ? kPalette.FindObject(pcTargetName) : nullptr;
    if (!pkObject) return nullptr;
    const char* pcPropertyType = kTag.GetPropertyType();
    if (!pcPropertyType || !*pcPropertyType) return pkObject;
    const NiAVObject::PropertyList& kProperties = pkObject->GetPropertyList();
    for (auto kPos = kProperties.GetHeadPos(); kPos;) {
        NiProperty* pkProperty = kProperties.GetNext(kPos);
        if (pkProperty && SameClassName(pkProperty, pcPropertyType)) return pkProperty;
    }
    return pkObject;
}

// The first controller on the target of the tag's controller class and identifier.
NiInterpController* FindTagController(const NiSequenceTargetTag& kTag, const NiObjectNET& kTarget) {
    const char* pcControllerType = kTag.GetControllerType();
    const char* pcControllerId = kTag.GetControllerId();
    for (NiTimeController* pkWalk = kTarget.GetControllers(); pkWalk; pkWalk = pkWalk->GetNextController()) {
        auto* pkCandidate = NiDynamicCast<NiInterpController>(pkWalk);
        if (pkCandidate && SameClassName(pkCandidate, pcControllerType) &&
            NiExtraData::SameText(pkCandidate->GetTargetKey(), pcControllerId)) {
            return pkCandidate;
        }
    }
    return nullptr;
}

// The multi-target controller's slot for the object: the one it has, else a free one;
// INVALID_INDEX when it is full.
std::uint16_t FindOrAddMultiTarget(NiMultiTargetTransformController& kMulti, NiAVObject* pkObject) {
    for (std::uint16_t i = 0; i < kMulti.CountInterpolators(); ++i) {
        if (kMulti.GetTargetAt(i) == pkObject) return i;
    }
    return kMulti.AddTarget(pkObject);
}

}  // namespace

const char* NiSequenceTargetTag::GetText(std::uint32_t uiOffset) const {
    return m_spPalette ? m_spPalette->GetText(uiOffset) : nullptr;
}

NiControllerSequence::NiControllerSequence(const char* pcName, std::uint32_t uiCapacity, std::uint32_t uiGrowBy,
                                           NiStringPalette* pkPalette)
    : m_pcName(CopyOwned(pcName)), m_uiItemGrowBy(uiGrowBy) {
    if (uiCapacity == 0) {
        // The stream's creator: everything comes from the file.
        m_spPalette = pkPalette;
        return;
    }
    m_spPalette = pkPalette ? pkPalette : new NiStringPalette(uiCapacity * PALETTE_BYTES_PER_SLOT);
    ResizeSlots(uiCapacity);
}

NiControllerSequence::~NiControllerSequence() = default;

NiPointer<NiControllerSequence> NiControllerSequence::TakeFromStream(const NiObjectStream& kStream,
                                                                     std::uint32_t uiIndex) {
    if (uiIndex >= kStream.GetTopLevelObjectCount()) return nullptr;
    if (kStream.GetFileVersion() < kFirstVersion) {
        NiPointer<NiSequence> spLegacy = NiSequence::TakeFromStream(kStream, uiIndex);
        return spLegacy ? ConvertLegacySequence(*spLegacy) : nullptr;
    }
    return NiDynamicCast<NiControllerSequence>(kStream.GetTopLevelObjectAt(uiIndex));
}

NiPointer<NiControllerSequence> NiControllerSequence::ConvertLegacySequence(const NiSequence& kLegacy) {
    const std::uint32_t uiCount = kLegacy.GetEntryCount();
    NiPointer<NiControllerSequence> spSequence = new NiControllerSequence(kLegacy.GetName(), uiCount, uiCount);
    bool bFirst = true;
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        const char* pcName = kLegacy.GetEntryName(i);
        NiTimeController* pkController = kLegacy.GetEntryController(i);
        if (!pcName || !pkController) continue;
        if (bFirst) {
            bFirst = false;
            spSequence->TakePlaybackFrom(*pkController);
            spSequence->SetKeyRange(pkController->GetLoKeyTime(), pkController->GetHiKeyTime());
        }
        spSequence->AddController(pcName, pkController);
    }
    spSequence->SetTextKeys(kLegacy.GetTextKeys());
    return spSequence;
}

void NiControllerSequence::TakePlaybackFrom(const NiTimeController& kController) {
    m_uiCycleType = SequenceCycleTypeOf(kController);
    m_fFrequency = kController.GetFrequency();
}

// --- Contents --------------------------------------------------------------------------------

void NiControllerSequence::SetName(const char* pcName) {
    m_pcName = CopyOwned(pcName);
}

void NiControllerSequence::SetAccumRootName(const char* pcName) {
    m_pcAccumRootName = CopyOwned(pcName);
}

void NiControllerSequence::SetTextKeys(NiTextKeyExtraData* pkKeys) {
    m_spTextKeyData = pkKeys;
}

NiSequenceTargetTag NiControllerSequence::NewTag() const {
    NiSequenceTargetTag kTag;
    kTag.m_spPalette = m_spPalette;
    return kTag;
}

void NiControllerSequence::ResizeSlots(std::uint32_t uiCapacity) {
    m_kItems.resize(uiCapacity);
    m_kTags.resize(uiCapacity, NewTag());
}

const NiSequenceItem* NiControllerSequence::GetItemAt(std::uint32_t uiIndex) const {
    return uiIndex < m_kItems.size() ? &m_kItems[uiIndex] : nullptr;
}

const NiSequenceTargetTag* NiControllerSequence::GetTagAt(std::uint32_t uiIndex) const {
    return uiIndex < m_kTags.size() ? &m_kTags[uiIndex] : nullptr;
}

NiInterpolator* NiControllerSequence::GetInterpolatorAt(std::uint32_t uiIndex) const {
    return uiIndex < m_kItems.size() ? m_kItems[uiIndex].m_spInterpolator.Get() : nullptr;
}

bool NiControllerSequence::GrowItems() {
    if (m_uiItemGrowBy == 0) return false;
    const std::uint64_t ulCapacity = std::uint64_t{m_kItems.size()} + m_uiItemGrowBy;
    if (ulCapacity >= INVALID_SLOT) return false;
    ResizeSlots(static_cast<std::uint32_t>(ulCapacity));
    return true;
}

std::uint32_t NiControllerSequence::AddItem(NiInterpolator* pkInterpolator, const NiSequenceTargetTag& kTag) {
    // The tag may be one of this sequence's own, which growing the slots moves.
    const NiSequenceTargetTag kCopy = kTag;
    std::uint32_t uiSlot = INVALID_SLOT;
    for (std::uint32_t i = 0; i < m_kItems.size(); ++i) {
        if (!m_kItems[i].m_spInterpolator) {
            uiSlot = i;
            break;
        }
    }
    if (uiSlot == INVALID_SLOT) {
        uiSlot = static_cast<std::uint32_t>(m_kItems.size());
        if (!GrowItems()) return INVALID_SLOT;
    }
    m_kItems[uiSlot].m_spInterpolator = pkInterpolator;
    m_kTags[uiSlot] = kCopy;
    return uiSlot;
}

bool NiControllerSequence::AddInterpolatorsFromController(const char* pcTarget, NiInterpController* pkController) {
    if (!pcTarget || !pkController) return false;
    const std::array<std::string, 3> akParts = SplitTargetText(pcTarget);
    const std::string& kObjectName = akParts[0];
    const bool bProperty = akParts[1] == "PROP";
    const std::string& kPropertyType = akParts[2];

    for (std::uint16_t i = 0; i < pkController->CountInterpolators(); ++i) {
        NiSequenceTargetTag kTag = NewTag();
        if (m_spPalette) {
            kTag.m_uiTargetNameOffset = m_spPalette->AddString(kObjectName.c_str());
            kTag.m_uiPropertyTypeOffset =
                bProperty ? m_spPalette->AddString(kPropertyType.c_str()) : NiSequenceTargetTag::NO_TEXT;
            kTag.m_uiControllerTypeOffset = m_spPalette->AddString(pkController->GetTypeObject()->GetName());
            kTag.m_uiControllerIdOffset = m_spPalette->AddString(pkController->GetTargetKey());
            kTag.m_uiInterpolatorIdOffset = m_spPalette->AddString(pkController->GetInterpolatorKey(i));
        }
        const std::uint32_t uiSlot = AddItem(pkController->GetInterpolatorAt(i), kTag);
        if (uiSlot == INVALID_SLOT) return false;
        m_kItems[uiSlot].m_spController = pkController;
    }
    return true;
}

bool NiControllerSequence::AddController(const char* pcTarget, NiTimeController* pkController) {
    auto* pkInterpController = NiDynamicCast<NiInterpController>(pkController);
    if (!pcTarget || !pkInterpController) return false;
    pkInterpController->SetCycleType(static_cast<std::uint16_t>(m_uiCycleType & kControllerCycleTypeBits));
    pkInterpController->SetPlayBackwards(false);
    pkInterpController->SetFrequency(m_fFrequency);
    return AddInterpolatorsFromController(pcTarget, pkInterpController);
}

// --- Playing ---------------------------------------------------------------------------------

bool NiControllerSequence::AcceptsTimeSync(const NiControllerSequence* pkSource) const {
    // This sequence anywhere on the source's chain (the source included) would make the
    // two wait on each other.
    for (const NiControllerSequence* pkWalk = pkSource; pkWalk; pkWalk = pkWalk->m_pkSyncSource) {
        if (pkWalk == this) return false;
    }
    return CanTimeSyncWith(pkSource);
}

void NiControllerSequence::AddToBlends(std::int8_t cPriority) {
    for (NiSequenceItem& kItem : m_kItems) {
        if (!kItem.m_spInterpolator || !kItem.m_pkBlendInterpolator) continue;
        kItem.m_ucBlendIndex = kItem.m_pkBlendInterpolator->AddBlendItem(kItem.m_spInterpolator, 0.0f, cPriority, 1.0f);
    }
}

void NiControllerSequence::RemoveFromBlends() {
    for (NiSequenceItem& kItem : m_kItems) {
        // An item whose entry could not be added has none to give back.
        if (!kItem.m_pkBlendInterpolator || kItem.m_ucBlendIndex == NiSequenceItem::NO_BLEND_INDEX) continue;
        kItem.m_pkBlendInterpolator->RemoveBlendItem(kItem.m_ucBlendIndex);
        kItem.m_ucBlendIndex = NiSequenceItem::NO_BLEND_INDEX;
    }
}

bool NiControllerSequence::StartPlaying(std::int8_t cPriority, bool bStartOver, float fWeight, float fEaseInTime,
                                        NiControllerSequence* pkTimeSyncSeq, bool bTransitionTarget) {
    if (m_uiState != SEQ_INACTIVE) return false;
    if (pkTimeSyncSeq && !AcceptsTimeSync(pkTimeSyncSeq)) return false;
    m_pkSyncSource = pkTimeSyncSeq;
    AddToBlends(cPriority);
    m_fWeight = fWeight;
    if (fEaseInTime > 0.0f) {
        m_uiState = bTransitionTarget ? SEQ_TRANSITION_TARGET : SEQ_EASE_IN;
        m_fEaseBegin = INVALID_TIME;
        m_fEaseEnd = fEaseInTime;
    } else {
        m_uiState = SEQ_ANIMATING;
    }
    if (bStartOver) m_fTimeOffset = INVALID_TIME;
    return true;
}

bool NiControllerSequence::StopPlaying(float fEaseOutTime, bool bTransitionSource) {
    if (m_uiState == SEQ_INACTIVE) return false;
    if (fEaseOutTime > 0.0f) {
        m_uiState = bTransitionSource ? SEQ_TRANSITION_SOURCE : SEQ_EASE_OUT;
        m_fEaseBegin = INVALID_TIME;
        m_fEaseEnd = fEaseOutTime;
        return true;
    }
    // Keeps the sequence time where it stopped, so that a start without restart goes on
    // from the application time as if it had not stopped.
    RebaseLocalTime();
    m_uiState = SEQ_INACTIVE;
    m_pkSyncSource = nullptr;
    m_fHoldTime = INVALID_TIME;
    RemoveFromBlends();
    return true;
}

bool NiControllerSequence::BlendInto(NiControllerSequence* pkDestination, float fDuration,
                                     float fDestinationFrameTime, std::int8_t cPriority, float fSourceWeight,
                                     float fDestinationWeight, NiControllerSequence* pkTimeSyncSeq) {
    if (!pkDestination || pkDestination == this) return false;
    if (m_uiState != SEQ_INACTIVE) StopPlaying(0.0f, false);
    if (fDuration <= 0.0f) fDuration = MIN_BLEND_DURATION;

    m_pkSyncSource = nullptr;
    AddToBlends(cPriority);
    m_fWeight = fSourceWeight;
    m_uiState = SEQ_ANIMATING;

    if (pkDestination->m_uiState != SEQ_INACTIVE) return false;
    if (pkTimeSyncSeq && !pkDestination->AcceptsTimeSync(pkTimeSyncSeq)) return false;
    pkDestination->m_pkSyncSource = pkTimeSyncSeq;
    pkDestination->AddToBlends(cPriority);
    pkDestination->m_fWeight = fDestinationWeight;
    pkDestination->m_uiState = SEQ_TRANSITION_TARGET;
    pkDestination->m_fEaseBegin = INVALID_TIME;
    pkDestination->m_fEaseEnd = fDuration;

    StopPlaying(fDuration, true);

    // Held times are local times of the frames at the present frequencies.
    RebaseLocalTime();
    pkDestination->RebaseLocalTime();
    // A sequence never updated has no time to hold.
    if (m_fLastScaledTime != INVALID_TIME) m_fHoldTime = DivideByFrequency(m_fLastScaledTime, m_fFrequency);
    pkDestination->m_fHoldTime = DivideByFrequency(fDestinationFrameTime, pkDestination->m_fFrequency);
    return true;
}

void NiControllerSequence::RebaseLocalTime() {
    // A restart still to come scales from local time 0 anyway.
    if (m_fLastTime == INVALID_TIME || m_fTimeOffset == INVALID_TIME || m_fFrequency == 0.0f) return;
    const float fLocal = m_fWeightedLastTime / m_fFrequency;
    m_fTimeOffset = fLocal - m_fLastTime + m_fTimeOffset;
    m_fLastTime = fLocal;
}

float NiControllerSequence::ScaleTime(float fTime, float& rfWeighted) const {
    rfWeighted = m_fLastTime != INVALID_TIME ? m_fFrequency * (fTime - m_fLastTime) + m_fWeightedLastTime
                                             : m_fFrequency * fTime;
    float fScaled = rfWeighted;
    if (m_uiCycleType == LOOP) {
        const float fSpan = m_fLastKeyTime - m_fFirstKeyTime;
        if (fSpan == 0.0f) {
            fScaled = m_fFirstKeyTime;
        } else if (rfWeighted != m_fLastKeyTime) {
            fScaled = std::fmod(rfWeighted - m_fFirstKeyTime, fSpan) + m_fFirstKeyTime;
            if (fScaled < m_fFirstKeyTime) fScaled += fSpan;
        }
    }
    if (fScaled > m_fLastKeyTime) {
        fScaled = m_fLastKeyTime;
    } else if (fScaled < m_fFirstKeyTime) {
        fScaled = m_fFirstKeyTime;
    }
    return fScaled;
}

float NiControllerSequence::ComputeScaledTime(float fTime, bool bCommit) {
    float fWeighted = 0.0f;
    const float fScaled = ScaleTime(fTime, fWeighted);
    if (bCommit) {
        m_fWeightedLastTime = fWeighted;
        m_fLastTime = fTime;
        m_fLastScaledTime = fScaled;
    }
    return fScaled;
}

void NiControllerSequence::Update(float fTime, bool bApply) {
    if (m_uiState == SEQ_INACTIVE) return;
    if (m_fTimeOffset == INVALID_TIME) {
        m_fTimeOffset = -fTime;
        // A restart scales from local time 0 afresh, not on from the last play.
        m_fLastTime = INVALID_TIME;
    }
    if (m_fEaseBegin == INVALID_TIME) {
        m_fEaseBegin = fTime;
        m_fEaseEnd += fTime;
    }

    float fEase = 1.0f;
    float fWeightFactor = 1.0f;
    if (!AdvanceEase(fTime, fEase, fWeightFactor) || !bApply) return;
    const float fScaled = ComputeScaledTime(GetLocalTimeAt(fTime), true);
    SetBlendWeightsAndTime(m_fWeight * fWeightFactor, fEase, fScaled);
}

bool NiControllerSequence::AdvanceEase(float fTime, float& rfEase, float& rfWeightFactor) {
    const float fBegin = m_fEaseBegin;
    const float fEnd = m_fEaseEnd;
    const bool bEasing = fTime < fEnd;
    // Both run from 0 to 1 over the ease interval.
    auto Rising = [&] { return (fTime - fBegin) / (fEnd - fBegin); };
    auto Falling = [&] { return (fEnd - fTime) / (fEnd - fBegin); };
    switch (m_uiState) {
        case SEQ_EASE_IN:
            if (bEasing) {
                rfEase = Rising();
            } else {
                m_uiState = SEQ_ANIMATING;
            }
            return true;
        case SEQ_EASE_OUT:
            if (bEasing) {
                rfEase = Falling();
                return true;
            }
            StopPlaying(0.0f, false);
            return false;
        case SEQ_TRANSITION_SOURCE:
            if (bEasing) {
                rfWeightFactor = Falling();
                return true;
            }
            StopPlaying(0.0f, true);
            return false;
        case SEQ_TRANSITION_TARGET:
            if (bEasing) {
                rfWeightFactor = Rising();
                return true;
            }
            // The blend is over: play on from the frame the transition was aimed at.
            if (m_fHoldTime != INVALID_TIME) {
                m_fTimeOffset = m_fHoldTime - fTime;
                m_fHoldTime = INVALID_TIME;
            }
            m_uiState = SEQ_ANIMATING;
            return true;
        default:
            return true;
    }
}

float NiControllerSequence::GetLocalTimeAt(float fTime) {
    if (m_fHoldTime != INVALID_TIME) return m_fHoldTime;
    NiControllerSequence* pkSource = m_pkSyncSource;
    if (!pkSource) return fTime + m_fTimeOffset;
    // The source's state and time offset must be this frame's before its pose is matched.
    // A source whose clock has not started (started this frame but not yet updated) has
    // no offset, and its last time would seem to match this frame's.
    if (pkSource->m_fTimeOffset == INVALID_TIME || pkSource->m_fLastTime != fTime + pkSource->m_fTimeOffset) {
        pkSource->Update(fTime, false);
    }
    // One that has never played has no pose to follow: this sequence keeps its own clock.
    if (pkSource->m_fTimeOffset == INVALID_TIME) return fTime + m_fTimeOffset;
    // The matching pose's local time is taken at the present frequency, so the last local
    // time must be too.
    RebaseLocalTime();
    return DivideByFrequency(MapMorphTime(pkSource, fTime + pkSource->m_fTimeOffset), m_fFrequency);
}

void NiControllerSequence::SetBlendWeightsAndTime(float fWeight, float fEase, float fTime) {
    for (const NiSequenceItem& kItem : m_kItems) {
        NiBlendInterpolator* pkBlend = kItem.m_pkBlendInterpolator;
        if (!pkBlend || kItem.m_ucBlendIndex == NiSequenceItem::NO_BLEND_INDEX) continue;
        // The blend leaves weight and ease alone while this is its only entry.
        pkBlend->SetWeightsAndTime(kItem.m_ucBlendIndex, fWeight, fEase, fTime);
    }
}

bool NiControllerSequence::CanTimeSyncWith(const NiControllerSequence* pkOther) const {
    if (!pkOther || !m_spTextKeyData || !pkOther->m_spTextKeyData) return false;
    return MorphKeysFoundIn(*pkOther->m_spTextKeyData, *m_spTextKeyData) &&
           MorphKeysFoundIn(*m_spTextKeyData, *pkOther->m_spTextKeyData);
}

float NiControllerSequence::MapMorphTime(const NiControllerSequence* pkSource, float fSourceTime) const {
    float fWeighted = 0.0f;
    const float fPose = pkSource->ScaleTime(fSourceTime, fWeighted);
    if (!pkSource->m_spTextKeyData || !m_spTextKeyData) return fPose;

    MorphSpan kSpan;
    if (!FindMorphSpan(*pkSource->m_spTextKeyData, fPose, pkSource->m_fLastKeyTime - pkSource->m_fFirstKeyTime,
                       kSpan)) {
        return fPose;
    }

    // The same two poses in this sequence, the same fraction of the way between them.
    const NiTextKey* pkA = FindKeyWithText(*m_spTextKeyData, kSpan.pkPrev->GetText());
    const NiTextKey* pkB = FindKeyWithText(*m_spTextKeyData, kSpan.pkNext->GetText());
    if (!pkA || !pkB) return fPose;
    const float fRange = m_fLastKeyTime - m_fFirstKeyTime;
    float fA = pkA->GetTime();
    float fB = pkB->GetTime();
    if (pkA == pkB) {
        if (kSpan.bWrapped) {
            fB += fRange;
        } else {
            fA -= fRange;
        }
    } else if (fA > fB) {
        fB += fRange;
    }
    float fResult = fA + (fB - fA) * kSpan.fFraction;
    if (fResult < m_fFirstKeyTime) {
        fResult += fRange;
    } else if (fResult > m_fLastKeyTime) {
        fResult -= fRange;
    }
    return fResult;
}

// --- Binding ---------------------------------------------------------------------------------

NiAVObjectPalette* NiControllerSequence::GetObjectPalette() const {
    return m_pkManager ? m_pkManager->GetObjectPalette() : nullptr;
}

bool NiControllerSequence::IsManagerCumulative() const {
    return m_pkManager && m_pkManager->GetCumulative();
}

void NiControllerSequence::MoveBehindManager(NiTimeController* pkController) const {
    if (!m_pkManager || pkController == m_pkManager) return;
    NiObjectNET* pkTarget = m_pkManager->GetTarget();
    if (!pkTarget || pkController->GetTarget() != pkTarget) return;
    NiPointer<NiTimeController> spHeld = pkController;
    pkTarget->RemoveController(pkController);
    pkController->SetNextController(m_pkManager->GetNextController());
    m_pkManager->SetNextController(pkController);
}

bool NiControllerSequence::BindToTargets(NiAVObject* pkRoot) {
    // Without a manager the sequence looks names up in the root's tree directly.
    NiPointer<NiAVObjectPalette> spOwnPalette;
    NiAVObjectPalette* pkPalette = GetObjectPalette();
    if (!pkPalette) {
        spOwnPalette = new NiDefaultAVObjectPalette(pkRoot);
        pkPalette = spOwnPalette;
    }
    if (m_pcAccumRootName) m_pkAccumRoot = pkPalette->FindObject(m_pcAccumRootName.get());

    bool bChanged = PrepareMultiTargetController(pkRoot, *pkPalette);
    const bool bCumulative = IsManagerCumulative();

    for (std::size_t i = 0; i < m_kItems.size(); ++i) {
        NiSequenceItem& kItem = m_kItems[i];
        const NiSequenceTargetTag& kTag = m_kTags[i];
        if (!kItem.m_spInterpolator || kItem.m_pkBlendInterpolator) continue;
        if (!kItem.m_spInterpolator->ResolveTargets(pkPalette)) continue;
        NiObjectNET* pkTarget = FindTagTarget(kTag, *pkPalette);
        if (!pkTarget) continue;
        NiInterpController* pkController = FindTagController(kTag, *pkTarget);
        if (!pkController) {
            // None on the target yet: the slot's own controller joins it.
            pkController = kItem.m_spController;
            if (!pkController) continue;
            pkController->AttachTo(pkTarget);
            bChanged = true;
            MoveBehindManager(pkController);
        }

        const std::uint16_t usIndex = pkController->FindInterpolatorIndex(kTag.GetInterpolatorId());
        if (usIndex == NiInterpController::INVALID_INDEX) continue;
        NiBlendInterpolator* pkBlend = NiDynamicCast<NiBlendInterpolator>(pkController->GetInterpolatorAt(usIndex));
        if (!pkBlend) {
            const bool bAccumulate = pkTarget == m_pkAccumRoot && bCumulative;
            pkBlend = pkController->MakeBlendInterpolator(usIndex, true, bAccumulate, kNewBlendWeightThreshold, kNewBlendSlots);
            if (!pkBlend) continue;
            pkController->SetInterpolatorAt(pkBlend, usIndex);
        }
        pkController->SetManaged(true);
        kItem.m_spController = pkController;
        kItem.m_pkBlendInterpolator = pkBlend;
    }

    // Controllers that joined the tree change which of its objects need updates.
    if (bChanged && m_pkManager) {
        if (auto* pkManagerTarget = NiDynamicCast<NiAVObject>(static_cast<NiObject*>(m_pkManager->GetTarget()))) {
            bool bSelective = false;
            bool bRigid = true;
            pkManagerTarget->ComputeUpdateFlags(bSelective, false, bRigid);
        }
    }
    OrderItemsByBlend();
    return true;
}

bool NiControllerSequence::PrepareMultiTargetController(NiAVObject* pkRoot, NiAVObjectPalette& kPalette) {
    if (!pkRoot) return false;
    bool bCreated = false;
    auto* pkMulti = static_cast<NiMultiTargetTransformController*>(
        pkRoot->FindControllerOfType(NiMultiTargetTransformController::ms_kTypeObject));
    if (!pkMulti) {
        pkMulti = AttachMultiTargetController(*pkRoot);
        if (!pkMulti) return false;
        bCreated = true;
    }

    const bool bCumulative = IsManagerCumulative();
    for (std::size_t i = 0; i < m_kItems.size(); ++i) {
        NiSequenceItem& kItem = m_kItems[i];
        const NiSequenceTargetTag& kTag = m_kTags[i];
        // Slots already bound keep their binding.
        if (kItem.m_pkBlendInterpolator || !IsTransformTag(kTag)) continue;
        const char* pcTargetName = kTag.GetTargetName();
        NiAVObject* pkObject = pcTargetName ? kPalette.FindObject(pcTargetName) : nullptr;
        if (!pkObject) continue;
        // The accumulation root keeps its own transform controller.
        if (pkObject == m_pkAccumRoot && bCumulative) continue;
        const std::uint16_t usSlot = FindOrAddMultiTarget(*pkMulti, pkObject);
        if (usSlot == NiInterpController::INVALID_INDEX) continue;
        if (NiTimeController* pkOwn = pkObject->FindControllerOfType(NiTransformController::ms_kTypeObject)) {
            pkObject->RemoveController(pkOwn);
        }
        NiBlendInterpolator* pkBlend = pkMulti->GetBlendInterpolatorAt(usSlot);
        pkBlend->SetManagerControlled(true);
        kItem.m_spController = pkMulti;
        kItem.m_pkBlendInterpolator = pkBlend;
    }
    return bCreated;
}

NiMultiTargetTransformController* NiControllerSequence::AttachMultiTargetController(NiAVObject& kRoot) {
    const std::size_t uiCount = std::count_if(m_kTags.begin(), m_kTags.end(), IsTransformTag);
    if (uiCount == 0) return nullptr;
    const auto usCount = static_cast<std::uint16_t>(std::min<std::size_t>(uiCount, NiInterpController::INVALID_INDEX - 1));
    NiPointer<NiMultiTargetTransformController> spMulti = new NiMultiTargetTransformController();
    spMulti->SetTargetCount(usCount);
    spMulti->AttachTo(&kRoot);
    spMulti->SetManaged(true);
    MoveBehindManager(spMulti);
    // The root's chain holds it from here on.
    return spMulti;
}

void NiControllerSequence::OrderItemsByBlend() {
    // Insertion sort: stable, and bound sequences are mostly in order already.
    auto Key = [](const NiSequenceItem& kItem) { return reinterpret_cast<std::uintptr_t>(kItem.m_pkBlendInterpolator); };
    for (std::size_t i = 1; i < m_kItems.size(); ++i) {
        if (Key(m_kItems[i - 1]) <= Key(m_kItems[i])) continue;
        NiSequenceItem kItem = std::move(m_kItems[i]);
        NiSequenceTargetTag kTag = std::move(m_kTags[i]);
        const std::uintptr_t uiKey = Key(kItem);
        std::size_t j = i;
        for (; j > 0 && Key(m_kItems[j - 1]) > uiKey; --j) {
            m_kItems[j] = std::move(m_kItems[j - 1]);
            m_kTags[j] = std::move(m_kTags[j - 1]);
        }
        m_kItems[j] = std::move(kItem);
        m_kTags[j] = std::move(kTag);
    }
}

void NiControllerSequence::ReleaseBindings() {
    for (NiSequenceItem& kItem : m_kItems) {
        kItem.m_spController.Release();
        kItem.m_pkBlendInterpolator = nullptr;
        kItem.m_ucBlendIndex = NiSequenceItem::NO_BLEND_INDEX;
    }
    m_pkAccumRoot = nullptr;
}

// --- Stream ----------------------------------------------------------------------------------

void NiControllerSequence::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    if (uiVersion < kCurrentLayoutVersion) {
        ReadOldLayout(kStream);
        return;
    }
    m_pcName = NiReadOwnedText(kStream);
    std::uint32_t uiCount = 0;
    kStream.ReadValue(uiCount);
    kStream.ReadValue(m_uiItemGrowBy);
    ReadSlots(kStream, uiCount);
    if (kStream.IsDamaged()) return;
    kStream.ReadValue(m_fWeight);
    kStream.ReadLinkId();  // text keys, taken in ResolveLinks
    kStream.ReadValue(m_uiCycleType);
    kStream.ReadValue(m_fFrequency);
    if (uiVersion < kNoPhaseVersion) {
        float fPhase = 0.0f;
        kStream.ReadValue(fPhase);
    }
    kStream.ReadValue(m_fFirstKeyTime);
    kStream.ReadValue(m_fLastKeyTime);
    if (uiVersion < kNoKeyByteVersion) {
        std::uint8_t ucIgnored = 0;
        kStream.ReadValue(ucIgnored);
    }
    kStream.ReadLinkId();  // manager, taken in ResolveLinks
    m_pcAccumRootName = NiReadOwnedText(kStream);
    if (uiVersion >= kTagPaletteVersion) {
        m_spPalette = NiCheckedLink<NiStringPalette>(kStream, kStream.ReadLinkedReference(),
                                                   "NIF file links a sequence to a palette that is not a string palette.");
    }
}

void NiControllerSequence::ReadSlots(NiObjectStream& kStream, std::uint32_t uiCount) {
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    const bool bOldLinks = uiVersion < kNoOldLinkVersion;
    const bool bTagTexts = uiVersion < kTagPaletteVersion;
    const std::uint32_t uiSlotBytes =
        kSlotLinkBytes + (bOldLinks ? kSlotOldLinkBytes : 0) + (bTagTexts ? kTagTextBytes : kTagOffsetBytes);
    if (!kStream.CheckCount(uiCount, uiSlotBytes)) return;
    if (bTagTexts) m_spPalette = NewPaletteForFileTexts(kStream, uiCount);
    ResizeSlots(uiCount);
    for (std::uint32_t i = 0; i < uiCount && !kStream.IsDamaged(); ++i) {
        NiSequenceItem& kItem = m_kItems[i];
        NiSequenceTargetTag& kTag = m_kTags[i];
        kItem.m_spInterpolator = NiCheckedLink<NiInterpolator>(
            kStream, kStream.ReadLinkedReference(), "NIF file links a sequence slot to an object that is not an interpolator.");
        kItem.m_spController = NiCheckedLink<NiInterpController>(
            kStream, kStream.ReadLinkedReference(),
            "NIF file links a sequence slot to an object that is not an interpolator controller.");
        if (bOldLinks) {
            std::uint32_t uiIgnoredLink = 0;
            std::uint16_t usIgnored = 0;
            kStream.ReadValue(uiIgnoredLink);
            kStream.ReadValue(usIgnored);
        }
        if (bTagTexts) {
            // Old files store the texts themselves; they go into the sequence's palette.
            kTag.m_spPalette = m_spPalette;
            for (std::uint32_t* puiOffset : TagOffsetFields(kTag)) {
                std::unique_ptr<char[]> pcText = NiReadOwnedText(kStream);
                *puiOffset = pcText && *pcText.get() ? m_spPalette->AddString(pcText.get()) : NiSequenceTargetTag::NO_TEXT;
            }
        } else {
            kTag.m_spPalette = NiCheckedLink<NiStringPalette>(
                kStream, kStream.ReadLinkedReference(), "NIF file links a sequence tag to an object that is not a string palette.");
            for (std::uint32_t* puiOffset : TagOffsetFields(kTag)) kStream.ReadValue(*puiOffset);
        }
    }
}

void NiControllerSequence::ReadOldLayout(NiObjectStream& kStream) {
    m_bOldLayout = true;
    m_pcName = NiReadOwnedText(kStream);
    m_pcAccumRootName = NiReadOwnedText(kStream);
    kStream.ReadLinkId();  // text keys, taken in ResolveLinks
    std::uint32_t uiCount = 0;
    if (!kStream.ReadValue(uiCount) || !kStream.CheckCount(uiCount, kOldLayoutSlotBytes)) return;
    m_uiItemGrowBy = OLD_FILE_GROW_BY;
    m_spPalette = NewPaletteForFileTexts(kStream, uiCount);
    ResizeSlots(uiCount);
    for (NiSequenceTargetTag& kTag : m_kTags) {
        std::unique_ptr<char[]> pcName = NiReadOwnedText(kStream);
        if (pcName && *pcName.get()) kTag.m_uiTargetNameOffset = m_spPalette->AddString(pcName.get());
        kStream.ReadLinkId();  // controller, taken in ResolveLinks
        if (kStream.IsDamaged()) return;
    }
}

void NiControllerSequence::ResolveLinks(NiObjectStream& kStream) {
    NiObject::ResolveLinks(kStream);
    m_spTextKeyData = NiCheckedLink<NiTextKeyExtraData>(kStream, kStream.NextLinkedReference(),
                                                      "NIF file links a sequence to text keys of another class.");
    if (m_bOldLayout) {
        m_kOldControllers.assign(m_kItems.size(), nullptr);
        for (NiPointer<NiTimeController>& spController : m_kOldControllers) {
            spController = NiCheckedLink<NiTimeController>(kStream, kStream.NextLinkedReference(),
                                                         "NIF file links a sequence to a controller of another class.");
        }
        return;
    }
    auto* pkManager = NiCheckedLink<NiControllerManager>(kStream, kStream.NextLinkedObject(),
                                                       "NIF file links a sequence to a manager of another class.");
    // A manager that resolved first has adopted the sequence already.
    if (!m_pkManager) m_pkManager = pkManager;
    // Every offset must name a text inside its palette's used bytes.
    for (const NiSequenceTargetTag& kTag : m_kTags) {
        for (std::uint32_t uiOffset : TagOffsets(kTag)) {
            if (uiOffset == NiSequenceTargetTag::NO_TEXT) continue;
            if (!kTag.m_spPalette || uiOffset >= kTag.m_spPalette->GetEndOfBuffer()) {
                kStream.ReportDamage("NIF file has a sequence tag offset outside its palette.");
                return;
            }
        }
    }
}

void NiControllerSequence::CompleteLoad(NiObjectStream& kStream) {
    NiObject::CompleteLoad(kStream);
    // A manager link that the manager does not answer with a slot is not kept: the
    // sequence would point at a manager that never clears it.
    if (m_pkManager && !m_pkManager->HoldsSequence(this)) m_pkManager = nullptr;
    CompleteOldLayout();
}

void NiControllerSequence::CompleteOldLayout() {
    if (!m_bOldLayout) return;
    m_bOldLayout = false;
    const std::vector<NiPointer<NiTimeController>> kControllers = std::exchange(m_kOldControllers, {});
    SetKeyRangeOf(kControllers);

    // The slots are rebuilt from the controllers: their names are taken out first.
    std::vector<std::optional<std::string>> kNames(m_kItems.size());
    for (std::size_t i = 0; i < m_kItems.size(); ++i) {
        if (const char* pcName = m_kTags[i].GetTargetName()) kNames[i] = pcName;
        m_kTags[i] = NewTag();
        m_kItems[i] = NiSequenceItem();
    }
    bool bFirst = true;
    for (std::size_t i = 0; i < std::min(kControllers.size(), kNames.size()); ++i) {
        if (!kNames[i] || !kControllers[i]) continue;
        if (bFirst) {
            bFirst = false;
            TakePlaybackFrom(*kControllers[i]);
        }
        AddController(kNames[i]->c_str(), kControllers[i]);
    }
}

void NiControllerSequence::SetKeyRangeOf(const std::vector<NiPointer<NiTimeController>>& kControllers) {
    float fLo = FLT_MAX;
    float fHi = -FLT_MAX;
    for (const NiPointer<NiTimeController>& spController : kControllers) {
        if (!spController) continue;
        fLo = std::min(fLo, spController->GetLoKeyTime());
        fHi = std::max(fHi, spController->GetHiKeyTime());
    }
    // An end that no controller sets is 0.
    SetKeyRange(fLo == FLT_MAX ? 0.0f : fLo, fHi == -FLT_MAX ? 0.0f : fHi);
}

bool NiControllerSequence::RegisterForSave(NiObjectStream& kStream) {
    if (!NiObject::RegisterForSave(kStream)) return false;
    for (std::size_t i = 0; i < m_kItems.size(); ++i) {
        if (m_kItems[i].m_spInterpolator) m_kItems[i].m_spInterpolator->RegisterForSave(kStream);
        if (m_kItems[i].m_spController) m_kItems[i].m_spController->RegisterForSave(kStream);
        if (m_kTags[i].m_spPalette) m_kTags[i].m_spPalette->RegisterForSave(kStream);
    }
    if (m_spTextKeyData) m_spTextKeyData->RegisterForSave(kStream);
    if (m_spPalette) m_spPalette->RegisterForSave(kStream);
    return true;
}

void NiControllerSequence::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    kStream.WriteCString(m_pcName.get());
    kStream.WriteValue(GetItemCapacity());
    kStream.WriteValue(m_uiItemGrowBy);
    for (std::size_t i = 0; i < m_kItems.size(); ++i) {
        const NiSequenceTargetTag& kTag = m_kTags[i];
        kStream.WriteLink(m_kItems[i].m_spInterpolator);
        kStream.WriteLink(m_kItems[i].m_spController);
        kStream.WriteLink(kTag.m_spPalette);
        for (std::uint32_t uiOffset : TagOffsets(kTag)) kStream.WriteValue(uiOffset);
    }
    kStream.WriteValue(m_fWeight);
    kStream.WriteLink(m_spTextKeyData);
    kStream.WriteValue(m_uiCycleType);
    kStream.WriteValue(m_fFrequency);
    kStream.WriteValue(m_fFirstKeyTime);
    kStream.WriteValue(m_fLastKeyTime);
    kStream.WriteLink(m_pkManager);
    kStream.WriteCString(m_pcAccumRootName.get());
    kStream.WriteLink(m_spPalette);
}

bool NiControllerSequence::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    const auto* pkSequence = static_cast<const NiControllerSequence*>(pkOther);
    if (!NiExtraData::SameText(GetName(), pkSequence->GetName())) return false;
    if (m_kItems.size() != pkSequence->m_kItems.size() || m_uiItemGrowBy != pkSequence->m_uiItemGrowBy) return false;
    for (std::size_t i = 0; i < m_kItems.size(); ++i) {
        const NiSequenceItem& kMine = m_kItems[i];
        const NiSequenceItem& kTheirs = pkSequence->m_kItems[i];
        if (!NiEqualLinks(kMine.m_spInterpolator, kTheirs.m_spInterpolator)) return false;
        if (!NiEqualLinks(kMine.m_spController, kTheirs.m_spController)) return false;
        const NiSequenceTargetTag& kTag = m_kTags[i];
        const NiSequenceTargetTag& kOtherTag = pkSequence->m_kTags[i];
        if (!NiEqualLinks(kTag.m_spPalette, kOtherTag.m_spPalette)) return false;
        if (TagOffsets(kTag) != TagOffsets(kOtherTag)) return false;
    }
    return m_fWeight == pkSequence->m_fWeight &&
           NiEqualLinks(m_spTextKeyData, pkSequence->m_spTextKeyData) &&
           m_uiCycleType == pkSequence->m_uiCycleType && m_fFrequency == pkSequence->m_fFrequency &&
           m_fFirstKeyTime == pkSequence->m_fFirstKeyTime && m_fLastKeyTime == pkSequence->m_fLastKeyTime &&
           (!m_pkManager) == (!pkSequence->m_pkManager) &&
           NiExtraData::SameText(GetAccumRootName(), pkSequence->GetAccumRootName()) &&
           NiEqualLinks(m_spPalette, pkSequence->m_spPalette);
}

void NiControllerSequence::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeString("m_pcName", GetName()));
    kLines.Add(NiDescribeUInt("m_uiArraySize", GetItemCapacity()));
    kLines.Add(NiDescribeUInt("m_uiArrayGrowBy", m_uiItemGrowBy));
    kLines.Add(NiDescribeFloat("m_fWeight", m_fWeight));
    kLines.Add(NiDescribePointer("m_spTextKeys", m_spTextKeyData.Get()));
    kLines.Add(NiDescribeUInt("m_eCycleType", m_uiCycleType));
    kLines.Add(NiDescribeFloat("m_fFrequency", m_fFrequency));
    kLines.Add(NiDescribeFloat("m_fBeginKeyTime", m_fFirstKeyTime));
    kLines.Add(NiDescribeFloat("m_fEndKeyTime", m_fLastKeyTime));
    kLines.Add(NiDescribeUInt("m_eState", m_uiState));
    kLines.Add(NiDescribePointer("m_pkOwner", m_pkManager));
    kLines.Add(NiDescribeString("m_pcAccumRootName", GetAccumRootName()));
}

// --- Cloning ---------------------------------------------------------------------------------

void NiControllerSequence::FillClone(NiControllerSequence* pkClone, NiCloneContext& kContext) {
    NiObject::FillClone(pkClone, kContext);
    pkClone->m_pcName = CopyOwned(GetName());
    pkClone->m_uiItemGrowBy = m_uiItemGrowBy;
    pkClone->m_spPalette = m_spPalette;
    pkClone->m_kItems.resize(m_kItems.size());
    pkClone->m_kTags = m_kTags;
    for (std::size_t i = 0; i < m_kItems.size(); ++i) {
        const NiSequenceItem& kItem = m_kItems[i];
        NiSequenceItem& kCopy = pkClone->m_kItems[i];
        if (kItem.m_spInterpolator) {
            kCopy.m_spInterpolator = static_cast<NiInterpolator*>(kItem.m_spInterpolator->CloneIfNew(kContext));
        }
        if (m_pkManager) {
            kCopy.m_ucBlendIndex = kItem.m_ucBlendIndex;
        } else if (kItem.m_spController) {
            kCopy.m_spController = static_cast<NiInterpController*>(kItem.m_spController->CloneIfNew(kContext));
        }
    }
    pkClone->m_fWeight = m_fWeight;
    pkClone->m_spTextKeyData = m_spTextKeyData;
    pkClone->m_uiCycleType = m_uiCycleType;
    pkClone->m_fFrequency = m_fFrequency;
    pkClone->m_fFirstKeyTime = m_fFirstKeyTime;
    pkClone->m_fLastKeyTime = m_fLastKeyTime;
    pkClone->m_pcAccumRootName = CopyOwned(GetAccumRootName());
}

void NiControllerSequence::FinishClone(NiCloneContext& kContext) {
    NiObject::FinishClone(kContext);
    auto* pkClone = static_cast<NiControllerSequence*>(kContext.FindClone(this));
    auto CopyOf = [&kContext](auto* pkSource) {
        using T = std::remove_pointer_t<decltype(pkSource)>;
        NiObject* pkFound = pkSource ? kContext.FindClone(pkSource) : nullptr;
        T* pkTyped = pkFound && pkFound->DerivesFrom(T::ms_kTypeObject) ? static_cast<T*>(pkFound) : nullptr;
        return pkTyped ? pkTyped : pkSource;
    };
    auto FinishOnce = [&kContext](NiObject* pkObject) {
        if (pkObject && !kContext.IsProcessed(pkObject)) pkObject->FinishClone(kContext);
    };

    // A copy belongs to a manager only when the manager was copied with it: the source's
    // manager holds no slot for the copy, so it would never clear the copy's pointer.
    auto* pkManagerCopy = NiDynamicCast<NiControllerManager>(m_pkManager ? kContext.FindClone(m_pkManager) : nullptr);
    for (std::size_t i = 0; i < m_kItems.size(); ++i) {
        const NiSequenceItem& kItem = m_kItems[i];
        // Also for a playing slot, whose interpolator is an entry of a managed blend: such a
        // blend does not finish its entries.
        FinishOnce(kItem.m_spInterpolator);
        if (!m_pkManager) {
            FinishOnce(kItem.m_spController);
            continue;
        }
        if (!pkClone || i >= pkClone->m_kItems.size()) continue;
        NiSequenceItem& kCopy = pkClone->m_kItems[i];
        if (kItem.m_pkBlendInterpolator && !pkManagerCopy) {
            // Bound into the source's model, which was not copied: the copy binds afresh
            // where it is attached.
            kCopy.m_ucBlendIndex = NiSequenceItem::NO_BLEND_INDEX;
            continue;
        }
        // A bound slot's controller and blend belong to the model: the copy uses their
        // copies.
        kCopy.m_spController = CopyOf(kItem.m_spController.Get());
        kCopy.m_pkBlendInterpolator = CopyOf(kItem.m_pkBlendInterpolator);
    }
    if (!pkClone) return;
    pkClone->m_pkManager = pkManagerCopy;
    // The copy does not play, so a sync source outside the copy has no use there.
    NiObject* pkSyncCopy = m_pkSyncSource ? kContext.FindClone(m_pkSyncSource) : nullptr;
    pkClone->m_pkSyncSource = NiDynamicCast<NiControllerSequence>(pkSyncCopy);
    pkClone->m_pkAccumRoot = CopyOf(m_pkAccumRoot);
}
