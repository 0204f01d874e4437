#include "shell/assets/BrAssetManager.h"

#include "core/containers/BrStringKey.h"
#include "core/debug/BrDebugLines.h"
#include "core/documents/BrDocumentReader.h"
#include "core/events/BrClock.h"
#include "core/events/BrEventSources.h"
#include "core/memory/BrAlloc.h"
#include "core/pack/BrPackArchive.h"
#include "core/text/BrString.h"
#include "core/values/BrAttribute.h"
#include "core/values/BrVariant.h"
#include "engine/animation/sequences/NiControllerSequence.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/system/NiFileObject.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "platform/PlatformFileSystem.h"
#include "platform/PlatformMessage.h"
#include "shell/assets/BrAnimation.h"
#include "shell/assets/BrAnimationResource.h"
#include "shell/assets/BrModelInstance.h"
#include "shell/assets/BrModelLoadedSource.h"
#include "shell/assets/BrModelResource.h"
#include "shell/assets/BrModelTextureCatalog.h"
#include "shell/assets/BrPackedFile.h"
#include "shell/assets/BrTextureEntry.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

BrAssetManager* BrAssetManager::ms_pkInstance = nullptr;
// The open packs belong to the class and not to one manager: the destructor leaves them open, and
// CloseAssetPacks closes all three.
BrPackArchive* BrAssetManager::ms_pkModelPack = nullptr;
BrPackArchive* BrAssetManager::ms_pkTexturePack = nullptr;
BrPackArchive* BrAssetManager::ms_pkAnimationPack = nullptr;
bool BrAssetManager::ms_bTextureReduction = false;
std::uint32_t BrAssetManager::ms_uiTextureReductionLevels = 0;
bool BrAssetManager::ms_bReducedModelDetail = false;

namespace {

// Managers, packs and event sources.
constexpr std::uint32_t kObjectCategory = 1;
constexpr std::uint32_t kObjectSub = 3;

// Names of the fallback objects, which are kept outside the caches. Asking for one of these names
// by text still goes through the normal cache and file search.
constexpr char kFallbackModelName[] = "MissingModel";
constexpr char kFallbackTextureName[] = "MissingTexture";
constexpr char kFallbackAnimationName[] = "MissingAnimation";

// An instance asked for with reduce skips this many mip levels, whatever the configured levels.
constexpr std::uint32_t kInstanceReducedMipLevels = 1;

// The debug page: one column of names per cache under a heading row, each heading followed
// by its count.
constexpr std::uint32_t kDebugHeadingRow = 3;
constexpr std::uint32_t kDebugNameIndent = 2;
constexpr std::uint32_t kDebugModelColumn = 0;
constexpr std::uint32_t kDebugTextureColumn = 35;
constexpr std::uint32_t kDebugAnimationColumn = 70;
// Right after "Loaded models", "Loaded textures" and "Loaded animations".
constexpr std::uint32_t kDebugModelCountColumn = kDebugModelColumn + 13;
// The texture count starts at column 35 + 15 = 50 and the animation count below at 70 + 17 = 87,
// since the headings are 15 and 17 characters long.
constexpr std::uint32_t kDebugTextureCountColumn = kDebugTextureColumn + 15;
constexpr std::uint32_t kDebugAnimationCountColumn = kDebugAnimationColumn + 17;

BrPackArchive* OpenPack(const char* pcFileName) {
    auto* pkPack = BrNew<BrPackArchive>(kObjectCategory, kObjectSub);
    if (pkPack) pkPack->OpenArchive(pcFileName, false);
    return pkPack;
}

void ClosePack(BrPackArchive*& rpkPack) {
    // The category pair is the same one that OpenPack allocates with.
    BrDeleteTyped(kObjectCategory, kObjectSub, rpkPack);
}

// Reads the file into the stream, from the pack when one is given, else from disk. False when
// the file is not there; a file that is there but does not load still counts as read.
bool ReadAssetFile(BrPackArchive* pkPack, const char* pcPath, NiObjectStream& kStream) {
    // A given pack is the one place searched: a path it cannot read counts as not there, even when
    // the file exists on disk.
    if (pkPack) {
        BrPackedFile kFile;
        if (!kFile.Read(*pkPack, pcPath)) return false;
        kStream.LoadFromBuffer(kFile.GetData(), kFile.GetSize());
        return true;
    }
    if (!platform::FileExists(pcPath)) return false;
    kStream.LoadFromPath(pcPath);
    return true;
}

// The resource takes the stream's sequence, or the built-in stand-in when the fallback file
// was missing.
void TakeAnimation(BrAnimationResource& kResource, const NiObjectStream& kStream, bool bStandIn) {
    if (bStandIn) {
        NiPointer<NiControllerSequence> spEmpty = new NiControllerSequence(kFallbackAnimationName);
        kResource.TakeSequence(spEmpty);
    } else {
        kResource.TakeFromStream(kStream);
    }
}

// One overload for each kind of cache entry lets the templates below, the purge and the debug page
// read a name in the same way.
const char* EntryName(const BrAssetManager::ModelEntry& kEntry) {
    return kEntry.m_pkResource->GetName();
}

const char* EntryName(const BrAssetManager::AnimationEntry& kEntry) {
    return kEntry.m_pkResource->GetName();
}

const char* EntryName(const BrTextureEntry* pkEntry) {
    return pkEntry->GetName();
}

// The first entry from uiFirst on with the name; null when none has it. The hash kept beside
// each entry spares most text comparisons.
template <class Entry>
Entry* FindNamedEntry(Entry* pkEntries, const std::uint32_t* puiHashes, std::uint32_t uiFirst, std::uint32_t uiCount,
                      const char* pcName, std::uint32_t uiHash) {
    // Two names can share a hash, so the text decides when the hashes agree. The hash passed in
    // must come from NameHash, as those in the arrays do, or an existing entry would be missed.
    for (std::uint32_t i = uiFirst; i < uiCount; ++i) {
        if (puiHashes[i] == uiHash && BrString::EqualsIgnoreCase(EntryName(pkEntries[i]), pcName)) return &pkEntries[i];
    }
    return nullptr;
}

// Removes every entry fnRemove picks; the last entry moves into each freed place and is then
// looked at in turn, so the order is not kept.
template <class Entry, class Pick>
void RemoveEntriesIf(Entry* pkEntries, std::uint32_t& ruiCount, Pick fnRemove) {
    for (std::uint32_t i = 0; i < ruiCount;) {
        if (fnRemove(pkEntries[i])) {
            // With entries A, B and C and B picked, C moves to place 1, the count drops to 2 and
            // place 1 is tested again. A picked last entry is assigned to itself and falls away
            // with the smaller count.
            pkEntries[i] = pkEntries[--ruiCount];
        } else {
            ++i;
        }
    }
}

// Frees the cached entries fnKeep refuses, with the hashes kept beside them; the last entry
// moves into each freed place (which is then looked at in turn) and its old place is cleared.
template <class Entry, class Keep, class Free>
void PurgeEntries(Entry* pkEntries, std::uint32_t* puiHashes, std::uint32_t& ruiCount, Keep fnKeep, Free fnFree) {
    for (std::uint32_t i = 0; i < ruiCount;) {
        if (fnKeep(pkEntries[i])) {
            ++i;
            continue;
        }
        fnFree(pkEntries[i]);
        // The hash and the entry must move together, or later lookups would test a name against
        // another entry's hash. The count drops in this line, so the next two use it as the index
        // of the old last entry.
        puiHashes[i] = puiHashes[--ruiCount];
        pkEntries[i] = pkEntries[ruiCount];
        // Done last: when the freed entry was itself the last one, this also wipes the pointer
        // that was just deleted.
        pkEntries[ruiCount] = Entry();
    }
}

}  // namespace

