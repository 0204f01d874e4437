/*
 * Defines for NiBoolData what the single-key macro declares in its class.
 */
#include "engine/animation/data/NiBoolData.h"

NI_IMPLEMENT_SINGLE_KEY_DATA(NiBoolData);
