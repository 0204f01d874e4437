#pragma once
// Gives each live particle the colour of a colour curve at its relative age (age / life
// span), held at the first and last key's colours outside the keys. The colour data is
// shared: copies of the modifier use the same data. Without data or keys the particles'
// colours are left as they are.
//
// File form after the modifier's fields: link to the colour data.

#include "engine/core/object/NiPointer.h"
#include "engine/particles/modifiers/NiPSysModifier.h"

class NiColorData;

class NiPSysColorModifier : public NiPSysModifier {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiPSysColorModifier();
    NiPSysColorModifier(const char* pcName, std::uint32_t uiOrder, NiColorData* pkData = nullptr);
    ~NiPSysColorModifier() override;

    void Advance(float fTime, NiPSysData* pkData) override;

    NiColorData* GetColorData() const;
    // Takes the new data (null allowed) and refreshes the key times.
    void SetColorData(NiColorData* pkData);
    // The first and last key's times; 0 without keys.
    float GetFirstKeyTime() const { return m_fFirstKeyTime; }
    float GetLastKeyTime() const { return m_fLastKeyTime; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysColorModifier* pkClone, NiCloneContext& kContext);

    NiPointer<NiColorData> m_spColorData;
    float m_fFirstKeyTime = 0.0f;
    float m_fLastKeyTime = 0.0f;
};
