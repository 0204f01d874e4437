/*
 * Keeps a running transform, m_kAccumValue, and moves it by what the sources do between updates.
 * ComputeTransform takes one of two paths: with a single entry ComputeSingle puts that source's
 * pose on top of the running transform; with more, UpdateEntry writes each weighted slot's change
 * into its record and BlendDeltas folds the blended change in. The running transform thus lacks
 * the current pose in the first case and holds the whole output in the second, so adding or
 * removing entries has to convert it. Records share their index with the base's entries, so both
 * arrays must have the same length.
 */
#include "engine/animation/blend/NiBlendAccumTransformInterpolator.h"

#include "engine/animation/blend/NiTransformBlendSum.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/stream/NiStreamMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

NI_IMPLEMENT_TYPE(NiBlendAccumTransformInterpolator, NiBlendInterpolator);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBlendAccumTransformInterpolator);

namespace {

// A transform's stream form: translation, rotation and scale, eight f32.
constexpr std::uint32_t kTransformBytes = 8 * 4;
// Nine f32 make 36 bytes, so a record takes 2 * 32 + 36 = 100 bytes and four slots 400.
constexpr std::uint32_t kRotationBytes = 9 * 4;
// Bytes of one stored record at the least: two transforms and a rotation.
constexpr std::uint32_t kRecordBytes = 2 * kTransformBytes + kRotationBytes;
// Rotation entries this small are written as 0.
constexpr float kTinyEntry = 1e-8f;

// No movement, but with its parts set: an entry that stood still still contributes to the blend
// with its weight, which an unset transform would not.
const NiQuatTransform kIdentityChange(NiVec3(0.0f, 0.0f, 0.0f), NiQuat::IDENTITY, 1.0f);

// The source's transform at the time; every part unset when it gives none.
NiQuatTransform TransformAt(NiInterpolator& kSource, float fTime, NiObject* pkTarget) {
    NiQuatTransform kValue;
    // A failing source may already have written some parts, so the value is replaced by a fresh
    // one.
    if (!kSource.ComputeTransform(fTime, pkTarget, kValue)) kValue = NiQuatTransform();
    return kValue;
}

// The source's transforms at the start and the end of its key range, the end asked first.
struct CycleEnds {
    NiQuatTransform m_kStart;
    NiQuatTransform m_kEnd;
};

CycleEnds CycleEndsOf(NiInterpolator& kSource, NiObject* pkTarget) {
    float fStart = 0.0f;
    float fEnd = 0.0f;
    kSource.GetKeyTimeRange(fStart, fEnd);
    CycleEnds kEnds;
    kEnds.m_kEnd = TransformAt(kSource, fEnd, pkTarget);
    kEnds.m_kStart = TransformAt(kSource, fStart, pkTarget);
    return kEnds;
}

// The rotation as it is written: entries of kTinyEntry or less become 0.
NiMat33 WithTinyEntriesZeroed(NiMat33 kRotation) {
    // The parameter is a copy, so the live record keeps its small entries. A negative zero passes
    // the test as well and is written as plain 0.
    for (int iRow = 0; iRow < 3; ++iRow) {
        for (int iCol = 0; iCol < 3; ++iCol) {
            if (std::fabs(kRotation.GetEntry(iRow, iCol)) <= kTinyEntry) kRotation.SetEntry(iRow, iCol, 0.0f);
        }
    }
    return kRotation;
}

// kFrom's parts undone, then kTo's: the change from kFrom to kTo, part by part.
NiQuatTransform ChangeBetween(const NiQuatTransform& kFrom, const NiQuatTransform& kTo) {
    // A move from x = 2 to x = 5 gives a translation of 3, still in the source's own axes; callers
    // turn it with RotateTranslation.
    NiQuatTransform kUndo;
    kFrom.InvertParts(kUndo);
    NiQuatTransform kChange;
    kUndo.ComposeParts(kTo, kChange);
    return kChange;
}

void RotateTranslation(NiQuatTransform& rkChange, const NiMat33& kRotation) {
    if (rkChange.IsTranslateValid()) rkChange.SetTranslate(kRotation * rkChange.GetTranslate());
}

NiQuatTransform Composed(const NiQuatTransform& kFirst, const NiQuatTransform& kSecond) {
    NiQuatTransform kResult;
    kFirst.Compose(kSecond, kResult);
    return kResult;
}

NiQuatTransform Inverted(const NiQuatTransform& kTransform) {
    NiQuatTransform kResult;
    kTransform.Invert(kResult);
    return kResult;
}

}  // namespace

