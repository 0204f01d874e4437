/*
 * Defines the type object of the Direct3D shader library, under NiShaderLibrary.
 */
#include "engine/render/shaders/NiD3DShaderLibrary.h"

NI_IMPLEMENT_TYPE(NiD3DShaderLibrary, NiShaderLibrary);
