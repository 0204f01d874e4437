#pragma once
// The one place the game gets its models, textures and animations from. A
// request names the asset by its bare name; the manager adds the folder of its kind and
// the extension, looks the file up in the pack of that kind (or on disk when no pack is
// open), puts the fixed fallback file of its kind in place of a missing one, and keeps the
// result for the rest of the run: each file is read once, and names compare ignoring case.
//
// Fallback files: "GameData/EngineData/MissingTexture.dds",
// "GameData/EngineData/MissingModel.nif" and "GameData/EngineData/MissingAnimation.kf".
// When the fallback file itself is absent, the engine's built-in replacement image, an
// empty node named "MissingModel" and an empty sequence named "MissingAnimation" stand in
// (reported once). A full cache (600 textures, 800 models, 1500 animations) refuses a new
// name with a message and answers the fallback of its kind.
//
// Model instances may be used before their model has arrived: animation requests and
// geometry visits made too early wait in two queues (1000 and 8192 entries; a full queue
// refuses with a message) until the loading step runs them.
//
// The loading step (Update, run by the frame clock while incremental update is on) reads
// at most one waiting file per frame: the asset at the preload cursor first, then the first
// waiting animation, then the first waiting model. The preload list (2000 entries, read
// from a document of MODEL, ANIMATION and TEXTURE elements, each with "filename") names what
// to load first and what PurgeCaches(true) keeps.
//
// The packs are process-wide: the game's factory opens them before the manager exists
// and its shutdown closes them after the manager is gone.

#include "core/debug/BrDebugPage.h"
#include "core/documents/BrSerialisable.h"
#include "core/events/BrListener.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstdint>
#include <memory>

class BrAnimation;
class BrAnimationResource;
class BrAttributeList;
class BrModelInstance;
class BrModelResource;
class BrPackArchive;
class BrVariant;
class NiGeometry;
class BrTextureEntry;
class BrTextureHandle;

class BrAssetManager : public BrSerialisable, public BrDebugPage, public BrListener {
public:
    static constexpr std::uint32_t kFolderSize = 256;
    static constexpr std::uint32_t kPathSize = 512;
    static constexpr std::uint32_t kMaxTextures = 600;
    static constexpr std::uint32_t kMaxModels = 800;
    static constexpr std::uint32_t kMaxAnimations = 1500;
    static constexpr std::uint32_t kMaxPendingAnimations = 1000;
    static constexpr std::uint32_t kMaxDeferredVisits = 8192;
    static constexpr std::uint32_t kMaxPreloadEntries = 2000;
    static constexpr std::uint32_t kLoadingTextSize = 256;
    static constexpr const char* kMissingTexturePath = "GameData/EngineData/MissingTexture.dds";
    static constexpr const char* kMissingModelPath = "GameData/EngineData/MissingModel.nif";
    static constexpr const char* kMissingAnimationPath = "GameData/EngineData/MissingAnimation.kf";

    enum LoadState : std::uint32_t { WAITING = 0, LOADING = 1, LOADED = 2 };
    enum PreloadKind : std::uint32_t { PRELOAD_MODEL = 0, PRELOAD_ANIMATION = 1, PRELOAD_TEXTURE = 2 };

    struct ModelEntry {
        // 0 loads full textures.
        std::uint32_t m_uiSkippedMipLevels = 0;
        std::uint32_t m_uiState = WAITING;
        BrModelResource* m_pkResource = nullptr;
    };

    struct AnimationEntry {
        std::uint32_t m_uiState = WAITING;
        BrAnimationResource* m_pkResource = nullptr;
    };

    // What a geometry visit calls on each geometry leaf of an instance.
    using VisitCallback = void (*)(NiGeometry* pkGeometry, const BrVariant& kValue);

    // Registers the debug page, makes the model-loaded source, listens to the frame clock
    // and the overlay source, and lets copies of engine objects keep their names.
    BrAssetManager();
    ~BrAssetManager() override;
    BrAssetManager(const BrAssetManager&) = delete;
    BrAssetManager& operator=(const BrAssetManager&) = delete;

    // The live manager; null before it is made and after it is destroyed.
    static BrAssetManager* Get() { return ms_pkInstance; }

