#include "engine/core/texture/NiRenderedCubeMap.h"

NI_IMPLEMENT_TYPE(NiRenderedCubeMap, NiRenderedTexture);
