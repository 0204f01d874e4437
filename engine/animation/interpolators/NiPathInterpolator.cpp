/*
 * Moves an object along a path curve: the time goes through the percentage keys to a place on the
 * path, which gives the translation and, with the follow flag, the rotation. The last result is
 * kept with its time, so asking again for that time does not evaluate the curve. Keys, options and
 * flags live in the curve object, to which the stream, comparison and clone methods hand their
 * work after calling the base class.
 */
#include "engine/animation/interpolators/NiPathInterpolator.h"

#include "engine/animation/interpolators/NiQuatTransform.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiPathInterpolator, NiKeyBasedInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPathInterpolator);

NiPathInterpolator::NiPathInterpolator(NiPosData* pkPathData, NiFloatData* pkPctData)
    : m_kPath(pkPathData, pkPctData) {}

bool NiPathInterpolator::ComputeTransform(float fTime, NiObject*, NiQuatTransform& rkValue) {
    const bool bFollow = m_kPath.HasFlag(NiPathCurve::FOLLOW);
    if (fTime != m_fLastTime) {
        // PercentAt and SegmentAt rely on this check. On this return the caller's value and the
        // cache are left as they were.
        if (!m_kPath.HasKeys()) return false;
        const NiPathCurve::Segment kSegment = m_kPath.SegmentAt(m_kPath.PercentAt(fTime));
        // Rotation and position come from one segment, so they belong to the same place on the
        // curve.
        if (bFollow) m_kCachedRotation.FromMat33(m_kPath.OrientationAt(kSegment));
        m_kCachedPosition = m_kPath.PositionAt(kSegment);
        m_fLastTime = fTime;
    } else if (m_kCachedPosition.x == NiQuatTransform::UNSET) {
        // The time is the mark of a path never evaluated: nothing is cached yet.
        rkValue.InvalidateTranslate();
        rkValue.InvalidateRotate();
        rkValue.InvalidateScale();
        return false;
    }
    // Scale, and rotation without the follow flag, stay as the caller passed them in.
    rkValue.SetTranslate(m_kCachedPosition);
    if (bFollow) rkValue.SetRotate(m_kCachedRotation);
    return true;
}

bool NiPathInterpolator::IsTransformSupported() const {
    return true;
}

// Null for an unknown channel or one without data; the key queries below turn that into 0, KeyNone
// or null.
const NiKeyArrayHolder* NiPathInterpolator::Keys(std::uint16_t usChannel) const {
    switch (usChannel) {
        case PATH: return m_kPath.GetPathData() ? &m_kPath.GetPathData()->GetArray() : nullptr;
        case PERCENTAGE: return m_kPath.GetPctData() ? &m_kPath.GetPctData()->GetArray() : nullptr;
        default: return nullptr;
    }
}

std::uint16_t NiPathInterpolator::CountKeyChannels() const {
    return 2;
}

std::uint32_t NiPathInterpolator::GetKeyCount(std::uint16_t usChannel) const {
    const NiKeyArrayHolder* pkKeys = Keys(usChannel);
    return pkKeys ? pkKeys->GetCount() : 0;
}

KeyKind NiPathInterpolator::GetKeyType(std::uint16_t usChannel) const {
    const NiKeyArrayHolder* pkKeys = Keys(usChannel);
    return pkKeys ? pkKeys->GetKind() : KeyNone;
}

// Answers by channel alone, so the content is known even when no data is set.
KeyContent NiPathInterpolator::GetKeyContent(std::uint16_t usChannel) const {
    switch (usChannel) {
        case PATH: return ContentPosition;
        case PERCENTAGE: return ContentFloat;
        default: return ContentNone;
    }
}

NiAnimKey* NiPathInterpolator::GetKeyArray(std::uint16_t usChannel) const {
    const NiKeyArrayHolder* pkKeys = Keys(usChannel);
    return pkKeys ? pkKeys->GetKeys() : nullptr;
}

std::uint8_t NiPathInterpolator::GetKeyStride(std::uint16_t usChannel) const {
    const NiKeyArrayHolder* pkKeys = Keys(usChannel);
    return pkKeys ? pkKeys->GetStride() : 0;
}

