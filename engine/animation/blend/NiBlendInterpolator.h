#pragma once
// Mixes the values of several source interpolators: one entry per controller sequence that
// animates the same quantity. A sequence adds its entry with a priority when it starts,
// writes the entry's weight, ease spinner and time every frame, and removes it when it
// stops.
//
// Weighting: entries of the highest priority present dominate; entries of the next lower
// priority only fill in while the top ones ease in (ease spinner below 1); any lower
// priority gets nothing. Normalised weights are recomputed only after an entry, a weight
// or an ease spinner changed. With exactly one entry the blend evaluates that entry's
// interpolator directly and its time lives in the single time, not in the entry.
//
// Slots: an entry keeps its slot until it is removed. 255 is "no slot": the answer of a
// failed AddBlendItem and the single index while the blend does not hold exactly one
// entry; every slot operation refuses it. The array grows by ms_ucArrayGrowBy slots when
// full and never past 255 slots.
//
// Manager controlled (set by sequences): entries are evaluated at their own update times
// instead of the time passed in, and neither cloning nor files keep the entries.
//
// File form from 10.1.0.112: flags u8, array size u8, weight threshold f32; unless manager
// controlled: interpolator count, single index, top and second priority (u8 each), single
// time, top weight sum, second weight sum, top ease spinner (f32 each), per slot the
// interpolator link, weight, normalised weight, priority u8 and ease spinner, then the
// single interpolator's link. Each kind follows with its value.
// Older files: array size (u16 and an ignored u16 before 10.1.0.110, else u8), the entries
// (priority s32 before 10.1.0.110, 0x80000000 standing for -128), manager controlled u8,
// threshold f32, only-highest u8, count and single index (u16 each before 10.1.0.110, else
// u8), from 10.1.0.108 the single link and single time, then top and second priority (s32
// before 10.1.0.110, else u8).

#include "engine/animation/interpolators/NiInterpolator.h"
#include "engine/core/object/NiPointer.h"

#include <cfloat>
#include <cstdint>

struct NiBlendEntry {
    // Null: the slot is free.
    NiPointer<NiInterpolator> m_spInterpolator;
    float m_fWeight = 0.0f;
    float m_fNormalizedWeight = 0.0f;
    std::int8_t m_cPriority = 0;
    float m_fEaseSpinner = 0.0f;
    float m_fUpdateTime = NiInterpolator::INVALID_TIME;

    void Clear() { *this = NiBlendEntry(); }
};

class NiBlendInterpolator : public NiInterpolator {
public:
    NI_DECLARE_TYPE

    static constexpr std::uint8_t INVALID_INDEX = 255;
    static constexpr std::uint8_t MAX_ARRAY_SIZE = 255;
    static constexpr std::int8_t LOWEST_PRIORITY = -128;
    // A cached weight sum that must be recomputed.
    static constexpr float INVALID_SUM = -FLT_MAX;
    // Slots added when an entry is added to a full array.
    static constexpr std::uint8_t ms_ucArrayGrowBy = 2;
    // Slots kept inside the object: a blend of few entries then needs no second block.
    static constexpr std::uint8_t INLINE_SLOTS = 2;

    enum BlendFlag : std::uint8_t {
        MANAGER_CONTROLLED = 0x01,
        ONLY_USE_HIGHEST_WEIGHT = 0x02,
        COMPUTE_NORMALIZED_WEIGHTS = 0x04,
    };

    ~NiBlendInterpolator() override;
    NiBlendInterpolator(const NiBlendInterpolator&) = delete;
    NiBlendInterpolator& operator=(const NiBlendInterpolator&) = delete;

    // The slot the entry went to, 255 when the array is full and cannot grow (or the
    // interpolator is null, or is this blend or computes from it); nothing changes then.
    virtual std::uint8_t AddBlendItem(NiInterpolator* pkInterpolator, float fWeight, std::int8_t cPriority,
                                      float fEaseSpinner);
    // The slot's interpolator; null, with nothing changed, for a free slot or one at or
    // beyond the array size.
    virtual NiPointer<NiInterpolator> RemoveBlendItem(std::uint8_t ucIndex);
    // True when the source produces this kind's value.
    virtual bool AcceptsBlendSource(const NiInterpolator* pkInterpolator) const = 0;
    // False, with nothing changed, when the array would pass 255 slots.
    virtual bool GrowItemArray();

