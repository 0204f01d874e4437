/*
 * Finds, makes, caches and attaches Direct3D shaders through a text key built from a name and an
 * implementation number. A request goes to the cache first, then to the filed libraries, and what
 * a library makes is cached, listed with the renderer and bound before it is handed back. Both
 * attach paths end in SetupShaderOnGeometry, where the geometry takes the shader. The cache stores
 * bare pointers while libraries and named entries are counted, so the tables are emptied
 * differently. Create must run before the static named-entry calls can succeed, and a renderer
 * must be set before RetrieveShader can return a shader.
 */
#include "engine/render/shaders/NiD3DShaderRegistry.h"

#include "engine/core/geometry/NiGeometry.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/shaders/NiD3DProgramLoader.h"
#include "platform/PlatformMessage.h"

#include <cstdio>
#include <string>
#include <vector>

// Constant initialisation gives both statics their values before any dynamic initialiser runs, so
// start-up code elsewhere can read them in any order.
constinit NiD3DShaderRegistry* NiD3DShaderRegistry::ms_pkRegistry = nullptr;
// Destroy does not reset the counter, so a registry made later carries on the numbering instead of
// giving out the same default names again.
constinit std::uint32_t NiD3DShaderRegistry::ms_uiDefaultNameCounter = 0;

namespace {

// The type object is checked before the static_cast, which would accept any NiShader unchecked.
// Null and a shader of another kind both give null, so callers need one test for the two cases.
NiD3DShaderInterface* AsD3DShader(NiShader* pkShader) {
    if (!pkShader || !pkShader->GetTypeObject()->IsKindOf(NiD3DShaderInterface::ms_kTypeObject)) return nullptr;
    return static_cast<NiD3DShaderInterface*>(pkShader);
}

const char* TextOrEmpty(const char* pcText) { return pcText ? pcText : ""; }

// NextEntry moves the position on before the visitor runs. The visitor must not add or remove
// entries of the same map, as the position already points at what comes next; ForgetShader and
// ValuesOf collect first for that reason. V has to be a pointer type, since the value starts as
// nullptr.
template <class V, class Visit>
void ForEachValue(const NiTStringPointerMap<V>& kMap, Visit&& visit) {
    for (auto kPos = kMap.FirstPosition(); kPos;) {
        const char* pcKey = nullptr;
        V value = nullptr;
        kMap.NextEntry(kPos, pcKey, value);
        visit(value);
    }
}

// A copy of the values, for dropping references after the entries (whose keys the values may
// own) have left the map.
template <class V>
std::vector<V> ValuesOf(const NiTStringPointerMap<V>& kMap) {
    std::vector<V> kValues;
    ForEachValue(kMap, [&](V value) { kValues.push_back(value); });
    return kValues;
}

// The first shader a filed library makes for the name and implementation.
NiD3DShaderInterface* ShaderFromLibraries(const NiTStringPointerMap<NiD3DShaderLibrary*>& kLibraries,
                                          NiDX9Renderer* pkRenderer, const char* pcName,
                                          std::uint32_t uiImplementation) {
    // Libraries are asked in the table's own order, not the order they were filed in. When two can
    // make the same shader, the one met first wins and the rest are not asked.
    for (auto kPos = kLibraries.FirstPosition(); kPos;) {
        const char* pcLibrary = nullptr;
        NiD3DShaderLibrary* pkLibrary = nullptr;
        kLibraries.NextEntry(kPos, pcLibrary, pkLibrary);
        if (NiD3DShaderInterface* pkShader = pkLibrary->GetShader(pkRenderer, pcName, uiImplementation)) {
            return pkShader;
        }
    }
    return nullptr;
}

// Shader version tokens: minor in the low byte, major in the next, the kind's tag above.
constexpr std::uint32_t kPixelShaderVersionTag = 0xFFFF0000u;
// The tags fill the upper 16 bits and leave the low 16 for the numbers: pixel version 2.1 becomes
// 0xFFFF0000 | 0x200 | 0x1 = 0xFFFF0201, and vertex version 3.0 becomes 0xFFFE0300.
constexpr std::uint32_t kVertexShaderVersionTag = 0xFFFE0000u;

constexpr std::uint32_t VersionMinor(std::uint32_t uiVersion) { return uiVersion & 0xFFu; }
// The mask drops the tag that the shift brings down: 0xFFFE0300 >> 8 is 0xFFFE03, and the low byte
// leaves 3. Pixel and vertex tokens can therefore share these helpers.
constexpr std::uint32_t VersionMajor(std::uint32_t uiVersion) { return (uiVersion >> 8) & 0xFFu; }
// Neither number is masked, so both must stay below 256; a minor of 0x100 would add to the major,
// and a larger major would run into the tag.
constexpr std::uint32_t MakeVersion(std::uint32_t uiTag, std::uint32_t uiMajor, std::uint32_t uiMinor) {
    return uiTag | (uiMajor << 8) | uiMinor;
}

}  // namespace

