#pragma once
// Reading helpers the animation classes share: a linked object taken as the class the
// reader expects, and a counted text kept as an owned copy.

#include "engine/core/stream/NiObjectStream.h"

#include <memory>
#include <utility>

// The linked object as a T; null for no link. A link to another class marks the load
// damaged with `pcReason` and gives null.
template <class T>
T* NiCheckedLink(NiObjectStream& kStream, NiObject* pkLinked, const char* pcReason) {
    if (!pkLinked) return nullptr;
    T* pkTyped = NiDynamicCast<T>(pkLinked);
    if (!pkTyped) kStream.ReportDamage(pcReason);
    return pkTyped;
}

// The same for a held link, whose reference moves into the result; a link to another
// class leaves it in the argument, which lets it go.
template <class T>
NiPointer<T> NiCheckedLink(NiObjectStream& kStream, NiPointer<NiObject>&& spLinked, const char* pcReason) {
    if (!spLinked) return nullptr;
    NiPointer<T> spTyped = NiDynamicCast<T>(std::move(spLinked));
    if (!spTyped) kStream.ReportDamage(pcReason);
    return spTyped;
}

// A u32-length text; null for none.
inline std::unique_ptr<char[]> NiReadOwnedText(NiObjectStream& kStream) {
    char* pcText = nullptr;
    kStream.ReadCString(pcText);
    return std::unique_ptr<char[]>(pcText);
}