    // The setters sequences use every frame. A weight or ease spinner equal to the stored
    // one changes nothing, so an unchanged blend is not normalised again. While the slot
    // holds the only entry, its time goes to the single time and its weight and ease
    // spinner are not written. All answer false for a slot at or beyond the array size.
    bool SetWeight(std::uint8_t ucIndex, float fWeight);
    bool SetEaseSpinner(std::uint8_t ucIndex, float fEaseSpinner);
    bool SetTime(std::uint8_t ucIndex, float fTime);
    // SetWeight, SetEaseSpinner and SetTime in one: what a playing sequence writes into
    // each of its entries every frame.
    void SetWeightsAndTime(std::uint8_t ucIndex, float fWeight, float fEaseSpinner, float fTime) {
        if (!IsValidSlot(ucIndex)) return;
        if (m_ucInterpCount == 1 && ucIndex == m_ucSingleIdx) {
            m_fSingleTime = fTime;
            return;
        }
        NiBlendEntry& rkEntry = m_pkEntries[ucIndex];
        if (rkEntry.m_fWeight != fWeight || rkEntry.m_fEaseSpinner != fEaseSpinner) {
            rkEntry.m_fWeight = fWeight;
            rkEntry.m_fEaseSpinner = fEaseSpinner;
            MarkWeightsDirty();
        }
        rkEntry.m_fUpdateTime = fTime;
    }

    // Entry queries; a slot at or beyond the array size reads as a free slot.
    NiInterpolator* GetInterpolator(std::uint8_t ucIndex) const;
    float GetWeight(std::uint8_t ucIndex) const;
    float GetNormalizedWeight(std::uint8_t ucIndex) const;
    std::int8_t GetPriority(std::uint8_t ucIndex) const;
    float GetEaseSpinner(std::uint8_t ucIndex) const;
    // The single time for the only entry, else the slot's update time.
    float GetTime(std::uint8_t ucIndex) const;

    // The only entry's slot; otherwise the slot with the largest normalised weight above
    // 0 (the first of equal ones); 255 when none.
    std::uint8_t GetHighestWeightedIndex() const;
    // Recomputes the normalised weights when an entry, weight, ease spinner or option
    // changed since the last time.
    void ComputeNormalizedWeights() {
        if (AreWeightsDirty()) RecomputeNormalizedWeights();
    }

    bool GetManagerControlled() const { return (m_ucBlendFlags & MANAGER_CONTROLLED) != 0; }
    void SetManagerControlled(bool bManagerControlled);
    bool GetOnlyUseHighestWeight() const { return (m_ucBlendFlags & ONLY_USE_HIGHEST_WEIGHT) != 0; }
    void SetOnlyUseHighestWeight(bool bOnlyUseHighestWeight);
    float GetWeightThreshold() const { return m_fWeightThreshold; }
    void SetWeightThreshold(float fWeightThreshold);
    // True until the next ComputeNormalizedWeights after a change.
    bool AreWeightsDirty() const { return (m_ucBlendFlags & COMPUTE_NORMALIZED_WEIGHTS) != 0; }

    std::uint8_t GetArraySize() const { return m_ucArraySize; }
    std::uint8_t GetInterpCount() const { return m_ucInterpCount; }
    std::uint8_t GetSingleIdx() const { return m_ucSingleIdx; }
    NiInterpolator* GetSingleInterpolator() const { return m_pkSingleInterp; }
    float GetSingleTime() const { return m_fSingleTime; }
    std::int8_t GetTopPriority() const { return m_cTopPriority; }
    std::int8_t GetSecondPriority() const { return m_cSecondPriority; }

    // Forwarded to every entry's interpolator.
    void CollapseConstantKeys() override;
    void EnsureTimeRange(float fStart, float fEnd) override;
    // The entries' interpolators, slot by slot.
    std::uint32_t GetSourceCount() const override;
    NiInterpolator* GetSourceAt(std::uint32_t uiIndex) const override;

