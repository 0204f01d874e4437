/*
 * Exercises the list of placed sounds against a scripted audio library: placing, silent mode,
 * reading and removing through XML documents, writing back, debug markers and models from a save.
 * Tests call StartWard first, since it creates the manager that owns the list; List() then fetches
 * the list through the global manager. Documents are written to the working folder and read by
 * constructing a BrDocumentReader over the list, after which the tests inspect the list, the
 * library's channels or the saved text. Identifiers count up from 0 in each new manager, and the
 * list runs newest first, so expected identifiers depend on the order of placing.
 */
#include "shell/sound/BrPlacedSound.h"

#include "core/debug/BrDebugLines.h"
#include "core/documents/BrDocumentReader.h"
#include "core/documents/BrSerialiser.h"
#include "core/documents/BrXmlWriter.h"
#include "engine/core/extradata/NiBooleanExtraData.h"
#include "engine/core/geometry/NiGeometryData.h"
#include "engine/core/geometry/NiLines.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"
#include "shell/sound/BrPlacedSoundList.h"
#include "shell/sound/BrSoundChannel.h"
#include "tests/shell/sound/SoundLayerFixture.h"
#include "tests/support/engine/RecordingRenderer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::AudioResult;
using test_support::SoundAttributes;
using test_support::SoundEntry;

// A host with a scene root but no camera. The root is created along with the host, so models can
// be attached as soon as a test registers it.
class SceneHost final : public BrSoundHost {
public:
    NiCamera* GetMainCamera() override { return nullptr; }
    NiNode* GetSceneRoot() override { return m_spRoot; }
    NiPointer<NiNode> m_spRoot = new NiNode();
};

// Keeps the vertices of every line list drawn.
class LineCapture final : public test_support::RecordingRenderer {
public:
    // Opens a frame and the main target group at once, so that a test can flush debug lines
    // straight into the renderer without running a render loop.
    LineCapture() {
        StartFrame();
        BeginUsingRenderTargetGroup(GetMainGroup(), CLEAR_ALL);
    }
    void DrawLines(NiLines* pkLines) override {
        RecordingRenderer::DrawLines(pkLines);
        const NiGeometryData* pkData = pkLines->GetModelData();
        // Positions and colours are pushed in step, so one index names the same vertex in both
        // vectors. They accumulate over all draws and are not cleared between flushes.
        for (std::uint16_t i = 0; i < pkData->GetActiveVertexCount(); ++i) {
            m_kVertices.push_back(pkData->GetVertices()[i]);
            m_kColours.push_back(pkData->GetColors()[i]);
        }
    }
    std::vector<NiVec3> m_kVertices;
    std::vector<NiRgba> m_kColours;
};

// Wraps the engine's static data around the sound layer: started before the layer is set up and
// shut down after it is torn down, because placed sounds can hold engine objects such as models.
class BrPlacedSoundTest : public sound_test::SoundLayerFixture {
protected:
    void SetUp() override {
        NiStaticData::Startup();
        SoundLayerFixture::SetUp();
    }
    void TearDown() override {
        SoundLayerFixture::TearDown();
        // The fixture object outlives TearDown, so its root node would otherwise be released only
        // after the engine's static data has been shut down.
        m_kHost.m_spRoot = nullptr;
        NiStaticData::Shutdown();
    }

    // "Ward": a looping 3D hum and a looping 2D hiss.
    void StartWard(bool bSilent = false) {
        // Both entries are persistent and loop, so a sound placed with this set has two state
        // channels, and only the hum is 3D and follows the position.
        WriteOneStateSet("Ward", {{"Persistent", {{"Name", "Hum"}, {"Type", "3D"}, {"File", "hum.wav"}, {"Loop", "true"}}},
                                  {"Persistent", {{"Name", "Hiss"}, {"Type", "2D"}, {"File", "hiss.wav"}, {"Loop", "true"}}}});
        BrSoundManager* pkManager = BrCreateSoundManager();
        // The failure has to be scripted before Initialise, which then runs without an output and
        // leaves the manager in silent mode.
        if (bSilent) m_pkAudio->ScriptResult("Init", AudioResult::OutputUnavailable);
        pkManager->Initialise(0, sound_test::kDefinitionsFile);
    }

