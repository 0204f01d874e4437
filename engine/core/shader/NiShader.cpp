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
    delete[] m_pcName;
    m_pcName = nullptr;
    if (!pcName || !*pcName) return;
    const std::size_t uiLength = std::strlen(pcName);
    m_pcName = new char[uiLength + 1];
    std::memcpy(m_pcName, pcName, uiLength + 1);
}