    void ReadFromStream(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void FinishClone(NiCloneContext& kContext) override;

protected:
    // Made by the stream: no slots.
    NiBlendInterpolator() = default;
    // Made by controllers: that many free slots.
    NiBlendInterpolator(bool bManagerControlled, float fWeightThreshold, std::uint8_t ucArraySize);

    void FillClone(NiBlendInterpolator* pkClone, NiCloneContext& kContext);
    // That many free slots in place of the current ones, which are released.
    void ReplaceSlots(std::uint8_t ucArraySize);

    // The time the entry's interpolator is evaluated at for a compute at fTime.
    float GetEntryTime(const NiBlendEntry& kEntry, float fTime) const {
        return GetManagerControlled() ? kEntry.m_fUpdateTime : fTime;
    }
    float GetSingleEvaluationTime(float fTime) const { return GetManagerControlled() ? m_fSingleTime : fTime; }
    bool IsValidSlot(std::uint8_t ucIndex) const { return ucIndex < m_ucArraySize; }
    // Calls f(entry, time) for every occupied slot with a normalised weight above 0, in
    // slot order.
    template <class F>
    void ForEachWeightedEntry(float fTime, F&& f) const {
        // The sources live apart from the blend: asking for all of them first lets their
        // loads overlap instead of waiting for each in turn.
        for (std::uint8_t i = 0; i < m_ucArraySize; ++i) __builtin_prefetch(m_pkEntries[i].m_spInterpolator.Get());
        for (std::uint8_t i = 0; i < m_ucArraySize; ++i) {
            const NiBlendEntry& kEntry = m_pkEntries[i];
            if (kEntry.m_spInterpolator && kEntry.m_fNormalizedWeight > 0.0f) f(kEntry, GetEntryTime(kEntry, fTime));
        }
    }

    // The inline slots while there are at most INLINE_SLOTS of them, else a heap array.
    NiBlendEntry* m_pkEntries = m_akInlineEntries;
    // The only entry's interpolator, held through its entry.
    NiInterpolator* m_pkSingleInterp = nullptr;
    float m_fSingleTime = INVALID_TIME;
    std::uint8_t m_ucBlendFlags = 0;
    std::uint8_t m_ucArraySize = 0;
    std::uint8_t m_ucInterpCount = 0;
    std::uint8_t m_ucSingleIdx = INVALID_INDEX;

private:
    NiBlendEntry* NewSlots(unsigned int uiArraySize);
    void ReleaseSlots();
    // Forgets the single entry: the blend now holds none or several.
    void ClearSingle() {
        m_ucSingleIdx = INVALID_INDEX;
        m_pkSingleInterp = nullptr;
        m_fSingleTime = INVALID_TIME;
    }
    void MarkWeightsDirty() {
        m_fTopWeightSum = INVALID_SUM;
        m_fSecondWeightSum = INVALID_SUM;
        m_fTopEaseSpinner = INVALID_SUM;
        m_ucBlendFlags |= COMPUTE_NORMALIZED_WEIGHTS;
    }
    // Writes a weight or ease spinner of a slot that is not the only entry's.
    bool SetEntryFactor(std::uint8_t ucIndex, float NiBlendEntry::*pfFactor, float fValue);
    void RecomputeNormalizedWeights();
    void RecomputePriorities();
    void RaisePriorities(std::int8_t cPriority);
    void ComputeTwoEntryWeights();
    void ApplyThresholdAndHighest();
    void ReadCurrentLayout(NiObjectStream& kStream);
    void ReadOldLayout(NiObjectStream& kStream);
    bool ReadEntry(NiObjectStream& kStream, NiBlendEntry& rkEntry, bool bWidePriority);
    bool ReadSlots(NiObjectStream& kStream, std::uint32_t uiArraySize, bool bWidePriority);
    void CheckLoadedEntries(NiObjectStream& kStream, const NiObject* pkSingleLink);

    std::int8_t m_cTopPriority = LOWEST_PRIORITY;
    std::int8_t m_cSecondPriority = LOWEST_PRIORITY;
    float m_fWeightThreshold = 0.0f;
    float m_fTopWeightSum = INVALID_SUM;
    float m_fSecondWeightSum = INVALID_SUM;
    float m_fTopEaseSpinner = INVALID_SUM;
    NiBlendEntry m_akInlineEntries[INLINE_SLOTS];
};
