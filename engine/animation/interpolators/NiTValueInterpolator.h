#pragma once
// What the five key-based value interpolators share: a pose value, a counted reference to
// their key data and the last key index of the search; one channel (0).
//
// Traits name the value kind: Value (the pose as stored), Output (what compute returns),
// Data (the key-data class), CONTENT, CLASS_NAME, POSE_NAME, DATA_NAME, Unset(), IsUnset(),
// ToOutput(), Evaluate() (the searching evaluation), KeyValue() (one key's value),
// Load() and Save() (the pose's stream form).
//
// File form: the pose value, then the link to the key data (-1 for none).

#include "engine/animation/interpolators/NiConstantKeys.h"
#include "engine/animation/interpolators/NiDescribeValue.h"
#include "engine/animation/interpolators/NiKeyBasedInterpolator.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstdint>

template <class Traits>
class NiTValueInterpolator : public NiKeyBasedInterpolator {
public:
    using Value = typename Traits::Value;
    using Output = typename Traits::Output;
    using Data = typename Traits::Data;

    // Releases the key data and keeps the pose. The pose is taken first: it may be one of
    // the keys' own values.
    void SetPoseValue(const Value& kPose) {
        m_kPose = kPose;
        m_spData = nullptr;
    }
    void SetKeyData(Data* pkData) { m_spData = pkData; }
    // Adopts the keys (the data is made when there is none); a count of 0 empties the
    // data the interpolator has. The search starts again from the first key.
    void ReplaceKeys(NiAnimKey* pkKeys, std::uint32_t uiCount, KeyKind eKind) {
        if (uiCount == 0) {
            // The given array is not kept, so it is freed here (the data frees it with its own).
            if (m_spData) {
                m_spData->ReplaceKeys(pkKeys, 0, eKind);
            } else if (pkKeys) {
                NiKeyArrayHolder(Traits::CONTENT).Replace(pkKeys, 0, eKind);
            }
            return;
        }
        if (!m_spData) m_spData = new Data();
        m_spData->ReplaceKeys(pkKeys, uiCount, eKind);
        m_uiLastIdx = 0;
    }
    Data* GetKeyData() const { return m_spData.Get(); }
    const Value& GetPoseValue() const { return m_kPose; }

    std::uint16_t CountKeyChannels() const override { return 1; }
    std::uint32_t GetKeyCount(std::uint16_t usChannel) const override {
        return Keys(usChannel) ? Keys(usChannel)->GetCount() : 0;
    }
    KeyKind GetKeyType(std::uint16_t usChannel) const override {
        return Keys(usChannel) ? Keys(usChannel)->GetKind() : KeyNone;
    }
    KeyContent GetKeyContent(std::uint16_t usChannel) const override {
        return usChannel == 0 ? Traits::CONTENT : ContentNone;
    }
    NiAnimKey* GetKeyArray(std::uint16_t usChannel) const override {
        return Keys(usChannel) ? Keys(usChannel)->GetKeys() : nullptr;
    }
    std::uint8_t GetKeyStride(std::uint16_t usChannel) const override {
        return Keys(usChannel) ? Keys(usChannel)->GetStride() : 0;
    }
    bool IsChannelPosed(std::uint16_t usChannel) const override {
        return usChannel == 0 && !m_spData && !Traits::IsUnset(m_kPose);
    }

    void CollapseConstantKeys() override {
        if (!m_spData) return;
        const NiKeyArrayHolder& kKeys = m_spData->GetArray();
        if (!kKeys.HasKeys()) {
            m_spData = nullptr;
            m_kPose = Traits::Unset();
            return;
        }
        Value kFirstValue{};
        if (!NiIsConstantKeyArray(kKeys, &Traits::KeyValue, kFirstValue)) return;
        m_spData = nullptr;
        m_kPose = kFirstValue;
    }

    // An Euler array's range runs over the axes that have keys.
    void GetKeyTimeRange(float& rfStart, float& rfEnd) const override {
        rfStart = 0.0f;
        rfEnd = 0.0f;
        if (m_spData && !m_spData->GetArray().GetTimeRange(rfStart, rfEnd)) {
            rfStart = 0.0f;
            rfEnd = 0.0f;
        }
    }

    void EnsureTimeRange(float fStart, float fEnd) override {
        if (m_spData) m_spData->EnsureKeysAt(fStart, fEnd);
    }