NiBlendAccumTransformInterpolator::NiBlendAccumTransformInterpolator(bool bManagerControlled, float fWeightThreshold,
                                                                     std::uint8_t ucArraySize)
    : NiBlendInterpolator(bManagerControlled, fWeightThreshold, ucArraySize),
      m_pkAccumRecords(std::make_unique<NiAccumRecord[]>(ucArraySize)) {}

NiBlendAccumTransformInterpolator::~NiBlendAccumTransformInterpolator() = default;

bool NiBlendAccumTransformInterpolator::IsTransformSupported() const {
    return true;
}

bool NiBlendAccumTransformInterpolator::AcceptsBlendSource(const NiInterpolator* pkInterpolator) const {
    return pkInterpolator && pkInterpolator->IsTransformSupported();
}

std::uint8_t NiBlendAccumTransformInterpolator::AddBlendItem(NiInterpolator* pkInterpolator, float fWeight,
                                                             std::int8_t cPriority, float fEaseSpinner) {
    // Read before the base call, which clears the single index when a second entry arrives.
    const std::uint8_t ucPreviousSingle = m_ucSingleIdx;
    const std::uint8_t ucIndex = NiBlendInterpolator::AddBlendItem(pkInterpolator, fWeight, cPriority, fEaseSpinner);
    if (ucIndex == INVALID_INDEX) return ucIndex;
    // RemoveBlendItem leaves a freed slot's record as it was, so without this the new source's
    // first change would be measured from the old source's pose. The base call may have grown the
    // array, and the GrowItemArray override has then grown the records too.
    m_pkAccumRecords[ucIndex].Reset();
    if (m_ucInterpCount == 1) {
        // Makes ComputeSingle take the new source's pose out of the running transform, so the
        // output does not jump by it.
        m_bReset = true;
    } else if (m_ucInterpCount == 2 && IsValidSlot(ucPreviousSingle)) {
        // The blend of changes goes on from where the single entry put the output.
        BakeSinglePose(ucPreviousSingle);
        // The single path keeps a whole cycle's change in m_kDelta and the blend the last
        // update's, so the record must not carry over from one to the other.
        m_pkAccumRecords[ucPreviousSingle].Reset();
    }
    return ucIndex;
}

NiPointer<NiInterpolator> NiBlendAccumTransformInterpolator::RemoveBlendItem(std::uint8_t ucIndex) {
    // Must come before the base call, after which the slot no longer counts as the single entry.
    if (m_ucInterpCount == 1 && ucIndex == m_ucSingleIdx && IsValidSlot(ucIndex)) BakeSinglePose(ucIndex);
    NiPointer<NiInterpolator> spRemoved = NiBlendInterpolator::RemoveBlendItem(ucIndex);
    // Removing a free slot returns null and changes nothing, so the record of a single entry that
    // stays must be left alone then.
    if (spRemoved && m_ucInterpCount == 1) {
        // The running transform still holds the whole blended output; the reset lets ComputeSingle
        // undo the remaining source's pose before putting it on top again.
        m_bReset = true;
        m_pkAccumRecords[m_ucSingleIdx].Reset();
    }
    return spRemoved;
}

void NiBlendAccumTransformInterpolator::BakeSinglePose(std::uint8_t ucIndex) {
    // Uses the pose of the last evaluation and does not ask the source again. With the running
    // transform at x = 10 and the pose at x = 3, both unrotated, the result is x = 13.
    const NiQuatTransform& kLast = m_pkAccumRecords[ucIndex].m_kLast;
    if (!m_kAccumValue.IsInvalid() && !kLast.IsInvalid()) m_kAccumValue = Composed(m_kAccumValue, kLast);
}

