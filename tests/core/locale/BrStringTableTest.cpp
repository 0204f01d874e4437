/*
 * Loads single string tables from files in both of their modes. Load(false) keeps just the texts
 * and serves lookups; Load(true) is the editing mode, which keeps full records with comment and
 * character limit and answers lookups as missing. The inputs are comma and tab separated tables
 * and XML, including a file that BrSerialiser has saved. Each test passes a full path, so the
 * working directory does not matter here.
 */
#include "core/documents/BrSerialiser.h"
#include "core/locale/BrStringRecord.h"
#include "core/locale/BrStringTable.h"
#include "platform/PlatformText.h"
#include "tests/core/documents/DocumentTestSupport.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Utf8(const char16_t* pcText) { return platform::WideToUtf8(pcText); }

using document_test::Utf16File;

TEST(BrStringTable, ReadsUtf16TablesAndXmlTextElements) {
    test_support::TempDirectory kDir;
    // The line that starts with # is skipped, tabs separate the fields, and a quoted field loses
    // its quotes but keeps its comma.
    kDir.WriteFile("German.csv", Utf16File(u"# Deutsch\r\nIdent\tData\r\nDOOR\tT\u00FCr\r\nSTREET\t\"Stra\u00DFe, breit\"\r\n"));
    // The path string is a temporary that dies at the end of this statement, so the table needs
    // its own copy of the name for the later Load.
    BrStringTable kGerman("German", (kDir / "German.csv").c_str());
    kGerman.Load(false);
    EXPECT_EQ(Utf8(kGerman.GetText("door")), "T\u00FCr");
    EXPECT_EQ(Utf8(kGerman.GetText("STREET")), "Stra\u00DFe, breit");

    // A text may stand in the Data attribute or inside the element. White space around element
    // text is trimmed, so BED reads as "Bed", and the attribute wins where both are given.
    kDir.WriteFile("Dutch.xml",
                   "<Strings><Text Ident=\"DOOR\" Data=\"Deur\"/><Text Ident=\"BED\">\n\tBed\n</Text>"
                   "<Text Ident=\"BOTH\" Data=\"attribute\">element</Text></Strings>");
    BrStringTable kDutch("Dutch", (kDir / "Dutch.xml").c_str());
    kDutch.Load(false);
    EXPECT_EQ(Utf8(kDutch.GetText("DOOR")), "Deur");
    EXPECT_EQ(Utf8(kDutch.GetText("BED")), "Bed");
    EXPECT_EQ(Utf8(kDutch.GetText("BOTH")), "attribute");
    kDutch.Unload();
    EXPECT_FALSE(kDutch.IsLoaded());
    EXPECT_EQ(Utf8(kDutch.GetText("DOOR")), "Missing String: DOOR");
}

TEST(BrStringTable, EditingModeKeepsFullRecordsAndAnswersEveryLookupAsMissing) {
    test_support::TempDirectory kDir;
    // The second TITLE row is dropped whole, so the limit stays 12 and does not become 99. The
    // EMPTY row still makes a record, with an empty text and a limit of 0, which gives two records
    // from three rows.
    kDir.WriteFile("English.csv",
                   "Ident,Data,MaxCharacters,Comment\n"
                   "TITLE,Caremont,12,Shown on the box\n"
                   "TITLE,Duplicate,99,dropped\n"
                   "EMPTY,,,\n");
    // The limit column is also accepted under the heading MaxCharacter, without the final s.
    kDir.WriteFile("Old.csv", "Ident,Data,MaxCharacter\nTITLE,Caremont,7\n");
    BrStringTable kTable("English", (kDir / "English.csv").c_str());
    kTable.Load(true);
    EXPECT_TRUE(kTable.IsEditingMode());
    // Texts and full records are counted apart, and in editing mode only the second list is
    // filled.
    EXPECT_EQ(kTable.GetTextCount(), 0u);
    EXPECT_EQ(kTable.GetFullRecordCount(), 2u);
    EXPECT_EQ(Utf8(kTable.GetText("TITLE")), "Missing String: TITLE");
    const BrStringRecordFull* pkTitle = kTable.FindFullRecord("title");
    ASSERT_NE(pkTitle, nullptr);
    EXPECT_EQ(Utf8(pkTitle->GetText()), "Caremont");
    EXPECT_EQ(Utf8(pkTitle->GetComment()), "Shown on the box");
    EXPECT_EQ(pkTitle->GetMaxCharacters(), 12u);
    const BrStringRecordFull* pkEmpty = kTable.FindFullRecord("EMPTY");
    ASSERT_NE(pkEmpty, nullptr);
    EXPECT_EQ(Utf8(pkEmpty->GetText()), "");
    EXPECT_EQ(pkEmpty->GetMaxCharacters(), 0u);

    BrStringTable kOld("English", (kDir / "Old.csv").c_str());
    kOld.Load(true);
    ASSERT_NE(kOld.FindFullRecord("TITLE"), nullptr);
    EXPECT_EQ(kOld.FindFullRecord("TITLE")->GetMaxCharacters(), 7u);
}

