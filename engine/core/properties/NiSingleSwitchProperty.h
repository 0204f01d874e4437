#pragma once
// What the four properties whose only setting is bit 0 of their flags word share: dither,
// shade, specular and wireframe. They differ only in type, type code, default and the
// name the viewer shows for the bit.

#include "engine/core/properties/NiProperty.h"

class NiSingleSwitchProperty : public NiProperty {
public:
    static constexpr std::uint16_t SWITCH_MASK = 0x0001;

    std::uint16_t GetFlags() const { return m_usFlags; }
    void SetFlags(std::uint16_t usFlags) { m_usFlags = usFlags; NoteChange(); }

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    NiSingleSwitchProperty(std::uint16_t usDefaultFlags, const char* pcSwitchName)
        : m_usFlags(usDefaultFlags), m_pcSwitchName(pcSwitchName) {}

    bool GetSwitch() const { return GetBit(m_usFlags, SWITCH_MASK); }
    void SetSwitch(bool bOn) { SetBit(m_usFlags, bOn, SWITCH_MASK); }
    void FillClone(NiSingleSwitchProperty* pkClone, NiCloneContext& kContext);

private:
    std::uint16_t m_usFlags;
    const char* m_pcSwitchName;
};
