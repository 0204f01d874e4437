/*
 * Manages a blend's slots and turns weights, priorities and ease spinners into the normalised
 * weights that derived blends multiply their sources by. Changes to entries or settings mark the
 * weights dirty, and RecomputeNormalizedWeights later works them out, with shortcuts for one and
 * two entries. While exactly one entry exists, its index, pointer and time are also held in the
 * single fields, which must agree with the slots. A manager-controlled blend keeps its slot count
 * through saving and cloning, but not its entries.
 */
#include "engine/animation/blend/NiBlendInterpolator.h"

#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <utility>

NI_IMPLEMENT_TYPE(NiBlendInterpolator, NiInterpolator);

// With a step of 0, GrowItemArray would report success without a new slot, and AddBlendItem would
// write one past the end.
static_assert(NiBlendInterpolator::ms_ucArrayGrowBy > 0, "a full blend must be able to grow");

namespace {

// From this version the single interpolator's link and the single time are stored.
constexpr std::uint32_t kSingleLinkVersion = 0x0A01006C;    // 10.1.0.108
// From this version the old layout's counts, indices and priorities are single bytes.
constexpr std::uint32_t kNarrowFieldsVersion = 0x0A01006E;  // 10.1.0.110
// From this version the flags lead and the cached sums are stored.
constexpr std::uint32_t kCurrentLayoutVersion = 0x0A010070;  // 10.1.0.112

// Old files store a priority as s32 with the lowest priority as 0x80000000.
constexpr std::uint32_t kWideLowestPriority = 0x80000000u;

// Bytes of one stored entry: link, weight, normalised weight, priority, ease spinner; old
// files store the priority in four bytes.
constexpr std::uint32_t kEntryBytes = 4 + 4 + 4 + 1 + 4;
// Comes to 20 bytes against 17 for the newer entry; ReadSlots picks the one that fits the file.
constexpr std::uint32_t kWideEntryBytes = 4 + 4 + 4 + 4 + 4;

// The share of fPart in fTotal; nothing when there is no total.
float Ratio(float fPart, float fTotal) {
    // A negative total also counts as none. The test avoids 0 / 0, whose NaN would spread into the
    // blended value.
    return fTotal > 0.0f ? fPart / fTotal : 0.0f;
}

std::int8_t ReadPriority(NiObjectStream& kStream, bool bWide) {
    if (!bWide) {
        std::uint8_t ucPriority = 0;
        kStream.ReadValue(ucPriority);
        // Goes through the unsigned byte so that 0xFF comes out as -1.
        return static_cast<std::int8_t>(ucPriority);
    }
    std::uint32_t uiPriority = 0;
    kStream.ReadValue(uiPriority);
    // The low byte of 0x80000000 is 0, so without this case the lowest priority would be read as
    // the ordinary priority 0. Other values keep their low byte: 0xFFFFFFFF gives -1.
    if (uiPriority == kWideLowestPriority) return NiBlendInterpolator::LOWEST_PRIORITY;
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(uiPriority & 0xFFu));
}

// A u16 of which only the low byte counts (wide), or a u8.
std::uint8_t ReadSmallCount(NiObjectStream& kStream, bool bWide) {
    if (!bWide) {
        std::uint8_t ucValue = 0;
        kStream.ReadValue(ucValue);
        return ucValue;
    }
    std::uint16_t usValue = 0;
    kStream.ReadValue(usValue);
    // Both bytes must be consumed to reach the next field, though 0x0103 counts as 3.
    return static_cast<std::uint8_t>(usValue & 0xFFu);
}

// Equal in what a file keeps of an entry; the update time is not kept.
bool SameStoredEntry(const NiBlendEntry& kA, const NiBlendEntry& kB) {
    return NiEqualLinks(kA.m_spInterpolator, kB.m_spInterpolator) && kA.m_fWeight == kB.m_fWeight &&
           kA.m_fNormalizedWeight == kB.m_fNormalizedWeight && kA.m_cPriority == kB.m_cPriority &&
           kA.m_fEaseSpinner == kB.m_fEaseSpinner;
}

}  // namespace

NiBlendInterpolator::NiBlendInterpolator(bool bManagerControlled, float fWeightThreshold, std::uint8_t ucArraySize)
    : m_ucBlendFlags(bManagerControlled ? MANAGER_CONTROLLED : 0), m_fWeightThreshold(fWeightThreshold) {
    // ReplaceSlots releases the current array first, so m_pkEntries must already point at the
    // inline slots by now; otherwise an unset pointer would be deleted.
    ReplaceSlots(ucArraySize);
}

NiBlendInterpolator::~NiBlendInterpolator() {
    ReleaseSlots();
}

// Small arrays live inside the object and larger ones on the heap, owned through m_pkEntries until
// ReleaseSlots. The result can be the array already in use, which GrowItemArray checks for.
NiBlendEntry* NiBlendInterpolator::NewSlots(unsigned int uiArraySize) {
    return uiArraySize <= INLINE_SLOTS ? m_akInlineEntries : new NiBlendEntry[uiArraySize];
}

void NiBlendInterpolator::ReleaseSlots() {
    if (m_pkEntries == m_akInlineEntries) {
        // The inline slots cannot be deleted, so they are cleared to let go of their
        // interpolators; deleting a heap array does this through the entries' destructors.
        for (NiBlendEntry& rkEntry : m_akInlineEntries) rkEntry.Clear();
    } else {
        delete[] m_pkEntries;
    }
    // m_ucArraySize is left unchanged, so the caller must set it to match before the slots are
    // used again.
    m_pkEntries = m_akInlineEntries;
}

