#pragma once
// Deep copy through a memory round trip: the object is saved into a buffer and read back.
// For classes whose clone support does not reach every member.

#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiPointer.h"

// The copy (null when the object is null or the round trip fails) goes into `rspCopy`,
// which holds the caller's reference. Every class in the object's graph needs a
// registered create function.
bool NiStreamCopy(NiObject* pkObject, NiPointer<NiObject>& rspCopy);
