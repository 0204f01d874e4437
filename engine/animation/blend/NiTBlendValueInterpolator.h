#pragma once
// What the blend kinds with a value field share: the last blended value (the invalid value
// when nothing could be blended), the single-entry evaluation, and the value's stream
// form after the blend's fields.
//
// Traits name the kind: Value (the stored field), Output (what compute returns),
// CLASS_NAME, VALUE_NAME, Invalid(), FromOutput(), ToOutput(), COMPUTE (the source's
// compute operation), SUPPORTED (the source's support query), Load() and Save().

#include "engine/animation/blend/NiBlendInterpolator.h"
#include "engine/animation/interpolators/NiDescribeValue.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstdint>

template <class Traits>
class NiTBlendValueInterpolator : public NiBlendInterpolator {
public:
    using Value = typename Traits::Value;
    using Output = typename Traits::Output;

    // The last blended value; the invalid value until a compute succeeds or after one
    // that found nothing to blend.
    const Value& GetValue() const { return m_kValue; }
    bool IsValueValid() const { return !(m_kValue == Traits::Invalid()); }

    bool AcceptsBlendSource(const NiInterpolator* pkInterpolator) const override {
        return pkInterpolator && (pkInterpolator->*Traits::SUPPORTED)();
    }

    void ReadFromStream(NiObjectStream& kStream) override {
        NiBlendInterpolator::ReadFromStream(kStream);
        Traits::Load(kStream, m_kValue);
    }
    void WriteToStream(NiObjectStream& kStream) override {
        NiBlendInterpolator::WriteToStream(kStream);
        Traits::Save(kStream, m_kValue);
    }
    bool EqualsObject(const NiObject* pkOther) const override {
        if (!NiBlendInterpolator::EqualsObject(pkOther)) return false;
        return m_kValue == static_cast<const NiTBlendValueInterpolator*>(pkOther)->m_kValue;
    }
    void DescribeFields(NiDescription& kLines) const override {
        NiBlendInterpolator::DescribeFields(kLines);
        kLines.Add(NiDescribeHeader(Traits::CLASS_NAME));
        kLines.Add(NiDescribeValue(Traits::VALUE_NAME, m_kValue));
    }

protected:
    NiTBlendValueInterpolator() = default;
    NiTBlendValueInterpolator(bool bManagerControlled, float fWeightThreshold, std::uint8_t ucArraySize)
        : NiBlendInterpolator(bManagerControlled, fWeightThreshold, ucArraySize) {}

    // The kind's blend over the weighted entries into the value; false (and the invalid
    // value) when no entry contributed.
    virtual bool BlendValues(float fTime, NiObject* pkTarget, Value& rkValue) = 0;

    // The compute every kind answers with: the only entry's value, nothing without
    // entries (the output untouched), else the blend; the last time is the time asked for.
    bool ComputeBlendedValue(float fTime, NiObject* pkTarget, Output& rkValue) {
        m_fLastTime = fTime;
        if (m_ucInterpCount == 0) return false;
        bool bValid = false;
        if (m_ucInterpCount == 1) {
            bValid = ComputeSingleValue(fTime, pkTarget);
        } else {
            ComputeNormalizedWeights();
            bValid = BlendValues(fTime, pkTarget, m_kValue);
        }
        rkValue = Traits::ToOutput(m_kValue);
        return bValid;
    }

    // Sums n x value over the contributing entries; an entry without a time or a value
    // gives up its share of the total instead.
    bool BlendWeightedSum(float fTime, NiObject* pkTarget, Value& rkValue) const {
        float fTotal = 1.0f;
        Value kSum{};
        bool bAny = false;
        ForEachWeightedEntry(fTime, [&](const NiBlendEntry& kEntry, float fEntryTime) {
            Output kSource{};
            if (fEntryTime == INVALID_TIME ||
                !(kEntry.m_spInterpolator->*Traits::COMPUTE)(fEntryTime, pkTarget, kSource)) {
                fTotal -= kEntry.m_fNormalizedWeight;
                return;
            }
            kSum = kSum + Traits::FromOutput(kSource) * kEntry.m_fNormalizedWeight;
            bAny = true;
        });
        rkValue = bAny ? kSum * (1.0f / fTotal) : Traits::Invalid();
        return bAny;
    }

    void FillClone(NiTBlendValueInterpolator* pkClone, NiCloneContext& kContext) {
        NiBlendInterpolator::FillClone(pkClone, kContext);
        pkClone->m_kValue = m_kValue;
    }

    Value m_kValue = Traits::Invalid();

private:
    bool ComputeSingleValue(float fTime, NiObject* pkTarget) {
        const float fEntryTime = GetSingleEvaluationTime(fTime);
        Output kSource{};
        if (fEntryTime != INVALID_TIME && m_pkSingleInterp &&
            (m_pkSingleInterp->*Traits::COMPUTE)(fEntryTime, pkTarget, kSource)) {
            m_kValue = Traits::FromOutput(kSource);
            return true;
        }
        m_kValue = Traits::Invalid();
        return false;
    }
};

// The compute operation, support query and blend a value kind adds; the kind's source
// file gives the blend's body.
#define NI_BLEND_VALUE_KIND(ComputeName, SupportName, OutputType)                      \
    bool ComputeName(float fTime, NiObject* pkTarget, OutputType& rkValue) override {  \
        return ComputeBlendedValue(fTime, pkTarget, rkValue);                          \
    }                                                                                  \
    bool SupportName() const override {                                                \
        return true;                                                                   \
    }                                                                                  \
                                                                                       \
protected:                                                                             \
    bool BlendValues(float fTime, NiObject* pkTarget, Value& rkValue) override;       \
                                                                                       \
public:
