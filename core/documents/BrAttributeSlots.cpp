/*
 * Makes an attribute list on first use, cuts it from the tail to the count asked for, and frees
 * what is left at destruction.
 */
#include "core/documents/BrAttributeSlots.h"

#include "core/memory/BrAlloc.h"

BrAttributeSlots::~BrAttributeSlots() {
    for (BrAttributeList*& rpkList : m_apkLists) {
        if (rpkList != nullptr) {
            Trim(*rpkList, 0);
            BrDeleteTyped(1, 2, rpkList);
        }
    }
}

void BrAttributeSlots::Trim(BrAttributeList& kList, std::uint32_t uiCount) {
    while (kList.GetCount() > uiCount) {
        auto* pkLast = kList.GetLast();
        // Taken before Remove, since the node is given up there while the attribute still has to
        // be freed.
        BrAttribute* pkAttribute = pkLast->m_pkValue;
        kList.Remove(pkLast);
        BrDeleteTyped(1, 2, pkAttribute);
    }
}

BrAttributeList* BrAttributeSlots::MakeOrTrim(std::uint32_t uiIndex, std::uint32_t uiCount) {
    BrAttributeList*& rpkList = m_apkLists[uiIndex];
    if (rpkList == nullptr) {
        rpkList = BrNew<BrAttributeList>(1, 2, 1u, 2u);
        if (rpkList == nullptr) {
            return nullptr;
        }
    }
    // Only the shared list can be too long: 40 attributes, then 35, drops the last five.
    Trim(*rpkList, uiCount);
    return rpkList;
}