// Drops the current entries but leaves the count, the single fields and the priorities to the
// caller.
void NiBlendInterpolator::ReplaceSlots(std::uint8_t ucArraySize) {
    ReleaseSlots();
    m_pkEntries = NewSlots(ucArraySize);
    m_ucArraySize = ucArraySize;
}

std::uint8_t NiBlendInterpolator::AddBlendItem(NiInterpolator* pkInterpolator, float fWeight, std::int8_t cPriority,
                                               float fEaseSpinner) {
    // A null interpolator would count as an entry in a slot that reads as free.
    if (!pkInterpolator) return INVALID_INDEX;
    // A source that computes from this blend would make the blend compute from itself.
    if (IsReachedFrom(pkInterpolator)) return INVALID_INDEX;
    // The first free slot is taken, so gaps left by removals are filled and the indices of other
    // entries stay the same.
    std::uint8_t ucIndex = 0;
    while (ucIndex < m_ucArraySize && m_pkEntries[ucIndex].m_spInterpolator) ++ucIndex;
    // If the array was full, ucIndex equals the old size and becomes the first added slot. The
    // call is virtual, so a derived blend can grow its own per-slot data along with it.
    if (ucIndex == m_ucArraySize && !GrowItemArray()) return INVALID_INDEX;

    // Bound after any growth, since growing can move the entries to another array.
    NiBlendEntry& rkEntry = m_pkEntries[ucIndex];
    rkEntry.m_spInterpolator = pkInterpolator;
    rkEntry.m_fWeight = fWeight;
    rkEntry.m_cPriority = cPriority;
    rkEntry.m_fEaseSpinner = fEaseSpinner;
    RaisePriorities(cPriority);

    ++m_ucInterpCount;
    if (m_ucInterpCount == 1) {
        m_ucSingleIdx = ucIndex;
        // A plain pointer: the slot's reference keeps the interpolator alive, so the pointer must
        // be reset when the slot is emptied.
        m_pkSingleInterp = pkInterpolator;
    } else {
        ClearSingle();
    }
    // Drops the weights worked out for the previous set of entries, the new slot's among them.
    MarkWeightsDirty();
    return ucIndex;
}

NiPointer<NiInterpolator> NiBlendInterpolator::RemoveBlendItem(std::uint8_t ucIndex) {
    if (!IsValidSlot(ucIndex) || !m_pkEntries[ucIndex].m_spInterpolator) return nullptr;
    NiBlendEntry& rkEntry = m_pkEntries[ucIndex];
    // The reference is moved out before the slot is cleared, so the interpolator lives on at least
    // until the caller lets go of the result.
    NiPointer<NiInterpolator> spRemoved = std::move(rkEntry.m_spInterpolator);
    const std::int8_t cPriority = rkEntry.m_cPriority;
    rkEntry.Clear();
    // An entry below both priorities cannot have set either, so the scan is skipped. Removing the
    // 5 from priorities 5, 3 and 3 leaves 3 on top and the lowest priority as second.
    if (cPriority == m_cTopPriority || cPriority == m_cSecondPriority) RecomputePriorities();

    --m_ucInterpCount;
    if (m_ucInterpCount == 1) {
        // The entry left becomes the single one, and its time the single time.
        std::uint8_t ucRemaining = 0;
        for (std::uint8_t i = 0; i < m_ucArraySize; ++i) {
            // Exactly one slot is occupied here, so the last match is also the only one.
            if (m_pkEntries[i].m_spInterpolator) ucRemaining = i;
        }
        m_ucSingleIdx = ucRemaining;
        m_pkSingleInterp = m_pkEntries[ucRemaining].m_spInterpolator;
        m_fSingleTime = m_pkEntries[ucRemaining].m_fUpdateTime;
    } else if (m_ucInterpCount == 0) {
        ClearSingle();
    }
    MarkWeightsDirty();
    return spRemoved;
}

bool NiBlendInterpolator::GrowItemArray() {
    // Added in a wider type because a u8 would wrap: 250 + 10 would come out as 4 and pass the
    // limit test.
    const unsigned int uiNewSize = static_cast<unsigned int>(m_ucArraySize) + ms_ucArrayGrowBy;
    if (uiNewSize > MAX_ARRAY_SIZE) return false;
    NiBlendEntry* pkEntries = NewSlots(uiNewSize);
    // While the new size still fits the inline slots, the array stays where it is, and moving and
    // releasing would clear the live entries.
    if (pkEntries != m_pkEntries) {
        std::move(m_pkEntries, m_pkEntries + m_ucArraySize, pkEntries);
        ReleaseSlots();
        // Set after ReleaseSlots, which frees the old array and points m_pkEntries back at the
        // inline slots.
        m_pkEntries = pkEntries;
    }
    m_ucArraySize = static_cast<std::uint8_t>(uiNewSize);
    return true;
}

bool NiBlendInterpolator::SetWeight(std::uint8_t ucIndex, float fWeight) {
    return SetEntryFactor(ucIndex, &NiBlendEntry::m_fWeight, fWeight);
}

bool NiBlendInterpolator::SetEaseSpinner(std::uint8_t ucIndex, float fEaseSpinner) {
    return SetEntryFactor(ucIndex, &NiBlendEntry::m_fEaseSpinner, fEaseSpinner);
}

