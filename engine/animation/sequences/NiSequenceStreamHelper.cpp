/*
 * Sets up the type's registration and creation; cloning hands back the object itself.
 */
#include "engine/animation/sequences/NiSequenceStreamHelper.h"

NI_IMPLEMENT_TYPE(NiSequenceStreamHelper, NiObjectNET);
NI_IMPLEMENT_CREATE_OBJECT(NiSequenceStreamHelper);

NiObject* NiSequenceStreamHelper::MakeClone(NiCloneContext&) {
    return this;
}
