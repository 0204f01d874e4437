/*
 * Defines the runtime type, stream creator and clone of NiPosData.
 */
#include "engine/animation/data/NiPosData.h"

NI_IMPLEMENT_SINGLE_KEY_DATA(NiPosData);
