#pragma once
// The older base of controllers that read float keys directly, without an interpolator
// (the roll controller). A copy of the controller holds the float data's own copy.
//
// File form: the time controller's fields, then the link to the float data.

#include "engine/animation/data/NiFloatData.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/object/NiTimeController.h"

#include <cstdint>

class NiFloatController : public NiTimeController {
public:
    NI_DECLARE_TYPE

    // The data's keys; 0, KeyNone, 0 and null without data.
    NiAnimKey* GetKeys(std::uint32_t& ruiCount, KeyKind& reKind, std::uint8_t& rucStride) const;
    NiFloatData* GetFloatData() const { return m_spFloatData; }
    void SetFloatData(NiFloatData* pkData) { m_spFloatData = pkData; }

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void FinishClone(NiCloneContext& kContext) override;

protected:
    NiFloatController() = default;
    void FillClone(NiFloatController* pkClone, NiCloneContext& kContext);

    // Where the key search of the last update ended.
    std::uint32_t m_uiLastIdx = 0;
    NiPointer<NiFloatData> m_spFloatData;
};
