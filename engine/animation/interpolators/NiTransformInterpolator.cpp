/*
 * Evaluates separate translation, rotation and scale key arrays into one pose, which serves both
 * as the fixed value for parts without keys and as the cache of the last result. Each part has its
 * own search index, kept between calls. The channel queries reach the arrays through Keys, which
 * turns a channel number into an array or null. Setting a pose and collapsing constant keys both
 * move parts from keys to the pose, while streaming handles the pose first and the data link
 * second.
 */
#include "engine/animation/interpolators/NiTransformInterpolator.h"

#include "engine/animation/interpolators/NiConstantKeys.h"
#include "engine/animation/interpolators/NiEulerRotationKey.h"
#include "engine/animation/interpolators/NiFloatKey.h"
#include "engine/animation/interpolators/NiKeyValueAt.h"
#include "engine/animation/interpolators/NiPositionKey.h"
#include "engine/animation/interpolators/NiRotationKey.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>

NI_IMPLEMENT_TYPE(NiTransformInterpolator, NiKeyBasedInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiTransformInterpolator);

bool NiTransformInterpolator::ComputeTransform(float fTime, NiObject*, NiQuatTransform& rkValue) {
    // A repeated time skips the key search and returns the pose as it stands, including any part
    // set since through SetPoseTransform.
    if (fTime == m_fLastTime) {
        rkValue = m_kPose;
        return !m_kPose.IsInvalid();
    }
    if (m_spData) {
        const NiKeyArrayHolder& kTranslations = m_spData->GetTranslations();
        // An empty array leaves its part of the pose alone, so animated and fixed parts can be
        // mixed. Evaluated values overwrite the pose, so a part whose keys are later removed stays
        // at its last computed value.
        if (kTranslations.HasKeys()) {
            m_kPose.SetTranslate(PositionValueAt(fTime, kTranslations.GetKeys(), kTranslations.GetKind(),
                                                 kTranslations.GetCount(), m_uiLastTransIdx,
                                                 kTranslations.GetStride()));
        }
        const NiKeyArrayHolder& kRotations = m_spData->GetRotations();
        if (kRotations.HasKeys()) {
            // Euler keys search with this interpolator's indices, and only during this call.
            const NiEulerIndexScope kEulerIndices(m_auiLastEulerIdx);
            m_kPose.SetRotate(RotationValueAt(fTime, kRotations.GetKeys(), kRotations.GetKind(),
                                              kRotations.GetCount(), m_uiLastRotIdx, kRotations.GetStride()));
        }
        const NiKeyArrayHolder& kScales = m_spData->GetScales();
        if (kScales.HasKeys()) {
            m_kPose.SetScale(FloatValueAt(fTime, kScales.GetKeys(), kScales.GetKind(), kScales.GetCount(),
                                          m_uiLastScaleIdx, kScales.GetStride()));
        }
    }
    // The caller's value is written even on failure, but the time is recorded only on success, so
    // a failed time is evaluated again on the next call.
    rkValue = m_kPose;
    if (m_kPose.IsInvalid()) return false;
    m_fLastTime = fTime;
    return true;
}

bool NiTransformInterpolator::IsTransformSupported() const {
    return true;
}

void NiTransformInterpolator::SetPoseTransform(NiQuatTransform kPose) {
    // Parts are handled independently: a pose with only its rotation set drops the rotation keys
    // and lets translation and scale keys go on playing. Dropping the keys matters because the
    // next evaluation would otherwise overwrite the new part. The data object stays attached even
    // when its last keys go.
    if (kPose.IsRotateValid()) {
        m_kPose.SetRotate(kPose.GetRotate());
        if (m_spData) m_spData->ReplaceRotationKeys(nullptr, 0, KeyNone);
    }
    if (kPose.IsScaleValid()) {
        m_kPose.SetScale(kPose.GetScale());
        if (m_spData) m_spData->ReplaceScaleKeys(nullptr, 0, KeyNone);
    }
    if (kPose.IsTranslateValid()) {
        m_kPose.SetTranslate(kPose.GetTranslate());
        if (m_spData) m_spData->ReplaceTranslationKeys(nullptr, 0, KeyNone);
    }
}

NiAnimKey* NiTransformInterpolator::GetScaleKeys(std::uint32_t& ruiCount, KeyKind& reKind,
                                                 std::uint8_t& rucStride) const {
    if (!m_spData) {
        // The outputs are cleared as well, so a caller that ignores the null result sees no keys
        // rather than old values.
        ruiCount = 0;
        reKind = KeyNone;
        rucStride = 0;
        return nullptr;
    }
    return m_spData->GetScaleKeys(ruiCount, reKind, rucStride);
}

