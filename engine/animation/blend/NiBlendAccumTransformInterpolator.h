#pragma once
// The transform blend of a cumulative sequence's accumulation root: instead of the blended
// pose of its sources it gives a running transform that each update moves by the blended
// change of every source since that source's previous update. A looping walk thereby keeps
// walking forward instead of jumping back at every loop: the change across a loop is the
// rest of the cycle up to its end plus the new cycle's start up to the time.
//
// Entries entering or leaving bake the single entry's current pose into the running
// transform, so the output does not jump. A source's translation change is turned into the
// accumulated frame by its record's rotation, taken when the record starts and at each
// loop.
//
// File form: the blend's fields; per slot the record's last transform and change (each a
// transform in its stream form) and its rotation (nine f32, row by row); then the running
// transform. Record times are not stored.

#include "engine/animation/blend/NiBlendInterpolator.h"
#include "engine/animation/interpolators/NiQuatTransform.h"
#include "engine/core/math/NiMat33.h"

#include <cstdint>
#include <memory>

struct NiAccumRecord {
    float m_fEntryTime = NiInterpolator::INVALID_TIME;
    // The source's transform at its previous update.
    NiQuatTransform m_kLast;
    // The change computed at the last update.
    NiQuatTransform m_kDelta;
    // Turns the source's translation change into the accumulated frame.
    NiMat33 m_kRotation = NiMat33::IDENTITY;

    void Reset() { *this = NiAccumRecord(); }
};

class NiBlendAccumTransformInterpolator : public NiBlendInterpolator {
public:
    NI_DECLARE_TYPE

    // Made by the stream: no slots.
    NiBlendAccumTransformInterpolator() = default;
    NiBlendAccumTransformInterpolator(bool bManagerControlled, float fWeightThreshold, std::uint8_t ucArraySize);
    ~NiBlendAccumTransformInterpolator() override;

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    bool ComputeTransform(float fTime, NiObject* pkTarget, NiQuatTransform& rkValue) override;
    bool IsTransformSupported() const override;

    std::uint8_t AddBlendItem(NiInterpolator* pkInterpolator, float fWeight, std::int8_t cPriority,
                              float fEaseSpinner) override;
    NiPointer<NiInterpolator> RemoveBlendItem(std::uint8_t ucIndex) override;
    bool AcceptsBlendSource(const NiInterpolator* pkInterpolator) const override;
    bool GrowItemArray() override;

    // The running transform with the single entry's current pose on top; false while
    // nothing has accumulated or the blend does not hold exactly one entry.
    bool GetAccumulatedTransform(NiQuatTransform& rkValue) const;
    const NiQuatTransform& GetAccumValue() const { return m_kAccumValue; }
    // The record of a slot, null beyond the array.
    const NiAccumRecord* GetAccumRecord(std::uint8_t ucIndex) const;

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiBlendAccumTransformInterpolator* pkClone, NiCloneContext& kContext);

private:
    bool ComputeSingle(float fTime, NiObject* pkTarget, NiQuatTransform& rkValue);
    void UpdateEntry(std::uint8_t ucIndex, float fTime, NiObject* pkTarget);
    bool BlendDeltas(float fTime, NiQuatTransform& rkValue);
    // The rotation that turns a source whose rotation is kSource into the accumulated frame.
    NiMat33 FrameRotation(const NiQuatTransform& kSource) const;
    // Takes the single entry's current pose into the running transform.
    void BakeSinglePose(std::uint8_t ucIndex);

    NiQuatTransform m_kAccumValue;
    std::unique_ptr<NiAccumRecord[]> m_pkAccumRecords;
    bool m_bReset = false;
};
