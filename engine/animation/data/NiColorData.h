#pragma once
// Shared colour keys of one interpolator channel.

#include "engine/animation/data/NiSingleKeyData.h"

class NiColorData : public NiSingleKeyData {
    NI_DECLARE_SINGLE_KEY_DATA(NiColorData, ContentColor)
};
