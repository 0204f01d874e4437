#pragma once
// The base of the controllers that drive one parameter of one modifier of their particle
// system. The modifier is named, and found by that name in the target system's name map
// when the controller is attached and again when a load completes (objects are linked
// before the system's map is complete). A controller whose name matches nothing drives
// nothing and rejects its target.
//
// File form: the single-interpolator controller's fields, then the modifier name (u32
// length, 0 for none, then the bytes).

#include "engine/animation/controllers/NiSingleInterpController.h"

class NiPSysModifier;

class NiPSysModifierCtlr : public NiSingleInterpController {
public:
    NI_DECLARE_TYPE

    ~NiPSysModifierCtlr() override;

    // A particle system whose name map holds a modifier under the controller's name, while
    // the controller has a target.
    bool AcceptsTarget(NiObjectNET* pkTarget) const override;
    // The system restarted; nothing here.
    virtual void OnSystemReset();

    // Forgets the modifier, attaches, then looks the name up in the new target.
    void AttachTo(NiObjectNET* pkTarget) override;

    const char* GetModifierName() const { return m_pcModifierName; }
    // Copies the text. Takes effect at the next attach or completed load.
    void SetModifierName(const char* pcName);
    NiPSysModifier* GetModifier() const { return m_pkModifier; }

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    void CompleteLoad(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    // The copy drives the copy of this controller's modifier, when the copy has a target
    // and the modifier was copied in the same operation.
    void FinishClone(NiCloneContext& kContext) override;

protected:
    NiPSysModifierCtlr() = default;
    explicit NiPSysModifierCtlr(const char* pcModifierName);
    void FillClone(NiPSysModifierCtlr* pkClone, NiCloneContext& kContext);
    // The modifier the object's name map holds under the controller's name; null when the
    // object is not a particle system or holds none.
    NiPSysModifier* FindModifierIn(const NiObjectNET* pkTarget) const;

    char* m_pcModifierName = nullptr;
    // Not counted: the system holds its modifiers.
    NiPSysModifier* m_pkModifier = nullptr;
};
