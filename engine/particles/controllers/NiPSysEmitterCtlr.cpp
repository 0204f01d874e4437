/*
 * Turns a birth rate and an on/off switch, both animated over time, into batches of particle
 * births with an age for each particle. AdvanceTo picks the time and the two interpolators, then
 * hands over to a walk for a constant switch or one for a keyed switch; both end in EmitParticles,
 * which calls the emitter. The walks share m_fLastEmissionTime, the end of the span already
 * covered, and INVALID_TIME there means that the next step only records where it starts. The
 * remaining methods manage the two interpolator slots, and loading turns the key data of old files
 * into the same two interpolators.
 */
#include "engine/particles/controllers/NiPSysEmitterCtlr.h"

#include "engine/animation/blend/NiBlendBoolInterpolator.h"
#include "engine/animation/blend/NiBlendFloatInterpolator.h"
#include "engine/animation/data/NiBoolData.h"
#include "engine/animation/data/NiFloatData.h"
#include "engine/animation/interpolators/NiBoolInterpolator.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/particles/controllers/NiPSysEmitterCtlrData.h"
#include "engine/particles/emitters/NiPSysEmitter.h"
#include "engine/particles/system/NiParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

NI_IMPLEMENT_TYPE(NiPSysEmitterCtlr, NiPSysModifierCtlr);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysEmitterCtlr);

namespace {
// Files up to this one link the key data instead of the emitter-active interpolator.
constexpr std::uint32_t kLastDataVersion = 0x0A010067;  // 10.1.0.103

// ReadFromStream and ResolveLinks must both decide by this test: the link id that the first reads
// for an old file is the one whose object the second fetches.
bool HasOldData(const NiObjectStream& kStream) {
    return kStream.GetFileVersion() <= kLastDataVersion;
}

// The key array of a keyed interpolator's channel 0.
struct KeyView {
    // Borrowed from the interpolator, not owned, so a view must not outlive the keys it was taken
    // from. Key size varies with the kind, which is why indexing goes through ucStride.
    const NiAnimKey* pkKeys;
    KeyKind eKind;
    std::uint32_t uiCount;
    std::uint8_t ucStride;

