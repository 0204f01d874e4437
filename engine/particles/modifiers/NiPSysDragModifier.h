#pragma once
// Removes a share of each particle's velocity along an axis: the percentage per 1/30 second
// (all of it once the share passes 1), in full up to the range from the drag object and
// fading to nothing at the range falloff. Without an object, a positive percentage or an
// axis of some length it drags nothing.
//
// File form after the modifier's fields: link to the object, axis (three f32), percentage,
// range, range falloff (f32).

#include "engine/core/math/NiVec3.h"
#include "engine/particles/modifiers/NiPSysModifier.h"

class NiPSysDragModifier : public NiPSysModifier {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiPSysDragModifier() = default;
    NiPSysDragModifier(const char* pcName, std::uint32_t uiOrder) : NiPSysModifier(pcName, uiOrder) {}

    void Advance(float fTime, NiPSysData* pkData) override;

    NiAVObject* GetDragObject() const { return m_pkDragObj; }
    void SetDragObject(NiAVObject* pkObject) { m_pkDragObj = pkObject; }
    const NiVec3& GetDragAxis() const { return m_kDragAxis; }
    void SetDragAxis(const NiVec3& kAxis) { m_kDragAxis = kAxis; }
    float GetPercentage() const { return m_fPercentage; }
    void SetPercentage(float fValue) { m_fPercentage = fValue; }
    float GetRange() const { return m_fRange; }
    void SetRange(float fValue) { m_fRange = fValue; }
    float GetRangeFalloff() const { return m_fRangeFalloff; }
    void SetRangeFalloff(float fValue) { m_fRangeFalloff = fValue; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    // The copy follows the object's copy when the object was copied too.
    void FinishClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysDragModifier* pkClone, NiCloneContext& kContext);

    NiAVObject* m_pkDragObj = nullptr;
    NiVec3 m_kDragAxis{1.0f, 0.0f, 0.0f};
    float m_fPercentage = 0.05f;
    float m_fRange = 3.4028235e38f;
    float m_fRangeFalloff = 3.4028235e38f;
};
