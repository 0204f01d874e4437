/*
 * Defines the type record of the float controllers, naming NiSingleInterpController as parent and
 * not the template they derive from.
 */
#include "engine/animation/controllers/NiFloatInterpController.h"

NI_IMPLEMENT_TYPE(NiFloatInterpController, NiSingleInterpController);
