#pragma once
// The top-level object of the oldest KF files: a named object whose text keys, string
// extra data and controller chain describe one sequence (read by
// NiSequence::FromStreamHelper). It has no fields of its own and streams as a named object
// does; a copy is the object itself.

#include "engine/core/object/NiObjectNET.h"

class NiSequenceStreamHelper : public NiObjectNET {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiObject* MakeClone(NiCloneContext& kContext) override;
};
