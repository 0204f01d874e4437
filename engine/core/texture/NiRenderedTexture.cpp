#include "engine/core/texture/NiRenderedTexture.h"

NI_IMPLEMENT_TYPE(NiRenderedTexture, NiTexture);
