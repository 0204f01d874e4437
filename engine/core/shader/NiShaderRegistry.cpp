/*
 * Keeps one global registry and passes static calls on to its virtual operations, which do the
 * work in a derived class. SetRegistry and DestroyRegistry manage the counted reference behind the
 * global pointer. The other static functions test that pointer first and give false or 0 when it
 * is null. The base's own operations are empty, so a derived class overrides just what it
 * supports.
 */
#include "engine/core/shader/NiShaderRegistry.h"

#include "engine/core/shader/NiShader.h"

#include <cstdarg>
#include <cstdio>

// Constant-initialised, so it is already null before any static constructor runs and can be tested
// that early.
constinit NiShaderRegistry* NiShaderRegistry::ms_pkRegistry = nullptr;

NiShaderRegistry::~NiShaderRegistry() {
    // A registry dying as the global one must not stay reachable; its own shaders are
    // its derived class's to clear (DestroyRegistry does it while the object is whole).
    if (ms_pkRegistry == this) {
        // Virtual calls made here would reach only the empty versions below, because the derived
        // part is already destroyed.
        ms_pkRegistry = nullptr;
        return;
    }
    if (ms_pkRegistry) ms_pkRegistry->ClearCache();
    if (ms_pkRegistry) ms_pkRegistry->RemoveAllLibraries();
}

// The base knows no shader, library or directory: every operation answers as if nothing
// were known, and attaching or detaching leaves the geometry as it is.
NiShader* NiShaderRegistry::RetrieveShader(const char*, std::uint32_t, bool) { return nullptr; }
NiShader* NiShaderRegistry::FindCachedShader(const char*, std::uint32_t) { return nullptr; }
// True although nothing is bound; the global wrappers answer false when there is no registry or
// geometry to ask.
bool NiShaderRegistry::AttachShader(NiGeometry*, const NiPointer<NiShader>&) { return true; }
bool NiShaderRegistry::AttachShaderByName(NiGeometry*, const char*, std::uint32_t) { return true; }
bool NiShaderRegistry::DetachShader(NiGeometry*) { return true; }
void NiShaderRegistry::CacheShader(NiShader*, std::uint32_t) {}
void NiShaderRegistry::UncacheShader(const char*, std::uint32_t) {}
void NiShaderRegistry::ClearCache() {}
void NiShaderRegistry::AddLibrary(NiShaderLibrary*) {}
NiShaderLibrary* NiShaderRegistry::FindLibrary(const char*) { return nullptr; }
void NiShaderRegistry::RemoveLibrary(const char*) {}
void NiShaderRegistry::RemoveAllLibraries() {}
NiShaderLibrary* NiShaderRegistry::FirstLibrary() { return nullptr; }
NiShaderLibrary* NiShaderRegistry::NextLibrary() { return nullptr; }
std::uint32_t NiShaderRegistry::GetPixelShaderMinorVersion(std::uint32_t) const { return 0; }
std::uint32_t NiShaderRegistry::GetPixelShaderMajorVersion(std::uint32_t) const { return 0; }
std::uint32_t NiShaderRegistry::MakePixelShaderVersion(std::uint32_t, std::uint32_t) const { return 0; }
std::uint32_t NiShaderRegistry::GetVertexShaderMinorVersion(std::uint32_t) const { return 0; }
std::uint32_t NiShaderRegistry::GetVertexShaderMajorVersion(std::uint32_t) const { return 0; }
std::uint32_t NiShaderRegistry::MakeVertexShaderVersion(std::uint32_t, std::uint32_t) const { return 0; }
const char* NiShaderRegistry::GetRendererSuffix() const { return ""; }
const char* NiShaderRegistry::FirstProgramDirectory(DirectoryIterator&) { return nullptr; }
const char* NiShaderRegistry::NextProgramDirectory(DirectoryIterator&) { return nullptr; }
void NiShaderRegistry::AddProgramDirectory(const char*) {}
void NiShaderRegistry::RemoveProgramDirectory(const char*) {}
void NiShaderRegistry::RemoveAllProgramDirectories() {}

// The new registry is counted before the old one is released, and the pointer moves in between, so
// it never names a registry already let go. Setting the same registry again changes no count.
void NiShaderRegistry::SetRegistry(NiShaderRegistry* pkRegistry) {
    if (pkRegistry == ms_pkRegistry) return;
    if (pkRegistry) pkRegistry->AddReference();
    NiShaderRegistry* pkOld = ms_pkRegistry;
    ms_pkRegistry = pkRegistry;
    if (pkOld) pkOld->DropReference();
}

// The clearing calls come first because they need the derived overrides. The pointer is null
// before the reference drops, so a destructor run by that drop finds no global registry to clear.
// A registry still held elsewhere lives on, emptied.
void NiShaderRegistry::DestroyRegistry() {
    NiShaderRegistry* pkRegistry = ms_pkRegistry;
    if (!pkRegistry) return;
    pkRegistry->ClearCache();
    pkRegistry->RemoveAllLibraries();
    ms_pkRegistry = nullptr;
    pkRegistry->DropReference();
}

bool NiShaderRegistry::AttachShaderByNameGlobal(NiGeometry* pkGeometry, const char* pcName,
                                                std::uint32_t uiImplementation) {
    if (!ms_pkRegistry || !pkGeometry) return false;
    return ms_pkRegistry->AttachShaderByName(pkGeometry, pcName, uiImplementation);
}

bool NiShaderRegistry::DetachShaderGlobal(NiGeometry* pkGeometry) {
    if (!ms_pkRegistry || !pkGeometry) return false;
    return ms_pkRegistry->DetachShader(pkGeometry);
}

bool NiShaderRegistry::ClearCacheGlobal() {
    if (!ms_pkRegistry) return false;
    ms_pkRegistry->ClearCache();
    return true;
}

// Text too long for the buffer is cut: of 3000 characters the callback gets the first 2047 and a
// terminator. The buffer is on the stack, so a callback that keeps the message must copy it.
int NiShaderRegistry::ReportError(std::uint32_t uiCode, bool bFlag, const char* pcFormat, ...) {
    if (!ms_pkRegistry || !ms_pkRegistry->m_pfnErrorCallback || !pcFormat) return 0;
    char acMessage[ERROR_TEXT_SIZE];
    va_list args;
    va_start(args, pcFormat);
    std::vsnprintf(acMessage, sizeof(acMessage), pcFormat, args);
    va_end(args);
    return ms_pkRegistry->m_pfnErrorCallback(acMessage, uiCode, bFlag);
}