    float TimeAt(std::uint32_t uiIndex) const { return NiAnimKey::GetKeyAt(pkKeys, uiIndex, ucStride)->m_fTime; }
    bool BoolAt(std::uint32_t uiIndex) const {
        // The cast is unchecked: call this only on a view taken from a bool interpolator.
        return static_cast<const NiBoolKey*>(NiAnimKey::GetKeyAt(pkKeys, uiIndex, ucStride))->m_bValue;
    }
};

KeyView KeysOf(const NiKeyBasedInterpolator& kInterpolator) {
    return KeyView{kInterpolator.GetKeyArray(0), kInterpolator.GetKeyType(0), kInterpolator.GetKeyCount(0),
                   kInterpolator.GetKeyStride(0)};
}

// The first key of the "on" run a walk of the switch keys emits next, or the key count
// when there is none. Under way (bOn), the run began after the last "off" key at or
// before the segment's start; otherwise it is the first "on" key after the start, up to
// fT, or after a wrap any later one and then the first before fT.
std::uint32_t FindRunStart(const KeyView& kKeys, bool bOn, float fSegmentStart, float fT, bool bWrapped) {
    if (bOn) {
        std::uint32_t uiRunStart = 0;
        for (std::uint32_t i = 0; i < kKeys.uiCount && kKeys.TimeAt(i) <= fSegmentStart; ++i) {
            // An "off" key moves the start past itself. With keys on at 0, off at 1, on at 2 and a
            // segment starting at 2.5, the result is index 2. If the last key is "off" and already
            // passed, the result equals the key count, meaning no run.
            if (!kKeys.BoolAt(i)) uiRunStart = i + 1;
        }
        return uiRunStart;
    }
    for (std::uint32_t i = 0; i < kKeys.uiCount; ++i) {
        const float fKeyTime = kKeys.TimeAt(i);
        // The comparison with the segment's start is strict, so a key exactly at the start is not
        // taken again as a new run.
        if (fKeyTime > fSegmentStart && kKeys.BoolAt(i) && (bWrapped || fKeyTime <= fT)) return i;
    }
    if (bWrapped) {
        for (std::uint32_t i = 0; i < kKeys.uiCount && kKeys.TimeAt(i) < fT; ++i) {
            if (kKeys.BoolAt(i)) return i;
        }
    }
    return kKeys.uiCount;
}

// The key that ends the run: the first "off" key after its start, else the last key.
std::uint32_t FindRunEnd(const KeyView& kKeys, std::uint32_t uiRunStart) {
    // uiRunStart must be a valid index. With no keys, uiCount - 1 would wrap round to a huge
    // number and the loop would read past the array; AdvanceKeyedSwitch returns before calling
    // this when no run was found.
    std::uint32_t uiRunEnd = uiRunStart;
    while (uiRunEnd < kKeys.uiCount - 1 && kKeys.BoolAt(uiRunEnd)) ++uiRunEnd;
    return uiRunEnd;
}

// For a blend of the kind: its weights brought up to date, and true with the time of its
// highest-weighted item when it has one. False for anything else.
template <class Blend>
bool SequenceTime(NiInterpolator* pkInterpolator, float& rfTime) {
    auto* pkBlend = NiDynamicCast<Blend>(pkInterpolator);
    if (!pkBlend) return false;
    // The index read next depends on these weights, and so do GetBirthRateInterpolator and
    // GetActiveInterpolator when AdvanceTo calls them afterwards.
    pkBlend->ComputeNormalizedWeights();
    const std::uint8_t ucIndex = pkBlend->GetHighestWeightedIndex();
    // On this path rfTime keeps the caller's value.
    if (ucIndex == NiBlendInterpolator::INVALID_INDEX) return false;
    rfTime = pkBlend->GetTime(ucIndex);
    return true;
}
}  // namespace

NiPSysEmitterCtlr::NiPSysEmitterCtlr(const char* pcModifierName) : NiPSysModifierCtlr(pcModifierName) {}

NiPSysEmitterCtlr::~NiPSysEmitterCtlr() = default;

// --- Emission ---------------------------------------------------------------------------

void NiPSysEmitterCtlr::EmitParticles(float fEmissionTime, float fWindowEndA, float fWindowStart, float fBirthBase,
                                      float fWindowEndB, float fRate) {
    // Births are counted from fBirthBase, at multiples of 1 / fRate after it, and only those
    // between fWindowStart and the earlier of the two window ends are emitted. The test is written
    // as a negated "and" so that a rate or time that is not a number is refused too.
    if (!(fRate > 0.0f && fWindowEndB > fBirthBase && fWindowEndA > fBirthBase && fWindowEndB > fWindowStart)) return;
    auto* pkEmitter = NiDynamicCast<NiPSysEmitter>(m_pkModifier);
    if (!pkEmitter) return;
    const float fEnd = std::min(fWindowEndB, fWindowEndA);
    const float fLength = fEnd - fBirthBase;
    const float fSkipped = std::max(fWindowStart - fBirthBase, 0.0f);
    // Counted in float range and saturated, never wrapped: births past the data's
    // capacity are dropped anyway. A product out of range (or not a number) converts to
    // no count at all rather than to garbage.
    const float fBefore = std::trunc(fSkipped * fRate);
    // Subtracting two truncated totals, rather than truncating rate times step, carries fractions
    // of a birth over from step to step. At rate 10 with base 0, a window from 0.25 to 0.55 gives
    // 5 - 2 = 3 births. Steps too short for a whole birth still add up, because the next window
    // counts from the same base.
    const float fCount = std::trunc(fLength * fRate) - fBefore;
    std::uint16_t usCount = 0;
    if (fCount >= static_cast<float>(MAX_BATCH)) {
        usCount = static_cast<std::uint16_t>(MAX_BATCH);
    } else if (fCount > 0.0f) {
        usCount = static_cast<std::uint16_t>(fCount);
    }

    const float fInvRate = 1.0f / fRate;
    m_kAges.clear();
    for (std::uint32_t k = 1; k <= usCount; ++k) {
        // The age is the time from the birth to the window's end. In a window from 0.25 to 0.55 at
        // rate 10 the births fall at 0.3, 0.4 and 0.5, so the ages are 0.25, 0.15 and 0.05, oldest
        // first.
        m_kAges.push_back(fLength - (fBefore + static_cast<float>(k)) * fInvRate);
    }
    // The emitter is called even when the count is 0. The ages stay in m_kAges, which the next
    // batch overwrites.
    pkEmitter->EmitBatch(fEmissionTime, usCount, m_kAges.data());
}

