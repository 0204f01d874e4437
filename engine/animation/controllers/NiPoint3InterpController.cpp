#include "engine/animation/controllers/NiPoint3InterpController.h"

NI_IMPLEMENT_TYPE(NiPoint3InterpController, NiSingleInterpController);