// The library table alone is made with false: its keys are the libraries' own name text, which
// ties an entry's life to its library. The other two tables are given keys from local buffers or
// callers, which need not outlive the call.
NiD3DShaderRegistry::NiD3DShaderRegistry()
    : m_kCache(CACHE_BUCKETS, true), m_kLibraries(TABLE_BUCKETS, false), m_kNamedEntries(TABLE_BUCKETS, true) {}

NiD3DShaderRegistry::~NiD3DShaderRegistry() {
    // No references are dropped here because the cache has none; its pointers are simply forgotten
    // before the libraries and named objects are let go.
    m_kCache.RemoveAll();
    RemoveAllLibraries();
    // Each entry still filed loses the one reference its release would drop.
    const std::vector<NiRefObject*> kEntries = ValuesOf(m_kNamedEntries);
    // The map is emptied before the first drop, so an object destroyed by the loop below is no
    // longer reachable through it.
    m_kNamedEntries.RemoveAll();
    for (NiRefObject* pkObject : kEntries) pkObject->DropReference();
    m_pkRenderer = nullptr;
}

// The number is printed as signed, so "Skin" with 2 gives "Skin2" and with DEFAULT_CHOICE
// (0xFFFFFFFF) gives "Skin-1". The buffer is an empty string after any failure, so a caller never
// sees a cut key.
bool NiD3DShaderRegistry::MakeKey(const char* pcName, std::uint32_t uiImplementation, char (&acKey)[KEY_SIZE]) {
    acKey[0] = '\0';
    if (!pcName) return false;
    const int iLength = std::snprintf(acKey, KEY_SIZE, "%s%d", pcName, static_cast<std::int32_t>(uiImplementation));
    // snprintf returns the length it wanted without the terminator: 259 just fits in the 260
    // bytes, while 260 means the text was cut. A negative result is an encoding error and is
    // tested first, before the cast to unsigned would turn it into a huge length.
    if (iLength < 0 || static_cast<std::uint32_t>(iLength) >= KEY_SIZE) {
        acKey[0] = '\0';
        return false;
    }
    return true;
}

// --- Shaders --------------------------------------------------------------------------------