// Shared by SetWeight and SetEaseSpinner; the member pointer selects which of the two factors is
// written.
bool NiBlendInterpolator::SetEntryFactor(std::uint8_t ucIndex, float NiBlendEntry::*pfFactor, float fValue) {
    if (!IsValidSlot(ucIndex)) return false;
    // A lone entry has a normalised weight of 1 whatever its factors are, so the call succeeds
    // without storing the value.
    if (m_ucInterpCount == 1 && ucIndex == m_ucSingleIdx) return true;
    float& rfStored = m_pkEntries[ucIndex].*pfFactor;
    // Setting the same value again keeps the weights and cached sums, which spares a recompute
    // when callers repeat it.
    if (rfStored != fValue) {
        rfStored = fValue;
        MarkWeightsDirty();
    }
    return true;
}

bool NiBlendInterpolator::SetTime(std::uint8_t ucIndex, float fTime) {
    if (!IsValidSlot(ucIndex)) return false;
    // While an entry is the single one its time lives in m_fSingleTime, and GetTime reads it from
    // there too. Times do not enter the weights, so nothing is marked dirty.
    if (m_ucInterpCount == 1 && ucIndex == m_ucSingleIdx) {
        m_fSingleTime = fTime;
    } else {
        m_pkEntries[ucIndex].m_fUpdateTime = fTime;
    }
    return true;
}

NiInterpolator* NiBlendInterpolator::GetInterpolator(std::uint8_t ucIndex) const {
    return IsValidSlot(ucIndex) ? m_pkEntries[ucIndex].m_spInterpolator.Get() : nullptr;
}

float NiBlendInterpolator::GetWeight(std::uint8_t ucIndex) const {
    return IsValidSlot(ucIndex) ? m_pkEntries[ucIndex].m_fWeight : 0.0f;
}

float NiBlendInterpolator::GetNormalizedWeight(std::uint8_t ucIndex) const {
    return IsValidSlot(ucIndex) ? m_pkEntries[ucIndex].m_fNormalizedWeight : 0.0f;
}

std::int8_t NiBlendInterpolator::GetPriority(std::uint8_t ucIndex) const {
    // The 0 for a bad index is also a real priority, so callers cannot tell the two apart by the
    // result.
    return IsValidSlot(ucIndex) ? m_pkEntries[ucIndex].m_cPriority : 0;
}

float NiBlendInterpolator::GetEaseSpinner(std::uint8_t ucIndex) const {
    return IsValidSlot(ucIndex) ? m_pkEntries[ucIndex].m_fEaseSpinner : 0.0f;
}

float NiBlendInterpolator::GetTime(std::uint8_t ucIndex) const {
    if (!IsValidSlot(ucIndex)) return INVALID_TIME;
    if (m_ucInterpCount == 1 && ucIndex == m_ucSingleIdx) return m_fSingleTime;
    return m_pkEntries[ucIndex].m_fUpdateTime;
}

std::uint8_t NiBlendInterpolator::GetHighestWeightedIndex() const {
    // The single entry wins without a look at its weight.
    if (m_ucInterpCount == 1) return m_ucSingleIdx;
    std::uint8_t ucBest = INVALID_INDEX;
    // Starting from 0 with a strict comparison means that entries of weight 0 cannot win and that
    // a tie goes to the lower index; INVALID_INDEX is returned when no entry has any weight. The
    // weights are read as they stand, without a recompute.
    float fBest = 0.0f;
    for (std::uint8_t i = 0; i < m_ucArraySize; ++i) {
        const NiBlendEntry& kEntry = m_pkEntries[i];
        if (kEntry.m_spInterpolator && kEntry.m_fNormalizedWeight > fBest) {
            fBest = kEntry.m_fNormalizedWeight;
            ucBest = i;
        }
    }
    return ucBest;
}

