/*
 * Registers the flag controllers' run-time type, with NiSingleInterpController as its base.
 */
#include "engine/animation/controllers/NiBoolInterpController.h"

NI_IMPLEMENT_TYPE(NiBoolInterpController, NiSingleInterpController);
