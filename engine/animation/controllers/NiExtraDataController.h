#pragma once
// The base of controllers that animate an extra data of their target, found by name. The
// extra data is looked up when the controller is attached and after loading, never while
// drawing; a name the target does not carry leaves the controller without extra data.
//
// File form: the single-interpolator controller's fields, then the extra-data name as a
// counted text (u32 length and the bytes; 0 for none).

#include "engine/animation/controllers/NiSingleInterpController.h"
#include "engine/core/extradata/NiExtraData.h"

#include <memory>

class NiExtraDataController : public NiSingleInterpController {
public:
    NI_DECLARE_TYPE

    const char* GetExtraDataName() const { return m_pcExtraDataName.get(); }
    // Copies the name; the extra data is looked up again when a target is attached.
    void SetExtraDataName(const char* pcName);
    NiExtraData* GetExtraData() const { return m_spExtraData; }
    // The target's extra data of that name, null when it has none.
    void ResolveExtraData();

    // The extra-data name.
    const char* GetTargetKey() const override { return m_pcExtraDataName.get(); }
    // Any named object when the controller has no name; otherwise one carrying an extra
    // data of exactly that name (letter case counts).
    bool AcceptsTarget(NiObjectNET* pkTarget) const override;
    void AttachTo(NiObjectNET* pkTarget) override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void CompleteLoad(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void FinishClone(NiCloneContext& kContext) override;

protected:
    NiExtraDataController() = default;
    void FillClone(NiExtraDataController* pkClone, NiCloneContext& kContext);

    std::unique_ptr<char[]> m_pcExtraDataName;
    NiPointer<NiExtraData> m_spExtraData;
};
