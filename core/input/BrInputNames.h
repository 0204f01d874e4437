#pragma once
// Names in the input files: key, set and action names are used up to 63 characters and are
// matched without regard to letter case.

#include <cstdint>

#include "core/containers/BrStringKey.h"
#include "core/containers/BrStringMap.h"
#include "core/text/BrTextBuffers.h"
#include "core/values/BrAttribute.h"
#include "core/values/BrVariant.h"

namespace br_input {

constexpr std::uint32_t kNameCapacity = 64;
using Name = char[kNameCapacity];

// The name cut to 63 characters.
inline void CopyName(Name& racName, const char* pcName) {
    BrCopyString(racName, kNameCapacity, pcName != nullptr ? pcName : "");
}

// The attribute's text cut to 63 characters; empty when the element lacks it.
inline void ReadName(BrAttributeList& kAttributes, const char* pcAttribute, Name& racName) {
    racName[0] = '\0';
    if (const BrVariant* pkValue = BrAttributeList::Find(kAttributes, pcAttribute)) {
        pkValue->ToText(racName, kNameCapacity);
    }
}

// Enters name -> value with the name's own copy from slot (1, 6); a name already present keeps
// its first value. False when the name was present or the memory was not there.
template <typename T>
bool Enter(BrStringMap<T>& rkMap, const char* pcName, T kValue) {
    if (rkMap.Find(pcName) != nullptr) {
        return false;
    }
    BrStringKey kKey(1, 6, pcName);
    if (kKey.GetText() == nullptr) {
        return false;
    }
    const bool bEntered = rkMap.Insert(kKey, kValue);
    kKey.Release();
    return bEntered;
}

}  // namespace br_input
