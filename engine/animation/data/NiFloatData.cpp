/*
 * Defines for NiFloatData what the single-key macro declares in its class.
 */
#include "engine/animation/data/NiFloatData.h"

NI_IMPLEMENT_SINGLE_KEY_DATA(NiFloatData);
