#include "engine/core/shader/NiShaderRegistry.h"

#include "engine/core/shader/NiShader.h"

#include <cstdarg>
#include <cstdio>

constinit NiShaderRegistry* NiShaderRegistry::ms_pkRegistry = nullptr;

NiShaderRegistry::~NiShaderRegistry() {
    // A registry dying as the global one must not stay reachable; its own shaders are
    // its derived class's to clear (DestroyRegistry does it while the object is whole).
    if (ms_pkRegistry == this) {
        ms_pkRegistry = nullptr;
        return;
    }
    if (ms_pkRegistry) ms_pkRegistry->ClearRegisteredShaders();
    if (ms_pkRegistry) ms_pkRegistry->ReleaseAllLoadedShaders();
}

NiShader* NiShaderRegistry::RetrieveShader(const char*, std::uint32_t, bool) {
    return nullptr;
}

NiShader* NiShaderRegistry::FindRegisteredShader(const char*, std::uint32_t) {
    return nullptr;
}

bool NiShaderRegistry::ResolveGeometryShader(NiGeometry*, NiShader*) {
    return true;
}

bool NiShaderRegistry::AttachShaderByName(NiGeometry*, const char*, std::uint32_t) {
    return true;
}

bool NiShaderRegistry::ReleaseGeometryShader(NiGeometry*) {
    return true;
}

void NiShaderRegistry::AddRegisteredShader(NiShader*, std::uint32_t) {}

void NiShaderRegistry::DropRegisteredShader(const char*, std::uint32_t) {}

void NiShaderRegistry::ClearRegisteredShaders() {}

void NiShaderRegistry::AddLoadedShader(NiShader*) {}

NiShader* NiShaderRegistry::FindLoadedShader(const char*) {
    return nullptr;
}

void NiShaderRegistry::ReleaseLoadedShader(NiShader*) {}

void NiShaderRegistry::ReleaseAllLoadedShaders() {}

NiShader* NiShaderRegistry::FirstLoadedShader() {
    return nullptr;
}

NiShader* NiShaderRegistry::NextLoadedShader() {
    return nullptr;
}

void NiShaderRegistry::SetRegistry(NiShaderRegistry* pkRegistry) {
    if (pkRegistry == ms_pkRegistry) return;
    if (pkRegistry) pkRegistry->AddReference();
    NiShaderRegistry* pkOld = ms_pkRegistry;
    ms_pkRegistry = pkRegistry;
    if (pkOld) pkOld->DropReference();
}

void NiShaderRegistry::DestroyRegistry() {
    NiShaderRegistry* pkRegistry = ms_pkRegistry;
    if (!pkRegistry) return;
    pkRegistry->ClearRegisteredShaders();
    pkRegistry->ReleaseAllLoadedShaders();
    ms_pkRegistry = nullptr;
    pkRegistry->DropReference();
}

bool NiShaderRegistry::AttachShaderByNameGlobal(NiGeometry* pkGeometry, const char* pcName,
                                                std::uint32_t uiImplementation) {
    if (!ms_pkRegistry || !pkGeometry) return false;
    return ms_pkRegistry->AttachShaderByName(pkGeometry, pcName, uiImplementation);
}

bool NiShaderRegistry::ReleaseGeometryShaderGlobal(NiGeometry* pkGeometry) {
    if (!ms_pkRegistry || !pkGeometry) return false;
    return ms_pkRegistry->ReleaseGeometryShader(pkGeometry);
}

bool NiShaderRegistry::ClearRegisteredShadersGlobal() {
    if (!ms_pkRegistry) return false;
    ms_pkRegistry->ClearRegisteredShaders();
    return true;
}

int NiShaderRegistry::ReportError(std::uint32_t uiCode, bool bFlag, const char* pcFormat, ...) {
    if (!ms_pkRegistry || !ms_pkRegistry->m_pfnErrorCallback || !pcFormat) return 0;
    char acMessage[ERROR_TEXT_SIZE];
    va_list args;
    va_start(args, pcFormat);
    std::vsnprintf(acMessage, sizeof(acMessage), pcFormat, args);
    va_end(args);
    return ms_pkRegistry->m_pfnErrorCallback(acMessage, uiCode, bFlag);
}