    // Fetched anew on each call because some tests destroy the manager and start another; a
    // reference kept across that would dangle.
    static BrPlacedSoundList& List() { return *g_pkSoundManager->GetPlacedSounds(); }

    static std::vector<std::int32_t> Ids() {
        std::vector<std::int32_t> kIds;
        for (auto* pkNode = List().GetSounds().GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
            kIds.push_back(pkNode->m_pkValue->GetId());
        }
        return kIds;
    }

    // The position the library holds for the placed sound's 3D record.
    platform::AudioVector HumPosition(const BrPlacedSound& kSound) const {
        // Takes the first 3D record, which is enough because "Ward" has just one. Without one the
        // test is marked failed and a zero vector is returned, so the caller still runs on.
        for (auto* pkNode = kSound.GetStateChannels().GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
            if (pkNode->m_pkValue->Is3D()) return m_pkAudio->FindChannel(pkNode->m_pkValue->GetChannel())->m_kPosition;
        }
        ADD_FAILURE() << "no 3D record";
        return {};
    }

    // The list saved as "out.xml", as text: the XML writer writes UTF-16, and the names and
    // values here are ASCII.
    static std::string SavedListText() {
        // EXPECT rather than ASSERT, because a fatal GoogleTest assertion returns without a value
        // and cannot be used in a function that returns a string.
        EXPECT_TRUE(BrSerialiser::SaveObject("out.xml", "PlacedSounds", &List()));
        std::ifstream kFile("out.xml");
        std::stringstream kText;
        kText << kFile.rdbuf();
        std::string kXml = kText.str();
        // Dropping the zero bytes leaves one byte per ASCII character. A byte order mark would
        // survive this, so callers search for substrings instead of comparing the whole text.
        std::erase(kXml, '\0');
        return kXml;
    }

    // A placed-sound document of the given elements, read into the manager's list.
    void ReadPlacedSounds(const std::vector<std::pair<std::string, SoundAttributes>>& kElements) {
        // The fatal assertions here leave only this helper, not the test that called it; the test
        // goes on with the list as it stands.
        BrArchiveWriter* pkWriter = BrXmlWriter::Create("placed.xml");
        ASSERT_NE(pkWriter, nullptr);
        pkWriter->BeginDocument();
        test_support::WriteSoundElement(*pkWriter, "PlacedSounds", {}, [&] {
            for (const auto& [kTag, kAttributes] : kElements) test_support::WriteSoundElement(*pkWriter, kTag, kAttributes, [] {});
        });
        // The writer is closed before the reader opens the same file, so that the document is
        // complete on disk.
        ASSERT_TRUE(pkWriter->Close());
        // Constructing the reader does the whole read; the object is not used afterwards.
        BrDocumentReader kReader("placed.xml", &List());
    }

    SceneHost m_kHost;
};

