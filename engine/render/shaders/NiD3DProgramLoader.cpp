/*
 * Locates shader program files, finds the creator registered for an extension, and restores lost
 * device shaders through the creator that made each program. A single reference-counted loader
 * holds the search directories and the program tables by name, and registers itself with
 * NiD3DProgram as the handler for restore and forget requests. The creator table is separate
 * static state, so it can be filled before a loader exists and outlives Destroy. It stores plain
 * pointers, so a creator must be unregistered before it is deleted.
 */
#include "engine/render/shaders/NiD3DProgramLoader.h"

#include "engine/core/shader/NiShaderRegistry.h"
#include "engine/core/system/NiSystem.h"
#include "engine/render/shaders/NiD3DPixelProgram.h"
#include "engine/render/shaders/NiD3DProgramCreator.h"
#include "engine/render/shaders/NiD3DVertexProgram.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace {

constexpr std::size_t kDirectorySize = 260;
constexpr std::size_t kExtensionSize = 256;

// Holds one reference, taken in Create and dropped in Destroy.
NiD3DProgramLoader* s_pkLoader = nullptr;
std::unique_ptr<std::unordered_map<std::string, NiD3DProgramCreator*>> s_upCreators;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The folder as the list keeps it, or false when it does not fit its 260 characters.
bool Normalised(const char* pcPath, std::string& rkOut) {
    // The longest folder accepted is 259 characters, leaving one of the 260 for the terminator.
    // Slashes become backslashes so that "fx/water" and "fx\water" compare equal in the list.
    if (!pcPath || !*pcPath) return false;
    rkOut = pcPath;
    if (rkOut.size() >= kDirectorySize) return false;
    std::replace(rkOut.begin(), rkOut.end(), '/', '\\');
    return true;
}

// The file name and extension of a path (the drive and folders are dropped).
std::string_view FileNameAndExtension(const char* pcName) {
    std::string_view kName(pcName);
    // The colon counts as a separator for drive-relative names: both "C:water.vsh" and
    // "C:\fx\water.vsh" give "water.vsh".
    const std::size_t uiSlash = kName.find_last_of("/\\:");
    return uiSlash == std::string_view::npos ? kName : kName.substr(uiSlash + 1);
}

// Changes ASCII letters only, so keys do not depend on the locale.
std::string Lowered(std::string kText) {
    for (char& c : kText) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return kText;
}

// The folder, a '\' unless it ends in a separator, and the file, into the buffer; false when
// the whole path does not fit (a cut path could name another file).
bool JoinInto(char* pcPath, std::uint32_t uiSize, const std::string& kDirectory, const std::string& kFile) {
    // The folder must not be empty, because back() on an empty string is undefined;
    // FindProgramFile skips such entries first.
    const char* pcJoin = IsSeparator(kDirectory.back()) ? "%s%s" : "%s\\%s";
    const int iLength = std::snprintf(pcPath, uiSize, pcJoin, kDirectory.c_str(), kFile.c_str());
    // snprintf returns the length the whole path needs, without its terminator. With a 260-byte
    // buffer 259 fits, while 260 means the path was cut.
    return iLength >= 0 && static_cast<std::uint32_t>(iLength) < uiSize;
}

}  // namespace

NiD3DProgramLoader* NiD3DProgramLoader::Create() {
    if (!s_pkLoader) {
        s_pkLoader = new NiD3DProgramLoader();
        s_pkLoader->AddReference();
        NiD3DProgram::SetLoader(s_pkLoader);
    }
    return s_pkLoader;
}

NiD3DProgramLoader* NiD3DProgramLoader::Get() { return s_pkLoader; }

void NiD3DProgramLoader::Destroy() {
    NiD3DProgramLoader* pkLoader = s_pkLoader;
    if (!pkLoader) return;
    // The global pointers are cleared before the reference is dropped, because the loader may live
    // on if others hold references, and it must no longer be found through Get or used for
    // restoring.
    s_pkLoader = nullptr;
    if (NiD3DProgram::GetLoader() == pkLoader) NiD3DProgram::SetLoader(nullptr);
    pkLoader->DropReference();
}

// Covers a loader whose last reference goes without Destroy, so that neither global pointer is
// left dangling.
NiD3DProgramLoader::~NiD3DProgramLoader() {
    if (s_pkLoader == this) s_pkLoader = nullptr;
    if (NiD3DProgram::GetLoader() == this) NiD3DProgram::SetLoader(nullptr);
}

// Tries the name as given, then only its file part in each directory: "fx/water.vsh" with the
// directory "C:\data" tries "fx/water.vsh", then "C:\data\water.vsh". A name that exists as given
// needs no loader.
bool NiD3DProgramLoader::FindProgramFile(const char* pcName, char* pcPath, std::uint32_t uiSize) {
    if (!pcName || !pcPath || uiSize == 0) return false;
    // The name may be read from the path's own buffer, which every try writes over.
    const std::string kName(pcName);
    pcName = kName.c_str();
    if (NiFileExists(pcName, NI_FILE_READ)) {
        const int iLength = std::snprintf(pcPath, uiSize, "%s", pcName);
        return iLength >= 0 && static_cast<std::uint32_t>(iLength) < uiSize;
    }
    if (!s_pkLoader) {
        NiShaderRegistry::ReportError(1, false, "No valid shader program factory\n");
        return false;
    }
    const std::string kFile(FileNameAndExtension(pcName));
    for (const std::string& kDirectory : s_pkLoader->m_kDirectories) {
        if (kDirectory.empty()) {
            NiShaderRegistry::ReportError(1, false, "Invalid or no shader program directory\n");
            continue;
        }
        if (JoinInto(pcPath, uiSize, kDirectory, kFile) && NiFileExists(pcPath, NI_FILE_READ)) return true;
        // Each miss is reported, even when a later directory has the file.
        NiShaderRegistry::ReportError(1, true, "Shader program file not found %s in directory %s\n", pcName,
                                      kDirectory.c_str());
    }
    // Erases the last path tried, so a failed search does not leave a plausible but wrong path in
    // the buffer.
    pcPath[0] = '\0';
    return false;
}

