#include "tests/shell/assets/AssetFixture.h"

#include "engine/core/image/NiPixelConverter.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/animation/sequences/NiControllerSequence.h"
#include "shell/assets/BrAnimationResource.h"
#include "shell/assets/BrModelResource.h"
#include "shell/assets/BrTextureEntry.h"

#include <string>

namespace {

using asset_test::AssetFixture;

// The fallback files the project ships in its game folder.
class EngineDataTest : public AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        const std::filesystem::path kShipped = std::filesystem::path(CAREMONT_SOURCE_DIR) / "GameData" / "EngineData";
        std::filesystem::create_directories(m_kTemp.Path() / "Gamedata" / "EngineData");
        for (const char* pcFile : {"MissingTexture.dds", "MissingModel.nif", "MissingAnimation.kf"}) {
            // This form of copy_file throws when it fails, so a shipped file that is gone stops
            // the test here and not at a confusing later check.
            std::filesystem::copy_file(kShipped / pcFile, m_kTemp.Path() / "Gamedata" / "EngineData" / pcFile);
        }
    }
};

TEST_F(EngineDataTest, TheShippedMissingModelIsAnEmptyNodeNamedMissingModel) {
    BrModelResource* pkChair = m_pkManager->GetModelResource("Chair", false, false);
    ASSERT_TRUE(pkChair->IsLoaded());
    EXPECT_STREQ(pkChair->GetNode()->GetName(), "MissingModel");
    // The node the manager makes without the file bears the same name, so it is the lack of a
    // message that shows the shipped file was read.
    EXPECT_TRUE(m_kMessages.empty());
}

TEST_F(EngineDataTest, TheShippedMissingAnimationIsASequenceNamedMissingAnimationWithoutSlots) {
    BrAnimationResource* pkJump = m_pkManager->GetAnimationResource("Jump", false);
    ASSERT_TRUE(pkJump->IsLoaded());
    EXPECT_STREQ(pkJump->GetSequence()->GetName(), "MissingAnimation");
    // Index 0 is the first slot, so a null there means that the sequence drives nothing.
    EXPECT_EQ(pkJump->GetSequence()->GetInterpolatorAt(0), nullptr);
    EXPECT_EQ(pkJump->GetTextKeyCount(), 0u);
    EXPECT_TRUE(m_kMessages.empty());
}

TEST_F(EngineDataTest, TheShippedMissingTextureIsAThirtyTwoPixelSquareImage) {
    NiPixelConverter kConverter;
    NiPointer<NiPixelData> spPixels = kConverter.LoadImageFile("GameData/EngineData/MissingTexture.dds", nullptr);
    ASSERT_NE(spPixels, nullptr);
    EXPECT_EQ(spPixels->GetWidth(0), 32u);
    EXPECT_EQ(spPixels->GetHeight(0), 32u);
    EXPECT_STREQ(m_pkManager->GetTexture("Ceiling")->GetTexture()->GetFileName(),
                 "GameData/EngineData/MissingTexture.dds");
    EXPECT_TRUE(m_kMessages.empty());
}

}  // namespace