void NiBlendInterpolator::RecomputeNormalizedWeights() {
    // Cleared first because the one-entry and two-entry paths return early.
    m_ucBlendFlags = static_cast<std::uint8_t>(m_ucBlendFlags & ~COMPUTE_NORMALIZED_WEIGHTS);
    if (m_ucInterpCount == 1) {
        if (IsValidSlot(m_ucSingleIdx)) m_pkEntries[m_ucSingleIdx].m_fNormalizedWeight = 1.0f;
        return;
    }
    if (m_ucInterpCount == 2) {
        ComputeTwoEntryWeights();
        return;
    }

    // The sums last until an entry, weight or ease spinner changes; a loaded blend brings
    // its own.
    if (m_fTopWeightSum == INVALID_SUM) {
        m_fTopWeightSum = 0.0f;
        m_fSecondWeightSum = 0.0f;
        m_fTopEaseSpinner = 0.0f;
        for (std::uint8_t i = 0; i < m_ucArraySize; ++i) {
            const NiBlendEntry& kEntry = m_pkEntries[i];
            if (!kEntry.m_spInterpolator) continue;
            const float fWeighted = kEntry.m_fWeight * kEntry.m_fEaseSpinner;
            // Tested before the second priority: when all entries have the lowest priority, both
            // values are equal and the entries must count as top.
            if (kEntry.m_cPriority == m_cTopPriority) {
                m_fTopWeightSum += fWeighted;
                m_fTopEaseSpinner = std::max(m_fTopEaseSpinner, kEntry.m_fEaseSpinner);
            } else if (kEntry.m_cPriority == m_cSecondPriority) {
                m_fSecondWeightSum += fWeighted;
            }
        }
    }

    // The top priority takes the share its most eased-in entry has reached; the second
    // priority fills the rest.
    const float fEase = m_fTopEaseSpinner;
    // Take a top entry of weight 1 eased in to 0.25 over two second entries of weight 1, fully
    // eased in. The sums are 0.25 and 2, so the total is 2 * 0.75 + 0.25 * 0.25 = 1.5625; the top
    // entry gets 0.0625 / 1.5625 = 0.04 and the others 0.75 / 1.5625 = 0.48 each.
    const float fTotal = m_fSecondWeightSum * (1.0f - fEase) + m_fTopWeightSum * fEase;
    // With no total the weights all become 0 instead of dividing by zero.
    const float fInverse = fTotal > 0.0f ? 1.0f / fTotal : 0.0f;
    for (std::uint8_t i = 0; i < m_ucArraySize; ++i) {
        NiBlendEntry& rkEntry = m_pkEntries[i];
        if (!rkEntry.m_spInterpolator) continue;
        if (rkEntry.m_cPriority == m_cTopPriority) {
            rkEntry.m_fNormalizedWeight = rkEntry.m_fWeight * fEase * rkEntry.m_fEaseSpinner * fInverse;
        } else if (rkEntry.m_cPriority == m_cSecondPriority) {
            rkEntry.m_fNormalizedWeight = rkEntry.m_fWeight * (1.0f - fEase) * rkEntry.m_fEaseSpinner * fInverse;
        } else {
            // Priorities below the second have no part in the blend, however far the top one has
            // eased in.
            rkEntry.m_fNormalizedWeight = 0.0f;
        }
    }
    ApplyThresholdAndHighest();
}

// The usual case of one sequence blending into another, without the sums.
void NiBlendInterpolator::ComputeTwoEntryWeights() {
    // Removals can leave gaps, so the two entries may sit in any two slots.
    NiBlendEntry* apkPair[2] = {nullptr, nullptr};
    std::uint8_t ucFound = 0;
    for (std::uint8_t i = 0; i < m_ucArraySize && ucFound < 2; ++i) {
        if (m_pkEntries[i].m_spInterpolator) apkPair[ucFound++] = &m_pkEntries[i];
    }
    if (ucFound < 2) return;
    NiBlendEntry& kP = *apkPair[0];
    NiBlendEntry& kQ = *apkPair[1];
    const float fEaseP = kP.m_fEaseSpinner;
    const float fEaseQ = kQ.m_fEaseSpinner;
    const float fWeightP = kP.m_fWeight * fEaseP;
    const float fWeightQ = kQ.m_fWeight * fEaseQ;
    // Handled before the priorities, so that a higher entry without weight does not take
    // everything when the lower one has none either. Neither entry is picked as the highest then.
    if (fWeightP == 0.0f && fWeightQ == 0.0f) {
        kP.m_fNormalizedWeight = 0.0f;
        kQ.m_fNormalizedWeight = 0.0f;
        return;
    }

    if (kP.m_cPriority > kQ.m_cPriority) {
        // The higher entry eases in over the lower one; fully eased in it stands alone.
        if (fEaseP == 1.0f) {
            kP.m_fNormalizedWeight = 1.0f;
            kQ.m_fNormalizedWeight = 0.0f;
            return;
        }
        // The higher entry's ease counts twice, once in its weight and once as its priority's
        // share, as in the general path. With both weights 1, P eased in to 0.5 and Q fully, the
        // parts are 0.25 and 0.5, giving 1/3 and 2/3.
        const float fTotal = fWeightP * fEaseP + (1.0f - fEaseP) * fWeightQ;
        kP.m_fNormalizedWeight = Ratio(fWeightP * fEaseP, fTotal);
        kQ.m_fNormalizedWeight = Ratio((1.0f - fEaseP) * fWeightQ, fTotal);
    } else if (kQ.m_cPriority > kP.m_cPriority) {
        // The mirror image of the case above; the two must be changed together.
        if (fEaseQ == 1.0f) {
            kP.m_fNormalizedWeight = 0.0f;
            kQ.m_fNormalizedWeight = 1.0f;
            return;
        }
        const float fTotal = fWeightQ * fEaseQ + (1.0f - fEaseQ) * fWeightP;
        kP.m_fNormalizedWeight = Ratio((1.0f - fEaseQ) * fWeightP, fTotal);
        kQ.m_fNormalizedWeight = Ratio(fWeightQ * fEaseQ, fTotal);
    } else {
        // At equal priority the ease spinner only scales the weight: 3 and 1, both fully eased in,
        // give 0.75 and 0.25.
        kP.m_fNormalizedWeight = Ratio(fWeightP, fWeightP + fWeightQ);
        kQ.m_fNormalizedWeight = Ratio(fWeightQ, fWeightP + fWeightQ);
    }

    if (GetOnlyUseHighestWeight()) {
        // A tie goes to the entry in the lower slot, as it does in ApplyThresholdAndHighest.
        const bool bFirstWins = kP.m_fNormalizedWeight >= kQ.m_fNormalizedWeight;
        kP.m_fNormalizedWeight = bFirstWins ? 1.0f : 0.0f;
        kQ.m_fNormalizedWeight = bFirstWins ? 0.0f : 1.0f;
        return;
    }
    if (m_fWeightThreshold > 0.0f) {
        // Both tests are made before either weight changes. With a threshold of 0.1, weights of
        // 0.05 and 0.95 become 0 and 1; if both lie below the threshold, both end at 0.
        const bool bDropP = kP.m_fNormalizedWeight < m_fWeightThreshold;
        const bool bDropQ = kQ.m_fNormalizedWeight < m_fWeightThreshold;
        if (bDropP) kP.m_fNormalizedWeight = 0.0f;
        if (bDropQ) kQ.m_fNormalizedWeight = 0.0f;
        if (bDropP && !bDropQ) kQ.m_fNormalizedWeight = 1.0f;
        if (bDropQ && !bDropP) kP.m_fNormalizedWeight = 1.0f;
    }
}