    // --- Folders ------------------------------------------------------------------------
    // The text is cut to 254 characters, then "/" is added unless it ends in '/' or '\'.
    void SetTextureFolder(const char* pcFolder);
    void SetModelFolder(const char* pcFolder);
    void SetAnimationFolder(const char* pcFolder);
    const char* GetTextureFolder() const { return m_acTextureFolder; }
    const char* GetModelFolder() const { return m_acModelFolder; }
    const char* GetAnimationFolder() const { return m_acAnimationFolder; }

    // --- Packs ----------------------------------------------------------------------------
    // Each makes the pack of its kind global (null when no object could be made) and
    // answers it, closing the one of that kind open before. The texture pack also becomes
    // the engine's file hook, so every later engine file open goes through it.
    static BrPackArchive* OpenModelPack(const char* pcFileName);
    static BrPackArchive* OpenTexturePack(const char* pcFileName);
    static BrPackArchive* OpenAnimationPack(const char* pcFileName);
    static void CloseAssetPacks();
    static BrPackArchive* GetModelPack() { return ms_pkModelPack; }
    static BrPackArchive* GetTexturePack() { return ms_pkTexturePack; }
    static BrPackArchive* GetAnimationPack() { return ms_pkAnimationPack; }

    // Loads a NIF file that is no cached model: from the model pack, read whole, when it
    // is open, else from disk. False when the file cannot be read or loaded.
    static bool LoadStream(const char* pcFileName, NiObjectStream& kStream);

    // --- Textures ---------------------------------------------------------------------------
    // The cached entry of that name, loaded on first request; never null.
    BrTextureEntry* GetTexture(const char* pcName);
    // A new handle with its own copy of the texture; DeleteTextureHandle frees it (null
    // is ignored).
    BrTextureHandle* CreateTextureHandle(const char* pcName);
    static void DeleteTextureHandle(BrTextureHandle* pkHandle);

    // --- Models -----------------------------------------------------------------------------
    // The shared resource of that name. A new name reads its locators at once; its model is
    // loaded now unless bDefer, in which case it waits for the loading step. Without bDefer
    // a waiting model found in the cache is loaded now. bReduce lets the model show reduced
    // textures and detail.
    BrModelResource* GetModelResource(const char* pcName, bool bDefer, bool bReduce);
    // Reads the model file of the entry's resource and finishes the resource; the entry
    // ends loaded, whatever the file held.
    void LoadModelFile(ModelEntry& kEntry, const char* pcName);
    // Reads the model's locator file, if there is one, into the resource.
    void LoadLocators(BrModelResource* pkResource, const char* pcName);

    // --- Model instances (the caller owns each and hands it back to ReleaseModel) ---------
    // A new instance of the named model, made before a waiting model is loaded. With
    // bReduce and texture reduction on, a model first asked for here skips one mip level
    // whatever the configured levels. The source file and line name the caller.
    BrModelInstance* GetModelInstance(const char* pcName, bool bDefer, bool bReduce, const char* pcFile = nullptr,
                                      int iLine = 0);
    // A new instance of a resource of this manager; null, with a message, for any other.
    BrModelInstance* CreateInstanceOfResource(BrModelResource* pkResource, bool bDefer, const char* pcFile = nullptr,
                                              int iLine = 0);
    // Drops the instance's waiting animation requests, then destroys it; null is ignored.
    void ReleaseModel(BrModelInstance* pkInstance);

    // --- Animations ------------------------------------------------------------------------
    // The shared resource of that name, loaded now unless bDefer (as for models).
    BrAnimationResource* GetAnimationResource(const char* pcName, bool bDefer);
    // A new handle of the named animation, made before a waiting animation is loaded.
    BrAnimation* GetAnimation(const char* pcName, bool bDefer, const char* pcFile = nullptr, int iLine = 0);
    // A new handle of a resource of this manager; null, with a message, for any other.
    BrAnimation* CreateAnimationHandle(BrAnimationResource* pkResource, bool bDefer, const char* pcFile = nullptr,
                                       int iLine = 0);
    // Drops the waiting animation requests that name the handle, its sequence copy and the
    // handle; null is ignored.
    void ReleaseAnimation(BrAnimation* pkAnimation);
    // Reads the animation file of the entry's resource; the entry ends loaded, whatever
    // the file held.
    void LoadAnimationFile(AnimationEntry& kEntry, const char* pcName);

