/*
 * Drives a BrXmlWriter through the BrArchiveWriter interface and checks the file it leaves on
 * disk. A test opens a writer on out.xml in the fixture's directory, writes nested elements with
 * their attributes and texts, and calls Close. It then either compares the bytes with an expected
 * UTF-16 document or plays the file through BrXmlReader into an event log. An element's attributes
 * are written before its text or child elements, since those end its start tag. The finished
 * document is looked for only after a Close that reports success.
 */
#include "core/documents/BrXmlReader.h"
#include "core/documents/BrXmlWriter.h"
#include "tests/core/documents/DocumentTestSupport.h"
#include "tests/support/DocumentEventLog.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using document_test::Utf16File;

// Ends in a line break, so the root element of each expected document starts on a line of its own.
const std::u16string kDeclaration = u"<?xml version=\"1.0\" encoding=\"utf-16\" ?>\n";

// GoogleTest builds a new fixture object for each test, so no test sees an out.xml left by
// another.
class BrXmlWriterTest : public ::testing::Test {
protected:
    // The writer comes back with BeginDocument already called, so a test goes straight on to its
    // root element. The test ends with Close and doesn't touch the pointer afterwards.
    BrArchiveWriter* Open() {
        BrArchiveWriter* pkWriter = BrXmlWriter::Create(Path().c_str());
        EXPECT_NE(pkWriter, nullptr);
        EXPECT_TRUE(pkWriter->IsOpen());
        pkWriter->BeginDocument();
        return pkWriter;
    }
    std::string Path() const { return m_kDir / "out.xml"; }
    std::string Written() const { return m_kDir.ReadFile("out.xml"); }

    test_support::TempDirectory m_kDir;
};

TEST_F(BrXmlWriterTest, WritesTheDocumentedExampleOfAnElementWithAnAttributeAndText) {
    BrArchiveWriter* pkWriter = Open();
    pkWriter->BeginElement("A");
    pkWriter->WriteInt32("n", 5);
    // The text ends the start tag and takes its own line, one tab deeper than its element.
    pkWriter->WriteText("x");
    pkWriter->EndElement("A");
    EXPECT_TRUE(pkWriter->Close());
    EXPECT_EQ(Written(), Utf16File(kDeclaration + u"<A n = \"5\" >\n\tx\n</A>\n"));
}

TEST_F(BrXmlWriterTest, WritesFloatsAndDoublesThatReadBackTheSame) {
    // Values that a short decimal form would change: six significant digits turn 16777215 into
    // 16777200. A float can need nine digits to read back the same, a double seventeen.
    const float afFloats[] = {1.2345678f, 16777215.0f, 0.1f, 3.4028235e38f, 0.0101622315f};
    const double adDoubles[] = {0.1, 1.0 / 3.0, 123456789.0, 2.5e-300};
    BrArchiveWriter* pkWriter = Open();
    pkWriter->BeginElement("N");
    // Each under a name of its own: a start tag holds a name once.
    for (std::size_t i = 0; i < std::size(afFloats); ++i) pkWriter->WriteFloat(("f" + std::to_string(i)).c_str(), afFloats[i]);
    for (std::size_t i = 0; i < std::size(adDoubles); ++i) {
        pkWriter->WriteDouble(("d" + std::to_string(i)).c_str(), adDoubles[i]);
    }
    pkWriter->EndElement("N");
    ASSERT_TRUE(pkWriter->Close());

    test_support::DocumentEventLog kLog;
    ASSERT_EQ(BrXmlReader::Read(kLog, Path().c_str()), BrXmlResult::Read);
    ASSERT_FALSE(kLog.m_kLines.empty());
    // "<N f0=WideText:... d0=WideText:...>": the values in the order written.
    std::vector<std::string> kValues;
    const std::string& kStart = kLog.m_kLines.front();
    // Each pass moves past the marker before the next search starts, so the loop can't find the
    // same value twice. A value runs to the next space or closing bracket, neither of which occurs
    // in a number.
    for (std::size_t uiAt = kStart.find("WideText:"); uiAt != std::string::npos; uiAt = kStart.find("WideText:", uiAt)) {
        uiAt += std::string("WideText:").size();
        kValues.push_back(kStart.substr(uiAt, kStart.find_first_of(" >", uiAt) - uiAt));
    }
    // Has to hold before the loops below index kValues by position.
    ASSERT_EQ(kValues.size(), std::size(afFloats) + std::size(adDoubles));
    for (std::size_t i = 0; i < std::size(afFloats); ++i) {
        // Parsed straight to float, because going through double could round twice. The comparison
        // is exact on purpose.
        EXPECT_EQ(std::strtof(kValues[i].c_str(), nullptr), afFloats[i]) << kValues[i];
    }
    for (std::size_t i = 0; i < std::size(adDoubles); ++i) {
        // The doubles follow the five floats, so adDoubles[0] is found at kValues[5].
        const std::string& kValue = kValues[std::size(afFloats) + i];
        EXPECT_EQ(std::strtod(kValue.c_str(), nullptr), adDoubles[i]) << kValue;
    }
}