NiD3DShaderInterface* NiD3DShaderRegistry::RetrieveShader(const char* pcName, std::uint32_t uiImplementation,
                                                          bool bReportMissing) {
    // This comes before the cache look-up, so without a renderer even a cached shader is not
    // returned; FindCachedShader has no such condition. The message goes to the debug output and
    // not through ReportError.
    if (!m_pkRenderer) {
        platform::DebugOutput("Attempting to RetrieveShader w/out a valid renderer!\n");
        return nullptr;
    }
    if (!pcName || !*pcName) {
        ReportError(1, false, "Attempting to RetrieveShader w/out a valid name!\n");
        return nullptr;
    }
    char acKey[KEY_SIZE];
    NiD3DShaderInterface* pkShader = nullptr;
    // A name too long for its key can be neither cached nor found.
    if (MakeKey(pcName, uiImplementation, acKey)) {
        // A hit returns at once, with no new listing or binding. SetupShaderOnGeometry binds again
        // before use, so attaching does not depend on it having happened here.
        if (m_kCache.GetAt(acKey, pkShader)) return pkShader;
        pkShader = ShaderFromLibraries(m_kLibraries, m_pkRenderer, pcName, uiImplementation);
        if (pkShader) {
            // The shader is filed under the implementation that was asked for, which may differ
            // from its own: a request for DEFAULT_CHOICE is cached with the "-1" ending even if
            // the library's shader reports 2.
            CacheShader(pkShader, uiImplementation);
            m_pkRenderer->AddToShaderList(pkShader);
            pkShader->BindRenderer(m_pkRenderer);
        }
    }
    if (!pkShader && bReportMissing) {
        ReportError(1, false, "Failed to find shader %s, Implementation %d\n", pcName,
                    static_cast<std::int32_t>(uiImplementation));
    }
    return pkShader;
}

// Looks in the cache alone: it asks no library, needs no renderer and reports nothing.
// AttachShader relies on this to inspect an entry without side effects.
NiD3DShaderInterface* NiD3DShaderRegistry::FindCachedShader(const char* pcName, std::uint32_t uiImplementation) {
    char acKey[KEY_SIZE];
    NiD3DShaderInterface* pkShader = nullptr;
    if (!MakeKey(pcName, uiImplementation, acKey)) return nullptr;
    m_kCache.GetAt(acKey, pkShader);
    return pkShader;
}

bool NiD3DShaderRegistry::AttachShader(NiGeometry* pkGeometry, const NiPointer<NiShader>& spShader) {
    NiD3DShaderInterface* pkShader = AsD3DShader(spShader);
    if (!pkGeometry || !pkShader) return false;
    if (!pkShader->GetName()) {
        char acName[DEFAULT_NAME_SIZE];
        // The first unnamed shader becomes "NiD3DShader0". Eleven letters, at most ten digits and
        // the terminator make 22 bytes, well inside the 32. The name stays on the shader even if
        // the attach fails later, because the key needs one from here on.
        std::snprintf(acName, sizeof(acName), "NiD3DShader%u", ms_uiDefaultNameCounter++);
        pkShader->SetName(acName);
    }
    // A name too long for its key is refused before anything changes.
    char acKey[KEY_SIZE];
    if (!MakeKey(pkShader->GetName(), pkShader->GetImplementation(), acKey)) return false;

    // A default-choice shader "Skin" with implementation 2 is looked up as "Skin2" but stored as
    // "Skin-1", where a request for DEFAULT_CHOICE will find it.
    const std::uint32_t uiCacheAs = pkShader->IsDefaultChoice() ? DEFAULT_CHOICE : pkShader->GetImplementation();
    bool bCached = false;
    // The entry caching replaces: a default-choice shader is looked for under its own
    // implementation but cached under -1, which may hold it already, or another shader.
    NiD3DShaderInterface* pkReplaced = nullptr;
    // Missing shaders are not reported here, since not being cached yet is the normal case for a
    // first attach. Finding this same object means it is already filed and goes straight to
    // set-up; finding another one refuses the attach, which includes one that a library makes
    // during this very call.
    if (NiD3DShaderInterface* pkFound = RetrieveShader(pkShader->GetName(), pkShader->GetImplementation(), false)) {
        if (pkFound != pkShader) return false;
    } else {
        // The key is built again because the number may have changed, and the new text can be
        // longer: a 258-character name fits with "2" (259) but not with "-1" (260). The rollback
        // below also reuses this buffer.
        if (!MakeKey(pkShader->GetName(), uiCacheAs, acKey)) return false;
        if (m_pkRenderer) m_pkRenderer->AddToShaderList(pkShader);
        // The old entry has to be read before CacheShader overwrites it, or a failed set-up would
        // have nothing to put back.
        pkReplaced = FindCachedShader(pkShader->GetName(), uiCacheAs);
        CacheShader(pkShader, uiCacheAs);
        bCached = true;
    }
    if (SetupShaderOnGeometry(pkGeometry, pkShader)) return true;
    // A failed attach leaves the cache as it found it: the entry it replaced goes back under
    // the same key, which another name may have made too ("Glass-" and 1 as "Glass" and -1).
    if (bCached && FindCachedShader(pkShader->GetName(), uiCacheAs) == pkShader) {
        if (pkReplaced) {
            m_kCache.SetAt(acKey, pkReplaced);
        } else {
            UncacheShader(pkShader->GetName(), uiCacheAs);
        }
    }
    return false;
}

