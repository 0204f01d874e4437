/*
 * Builds a named set's actions from its "ACTION" elements and finds them again by name. For each
 * such element CreateAction reads the name, makes the action and passes it to AddAction, which
 * files it in the name map or, when the name is taken, in a list that lookups don't search. The
 * set owns the actions in both places, and its destructor frees them.
 */
#include "core/input/BrInputSet.h"

#include "core/documents/BrSchemaNode.h"
#include "core/input/BrInputAction.h"
#include "core/input/BrInputNames.h"
#include "core/memory/BrAlloc.h"

BrInputSet::BrInputSet() : m_kActions(1, 6, 6, kBucketCount, -1), m_kUnreachable(1, 6) {}

// Both containers hold plain pointers, so the actions are deleted here one by one, with the same
// slot (1, 6) that CreateAction takes them from.
BrInputSet::~BrInputSet() {
    for (BrInputAction** ppkAction = m_kActions.Begin(); ppkAction != nullptr; ppkAction = m_kActions.Next()) {
        BrDeleteTyped(1, 6, *ppkAction);
    }
    m_kActions.Clear();
    for (auto* pkNode = m_kUnreachable.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        BrInputAction* pkAction = pkNode->m_pkValue;
        BrDeleteTyped(1, 6, pkAction);
    }
    m_kUnreachable.Clear();
}

void BrInputSet::DeclareSchema(BrSchemaNode& kSchema) {
    kSchema.RegisterChildWithAttributes("ACTION", &CreateAction);
}

BrSerialisable* BrInputSet::CreateAction(BrSerialisable* pkParent, const char*, BrAttributeList& kAttributes) {
    br_input::Name acName;
    br_input::ReadName(kAttributes, "name", acName);
    auto* pkAction = BrNew<BrInputAction>(1, 6);
    // When AddAction fails it has already destroyed the action, so returning null here leaks
    // nothing.
    if (pkAction == nullptr || !static_cast<BrInputSet*>(pkParent)->AddAction(acName, pkAction)) {
        return nullptr;
    }
    return pkAction;
}

bool BrInputSet::Holds(const BrInputAction* pkAction) {
    for (BrInputAction** ppkAction = m_kActions.Begin(); ppkAction != nullptr; ppkAction = m_kActions.Next()) {
        if (*ppkAction == pkAction) {
            return true;
        }
    }
    return m_kUnreachable.Contains(pkAction);
}

bool BrInputSet::AddAction(const char* pcName, BrInputAction* pkAction) {
    // Taken a second time it would be freed twice when the set goes.
    if (Holds(pkAction)) {
        return true;
    }
    br_input::Name acName;
    br_input::CopyName(acName, pcName);
    if (br_input::Enter(m_kActions, acName, pkAction)) {
        return true;
    }
    // Enter fails for a taken name and for lack of memory alike; finding the name now tells the
    // two apart. After "Jump", an action named "JUMP" lands in the list.
    if (m_kActions.Find(acName) != nullptr && m_kUnreachable.PushBack(pkAction) != nullptr) {
        return true;
    }
    BrDeleteTyped(1, 6, pkAction);
    return false;
}

BrInputAction* BrInputSet::GetAction(const char* pcName) const {
    BrInputAction* const* ppkAction = m_kActions.Find(pcName != nullptr ? pcName : "");
    return ppkAction != nullptr ? *ppkAction : nullptr;
}
