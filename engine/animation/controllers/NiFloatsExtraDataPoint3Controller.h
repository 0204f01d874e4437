#pragma once
// Animates three consecutive elements (index, index + 1, index + 2) of an
// NiFloatsExtraData array of its target as one NiVec3. Elements past the array's end are
// left out (and pose 0); an index of -1 (the default) writes nothing.
//
// File form: the extra-data controller's fields, i32 index (no old key-data link).

#include "engine/animation/controllers/NiFloatsExtraDataIndex.h"
#include "engine/animation/controllers/NiPoint3InterpController.h"
#include "engine/animation/controllers/NiTExtraDataController.h"

class NiFloatsExtraDataPoint3Controller : public NiTExtraDataController<NiPoint3InterpControllerTraits> {
public:
    NI_DECLARE_TYPE

    NiFloatsExtraDataPoint3Controller() = default;

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    std::int32_t GetFloatsExtraDataIndex() const { return m_kIndex.Get(); }
    void SetFloatsExtraDataIndex(std::int32_t iIndex) { m_kIndex.Set(iIndex); }

    const char* GetTargetKey() const override { return m_kIndex.GetKey(GetExtraDataName()); }
    bool GetTargetValue(NiVec3& rkValue) const override;
    void AdvanceTo(float fTime) override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiFloatsExtraDataPoint3Controller* pkClone, NiCloneContext& kContext);

private:
    NiFloatsExtraDataIndex m_kIndex;
};