// The walks add the length of the step to this to get the emission time. A target that is not a
// particle system counts from 0.
float NiPSysEmitterCtlr::GetSystemTime() const {
    const auto* pkSystem = NiDynamicCast<NiParticleSystem>(static_cast<NiObject*>(m_pTarget));
    return pkSystem ? pkSystem->GetLastUpdateTime() : 0.0f;
}

bool NiPSysEmitterCtlr::RateAt(NiFloatInterpolator& kRate, float fTime, float& rfRate) const {
    return kRate.ComputeFloat(fTime, m_pTarget, rfRate);
}

void NiPSysEmitterCtlr::AdvanceTo(float fTime) {
    // Time ran backwards: what was recorded no longer describes the past.
    if (m_fLastTime > fTime) m_fLastEmissionTime = INVALID_TIME;
    if (!m_pTarget || !m_pkModifier) return;
    if (IsManaged()) m_fScaledTime = INVALID_TIME;
    if (ShouldSkipUpdate(fTime)) return;
    // Both slots must be filled: a rate without a switch, or a switch without a rate, emits
    // nothing.
    if (!m_spEmitterActiveInterpolator || !m_spInterpolator) return;

    // Under a blend the time is the highest-weighted sequence's: the birth rate's, else
    // the switch's. Both blends weigh their items before their interpolators are taken.
    float fSwitchTime = INVALID_TIME;
    float fRateTime = INVALID_TIME;
    const bool bSwitchBlend = SequenceTime<NiBlendBoolInterpolator>(m_spEmitterActiveInterpolator, fSwitchTime);
    const bool bRateBlend = SequenceTime<NiBlendFloatInterpolator>(m_spInterpolator, fRateTime);
    NiBoolInterpolator* pkActive = GetActiveInterpolator();
    NiFloatInterpolator* pkRate = GetBirthRateInterpolator();
    if (!pkActive || !pkRate) return;
    float fT = m_fScaledTime;
    if (bRateBlend) {
        fT = fRateTime;
    } else if (bSwitchBlend) {
        fT = fSwitchTime;
    }

    // Under a manager a change of sequence shows as a different birth rate interpolator. The old
    // m_fLastEmissionTime belongs to another sequence's timeline, so measuring a step from it
    // would give a meaningless span; this step therefore emits nothing and only records time and
    // switch state.
    if (IsManaged() && pkRate != m_pkLastBirthRateInterpolator) {
        // A new sequence took over: start counting from here.
        bool bOn = false;
        pkActive->ComputeBool(fT, m_pTarget, bOn);
        m_fLastEmissionTime = fT;
        m_bLastActive = bOn;
        m_pkLastBirthRateInterpolator = pkRate;
        return;
    }
    m_pkLastBirthRateInterpolator = pkRate;

    // A posed channel holds one value for all times, so there are no runs to walk. A switch with
    // neither a pose nor keys emits nothing and leaves the recorded time alone.
    if (pkActive->IsChannelPosed(0)) {
        AdvanceConstantSwitch(fT, *pkActive, *pkRate);
    } else if (pkActive->GetKeyCount(0) > 0) {
        AdvanceKeyedSwitch(fT, *pkActive, *pkRate);
    }
}

