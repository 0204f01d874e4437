#pragma once
// The older look-at animation: turns its scene object so that one of its axes points at
// another scene object, writing the object's local rotation directly. It does not use the
// time: while active it faces the target at every update. The look-at interpolator inside
// a transform controller replaces it when files older than 10.1.0.104 are loaded.
//
// File form: the time controller's fields; u16 flags (bit 0 flip, bits 1-2 the look axis;
// files before 10.0.1.2 keep them in the time controller's flag word, from bit 5 up); the
// link to the object looked at.

#include "engine/core/object/NiComparisonsUnderWay.h"
#include "engine/core/object/NiTimeController.h"

#include <cstdint>

class NiAVObject;

class NiLookAtController : public NiTimeController {
public:
    NI_DECLARE_TYPE

    NiLookAtController();

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    // Flags as the look-at interpolator has them.
    std::uint16_t GetLookAtFlags() const { return m_usLookAtFlags; }
    void SetLookAtFlags(std::uint16_t usFlags) { m_usLookAtFlags = usFlags; }
    // Not counted: the scene keeps the object alive.
    NiAVObject* GetLookAt() const { return m_pkLookAt; }
    void SetLookAt(NiAVObject* pkLookAt) { m_pkLookAt = pkLookAt; }

    void AdvanceTo(float fTime) override;
    bool DrivesTransform() const override { return true; }
    bool HasValidTarget() const override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void FinishClone(NiCloneContext& kContext) override;

protected:
    void FillClone(NiLookAtController* pkClone, NiCloneContext& kContext);

private:
    std::uint16_t m_usLookAtFlags = 0;
    NiAVObject* m_pkLookAt = nullptr;
    // The other objects the looked-at object is being compared with, innermost last, so
    // that an object looking at its own parent does not recurse without end.
    NiComparisonsUnderWay<NiAVObject> m_kComparingWith;
};