// A geometry visit that waits for its instance's model to load. The instance pointer is borrowed
// and is followed by RunDeferredVisits, so the instance's visits must be cancelled before it is
// destroyed.
struct BrAssetManager::DeferredVisit {
    BrModelInstance* m_pkInstance = nullptr;
    VisitCallback m_pfnCallback = nullptr;
    BrVariant m_kValue;
};

// The hash belongs to the name and is stored with it, so searches of the list compare text only
// where kind and hash already agree.
struct BrAssetManager::PreloadEntry {
    BrString m_kName;
    PreloadKind m_eKind = PRELOAD_MODEL;
    std::uint32_t m_uiHash = 0;
};

// The clock and the overlay source must exist before the manager does: the constructor listens to
// those it finds and adds nothing for one that is made later. Both queues are allocated here at
// their full size, so their entries do not move when more are added.
BrAssetManager::BrAssetManager()
    : BrDebugPage("BrAssetManager"),
      m_pkDeferredVisits(new DeferredVisit[kMaxDeferredVisits]),
      m_pkPreload(new PreloadEntry[kMaxPreloadEntries]) {
    // Copies of models keep the names the game finds their parts by.
    NiCloneContext::SetDefaultNamePolicy(NI_CLONE_NAME_COPY);
    g_pkModelLoadedSource = BrNew<BrModelLoadedSource>(kObjectCategory, kObjectSub);
    if (g_pkClock) g_pkClock->AddListener(this);
    if (g_pkOverlaySource) g_pkOverlaySource->AddListener(this);
    // StartBackgroundModelLoad casts the shared stream's catalogue back to BrModelTextureCatalog,
    // so a catalogue of another type must not be set here.
    m_kStream.SetTextureCatalog(new BrModelTextureCatalog());
    ms_pkInstance = this;
}

BrAssetManager::~BrAssetManager() {
    // Finishing a model raises the model-loaded source and runs queued requests, so it has to come
    // before the catalogue, the caches and that source go away.
    FinishBackgroundLoads();
    if (g_pkClock) g_pkClock->RemoveListener(this);
    if (g_pkOverlaySource) g_pkOverlaySource->RemoveListener(this);
    m_kStream.SetTextureCatalog(nullptr);
    PurgeCaches(false);
    // The fallbacks stand outside the caches, so the purge above did not reach them.
    delete m_pkFallbackTexture;
    delete m_pkFallbackModel;
    delete m_pkFallbackAnimation;
    BrDeleteTyped(kObjectCategory, kObjectSub, g_pkModelLoadedSource);
    // Cleared only when it still names this manager, so the pointer to one constructed later
    // survives.
    if (ms_pkInstance == this) ms_pkInstance = nullptr;
}

// --- Folders ---------------------------------------------------------------------------------

void BrAssetManager::SetFolder(char (&acFolder)[kFolderSize], const char* pcText) {
    // Room is kept for the separator: a text of 255 characters loses its last one. The text
    // may be this folder's own (or a run of it), which the formatting would clear before
    // reading, so it is cut to size aside first.
    char acText[kFolderSize - 1];
    std::snprintf(acText, sizeof(acText), "%s", pcText ? pcText : "");
    std::memcpy(acFolder, acText, sizeof(acText));
    const std::size_t uiLength = std::strlen(acFolder);
    // An empty folder stays empty instead of becoming "/", so paths then begin with the asset's
    // name.
    if (uiLength == 0) return;
    const char cLast = acFolder[uiLength - 1];
    if (cLast != '/' && cLast != '\\') {
        // This fits: the text has at most 254 characters, so the separator goes to index 254 at
        // the latest and the terminator to 255. A folder that already ends in either kind of slash
        // is left alone.
        acFolder[uiLength] = '/';
        acFolder[uiLength + 1] = '\0';
    }
}

void BrAssetManager::SetTextureFolder(const char* pcFolder) {
    SetFolder(m_acTextureFolder, pcFolder);
}

void BrAssetManager::SetModelFolder(const char* pcFolder) {
    SetFolder(m_acModelFolder, pcFolder);
}

void BrAssetManager::SetAnimationFolder(const char* pcFolder) {
    SetFolder(m_acAnimationFolder, pcFolder);
}

// --- Packs -----------------------------------------------------------------------------------

// A pack of the kind already open is closed first: it would otherwise be lost with its file.
BrPackArchive* BrAssetManager::OpenModelPack(const char* pcFileName) {
    ClosePack(ms_pkModelPack);
    ms_pkModelPack = OpenPack(pcFileName);
    return ms_pkModelPack;
}

BrPackArchive* BrAssetManager::OpenTexturePack(const char* pcFileName) {
    CloseTexturePack();
    ms_pkTexturePack = OpenPack(pcFileName);
    // LoadTextureEntry creates textures by path and passes no pack along, so the pack has to be
    // reached through the file object's hook.
    NiFileObject::SetHook(ms_pkTexturePack);
    return ms_pkTexturePack;
}

BrPackArchive* BrAssetManager::OpenAnimationPack(const char* pcFileName) {
    ClosePack(ms_pkAnimationPack);
    ms_pkAnimationPack = OpenPack(pcFileName);
    return ms_pkAnimationPack;
}

void BrAssetManager::CloseTexturePack() {
    // The hook goes before the pack does, so that it is not left pointing at a deleted archive. A
    // hook that someone else has set is left in place.
    if (ms_pkTexturePack && NiFileObject::GetHook() == ms_pkTexturePack) NiFileObject::SetHook(nullptr);
    ClosePack(ms_pkTexturePack);
}

void BrAssetManager::CloseAssetPacks() {
    CloseTexturePack();
    ClosePack(ms_pkModelPack);
    ClosePack(ms_pkAnimationPack);
}

bool BrAssetManager::LoadStream(const char* pcFileName, NiObjectStream& kStream) {
    // This way past the caches fills the caller's stream and, unlike ReadAssetFile, also answers
    // false when the file is there but does not load.
    if (!ms_pkModelPack) return kStream.LoadFromPath(pcFileName);
    BrPackedFile kFile;
    if (!kFile.Read(*ms_pkModelPack, pcFileName)) {
        platform::DebugOutput("BrAssetManager: cannot read \"" + std::string(pcFileName ? pcFileName : "") + "\"\n");
        return false;
    }
    return kStream.LoadFromBuffer(kFile.GetData(), kFile.GetSize());
}

bool BrAssetManager::BuildPath(char (&acPath)[kPathSize], const char* pcFolder, const char* pcName,
                               const char* pcExtension) {
    // snprintf answers the length the whole path needs, so a result not below kPathSize means that
    // the path was cut. It is then emptied, and AssetFileExists takes an empty path as not there,
    // so a cut path cannot match some other file.
    const int iLength = std::snprintf(acPath, kPathSize, "%s%s%s", pcFolder, pcName ? pcName : "", pcExtension);
    if (iLength >= 0 && static_cast<std::uint32_t>(iLength) < kPathSize) return true;
    acPath[0] = '\0';
    return false;
}

bool BrAssetManager::AssetFileExists(BrPackArchive* pkPack, const char* pcPath) {
    if (pcPath[0] == '\0') return false;
    return pkPack ? pkPack->Exists(pcPath) : platform::FileExists(pcPath);
}

