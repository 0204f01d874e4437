#pragma once
// Animates one element of an NiFloatsExtraData array of its target. Its key,
// "<name>[<index>]", tells it apart from controllers of other elements of the same array.
// An index of -1 (the default) or past the array's end writes nothing and poses 0.
//
// File form: the extra-data controller's fields, i32 index; files before 10.1.0.104 follow
// them with a link to the float data the controller then kept its keys in.

#include "engine/animation/controllers/NiFloatInterpController.h"
#include "engine/animation/controllers/NiFloatsExtraDataIndex.h"
#include "engine/animation/controllers/NiTExtraDataController.h"

class NiFloatsExtraDataController : public NiTExtraDataController<NiFloatInterpControllerTraits> {
public:
    NI_DECLARE_TYPE

    NiFloatsExtraDataController() = default;

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    std::int32_t GetFloatsExtraDataIndex() const { return m_kIndex.Get(); }
    void SetFloatsExtraDataIndex(std::int32_t iIndex) { m_kIndex.Set(iIndex); }

    const char* GetTargetKey() const override { return m_kIndex.GetKey(GetExtraDataName()); }
    bool GetTargetValue(float& rfValue) const override;
    void AdvanceTo(float fTime) override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiFloatsExtraDataController* pkClone, NiCloneContext& kContext);

private:
    NiFloatsExtraDataIndex m_kIndex;
};
