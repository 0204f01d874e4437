/*
 * Defines for NiColorData what the single-key macro declares in its class.
 */
#include "engine/animation/data/NiColorData.h"

NI_IMPLEMENT_SINGLE_KEY_DATA(NiColorData);