bool BrAssetManager::FindAssetFile(char (&acPath)[kPathSize], BrPackArchive* pkPack, const char* pcFolder,
                                   const char* pcName, const char* pcExtension) {
    return BuildPath(acPath, pcFolder, pcName, pcExtension) && AssetFileExists(pkPack, acPath);
}

void BrAssetManager::ResolveModelPath(char (&acPath)[kPathSize], const char* pcName) const {
    // A name whose file is absent and a name too long for a path both end at the missing-model
    // path. Whether that file exists is not tested here; ReadModelFile deals with its absence.
    if (!FindAssetFile(acPath, ms_pkModelPack, m_acModelFolder, pcName, ".nif")) {
        std::snprintf(acPath, kPathSize, "%s", kMissingModelPath);
    }
}

void BrAssetManager::ResolveAnimationPath(char (&acPath)[kPathSize], const char* pcName) const {
    if (!FindAssetFile(acPath, ms_pkAnimationPack, m_acAnimationFolder, pcName, ".kf")) {
        std::snprintf(acPath, kPathSize, "%s", kMissingAnimationPath);
    }
}

void BrAssetManager::ReportBuiltInFallback(const char* pcPath, bool& rbReported) {
    if (rbReported) return;
    rbReported = true;
    platform::DebugOutput("BrAssetManager: \"" + std::string(pcPath) + "\" is missing; a built-in stand-in is used\n");
}

// --- Textures --------------------------------------------------------------------------------

std::uint32_t BrAssetManager::NameHash(const char* pcName) {
    // strlen needs a real text, so the public getters turn a null name into an empty one before
    // they come here.
    return BrStringKey::HashBytes(pcName, static_cast<std::uint32_t>(std::strlen(pcName)));
}

// Textures have no waiting state: a name not yet cached is loaded before this returns. The entry
// is cached even when only the missing texture could be loaded for it, so the file is not looked
// for again until a purge.
BrTextureEntry* BrAssetManager::GetTexture(const char* pcName) {
    if (!pcName) pcName = "";
    // While preloading, the textures of the preloaded models are listed with them.
    if (m_uiPreloadCursor < m_uiPreloadCount && !IsOnPreloadList(pcName, PRELOAD_TEXTURE)) {
        // Being listed keeps the texture through a purge that spares preloaded assets. The list
        // grows while its cursor walks it; the cursor reaches this entry later and just steps over
        // it.
        AddPreloadEntry(pcName, PRELOAD_TEXTURE);
    }
    const std::uint32_t uiHash = NameHash(pcName);
    if (BrTextureEntry** ppkCached =
            FindNamedEntry(m_apkTextures, m_auiTextureHashes, 0, m_uiTextureCount, pcName, uiHash)) {
        return *ppkCached;
    }
    // Tested after the lookup, so names already cached are still served when the cache is full.
    if (m_uiTextureCount == kMaxTextures) {
        platform::DebugOutput("BrAssetManager: the texture cache is full (" + std::to_string(kMaxTextures) +
                              "); \"" + pcName + "\" gets the missing texture\n");
        return GetFallbackTexture();
    }
    char acPath[kPathSize];
    // A .dds file wins over a .tga file of the same name; the second search writes acPath anew.
    if (!FindAssetFile(acPath, ms_pkTexturePack, m_acTextureFolder, pcName, ".dds") &&
        !FindAssetFile(acPath, ms_pkTexturePack, m_acTextureFolder, pcName, ".tga")) {
        std::snprintf(acPath, kPathSize, "%s", kMissingTexturePath);
    }
    auto* pkEntry = new BrTextureEntry(pcName);
    LoadTextureEntry(*pkEntry, acPath);
    m_auiTextureHashes[m_uiTextureCount] = uiHash;
    m_apkTextures[m_uiTextureCount++] = pkEntry;
    return pkEntry;
}

void BrAssetManager::LoadTextureEntry(BrTextureEntry& kEntry, const char* pcPath) {
    // Gradient ramps ("Grad." names) are looked up by coordinate and must not be blurred
    // by mipmaps. The requested name decides: a path begins with its folder.
    NiTexture::SetMipmapByDefault(NiTexture::MipmapByDefaultForFile(kEntry.GetName()));
    // The missing texture's own file can be absent too. Only that path needs the test, because
    // GetTexture has already found the file behind the others.
    const bool bMissingFile =
        std::strcmp(pcPath, kMissingTexturePath) == 0 && !AssetFileExists(ms_pkTexturePack, pcPath);
    NiPointer<NiSourceTexture> spTexture;
    if (!bMissingFile) spTexture = NiSourceTexture::CreateFromFile(pcPath, NiTexture::DefaultPrefs, false);
    // Also reached when a file that is there yields no texture. It gets the same built-in pixels,
    // but not the message about a missing file.
    if (!spTexture) {
        if (bMissingFile) ReportBuiltInFallback(pcPath, m_bReportedBuiltInTexture);
        spTexture = NiSourceTexture::CreateFromPixelData(
            NiTexture::GetFallbackPixelData(nullptr, NiTexture::FALLBACK_NO_PIXELS), NiTexture::DefaultPrefs);
    }
    kEntry.SetTexture(spTexture);
}

BrTextureEntry* BrAssetManager::GetFallbackTexture() {
    // Made on first need and kept outside the cache, so it takes none of the kMaxTextures places,
    // is available when they are used up, and outlives a purge.
    if (!m_pkFallbackTexture) {
        m_pkFallbackTexture = new BrTextureEntry(kFallbackTextureName);
        LoadTextureEntry(*m_pkFallbackTexture, kMissingTexturePath);
    }
    return m_pkFallbackTexture;
}

BrTextureHandle* BrAssetManager::CreateTextureHandle(const char* pcName) {
    return new BrTextureHandle(GetTexture(pcName));
}

void BrAssetManager::DeleteTextureHandle(BrTextureHandle* pkHandle) {
    delete pkHandle;
}

const BrTextureEntry* BrAssetManager::GetTextureAt(std::uint32_t uiIndex) const {
    return uiIndex < m_uiTextureCount ? m_apkTextures[uiIndex] : nullptr;
}

// --- Models ----------------------------------------------------------------------------------

BrAssetManager::ModelEntry* BrAssetManager::FindModelEntry(const char* pcName, std::uint32_t uiHash) {
    return FindNamedEntry(m_akModels, m_auiModelHashes, 0, m_uiModelCount, pcName, uiHash);
}

// Searches by address. The fallback model has no entry in the array, so null here does not yet
// mean a foreign resource; CreateInstanceOfResource tests for the fallback separately.
BrAssetManager::ModelEntry* BrAssetManager::FindModelEntry(const BrModelResource* pkResource) {
    for (std::uint32_t i = 0; i < m_uiModelCount; ++i) {
        if (m_akModels[i].m_pkResource == pkResource) return &m_akModels[i];
    }
    return nullptr;
}

// Brings the entry to LOADED for a caller that does not defer: a waiting one is read now, one held
// in the background stream is finished, and a loaded one is left alone.
void BrAssetManager::CompleteModel(ModelEntry& kEntry) {
    if (kEntry.m_uiState == WAITING) {
        // The requests that waited for the model run now, as after the loading step's load.
        LoadModelStep(kEntry);
    } else if (kEntry.m_uiState == LOADING) {
        FinishPendingModel(kEntry);
    }
}

