#pragma once
// One way to trigger an action (element "INPUT"): met when every one of its conditions is
// met, so an input without conditions is always met.

#include "core/containers/BrList.h"
#include "core/documents/BrSerialisable.h"
#include "core/input/BrInputCondition.h"

class BrInputBinding final : public BrSerialisable {
public:
    BrInputBinding() : m_kConditions(1, 6) {}
    ~BrInputBinding() override;

    void DeclareSchema(BrSchemaNode& kSchema) override;

    // Tests the conditions in file order up to the first that is not met; each met mouse or
    // gamepad condition on the way writes rfValue.
    bool IsMet(const BrInputCondition::Inputs& kInputs, float& rfValue) const;

    // Takes the condition; false (condition destroyed) when the memory for it was not there.
    // A condition the binding holds already stays as it is (true).
    bool AddCondition(BrInputCondition* pkCondition);
    const BrList<BrInputCondition>& GetConditions() const { return m_kConditions; }

private:
    static BrSerialisable* CreateCondition(BrSerialisable* pkParent, const char* pcTag, BrAttributeList& kAttributes);

    BrList<BrInputCondition> m_kConditions;
};