// Runs on finished normalised weights, and the threshold goes first so that the highest weight is
// picked from what is left.
void NiBlendInterpolator::ApplyThresholdAndHighest() {
    if (m_fWeightThreshold > 0.0f) {
        float fSum = 0.0f;
        for (std::uint8_t i = 0; i < m_ucArraySize; ++i) {
            NiBlendEntry& rkEntry = m_pkEntries[i];
            if (!rkEntry.m_spInterpolator) continue;
            if (rkEntry.m_fNormalizedWeight != 0.0f && rkEntry.m_fNormalizedWeight < m_fWeightThreshold) {
                rkEntry.m_fNormalizedWeight = 0.0f;
            }
            fSum += rkEntry.m_fNormalizedWeight;
        }
        if (fSum != 1.0f) {
            // Scales the remaining weights back to a sum of 1. With a threshold of 0.1, weights of
            // 0.05, 0.35 and 0.6 leave 0.95, and the last two become about 0.368 and 0.632. If all
            // were dropped they stay 0.
            const float fScale = fSum > 0.0f ? 1.0f / fSum : 0.0f;
            for (std::uint8_t i = 0; i < m_ucArraySize; ++i) {
                NiBlendEntry& rkEntry = m_pkEntries[i];
                if (rkEntry.m_spInterpolator && rkEntry.m_fNormalizedWeight != 0.0f) rkEntry.m_fNormalizedWeight *= fScale;
            }
        }
    }
    if (GetOnlyUseHighestWeight() && m_ucArraySize > 0) {
        // Below every weight, so some slot wins; a tie goes to the first.
        std::uint8_t ucWinner = 0;
        float fBest = -1.0f;
        for (std::uint8_t i = 0; i < m_ucArraySize; ++i) {
            if (m_pkEntries[i].m_fNormalizedWeight > fBest) {
                fBest = m_pkEntries[i].m_fNormalizedWeight;
                ucWinner = i;
            }
            // Each weight has been compared by this point, so it can be cleared in the same pass;
            // the winner gets its 1 afterwards.
            m_pkEntries[i].m_fNormalizedWeight = 0.0f;
        }
        m_pkEntries[ucWinner].m_fNormalizedWeight = 1.0f;
    }
}

void NiBlendInterpolator::SetManagerControlled(bool bManagerControlled) {
    // The weights do not depend on this flag, so they are not marked dirty. It decides whether
    // saving, comparing and cloning include the entries.
    m_ucBlendFlags = static_cast<std::uint8_t>(bManagerControlled ? (m_ucBlendFlags | MANAGER_CONTROLLED)
                                                                  : (m_ucBlendFlags & ~MANAGER_CONTROLLED));
}

void NiBlendInterpolator::SetOnlyUseHighestWeight(bool bOnlyUseHighestWeight) {
    m_ucBlendFlags = static_cast<std::uint8_t>(bOnlyUseHighestWeight ? (m_ucBlendFlags | ONLY_USE_HIGHEST_WEIGHT)
                                                                     : (m_ucBlendFlags & ~ONLY_USE_HIGHEST_WEIGHT));
    MarkWeightsDirty();
}

void NiBlendInterpolator::SetWeightThreshold(float fWeightThreshold) {
    m_fWeightThreshold = fWeightThreshold;
    MarkWeightsDirty();
}

// Keeps the two highest distinct priorities. Adding 2, 5 and 3 in turn gives a top of 2, then 5
// over 2, then 5 over 3; a second 5 changes nothing.
void NiBlendInterpolator::RaisePriorities(std::int8_t cPriority) {
    if (cPriority <= m_cSecondPriority) return;
    if (cPriority > m_cTopPriority) {
        // The old top moves down before it is overwritten.
        m_cSecondPriority = m_cTopPriority;
        m_cTopPriority = cPriority;
    } else if (cPriority != m_cTopPriority) {
        m_cSecondPriority = cPriority;
    }
}

void NiBlendInterpolator::RecomputePriorities() {
    // RaisePriorities can raise the two values but not lower them, so a rebuild has to start from
    // the bottom.
    m_cTopPriority = LOWEST_PRIORITY;
    m_cSecondPriority = LOWEST_PRIORITY;
    for (std::uint8_t i = 0; i < m_ucArraySize; ++i) {
        if (m_pkEntries[i].m_spInterpolator) RaisePriorities(m_pkEntries[i].m_cPriority);
    }
}

void NiBlendInterpolator::CollapseConstantKeys() {
    for (std::uint8_t i = 0; i < m_ucArraySize; ++i) {
        if (m_pkEntries[i].m_spInterpolator) m_pkEntries[i].m_spInterpolator->CollapseConstantKeys();
    }
}