BrModelResource* BrAssetManager::GetModelResource(const char* pcName, bool bDefer, bool bReduce) {
    if (!pcName) pcName = "";
    const std::uint32_t uiHash = NameHash(pcName);
    // bReduce counts only for the request that adds the model. A cached model keeps the detail and
    // the mip levels it was added with, whatever later requests ask for.
    if (ModelEntry* pkEntry = FindModelEntry(pcName, uiHash)) {
        if (!bDefer) CompleteModel(*pkEntry);
        return pkEntry->m_pkResource;
    }
    return AddModel(pcName, uiHash, bDefer, bReduce, ms_uiTextureReductionLevels);
}

BrModelResource* BrAssetManager::AddModel(const char* pcName, std::uint32_t uiHash, bool bDefer, bool bReduce,
                                          std::uint32_t uiReducedMipLevels) {
    if (m_uiModelCount == kMaxModels) {
        platform::DebugOutput("BrAssetManager: the model cache is full (" + std::to_string(kMaxModels) + "); \"" +
                              pcName + "\" gets the missing model\n");
        // Nothing is cached under the name, so every further request for it comes this way again
        // until a purge frees places.
        return GetFallbackModel();
    }
    auto* pkResource = new BrModelResource(pcName);
    // Read now even when the model file itself is deferred, so the locators do not wait for the
    // load.
    LoadLocators(pkResource, pcName);
    pkResource->SetFullDetail(!bReduce);
    m_auiModelHashes[m_uiModelCount] = uiHash;
    ModelEntry& kEntry = m_akModels[m_uiModelCount++];
    kEntry = ModelEntry();
    kEntry.m_pkResource = pkResource;
    // Both the request and the global switch must ask for reduction: with bReduce set and
    // ms_bTextureReduction off, 0 levels are skipped. The number comes from the caller, the
    // configured levels for a resource request and 1 for an instance request.
    kEntry.m_uiSkippedMipLevels = bReduce && ms_bTextureReduction ? uiReducedMipLevels : 0;
    // The queues need no run here, unlike in LoadModelStep: the resource is new and has no
    // instances yet, so no queued request can be waiting for it.
    if (!bDefer) LoadModelFile(kEntry, pcName);
    return pkResource;
}

BrModelInstance* BrAssetManager::GetModelInstance(const char* pcName, bool bDefer, bool bReduce, const char*, int) {
    if (!pcName) pcName = "";
    const std::uint32_t uiHash = NameHash(pcName);
    if (ModelEntry* pkEntry = FindModelEntry(pcName, uiHash)) {
        // Made before the model is completed, so that this instance is there when the model-loaded
        // source is raised, just like the instances made while the model waited.
        auto* pkInstance = new BrModelInstance(pkEntry->m_pkResource);
        if (!bDefer) CompleteModel(*pkEntry);
        return pkInstance;
    }
    return new BrModelInstance(AddModel(pcName, uiHash, bDefer, bReduce, kInstanceReducedMipLevels));
}

BrModelInstance* BrAssetManager::CreateInstanceOfResource(BrModelResource* pkResource, bool bDefer, const char*,
                                                          int) {
    ModelEntry* pkEntry = pkResource ? FindModelEntry(pkResource) : nullptr;
    // The fallback model is accepted although it has no cache entry. It was loaded when it was
    // made, so it also needs no completing below.
    if (!pkEntry && (!pkResource || pkResource != m_pkFallbackModel)) {
        platform::DebugOutput("BrAssetManager: CreateInstanceOfResource was given a model resource that is not "
                              "in this manager's cache\n");
        return nullptr;
    }
    if (pkEntry && !bDefer) CompleteModel(*pkEntry);
    return new BrModelInstance(pkResource);
}

void BrAssetManager::ReleaseModel(BrModelInstance* pkInstance) {
    if (!pkInstance) return;
    // Queued requests hold plain pointers to the instance, which RunPendingAnimations would follow
    // after the delete, so they are taken out first.
    RemoveEntriesIf(m_akPendingAnimations, m_uiPendingAnimationCount,
                    [pkInstance](const PendingAnimation& kRequest) { return kRequest.m_pkInstance == pkInstance; });
    delete pkInstance;
}

void BrAssetManager::LoadModelFile(ModelEntry& kEntry, const char* pcName) {
    char acPath[kPathSize];
    ResolveModelPath(acPath, pcName);
    LoadModelFromPath(kEntry, acPath);
}

void BrAssetManager::ReadModelFile(NiObjectStream& kStream, const char* pcPath) {
    // Returns when the file was read, and also when some other path than the missing-model path
    // could not be. The built-in node goes into the stream only when the missing-model file itself
    // is absent.
    if (ReadAssetFile(ms_pkModelPack, pcPath, kStream) || std::strcmp(pcPath, kMissingModelPath) != 0) return;
    ReportBuiltInFallback(pcPath, m_bReportedBuiltInModel);
    NiPointer<NiNode> spEmpty = new NiNode();
    spEmpty->SetName(kFallbackModelName);
    kStream.AddTopLevelObject(spEmpty);
}

void BrAssetManager::LoadModelFromPath(ModelEntry& kEntry, const char* pcPath) {
    NiObjectStream kStream;
    // The catalogue carries the number of mip levels to skip for this model's textures, so it has
    // to be set before the file is read.
    kStream.SetTextureCatalog(new BrModelTextureCatalog(kEntry.m_uiSkippedMipLevels));
    ReadModelFile(kStream, pcPath);
    kEntry.m_pkResource->FinishLoad(kStream);
    // Set before the event is raised, so a listener that asks for this model again finds it loaded
    // and does not start a second load.
    kEntry.m_uiState = LOADED;
    // Nodes of instances made while the model waited attach their copy now, however the
    // load came about.
    if (kEntry.m_pkResource->IsLoaded() && g_pkModelLoadedSource) g_pkModelLoadedSource->Raise(kEntry.m_pkResource);
}

BrModelResource* BrAssetManager::GetFallbackModel() {
    if (!m_pkFallbackModel) {
        m_pkFallbackModel = new BrModelResource(kFallbackModelName);
        m_pkFallbackModel->SetFullDetail(true);
        // The loader works on a cache entry, so a temporary one carries the resource and is
        // dropped afterwards. m_pkFallbackModel is already set by now, so a request made during
        // the load gets the same resource instead of building another.
        ModelEntry kEntry;
        kEntry.m_pkResource = m_pkFallbackModel;
        LoadModelFromPath(kEntry, kMissingModelPath);
    }
    return m_pkFallbackModel;
}

const BrAssetManager::ModelEntry* BrAssetManager::GetModelEntryAt(std::uint32_t uiIndex) const {
    return uiIndex < m_uiModelCount ? &m_akModels[uiIndex] : nullptr;
}

// --- Animations ------------------------------------------------------------------------------

BrAssetManager::AnimationEntry* BrAssetManager::FindAnimationEntry(const char* pcName, std::uint32_t uiHash) {
    return FindNamedEntry(m_akAnimations, m_auiAnimationHashes, 0, m_uiAnimationCount, pcName, uiHash);
}

BrAssetManager::AnimationEntry* BrAssetManager::FindAnimationEntry(const BrAnimationResource* pkResource) {
    for (std::uint32_t i = 0; i < m_uiAnimationCount; ++i) {
        if (m_akAnimations[i].m_pkResource == pkResource) return &m_akAnimations[i];
    }
    return nullptr;
}

void BrAssetManager::CompleteAnimation(AnimationEntry& kEntry) {
    // Loading a waiting entry also runs the animations queued for it, so a caller that does not
    // defer can set off playback on other models.
    if (kEntry.m_uiState == WAITING) {
        LoadAnimationStep(kEntry);
    } else if (kEntry.m_uiState == LOADING) {
        FinishPendingAnimation(kEntry);
    }
}

