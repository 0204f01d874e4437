#pragma once
// The name look-up of the sound lists: states in a set, events in a state.

#include "core/containers/BrList.h"
#include "core/text/BrString.h"

// The first value in list order whose GetName equals the name, ignoring case (a null name
// reads as empty); null when none does.
template <typename T>
T* BrFindNamed(const BrList<T>& kList, const char* pcName) {
    const char* pcWanted = pcName != nullptr ? pcName : "";
    for (auto* pkNode = kList.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        if (BrString::EqualsIgnoreCase(pkNode->m_pkValue->GetName(), pcWanted)) {
            return pkNode->m_pkValue;
        }
    }
    return nullptr;
}
