#pragma once
// Pushes particles away from the bomb object's position (spherical), its axis line
// (cylindrical) or the plane through it across its axis (planar) by delta V per second,
// weakened with the distance (linear or exponential decay, the decay then also being the
// bomb's reach). Only particles not yet updated at this time are pushed. Without an object
// the bomb sits at the system's origin with its axis as stored.
//
// A particle with no defined push direction (at the bomb's centre or axis) and symmetry or
// decay types outside their lists get no push.
//
// File form after the modifier's fields: link to the object, axis (three f32), decay,
// delta V (f32), decay type u32, symmetry type u32.

#include "engine/core/math/NiVec3.h"
#include "engine/particles/modifiers/NiPSysModifier.h"

class NiPSysBombModifier : public NiPSysModifier {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    enum DecayType : std::uint32_t { NONE = 0, LINEAR = 1, EXPONENTIAL = 2 };
    enum SymmType : std::uint32_t { SPHERICAL = 0, CYLINDRICAL = 1, PLANAR = 2 };

    NiPSysBombModifier() = default;
    NiPSysBombModifier(const char* pcName, std::uint32_t uiOrder) : NiPSysModifier(pcName, uiOrder) {}

    void Advance(float fTime, NiPSysData* pkData) override;

    NiAVObject* GetBombObject() const { return m_pkBombObj; }
    void SetBombObject(NiAVObject* pkObject) { m_pkBombObj = pkObject; }
    const NiVec3& GetBombAxis() const { return m_kBombAxis; }
    void SetBombAxis(const NiVec3& kAxis) { m_kBombAxis = kAxis; }
    float GetDecay() const { return m_fDecay; }
    void SetDecay(float fValue) { m_fDecay = fValue; }
    float GetDeltaV() const { return m_fDeltaV; }
    void SetDeltaV(float fValue) { m_fDeltaV = fValue; }
    std::uint32_t GetDecayType() const { return m_eDecayType; }
    void SetDecayType(std::uint32_t eType) { m_eDecayType = eType; }
    std::uint32_t GetSymmType() const { return m_eSymmType; }
    void SetSymmType(std::uint32_t eType) { m_eSymmType = eType; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    // The copy follows the object's copy when the object was copied too.
    void FinishClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysBombModifier* pkClone, NiCloneContext& kContext);

    NiAVObject* m_pkBombObj = nullptr;
    NiVec3 m_kBombAxis{1.0f, 0.0f, 0.0f};
    float m_fDecay = 0.0f;
    float m_fDeltaV = 0.0f;
    std::uint32_t m_eDecayType = NONE;
    std::uint32_t m_eSymmType = SPHERICAL;
};
