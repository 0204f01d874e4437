#include "engine/core/camera/NiViewVolume.h"

#include "engine/core/math/NiMath.h"

char* NiViewVolume::Describe(const char* pcLabel) const {
    // The orthographic flag is a byte: three digits at most.
    constexpr std::size_t uiByteRoom = 3;
    return NiFormatText(pcLabel, sizeof(" = (N=,F=,L=,R=,T=,B=,O=)") + 6 * NI_G_FLOAT_ROOM + uiByteRoom,
                        "%s = (N=%g,F=%g,L=%g,R=%g,T=%g,B=%g,O=%u)", NiTextOrEmpty(pcLabel), m_fNear, m_fFar,
                        m_fLeft, m_fRight, m_fTop, m_fBottom, static_cast<unsigned int>(m_bOrtho));
}
