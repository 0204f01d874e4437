#pragma once
// An asset manager over a recording renderer, working inside a fresh folder (packs name
// their files relative to the working folder), with writers of the model, texture, pack
// and locator files the tests ask for. Files go below one "Gamedata" folder: names in
// other letter case ("GameData/EngineData") find it as they would on Windows.

#include "core/documents/BrDocumentReader.h"
#include "core/pack/BrPackArchive.h"
#include "engine/animation/interpolators/NiQuatTransform.h"
#include "engine/animation/interpolators/NiTransformInterpolator.h"
#include "engine/animation/sequences/NiControllerSequence.h"
#include "engine/animation/sequences/NiStringPalette.h"
#include "engine/animation/sequences/NiTextKeyExtraData.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/texture/NiSourceTexture.h"
#include "platform/PlatformFileSystem.h"
#include "platform/PlatformMessage.h"
#include "shell/assets/BrAssetManager.h"
#include "shell/assets/BrDisplayDetail.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/engine/RecordingRenderer.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace asset_test {

// Records the skipped mipmap levels in force whenever a texture is built, and the geometry
// prepared ahead of drawing.
class AssetRenderer : public test_support::RecordingRenderer {
public:
    bool BuildSourceTextureData(NiSourceTexture* pkTexture) override {
        m_kBuilt.push_back({pkTexture->GetFileName() ? pkTexture->GetFileName() : "", GetSkippedMipLevels()});
        return m_bBuildTextures;
    }
    bool PreloadGeometry(NiGeometry* pkGeometry) override {
        m_kPreloaded.push_back(pkGeometry);
        return true;
    }

    struct Built {
        std::string m_kFileName;
        std::uint32_t m_uiSkippedMipLevels;
    };
    std::vector<Built> m_kBuilt;
    std::vector<const NiGeometry*> m_kPreloaded;
};

class FakeProfile : public BrDisplayDetailSource {
public:
    explicit FakeProfile(float fDetail) : m_fDetail(fDetail) {}
    float GetDisplayDetail() const override { return m_fDetail; }

private:
    float m_fDetail;
};

class AssetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_kPrevious = std::filesystem::current_path();
        std::filesystem::current_path(m_kTemp.Path());
        // Relative folders now name other folders than the listings cached before.
        platform::ForgetCachedListings();
        NiStaticData::Startup();
        m_pkRenderer = new AssetRenderer();
        m_spRendererHold = m_pkRenderer;
        m_pkManager = std::make_unique<BrAssetManager>();
        m_pkManager->SetTextureFolder("Gamedata/Textures");
        m_pkManager->SetModelFolder("Gamedata/Models");
        m_pkManager->SetAnimationFolder("Gamedata/Animations");
        platform::SetDebugOutputSink(&CollectMessage, &m_kMessages);
    }
    void TearDown() override {
        platform::SetDebugOutputSink(nullptr, nullptr);
        m_pkManager.reset();
        BrAssetManager::CloseAssetPacks();
        BrAssetManager::SetTextureReduction(false);
        BrAssetManager::SetTextureReductionLevels(0);
        BrAssetManager::SetReducedModelDetail(false);
        BrDisplayDetailSource::SetGlobal(nullptr);
        BrDocumentReader::SetBrxMode(false);
        NiCloneContext::SetDefaultNamePolicy(NI_CLONE_NAME_NONE);
        m_spRendererHold = nullptr;
        NiStaticData::Shutdown();
        std::filesystem::current_path(m_kPrevious);
    }

    // Writes a scene as the engine's writer puts it out.
    void WriteModel(const std::string& kPath, NiObject* pkRoot) {
        m_kTemp.WriteFile(kPath, test_support::SaveToBytes(pkRoot));
    }
    // An animation file: a sequence over [0, 1] that plays in a loop as stored, with the
    // text keys given and, when a target is named, one slot holding that object at x.
    void WriteAnimation(const std::string& kPath, const char* pcName,
                        std::initializer_list<std::pair<float, const char*>> kKeys = {},
                        const char* pcTarget = nullptr, float fX = 0.0f) {
        WriteModel(kPath, Sequence(pcName, kKeys, pcTarget, fX));
    }
    static NiPointer<NiControllerSequence> Sequence(const char* pcName,
                                                    std::initializer_list<std::pair<float, const char*>> kKeys = {},
                                                    const char* pcTarget = nullptr, float fX = 0.0f) {
        NiPointer<NiControllerSequence> spSequence = new NiControllerSequence(pcName, 1, 1);
        if (pcTarget) {
            NiSequenceTargetTag kTag;
            kTag.m_spPalette = spSequence->GetStringPalette();
            kTag.m_uiTargetNameOffset = kTag.m_spPalette->AddString(pcTarget);
            kTag.m_uiControllerTypeOffset = kTag.m_spPalette->AddString("NiTransformController");
            NiQuatTransform kPose;
            kPose.SetTranslate(NiVec3(fX, 0.0f, 0.0f));
            spSequence->AddItem(new NiTransformInterpolator(kPose), kTag);
        }
        std::vector<NiTextKey> kList;
        for (const auto& [fTime, pcText] : kKeys) kList.emplace_back(fTime, pcText);
        if (!kList.empty()) spSequence->SetTextKeys(new NiTextKeyExtraData(std::move(kList)));
        spSequence->SetKeyRange(0.0f, 1.0f);
        spSequence->SetCycleType(NiControllerSequence::LOOP);
        return spSequence;
    }

    // Any bytes do: the recording renderer never reads the image.
    void WriteTexture(const std::string& kPath) { m_kTemp.WriteFile(kPath, "image of " + kPath); }

    // A pack of the given loose files, which are then removed so that only the pack has them.
    void WritePack(const char* pcPack, std::initializer_list<const char*> kFiles) {
        BrPackArchive kWriter;
        ASSERT_TRUE(kWriter.OpenArchive(pcPack, true));
        for (const char* pcFile : kFiles) kWriter.AddFile(pcFile);
        kWriter.CloseArchive();
        for (const char* pcFile : kFiles) std::filesystem::remove(m_kTemp.Path() / pcFile);
    }

    static void CollectMessage(std::string_view kText, void* pvMessages) {
        static_cast<std::vector<std::string>*>(pvMessages)->emplace_back(kText);
    }

    test_support::TempDirectory m_kTemp;
    std::filesystem::path m_kPrevious;
    // What went to the debug output during the test.
    std::vector<std::string> m_kMessages;
    AssetRenderer* m_pkRenderer = nullptr;
    NiPointer<NiRenderer> m_spRendererHold;
    std::unique_ptr<BrAssetManager> m_pkManager;
};

}  // namespace asset_test
