#pragma once
// Shared Rotation keys of one interpolator channel.

#include "engine/animation/data/NiSingleKeyData.h"

class NiRotData : public NiSingleKeyData {
    NI_DECLARE_SINGLE_KEY_DATA(NiRotData, ContentRotation)
};