bool NiD3DShaderRegistry::AttachShaderByName(NiGeometry* pkGeometry, const char* pcName,
                                             std::uint32_t uiImplementation) {
    if (!pkGeometry) return false;
    NiD3DShaderInterface* pkShader = RetrieveShader(pcName, uiImplementation, true);
    if (!pkShader) {
        // RetrieveShader has already reported a missing shader with code 1, so the callback hears
        // of it twice, the second time with code 0x100. TextOrEmpty matters because a null name
        // also ends here, and "%s" must not be given null.
        ReportError(0x100, false, "Cannot find shader %s, Implementation %d\n", TextOrEmpty(pcName),
                    static_cast<std::int32_t>(uiImplementation));
        return false;
    }
    // The mark is set before set-up and stays if that fails. From then on AttachShader would cache
    // this shader under DEFAULT_CHOICE.
    if (uiImplementation == DEFAULT_CHOICE) pkShader->SetDefaultChoice(true);
    return SetupShaderOnGeometry(pkGeometry, pkShader);
}

bool NiD3DShaderRegistry::SetupShaderOnGeometry(NiGeometry* pkGeometry, NiD3DShaderInterface* pkShader) {
    if (!pkGeometry || !pkShader) return false;
    // The local reference keeps the shader alive through binding, attaching and the change of the
    // geometry's shader, even when the caller passed a pointer that nobody else holds.
    const NiPointer<NiD3DShaderInterface> spHold = pkShader;
    if (!pkShader->BindRenderer(m_pkRenderer)) {
        ReportError(1, false, "Initialize on %s failed\n", TextOrEmpty(pkShader->GetName()));
        return false;
    }
    if (!pkShader->AttachToGeometry(pkGeometry)) {
        ReportError(1, false, "SetupGeometry on %s failed\n", TextOrEmpty(pkShader->GetName()));
        return false;
    }
    // This comes last, after both steps that can fail, so a failure leaves the geometry with the
    // shader it had.
    pkGeometry->SetShader(pkShader);
    return true;
}

bool NiD3DShaderRegistry::DetachShader(NiGeometry* pkGeometry) {
    if (!pkGeometry) return false;
    pkGeometry->SetShader(nullptr);
    return true;
}

// Does nothing for a shader of another kind, without a name or with a name too long for a key. The
// name comes from the shader at this moment, so renaming it later does not move the entry.
void NiD3DShaderRegistry::CacheShader(NiShader* pkShader, std::uint32_t uiImplementation) {
    NiD3DShaderInterface* pkD3DShader = AsD3DShader(pkShader);
    char acKey[KEY_SIZE];
    if (!pkD3DShader || !MakeKey(pkD3DShader->GetName(), uiImplementation, acKey)) return;
    m_kCache.SetAt(acKey, pkD3DShader);
}

void NiD3DShaderRegistry::UncacheShader(const char* pcName, std::uint32_t uiImplementation) {
    char acKey[KEY_SIZE];
    if (MakeKey(pcName, uiImplementation, acKey)) m_kCache.RemoveAt(acKey);
}

void NiD3DShaderRegistry::ClearCache() { m_kCache.RemoveAll(); }