    NiInterpolator* MakeRangeCopy(float fStart, float fEnd) override {
        auto* pkCopy = static_cast<NiTValueInterpolator*>(NiKeyBasedInterpolator::MakeRangeCopy(fStart, fEnd));
        if (m_spData) {
            pkCopy->m_spData = m_spData->MakeRangeCopy(fStart, fEnd);
            pkCopy->m_uiLastIdx = 0;
        }
        return pkCopy;
    }

    void ReadFromStream(NiObjectStream& kStream) override {
        NiKeyBasedInterpolator::ReadFromStream(kStream);
        Traits::Load(kStream, m_kPose);
        NiPointer<NiObject> spLinked = kStream.ReadLinkedReference();
        if (spLinked && !NiDynamicCast<Data>(spLinked.Get())) {
            kStream.ReportDamage("NIF file links an interpolator to key data of another kind.");
            return;
        }
        m_spData = NiDynamicCast<Data>(std::move(spLinked));
    }
    bool RegisterForSave(NiObjectStream& kStream) override {
        if (!NiKeyBasedInterpolator::RegisterForSave(kStream)) return false;
        if (m_spData) m_spData->RegisterForSave(kStream);
        return true;
    }
    void WriteToStream(NiObjectStream& kStream) override {
        NiKeyBasedInterpolator::WriteToStream(kStream);
        Traits::Save(kStream, m_kPose);
        kStream.WriteLink(m_spData.Get());
    }
    bool EqualsObject(const NiObject* pkOther) const override {
        if (!NiKeyBasedInterpolator::EqualsObject(pkOther)) return false;
        const auto* pkInterpolator = static_cast<const NiTValueInterpolator*>(pkOther);
        if (!(m_kPose == pkInterpolator->m_kPose)) return false;
        if (!m_spData || !pkInterpolator->m_spData) return !m_spData && !pkInterpolator->m_spData;
        return m_spData->EqualsObject(pkInterpolator->m_spData.Get());
    }
    void DescribeFields(NiDescription& kLines) const override {
        NiKeyBasedInterpolator::DescribeFields(kLines);
        kLines.Add(NiDescribeHeader(Traits::CLASS_NAME));
        kLines.Add(NiDescribeValue(Traits::POSE_NAME, m_kPose));
        kLines.Add(NiDescribePointer(Traits::DATA_NAME, m_spData.Get()));
    }

protected:
    explicit NiTValueInterpolator(const Value& kPose) : m_kPose(kPose) {}
    explicit NiTValueInterpolator(Data* pkData) : m_kPose(Traits::Unset()), m_spData(pkData) {}

    // The three steps every compute takes: the cached value at the last time, the keys'
    // value, and failure while the pose is unset.
    bool ComputeValue(float fTime, Output& rkValue) {
        if (fTime == m_fLastTime) {
            rkValue = Traits::ToOutput(m_kPose);
            return !Traits::IsUnset(m_kPose);
        }
        if (m_spData && m_spData->GetArray().HasKeys()) EvaluateKeys(fTime);
        if (Traits::IsUnset(m_kPose)) {
            rkValue = Traits::ToOutput(m_kPose);
            return false;
        }
        rkValue = Traits::ToOutput(m_kPose);
        m_fLastTime = fTime;
        return true;
    }
    // Sets the pose to the keys' value at the time (the data has keys).
    virtual void EvaluateKeys(float fTime) {
        const NiKeyArrayHolder& kKeys = m_spData->GetArray();
        m_kPose = Traits::Evaluate(fTime, kKeys.GetKeys(), kKeys.GetKind(), kKeys.GetCount(), m_uiLastIdx,
                                   kKeys.GetStride());
    }

    void FillClone(NiTValueInterpolator* pkClone, NiCloneContext& kContext) {
        NiKeyBasedInterpolator::FillClone(pkClone, kContext);
        pkClone->m_kPose = m_kPose;
        pkClone->m_spData = m_spData;
        pkClone->m_uiLastIdx = m_uiLastIdx;
    }

    const NiKeyArrayHolder* Keys(std::uint16_t usChannel) const {
        return usChannel == 0 && m_spData ? &m_spData->GetArray() : nullptr;
    }

    Value m_kPose;
    NiPointer<Data> m_spData;
    std::uint32_t m_uiLastIdx = 0;
};

// The compute operation and support query a value interpolator adds for its kind.
#define NI_VALUE_INTERPOLATOR_KIND(ComputeName, SupportName, OutputType)              \
    bool ComputeName(float fTime, NiObject*, OutputType& rkValue) override {          \
        return ComputeValue(fTime, rkValue);                                          \
    }                                                                                 \
    bool SupportName() const override {                                               \
        return true;                                                                  \
    }
