#include "engine/core/shader/NiShader.h"

#include <cstring>

NI_IMPLEMENT_ROOT_TYPE(NiShader);

NiShader::~NiShader() {
    delete[] m_pcName;
}

bool NiShader::CanDraw(NiGeometry*) const {
    return true;
}

void NiShader::SetName(const char* pcName) {
    // Copied before the old name goes: the new one may be that name.
    char* pcCopy = nullptr;
    if (pcName && *pcName) {
        const std::size_t uiLength = std::strlen(pcName);
        pcCopy = new char[uiLength + 1];
        std::memcpy(pcCopy, pcName, uiLength + 1);
    }
    delete[] m_pcName;
    m_pcName = pcCopy;
}