bool NiBlendAccumTransformInterpolator::GrowItemArray() {
    // The base call changes m_ucArraySize, and only this many old records exist to be moved; the
    // added slots keep default records.
    const std::uint8_t ucOldSize = m_ucArraySize;
    if (!NiBlendInterpolator::GrowItemArray()) return false;
    auto pkRecords = std::make_unique<NiAccumRecord[]>(m_ucArraySize);
    std::move(m_pkAccumRecords.get(), m_pkAccumRecords.get() + ucOldSize, pkRecords.get());
    m_pkAccumRecords = std::move(pkRecords);
    return true;
}

const NiAccumRecord* NiBlendAccumTransformInterpolator::GetAccumRecord(std::uint8_t ucIndex) const {
    return IsValidSlot(ucIndex) ? &m_pkAccumRecords[ucIndex] : nullptr;
}

bool NiBlendAccumTransformInterpolator::GetAccumulatedTransform(NiQuatTransform& rkValue) const {
    // With several entries the running transform already contains the blended poses, so composing
    // one more would count it twice.
    if (m_kAccumValue.IsInvalid() || m_ucInterpCount != 1 || !IsValidSlot(m_ucSingleIdx)) return false;
    rkValue = Composed(m_kAccumValue, m_pkAccumRecords[m_ucSingleIdx].m_kLast);
    return true;
}

bool NiBlendAccumTransformInterpolator::ComputeTransform(float fTime, NiObject* pkTarget, NiQuatTransform& rkValue) {
    m_fLastTime = fTime;
    if (m_ucInterpCount == 0) return false;
    if (m_ucInterpCount == 1) return ComputeSingle(GetSingleEvaluationTime(fTime), pkTarget, rkValue);
    // Must run before the loop and before BlendDeltas, since both read the normalised weights.
    ComputeNormalizedWeights();
    for (std::uint8_t i = 0; i < m_ucArraySize; ++i) {
        const NiBlendEntry& kEntry = m_pkEntries[i];
        // A skipped entry's record keeps its old pose and time, so its next change is measured
        // from there.
        if (!kEntry.m_spInterpolator || kEntry.m_fNormalizedWeight == 0.0f) continue;
        const float fEntryTime = GetEntryTime(kEntry, fTime);
        if (fEntryTime != INVALID_TIME) UpdateEntry(i, fEntryTime, pkTarget);
    }
    return BlendDeltas(fTime, rkValue);
}

bool NiBlendAccumTransformInterpolator::ComputeSingle(float fTime, NiObject* pkTarget, NiQuatTransform& rkValue) {
    if (fTime == INVALID_TIME || !IsValidSlot(m_ucSingleIdx) || !m_pkSingleInterp) return false;
    NiAccumRecord& rkRecord = m_pkAccumRecords[m_ucSingleIdx];
    NiInterpolator& kSource = *m_pkSingleInterp;
    // A second call at the same time reuses m_kLast, so one loop is not added twice.
    if (fTime != rkRecord.m_fEntryTime) {
        // A time that runs backwards is taken as a loop. If a cycle from 0 to 1 walks from x = 0
        // to x = 4, going from 0.9 to 0.1 adds 4 to the running transform, and the output is 4.4
        // instead of falling back to 0.4.
        if (fTime < rkRecord.m_fEntryTime) {
            // Looped: one whole cycle's change goes into the running transform.
            if (rkRecord.m_kDelta.IsInvalid()) {
                const CycleEnds kEnds = CycleEndsOf(kSource, pkTarget);
                // The end pose with the start pose undone is the same for each loop, so it is
                // worked out once and kept until the record is reset.
                rkRecord.m_kDelta = Composed(kEnds.m_kEnd, Inverted(kEnds.m_kStart));
            }
            if (!m_kAccumValue.IsInvalid()) m_kAccumValue = Composed(m_kAccumValue, rkRecord.m_kDelta);
        }
        rkRecord.m_kLast = TransformAt(kSource, fTime, pkTarget);
        rkRecord.m_fEntryTime = fTime;
    }
    if (m_bReset || m_kAccumValue.IsInvalid()) {
        // Re-based so that the output goes on from where it was.
        const NiQuatTransform kUndoLast = Inverted(rkRecord.m_kLast);
        m_kAccumValue = m_kAccumValue.IsInvalid() ? kUndoLast : Composed(m_kAccumValue, kUndoLast);
        m_bReset = false;
    }
    rkValue = Composed(m_kAccumValue, rkRecord.m_kLast);
    return !m_kAccumValue.IsInvalid();
}

