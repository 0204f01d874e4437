#pragma once
// A named group of actions (element "INPUTSET"), such as the camera's or the build mode's.

#include "core/containers/BrList.h"
#include "core/containers/BrStringMap.h"
#include "core/documents/BrSerialisable.h"

class BrInputAction;

class BrInputSet final : public BrSerialisable {
public:
    static constexpr std::uint32_t kBucketCount = 15;

    BrInputSet();
    ~BrInputSet() override;

    void DeclareSchema(BrSchemaNode& kSchema) override;

    // Null for a name the set lacks, or none (names match ignoring letter case, up to 63
    // characters).
    BrInputAction* GetAction(const char* pcName) const;
    std::uint32_t GetActionCount() const { return m_kActions.GetCount(); }

    // Takes the action. A name already present keeps its first action; the later one is kept
    // out of reach until the set goes, so a file read into it still has somewhere to go. False
    // (action destroyed) when the memory was not there. An action the set holds already stays
    // as it is (true).
    bool AddAction(const char* pcName, BrInputAction* pkAction);

private:
    // Under any name, or out of reach.
    bool Holds(const BrInputAction* pkAction);
    static BrSerialisable* CreateAction(BrSerialisable* pkParent, const char* pcTag, BrAttributeList& kAttributes);

    BrStringMap<BrInputAction*> m_kActions;
    BrList<BrInputAction> m_kUnreachable;
};
