#pragma once
// A named action of an input set (element "ACTION"): active while any of its inputs is met.
// The game asks whether it is active, was pressed or was released in this update, with the
// analogue value of the input that made it active.

#include "core/containers/BrList.h"
#include "core/documents/BrSerialisable.h"
#include "core/input/BrInputBinding.h"

class BrInputAction final : public BrSerialisable {
public:
    BrInputAction() : m_kBindings(1, 6) {}
    ~BrInputAction() override;

    void DeclareSchema(BrSchemaNode& kSchema) override;

    // The inputs are tried in file order and the first met one makes the action active, with
    // the value as that test left it: the value of its last mouse or gamepad condition, or for
    // a keyboard-only input whatever the inputs tried before it wrote (0 when none did). With
    // none met the value is 0. With input disabled: false, and the value is not written.
    bool IsActive(float* pfValue = nullptr) const;
    // Active now and no input was met in the previous update.
    bool WasPressed() const;
    // Not active now and some input was met in the previous update.
    bool WasReleased() const;

    // Takes the binding; false (binding destroyed) when the memory for it was not there. A
    // binding the action holds already stays as it is (true).
    bool AddBinding(BrInputBinding* pkBinding);
    const BrList<BrInputBinding>& GetBindings() const { return m_kBindings; }

private:
    static BrSerialisable* CreateBinding(BrSerialisable* pkParent, const char* pcTag);
    // False, value untouched, when input is disabled.
    static bool GatherInputs(bool bPrevious, BrInputCondition::Inputs& rkInputs);
    bool IsAnyMet(const BrInputCondition::Inputs& kInputs, float& rfValue) const;

    BrList<BrInputBinding> m_kBindings;
};
