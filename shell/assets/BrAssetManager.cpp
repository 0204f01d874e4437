#include "shell/assets/BrAssetManager.h"

#include "core/containers/BrStringKey.h"
#include "core/documents/BrDocumentReader.h"
#include "core/events/BrClock.h"
#include "core/events/BrEventSources.h"
#include "core/memory/BrAlloc.h"
#include "core/pack/BrPackArchive.h"
#include "core/text/BrString.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/system/NiFileObject.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "platform/PlatformFileSystem.h"
#include "platform/PlatformMessage.h"
#include "shell/assets/BrModelLoadedSource.h"
#include "shell/assets/BrModelResource.h"
#include "shell/assets/BrModelTextureCatalog.h"
#include "shell/assets/BrPackedFile.h"
#include "shell/assets/BrTextureEntry.h"

#include <cstdio>
#include <cstring>
#include <string>

BrAssetManager* BrAssetManager::ms_pkInstance = nullptr;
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

constexpr char kFallbackModelName[] = "MissingModel";
constexpr char kFallbackTextureName[] = "MissingTexture";

BrPackArchive* OpenPack(const char* pcFileName) {
    auto* pkPack = BrNew<BrPackArchive>(kObjectCategory, kObjectSub);
    if (pkPack) pkPack->OpenArchive(pcFileName, false);
    return pkPack;
}

void ClosePack(BrPackArchive*& rpkPack) {
    BrDeleteTyped(kObjectCategory, kObjectSub, rpkPack);
}

}  // namespace

BrAssetManager::BrAssetManager() : BrDebugPage("BrAssetManager") {
    // Copies of models keep the names the game finds their parts by.
    NiCloneContext::SetDefaultNamePolicy(NI_CLONE_NAME_COPY);
    g_pkModelLoadedSource = BrNew<BrModelLoadedSource>(kObjectCategory, kObjectSub);
    if (g_pkClock) g_pkClock->AddListener(this);
    if (g_pkOverlaySource) g_pkOverlaySource->AddListener(this);
    m_kStream.SetTextureCatalog(new BrModelTextureCatalog());
    ms_pkInstance = this;
}

BrAssetManager::~BrAssetManager() {
    if (g_pkClock) g_pkClock->RemoveListener(this);
    if (g_pkOverlaySource) g_pkOverlaySource->RemoveListener(this);
    m_kStream.SetTextureCatalog(nullptr);
    PurgeCaches(false);
    delete m_pkFallbackTexture;
    delete m_pkFallbackModel;
    BrDeleteTyped(kObjectCategory, kObjectSub, g_pkModelLoadedSource);
    if (ms_pkInstance == this) ms_pkInstance = nullptr;
}

// --- Folders ---------------------------------------------------------------------------------