BrAnimationResource* BrAssetManager::GetAnimationResource(const char* pcName, bool bDefer) {
    if (!pcName) pcName = "";
    const std::uint32_t uiHash = NameHash(pcName);
    if (AnimationEntry* pkEntry = FindAnimationEntry(pcName, uiHash)) {
        if (!bDefer) CompleteAnimation(*pkEntry);
        return pkEntry->m_pkResource;
    }
    return AddAnimation(pcName, uiHash, bDefer);
}

BrAnimationResource* BrAssetManager::AddAnimation(const char* pcName, std::uint32_t uiHash, bool bDefer) {
    if (m_uiAnimationCount == kMaxAnimations) {
        platform::DebugOutput("BrAssetManager: the animation cache is full (" + std::to_string(kMaxAnimations) +
                              "); \"" + pcName + "\" gets the missing animation\n");
        return GetFallbackAnimation();
    }
    auto* pkResource = new BrAnimationResource(pcName);
    m_auiAnimationHashes[m_uiAnimationCount] = uiHash;
    AnimationEntry& kEntry = m_akAnimations[m_uiAnimationCount++];
    kEntry = AnimationEntry();
    kEntry.m_pkResource = pkResource;
    if (!bDefer) LoadAnimationFile(kEntry, pcName);
    return pkResource;
}

BrAnimation* BrAssetManager::GetAnimation(const char* pcName, bool bDefer, const char*, int) {
    if (!pcName) pcName = "";
    const std::uint32_t uiHash = NameHash(pcName);
    if (AnimationEntry* pkEntry = FindAnimationEntry(pcName, uiHash)) {
        auto* pkAnimation = new BrAnimation(pkEntry->m_pkResource);
        if (!bDefer) CompleteAnimation(*pkEntry);
        return pkAnimation;
    }
    return new BrAnimation(AddAnimation(pcName, uiHash, bDefer));
}

BrAnimation* BrAssetManager::CreateAnimationHandle(BrAnimationResource* pkResource, bool bDefer, const char*, int) {
    AnimationEntry* pkEntry = pkResource ? FindAnimationEntry(pkResource) : nullptr;
    // As for models, the fallback animation is accepted without a cache entry, and it was loaded
    // when it was made.
    if (!pkEntry && (!pkResource || pkResource != m_pkFallbackAnimation)) {
        platform::DebugOutput("BrAssetManager: CreateAnimationHandle was given an animation resource that is not "
                              "in this manager's cache\n");
        return nullptr;
    }
    auto* pkAnimation = new BrAnimation(pkResource);
    if (pkEntry && !bDefer) CompleteAnimation(*pkEntry);
    return pkAnimation;
}

void BrAssetManager::ReleaseAnimation(BrAnimation* pkAnimation) {
    if (!pkAnimation) return;
    // The queue borrows the handle, so its requests go before the handle is deleted.
    RemoveEntriesIf(m_akPendingAnimations, m_uiPendingAnimationCount,
                    [pkAnimation](const PendingAnimation& kRequest) { return kRequest.m_pkAnimation == pkAnimation; });
    pkAnimation->ReleaseSequence();
    delete pkAnimation;
}

void BrAssetManager::LoadAnimationFile(AnimationEntry& kEntry, const char* pcName) {
    char acPath[kPathSize];
    ResolveAnimationPath(acPath, pcName);
    LoadAnimationFromPath(kEntry, acPath);
}

bool BrAssetManager::ReadAnimationFile(NiObjectStream& kStream, const char* pcPath) {
    if (ReadAssetFile(ms_pkAnimationPack, pcPath, kStream) || std::strcmp(pcPath, kMissingAnimationPath) != 0) {
        return true;
    }
    ReportBuiltInFallback(pcPath, m_bReportedBuiltInAnimation);
    return false;
}

void BrAssetManager::LoadAnimationFromPath(AnimationEntry& kEntry, const char* pcPath) {
    NiObjectStream kStream;
    const bool bStandIn = !ReadAnimationFile(kStream, pcPath);
    TakeAnimation(*kEntry.m_pkResource, kStream, bStandIn);
    // LOADED says that the load was carried out, not that it gave a sequence: a file without one
    // leaves the resource's own IsLoaded false, and the entry is not read again.
    kEntry.m_uiState = LOADED;
}

BrAnimationResource* BrAssetManager::GetFallbackAnimation() {
    if (!m_pkFallbackAnimation) {
        m_pkFallbackAnimation = new BrAnimationResource(kFallbackAnimationName);
        AnimationEntry kEntry;
        kEntry.m_pkResource = m_pkFallbackAnimation;
        LoadAnimationFromPath(kEntry, kMissingAnimationPath);
    }
    return m_pkFallbackAnimation;
}

const BrAssetManager::AnimationEntry* BrAssetManager::GetAnimationEntryAt(std::uint32_t uiIndex) const {
    return uiIndex < m_uiAnimationCount ? &m_akAnimations[uiIndex] : nullptr;
}

// --- Request queues ----------------------------------------------------------------------------

void BrAssetManager::AddPendingAnimation(BrModelInstance* pkInstance, BrAnimation* pkAnimation) {
    if (m_uiPendingAnimationCount == kMaxPendingAnimations) {
        platform::DebugOutput("BrAssetManager: the pending animation queue is full (" +
                              std::to_string(kMaxPendingAnimations) + "); the request is dropped\n");
        return;
    }
    // Both pointers are borrowed; ReleaseModel and ReleaseAnimation take the matching requests out
    // before they delete the object.
    m_akPendingAnimations[m_uiPendingAnimationCount++] = {pkInstance, pkAnimation};
}

void BrAssetManager::RunPendingAnimations() {
    // A served request takes the last one's place, which is then looked at in turn.
    for (std::uint32_t i = 0; i < m_uiPendingAnimationCount;) {
        // Copied because the slot is overwritten below, before the request is played.
        const PendingAnimation kRequest = m_akPendingAnimations[i];
        // Both sides must be loaded. A request whose model is ready but whose animation still
        // waits stays queued, and the run after the animation's load picks it up.
        if (!kRequest.m_pkInstance->GetResource()->IsLoaded() || !kRequest.m_pkAnimation->GetResource()->IsLoaded()) {
            ++i;
            continue;
        }
        // Taken off the queue before it is played, so that a call back into the manager from
        // PlayAnimation does not find the same request again.
        m_akPendingAnimations[i] = m_akPendingAnimations[--m_uiPendingAnimationCount];
        kRequest.m_pkInstance->PlayAnimation(kRequest.m_pkAnimation);
    }
}

void BrAssetManager::AddDeferredVisit(BrModelInstance* pkInstance, VisitCallback pfnCallback,
                                      const BrVariant& kValue) {
    if (m_uiDeferredVisitCount > 0) {
        DeferredVisit& kLast = m_pkDeferredVisits[m_uiDeferredVisitCount - 1];
        // Only the newest visit is compared: asking for A twice in a row leaves one entry with the
        // second value, while A, B, A leaves three entries.
        if (kLast.m_pkInstance == pkInstance && kLast.m_pfnCallback == pfnCallback) {
            kLast.m_kValue = kValue;
            return;
        }
    }
    // Tested after the merge above, so a repeat of the newest visit still updates its value when
    // the queue is full.
    if (m_uiDeferredVisitCount == kMaxDeferredVisits) {
        platform::DebugOutput("BrAssetManager: the deferred visit queue is full (" +
                              std::to_string(kMaxDeferredVisits) + "); the visit is dropped\n");
        return;
    }
    DeferredVisit& kVisit = m_pkDeferredVisits[m_uiDeferredVisitCount++];
    kVisit.m_pkInstance = pkInstance;
    kVisit.m_pfnCallback = pfnCallback;
    kVisit.m_kValue = kValue;
}

