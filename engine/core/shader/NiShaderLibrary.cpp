/*
 * Gives each library its own copy of its name, terminator included, and frees that copy when the
 * library dies.
 */
#include "engine/core/shader/NiShaderLibrary.h"

#include <cstring>

NI_IMPLEMENT_ROOT_TYPE(NiShaderLibrary);

NiShaderLibrary::NiShaderLibrary(const char* pcName) {
    const char* pcText = pcName ? pcName : "";
    const std::size_t uiLength = std::strlen(pcText);
    m_pcName = new char[uiLength + 1];
    std::memcpy(m_pcName, pcText, uiLength + 1);
}

NiShaderLibrary::~NiShaderLibrary() {
    delete[] m_pcName;
}