void NiD3DProgramLoader::AddProgramDirectory(const char* pcPath) {
    std::string kDirectory;
    if (!Normalised(pcPath, kDirectory)) return;
    for (const std::string& kListed : m_kDirectories) {
        // A folder already listed, compared without regard to case, keeps its place in the search
        // order.
        if (NiStricmp(kListed.c_str(), kDirectory.c_str()) == 0) return;
    }
    // New folders go to the front, so the one added last is searched first: adding A and then B
    // searches B, then A.
    m_kDirectories.push_front(std::move(kDirectory));
}

void NiD3DProgramLoader::RemoveProgramDirectory(const char* pcPath) {
    std::string kDirectory;
    if (!Normalised(pcPath, kDirectory)) return;
    // Erasing one match is enough, since AddProgramDirectory refuses duplicates.
    const auto kFound = std::find_if(m_kDirectories.begin(), m_kDirectories.end(), [&](const std::string& kListed) {
        return NiStricmp(kListed.c_str(), kDirectory.c_str()) == 0;
    });
    if (kFound != m_kDirectories.end()) m_kDirectories.erase(kFound);
}

void NiD3DProgramLoader::RemoveAllProgramDirectories() { m_kDirectories.clear(); }

const char* NiD3DProgramLoader::FirstProgramDirectory(DirectoryIterator& rkIterator) const {
    rkIterator = m_kDirectories.begin();
    return NextProgramDirectory(rkIterator);
}

// Returns the current folder and steps past it, so an empty list gives null from the first call.
// The text belongs to the list entry and is valid only while that entry stays; changing the list
// during a walk can invalidate the iterator.
const char* NiD3DProgramLoader::NextProgramDirectory(DirectoryIterator& rkIterator) const {
    if (rkIterator == m_kDirectories.end()) return nullptr;
    const char* pcDirectory = rkIterator->c_str();
    ++rkIterator;
    return pcDirectory;
}

bool NiD3DProgramLoader::RestoreVertexProgram(NiD3DVertexProgram* pkProgram) {
    if (!pkProgram) return false;
    // A program that still has its shader counts as restored, so repeated requests cost no device
    // call. Without a creator there is nothing to remake it with, and the result is false.
    if (pkProgram->GetShaderHandle()) return true;
    NiD3DProgramCreator* pkCreator = pkProgram->GetCreator();
    return pkCreator && pkCreator->RecreateVertexShader(pkProgram);
}

bool NiD3DProgramLoader::RestorePixelProgram(NiD3DPixelProgram* pkProgram) {
    if (!pkProgram) return false;
    if (pkProgram->GetShaderHandle()) return true;
    NiD3DProgramCreator* pkCreator = pkProgram->GetCreator();
    return pkCreator && pkCreator->RecreatePixelShader(pkProgram);
}

void NiD3DProgramLoader::ForgetVertexProgram(NiD3DVertexProgram* pkProgram) {
    // The table is keyed by name, and a null name cannot serve as a key.
    if (!pkProgram || !pkProgram->GetName()) return;
    m_kVertexPrograms.erase(pkProgram->GetName());
}

void NiD3DProgramLoader::ForgetPixelProgram(NiD3DPixelProgram* pkProgram) {
    if (!pkProgram || !pkProgram->GetName()) return;
    m_kPixelPrograms.erase(pkProgram->GetName());
}

bool NiD3DProgramLoader::RegisterCreator(const char* pcExtension, NiD3DProgramCreator* pkCreator) {
    // Extensions are given without the dot: "vsh" is accepted, ".vsh" refused. Case is ignored,
    // and registering an extension again replaces its creator.
    if (!pcExtension || std::string_view(pcExtension).find('.') != std::string_view::npos) return false;
    std::string kKey(pcExtension);
    // Cut to the 255 characters of its buffer, it would be filed under another extension.
    if (kKey.size() >= kExtensionSize) return false;
    CreateCreatorTable();
    (*s_upCreators)[Lowered(std::move(kKey))] = pkCreator;
    return true;
}

void NiD3DProgramLoader::UnregisterCreator(NiD3DProgramCreator* pkCreator) {
    if (!s_upCreators) return;
    // Removes each extension filed for this creator, as one creator may serve several.
    std::erase_if(*s_upCreators, [pkCreator](const auto& rkEntry) { return rkEntry.second == pkCreator; });
}

// The result is null alike for no table, a null extension or an unknown one.
NiD3DProgramCreator* NiD3DProgramLoader::FindCreator(const char* pcExtension) {
    if (!s_upCreators || !pcExtension) return nullptr;
    const auto kFound = s_upCreators->find(Lowered(pcExtension));
    return kFound == s_upCreators->end() ? nullptr : kFound->second;
}

void NiD3DProgramLoader::CreateCreatorTable() {
    if (!s_upCreators) s_upCreators = std::make_unique<std::unordered_map<std::string, NiD3DProgramCreator*>>();
}

// Drops the entries but deletes no creator; a later RegisterCreator builds a new table.
void NiD3DProgramLoader::DestroyCreatorTable() { s_upCreators.reset(); }

bool NiD3DProgramLoader::HasCreatorTable() { return s_upCreators != nullptr; }