void BrAssetManager::SetFolder(char (&acFolder)[kFolderSize], const char* pcText) {
    // Room is kept for the separator: a text of 255 characters loses its last one.
    std::snprintf(acFolder, kFolderSize - 1, "%s", pcText ? pcText : "");
    const std::size_t uiLength = std::strlen(acFolder);
    if (uiLength == 0) return;
    const char cLast = acFolder[uiLength - 1];
    if (cLast != '/' && cLast != '\\') {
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

BrPackArchive* BrAssetManager::OpenModelPack(const char* pcFileName) {
    ms_pkModelPack = OpenPack(pcFileName);
    return ms_pkModelPack;
}

BrPackArchive* BrAssetManager::OpenTexturePack(const char* pcFileName) {
    ms_pkTexturePack = OpenPack(pcFileName);
    NiFileObject::SetHook(ms_pkTexturePack);
    return ms_pkTexturePack;
}

BrPackArchive* BrAssetManager::OpenAnimationPack(const char* pcFileName) {
    ms_pkAnimationPack = OpenPack(pcFileName);
    return ms_pkAnimationPack;
}

void BrAssetManager::CloseAssetPacks() {
    if (ms_pkTexturePack && NiFileObject::GetHook() == ms_pkTexturePack) NiFileObject::SetHook(nullptr);
    ClosePack(ms_pkTexturePack);
    ClosePack(ms_pkModelPack);
    ClosePack(ms_pkAnimationPack);
}

bool BrAssetManager::LoadStream(const char* pcFileName, NiObjectStream& kStream) {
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
    const int iLength = std::snprintf(acPath, kPathSize, "%s%s%s", pcFolder, pcName ? pcName : "", pcExtension);
    if (iLength >= 0 && static_cast<std::uint32_t>(iLength) < kPathSize) return true;
    acPath[0] = '\0';
    return false;
}

bool BrAssetManager::AssetFileExists(BrPackArchive* pkPack, const char* pcPath) {
    if (pcPath[0] == '\0') return false;
    return pkPack ? pkPack->Exists(pcPath) : platform::FileExists(pcPath);
}

void BrAssetManager::ReportBuiltInFallback(const char* pcPath, bool& rbReported) {
    if (rbReported) return;
    rbReported = true;
    platform::DebugOutput("BrAssetManager: \"" + std::string(pcPath) + "\" is missing; a built-in stand-in is used\n");
}

// --- Textures --------------------------------------------------------------------------------

std::uint32_t BrAssetManager::NameHash(const char* pcName) {
    return BrStringKey::HashBytes(pcName, static_cast<std::uint32_t>(std::strlen(pcName)));
}

BrTextureEntry* BrAssetManager::GetTexture(const char* pcName) {
    if (!pcName) pcName = "";
    const std::uint32_t uiHash = NameHash(pcName);
    for (std::uint32_t i = 0; i < m_uiTextureCount; ++i) {
        if (m_auiTextureHashes[i] == uiHash && BrString::EqualsIgnoreCase(m_apkTextures[i]->GetName(), pcName)) {
            return m_apkTextures[i];
        }
    }
    if (m_uiTextureCount == kMaxTextures) {
        platform::DebugOutput("BrAssetManager: the texture cache is full (" + std::to_string(kMaxTextures) +
                              "); \"" + pcName + "\" gets the missing texture\n");
        return GetFallbackTexture();
    }
    char acPath[kPathSize];
    if (!(BuildPath(acPath, m_acTextureFolder, pcName, ".dds") && AssetFileExists(ms_pkTexturePack, acPath)) &&
        !(BuildPath(acPath, m_acTextureFolder, pcName, ".tga") && AssetFileExists(ms_pkTexturePack, acPath))) {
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
    const bool bMissingFile =
        std::strcmp(pcPath, kMissingTexturePath) == 0 && !AssetFileExists(ms_pkTexturePack, pcPath);
    NiPointer<NiSourceTexture> spTexture;
    if (!bMissingFile) spTexture = NiSourceTexture::CreateFromFile(pcPath, NiTexture::DefaultPrefs, false);
    if (!spTexture) {
        if (bMissingFile) ReportBuiltInFallback(pcPath, m_bReportedBuiltInTexture);
        spTexture = NiSourceTexture::CreateFromPixelData(
            NiTexture::GetFallbackPixelData(nullptr, NiTexture::FALLBACK_NO_PIXELS), NiTexture::DefaultPrefs);
    }
    kEntry.SetTexture(spTexture);
}

BrTextureEntry* BrAssetManager::GetFallbackTexture() {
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

BrModelResource* BrAssetManager::GetModelResource(const char* pcName, bool bDefer, bool bReduce) {
    if (!pcName) pcName = "";
    const std::uint32_t uiHash = NameHash(pcName);
    for (std::uint32_t i = 0; i < m_uiModelCount; ++i) {
        ModelEntry& kEntry = m_akModels[i];
        if (m_auiModelHashes[i] != uiHash || !BrString::EqualsIgnoreCase(kEntry.m_pkResource->GetName(), pcName)) {
            continue;
        }
        if (!bDefer && kEntry.m_uiState == WAITING) LoadModelFile(kEntry, pcName);
        return kEntry.m_pkResource;
    }
    if (m_uiModelCount == kMaxModels) {
        platform::DebugOutput("BrAssetManager: the model cache is full (" + std::to_string(kMaxModels) + "); \"" +
                              pcName + "\" gets the missing model\n");
        return GetFallbackModel();
    }
    auto* pkResource = new BrModelResource(pcName);
    LoadLocators(pkResource, pcName);
    pkResource->SetFullDetail(!bReduce);
    m_auiModelHashes[m_uiModelCount] = uiHash;
    ModelEntry& kEntry = m_akModels[m_uiModelCount++];
    kEntry = ModelEntry();
    kEntry.m_pkResource = pkResource;
    kEntry.m_uiSkippedMipLevels = bReduce && ms_bTextureReduction ? ms_uiTextureReductionLevels : 0;
    if (!bDefer) LoadModelFile(kEntry, pcName);
    return pkResource;
}

void BrAssetManager::LoadModelFile(ModelEntry& kEntry, const char* pcName) {
    char acPath[kPathSize];
    if (!BuildPath(acPath, m_acModelFolder, pcName, ".nif") || !AssetFileExists(ms_pkModelPack, acPath)) {
        std::snprintf(acPath, kPathSize, "%s", kMissingModelPath);
    }
    LoadModelFromPath(kEntry, acPath);
}

void BrAssetManager::LoadModelFromPath(ModelEntry& kEntry, const char* pcPath) {
    NiObjectStream kStream;
    kStream.SetTextureCatalog(new BrModelTextureCatalog(kEntry.m_uiSkippedMipLevels));
    bool bRead = false;
    if (ms_pkModelPack) {
        BrPackedFile kFile;
        bRead = kFile.Read(*ms_pkModelPack, pcPath);
        if (bRead) kStream.LoadFromBuffer(kFile.GetData(), kFile.GetSize());
    } else {
        bRead = platform::FileExists(pcPath);
        if (bRead) kStream.LoadFromPath(pcPath);
    }
    if (!bRead && std::strcmp(pcPath, kMissingModelPath) == 0) {
        ReportBuiltInFallback(pcPath, m_bReportedBuiltInModel);
        NiPointer<NiNode> spEmpty = new NiNode();
        spEmpty->SetName(kFallbackModelName);
        kStream.AddTopLevelObject(spEmpty);
    }
    kEntry.m_pkResource->FinishLoad(kStream);
    kEntry.m_uiState = LOADED;
}

BrModelResource* BrAssetManager::GetFallbackModel() {
    if (!m_pkFallbackModel) {
        m_pkFallbackModel = new BrModelResource(kFallbackModelName);
        m_pkFallbackModel->SetFullDetail(true);
        ModelEntry kEntry;
        kEntry.m_pkResource = m_pkFallbackModel;
        LoadModelFromPath(kEntry, kMissingModelPath);
    }
    return m_pkFallbackModel;
}

const BrAssetManager::ModelEntry* BrAssetManager::GetModelEntryAt(std::uint32_t uiIndex) const {
    return uiIndex < m_uiModelCount ? &m_akModels[uiIndex] : nullptr;
}

void BrAssetManager::LoadLocators(BrModelResource* pkResource, const char* pcName) {
    char acPath[kPathSize];
    const char* pcSuffix = BrDocumentReader::IsBrxMode() ? "_Locators.brx" : "_Locators.xml";
    if (!BuildPath(acPath, m_acModelFolder, pcName, pcSuffix)) return;
    if (!AssetFileExists(BrPackArchive::GetGlobal(), acPath)) return;
    pkResource->ReadLocatorFile(acPath);
}

// --- Queries and purging -----------------------------------------------------------------------

void BrAssetManager::GetLoadCounts(std::uint32_t& ruiTotal, std::uint32_t& ruiLoaded) const {
    ruiTotal = m_uiModelCount + GetAnimationCount();
    ruiLoaded = 0;
    for (std::uint32_t i = 0; i < m_uiModelCount; ++i) {
        if (m_akModels[i].m_uiState == LOADED) ++ruiLoaded;
    }
}

void BrAssetManager::PurgeCaches(bool bKeepPreloaded) {
    // A freed entry takes the last one's place, which is then looked at in turn.
    for (std::uint32_t i = 0; i < m_uiModelCount;) {
        if (bKeepPreloaded && IsKeptByPreload(m_akModels[i].m_pkResource->GetName())) {
            ++i;
            continue;
        }
        delete m_akModels[i].m_pkResource;
        m_auiModelHashes[i] = m_auiModelHashes[--m_uiModelCount];
        m_akModels[i] = m_akModels[m_uiModelCount];
        m_akModels[m_uiModelCount] = ModelEntry();
    }
    for (std::uint32_t i = 0; i < m_uiTextureCount;) {
        if (bKeepPreloaded && IsKeptByPreload(m_apkTextures[i]->GetName())) {
            ++i;
            continue;
        }
        delete m_apkTextures[i];
        m_auiTextureHashes[i] = m_auiTextureHashes[--m_uiTextureCount];
        m_apkTextures[i] = m_apkTextures[m_uiTextureCount];
        m_apkTextures[m_uiTextureCount] = nullptr;
    }
}

// --- Events and the debug page -------------------------------------------------------------------

void BrAssetManager::OnEvent(BrEventSource*) {
    // The frame clock drives the loading step and the overlay source the loading text; both
    // come with the request queues.
}

void BrAssetManager::OnOpen() {
    constexpr std::uint32_t kHeadingRow = 3;
    AddLabel("Loaded models", 0, kHeadingRow);
    AddLabel("Loaded textures", 35, kHeadingRow);
    AddLabel("Loaded animations", 70, kHeadingRow);
    for (std::uint32_t i = 0; i < m_uiModelCount; ++i) {
        AddLabel(m_akModels[i].m_pkResource->GetName(), 2, kHeadingRow + 1 + i);
    }
    for (std::uint32_t i = 0; i < m_uiTextureCount; ++i) {
        AddLabel(m_apkTextures[i]->GetName(), 37, kHeadingRow + 1 + i);
    }
}

void BrAssetManager::Draw() {
    BrDebugPage::Draw();
    const std::uint32_t auiCounts[] = {m_uiModelCount, m_uiTextureCount, GetAnimationCount()};
    const std::uint32_t auiColumns[] = {13, 50, 87};
    for (std::uint32_t i = 0; i < 3; ++i) {
        char acCount[16];
        std::snprintf(acCount, sizeof(acCount), "[%d]", static_cast<int>(auiCounts[i]));
        DrawCellText(auiColumns[i], 3, acCount, kWhite);
    }
}

// --- Creator ---------------------------------------------------------------------------------

namespace {

BrAssetManager* g_pkCreatedManager = nullptr;

}  // namespace

BrAssetManager* BrCreateAssetManager() {
    if (g_pkCreatedManager) return g_pkCreatedManager;
    g_pkCreatedManager = BrNew<BrAssetManager>(kObjectCategory, kObjectSub);
    if (g_pkCreatedManager) {
        g_pkCreatedManager->SetTextureFolder("Gamedata/Textures");
        g_pkCreatedManager->SetModelFolder("Gamedata/Models");
        g_pkCreatedManager->SetAnimationFolder("Gamedata/Animations");
    }
    return g_pkCreatedManager;
}

void BrDestroyAssetManager() {
    BrDeleteTyped(kObjectCategory, kObjectSub, g_pkCreatedManager);
}
