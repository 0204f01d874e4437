#pragma once
// Turns the animated object so that one of its axes points at another scene object, with
// an optional animated position (translation sub-interpolator, a point), roll about the
// look axis (roll sub-interpolator, radians) and scale (scale sub-interpolator).
//
// The target is a plain pointer: the scene that holds both keeps it alive. Loaded or
// detached, the interpolator knows the target by name until ResolveTargets finds it in a
// palette. The result follows the target, so it is computed at every update even when the
// time stands still.
//
// File form: u16 flags, the target link, the target's name, the transform, then the
// links to the translation, roll and scale sub-interpolators.

#include "engine/animation/interpolators/NiInterpolator.h"
#include "engine/animation/interpolators/NiQuatTransform.h"
#include "engine/core/math/NiMat33.h"
#include "engine/core/object/NiComparisonsUnderWay.h"
#include "engine/core/object/NiPointer.h"

#include <cstdint>
#include <string>

class NiAVObject;

class NiLookAtInterpolator : public NiInterpolator {
public:
    NI_DECLARE_TYPE

    static constexpr std::uint16_t FLIP_MASK = 0x0001;
    static constexpr std::uint16_t AXIS_MASK = 0x0006;
    static constexpr std::uint16_t AXIS_SHIFT = 1;
    enum Axis : std::uint16_t { X_AXIS = 0, Y_AXIS = 1, Z_AXIS = 2 };
    enum SubInterpolator : std::uint16_t { TRANSLATION = 0, ROLL = 1, SCALE = 2, SUB_COUNT = 3 };

    // Made by the stream: no target, axis x, no flip.
    NiLookAtInterpolator() = default;
    NiLookAtInterpolator(NiAVObject* pkLookAt, Axis eAxis, bool bFlip);

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    // The rotation, relative to the parent, that turns an object at the local position
    // `kPosition` under `pkParent` (null: none) to face `kTargetPoint`. The look axis points
    // away from the target, and at it with the flip bit. False, with the identity, when the
    // target is closer than sqrt(0.001) and no direction can be told.
    static bool FaceRotation(const NiVec3& kPosition, const NiAVObject* pkParent, const NiVec3& kTargetPoint,
                             std::uint16_t usFlags, NiMat33& rkRotation);
    // The turn by `fAngle` radians about the object's own z axis, applied on the right.
    static NiMat33 RollMatrix(float fAngle);

    bool ComputeTransform(float fTime, NiObject* pkTarget, NiQuatTransform& rkValue) override;
    bool IsTransformSupported() const override;
    bool NeedsEveryUpdate() const override;

    std::uint16_t GetFlags() const { return m_usFlags; }
    void SetFlags(std::uint16_t usFlags) { m_usFlags = usFlags; }
    bool GetFlip() const { return (m_usFlags & FLIP_MASK) != 0; }
    Axis GetAxis() const { return static_cast<Axis>((m_usFlags & AXIS_MASK) >> AXIS_SHIFT); }
    NiAVObject* GetLookAt() const { return m_pkLookAt; }
    void SetLookAt(NiAVObject* pkLookAt) { m_pkLookAt = pkLookAt; }
    // Null when no name is stored.
    const char* GetLookAtName() const { return m_kLookAtName.empty() ? nullptr : m_kLookAtName.c_str(); }
    void SetLookAtName(const char* pcName) { m_kLookAtName = pcName ? pcName : ""; }
    NiInterpolator* GetSubInterpolator(SubInterpolator eWhich) const;
    void SetSubInterpolator(SubInterpolator eWhich, NiInterpolator* pkInterpolator);
    const NiQuatTransform& GetTransform() const { return m_kTransform; }

    // The target by its stored name in the palette, unless the target is already set.
    bool ResolveTargets(NiObject* pkPalette) override;
    // Keeps the target's name and drops the pointer; without a target the name goes too.
    bool DetachTargets() override;

    void CollapseConstantKeys() override;
    // Over the sub-interpolators, leaving out those whose range is a single time.
    void GetKeyTimeRange(float& rfStart, float& rfEnd) const override;
    void EnsureTimeRange(float fStart, float fEnd) override;
    NiInterpolator* MakeRangeCopy(float fStart, float fEnd) override;
    // The sub-interpolators in SubInterpolator order.
    std::uint32_t GetSourceCount() const override;
    NiInterpolator* GetSourceAt(std::uint32_t uiIndex) const override;

    void ReadFromStream(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void FinishClone(NiCloneContext& kContext) override;

protected:
    void FillClone(NiLookAtInterpolator* pkClone, NiCloneContext& kContext);

private:
    void InvalidateTransform();
    // The cached transform unset; false.
    bool Fail();
    // Both targets null, or equal objects; a comparison that comes back to this target
    // while it is being compared with the same other target counts as equal.
    bool SameTarget(const NiAVObject* pkTheirTarget) const;

    std::uint16_t m_usFlags = 0;
    // Not counted: the scene keeps the target alive.
    NiAVObject* m_pkLookAt = nullptr;
    std::string m_kLookAtName;
    NiQuatTransform m_kTransform;
    NiPointer<NiInterpolator> m_aspSubInterpolators[SUB_COUNT];
    // The other targets this target is being compared with, innermost last: a target whose
    // own comparison comes back here (an object looking at its parent) must not recurse
    // without end.
    NiComparisonsUnderWay<NiAVObject> m_kComparingWith;
};
