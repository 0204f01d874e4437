#pragma once
// Scales particles of one generation up from 0 over the grow time after birth, and those
// of another (or the same) generation down over the fade time before death, never below
// 0.0001; a time of 0 switches its half off. Particles of other generations get size 1.
// Nothing happens without a size array.
//
// File form after the modifier's fields: grow time f32, grow generation u16, fade time
// f32, fade generation u16.

#include "engine/particles/modifiers/NiPSysModifier.h"

class NiPSysGrowFadeModifier : public NiPSysModifier {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiPSysGrowFadeModifier() = default;
    NiPSysGrowFadeModifier(const char* pcName, std::uint32_t uiOrder) : NiPSysModifier(pcName, uiOrder) {}

    void Advance(float fTime, NiPSysData* pkData) override;

    // Seconds.
    float GetGrowTime() const { return m_fGrowTime; }
    void SetGrowTime(float fValue) { m_fGrowTime = fValue; }
    std::uint16_t GetGrowGeneration() const { return m_usGrowGeneration; }
    void SetGrowGeneration(std::uint16_t usValue) { m_usGrowGeneration = usValue; }
    float GetFadeTime() const { return m_fFadeTime; }
    void SetFadeTime(float fValue) { m_fFadeTime = fValue; }
    std::uint16_t GetFadeGeneration() const { return m_usFadeGeneration; }
    void SetFadeGeneration(std::uint16_t usValue) { m_usFadeGeneration = usValue; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysGrowFadeModifier* pkClone, NiCloneContext& kContext);

    float m_fGrowTime = 0.0f;
    std::uint16_t m_usGrowGeneration = 0;
    float m_fFadeTime = 0.0f;
    std::uint16_t m_usFadeGeneration = 0;
};