void NiD3DShaderRegistry::ForgetShader(const NiD3DShaderInterface* pkShader) {
    if (!pkShader) return;
    // Keys are gathered first because removing entries would upset the walk. They are copied as
    // strings, since the text handed out by NextEntry belongs to the map's entry and may go with
    // it.
    std::vector<std::string> kKeys;
    for (auto kPos = m_kCache.FirstPosition(); kPos;) {
        const char* pcKey = nullptr;
        NiD3DShaderInterface* pkCached = nullptr;
        m_kCache.NextEntry(kPos, pcKey, pkCached);
        if (pkCached == pkShader) kKeys.emplace_back(pcKey);
    }
    for (const std::string& kKey : kKeys) m_kCache.RemoveAt(kKey.c_str());
}

// --- Libraries ------------------------------------------------------------------------------

void NiD3DShaderRegistry::AddLibrary(NiShaderLibrary* pkLibrary) {
    if (!pkLibrary || !pkLibrary->IsKindOf(NiD3DShaderLibrary::ms_kTypeObject)) return;
    auto* pkD3DLibrary = static_cast<NiD3DShaderLibrary*>(pkLibrary);
    NiD3DShaderLibrary* pkOld = nullptr;
    if (m_kLibraries.GetAt(pkD3DLibrary->GetName(), pkOld)) {
        // Filing the same library twice changes nothing, so it keeps one table reference rather
        // than gaining a second that no removal would drop.
        if (pkOld == pkD3DLibrary) return;
        // The entry's key is the old library's name text, which goes with it.
        m_kLibraries.RemoveAt(pkD3DLibrary->GetName());
        // A saved position may point at the entry just removed. Null ends the iteration, and
        // NextLibrary then returns null until FirstLibrary is called again.
        m_kLibraryPosition = nullptr;
        pkOld->DropReference();
    }
    pkD3DLibrary->AddReference();
    m_kLibraries.SetAt(pkD3DLibrary->GetName(), pkD3DLibrary);
}

NiD3DShaderLibrary* NiD3DShaderRegistry::FindLibrary(const char* pcName) {
    NiD3DShaderLibrary* pkLibrary = nullptr;
    if (pcName) m_kLibraries.GetAt(pcName, pkLibrary);
    return pkLibrary;
}

void NiD3DShaderRegistry::RemoveLibrary(const char* pcName) {
    // Holding the library here keeps its name text valid while RemoveAt compares and unlinks the
    // key.
    const NiPointer<NiD3DShaderLibrary> spLibrary = FindLibrary(pcName);
    // The table's reference and this look-up's: nobody else holds it.
    if (!spLibrary || spLibrary->GetReferenceCount() != 2) return;
    m_kLibraries.RemoveAt(spLibrary->GetName());
    m_kLibraryPosition = nullptr;
    // This drops the table's reference, taking the count from 2 to 1; spLibrary drops the last one
    // when it leaves scope, after the table has finished with the name.
    spLibrary->DropReference();
}

void NiD3DShaderRegistry::RemoveAllLibraries() {
    const std::vector<NiD3DShaderLibrary*> kLibraries = ValuesOf(m_kLibraries);
    // Every entry leaves while its key, the library's name, is still alive.
    m_kLibraries.RemoveAll();
    m_kLibraryPosition = nullptr;
    for (NiD3DShaderLibrary* pkLibrary : kLibraries) pkLibrary->DropReference();
}

NiD3DShaderLibrary* NiD3DShaderRegistry::FirstLibrary() {
    m_kLibraryPosition = m_kLibraries.FirstPosition();
    return NextLibrary();
}

// NextEntry also moves the member position, which becomes null after the last library. Nested
// walks would disturb each other, as there is a single position for the whole registry.
NiD3DShaderLibrary* NiD3DShaderRegistry::NextLibrary() {
    if (!m_kLibraryPosition) return nullptr;
    const char* pcName = nullptr;
    NiD3DShaderLibrary* pkLibrary = nullptr;
    m_kLibraries.NextEntry(m_kLibraryPosition, pcName, pkLibrary);
    return pkLibrary;
}

