// Loading 800 generated models that name 600 textures through the asset manager from packs,
// against NiObjectStream reading the same model bytes from memory; then asking for every
// model again, which the cache answers.

#include "core/pack/BrPackArchive.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/stream/NiTextureCatalog.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "platform/PlatformFileSystem.h"
#include "shell/assets/BrAssetManager.h"
#include "tests/support/TempDirectory.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Compares three ways to get the same 800 models: streaming their bytes from memory, loading them
// through BrAssetManager from packs, and asking a manager that already holds them. Data makes the
// models and packs once, on its first call, and also switches the working directory and starts the
// engine's static data, so each benchmark calls it before it touches streams or managers. The
// packs are opened and closed through static calls, apart from any one manager, and are closed
// after the manager is gone.
constexpr std::uint32_t kModelCount = 800;
constexpr std::uint32_t kTextureCount = 600;
constexpr std::uint32_t kTexturesPerModel = 3;
constexpr std::uint32_t kPartsPerModel = 8;

std::string ModelName(std::uint32_t i) {
    return "Model" + std::to_string(i);
}

// A model of a few named nodes, each part carrying a texturing property whose base map names
// one of the textures.
std::string ModelBytes(std::uint32_t uiModel) {
    NiPointer<NiNode> spRoot = new NiNode();
    spRoot->SetName(ModelName(uiModel).c_str());
    for (std::uint32_t uiPart = 0; uiPart < kPartsPerModel; ++uiPart) {
        NiPointer<NiNode> spPart = new NiNode();
        spPart->SetName(("Part" + std::to_string(uiPart)).c_str());
        // Parts 0 to 2 get a texture, parts 3 to 7 stay plain nodes.
        if (uiPart < kTexturesPerModel) {
            // Model 1 names textures 3, 4 and 5, and model 200 starts at 0 again. The 2400
            // references therefore name each of the 600 textures four times, so the models share
            // textures.
            const std::uint32_t uiTexture = (uiModel * kTexturesPerModel + uiPart) % kTextureCount;
            auto* pkTexturing = new NiTexturingProperty();
            pkTexturing->SetBaseTexture(
                NiSourceTexture::CreateFromFile(("textures\\Tex" + std::to_string(uiTexture) + ".dds").c_str()));
            spPart->AttachProperty(pkTexturing);
        }
        spRoot->AddChild(spPart);
    }
    NiObjectStream kStream;
    kStream.AddTopLevelObject(spRoot);
    unsigned char* pucData = nullptr;
    std::uint32_t uiSize = 0;
    kStream.SaveToBuffer(pucData, uiSize);
    // The length is passed explicitly because the stream's bytes may contain zeros. The buffer
    // belongs to the caller after SaveToBuffer, hence the delete[] once it is copied.
    std::string kBytes(reinterpret_cast<const char*>(pucData), uiSize);
    delete[] pucData;
    return kBytes;
}

// The packs of the models and textures in a folder of their own, made once.
class AssetData {
public:
    // The old directory is recorded before the body changes it. The relative pack and folder names
    // used later resolve against the new one, so the switch comes first, and Startup has to
    // precede ModelBytes, which creates engine objects.
    AssetData() : m_kPrevious(std::filesystem::current_path()) {
        std::filesystem::current_path(m_kTemp.Path());
        platform::ForgetCachedListings();
        NiStaticData::Startup();
        std::vector<std::string> kModelFiles;
        for (std::uint32_t i = 0; i < kModelCount; ++i) {
            m_kModelBytes.push_back(ModelBytes(i));
            kModelFiles.push_back("Gamedata/Models/" + ModelName(i) + ".nif");
            m_kTemp.WriteFile(kModelFiles.back(), m_kModelBytes.back());
        }
        std::vector<std::string> kTextureFiles;
        for (std::uint32_t i = 0; i < kTextureCount; ++i) {
            kTextureFiles.push_back("Gamedata/Textures/Tex" + std::to_string(i) + ".dds");
            m_kTemp.WriteFile(kTextureFiles.back(), "texture");
        }
        WritePack("Models.pak", kModelFiles);
        WritePack("Textures.pak", kTextureFiles);
    }
    ~AssetData() {
        // Runs before the members are destroyed, so the process has left the temporary folder by
        // the time m_kTemp goes.
        NiStaticData::Shutdown();
        std::filesystem::current_path(m_kPrevious);
    }

    const std::vector<std::string>& ModelBytesList() const { return m_kModelBytes; }

private:
    // Adds the files under their relative names, the same folders that OpenManager sets. The loose
    // files are removed only after the archive is closed; from then on the packs alone hold them.
    void WritePack(const char* pcPack, const std::vector<std::string>& kFiles) {
        BrPackArchive kWriter;
        kWriter.OpenArchive(pcPack, true);
        for (const std::string& kFile : kFiles) kWriter.AddFile(kFile.c_str());
        kWriter.CloseArchive();
        for (const std::string& kFile : kFiles) std::filesystem::remove(m_kTemp.Path() / kFile);
    }