void NiPSysEmitterCtlr::AdvanceConstantSwitch(float fT, NiBoolInterpolator& kActive, NiFloatInterpolator& kRate) {
    bool bOn = false;
    // The pose does not depend on time, so any time would do. While the switch is off the method
    // leaves before recording fT.
    if (!kActive.ComputeBool(0.0f, m_pTarget, bOn) || !bOn) return;
    float fPrev = m_fLastEmissionTime;
    m_fLastEmissionTime = fT;
    // With no earlier time there is no span to fill, so the first step only sets the starting
    // point.
    if (fPrev == INVALID_TIME) return;
    const float fSystemTime = GetSystemTime();

    float fRate = 0.0f;
    if (kRate.IsChannelPosed(0)) {
        float fElapsed;
        if (fPrev > fT) {
            // The time wrapped: only the new cycle's births, from its start.
            fPrev = 0.0f;
            fElapsed = fT;
        } else {
            fElapsed = fT - fPrev;
        }
        if (!RateAt(kRate, 0.0f, fRate)) return;
        // The birth base is 0 on the controller's timeline, not the previous step, so consecutive
        // steps share one series of births. At rate 10, a step from 0.24 to 0.37 gives 3 - 2 = 1
        // birth, at 0.3, with an age of 0.07.
        EmitParticles(fSystemTime + fElapsed, fT, fPrev, 0.0f, fT, fRate);
        return;
    }

    const KeyView kKeys = KeysOf(kRate);
    if (kKeys.uiCount == 0 || !kKeys.pkKeys) return;
    const float fFirst = kKeys.TimeAt(0);
    const float fLast = kKeys.TimeAt(kKeys.uiCount - 1);
    float fExtra = 0.0f;
    // With rate keys from 0 to 2, a step from 1.9 to 0.1 is split in two. The tail 1.9 to 2 uses
    // the rate at 1.95 and is stamped 0.1 after the system time; the head 0 to 0.1 uses the rate
    // at 0.05 and is stamped 0.2 after it, since fExtra carries the tail's length.
    if (fPrev > fT) {
        // The time wrapped: the old cycle's tail up to its last rate key, then the head.
        if (RateAt(kRate, fPrev + (fLast - fPrev) * 0.5f, fRate)) {
            EmitParticles(fSystemTime + (fLast - fPrev), fLast, fPrev, fFirst, fLast, fRate);
        }
        fExtra = fLast - fPrev;
        fPrev = fFirst;
    }
    // A keyed rate is sampled once per step, at the middle of the span, and taken as constant
    // across it: a step from 1 to 1.2 uses the rate at 1.1.
    if (RateAt(kRate, fPrev + (fT - fPrev) * 0.5f, fRate)) {
        EmitParticles(fSystemTime + (fT - fPrev) + fExtra, fT, fPrev, fFirst, fT, fRate);
    }
}