void BrAssetManager::CancelDeferredVisits(BrModelInstance* pkInstance) {
    for (std::uint32_t i = 0; i < m_uiDeferredVisitCount;) {
        if (m_pkDeferredVisits[i].m_pkInstance == pkInstance) {
            // The last visit now stands at this index, so the index stays where it is and the
            // newcomer is tested in turn.
            RemoveDeferredVisitAt(i);
        } else {
            ++i;
        }
    }
}

void BrAssetManager::RemoveDeferredVisitAt(std::uint32_t uiIndex) {
    // The count drops first, which makes kLast the old last place. With 3 visits and index 0,
    // visit 2 is copied to place 0 and place 2 is cleared; with index 2 nothing is copied and the
    // place is only cleared.
    DeferredVisit& kLast = m_pkDeferredVisits[--m_uiDeferredVisitCount];
    if (uiIndex != m_uiDeferredVisitCount) m_pkDeferredVisits[uiIndex] = kLast;
    kLast.m_pkInstance = nullptr;
    kLast.m_pfnCallback = nullptr;
    // The place is reused and not destroyed, so whatever the value holds would otherwise stay
    // alive until another visit is stored here.
    kLast.m_kValue.Clear();
}

void BrAssetManager::RunDeferredVisits() {
    for (std::uint32_t i = 0; i < m_uiDeferredVisitCount;) {
        DeferredVisit& kVisit = m_pkDeferredVisits[i];
        if (!kVisit.m_pkInstance->GetResource()->IsLoaded()) {
            ++i;
            continue;
        }
        // The entry's place is reused before the visit runs; the visit runs on copies.
        BrModelInstance* pkInstance = kVisit.m_pkInstance;
        const VisitCallback pfnCallback = kVisit.m_pfnCallback;
        const BrVariant kValue(kVisit.m_kValue);
        RemoveDeferredVisitAt(i);
        pkInstance->VisitGeometry(pfnCallback, kValue);
    }
}

// --- Loading step --------------------------------------------------------------------------------

BrAssetManager::ModelEntry* BrAssetManager::FirstWaitingModel() {
    // The cursor only moves forward, which spares a scan of the whole cache each frame. This holds
    // because new entries are added at the end and a loaded entry does not go back to WAITING.
    // With LOADED, LOADED, WAITING it moves from 0 to 2 and stays there until that entry changes.
    // PurgeCaches moves entries and therefore sets it back to 0.
    while (m_uiFirstWaitingModel < m_uiModelCount && m_akModels[m_uiFirstWaitingModel].m_uiState != WAITING) {
        ++m_uiFirstWaitingModel;
    }
    return m_uiFirstWaitingModel < m_uiModelCount ? &m_akModels[m_uiFirstWaitingModel] : nullptr;
}

BrAssetManager::AnimationEntry* BrAssetManager::FirstWaitingAnimation() {
    // Rests on the same rule as the model cursor: only the purge moves entries, and it starts this
    // cursor again too.
    while (m_uiFirstWaitingAnimation < m_uiAnimationCount &&
           m_akAnimations[m_uiFirstWaitingAnimation].m_uiState != WAITING) {
        ++m_uiFirstWaitingAnimation;
    }
    return m_uiFirstWaitingAnimation < m_uiAnimationCount ? &m_akAnimations[m_uiFirstWaitingAnimation] : nullptr;
}

void BrAssetManager::LoadModelStep(ModelEntry& kEntry) {
    // Loading raises the model-loaded source, so the instances' nodes attach first.
    LoadModelFile(kEntry, kEntry.m_pkResource->GetName());
    // Both queues test IsLoaded on the resource, so they run after the load. Each goes through all
    // its requests, not just those for this model.
    RunPendingAnimations();
    RunDeferredVisits();
}

void BrAssetManager::LoadAnimationStep(AnimationEntry& kEntry) {
    LoadAnimationFile(kEntry, kEntry.m_pkResource->GetName());
    // Deferred visits are not run here: they wait for a model only, and this step loads none.
    RunPendingAnimations();
}

bool BrAssetManager::LoadPreloadEntry() {
    const PreloadEntry& kPreload = m_pkPreload[m_uiPreloadCursor];
    const char* pcName = kPreload.m_kName.GetText();
    // Names are unique in each cache, so the one entry of the name is either waiting or not.
    switch (kPreload.m_eKind) {
    case PRELOAD_MODEL: {
        // The condition is evaluated first and moves m_uiFirstWaitingModel up to the first waiting
        // entry, which the search then starts from. Entries before it are not waiting and need no
        // look. Reading the cursor without that call could start the search too early.
        ModelEntry* pkEntry = FirstWaitingModel() ? FindNamedEntry(m_akModels, m_auiModelHashes, m_uiFirstWaitingModel,
                                                                   m_uiModelCount, pcName, kPreload.m_uiHash)
                                                  : nullptr;
        // False leaves the preload cursor on this entry, and Update turns to the other waiting
        // files in the same frame.
        if (!pkEntry || pkEntry->m_uiState != WAITING) return false;
        LoadModelStep(*pkEntry);
        break;
    }
    case PRELOAD_ANIMATION: {
        AnimationEntry* pkEntry =
            FirstWaitingAnimation() ? FindNamedEntry(m_akAnimations, m_auiAnimationHashes, m_uiFirstWaitingAnimation,
                                                     m_uiAnimationCount, pcName, kPreload.m_uiHash)
                                    : nullptr;
        if (!pkEntry || pkEntry->m_uiState != WAITING) return false;
        LoadAnimationStep(*pkEntry);
        break;
    }
    case PRELOAD_TEXTURE:
        // Textures come with their models; the entry only marks them for keeping.
        break;
    default:
        return false;
    }
    // Moved on only after the load, so that textures asked for while the last listed model loads
    // are still put on the list; GetTexture stops listing once the cursor reaches the count.
    ++m_uiPreloadCursor;
    return true;
}

void BrAssetManager::Update(float) {
    // Nothing is loaded here while a background load is open. Such a load ends when its asset is
    // asked for without deferral, or through PurgeCaches or FinishBackgroundLoads.
    if (!m_bIncrementalUpdate || m_iBackgroundModel != kNoBackgroundLoad ||
        m_iBackgroundAnimation != kNoBackgroundLoad) {
        return;
    }
    // One file a frame at most: the preload cursor's asset, else an animation, else a model.
    if (m_uiPreloadCursor < m_uiPreloadCount && LoadPreloadEntry()) return;
    // Animations go first: a waiting model gets its turn only in a frame in which no animation
    // waits.
    if (AnimationEntry* pkAnimation = FirstWaitingAnimation()) {
        LoadAnimationStep(*pkAnimation);
        return;
    }
    if (ModelEntry* pkModel = FirstWaitingModel()) LoadModelStep(*pkModel);
}