bool NiPathInterpolator::IsChannelPosed(std::uint16_t) const {
    return false;
}

// Only the percentage keys run on animation time; the times of the path keys are places on the
// curve and must not widen the range.
void NiPathInterpolator::GetKeyTimeRange(float& rfStart, float& rfEnd) const {
    rfStart = 0.0f;
    rfEnd = 0.0f;
    const NiKeyArrayHolder* pkKeys = Keys(PERCENTAGE);
    if (pkKeys && !pkKeys->GetTimeRange(rfStart, rfEnd)) {
        // Reset again in case the failed call has already written to the outputs.
        rfStart = 0.0f;
        rfEnd = 0.0f;
    }
}

void NiPathInterpolator::EnsureTimeRange(float fStart, float fEnd) {
    if (m_kPath.GetPctData()) m_kPath.GetPctData()->EnsureKeysAt(fStart, fEnd);
}

NiInterpolator* NiPathInterpolator::MakeRangeCopy(float fStart, float fEnd) {
    // The cast relies on the base class returning a copy of this object's own class.
    auto* pkCopy = static_cast<NiPathInterpolator*>(NiKeyBasedInterpolator::MakeRangeCopy(fStart, fEnd));
    // Only the percentage keys are cut to the range. The path keys stay whole, since the remaining
    // percentages may point anywhere on the curve.
    if (m_kPath.GetPctData()) pkCopy->m_kPath.SetPctData(m_kPath.GetPctData()->MakeRangeCopy(fStart, fEnd));
    pkCopy->m_kPath.ResetPercentIndex();
    return pkCopy;
}

void NiPathInterpolator::ReadFromStream(NiObjectStream& kStream) {
    NiKeyBasedInterpolator::ReadFromStream(kStream);
    std::uint16_t usFlags = 0;
    // The flags come ahead of the options, as WriteToStream puts them.
    kStream.ReadValue(usFlags);
    m_kPath.SetFlags(usFlags);
    m_kPath.ReadOptions(kStream);
}

void NiPathInterpolator::ResolveLinks(NiObjectStream& kStream) {
    // The base class goes first because links are taken back in the order they were queued while
    // reading.
    NiKeyBasedInterpolator::ResolveLinks(kStream);
    m_kPath.ResolveData(kStream);
}

bool NiPathInterpolator::RegisterForSave(NiObjectStream& kStream) {
    // When the base class returns false, the data objects are not registered from here either.
    if (!NiKeyBasedInterpolator::RegisterForSave(kStream)) return false;
    m_kPath.RegisterData(kStream);
    return true;
}

void NiPathInterpolator::WriteToStream(NiObjectStream& kStream) {
    NiKeyBasedInterpolator::WriteToStream(kStream);
    kStream.WriteValue(m_kPath.GetFlags());
    m_kPath.WriteOptions(kStream);
}

bool NiPathInterpolator::EqualsObject(const NiObject* pkOther) const {
    if (!NiKeyBasedInterpolator::EqualsObject(pkOther)) return false;
    // The cast relies on the base comparison having turned away objects of another class.
    return m_kPath.Equals(static_cast<const NiPathInterpolator*>(pkOther)->m_kPath);
}

void NiPathInterpolator::DescribeFields(NiDescription& kLines) const {
    NiKeyBasedInterpolator::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}

void NiPathInterpolator::FillClone(NiPathInterpolator* pkClone, NiCloneContext& kContext) {
    NiKeyBasedInterpolator::FillClone(pkClone, kContext);
    // The clone shares the key data objects with this one but gets its own options, length table
    // and search positions.
    m_kPath.CopyInto(pkClone->m_kPath, m_kPath.GetPathData(), m_kPath.GetPctData());
    // The length table has been copied along, so it is not out of date. If it was still empty,
    // GetPathLength fills it on first use whatever this flag says.
    if (m_kPath.HasFlag(NiPathCurve::CONSTANT_SPEED)) pkClone->m_kPath.SetFlag(NiPathCurve::LENGTH_OUT_OF_DATE, false);
}