// Null means no data or a channel above 2. A non-null result may still be an empty array, and it
// belongs to the data, so it must not be kept after the data is released or replaced.
const NiKeyArrayHolder* NiTransformInterpolator::Keys(std::uint16_t usChannel) const {
    if (!m_spData) return nullptr;
    switch (usChannel) {
        case POSITION: return &m_spData->GetTranslations();
        case ROTATION: return &m_spData->GetRotations();
        case SCALE: return &m_spData->GetScales();
        default: return nullptr;
    }
}

std::uint16_t NiTransformInterpolator::CountKeyChannels() const {
    return 3;
}

// A missing array and an empty one both count as 0.
std::uint32_t NiTransformInterpolator::GetKeyCount(std::uint16_t usChannel) const {
    const NiKeyArrayHolder* pkKeys = Keys(usChannel);
    return pkKeys ? pkKeys->GetCount() : 0;
}

KeyKind NiTransformInterpolator::GetKeyType(std::uint16_t usChannel) const {
    const NiKeyArrayHolder* pkKeys = Keys(usChannel);
    return pkKeys ? pkKeys->GetKind() : KeyNone;
}

// Depends on the channel number alone, so it answers even when there is no data.
KeyContent NiTransformInterpolator::GetKeyContent(std::uint16_t usChannel) const {
    switch (usChannel) {
        case POSITION: return ContentPosition;
        case ROTATION: return ContentRotation;
        case SCALE: return ContentFloat;
        default: return ContentNone;
    }
}

NiAnimKey* NiTransformInterpolator::GetKeyArray(std::uint16_t usChannel) const {
    const NiKeyArrayHolder* pkKeys = Keys(usChannel);
    return pkKeys ? pkKeys->GetKeys() : nullptr;
}

std::uint8_t NiTransformInterpolator::GetKeyStride(std::uint16_t usChannel) const {
    const NiKeyArrayHolder* pkKeys = Keys(usChannel);
    return pkKeys ? pkKeys->GetStride() : 0;
}

bool NiTransformInterpolator::IsChannelPosed(std::uint16_t usChannel) const {
    // Needed because the switch below treats everything else as scale; without it, channel 3 would
    // report the scale's state.
    if (usChannel > SCALE) return false;
    const NiKeyArrayHolder* pkKeys = Keys(usChannel);
    // Keys take precedence: a part that has them is not posed, even though evaluation leaves a
    // valid value in the pose.
    if (pkKeys && pkKeys->HasKeys()) return false;
    switch (usChannel) {
        case POSITION: return m_kPose.IsTranslateValid();
        case ROTATION: return m_kPose.IsRotateValid();
        default: return m_kPose.IsScaleValid();
    }
}

void NiTransformInterpolator::CollapseConstantKeys() {
    if (!m_spData) return;
    // The new pose is gathered separately, so a part with neither constant keys nor a valid old
    // value stays unset.
    NiQuatTransform kPose;

    NiVec3 kTranslate;
    // The constant value is copied out before its keys are dropped. With translation keys all at
    // (1, 2, 3), varying rotation keys and no scale keys, the translation moves into the pose, the
    // rotation keeps its keys, and the scale keeps whatever the pose had.
    if (NiIsConstantKeyArray(m_spData->GetTranslations(), &NiPositionKeyValue, kTranslate)) {
        m_spData->ReplaceTranslationKeys(nullptr, 0, KeyNone);
        kPose.SetTranslate(kTranslate);
    } else if (m_kPose.IsTranslateValid()) {
        kPose.SetTranslate(m_kPose.GetTranslate());
    }

    NiQuat kRotate;
    if (NiIsConstantKeyArray(m_spData->GetRotations(), &NiRotationKeyValue, kRotate)) {
        m_spData->ReplaceRotationKeys(nullptr, 0, KeyNone);
        kPose.SetRotate(kRotate);
    } else if (m_kPose.IsRotateValid()) {
        kPose.SetRotate(m_kPose.GetRotate());
    }

    float fScale = 0.0f;
    if (NiIsConstantKeyArray(m_spData->GetScales(), &NiFloatKeyValue, fScale)) {
        m_spData->ReplaceScaleKeys(nullptr, 0, KeyNone);
        kPose.SetScale(fScale);
    } else if (m_kPose.IsScaleValid()) {
        kPose.SetScale(m_kPose.GetScale());
    }

    // The data is released only when no part has keys left, and only after the three tests above
    // have read its arrays.
    if (!m_spData->HasAnyKeys()) m_spData = nullptr;
    // Assigned last because the branches above still read the old pose.
    m_kPose = kPose;
}