bool BrAssetManager::StartBackgroundModelLoad(std::uint32_t uiIndex) {
    // Both kinds of background load use m_kStream, so an open load of either kind refuses a new
    // one. The index is tested first because the state is read through it.
    if (uiIndex >= m_uiModelCount || m_akModels[uiIndex].m_uiState != WAITING ||
        m_iBackgroundModel != kNoBackgroundLoad || m_iBackgroundAnimation != kNoBackgroundLoad) {
        return false;
    }
    ModelEntry& kEntry = m_akModels[uiIndex];
    char acPath[kPathSize];
    ResolveModelPath(acPath, kEntry.m_pkResource->GetName());
    // Objects left from an earlier use would otherwise stand in the stream beside those of this
    // file.
    m_kStream.ClearTopLevelObjects();
    auto* pkCatalog = static_cast<BrModelTextureCatalog*>(m_kStream.GetTextureCatalog());
    pkCatalog->SetSkippedMipLevels(kEntry.m_uiSkippedMipLevels);
    ReadModelFile(m_kStream, acPath);
    // The catalogue stays with the shared stream, so the setting is taken back and a later load
    // does not inherit this model's levels.
    pkCatalog->SetSkippedMipLevels(0);
    kEntry.m_uiState = LOADING;
    // Until FinishPendingModel runs, this index must go on naming the same entry, so entries may
    // not be moved before the load is finished.
    m_iBackgroundModel = static_cast<std::int32_t>(uiIndex);
    return true;
}

bool BrAssetManager::StartBackgroundAnimationLoad(std::uint32_t uiIndex) {
    if (uiIndex >= m_uiAnimationCount || m_akAnimations[uiIndex].m_uiState != WAITING ||
        m_iBackgroundModel != kNoBackgroundLoad || m_iBackgroundAnimation != kNoBackgroundLoad) {
        return false;
    }
    AnimationEntry& kEntry = m_akAnimations[uiIndex];
    char acPath[kPathSize];
    ResolveAnimationPath(acPath, kEntry.m_pkResource->GetName());
    m_kStream.ClearTopLevelObjects();
    m_bBackgroundAnimationStandIn = !ReadAnimationFile(m_kStream, acPath);
    kEntry.m_uiState = LOADING;
    m_iBackgroundAnimation = static_cast<std::int32_t>(uiIndex);
    return true;
}

void BrAssetManager::FinishPendingModel(ModelEntry& kEntry) {
    // Makes a repeated call do nothing, since the first one takes the entry out of LOADING.
    if (kEntry.m_uiState != LOADING) return;
    m_kStream.FinishBackgroundLoad();
    kEntry.m_pkResource->FinishLoad(m_kStream);
    // The stream is emptied and the index cleared before the event and the queued requests run, so
    // code called from there can start another background load without meeting this one.
    m_kStream.ClearTopLevelObjects();
    m_iBackgroundModel = kNoBackgroundLoad;
    kEntry.m_uiState = LOADED;
    if (kEntry.m_pkResource->IsLoaded() && g_pkModelLoadedSource) g_pkModelLoadedSource->Raise(kEntry.m_pkResource);
    RunPendingAnimations();
    RunDeferredVisits();
}

void BrAssetManager::FinishPendingAnimation(AnimationEntry& kEntry) {
    if (kEntry.m_uiState != LOADING) return;
    m_kStream.FinishBackgroundLoad();
    // The flag from the start of the load chooses between the stream's sequence and the empty one.
    // It is reset afterwards, so it does not apply to a later animation.
    TakeAnimation(*kEntry.m_pkResource, m_kStream, m_bBackgroundAnimationStandIn);
    m_bBackgroundAnimationStandIn = false;
    m_kStream.ClearTopLevelObjects();
    m_iBackgroundAnimation = kNoBackgroundLoad;
    kEntry.m_uiState = LOADED;
    RunPendingAnimations();
}

void BrAssetManager::FinishBackgroundLoads() {
    // Any index from 0 up counts as an open load, so kNoBackgroundLoad has to be negative. The
    // index is a place in the cache, valid because a purge calls this before it moves entries.
    if (m_iBackgroundModel >= 0) FinishPendingModel(m_akModels[m_iBackgroundModel]);
    if (m_iBackgroundAnimation >= 0) FinishPendingAnimation(m_akAnimations[m_iBackgroundAnimation]);
}

void BrAssetManager::BuildLoadingText(char (&acText)[kLoadingTextSize]) const {
    acText[0] = '\0';
    // Both checks write to the same buffer, which works because the start methods let only one
    // load be open. With none open the text stays empty, and a long name is cut to fit.
    if (m_iBackgroundModel >= 0) {
        std::snprintf(acText, kLoadingTextSize, "Loading model: %s",
                      m_akModels[m_iBackgroundModel].m_pkResource->GetName());
    }
    if (m_iBackgroundAnimation >= 0) {
        std::snprintf(acText, kLoadingTextSize, "Loading animation: %s",
                      m_akAnimations[m_iBackgroundAnimation].m_pkResource->GetName());
    }
}

void BrAssetManager::DrawLoadingText() const {
    if (!g_pkDebugLines) return;
    char acText[kLoadingTextSize];
    BuildLoadingText(acText);
    g_pkDebugLines->DrawScreenText(NiVec3(0.0f, 0.0f, 0.0f), NiRgba(1.0f, 1.0f, 1.0f, 1.0f), acText, 1.0f, 1.0f);
}

// --- Preload list --------------------------------------------------------------------------------

void BrAssetManager::ReadPreloadDocument(const char* pcPath) {
    // The reading takes place within the reader's constructor, which hands the elements to this
    // manager through CreateChild.
    BrDocumentReader kReader(pcPath, this);
}

BrSerialisable* BrAssetManager::CreateChild(const char* pcTag, BrAttributeList& kAttributes) {
    static constexpr struct {
        const char* m_pcTag;
        PreloadKind m_eKind;
    } s_akKinds[] = {{"MODEL", PRELOAD_MODEL}, {"ANIMATION", PRELOAD_ANIMATION}, {"TEXTURE", PRELOAD_TEXTURE}};
    for (const auto& kKind : s_akKinds) {
        if (!BrString::EqualsIgnoreCase(pcTag, kKind.m_pcTag)) continue;
        BrString kName;
        if (BrVariant* pkName = BrAttributeList::Find(kAttributes, "filename")) pkName->ToString(kName);
        // A name is listed once for each kind, so the same name can stand on the list both as a
        // model and as an animation.
        if (!IsOnPreloadList(kName.GetText(), kKind.m_eKind)) AddPreloadEntry(kName.GetText(), kKind.m_eKind);
        // No object is made for the element; the entry on the preload list is all that is kept of
        // it.
        return nullptr;
    }
    platform::DebugOutput("BrAssetManager: preload element \"" + std::string(pcTag ? pcTag : "") +
                          "\" is none of MODEL, ANIMATION and TEXTURE and is ignored\n");
    return nullptr;
}

bool BrAssetManager::IsOnPreloadList(const char* pcName, PreloadKind eKind) const {
    if (!pcName) pcName = "";
    const std::uint32_t uiHash = NameHash(pcName);
    for (std::uint32_t i = 0; i < m_uiPreloadCount; ++i) {
        const PreloadEntry& kEntry = m_pkPreload[i];
        if (kEntry.m_eKind == eKind && kEntry.m_uiHash == uiHash &&
            BrString::EqualsIgnoreCase(kEntry.m_kName.GetText(), pcName)) {
            return true;
        }
    }
    return false;
}

void BrAssetManager::AddPreloadEntry(const char* pcName, PreloadKind eKind) {
    if (m_uiPreloadCount == kMaxPreloadEntries) {
        platform::DebugOutput("BrAssetManager: the preload list is full (" + std::to_string(kMaxPreloadEntries) +
                              "); \"" + pcName + "\" is not listed\n");
        return;
    }
    // Entries are added at the end of an array that is not reallocated. LoadPreloadEntry holds a
    // reference into it while a model loads, and textures may be added during that time.
    PreloadEntry& kEntry = m_pkPreload[m_uiPreloadCount++];
    kEntry.m_kName.Assign(pcName);
    kEntry.m_eKind = eKind;
    kEntry.m_uiHash = NameHash(pcName);
}