// --- Versions, suffix and program directories -----------------------------------------------

std::uint32_t NiD3DShaderRegistry::GetPixelShaderMinorVersion(std::uint32_t uiVersion) const {
    return VersionMinor(uiVersion);
}

std::uint32_t NiD3DShaderRegistry::GetPixelShaderMajorVersion(std::uint32_t uiVersion) const {
    return VersionMajor(uiVersion);
}

std::uint32_t NiD3DShaderRegistry::MakePixelShaderVersion(std::uint32_t uiMajor, std::uint32_t uiMinor) const {
    return MakeVersion(kPixelShaderVersionTag, uiMajor, uiMinor);
}

std::uint32_t NiD3DShaderRegistry::GetVertexShaderMinorVersion(std::uint32_t uiVersion) const {
    return VersionMinor(uiVersion);
}

std::uint32_t NiD3DShaderRegistry::GetVertexShaderMajorVersion(std::uint32_t uiVersion) const {
    return VersionMajor(uiVersion);
}

std::uint32_t NiD3DShaderRegistry::MakeVertexShaderVersion(std::uint32_t uiMajor, std::uint32_t uiMinor) const {
    return MakeVersion(kVertexShaderVersionTag, uiMajor, uiMinor);
}

const char* NiD3DShaderRegistry::GetRendererSuffix() const { return "DX9"; }

namespace {

// The loader's directory at a place of its list, or null past the end.
const char* ProgramDirectoryAt(const NiD3DProgramLoader& kLoader, std::uintptr_t uiPlace) {
    NiD3DProgramLoader::DirectoryIterator kIterator;
    const char* pcPath = kLoader.FirstProgramDirectory(kIterator);
    // The walk starts from the front for each call, so place 2 takes two steps. Nothing from the
    // loader is kept between calls, at the price of repeated steps over long lists.
    for (std::uintptr_t i = 0; pcPath && i < uiPlace; ++i) pcPath = kLoader.NextProgramDirectory(kIterator);
    return pcPath;
}

}  // namespace

// The caller's iterator holds the place of the next directory (plus one, so that none is
// null); the loader's own positions stay inside the loader.
const char* NiD3DShaderRegistry::FirstProgramDirectory(DirectoryIterator& rkIterator) {
    rkIterator = reinterpret_cast<DirectoryIterator>(std::uintptr_t{1});
    return NextProgramDirectory(rkIterator);
}

// With two directories the iterator goes 1, 2, 3: the first call reads place 0 and stores 2, the
// second reads place 1 and stores 3, and the third finds nothing and stores null. Null then stays
// null, so calls past the end are harmless. The value is a number in a pointer's type and must not
// be dereferenced.
const char* NiD3DShaderRegistry::NextProgramDirectory(DirectoryIterator& rkIterator) {
    const NiD3DProgramLoader* pkLoader = NiD3DProgramLoader::Get();
    const auto uiNext = reinterpret_cast<std::uintptr_t>(rkIterator);
    const char* pcPath = pkLoader && uiNext ? ProgramDirectoryAt(*pkLoader, uiNext - 1) : nullptr;
    rkIterator = pcPath ? reinterpret_cast<DirectoryIterator>(uiNext + 1) : nullptr;
    return pcPath;
}

void NiD3DShaderRegistry::AddProgramDirectory(const char* pcPath) {
    if (NiD3DProgramLoader* pkLoader = NiD3DProgramLoader::Get()) pkLoader->AddProgramDirectory(pcPath);
}

void NiD3DShaderRegistry::RemoveProgramDirectory(const char* pcPath) {
    if (NiD3DProgramLoader* pkLoader = NiD3DProgramLoader::Get()) pkLoader->RemoveProgramDirectory(pcPath);
}

void NiD3DShaderRegistry::RemoveAllProgramDirectories() {
    if (NiD3DProgramLoader* pkLoader = NiD3DProgramLoader::Get()) pkLoader->RemoveAllProgramDirectories();
}