    test_support::TempDirectory m_kTemp;
    std::filesystem::path m_kPrevious;
    std::vector<std::string> m_kModelBytes;
};

AssetData& Data() {
    static AssetData s_kData;
    return s_kData;
}

std::unique_ptr<BrAssetManager> OpenManager() {
    BrAssetManager::OpenModelPack("Models.pak");
    BrAssetManager::OpenTexturePack("Textures.pak");
    auto pkManager = std::make_unique<BrAssetManager>();
    pkManager->SetTextureFolder("Gamedata/Textures");
    pkManager->SetModelFolder("Gamedata/Models");
    return pkManager;
}

// Answers one texture for every name, so the stream searches no disk for texture files.
class SharedTextureCatalog : public NiTextureCatalog {
public:
    SharedTextureCatalog() : m_spTexture(NiSourceTexture::CreateFromFile("Shared.dds")) {}
    // Ignores the name; the member pointer keeps the one texture alive for as long as the catalog
    // lives.
    NiObject* Find(const char*, const NiObject*) override { return m_spTexture; }
    // Drops what the stream reports, so Find goes on giving the same answer.
    void Remember(const char*, NiObject*) override {}

private:
    NiPointer<NiSourceTexture> m_spTexture;
};

// The stream alone, reading each model's bytes from memory: with its default catalog, which
// looks for each texture file on disk, and with a catalog that answers at once.
void StreamFromMemory(benchmark::State& kState, bool bSharedCatalog) {
    // Has to come before the catalog is made: the first call starts the static data, and the
    // catalog's constructor creates a texture.
    const auto& kBytes = Data().ModelBytesList();
    NiPointer<NiTextureCatalog> spShared = bSharedCatalog ? new SharedTextureCatalog() : nullptr;
    for (auto _ : kState) {
        for (const std::string& kModel : kBytes) {
            // A fresh stream for each model, so no objects of the previous one are carried over;
            // the shared catalog is the one thing they have in common.
            NiObjectStream kStream;
            if (spShared) kStream.SetTextureCatalog(spShared);
            kStream.LoadFromBuffer(kModel.data(), static_cast<std::uint32_t>(kModel.size()));
            benchmark::DoNotOptimize(kStream.GetTopLevelObjectCount());
        }
    }
    // The counter multiplies by the iterations itself, so it takes the models of one iteration: at
    // 40 ms per iteration it shows 20,000 models/s.
    kState.counters["models/s"] = benchmark::Counter(double(kModelCount), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_StreamFromMemory(benchmark::State& kState) {
    StreamFromMemory(kState, false);
}
BENCHMARK(BM_StreamFromMemory)->Unit(benchmark::kMillisecond);

void BM_StreamFromMemoryNoTextureSearch(benchmark::State& kState) {
    StreamFromMemory(kState, true);
}
BENCHMARK(BM_StreamFromMemoryNoTextureSearch)->Unit(benchmark::kMillisecond);

void BM_AssetManagerLoadsFromPacks(benchmark::State& kState) {
    // Called for its side effects: OpenManager needs the packs in the working directory.
    Data();
    std::vector<std::string> kNames;
    for (std::uint32_t i = 0; i < kModelCount; ++i) kNames.push_back(ModelName(i));
    for (auto _ : kState) {
        kState.PauseTiming();
        // A new manager per iteration starts with an empty cache, so each name is loaded and not
        // looked up. Opening and closing stay outside the timing.
        auto pkManager = OpenManager();
        kState.ResumeTiming();
        for (const std::string& kName : kNames) {
            benchmark::DoNotOptimize(pkManager->GetModelResource(kName.c_str(), false, false));
        }
        kState.PauseTiming();
        pkManager.reset();
        BrAssetManager::CloseAssetPacks();
        kState.ResumeTiming();
    }
    kState.counters["models/s"] = benchmark::Counter(double(kModelCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AssetManagerLoadsFromPacks)->Unit(benchmark::kMillisecond);

void BM_CachedModelLookups(benchmark::State& kState) {
    Data();
    auto pkManager = OpenManager();
    std::vector<std::string> kNames;
    for (std::uint32_t i = 0; i < kModelCount; ++i) {
        kNames.push_back(ModelName(i));
        // Fills the cache before the timed loop, which then asks for the same 800 names with the
        // same arguments.
        pkManager->GetModelResource(kNames.back().c_str(), false, false);
    }
    for (auto _ : kState) {
        for (const std::string& kName : kNames) {
            benchmark::DoNotOptimize(pkManager->GetModelResource(kName.c_str(), false, false));
        }
    }
    kState.counters["lookups/s"] = benchmark::Counter(double(kModelCount), benchmark::Counter::kIsIterationInvariantRate);
    pkManager.reset();
    BrAssetManager::CloseAssetPacks();
}
BENCHMARK(BM_CachedModelLookups)->Unit(benchmark::kMillisecond);

}  // namespace