void NiPSysEmitterCtlr::AdvanceKeyedSwitch(float fT, NiBoolInterpolator& kActive, NiFloatInterpolator& kRate) {
    const KeyView kKeys = KeysOf(kActive);
    if (!kKeys.pkKeys) return;
    const bool bOn = BoolValueAt(fT, kKeys.pkKeys, kKeys.eKind, kKeys.uiCount, m_uiLastActiveIdx, kKeys.ucStride);
    const float fPrev = m_fLastEmissionTime;
    m_fLastEmissionTime = fT;
    if (fPrev == INVALID_TIME) {
        m_bLastActive = bOn;
        return;
    }
    // The walk starts from the switch state at the previous step, so that state is saved before
    // the member takes the new one. Starting from the state at fT would miss a run that ended in
    // between.
    bool bState = m_bLastActive;
    m_bLastActive = bOn;

    const float fFirst = kKeys.TimeAt(0);
    const float fLast = kKeys.TimeAt(kKeys.uiCount - 1);
    const float fSystemTime = GetSystemTime();
    // Needed once the time has wrapped: fCycle + fT - fSegmentStart is then the time really
    // passed. With a cycle of 2, a step from 1.9 to 0.1 gives 0.2.
    const float fCycle = m_fHiKeyTime - m_fLoKeyTime;
    float fSegmentStart = fPrev;
    // Each pass moves to a later run; a walk that stops moving (a last key that is on)
    // would otherwise go round forever.
    for (std::uint32_t uiPass = 0; uiPass <= kKeys.uiCount + 1; ++uiPass) {
        const bool bWrapped = fSegmentStart > fT;

        // Take keys on at 0, off at 0.5, on at 1, off at 1.5 and a step from 0.4 to 1.2. The first
        // pass finds the run 0 to 0.5 and emits its part after 0.4. The segment then starts at
        // 0.5, where the switch is off, so the second pass finds the run from 1 and emits it up to
        // 1.2. That run reaches past 1.2, so the walk ends.
        const std::uint32_t uiRunStart = FindRunStart(kKeys, bState, fSegmentStart, fT, bWrapped);
        if (uiRunStart >= kKeys.uiCount) return;
        const std::uint32_t uiRunEnd = FindRunEnd(kKeys, uiRunStart);
        const float fRunStart = kKeys.TimeAt(uiRunStart);
        const float fRunEnd = kKeys.TimeAt(uiRunEnd);

        float fRate = 0.0f;
        if (bWrapped && fRunEnd > fSegmentStart) {
            // A run in the old cycle's tail, emitted up to the cycle's last key.
            if (RateAt(kRate, (fRunStart + fRunEnd) * 0.5f, fRate)) {
                EmitParticles(fSystemTime + fCycle + fT - fSegmentStart, fLast, fSegmentStart, fRunStart, fRunEnd,
                              fRate);
            }
        } else if (bWrapped) {
            // A run in the new cycle's head, up to the time reached.
            const float fX = std::min(fT, fRunEnd);
            // fX stops the run at the time reached: for a run from 0 to 0.5 and fT at 0.3, the
            // rate is taken at 0.15 and births are counted up to 0.3.
            if (RateAt(kRate, (fRunStart + fX) * 0.5f, fRate)) {
                EmitParticles(fSystemTime + fCycle + fT - fSegmentStart, fT, fFirst, fRunStart, fX, fRate);
            }
        } else if (fT > fRunEnd) {
            // A whole run that ended before the time reached.
            if (RateAt(kRate, (fRunStart + fRunEnd) * 0.5f, fRate)) {
                // Births are counted from the run's own start, so every run begins its series
                // afresh, while fSegmentStart leaves out those emitted in earlier steps.
                EmitParticles(fSystemTime + fT - fSegmentStart, fRunEnd, fSegmentStart, fRunStart, fRunEnd, fRate);
            }
        } else if (RateAt(kRate, fT, fRate)) {
            // A run still on at the time reached, at the rate there.
            EmitParticles(fSystemTime + fT - fSegmentStart, fT, fSegmentStart, fRunStart, fRunEnd, fRate);
        }

        // The run found reaches the current time, so no later run can matter in this step.
        if (fT <= fRunEnd) return;
        const float fNextStart = bWrapped ? fT : fRunEnd;
        if (!bWrapped && fNextStart <= fSegmentStart) return;
        fSegmentStart = fNextStart;
        // The next search depends on the state at the new start: "on" looks back for the run under
        // way, "off" looks ahead for the next one.
        bState = BoolValueAt(fSegmentStart, kKeys.pkKeys, kKeys.eKind, kKeys.uiCount, m_uiLastActiveIdx,
                             kKeys.ucStride);
    }
}

void NiPSysEmitterCtlr::Deactivate() {
    // Without this, the first step after a restart would emit the births of the whole idle time at
    // once.
    m_fLastEmissionTime = INVALID_TIME;
    NiPSysModifierCtlr::Deactivate();
}