void NiBlendInterpolator::EnsureTimeRange(float fStart, float fEnd) {
    for (std::uint8_t i = 0; i < m_ucArraySize; ++i) {
        if (m_pkEntries[i].m_spInterpolator) m_pkEntries[i].m_spInterpolator->EnsureTimeRange(fStart, fEnd);
    }
}

std::uint32_t NiBlendInterpolator::GetSourceCount() const {
    // Counts slots and not entries, so GetSourceAt returns null for the free ones.
    return m_ucArraySize;
}

NiInterpolator* NiBlendInterpolator::GetSourceAt(std::uint32_t uiIndex) const {
    return uiIndex < m_ucArraySize ? m_pkEntries[uiIndex].m_spInterpolator.Get() : nullptr;
}

// --- Stream ---------------------------------------------------------------------------

void NiBlendInterpolator::ReadFromStream(NiObjectStream& kStream) {
    NiInterpolator::ReadFromStream(kStream);
    if (kStream.GetFileVersion() >= kCurrentLayoutVersion) {
        ReadCurrentLayout(kStream);
    } else {
        ReadOldLayout(kStream);
    }
}

void NiBlendInterpolator::ReadCurrentLayout(NiObjectStream& kStream) {
    std::uint8_t ucFlags = 0;
    kStream.ReadValue(ucFlags);
    // The stored normalised weights are current.
    m_ucBlendFlags = static_cast<std::uint8_t>(ucFlags & ~COMPUTE_NORMALIZED_WEIGHTS);
    std::uint8_t ucArraySize = 0;
    kStream.ReadValue(ucArraySize);
    kStream.ReadValue(m_fWeightThreshold);
    // The file holds nothing more of a managed blend, so reading on would take the next object's
    // bytes. Its slots start free and only their number is kept.
    if (GetManagerControlled()) {
        ReplaceSlots(ucArraySize);
        return;
    }

    kStream.ReadValue(m_ucInterpCount);
    kStream.ReadValue(m_ucSingleIdx);
    m_cTopPriority = ReadPriority(kStream, false);
    m_cSecondPriority = ReadPriority(kStream, false);
    kStream.ReadValue(m_fSingleTime);
    // The three cached values belong to the stored weights; a later recompute with three or more
    // entries uses them until something marks the weights dirty.
    kStream.ReadValue(m_fTopWeightSum);
    kStream.ReadValue(m_fSecondWeightSum);
    kStream.ReadValue(m_fTopEaseSpinner);
    if (!ReadSlots(kStream, ucArraySize, false)) return;
    const NiObject* pkSingleLink = kStream.ReadObjectLink();
    CheckLoadedEntries(kStream, pkSingleLink);
}

void NiBlendInterpolator::ReadOldLayout(NiObjectStream& kStream) {
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    const bool bWide = uiVersion < kNarrowFieldsVersion;
    const std::uint8_t ucArraySize = ReadSmallCount(kStream, bWide);
    if (bWide) {
        std::uint16_t usIgnored = 0;
        // Read just to move past the field.
        kStream.ReadValue(usIgnored);
    }
    if (!ReadSlots(kStream, ucArraySize, bWide)) return;

    bool bManagerControlled = false;
    bool bOnlyUseHighestWeight = false;
    kStream.ReadBool(bManagerControlled);
    kStream.ReadValue(m_fWeightThreshold);
    kStream.ReadBool(bOnlyUseHighestWeight);
    // The dirty flag stays off, so the normalised weights read with the entries are used as they
    // are.
    m_ucBlendFlags = static_cast<std::uint8_t>((bManagerControlled ? MANAGER_CONTROLLED : 0) |
                                               (bOnlyUseHighestWeight ? ONLY_USE_HIGHEST_WEIGHT : 0));
    m_ucInterpCount = ReadSmallCount(kStream, bWide);
    m_ucSingleIdx = ReadSmallCount(kStream, bWide);
    const NiObject* pkSingleLink = nullptr;
    const bool bHasSingleLink = uiVersion >= kSingleLinkVersion;
    if (bHasSingleLink) {
        pkSingleLink = kStream.ReadObjectLink();
        kStream.ReadValue(m_fSingleTime);
    }
    m_cTopPriority = ReadPriority(kStream, bWide);
    m_cSecondPriority = ReadPriority(kStream, bWide);
    // Files without the link name the single interpolator by its index alone.
    if (!bHasSingleLink && m_ucInterpCount == 1 && IsValidSlot(m_ucSingleIdx)) {
        // Gives CheckLoadedEntries a link to compare, so one set of checks serves both kinds of
        // file.
        pkSingleLink = m_pkEntries[m_ucSingleIdx].m_spInterpolator;
    }
    CheckLoadedEntries(kStream, pkSingleLink);
}

bool NiBlendInterpolator::ReadSlots(NiObjectStream& kStream, std::uint32_t uiArraySize, bool bWidePriority) {
    // The count is checked against the bytes an entry takes before slots are made for it.
    if (!kStream.CheckCount(uiArraySize, bWidePriority ? kWideEntryBytes : kEntryBytes)) return false;
    ReplaceSlots(static_cast<std::uint8_t>(uiArraySize));
    for (std::uint32_t i = 0; i < uiArraySize; ++i) {
        if (!ReadEntry(kStream, m_pkEntries[i], bWidePriority)) return false;
    }
    return !kStream.IsDamaged();
}