TEST_F(BrPlacedSoundTest, PlacingWithoutAPositionPlaysAtTheOriginAndWithOneMovesThereInTheNextFrame) {
    StartWard();
    BrPlacedSound* pkFree = List().Place("Ward", nullptr);
    ASSERT_NE(pkFree, nullptr);
    EXPECT_EQ(pkFree->GetPosition(), NiVec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(pkFree->GetStateChannels().GetCount(), 2u);

    const NiVec3 kPlace(5.0f, 0.0f, 7.0f);
    BrPlacedSound* pkPlaced = List().Place("Ward", &kPlace);
    EXPECT_EQ(pkPlaced->GetPosition(), kPlace);
    // Place records the position in the object only. The library's channel stays at 0 until the
    // next clock advance passes it on, giving 5 and 7 below.
    EXPECT_EQ(HumPosition(*pkPlaced).x, 0.0f);
    g_pkClock->Advance(0.02f);
    EXPECT_EQ(HumPosition(*pkPlaced).x, 5.0f);
    EXPECT_EQ(HumPosition(*pkPlaced).z, 7.0f);
    EXPECT_TRUE(pkPlaced->IsPlaying());
    EXPECT_EQ(Ids(), (std::vector<std::int32_t>{1, 0}));

    // A set that is not registered leaves the sound silent.
    BrPlacedSound* pkSilent = List().Place("Nowhere", nullptr);
    // Even without a set the sound is listed and uses up identifier 2, so the list is 2, 1, 0
    // until the placed sound is removed.
    EXPECT_EQ(pkSilent->GetSoundSet(), nullptr);
    EXPECT_FALSE(pkSilent->IsPlaying());
    List().Remove(pkPlaced);
    EXPECT_EQ(Ids(), (std::vector<std::int32_t>{2, 0}));
}

TEST_F(BrPlacedSoundTest, InSilentModePlacedSoundsExistButPlayNothing) {
    StartWard(true);
    const NiVec3 kPlace(1.0f, 2.0f, 3.0f);
    BrPlacedSound* pkSound = List().Place("Ward", &kPlace);
    ASSERT_NE(pkSound, nullptr);
    EXPECT_EQ(List().GetSounds().GetCount(), 1u);
    // The sound is listed but gets no channel records at all, so code that walks the channels must
    // accept an empty list in silent mode.
    EXPECT_TRUE(pkSound->GetStateChannels().IsEmpty());
    EXPECT_FALSE(pkSound->IsPlaying());
    EXPECT_TRUE(m_pkAudio->CallsTo("PlaySound").empty());
}

TEST_F(BrPlacedSoundTest, SoundElementsPlaceAndRemoveSoundElementsRemoveTheFirstOfTheirIdentifier) {
    StartWard();
    List().Place("Ward", nullptr);  // identifier 0
    // Construction takes identifier 1 first and the ID attribute then replaces it with 7, so the
    // counter stands at 2 although no listed sound has identifier 1.
    ReadPlacedSounds({{"Sound", {{"ID", "7"}, {"x", "1.5"}, {"y", "2"}, {"z", "-3"}, {"Definition", "Ward"}}}});
    ASSERT_EQ(Ids(), (std::vector<std::int32_t>{7, 0}));
    BrPlacedSound* pkRead = List().GetSounds().GetFirst()->m_pkValue;
    EXPECT_EQ(pkRead->GetPosition(), NiVec3(1.5f, 2.0f, -3.0f));
    EXPECT_EQ(pkRead->GetStateChannels().GetCount(), 2u);
    ReadPlacedSounds({{"RemoveSound", {{"ID", "7"}}}});
    EXPECT_EQ(Ids(), (std::vector<std::int32_t>{0}));

    // Construction keeps counting after a "Sound" set its own identifier, so two can share one.
    // Identifiers 0 and 1 are taken; this one is made as 2 and read as 3.
    ReadPlacedSounds({{"Sound", {{"ID", "3"}, {"Definition", "Ward"}}}});
    BrPlacedSound* pkOlder = List().GetSounds().GetFirst()->m_pkValue;
    List().Place("Ward", nullptr);
    ASSERT_EQ(Ids(), (std::vector<std::int32_t>{3, 3, 0}));
    ReadPlacedSounds({{"RemoveSound", {{"ID", "3"}}}});
    ASSERT_EQ(Ids(), (std::vector<std::int32_t>{3, 0}));
    // Both sounds had identifier 3, so only the pointer tells which is left. The search runs from
    // the front, so the newer one went.
    EXPECT_EQ(List().GetSounds().GetFirst()->m_pkValue, pkOlder);
}

TEST_F(BrPlacedSoundTest, TheWrittenFormListsRemovedSoundsThenKeptOnes) {
    StartWard();
    const NiVec3 kPlace(1.5f, 0.0f, -2.0f);
    BrPlacedSound* pkKept = List().Place("Ward", &kPlace);
    BrPlacedSound* pkGone = List().Place("Ward", nullptr);
    // Listed in the opposite order to the one expected in the file: removals come first whatever
    // the order of these calls.
    List().ListKept(pkKept);
    List().ListRemoved(pkGone);
    const std::string kXml = SavedListText();
    const std::size_t uiRemove = kXml.find("<RemoveSound ID = \"1\" />");
    // Whole numbers are written without a decimal part, so 0.0 becomes "0" and -2.0 becomes "-2".
    // The match is exact, including the spaces around the equals signs and the order of
    // attributes.
    const std::size_t uiSound = kXml.find("<Sound ID = \"0\" x = \"1.5\" y = \"0\" z = \"-2\" Definition = \"Ward\" />");
    EXPECT_NE(uiRemove, std::string::npos) << kXml;
    EXPECT_NE(uiSound, std::string::npos) << kXml;
    EXPECT_LT(uiRemove, uiSound);

    // Read back into a fresh list, the kept sound returns where it was.
    BrDestroySoundManager();
    // The new list is empty, so the document's removal of identifier 1 matches nothing, and
    // reading still carries on to the "Sound" element.
    StartWard();
    { BrDocumentReader kReader("out.xml", &List()); }
    ASSERT_NE(List().Find(0), nullptr);
    EXPECT_EQ(List().Find(0)->GetPosition(), kPlace);
}

TEST_F(BrPlacedSoundTest, ASoundListedMoreThanOnceForWritingIsNotWrittenOnceItIsGone) {
    struct Case {
        const char* pcHow;
        bool m_bKept;       // listed as kept, else as removed
        bool m_bByElement;  // taken away by a "RemoveSound" element, else by Remove
    };
    for (const Case& kCase : {Case{"kept twice, Remove", true, false}, Case{"kept twice, RemoveSound", true, true},
                              Case{"removed twice, Remove", false, false},
                              Case{"removed twice, RemoveSound", false, true}}) {
        SCOPED_TRACE(kCase.pcHow);
        StartWard();
        BrPlacedSound* pkStays = List().Place("Ward", nullptr);  // identifier 0
        BrPlacedSound* pkGoes = List().Place("Ward", nullptr);   // identifier 1
        List().ListKept(pkStays);
        // Two listings leave two entries for one sound. Taking the sound away must drop both, or
        // the writer would reach a destroyed object through the second.
        for (int i = 0; i < 2; ++i) {
            if (kCase.m_bKept) {
                List().ListKept(pkGoes);
            } else {
                List().ListRemoved(pkGoes);
            }
        }
        if (kCase.m_bByElement) {
            ReadPlacedSounds({{"RemoveSound", {{"ID", "1"}}}});
        } else {
            List().Remove(pkGoes);
        }
        ASSERT_EQ(Ids(), std::vector<std::int32_t>{0});
        const std::string kXml = SavedListText();
        EXPECT_NE(kXml.find("<Sound ID = \"0\""), std::string::npos) << kXml;
        // Searches for the bare attribute so that it catches a "Sound" as well as a "RemoveSound"
        // element for the sound that is gone.
        EXPECT_EQ(kXml.find("ID = \"1\""), std::string::npos) << kXml;
        // The next case needs a new manager so that its two sounds are again numbered 0 and 1.
        BrDestroySoundManager();
    }
}

TEST_F(BrPlacedSoundTest, WithShowAudioDebugOnEachPlacedSoundDrawsARedMarkerUpTo100) {
    StartWard();
    NiPointer<LineCapture> spRenderer = new LineCapture();
    BrDebugLines kLines(spRenderer);
    // The global points at a local object, so it is set back to null at the end, before kLines
    // goes out of scope.
    g_pkDebugLines = &kLines;
    const NiVec3 kPlace(4.0f, 1.0f, -6.0f);
    List().Place("Ward", &kPlace);
    g_pkClock->Advance(0.02f);
    kLines.Flush();
    EXPECT_TRUE(spRenderer->m_kVertices.empty());
    // The toggle alone draws nothing; the marker lines are added during the next clock advance and
    // reach the renderer on Flush.
    g_pkSoundManager->OnItemToggled(BrSoundManager::kShowAudioDebug, 1);
    g_pkClock->Advance(0.02f);
    kLines.Flush();
    ASSERT_EQ(spRenderer->m_kVertices.size(), 2u);
    EXPECT_EQ(spRenderer->m_kVertices[0], kPlace);
    // 100 is an absolute height, not a length: the line runs from y = 1 to y = 100, not to 101.
    EXPECT_EQ(spRenderer->m_kVertices[1], NiVec3(4.0f, 100.0f, -6.0f));
    for (const NiRgba& kColour : spRenderer->m_kColours) {
        EXPECT_EQ(kColour.r, 1.0f);
        EXPECT_EQ(kColour.g, 0.0f);
        EXPECT_EQ(kColour.b, 0.0f);
        EXPECT_EQ(kColour.a, 1.0f);
    }
    g_pkDebugLines = nullptr;
}

TEST_F(BrPlacedSoundTest, AModelFromTheSaveIsShownOnlyForARelativeDataPathHoldingASceneObject) {
    StartWard();
    SceneHost& kHost = m_kHost;
    BrSoundHost::Register(&kHost);
    {
        NiObjectStream kStream;
        kStream.AddTopLevelObject(new NiNode());
        ASSERT_TRUE(kStream.SaveToPath("GameData/bed.nif"));
    }
    {
        NiObjectStream kStream;
        // The node comes second on purpose. The file is refused because its first object is not a
        // scene object, even though a later one is.
        kStream.AddTopLevelObject(new NiBooleanExtraData(true));
        kStream.AddTopLevelObject(new NiNode());
        ASSERT_TRUE(kStream.SaveToPath("GameData/flag.nif"));
    }
    const std::string kAbsolute = (m_kDir.Path() / "GameData" / "bed.nif").string();
    // The absolute path and the one with ".." in the middle both lead to the existing bed.nif, so
    // they are refused for their form, not because the file cannot be found.
    for (const char* pcRefused : {kAbsolute.c_str(), "GameData/../GameData/bed.nif", "..\\GameData\\bed.nif",
                                  "C:GameData\\bed.nif", "GameData/missing.nif", "GameData/flag.nif"}) {
        // Cleared for each path so that the message found below belongs to this path and not to an
        // earlier one.
        m_kOutput.clear();
        ReadPlacedSounds({{"Sound", {{"ID", "3"}, {"Definition", "Ward"}, {"Model", pcRefused}}}});
        EXPECT_EQ(List().Find(3)->GetModel(), nullptr) << pcRefused;
        EXPECT_NE(m_kOutput.find("is not used"), std::string::npos) << pcRefused;
        List().Remove(List().Find(3));
    }
    EXPECT_EQ(kHost.m_spRoot->GetChildCount(), 0u);

    // The accepted path differs from the saved one in letter case and separators, and still finds
    // the file. There is no Definition either, so a model does not depend on a sound set.
    ReadPlacedSounds({{"Sound", {{"ID", "4"}, {"x", "2"}, {"y", "0"}, {"z", "9"}, {"Model", "gamedata\\BED.nif"}}}});
    NiAVObject* pkModel = List().Find(4)->GetModel();
    ASSERT_NE(pkModel, nullptr) << m_kOutput;
    EXPECT_EQ(kHost.m_spRoot->GetChildCount(), 1u);
    EXPECT_EQ(pkModel->GetWorldTranslate(), NiVec3(2.0f, 0.0f, 9.0f));
    List().Remove(List().Find(4));
    EXPECT_EQ(kHost.m_spRoot->GetChildCount(), 1u);  // the scene keeps its own reference
}

}  // namespace
