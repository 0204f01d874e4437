#pragma once

#include "engine/core/object/NiObject.h"
#include "engine/core/stream/NiObjectStream.h"

#include <utility>

// The next queued link, held, as an object of kind T. A link to an object of another kind
// reports the text as damage and answers false, holding nothing; a null link answers true,
// holding nothing.
template <class T>
bool NiNextLinkedReferenceOf(NiObjectStream& kStream, NiPointer<T>& rspLinked, const char* pcWrongKind) {
    NiPointer<NiObject> spLinked = kStream.NextLinkedReference();
    const bool bLinked = spLinked;
    rspLinked = NiDynamicCast<T>(std::move(spLinked));
    if (!bLinked || rspLinked) return true;
    kStream.ReportDamage(pcWrongKind);
    return false;
}