TEST(BrStringTable, ARecordEnteredAgainStaysHeldOnce) {
    test_support::TempDirectory kDir;
    kDir.WriteFile("English.csv", "Ident,Data,MaxCharacters,Comment\nTITLE,Caremont,12,Box\nBED,Bed,3,Ward\n");
    BrStringTable kTable("English", (kDir / "English.csv").c_str());
    kTable.Load(true);
    // The cast is needed because FindFullRecord hands out a const pointer while the Enter methods
    // take a mutable one. The record still belongs to the table, so pkTitle is dead after Unload.
    auto* pkTitle = const_cast<BrStringRecordFull*>(kTable.FindFullRecord("TITLE"));
    ASSERT_NE(pkTitle, nullptr);
    // Entered again into its own list, twice, and into the table's other list.
    kTable.EnterFullRecord(pkTitle);
    kTable.EnterFullRecord(pkTitle);
    // The record is already held in the full list, so the text list must not take it too; two
    // holders would both try to release it on unloading.
    kTable.EnterRecord(pkTitle);
    EXPECT_EQ(kTable.GetFullRecordCount(), 2u);
    EXPECT_EQ(kTable.GetTextCount(), 0u);
    ASSERT_EQ(kTable.FindFullRecord("title"), pkTitle);
    EXPECT_EQ(Utf8(pkTitle->GetText()), "Caremont");
    EXPECT_EQ(Utf8(pkTitle->GetComment()), "Box");
    kTable.Unload();
    EXPECT_EQ(kTable.GetFullRecordCount(), 0u);
}

TEST(BrStringTable, ASavedTableReadsBackWithItsTextsAndLimits) {
    test_support::TempDirectory kDir;
    // The ampersand and the angle brackets have a meaning in XML, so they come back unchanged only
    // if saving escapes them and loading undoes it.
    kDir.WriteFile("English.csv", "Ident,Data,MaxCharacters,Comment\nTITLE,Caremont & Co,12,<box>\nBYE,Good bye,0,\n");
    BrStringTable kTable("English", (kDir / "English.csv").c_str());
    kTable.Load(true);
    const std::string kSaved = kDir / "Saved.xml";
    ASSERT_TRUE(BrSerialiser::SaveObject(kSaved.c_str(), "StringTable", &kTable));
    const std::string kBytes = kDir.ReadFile("Saved.xml");
    // The saved file is UTF-16, so the search pattern is encoded the same way. substr(2) drops the
    // two-byte mark at its start, which would not occur in the middle of a file.
    EXPECT_NE(kBytes.find(Utf16File(u"MaxCharacters = \"12\"").substr(2)), std::string::npos);

    BrStringTable kEdited("English", kSaved.c_str());
    kEdited.Load(true);
    ASSERT_NE(kEdited.FindFullRecord("TITLE"), nullptr);
    EXPECT_EQ(Utf8(kEdited.FindFullRecord("TITLE")->GetText()), "Caremont & Co");
    EXPECT_EQ(Utf8(kEdited.FindFullRecord("TITLE")->GetComment()), "<box>");
    EXPECT_EQ(kEdited.FindFullRecord("TITLE")->GetMaxCharacters(), 12u);

    // The same saved file also loads for play, where only the texts are kept.
    BrStringTable kPlayed("English", kSaved.c_str());
    kPlayed.Load(false);
    EXPECT_EQ(Utf8(kPlayed.GetText("TITLE")), "Caremont & Co");
    EXPECT_EQ(Utf8(kPlayed.GetText("BYE")), "Good bye");
}

TEST(BrStringTable, ADocumentCutShortKeepsTheEntriesThatEnded) {
    test_support::TempDirectory kDir;
    // The start tag of B is complete and carries its data, but the element never ends. An entry is
    // taken over at its end, so A stays and B is missing.
    kDir.WriteFile("Cut.xml", "<Strings><Text Ident=\"A\" Data=\"first\"/><Text Ident=\"B\" Data=\"second\">");
    BrStringTable kTable("Cut", (kDir / "Cut.xml").c_str());
    kTable.Load(false);
    EXPECT_EQ(kTable.GetTextCount(), 1u);
    EXPECT_EQ(Utf8(kTable.GetText("A")), "first");
    EXPECT_EQ(Utf8(kTable.GetText("B")), "Missing String: B");
}

}  // namespace