bool NiBlendInterpolator::ReadEntry(NiObjectStream& kStream, NiBlendEntry& rkEntry, bool bWidePriority) {
    NiPointer<NiObject> spLinked = kStream.ReadLinkedReference();
    // A null link is allowed and leaves the slot free.
    if (spLinked && !NiDynamicCast<NiInterpolator>(spLinked.Get())) {
        kStream.ReportDamage("NIF file links a blend entry to an object that is not an interpolator.");
        return false;
    }
    // The rule AddBlendItem keeps at run time, tested here before the link is stored: a blend that
    // reaches itself would recurse without end when computed.
    if (IsReachedFrom(static_cast<const NiInterpolator*>(spLinked.Get()))) {
        kStream.ReportDamage("NIF file makes a blend interpolator compute from itself.");
        return false;
    }
    rkEntry.m_spInterpolator = NiDynamicCast<NiInterpolator>(std::move(spLinked));
    kStream.ReadValue(rkEntry.m_fWeight);
    kStream.ReadValue(rkEntry.m_fNormalizedWeight);
    rkEntry.m_cPriority = ReadPriority(kStream, bWidePriority);
    kStream.ReadValue(rkEntry.m_fEaseSpinner);
    return true;
}

// The count, the single index and the single link must describe the entries read: the
// blend trusts them to find its only entry.
void NiBlendInterpolator::CheckLoadedEntries(NiObjectStream& kStream, const NiObject* pkSingleLink) {
    if (kStream.IsDamaged()) return;
    std::uint32_t uiOccupied = 0;
    for (std::uint8_t i = 0; i < m_ucArraySize; ++i) {
        if (m_pkEntries[i].m_spInterpolator) ++uiOccupied;
    }
    if (uiOccupied != m_ucInterpCount) {
        kStream.ReportDamage("NIF file has a blend interpolator whose entry count does not match its entries.");
        return;
    }
    // With any count other than one, the single index must be INVALID_INDEX, the state ClearSingle
    // is relied on to leave behind.
    const bool bSingleValid = m_ucInterpCount == 1
                                  ? IsValidSlot(m_ucSingleIdx) && m_pkEntries[m_ucSingleIdx].m_spInterpolator
                                  : m_ucSingleIdx == INVALID_INDEX;
    if (!bSingleValid) {
        kStream.ReportDamage("NIF file has a blend interpolator whose single index is not its only entry.");
        return;
    }
    // Taken from the slot; the file's own link is just compared with it, so the pointer refers to
    // an interpolator that the blend holds.
    m_pkSingleInterp = m_ucInterpCount == 1 ? m_pkEntries[m_ucSingleIdx].m_spInterpolator.Get() : nullptr;
    if (pkSingleLink != m_pkSingleInterp) {
        kStream.ReportDamage("NIF file has a blend interpolator whose single interpolator is not its only entry.");
    }
}

bool NiBlendInterpolator::RegisterForSave(NiObjectStream& kStream) {
    if (!NiInterpolator::RegisterForSave(kStream)) return false;
    // A managed blend writes no links, so registering its sources would add objects to the file
    // that it does not refer to.
    if (GetManagerControlled()) return true;
    for (std::uint8_t i = 0; i < m_ucArraySize; ++i) {
        if (m_pkEntries[i].m_spInterpolator) m_pkEntries[i].m_spInterpolator->RegisterForSave(kStream);
    }
    return true;
}

void NiBlendInterpolator::WriteToStream(NiObjectStream& kStream) {
    NiInterpolator::WriteToStream(kStream);
    // A reader takes the stored normalised weights as current, so they must be.
    if (!GetManagerControlled()) ComputeNormalizedWeights();
    // The recompute above may clear the dirty flag and fill the cached sums, so both are written
    // after it. The field order must match ReadCurrentLayout.
    kStream.WriteValue(m_ucBlendFlags);
    kStream.WriteValue(m_ucArraySize);
    kStream.WriteValue(m_fWeightThreshold);
    // ReadCurrentLayout stops at the same point for a managed blend.
    if (GetManagerControlled()) return;
    kStream.WriteValue(m_ucInterpCount);
    kStream.WriteValue(m_ucSingleIdx);
    kStream.WriteValue(static_cast<std::uint8_t>(m_cTopPriority));
    kStream.WriteValue(static_cast<std::uint8_t>(m_cSecondPriority));
    kStream.WriteValue(m_fSingleTime);
    kStream.WriteValue(m_fTopWeightSum);
    kStream.WriteValue(m_fSecondWeightSum);
    kStream.WriteValue(m_fTopEaseSpinner);
    for (std::uint8_t i = 0; i < m_ucArraySize; ++i) {
        const NiBlendEntry& kEntry = m_pkEntries[i];
        kStream.WriteLink(kEntry.m_spInterpolator);
        kStream.WriteValue(kEntry.m_fWeight);
        kStream.WriteValue(kEntry.m_fNormalizedWeight);
        kStream.WriteValue(static_cast<std::uint8_t>(kEntry.m_cPriority));
        kStream.WriteValue(kEntry.m_fEaseSpinner);
    }
    kStream.WriteLink(m_pkSingleInterp);
}

