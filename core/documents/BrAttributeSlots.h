#pragma once
// The attribute lists a format reader hands out over one read. Elements of one kind carry the
// same attributes, and a document mixes few kinds, so there is one list per attribute count:
// an element takes the list of its count and refills the attributes already in it, and no
// attribute or list node is made or freed per element. Lists and attributes come from slot
// (1, 2) and are kept until the read ends.

#include "core/values/BrAttribute.h"

#include <cstdint>

class BrAttributeSlots {
public:
    // Counts below this have a list of their own; larger ones share one list, cut or grown
    // to each element.
    static constexpr std::uint32_t kOwnLists = 32;

    BrAttributeSlots() = default;
    ~BrAttributeSlots();
    BrAttributeSlots(const BrAttributeSlots&) = delete;
    BrAttributeSlots& operator=(const BrAttributeSlots&) = delete;

    // The list for an element of uiCount attributes: it holds at most uiCount of them, in
    // order, to be refilled; the caller appends what it lacks. Null when the memory is not
    // there.
    BrAttributeList* ListFor(std::uint32_t uiCount) {
        const std::uint32_t uiIndex = uiCount < kOwnLists ? uiCount : kOwnLists;
        BrAttributeList* pkList = m_apkLists[uiIndex];
        // Mostly the list of an element of the same count before, with nothing to cut.
        if (pkList != nullptr && pkList->GetCount() <= uiCount) {
            return pkList;
        }
        return MakeOrTrim(uiIndex, uiCount);
    }

private:
    BrAttributeList* MakeOrTrim(std::uint32_t uiIndex, std::uint32_t uiCount);
    static void Trim(BrAttributeList& kList, std::uint32_t uiCount);

    BrAttributeList* m_apkLists[kOwnLists + 1] = {};
};