// --- Renderer -------------------------------------------------------------------------------

void NiD3DShaderRegistry::SetRenderer(NiDX9Renderer* pkRenderer) {
    if (pkRenderer == m_pkRenderer) return;
    m_pkRenderer = pkRenderer;
    // The member is already changed when the libraries are told, so a library that asks the
    // registry for its renderer sees the new one. Setting the same renderer again does not reach
    // them.
    ForEachValue(m_kLibraries, [&](NiD3DShaderLibrary* pkLibrary) { pkLibrary->SetRenderer(pkRenderer); });
}

void NiD3DShaderRegistry::ReleaseShaders() {
    if (m_pkRenderer) m_pkRenderer->ReleaseAllShaders();
}

void NiD3DShaderRegistry::RestoreShaders() {
    if (!m_pkRenderer) return;
    ForEachValue(m_kCache, [&](NiD3DShaderInterface* pkShader) {
        if (pkShader->IsReady()) return;
        // Binding comes first so that the device objects are restored against the current
        // renderer. Ready shaders have already left the visitor and are neither rebound nor listed
        // again.
        pkShader->BindRenderer(m_pkRenderer);
        pkShader->RestoreDeviceObjects();
        m_pkRenderer->AddToShaderList(pkShader);
    });
}

// --- The one registry -----------------------------------------------------------------------

void NiD3DShaderRegistry::Create() {
    if (ms_pkRegistry) return;
    ms_pkRegistry = new NiD3DShaderRegistry();
    // This reference belongs to ms_pkRegistry and is the one Destroy drops at its end.
    ms_pkRegistry->AddReference();
    // Reports keep going where the application sent them.
    if (NiShaderRegistry* pkPrevious = GetRegistry()) ms_pkRegistry->SetErrorCallback(pkPrevious->GetErrorCallback());
    SetRegistry(ms_pkRegistry);
}

void NiD3DShaderRegistry::Destroy() {
    NiD3DShaderRegistry* pkRegistry = ms_pkRegistry;
    if (!pkRegistry) return;
    // The reference of ms_pkRegistry is still held here, so the registry survives until the final
    // drop. A different global registry is left in place.
    if (GetRegistry() == pkRegistry) DestroyRegistry();
    // Cleared before the drop, so that code run by the destructor gets null from Get() and not a
    // registry that is half destroyed.
    ms_pkRegistry = nullptr;
    pkRegistry->DropReference();
}

bool NiD3DShaderRegistry::SetNamedEntry(const char* pcName, NiRefObject* pkObject) {
    if (!ms_pkRegistry || !pcName || !pkObject) return false;
    NiRefObject* pkOld = nullptr;
    // Filing the same object under its name again succeeds without taking another reference.
    if (ms_pkRegistry->m_kNamedEntries.GetAt(pcName, pkOld) && pkOld == pkObject) return true;
    // The new object is counted and filed before the old one is let go, since dropping the old one
    // may destroy it and whatever it alone kept alive.
    pkObject->AddReference();
    ms_pkRegistry->m_kNamedEntries.SetAt(pcName, pkObject);
    if (pkOld) pkOld->DropReference();
    return true;
}

bool NiD3DShaderRegistry::ReleaseNamedEntry(const char* pcName) {
    return ms_pkRegistry && ms_pkRegistry->ReleaseEntry(pcName);
}

bool NiD3DShaderRegistry::ReleaseEntry(const char* pcName) {
    NiRefObject* pkObject = nullptr;
    if (!pcName || !m_kNamedEntries.GetAt(pcName, pkObject)) return false;
    // The count is read before the drop, because afterwards the object may no longer exist. At 1
    // the entry leaves first, so the map never points at a destroyed object.
    if (pkObject->GetReferenceCount() == 1) m_kNamedEntries.RemoveAt(pcName);
    pkObject->DropReference();
    return true;
}
