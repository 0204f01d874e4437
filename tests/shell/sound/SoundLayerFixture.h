#pragma once
// The sound tests' common ground: a fresh working folder holding "GameData" (sound paths
// are relative to it), the maker's event sources with the frame clock, an audio system
// factory the test chooses, developer output collected, and the manager created on demand
// and destroyed with the test.

#include "core/documents/BrDocumentReader.h"
#include "core/documents/BrXmlWriter.h"
#include "core/events/BrClock.h"
#include "core/events/BrEventSources.h"
#include "platform/PlatformMessage.h"
#include "platform/audio/AudioSystemFactory.h"
#include "shell/sound/BrSoundDefinitionSet.h"
#include "shell/sound/BrSoundHost.h"
#include "shell/sound/BrSoundManager.h"
#include "shell/sound/BrSoundState.h"
#include "tests/support/SoundDocuments.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/audio/RecordingAudioSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sound_test {

// The name the game initialises with, and where the tests write it: reading finds files
// whatever the letter case of their folders.
constexpr const char* kDefinitionsFile = "Gamedata/SoundDefinitions/MusicDefinition.xml";
constexpr const char* kDefinitionsPath = "GameData/SoundDefinitions/MusicDefinition.xml";

class SoundLayerFixture : public ::testing::Test {
protected:
    SoundLayerFixture() : m_kPrevious(std::filesystem::current_path()) {
        std::filesystem::current_path(m_kDir.Path());
        std::filesystem::create_directories("GameData/Sounds");
        std::filesystem::create_directories("GameData/SoundDefinitions");
    }
    ~SoundLayerFixture() override { std::filesystem::current_path(m_kPrevious); }

    void SetUp() override {
        ASSERT_TRUE(BrCreateEventSources());
        platform::SetDebugOutputSink(
            [](std::string_view kText, void* pvOutput) {
                static_cast<std::string*>(pvOutput)->append(kText.data(), kText.size());
            },
            &m_kOutput);
        UseRecordingAudio();
    }

    void TearDown() override {
        BrDestroySoundManager();
        BrSoundHost::Register(nullptr);
        BrDocumentReader::SetBrxMode(false);
        platform::SetAudioSystemFactory(nullptr);
        platform::SetDebugOutputSink(nullptr, nullptr);
        BrDestroyEventSources();
    }

    // The manager's system will be a RecordingAudioSystem writing to m_kCalls; m_pkAudio
    // points at it while the manager lives.
    void UseRecordingAudio() {
        platform::SetAudioSystemFactory([this] {
            auto pkAudio = std::make_unique<test_support::RecordingAudioSystem>(&m_kCalls);
            m_pkAudio = pkAudio.get();
            return pkAudio;
        });
    }

    BrSoundManager* Start(std::int32_t iDetail = 0, const char* pcDefinitions = kDefinitionsFile) {
        BrSoundManager* pkManager = BrCreateSoundManager();
        pkManager->Initialise(iDetail, pcDefinitions);
        return pkManager;
    }

    // An XML set document below GameData/SoundDefinitions, named by its file name.
    std::string WriteSet(const std::string& kFile, const std::vector<test_support::SoundStateEntries>& kStates) {
        const std::string kPath = "GameData/SoundDefinitions/" + kFile;
        EXPECT_TRUE(test_support::WriteSoundSet(&BrXmlWriter::Create, kPath, kStates)) << kPath;
        return kPath;
    }

    void WriteDefinitions(const std::vector<std::pair<std::string, std::string>>& kSets) {
        EXPECT_TRUE(test_support::WriteSoundDefinitions(&BrXmlWriter::Create, kDefinitionsPath, kSets));
    }

    // The set's only state "Default" with the given entries, registered under the name.
    void WriteOneStateSet(const std::string& kName, const std::vector<test_support::SoundEntry>& kEntries) {
        WriteDefinitions({{kName, WriteSet(kName + ".xml", {{"Default", kEntries}})}});
    }

    // The Default state of the named set; fails the test when there is none.
    BrSoundState* DefaultState(const char* pcSet) {
        BrSoundDefinitionSet* pkSet = g_pkSoundManager->FindDefinitionSet(pcSet);
        EXPECT_NE(pkSet, nullptr) << pcSet;
        return pkSet != nullptr ? pkSet->FindState("Default") : nullptr;
    }

    test_support::TempDirectory m_kDir;
    std::filesystem::path m_kPrevious;
    std::vector<std::string> m_kCalls;
    test_support::RecordingAudioSystem* m_pkAudio = nullptr;
    std::string m_kOutput;
};

}  // namespace sound_test
