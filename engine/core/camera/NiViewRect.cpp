/*
 * Formats a view rectangle as labelled text, allowing room for the fixed characters and four
 * floats.
 */
#include "engine/core/camera/NiViewRect.h"

#include "engine/core/math/NiMath.h"

char* NiViewRect::Describe(const char* pcLabel) const {
    return NiFormatText(pcLabel, sizeof(" = (L=,R=,T=,B=)") + 4 * NI_G_FLOAT_ROOM, "%s = (L=%g,R=%g,T=%g,B=%g)",
                        NiTextOrEmpty(pcLabel), m_fLeft, m_fRight, m_fTop, m_fBottom);
}
