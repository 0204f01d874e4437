/*
 * Defines the runtime type, stream creator and clone of NiRotData.
 */
#include "engine/animation/data/NiRotData.h"

NI_IMPLEMENT_SINGLE_KEY_DATA(NiRotData);