void NiTransformInterpolator::GetKeyTimeRange(float& rfStart, float& rfEnd) const {
    rfStart = 0.0f;
    rfEnd = 0.0f;
    if (!m_spData) return;
    // Tells the first range found from later ones. Without it the initial 0 would enter the
    // minimum, and keys running from 3 to 5 would report a start of 0.
    bool bAny = false;
    for (const NiKeyArrayHolder* pkKeys :
         {&m_spData->GetTranslations(), &m_spData->GetRotations(), &m_spData->GetScales()}) {
        float fFirst = 0.0f;
        float fLast = 0.0f;
        // Arrays without a range are skipped. Translation keys over 0 to 2 and scale keys over 1
        // to 5, with no rotation keys, give 0 to 5.
        if (!pkKeys->GetTimeRange(fFirst, fLast)) continue;
        rfStart = bAny ? std::min(rfStart, fFirst) : fFirst;
        rfEnd = bAny ? std::max(rfEnd, fLast) : fLast;
        bAny = true;
    }
}

void NiTransformInterpolator::EnsureTimeRange(float fStart, float fEnd) {
    if (m_spData) m_spData->EnsureKeysAt(fStart, fEnd);
}

NiInterpolator* NiTransformInterpolator::MakeRangeCopy(float fStart, float fEnd) {
    auto* pkCopy = static_cast<NiTransformInterpolator*>(NiKeyBasedInterpolator::MakeRangeCopy(fStart, fEnd));
    // The copy is given data made for the range, and its part indices go back to 0 because the old
    // ones were positions in the full arrays.
    if (m_spData) pkCopy->m_spData = m_spData->MakeRangeCopy(fStart, fEnd);
    pkCopy->m_uiLastTransIdx = 0;
    pkCopy->m_uiLastRotIdx = 0;
    pkCopy->m_uiLastScaleIdx = 0;
    return pkCopy;
}

void NiTransformInterpolator::ReadFromStream(NiObjectStream& kStream) {
    NiKeyBasedInterpolator::ReadFromStream(kStream);
    // The pose and then the link must be read in the order WriteToStream writes them.
    m_kPose.LoadBinary(kStream);
    NiPointer<NiObject> spLinked = kStream.ReadLinkedReference();
    // A null link is accepted and leaves the interpolator without data. An object of another type
    // is reported, and the data pointer is not changed.
    if (spLinked && !NiDynamicCast<NiTransformData>(spLinked.Get())) {
        kStream.ReportDamage("NIF file links a transform interpolator to data that is not transform data.");
        return;
    }
    m_spData = NiDynamicCast<NiTransformData>(std::move(spLinked));
}

bool NiTransformInterpolator::RegisterForSave(NiObjectStream& kStream) {
    // When the base declines, the data is not registered from here either.
    if (!NiKeyBasedInterpolator::RegisterForSave(kStream)) return false;
    if (m_spData) m_spData->RegisterForSave(kStream);
    return true;
}

void NiTransformInterpolator::WriteToStream(NiObjectStream& kStream) {
    NiKeyBasedInterpolator::WriteToStream(kStream);
    m_kPose.SaveBinary(kStream);
    // The link is written even when there is no data, so the reader always finds one after the
    // pose.
    kStream.WriteLink(m_spData.Get());
}

bool NiTransformInterpolator::EqualsObject(const NiObject* pkOther) const {
    if (!NiKeyBasedInterpolator::EqualsObject(pkOther)) return false;
    // The cast relies on the base comparison having already accepted the other object.
    const auto* pkInterpolator = static_cast<const NiTransformInterpolator*>(pkOther);
    if (!m_kPose.Equals(pkInterpolator->m_kPose)) return false;
    return NiEqualLinks(m_spData, pkInterpolator->m_spData);
}

void NiTransformInterpolator::DescribeFields(NiDescription& kLines) const {
    NiKeyBasedInterpolator::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    m_kPose.DescribeFields(kLines);
    // The data's own lines are added in place, following those of the pose.
    if (m_spData) m_spData->DescribeFields(kLines);
}

void NiTransformInterpolator::FillClone(NiTransformInterpolator* pkClone, NiCloneContext& kContext) {
    NiKeyBasedInterpolator::FillClone(pkClone, kContext);
    pkClone->m_kPose = m_kPose;
    // The clone refers to the same key data rather than a copy, so the search indices copied below
    // still fit its arrays. Key changes made in that data are seen by both, while the pose and
    // indices are separate from here on.
    pkClone->m_spData = m_spData;
    pkClone->m_uiLastTransIdx = m_uiLastTransIdx;
    pkClone->m_uiLastRotIdx = m_uiLastRotIdx;
    pkClone->m_uiLastScaleIdx = m_uiLastScaleIdx;
    std::copy(std::begin(m_auiLastEulerIdx), std::end(m_auiLastEulerIdx), pkClone->m_auiLastEulerIdx);
}