    // --- Request queues ----------------------------------------------------------------------
    // Remembers a request to play the animation on the instance once both are loaded.
    void AddPendingAnimation(BrModelInstance* pkInstance, BrAnimation* pkAnimation);
    // Plays each remembered request whose model and animation are both loaded and drops it.
    void RunPendingAnimations();
    // Remembers a geometry visit of an instance whose model has not arrived. A visit right
    // behind one of the same instance and callback only replaces that one's value.
    void AddDeferredVisit(BrModelInstance* pkInstance, VisitCallback pfnCallback, const BrVariant& kValue);
    void CancelDeferredVisits(BrModelInstance* pkInstance);
    // Runs each remembered visit whose model is loaded and drops it.
    void RunDeferredVisits();
    // Removal moves the last request into the freed place, so the order is not kept.
    std::uint32_t GetPendingAnimationCount() const { return m_uiPendingAnimationCount; }
    std::uint32_t GetDeferredVisitCount() const { return m_uiDeferredVisitCount; }

    // --- Loading step and preload list --------------------------------------------------------
    // One step of loading, run each frame from the frame clock; the delta is not used. Does
    // nothing unless incremental update is on and no background load is running.
    void Update(float fDelta);
    // Complete an entry whose file was read in the background (LOADING) from the manager's
    // stream: the entry ends loaded and the waiting requests run. Other entries stay as they are.
    void FinishPendingModel(ModelEntry& kEntry);
    void FinishPendingAnimation(AnimationEntry& kEntry);
    // Reads the waiting entry's file into the manager's stream and marks the entry as loading
    // in the background (the stream finishes on this thread). False, with nothing changed,
    // for an index that is no waiting entry or while a background load is running. Nothing in
    // the game starts one.
    bool StartBackgroundModelLoad(std::uint32_t uiIndex);
    bool StartBackgroundAnimationLoad(std::uint32_t uiIndex);
    // The place of the entry loading in the background, or kNoBackgroundLoad.
    static constexpr std::int32_t kNoBackgroundLoad = -1;
    std::int32_t GetBackgroundModelIndex() const { return m_iBackgroundModel; }
    std::int32_t GetBackgroundAnimationIndex() const { return m_iBackgroundAnimation; }

    // Reads a preload document with this manager as its root.
    void ReadPreloadDocument(const char* pcPath);
    // A MODEL, ANIMATION or TEXTURE element appends its "filename" unless already listed;
    // other tags are ignored with a message. No element makes a child.
    BrSerialisable* CreateChild(const char* pcTag, BrAttributeList& kAttributes) override;
    bool IsOnPreloadList(const char* pcName, PreloadKind eKind) const;
    std::uint32_t GetPreloadCount() const { return m_uiPreloadCount; }
    std::uint32_t GetPreloadCursor() const { return m_uiPreloadCursor; }
    // The name and kind of a listed asset; false past the end.
    bool GetPreloadEntryAt(std::uint32_t uiIndex, const char*& rpcName, PreloadKind& reKind) const;

    // The text the overlay shows while the show-loading-text flag is on: the model, then
    // (replacing it) the animation being loaded in the background; empty when none is.
    void BuildLoadingText(char (&acText)[kLoadingTextSize]) const;

    // --- Switches (the device check and the game's start-up) -------------------------------
    static void SetTextureReduction(bool bOn) { ms_bTextureReduction = bOn; }
    static void SetTextureReductionLevels(std::uint32_t uiLevels) { ms_uiTextureReductionLevels = uiLevels; }
    static void SetReducedModelDetail(bool bOn) { ms_bReducedModelDetail = bOn; }
    static bool GetTextureReduction() { return ms_bTextureReduction; }
    static std::uint32_t GetTextureReductionLevels() { return ms_uiTextureReductionLevels; }
    static bool GetReducedModelDetail() { return ms_bReducedModelDetail; }
    void SetShowLoadingText(bool bShow) { m_bShowLoadingText = bShow; }
    void SetIncrementalUpdate(bool bOn) { m_bIncrementalUpdate = bOn; }
    bool GetShowLoadingText() const { return m_bShowLoadingText; }
    bool GetIncrementalUpdate() const { return m_bIncrementalUpdate; }