// --- Interpolator slots -------------------------------------------------------------------

const char* NiPSysEmitterCtlr::GetInterpolatorKey(std::uint16_t usIndex) const {
    switch (usIndex) {
        case BIRTH_RATE_INDEX: return "BirthRate";
        case EMITTER_ACTIVE_INDEX: return "EmitterActive";
        default: return nullptr;
    }
}

std::uint16_t NiPSysEmitterCtlr::FindInterpolatorIndex(const char* pcKey) const {
    if (!pcKey) return INVALID_INDEX;
    // Only the first letter counts, in either case, so the keys given by GetInterpolatorKey map
    // back to their slots, but so does any other name beginning with B or E.
    switch (pcKey[0]) {
        case 'B':
        case 'b': return BIRTH_RATE_INDEX;
        case 'E':
        case 'e': return EMITTER_ACTIVE_INDEX;
        default: return INVALID_INDEX;
    }
}

NiInterpolator* NiPSysEmitterCtlr::GetInterpolatorAt(std::uint16_t usIndex) const {
    switch (usIndex) {
        case BIRTH_RATE_INDEX: return m_spInterpolator;
        case EMITTER_ACTIVE_INDEX: return m_spEmitterActiveInterpolator;
        default: return nullptr;
    }
}

// The kind is not checked here; AcceptsInterpolator answers that. Any other index is ignored.
void NiPSysEmitterCtlr::SetInterpolatorAt(NiInterpolator* pkInterpolator, std::uint16_t usIndex) {
    if (usIndex == BIRTH_RATE_INDEX) m_spInterpolator = pkInterpolator;
    if (usIndex == EMITTER_ACTIVE_INDEX) m_spEmitterActiveInterpolator = pkInterpolator;
}

// These are the kinds that AdvanceTo can use, directly or through a blend. With another kind the
// matching getter returns null and AdvanceTo emits nothing.
bool NiPSysEmitterCtlr::AcceptsInterpolator(const NiInterpolator* pkInterpolator, std::uint16_t usIndex) const {
    switch (usIndex) {
        case BIRTH_RATE_INDEX:
            return NiIsKindOf(NiFloatInterpolator::ms_kTypeObject, pkInterpolator) ||
                   NiIsKindOf(NiBlendFloatInterpolator::ms_kTypeObject, pkInterpolator);
        case EMITTER_ACTIVE_INDEX:
            return NiIsKindOf(NiBoolInterpolator::ms_kTypeObject, pkInterpolator) ||
                   NiIsKindOf(NiBlendBoolInterpolator::ms_kTypeObject, pkInterpolator);
        default: return false;
    }
}

// The default poses are silent: a rate of 0 and a switch that is off, each of which alone prevents
// births.
NiInterpolator* NiPSysEmitterCtlr::MakePoseInterpolator(std::uint16_t usIndex) {
    switch (usIndex) {
        case BIRTH_RATE_INDEX: return new NiFloatInterpolator(0.0f);
        case EMITTER_ACTIVE_INDEX: return new NiBoolInterpolator(false);
        default: return nullptr;
    }
}

NiBlendInterpolator* NiPSysEmitterCtlr::MakeBlendInterpolator(std::uint16_t usIndex, bool bManagerControlled, bool,
                                                              float fWeightThreshold, std::uint8_t ucArraySize) {
    switch (usIndex) {
        case BIRTH_RATE_INDEX: return new NiBlendFloatInterpolator(bManagerControlled, fWeightThreshold, ucArraySize);
        case EMITTER_ACTIVE_INDEX:
            return new NiBlendBoolInterpolator(bManagerControlled, fWeightThreshold, ucArraySize);
        default: return nullptr;
    }
}