NiMat33 NiBlendAccumTransformInterpolator::FrameRotation(const NiQuatTransform& kSource) const {
    // An unset rotation counts as none. If the output is turned 90 degrees about an axis and the
    // source 30 about the same one, the result turns by the remaining 60.
    const NiQuat kAccum = m_kAccumValue.IsRotateValid() ? m_kAccumValue.GetRotate() : NiQuat::IDENTITY;
    const NiQuat kRotate = kSource.IsRotateValid() ? kSource.GetRotate() : NiQuat::IDENTITY;
    return NiQuatTransform::RotationMatrix(kAccum.Multiply(kRotate.Conjugate()));
}

void NiBlendAccumTransformInterpolator::UpdateEntry(std::uint8_t ucIndex, float fTime, NiObject* pkTarget) {
    NiAccumRecord& rkRecord = m_pkAccumRecords[ucIndex];
    NiInterpolator* pkSource = m_pkEntries[ucIndex].m_spInterpolator;
    if (!pkSource || rkRecord.m_fEntryTime == fTime) {
        // The change up to this time has already been folded in, so a repeated update must add
        // nothing.
        rkRecord.m_kDelta = kIdentityChange;
        rkRecord.m_fEntryTime = fTime;
        return;
    }
    // The flag restarts the first entry updated after it was set; other entries restart when their
    // own record has no last pose.
    if (m_bReset || rkRecord.m_kLast.IsInvalid()) {
        m_bReset = false;
        rkRecord.m_kLast = TransformAt(*pkSource, fTime, pkTarget);
        rkRecord.m_kRotation = FrameRotation(rkRecord.m_kLast);
    }
    const NiQuatTransform kNow = TransformAt(*pkSource, fTime, pkTarget);
    if (fTime < rkRecord.m_fEntryTime) {
        // Looped: the rest of the old cycle, then the new cycle from its start.
        const CycleEnds kEnds = CycleEndsOf(*pkSource, pkTarget);
        // With a cycle from x = 0 to x = 4, the last pose at 3.6 and the new one at 0.4, the rest
        // is 0.4 and the new part 0.4, together 0.8; a plain difference would give -3.2.
        NiQuatTransform kRestOfCycle = ChangeBetween(rkRecord.m_kLast, kEnds.m_kEnd);
        RotateTranslation(kRestOfCycle, rkRecord.m_kRotation);
        // Taken between the two parts: the rest of the old cycle still needs the old rotation,
        // while the new cycle is measured from its start pose.
        rkRecord.m_kRotation = FrameRotation(kEnds.m_kStart);
        NiQuatTransform kNewCycle = ChangeBetween(kEnds.m_kStart, kNow);
        RotateTranslation(kNewCycle, rkRecord.m_kRotation);
        kRestOfCycle.ComposeParts(kNewCycle, rkRecord.m_kDelta);
    } else {
        rkRecord.m_kDelta = ChangeBetween(rkRecord.m_kLast, kNow);
        RotateTranslation(rkRecord.m_kDelta, rkRecord.m_kRotation);
    }
    rkRecord.m_kLast = kNow;
    rkRecord.m_fEntryTime = fTime;
}