    // --- Queries ------------------------------------------------------------------------------
    // Total: model and animation entries; loaded: those of them that are loaded.
    void GetLoadCounts(std::uint32_t& ruiTotal, std::uint32_t& ruiLoaded) const;
    std::uint32_t GetTextureCount() const { return m_uiTextureCount; }
    std::uint32_t GetModelCount() const { return m_uiModelCount; }
    std::uint32_t GetAnimationCount() const { return m_uiAnimationCount; }
    const BrTextureEntry* GetTextureAt(std::uint32_t uiIndex) const;
    const ModelEntry* GetModelEntryAt(std::uint32_t uiIndex) const;
    const AnimationEntry* GetAnimationEntryAt(std::uint32_t uiIndex) const;
    NiObjectStream& GetBackgroundStream() { return m_kStream; }

    // Frees every cached asset, walking the animations, the models and then the textures. With
    // bKeepPreloaded the assets on the preload list stay.
    void PurgeCaches(bool bKeepPreloaded);

    // --- Events and the debug page -----------------------------------------------------------
    void OnEvent(BrEventSource* pkSource) override;
    void OnOpen() override;
    void Draw() override;

private:
    // Closes the texture pack, and takes it off the engine's file hook when it is there.
    static void CloseTexturePack();
    // The path of a file of the folder, name and extension, cut to nothing when it does not
    // fit (the file then counts as missing).
    static bool BuildPath(char (&acPath)[kPathSize], const char* pcFolder, const char* pcName, const char* pcExtension);
    static bool AssetFileExists(BrPackArchive* pkPack, const char* pcPath);
    // BuildPath and AssetFileExists together: false when the file is not there.
    static bool FindAssetFile(char (&acPath)[kPathSize], BrPackArchive* pkPack, const char* pcFolder,
                              const char* pcName, const char* pcExtension);
    // The path of the named asset's file, or of the fallback file of its kind when that is not there.
    void ResolveModelPath(char (&acPath)[kPathSize], const char* pcName) const;
    void ResolveAnimationPath(char (&acPath)[kPathSize], const char* pcName) const;
    static void SetFolder(char (&acFolder)[kFolderSize], const char* pcText);
    // Names are compared in cache order; the hash of each cached name, kept beside the
    // cache, lets the scan skip entries without comparing their text.
    static std::uint32_t NameHash(const char* pcName);

    void LoadTextureEntry(BrTextureEntry& kEntry, const char* pcPath);
    void LoadModelFromPath(ModelEntry& kEntry, const char* pcPath);
    void LoadAnimationFromPath(AnimationEntry& kEntry, const char* pcPath);
    // Reads the file from the pack of its kind (or disk) into the stream. A missing fallback
    // file gives the built-in stand-in: the model's is put in the stream; for an animation the
    // answer is false and the resource is to take the stand-in instead.
    void ReadModelFile(NiObjectStream& kStream, const char* pcPath);
    bool ReadAnimationFile(NiObjectStream& kStream, const char* pcPath);
    ModelEntry* FindModelEntry(const char* pcName, std::uint32_t uiHash);
    ModelEntry* FindModelEntry(const BrModelResource* pkResource);
    AnimationEntry* FindAnimationEntry(const char* pcName, std::uint32_t uiHash);
    AnimationEntry* FindAnimationEntry(const BrAnimationResource* pkResource);
    // A new cache entry, loaded now unless bDefer; the fallback when the cache is full.
    BrModelResource* AddModel(const char* pcName, std::uint32_t uiHash, bool bDefer, bool bReduce,
                              std::uint32_t uiReducedMipLevels);
    BrAnimationResource* AddAnimation(const char* pcName, std::uint32_t uiHash, bool bDefer);
    // Loads a waiting entry now or finishes one loading in the background, and runs the
    // requests that waited for it; a loaded one stays as it is.
    void CompleteModel(ModelEntry& kEntry);
    void CompleteAnimation(AnimationEntry& kEntry);
    void RemoveDeferredVisitAt(std::uint32_t uiIndex);
    BrTextureEntry* GetFallbackTexture();
    BrModelResource* GetFallbackModel();
    BrAnimationResource* GetFallbackAnimation();
    void ReportBuiltInFallback(const char* pcPath, bool& rbReported);
    // Appends unless the list is full (then refused with a message).
    void AddPreloadEntry(const char* pcName, PreloadKind eKind);
    // The first waiting entry from the first place that may hold one; null when none waits.
    ModelEntry* FirstWaitingModel();
    AnimationEntry* FirstWaitingAnimation();
    // Step 1 of the loading step: loads the asset at the preload cursor; false when it is not
    // waiting.
    bool LoadPreloadEntry();
    void LoadModelStep(ModelEntry& kEntry);
    void LoadAnimationStep(AnimationEntry& kEntry);
    void FinishBackgroundLoads();
    void DrawLoadingText() const;