void NiPSysEmitterCtlr::RefreshKeyRange() {
    if (IsManaged()) return;
    float fLo = 0.0f;
    float fHi = 0.0f;
    bool bAny = false;
    for (const NiInterpolator* pkInterpolator : {m_spInterpolator.Get(), m_spEmitterActiveInterpolator.Get()}) {
        if (!pkInterpolator) continue;
        float fStart = 0.0f;
        float fEnd = 0.0f;
        pkInterpolator->GetKeyTimeRange(fStart, fEnd);
        // The first range found replaces the zeros instead of being merged with them. Ranges 1 to
        // 2 and 1.5 to 3 give 1 to 3, where merging with the initial 0 would give 0 to 3. With no
        // interpolators the range is 0 to 0.
        fLo = bAny ? std::min(fLo, fStart) : fStart;
        fHi = bAny ? std::max(fHi, fEnd) : fEnd;
        bAny = true;
    }
    SetKeyRange(fLo, fHi);
}

void NiPSysEmitterCtlr::EnsureTimeRange(float fStart, float fEnd) {
    if (m_spInterpolator) m_spInterpolator->EnsureTimeRange(fStart, fEnd);
    if (m_spEmitterActiveInterpolator) m_spEmitterActiveInterpolator->EnsureTimeRange(fStart, fEnd);
}

bool NiPSysEmitterCtlr::AcceptsTarget(NiObjectNET* pkTarget) const {
    // EmitParticles casts the modifier to an emitter and does nothing if that fails, so a target
    // whose modifier of this name is another kind is refused here.
    return NiPSysModifierCtlr::AcceptsTarget(pkTarget) &&
           NiIsKindOf(NiPSysEmitter::ms_kTypeObject, FindModifierIn(pkTarget));
}

// Looks through a blend to its highest-weighted item, using the weights as last computed.
// AdvanceTo brings them up to date through SequenceTime first; another caller gets whatever the
// last computation left.
NiFloatInterpolator* NiPSysEmitterCtlr::GetBirthRateInterpolator() const {
    NiInterpolator* pkInterpolator = m_spInterpolator;
    if (auto* pkBlend = NiDynamicCast<NiBlendFloatInterpolator>(pkInterpolator)) {
        pkInterpolator = pkBlend->GetInterpolator(pkBlend->GetHighestWeightedIndex());
    }
    return NiDynamicCast<NiFloatInterpolator>(pkInterpolator);
}

NiBoolInterpolator* NiPSysEmitterCtlr::GetActiveInterpolator() const {
    NiInterpolator* pkInterpolator = m_spEmitterActiveInterpolator;
    if (auto* pkBlend = NiDynamicCast<NiBlendBoolInterpolator>(pkInterpolator)) {
        pkInterpolator = pkBlend->GetInterpolator(pkBlend->GetHighestWeightedIndex());
    }
    return NiDynamicCast<NiBoolInterpolator>(pkInterpolator);
}

// --- NiObject -----------------------------------------------------------------------------

void NiPSysEmitterCtlr::ReadFromStream(NiObjectStream& kStream) {
    NiPSysModifierCtlr::ReadFromStream(kStream);
    m_spEmitterActiveInterpolator = nullptr;
    if (HasOldData(kStream)) {
        // The id has to be read here to keep the stream in step, although the object behind it is
        // fetched only in ResolveLinks. Until then the switch slot stays empty.
        kStream.ReadLinkId();
        return;
    }
    NiPointer<NiObject> spLinked = kStream.ReadLinkedReference();
    // A null link is allowed and leaves the slot empty; only an object of the wrong kind is
    // reported.
    if (spLinked && !NiDynamicCast<NiInterpolator>(spLinked.Get())) {
        kStream.ReportDamage("NIF file links an emitter controller to an object that is not an interpolator.");
        return;
    }
    m_spEmitterActiveInterpolator = NiDynamicCast<NiInterpolator>(std::move(spLinked));
}