bool NiBlendAccumTransformInterpolator::BlendDeltas(float fTime, NiQuatTransform& rkValue) {
    // Nothing accumulated yet: the sources' poses themselves start the running transform.
    const bool bFromPoses = m_kAccumValue.IsInvalid();
    NiTransformBlendSum kSum;
    ForEachWeightedEntry(fTime, [&](const NiBlendEntry& kEntry, float fEntryTime) {
        // The slot number comes from the entry's address, so the callback must be handed a
        // reference into m_pkEntries and not a copy.
        const NiAccumRecord& kRecord = m_pkAccumRecords[&kEntry - m_pkEntries];
        if (fEntryTime == INVALID_TIME) {
            kSum.AddMissing(kEntry.m_fNormalizedWeight);
            return;
        }
        kSum.Add(kEntry.m_fNormalizedWeight, bFromPoses ? kRecord.m_kLast : kRecord.m_kDelta);
    });
    NiQuatTransform kChange;
    // Without a result both the running transform and rkValue stay as they were.
    if (!kSum.GetResult(kChange)) return false;
    // A copy, because ComposeParts writes its result into m_kAccumValue. The parts are combined
    // one by one since UpdateEntry has already turned the translation into the accumulated frame.
    const NiQuatTransform kBase = bFromPoses ? kIdentityChange : m_kAccumValue;
    kBase.ComposeParts(kChange, m_kAccumValue);
    rkValue = m_kAccumValue;
    return !m_kAccumValue.IsInvalid();
}

// --- Stream, equality, description and cloning ----------------------------------------

void NiBlendAccumTransformInterpolator::ReadFromStream(NiObjectStream& kStream) {
    NiBlendInterpolator::ReadFromStream(kStream);
    if (kStream.IsDamaged() || !kStream.CheckCount(m_ucArraySize, kRecordBytes)) return;
    // A managed blend stores its records too, although the base stops reading early for it. Entry
    // times are not in the file and stay at INVALID_TIME.
    m_pkAccumRecords = std::make_unique<NiAccumRecord[]>(m_ucArraySize);
    for (std::uint8_t i = 0; i < m_ucArraySize; ++i) {
        NiAccumRecord& rkRecord = m_pkAccumRecords[i];
        rkRecord.m_kLast.LoadBinary(kStream);
        rkRecord.m_kDelta.LoadBinary(kStream);
        NiStreamLoad(kStream, rkRecord.m_kRotation);
    }
    m_kAccumValue.LoadBinary(kStream);
}

void NiBlendAccumTransformInterpolator::WriteToStream(NiObjectStream& kStream) {
    NiBlendInterpolator::WriteToStream(kStream);
    for (std::uint8_t i = 0; i < m_ucArraySize; ++i) {
        const NiAccumRecord& kRecord = m_pkAccumRecords[i];
        kRecord.m_kLast.SaveBinary(kStream);
        kRecord.m_kDelta.SaveBinary(kStream);
        NiStreamSave(kStream, WithTinyEntriesZeroed(kRecord.m_kRotation));
    }
    m_kAccumValue.SaveBinary(kStream);
}

bool NiBlendAccumTransformInterpolator::EqualsObject(const NiObject* pkOther) const {
    if (!NiBlendInterpolator::EqualsObject(pkOther)) return false;
    // Records do not count towards equality. The cast depends on the base comparison having turned
    // away other types.
    return m_kAccumValue.Equals(static_cast<const NiBlendAccumTransformInterpolator*>(pkOther)->m_kAccumValue);
}

void NiBlendAccumTransformInterpolator::DescribeFields(NiDescription& kLines) const {
    NiBlendInterpolator::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    m_kAccumValue.DescribeFields(kLines);
}

void NiBlendAccumTransformInterpolator::FillClone(NiBlendAccumTransformInterpolator* pkClone,
                                                  NiCloneContext& kContext) {
    NiBlendInterpolator::FillClone(pkClone, kContext);
    // The base gives the clone its slots but not its records, so they are made here to the same
    // length. Entry times are copied as well, so the clone carries on in mid-cycle.
    pkClone->m_pkAccumRecords = std::make_unique<NiAccumRecord[]>(m_ucArraySize);
    std::copy(m_pkAccumRecords.get(), m_pkAccumRecords.get() + m_ucArraySize, pkClone->m_pkAccumRecords.get());
    pkClone->m_kAccumValue = m_kAccumValue;
    pkClone->m_bReset = m_bReset;
}