TEST_F(BrXmlWriterTest, WritesEveryNumberFormAndClosesChildlessElementsOnTheirLine) {
    BrArchiveWriter* pkWriter = Open();
    pkWriter->BeginElement("Room");
    // Above the signed 32-bit maximum of 2147483647; formatted as signed it would come out as
    // -294967296.
    pkWriter->WriteUInt32("Count", 4000000000u);
    pkWriter->WriteInt32("Offset", -12);
    pkWriter->WriteFloat("Scale", 0.25f);
    // Pointers are padded to eight uppercase hex digits after 0x.
    pkWriter->WritePointer("this", 0x1A2Bu);
    pkWriter->WriteBool("Open", true);
    pkWriter->BeginElement("Door");
    // Both 64-bit values show a cut to 32 bits: 2^32 + 1 would become 1, and -2^40 would become 0.
    pkWriter->WriteUInt64("Big", (std::uint64_t(1) << 32) + 1);
    pkWriter->WriteInt64("Low", -(std::int64_t(1) << 40));
    pkWriter->WriteDouble("Ratio", 1.5e-7);
    // The 8-bit values have to come out as digits, not as the characters with those codes.
    pkWriter->WriteUInt8("u8", 255);
    pkWriter->WriteInt8("i8", -128);
    pkWriter->WriteUInt16("u16", 65535);
    pkWriter->WriteInt16("i16", -32768);
    pkWriter->WriteBool("Locked", false);
    pkWriter->EndElement("Door");
    pkWriter->BeginElement("Window");
    pkWriter->BeginElement("Pane");
    pkWriter->WriteWText(u"glass");
    pkWriter->EndElement("Pane");
    pkWriter->EndElement("Window");
    pkWriter->EndElement("Room");
    EXPECT_TRUE(pkWriter->Close());
    EXPECT_EQ(Written(), Utf16File(kDeclaration +
                                   u"<Room Count = \"4000000000\" Offset = \"-12\" Scale = \"0.25\" this = \"0x00001A2B\" "
                                   u"Open = \"true\" >\n"
                                   u"\t<Door Big = \"4294967297\" Low = \"-1099511627776\" Ratio = \"1.5e-07\" u8 = \"255\" "
                                   u"i8 = \"-128\" u16 = \"65535\" i16 = \"-32768\" Locked = \"false\" />\n"
                                   u"\t<Window >\n"
                                   u"\t\t<Pane >\n"
                                   u"\t\t\tglass\n"
                                   u"\t\t</Pane>\n"
                                   u"\t</Window>\n"
                                   u"</Room>\n"));
}

TEST_F(BrXmlWriterTest, EscapesMarkupInValuesAndTexts) {
    BrArchiveWriter* pkWriter = Open();
    pkWriter->BeginElement("Text");
    pkWriter->WriteString("Narrow", "a<b>c");
    // In an attribute, tab and line breaks become character references, because an XML parser
    // turns literal ones into spaces. In element text the tab below stays as it is.
    pkWriter->WriteWString("Wide", u"\"Tom & Jerry\"\tin\nrows\r");
    pkWriter->WriteWText(u"1 < 2 & 3 > \"2\"\tend");
    pkWriter->EndElement("Text");
    EXPECT_TRUE(pkWriter->Close());
    EXPECT_EQ(Written(), Utf16File(kDeclaration +
                                   u"<Text Narrow = \"a&lt;b&gt;c\" "
                                   u"Wide = \"&quot;Tom &amp; Jerry&quot;&#9;in&#10;rows&#13;\" >\n"
                                   u"\t1 &lt; 2 &amp; 3 &gt; &quot;2&quot;\tend\n"
                                   u"</Text>\n"));
}

TEST_F(BrXmlWriterTest, NarrowTextIsWrittenFromTheAnsiCodePage) {
    BrArchiveWriter* pkWriter = Open();
    pkWriter->BeginElement("Money");
    // In Windows-1252 the byte 0x80 is the euro sign and 0xE9 is e acute.
    pkWriter->WriteString("Sign", "\x80 \xE9");
    pkWriter->EndElement("Money");
    EXPECT_TRUE(pkWriter->Close());
    EXPECT_EQ(Written(), Utf16File(kDeclaration + u"<Money Sign = \"\u20AC \u00E9\" />\n"));
}

TEST_F(BrXmlWriterTest, ReplacesCharactersXmlCannotHold) {
    BrArchiveWriter* pkWriter = Open();
    pkWriter->BeginElement("T");
    // Spelled out unit by unit to hold a lone surrogate. 0x0001, the unpaired 0xD800 and 0xFFFF
    // each become one U+FFFD, and the b after the lone surrogate survives. 0xD83D 0xDE00 is a
    // valid pair and stays U+1F600.
    const char16_t acValue[] = {u'a', 0x0001, 0xD800, u'b', 0xD83D, 0xDE00, 0xFFFF, 0};
    pkWriter->WriteWString("v", acValue);
    pkWriter->EndElement("T");
    EXPECT_TRUE(pkWriter->Close());
    EXPECT_EQ(Written(), Utf16File(kDeclaration + u"<T v = \"a\uFFFD\uFFFDb\U0001F600\uFFFD\" />\n"));
}