void NiPSysEmitterCtlr::ResolveLinks(NiObjectStream& kStream) {
    // The base class goes first in both reading and resolving, so that its links are fetched
    // before this class asks for the next one.
    NiPSysModifierCtlr::ResolveLinks(kStream);
    if (!HasOldData(kStream)) return;
    NiObject* pkLinked = kStream.NextLinkedObject();
    if (!pkLinked) return;
    auto* pkData = NiDynamicCast<NiPSysEmitterCtlrData>(pkLinked);
    if (!pkData) {
        kStream.ReportDamage("NIF file links an emitter controller to data that is not emitter controller data.");
        return;
    }
    std::uint32_t uiCount = 0;
    KeyKind eKind = KeyNone;
    // The keys are taken out of the old data object and handed to new data, one set for the rate
    // and one for the switch. uiCount and eKind are reused, so each ReplaceKeys must come before
    // the next take. Any interpolator already in the birth rate slot is replaced.
    NiAnimKey* pkKeys = pkData->TakeBirthRateKeys(uiCount, eKind);
    NiPointer<NiFloatData> spRateData = new NiFloatData();
    spRateData->ReplaceKeys(pkKeys, uiCount, eKind);
    m_spInterpolator = new NiFloatInterpolator(spRateData);

    pkKeys = pkData->TakeActiveKeys(uiCount, eKind);
    NiPointer<NiBoolData> spActiveData = new NiBoolData();
    spActiveData->ReplaceKeys(pkKeys, uiCount, eKind);
    m_spEmitterActiveInterpolator = new NiBoolInterpolator(spActiveData);
}

bool NiPSysEmitterCtlr::RegisterForSave(NiObjectStream& kStream) {
    if (!NiPSysModifierCtlr::RegisterForSave(kStream)) return false;
    // Registered so that the link written by WriteToStream has an object in the file to refer to.
    if (m_spEmitterActiveInterpolator) m_spEmitterActiveInterpolator->RegisterForSave(kStream);
    return true;
}

void NiPSysEmitterCtlr::WriteToStream(NiObjectStream& kStream) {
    NiPSysModifierCtlr::WriteToStream(kStream);
    // Only the interpolator form is written. A controller loaded from old key data can be saved
    // this way because ResolveLinks has already given it interpolators.
    kStream.WriteLink(m_spEmitterActiveInterpolator);
}

bool NiPSysEmitterCtlr::EqualsObject(const NiObject* pkOther) const {
    if (!NiPSysModifierCtlr::EqualsObject(pkOther)) return false;
    // The cast relies on the base class comparison having passed. Playback state, such as the last
    // emission time, takes no part in equality.
    const NiInterpolator* pkTheirs = static_cast<const NiPSysEmitterCtlr*>(pkOther)->m_spEmitterActiveInterpolator;
    return NiEqualLinks(m_spEmitterActiveInterpolator, pkTheirs);
}

void NiPSysEmitterCtlr::DescribeFields(NiDescription& kLines) const {
    NiPSysModifierCtlr::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    if (m_spEmitterActiveInterpolator) m_spEmitterActiveInterpolator->DescribeFields(kLines);
}

void NiPSysEmitterCtlr::FillClone(NiPSysEmitterCtlr* pkClone, NiCloneContext& kContext) {
    // The emission time, switch state and last rate interpolator are not copied here.
    NiPSysModifierCtlr::FillClone(pkClone, kContext);
    if (m_spEmitterActiveInterpolator) {
        pkClone->m_spEmitterActiveInterpolator =
            static_cast<NiInterpolator*>(m_spEmitterActiveInterpolator->CloneIfNew(kContext));
    }
}

void NiPSysEmitterCtlr::FinishClone(NiCloneContext& kContext) {
    NiPSysModifierCtlr::FinishClone(kContext);
    // The check keeps an interpolator that the context has already processed from being finished a
    // second time.
    if (m_spEmitterActiveInterpolator && !kContext.IsProcessed(m_spEmitterActiveInterpolator)) {
        m_spEmitterActiveInterpolator->FinishClone(kContext);
    }
}
