/*
 * Defines the type record declared in the abstract palette class, naming NiObject as parent.
 */
#include "engine/core/scene/NiAVObjectPalette.h"

NI_IMPLEMENT_TYPE(NiAVObjectPalette, NiObject);