TEST_F(BrXmlWriterTest, WhatItWritesReadsBackToTheSameValues) {
    const std::u16string kAwkward = u"<&>\"' \t\n\r\u00E9\U0001F600";
    BrArchiveWriter* pkWriter = Open();
    pkWriter->BeginElement("Root");
    pkWriter->WriteWString("Value", kAwkward.c_str());
    pkWriter->WriteUInt64("Big", (std::uint64_t(1) << 32) + 1);
    pkWriter->BeginElement("Child");
    pkWriter->WriteWText(u"a < b && c > \"d\"");
    pkWriter->EndElement("Child");
    pkWriter->EndElement("Root");
    ASSERT_TRUE(pkWriter->Close());

    test_support::DocumentEventLog kLog;
    EXPECT_EQ(BrXmlReader::Read(kLog, Path().c_str()), BrXmlResult::Read);
    const std::string kAwkwardUtf8 = platform::WideToUtf8(kAwkward);
    // The writer's line breaks and tabs come back as text events of their own or around the
    // child's text. The break after the root's end tag lies outside the root and gives no event.
    EXPECT_EQ(kLog.m_kLines,
              (std::vector<std::string>{"<Root Value=WideText:" + kAwkwardUtf8 + " Big=WideText:4294967297>",
                                        "text \n\t", "<Child>", "text \n\t\ta < b && c > \"d\"\n\t", "</>", "text \n",
                                        "</>"}));
}

// A document several times the writer's buffer goes out whole, each full buffer in its turn.
TEST_F(BrXmlWriterTest, WritesADocumentLargerThanItsBufferWhole) {
    // Takes 80000 bytes in UTF-16. A lost or repeated piece would change the length of the text
    // read back.
    const std::string kLong(40000, 'x');
    BrArchiveWriter* pkWriter = Open();
    pkWriter->BeginElement("Root");
    pkWriter->WriteText(kLong.c_str());
    pkWriter->EndElement("Root");
    ASSERT_TRUE(pkWriter->Close());

    test_support::DocumentEventLog kLog;
    EXPECT_EQ(BrXmlReader::Read(kLog, Path().c_str()), BrXmlResult::Read);
    EXPECT_EQ(kLog.m_kLines, (std::vector<std::string>{"<Root>", "text \n\t" + kLong + "\n", "</>"}));
}

TEST_F(BrXmlWriterTest, AWriterThatCannotOpenItsFileWritesNothingAndKeepsTheOldFile) {
    // Create returns a writer even when the folder doesn't exist. The failure shows in IsOpen and
    // again in Close, and the calls between them must do no harm. Open() can't be used here, as it
    // expects an open file.
    BrArchiveWriter* pkMissingFolder = BrXmlWriter::Create((m_kDir / "no/such/folder/out.xml").c_str());
    ASSERT_NE(pkMissingFolder, nullptr);
    EXPECT_FALSE(pkMissingFolder->IsOpen());
    pkMissingFolder->BeginDocument();
    pkMissingFolder->BeginElement("A");
    pkMissingFolder->EndElement("A");
    EXPECT_FALSE(pkMissingFolder->Close());

    m_kDir.WriteFile("out.xml", "previous");
    BrArchiveWriter* pkWriter = Open();
    pkWriter->BeginElement("A");
    // Until Close the old file stands; the new one replaces it whole.
    EXPECT_EQ(Written(), "previous");
    pkWriter->EndElement("A");
    EXPECT_TRUE(pkWriter->Close());
    EXPECT_EQ(Written(), Utf16File(kDeclaration + u"<A />\n"));
}

TEST_F(BrXmlWriterTest, ASaveNeverWritesThroughALinkPlantedAtItsTemporaryName) {
    m_kDir.WriteFile("victim.txt", "keep me");
    m_kDir.WriteFile("out.xml", "previous");
    // Opening this name through the link would overwrite victim.txt, and renaming the link itself
    // into place would leave out.xml as a link. The checks after Close cover both, and that the
    // save still succeeds with the name taken.
    std::filesystem::create_symlink(m_kDir.Path() / "victim.txt", m_kDir.Path() / "out.xml.tmp");
    BrArchiveWriter* pkWriter = Open();
    ASSERT_TRUE(pkWriter->IsOpen());
    pkWriter->BeginElement("A");
    pkWriter->EndElement("A");
    EXPECT_TRUE(pkWriter->Close());
    EXPECT_EQ(m_kDir.ReadFile("victim.txt"), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(m_kDir.Path() / "out.xml"));
    EXPECT_EQ(Written(), Utf16File(kDeclaration + u"<A />\n"));
}

}  // namespace