bool BrAssetManager::GetPreloadEntryAt(std::uint32_t uiIndex, const char*& rpcName, PreloadKind& reKind) const {
    // On false both outputs are left as they were. On true the name is the list entry's own text,
    // not a copy made for the caller.
    if (uiIndex >= m_uiPreloadCount) return false;
    rpcName = m_pkPreload[uiIndex].m_kName.GetText();
    reKind = m_pkPreload[uiIndex].m_eKind;
    return true;
}

// --- Locators ----------------------------------------------------------------------------------

void BrAssetManager::LoadLocators(BrModelResource* pkResource, const char* pcName) {
    char acPath[kPathSize];
    // With the folder "Gamedata/Models/" and the name "Door", the path outside Brx mode is
    // "Gamedata/Models/Door_Locators.xml".
    const char* pcSuffix = BrDocumentReader::IsBrxMode() ? "_Locators.brx" : "_Locators.xml";
    if (!BuildPath(acPath, m_acModelFolder, pcName, pcSuffix)) return;
    // Looked up in the global pack and not in the model pack, or on disk when there is no global
    // pack. Locators are optional, so a model without the file is not reported.
    if (!AssetFileExists(BrPackArchive::GetGlobal(), acPath)) return;
    pkResource->ReadLocatorFile(acPath);
}

// --- Queries and purging -----------------------------------------------------------------------

void BrAssetManager::GetLoadCounts(std::uint32_t& ruiTotal, std::uint32_t& ruiLoaded) const {
    // Textures are left out, having no load state of their own, and an entry in the background
    // stream does not yet count as loaded. Three models and two animations, one of them still
    // waiting, give 5 and 4.
    ruiTotal = m_uiModelCount + m_uiAnimationCount;
    ruiLoaded = 0;
    for (std::uint32_t i = 0; i < m_uiModelCount; ++i) {
        if (m_akModels[i].m_uiState == LOADED) ++ruiLoaded;
    }
    for (std::uint32_t i = 0; i < m_uiAnimationCount; ++i) {
        if (m_akAnimations[i].m_uiState == LOADED) ++ruiLoaded;
    }
}

void BrAssetManager::PurgeCaches(bool bKeepPreloaded) {
    // Entries move below, and a background load names its entry by place.
    FinishBackgroundLoads();
    // A waiting entry that is kept can move into a freed place before the cursor, so both searches
    // must start from 0 again.
    m_uiFirstWaitingModel = 0;
    m_uiFirstWaitingAnimation = 0;
    // Builds the test for one cache from the kind of its entries. With bKeepPreloaded false the
    // test refuses every entry, and all three caches are emptied.
    const auto fnKeeps = [this, bKeepPreloaded](PreloadKind eKind) {
        return [this, bKeepPreloaded, eKind](const auto& kEntry) {
            return bKeepPreloaded && IsOnPreloadList(EntryName(kEntry), eKind);
        };
    };
    // Handles keep a plain pointer to their resource, so a handle to a purged animation must not
    // be used for its resource after this.
    PurgeEntries(m_akAnimations, m_auiAnimationHashes, m_uiAnimationCount, fnKeeps(PRELOAD_ANIMATION),
                 [](AnimationEntry& kEntry) { delete kEntry.m_pkResource; });
    PurgeEntries(m_akModels, m_auiModelHashes, m_uiModelCount, fnKeeps(PRELOAD_MODEL),
                 [](ModelEntry& kEntry) { delete kEntry.m_pkResource; });
    PurgeEntries(m_apkTextures, m_auiTextureHashes, m_uiTextureCount, fnKeeps(PRELOAD_TEXTURE),
                 [](BrTextureEntry* pkEntry) { delete pkEntry; });
}

// --- Events and the debug page -------------------------------------------------------------------

void BrAssetManager::OnEvent(BrEventSource* pkSource) {
    if (!pkSource) return;
    // Both sources arrive at this one method and are told apart by their address, so each must
    // still be the object that was listened to.
    if (pkSource == g_pkClock) {
        Update(g_pkClock->GetScaledDelta());
    } else if (pkSource == g_pkOverlaySource) {
        if (m_bShowLoadingText) DrawLoadingText();
    }
}

// The names are those cached when the page opens, while Draw writes the counts afresh each time.
// The counts can therefore differ from the listed names until the page is opened again.
void BrAssetManager::OnOpen() {
    AddLabel("Loaded models", kDebugModelColumn, kDebugHeadingRow);
    AddLabel("Loaded textures", kDebugTextureColumn, kDebugHeadingRow);
    AddLabel("Loaded animations", kDebugAnimationColumn, kDebugHeadingRow);
    const auto fnAddNames = [this](const auto* pkEntries, std::uint32_t uiCount, std::uint32_t uiColumn) {
        for (std::uint32_t i = 0; i < uiCount; ++i) {
            // The first name stands on row 3 + 1 = 4, indented by 2 columns, so texture names
            // start at column 35 + 2 = 37.
            AddLabel(EntryName(pkEntries[i]), uiColumn + kDebugNameIndent, kDebugHeadingRow + 1 + i);
        }
    };
    fnAddNames(m_akModels, m_uiModelCount, kDebugModelColumn);
    fnAddNames(m_apkTextures, m_uiTextureCount, kDebugTextureColumn);
    fnAddNames(m_akAnimations, m_uiAnimationCount, kDebugAnimationColumn);
}

void BrAssetManager::Draw() {
    BrDebugPage::Draw();
    const std::uint32_t auiCounts[] = {m_uiModelCount, m_uiTextureCount, m_uiAnimationCount};
    const std::uint32_t auiColumns[] = {kDebugModelCountColumn, kDebugTextureCountColumn, kDebugAnimationCountColumn};
    for (std::uint32_t i = 0; i < std::size(auiCounts); ++i) {
        char acCount[16];
        std::snprintf(acCount, sizeof(acCount), "[%d]", static_cast<int>(auiCounts[i]));
        DrawCellText(auiColumns[i], kDebugHeadingRow, acCount, kWhite);
    }
}

// --- Creator ---------------------------------------------------------------------------------

namespace {

// The manager made by the creator below. It is kept apart from ms_pkInstance, which every manager
// sets in its constructor, so that BrDestroyAssetManager deletes only what the creator made.
BrAssetManager* g_pkCreatedManager = nullptr;

}  // namespace

BrAssetManager* BrCreateAssetManager() {
    // A further call answers the same manager and leaves its folders as they are, even when they
    // were changed after creation.
    if (g_pkCreatedManager) return g_pkCreatedManager;
    g_pkCreatedManager = BrNew<BrAssetManager>(kObjectCategory, kObjectSub);
    if (g_pkCreatedManager) {
        // SetFolder adds the separator, so the stored folder is "Gamedata/Textures/". Folders must
        // be set before assets are asked for, because paths are built from them at load time.
        g_pkCreatedManager->SetTextureFolder("Gamedata/Textures");
        g_pkCreatedManager->SetModelFolder("Gamedata/Models");
        g_pkCreatedManager->SetAnimationFolder("Gamedata/Animations");
    }
    return g_pkCreatedManager;
}

void BrDestroyAssetManager() {
    BrDeleteTyped(kObjectCategory, kObjectSub, g_pkCreatedManager);
}
