/*
 * Checks the reading of locators, the named positions and directions kept beside a model in
 * <model>_Locators.xml or its .brx twin. The tests write such a file, ask for Bed and read the
 * locators back from the resource. Apart from the test without a locator file, the requests are
 * deferred and no .nif is written; that works because locators are read when the entry is made and
 * not when the model is loaded.
 */
#include "tests/shell/assets/AssetFixture.h"

#include "core/documents/BrArchiveWriter.h"
#include "core/documents/BrBrxWriter.h"
#include "engine/core/scene/NiNode.h"
#include "shell/assets/BrModelResource.h"

#include <string>

namespace {

using asset_test::AssetFixture;

class LocatorFileTest : public AssetFixture {
protected:
    // The file name must be the model's name followed by _Locators. The root element is added
    // here, so the tests pass just its contents.
    void WriteLocators(const std::string& kBody) {
        m_kTemp.WriteFile("Gamedata/Models/Bed_Locators.xml", "<Locators>" + kBody + "</Locators>");
    }
};

TEST_F(LocatorFileTest, LocatorsReadTheirNamePositionAndDirectionInFileOrder) {
    // The second locator mixes the case of its tags and has two positions, to show that case does
    // not matter and that the later position wins: (4, 0, 6) gives way to (7, 8, 9).
    WriteLocators(
        "<LOCATOR name=\"Sit\"><POSITION x=\"1\" y=\"2\" z=\"3\"/><DIRECTION x=\"0\" y=\"1\" z=\"0\"/></LOCATOR>"
        "<locator name=\"Camera\"><position x=\"4\" z=\"6\"/><Position x=\"7\" y=\"8\" z=\"9\"/></locator>");
    BrModelResource* pkBed = m_pkManager->GetModelResource("Bed", true, false);
    ASSERT_EQ(pkBed->GetLocatorCount(), 2u);
    const BrModelLocator* pkSit = pkBed->GetLocator(0);
    EXPECT_STREQ(pkSit->m_kName.GetText(), "Sit");
    EXPECT_EQ(pkSit->m_kPosition, NiVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(pkSit->m_kDirection, NiVec3(0.0f, 1.0f, 0.0f));
    const BrModelLocator* pkCamera = pkBed->GetLocator(1);
    EXPECT_STREQ(pkCamera->m_kName.GetText(), "Camera");
    EXPECT_EQ(pkCamera->m_kPosition, NiVec3(7.0f, 8.0f, 9.0f));
    // Camera has no direction element and gets the zero vector, not the direction of the locator
    // before it.
    EXPECT_EQ(pkCamera->m_kDirection, NiVec3(0.0f, 0.0f, 0.0f));
    // An index equal to the count is out of range and gives null.
    EXPECT_EQ(pkBed->GetLocator(2), nullptr);
}

TEST_F(LocatorFileTest, AMissingCoordinateReadsAsZero) {
    WriteLocators("<LOCATOR name=\"Sit\"><POSITION x=\"4\" z=\"6\"/></LOCATOR>");
    BrModelResource* pkBed = m_pkManager->GetModelResource("Bed", true, false);
    ASSERT_EQ(pkBed->GetLocatorCount(), 1u);
    EXPECT_EQ(pkBed->GetLocator(0)->m_kPosition, NiVec3(4.0f, 0.0f, 6.0f));
}

TEST_F(LocatorFileTest, AModelWithoutALocatorFileHasNoneAndLoadsNormally) {
    NiPointer<NiNode> spRoot = new NiNode();
    WriteModel("Gamedata/Models/Bed.nif", spRoot);
    BrModelResource* pkBed = m_pkManager->GetModelResource("Bed", false, false);
    EXPECT_EQ(pkBed->GetLocatorCount(), 0u);
    EXPECT_TRUE(pkBed->IsLoaded());
    // The locator file is optional, so its absence must not be reported.
    EXPECT_TRUE(m_kMessages.empty());
}

TEST_F(LocatorFileTest, PastTwentyLocatorsAndBeforeTheFirstTheElementsAreIgnoredAndReported) {
    // This position comes before any LOCATOR and so has none to belong to.
    std::string kBody = "<POSITION x=\"9\" y=\"9\" z=\"9\"/>";
    // The 21 locators L0 to L20 are one more than the limit. Each x repeats the index, so a value
    // that landed in the wrong slot would show.
    for (int i = 0; i < 21; ++i) {
        kBody += "<LOCATOR name=\"L" + std::to_string(i) + "\"><POSITION x=\"" + std::to_string(i) +
                 "\" y=\"0\" z=\"0\"/></LOCATOR>";
    }
    WriteLocators(kBody);
    BrModelResource* pkBed = m_pkManager->GetModelResource("Bed", true, false);
    ASSERT_EQ(pkBed->GetLocatorCount(), BrModelResource::kMaxLocators);
    EXPECT_EQ(pkBed->GetLocator(0)->m_kPosition, NiVec3(0.0f, 0.0f, 0.0f));
    EXPECT_STREQ(pkBed->GetLocator(19)->m_kName.GetText(), "L19");
    // The surplus locator L20 has x = 20, which must not spill into the last slot: L19 keeps 19.
    EXPECT_EQ(pkBed->GetLocator(19)->m_kPosition, NiVec3(19.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_kMessages.size(), 2u);
}

TEST_F(LocatorFileTest, TheBinaryDocumentModeReadsTheBrxTwinNamedAfterTheModel) {
    // The two files hold different names, so the name read back tells which of them was used.
    WriteLocators("<LOCATOR name=\"FromXml\"/>");
    m_kTemp.WriteFile("Gamedata/Models/Bed_Locators.brx", "");
    BrArchiveWriter* pkWriter = BrBrxWriter::Create("Gamedata/Models/Bed_Locators.brx");
    ASSERT_NE(pkWriter, nullptr);
    pkWriter->BeginDocument();
    pkWriter->BeginElement("Locators");
    pkWriter->BeginElement("LOCATOR");
    pkWriter->WriteString("name", "FromBrx");
    pkWriter->BeginElement("POSITION");
    pkWriter->WriteFloat("x", 1.5f);
    pkWriter->EndElement("POSITION");
    pkWriter->EndElement("LOCATOR");
    pkWriter->EndElement("Locators");
    // The document has to be closed before the manager reads it, so that all of it is on disk.
    ASSERT_TRUE(pkWriter->Close());

    // The mode is static and decides which twin is read; it must be set before the request, as the
    // locators are read with the entry.
    BrDocumentReader::SetBrxMode(true);
    BrModelResource* pkBinary = m_pkManager->GetModelResource("Bed", true, false);
    ASSERT_EQ(pkBinary->GetLocatorCount(), 1u);
    EXPECT_STREQ(pkBinary->GetLocator(0)->m_kName.GetText(), "FromBrx");
    EXPECT_EQ(pkBinary->GetLocator(0)->m_kPosition, NiVec3(1.5f, 0.0f, 0.0f));

    BrDocumentReader::SetBrxMode(false);
    // Without the purge the cached entry would answer with FromBrx again, whatever the mode now
    // says.
    m_pkManager->PurgeCaches(false);
    BrModelResource* pkText = m_pkManager->GetModelResource("Bed", true, false);
    ASSERT_EQ(pkText->GetLocatorCount(), 1u);
    EXPECT_STREQ(pkText->GetLocator(0)->m_kName.GetText(), "FromXml");
}

}  // namespace