bool NiBlendInterpolator::EqualsObject(const NiObject* pkOther) const {
    if (!NiInterpolator::EqualsObject(pkOther)) return false;
    const auto* pkBlend = static_cast<const NiBlendInterpolator*>(pkOther);
    // Whether the normalised weights wait for a recompute is no part of the blend's value.
    constexpr auto kKeptFlags = static_cast<std::uint8_t>(~COMPUTE_NORMALIZED_WEIGHTS);
    if ((m_ucBlendFlags & kKeptFlags) != (pkBlend->m_ucBlendFlags & kKeptFlags) ||
        m_fWeightThreshold != pkBlend->m_fWeightThreshold || m_ucArraySize != pkBlend->m_ucArraySize) {
        return false;
    }
    // A managed blend's entries belong to the sequences playing it: neither files nor
    // copies keep them.
    if (GetManagerControlled()) return true;
    // Passing one length is enough because the array sizes were found equal above.
    if (!std::equal(m_pkEntries, m_pkEntries + m_ucArraySize, pkBlend->m_pkEntries, SameStoredEntry)) return false;
    return m_ucInterpCount == pkBlend->m_ucInterpCount && m_ucSingleIdx == pkBlend->m_ucSingleIdx &&
           NiEqualLinks(m_pkSingleInterp, pkBlend->m_pkSingleInterp) &&
           m_fSingleTime == pkBlend->m_fSingleTime && m_cTopPriority == pkBlend->m_cTopPriority &&
           m_cSecondPriority == pkBlend->m_cSecondPriority;
}

void NiBlendInterpolator::DescribeFields(NiDescription& kLines) const {
    NiInterpolator::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeUByte("m_ucArraySize", m_ucArraySize));
    kLines.Add(NiDescribeUByte("ms_ucArrayGrowBy", ms_ucArrayGrowBy));
    kLines.Add(NiDescribeBool("ManagerControlled", GetManagerControlled()));
    kLines.Add(NiDescribeFloat("m_fWeightThreshold", m_fWeightThreshold));
    kLines.Add(NiDescribeBool("m_bOnlyUseHighestWeight", GetOnlyUseHighestWeight()));
    kLines.Add(NiDescribeUByte("m_ucInterpCount", m_ucInterpCount));
    kLines.Add(NiDescribeUByte("m_ucSingleIdx", m_ucSingleIdx));
}

// --- Cloning --------------------------------------------------------------------------

void NiBlendInterpolator::FillClone(NiBlendInterpolator* pkClone, NiCloneContext& kContext) {
    NiInterpolator::FillClone(pkClone, kContext);
    pkClone->m_ucBlendFlags = m_ucBlendFlags;
    pkClone->m_fWeightThreshold = m_fWeightThreshold;
    // Gives the clone free slots of its own, so for a managed blend the slot count is all that is
    // copied from the array.
    pkClone->ReplaceSlots(m_ucArraySize);
    // A sequence puts its entries back into the copy when it plays there.
    if (GetManagerControlled()) return;
    for (std::uint8_t i = 0; i < m_ucArraySize; ++i) {
        const NiBlendEntry& kEntry = m_pkEntries[i];
        NiBlendEntry& rkCopy = pkClone->m_pkEntries[i];
        if (kEntry.m_spInterpolator) {
            rkCopy.m_spInterpolator = static_cast<NiInterpolator*>(kEntry.m_spInterpolator->CloneIfNew(kContext));
        }
        rkCopy.m_fWeight = kEntry.m_fWeight;
        rkCopy.m_fNormalizedWeight = kEntry.m_fNormalizedWeight;
        rkCopy.m_cPriority = kEntry.m_cPriority;
        rkCopy.m_fEaseSpinner = kEntry.m_fEaseSpinner;
        rkCopy.m_fUpdateTime = kEntry.m_fUpdateTime;
    }
    // The single pointer is not copied, as it would point at the original's source; FinishClone
    // sets it from the clone's own slot.
    pkClone->m_ucInterpCount = m_ucInterpCount;
    pkClone->m_ucSingleIdx = m_ucSingleIdx;
    pkClone->m_fSingleTime = m_fSingleTime;
    pkClone->m_cTopPriority = m_cTopPriority;
    pkClone->m_cSecondPriority = m_cSecondPriority;
    // The cached sums go with the normalised weights they were computed for, so that a copy
    // saves the same file as its original.
    pkClone->m_fTopWeightSum = m_fTopWeightSum;
    pkClone->m_fSecondWeightSum = m_fSecondWeightSum;
    pkClone->m_fTopEaseSpinner = m_fTopEaseSpinner;
}

void NiBlendInterpolator::FinishClone(NiCloneContext& kContext) {
    NiInterpolator::FinishClone(kContext);
    auto* pkClone = static_cast<NiBlendInterpolator*>(kContext.FindClone(this));
    // The copy's single interpolator is the copy of the only entry's, which its own
    // entry holds.
    if (pkClone && pkClone != this && pkClone->m_ucInterpCount == 1 && pkClone->IsValidSlot(pkClone->m_ucSingleIdx)) {
        pkClone->m_pkSingleInterp = pkClone->m_pkEntries[pkClone->m_ucSingleIdx].m_spInterpolator;
    }
    if (GetManagerControlled()) return;
    for (std::uint8_t i = 0; i < m_ucArraySize; ++i) {
        NiInterpolator* pkInterpolator = m_pkEntries[i].m_spInterpolator;
        // A source can be reached from several places, so one that is already processed is passed
        // over.
        if (pkInterpolator && !kContext.IsProcessed(pkInterpolator)) pkInterpolator->FinishClone(kContext);
    }
}