    char m_acTextureFolder[kFolderSize] = {};
    char m_acModelFolder[kFolderSize] = {};
    char m_acAnimationFolder[kFolderSize] = {};

    std::uint32_t m_uiTextureCount = 0;
    BrTextureEntry* m_apkTextures[kMaxTextures] = {};
    std::uint32_t m_auiTextureHashes[kMaxTextures] = {};
    std::uint32_t m_uiModelCount = 0;
    ModelEntry m_akModels[kMaxModels];
    std::uint32_t m_auiModelHashes[kMaxModels] = {};
    std::uint32_t m_uiAnimationCount = 0;
    AnimationEntry m_akAnimations[kMaxAnimations];
    std::uint32_t m_auiAnimationHashes[kMaxAnimations] = {};

    struct PendingAnimation {
        BrModelInstance* m_pkInstance = nullptr;
        BrAnimation* m_pkAnimation = nullptr;
    };
    struct DeferredVisit;
    std::uint32_t m_uiPendingAnimationCount = 0;
    PendingAnimation m_akPendingAnimations[kMaxPendingAnimations];
    std::uint32_t m_uiDeferredVisitCount = 0;
    // Kept apart from this object, which the game makes from a small slot.
    std::unique_ptr<DeferredVisit[]> m_pkDeferredVisits;

    struct PreloadEntry;
    std::uint32_t m_uiPreloadCount = 0;
    std::uint32_t m_uiPreloadCursor = 0;
    // Kept apart from this object like the visits.
    std::unique_ptr<PreloadEntry[]> m_pkPreload;

    // Entries only leave the waiting state (until a purge reorders them), so the places
    // below these hold none and the step's scans start here.
    std::uint32_t m_uiFirstWaitingModel = 0;
    std::uint32_t m_uiFirstWaitingAnimation = 0;

    std::int32_t m_iBackgroundModel = kNoBackgroundLoad;
    std::int32_t m_iBackgroundAnimation = kNoBackgroundLoad;
    // The background animation's fallback file was missing too: finishing hands over the
    // built-in stand-in, which no stream holds.
    bool m_bBackgroundAnimationStandIn = false;

    bool m_bShowLoadingText = false;
    bool m_bIncrementalUpdate = false;

    // What a full cache answers, made on first need and owned apart from the caches.
    BrTextureEntry* m_pkFallbackTexture = nullptr;
    BrModelResource* m_pkFallbackModel = nullptr;
    BrAnimationResource* m_pkFallbackAnimation = nullptr;
    bool m_bReportedBuiltInTexture = false;
    bool m_bReportedBuiltInModel = false;
    bool m_bReportedBuiltInAnimation = false;

    NiObjectStream m_kStream;

    static BrAssetManager* ms_pkInstance;
    static BrPackArchive* ms_pkModelPack;
    static BrPackArchive* ms_pkTexturePack;
    static BrPackArchive* ms_pkAnimationPack;
    static bool ms_bTextureReduction;
    static std::uint32_t ms_uiTextureReductionLevels;
    static bool ms_bReducedModelDetail;
};

// The game's start-up: the manager from slot (1, 3) with its folders "Gamedata/Textures",
// "Gamedata/Models" and "Gamedata/Animations"; null when the slot has no memory. A second
// call answers the manager already made.
BrAssetManager* BrCreateAssetManager();
// Destroys the manager made by BrCreateAssetManager; nothing when there is none.
void BrDestroyAssetManager();
