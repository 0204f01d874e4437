#pragma once
// Shared bool keys of one interpolator channel; files also name it "NiVisData".

#include "engine/animation/data/NiSingleKeyData.h"

class NiBoolData : public NiSingleKeyData {
    NI_DECLARE_SINGLE_KEY_DATA(NiBoolData, ContentBool)
};
