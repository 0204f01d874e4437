/*
 * Tests the binary BRX format from both ends: the writer against hand-made bytes, the reader
 * against saved files and byte arrays built here, and both against their limits. A document is a
 * name table, a string table and then records for element starts, attributes, texts and ends, with
 * integers low byte first. The reader plays records into a CallLog, which turns events into lines
 * the tests compare; a refused buffer must leave that log empty. Writers come from
 * BrBrxWriter::Create and finish with Close, which reports whether the file was written.
 */
#include "core/documents/BrBrxReader.h"
#include "core/documents/BrBrxWriter.h"
#include "core/documents/BrDocumentEvents.h"
#include "platform/PlatformText.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Records every event as a line: "<A n=Int64:5>", "text x", "</>".
class CallLog final : public BrDocumentEvents {
public:
    // Each attribute adds a space and name=Type:value to the line. m_kValues holds the attributes
    // of the latest element only, since every start clears it.
    void StartElement(const char* pcName, BrAttributeList& kAttributes) override {
        std::string kLine = std::string("<") + pcName;
        m_kValues.clear();
        for (auto* pkNode = kAttributes.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
            const BrVariant& kValue = pkNode->m_pkValue->GetValue();
            char acValue[128];
            kValue.ToText(acValue, sizeof(acValue));
            kLine += std::string(" ") + pkNode->m_pkValue->GetName() + "=" + TypeName(kValue.GetType()) + ":" + acValue;
            m_kValues.push_back(kValue);
        }
        m_kLines.push_back(kLine + ">");
        // Zero means never stop. The limit is checked only when an element starts, though texts
        // and ends count toward it too.
        if (m_uiStopAfter != 0 && m_kLines.size() >= m_uiStopAfter) {
            m_bStopped = true;
        }
    }
    void Characters(const char16_t* pcText) override { m_kLines.push_back("text " + platform::WideToNarrow(pcText)); }
    void EndElement() override { m_kLines.push_back("</>"); }
    bool IsStopped() const override { return m_bStopped; }
    // Offers the reader the flag's address or null; with null only IsStopped can tell it to stop.
    // The stop test runs both settings.
    const bool* StopFlag() const override { return m_bGivesStopFlag ? &m_bStopped : nullptr; }

    static const char* TypeName(BrVariant::Type eType) {
        // Indexed straight by the enum value, so the order must follow BrVariant::Type, and a new
        // type needs an entry here.
        static const char* s_apcNames[] = {"Empty", "Text", "WideText", "Pointer", "Float",
                                           "UInt64", "Int64", "Double", "Bool", "Float4"};
        return s_apcNames[eType];
    }

    std::vector<std::string> m_kLines;
    std::vector<BrVariant> m_kValues;
    std::size_t m_uiStopAfter = 0;
    bool m_bStopped = false;
    bool m_bGivesStopFlag = false;
};

// Later tests address these 42 bytes by offset: the tables end at 28, the element start at 31, the
// attribute at 38 and the text at 41. Lengths count the terminator, so "A" has length 2. Strings
// take two bytes a character, so u"x" has length 2 but fills four bytes.
const unsigned char kExample[] = {
    0x02, 0x00, 0x00, 0x00,                          // two names
    0x02, 0x00, 0x00, 0x00, 0x41, 0x00,              // "A"
    0x02, 0x00, 0x00, 0x00, 0x6E, 0x00,              // "n"
    0x01, 0x00, 0x00, 0x00,                          // one string
    0x02, 0x00, 0x00, 0x00, 0x78, 0x00, 0x00, 0x00,  // u"x"
    0x00, 0x00, 0x00,                                // element start, name 0
    0x08, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00,        // type 8, name 1, value 5
    0x10, 0x00, 0x00,                                // text, string 0
    0x20,                                            // element end
};

std::string Bytes(const unsigned char* pucBytes, std::size_t uiSize) {
    // The explicit size keeps the zero bytes; a plain conversion would stop at the first one.
    return std::string(reinterpret_cast<const char*>(pucBytes), uiSize);
}

TEST(BrBrxWriter, ReproducesTheDocumentedExampleByteForByte) {
    test_support::TempDirectory kDir;
    BrArchiveWriter* pkWriter = BrBrxWriter::Create((kDir / "example.brx").c_str());
    ASSERT_NE(pkWriter, nullptr);
    EXPECT_TRUE(pkWriter->IsOpen());
    // Adds no bytes of its own: the expected file holds only the two tables and the records of the
    // calls that follow.
    pkWriter->BeginDocument();
    pkWriter->BeginElement("A");
    pkWriter->WriteInt32("n", 5);
    pkWriter->WriteText("x");
    pkWriter->EndElement("A");
    // The tables lead the file although their entries are known only once the last call is made.
    // The tests neither delete a writer nor touch it after Close.
    EXPECT_TRUE(pkWriter->Close());
    EXPECT_EQ(kDir.ReadFile("example.brx"), Bytes(kExample, sizeof(kExample)));
}

TEST(BrBrxReader, PlaysTheDocumentedExample) {
    CallLog kLog;
    EXPECT_EQ(BrBrxReader::ReadBuffer(kLog, kExample, sizeof(kExample)), BrBrxResult::Read);
    EXPECT_EQ(kLog.m_kLines, (std::vector<std::string>{"<A n=Int64:5>", "text x", "</>"}));
}

// Integers and booleans arrive as 64-bit integers, a double arrives as a float, and narrow and
// wide strings both arrive as wide text. The value has to survive, not the C++ type it was written
// with.
TEST(BrBrxReader, RoundTripsEveryValueTypeWithTheDocumentedDeliveredTypes) {
    test_support::TempDirectory kDir;
    BrArchiveWriter* pkWriter = BrBrxWriter::Create((kDir / "all.brx").c_str());
    pkWriter->BeginElement("Savegame");
    // Needs more than 32 bits, as does the negative value after it, so a lost upper half would
    // show.
    pkWriter->WriteUInt64("big", 1ull << 40);
    pkWriter->WriteInt64("neg", -(1ll << 40));
    pkWriter->WriteDouble("tenth", 0.1);
    pkWriter->WriteBool("yes", true);
    pkWriter->WriteBool("no", false);
    pkWriter->WritePointer("this", 7);
    pkWriter->WriteUInt16("u16", 65535);
    pkWriter->WriteInt16("i16", -2);
    pkWriter->WriteInt8("i8", -3);
    pkWriter->WriteUInt8("u8", 200);
    pkWriter->WriteUInt32("u32", 4000000000u);
    pkWriter->WriteFloat("f", 1.5f);
    // A byte above 127 is widened for the string table and must come back as the same byte.
    pkWriter->WriteString("Room", "Caf\xE9");
    pkWriter->WriteWString("Other", u"Ward");
    pkWriter->WriteInt32("i32", -4);
    pkWriter->BeginElement("Empty");
    pkWriter->EndElement("Empty");
    pkWriter->EndElement("Savegame");
    ASSERT_TRUE(pkWriter->Close());

    // Names are numbered by first use: Savegame is 0 and the fifteen attributes are 1 to 15, so
    // Empty is 16, the 0x10 in the pattern below.
    const std::string kBytes = kDir.ReadFile("all.brx");
    // The empty element is its start record directly followed by its end record.
    EXPECT_NE(kBytes.find(std::string("\x00\x10\x00\x20", 4)), std::string::npos);

    CallLog kLog;
    ASSERT_EQ(BrBrxReader::Read(kLog, (kDir / "all.brx").c_str()), BrBrxResult::Read);
    // Two starts and two ends; no text was written.
    ASSERT_EQ(kLog.m_kLines.size(), 4u);
    EXPECT_EQ(kLog.m_kLines[0],
              "<Savegame big=UInt64:1099511627776 neg=Int64:-1099511627776 tenth=Float:0.100000 yes=UInt64:1 "
              "no=UInt64:0 this=Pointer:Pointer <0x7> u16=UInt64:65535 i16=Int64:-2 i8=Int64:-3 u8=UInt64:200 "
              "u32=UInt64:4000000000 f=Float:1.500000 Room=WideText:Caf\xE9 Other=WideText:Ward i32=Int64:-4>");
    EXPECT_EQ(kLog.m_kLines[1], "<Empty>");
}

TEST(BrBrxReader, GivesValuesThatBindingsTurnBackIntoTheirTypes) {
    test_support::TempDirectory kDir;
    BrArchiveWriter* pkWriter = BrBrxWriter::Create((kDir / "v.brx").c_str());
    pkWriter->BeginElement("A");
    pkWriter->WriteUInt64("big", 1ull << 40);
    pkWriter->WriteDouble("tenth", 0.1);
    pkWriter->WriteBool("flag", true);
    pkWriter->EndElement("A");
    ASSERT_TRUE(pkWriter->Close());

    CallLog kLog;
    // Stops at the first start, which leaves the end record unplayed and makes the result Stopped.
    // The values stay in the log for the conversions below.
    kLog.m_uiStopAfter = 1;
    ASSERT_EQ(BrBrxReader::Read(kLog, (kDir / "v.brx").c_str()), BrBrxResult::Stopped);
    ASSERT_EQ(kLog.m_kValues.size(), 3u);
    std::uint64_t ullBig = 0;
    kLog.m_kValues[0].ToUInt64(ullBig);
    EXPECT_EQ(ullBig, 1ull << 40);
    double dTenth = 0;
    kLog.m_kValues[1].ToDouble(dTenth);
    // The double was narrowed to a float on the way, so it equals 0.1f widened again and not 0.1.
    EXPECT_EQ(dTenth, static_cast<double>(0.1f));
    bool bFlag = false;
    kLog.m_kValues[2].ToBool(bFlag);
    EXPECT_TRUE(bFlag);
}

TEST(BrBrxReader, KeepsTheFirstSpellingOfPooledNamesAndTexts) {
    test_support::TempDirectory kDir;
    BrArchiveWriter* pkWriter = BrBrxWriter::Create((kDir / "p.brx").c_str());
    pkWriter->BeginElement("Item");
    pkWriter->WriteString("Name", "Bandage");
    // Differs from "Bandage" only in case, so it takes the pooled entry and reads back in the
    // first spelling. The second element, begun as ITEM, likewise returns as Item.
    pkWriter->WriteText("BANDAGE");
    pkWriter->EndElement("ITEM");
    pkWriter->BeginElement("ITEM");
    pkWriter->EndElement("ITEM");
    ASSERT_TRUE(pkWriter->Close());
    CallLog kLog;
    BrBrxReader::Read(kLog, (kDir / "p.brx").c_str());
    EXPECT_EQ(kLog.m_kLines,
              (std::vector<std::string>{"<Item Name=WideText:Bandage>", "text Bandage", "</>", "<Item>", "</>"}));
}

TEST(BrBrxReader, StopsAtTheNextRecordWhenAskedAndPlaysDummyForAMissingFile) {
    // The element start sets the flag, and the reader has to notice it before the text record,
    // whether it can see the flag itself or only call IsStopped.
    for (const bool bGivesStopFlag : {false, true}) {
        CallLog kLog;
        kLog.m_uiStopAfter = 1;
        kLog.m_bGivesStopFlag = bGivesStopFlag;
        EXPECT_EQ(BrBrxReader::ReadBuffer(kLog, kExample, sizeof(kExample)), BrBrxResult::Stopped) << bGivesStopFlag;
        EXPECT_EQ(kLog.m_kLines.size(), 1u) << bGivesStopFlag;
    }

    CallLog kMissing;
    // A missing file still gives a balanced pair of events, for an element named Dummy, beside its
    // own result.
    EXPECT_EQ(BrBrxReader::Read(kMissing, "/no/such/folder/doc.brx"), BrBrxResult::Missing);
    EXPECT_EQ(kMissing.m_kLines, (std::vector<std::string>{"<Dummy>", "</>"}));
}

TEST(BrBrxReader, ReadsAnAttributeRunThatReachesTheEndOfTheFile) {
    // 28 bytes of tables, 3 of element start and 7 of attribute make 38. No end record follows,
    // and the reader neither refuses the buffer nor makes up an end event.
    std::vector<unsigned char> kBytes(kExample, kExample + 38);  // ends after the attribute
    CallLog kLog;
    EXPECT_EQ(BrBrxReader::ReadBuffer(kLog, kBytes.data(), kBytes.size()), BrBrxResult::Read);
    EXPECT_EQ(kLog.m_kLines, (std::vector<std::string>{"<A n=Int64:5>"}));
}

TEST(BrBrxReader, PlaysEveryAttributeOfElementsOfEveryCount) {
    // Around the counts that take one byte each, with elements of one count apart and nested.
    const std::uint32_t auiCounts[] = {0, 1, 254, 255, 256, 300, 2, 255, 1};
    std::vector<unsigned char> kBytes(kExample, kExample + 28);  // the two tables
    std::vector<std::string> kExpected;
    // Runs on across the elements, so each of the 1,324 attributes has its own value and one that
    // is dropped, repeated or moved shows.
    std::int32_t iValue = 0;
    for (const std::uint32_t uiCount : auiCounts) {
        kBytes.insert(kBytes.end(), {0x00, 0x00, 0x00});
        std::string kLine = "<A";
        for (std::uint32_t i = 0; i < uiCount; ++i, ++iValue) {
            kBytes.insert(kBytes.end(), {0x08, 0x01, 0x00});
            for (int iByte = 0; iByte < 4; ++iByte) kBytes.push_back(static_cast<unsigned char>(iValue >> (8 * iByte)));
            kLine += " n=Int64:" + std::to_string(iValue);
        }
        kExpected.push_back(kLine + ">");
        // An even count closes at once; an odd count stays open, and the elements after it nest
        // inside. The loop below closes the four odd ones.
        if (uiCount % 2 == 0) {
            kBytes.push_back(0x20);
            kExpected.push_back("</>");
        }
    }
    for (const std::uint32_t uiCount : auiCounts) {
        if (uiCount % 2 != 0) {
            kBytes.push_back(0x20);
            kExpected.push_back("</>");
        }
    }
    CallLog kLog;
    EXPECT_EQ(BrBrxReader::ReadBuffer(kLog, kBytes.data(), kBytes.size()), BrBrxResult::Read);
    EXPECT_EQ(kLog.m_kLines, kExpected);
}

// Elements of one kind repeat their attribute records; the last of them here differs from the
// ones before in one way each, and is read or refused as if it came alone.
TEST(BrBrxReader, ReadsOrRefusesAnElementThatBreaksTheRunOfItsKind) {
    // Names "A", "n", "s"; one string u"x".
    const std::vector<unsigned char> kTables = {0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x41, 0x00,
                                                0x02, 0x00, 0x00, 0x00, 0x6E, 0x00, 0x02, 0x00, 0x00, 0x00,
                                                0x73, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                                                0x78, 0x00, 0x00, 0x00};
    // <A n=Int32 s=String>: 3 + 7 + 5 bytes, then its end.
    const std::vector<unsigned char> kElement = {0x00, 0x00, 0x00, 0x08, 0x01, 0x00, 0x05, 0x00,
                                                 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x20};
    // What the two unchanged elements before the last must give in the cases that read.
    const std::string kRead = "<A n=Int64:5 s=WideText:x>";
    // 34 + 2 * 16 = 66. The last element's first attribute therefore starts at byte 69 and its
    // second at 76, the offsets in the error texts.
    const std::size_t uiLast = kTables.size() + 2 * kElement.size();  // the last element's start
    const struct {
        const char* pcWhat;
        std::size_t uiOffset;  // in the last element
        std::vector<unsigned char> kBytes;  // put there, in place of as many
        std::size_t uiCutTo;  // the last element's bytes kept (all when past them)
        const char* pcOutcome;  // its line, or the error
    } akCases[] = {
        {"unchanged", 0, {}, 99, "<A n=Int64:5 s=WideText:x>"},
        {"other types of the same lengths", 3, {0x05}, 99, "<A n=UInt64:5 s=WideText:x>"},
        {"string read as a u16", 10, {0x04}, 99, "<A n=Int64:5 s=UInt64:0>"},
        {"one more attribute", 15, {0x03, 0x01, 0x00, 0x07, 0x20}, 99, "<A n=Int64:5 s=WideText:x n=UInt64:7>"},
        {"one fewer attribute", 10, {0x20}, 11, "<A n=Int64:5>"},
        {"a longer first value", 3, {0x09}, 99, "element start cut short at byte 80"},
        {"a shorter first value", 3, {0x06}, 99, "<A n=Int64:5>"},
        {"another name of the same type", 11, {0x01}, 99, "<A n=Int64:5 n=WideText:x>"},
        {"attribute name outside", 11, {0x03}, 99, "attribute name index outside the name table at byte 76"},
        {"string outside", 13, {0x01}, 99, "attribute string index outside the string table at byte 76"},
        {"first name outside", 4, {0x07}, 99, "attribute name index outside the name table at byte 69"},
        {"ends after its attributes", 0, {}, 15, "<A n=Int64:5 s=WideText:x>"},
        {"a text after them", 15, {0x10, 0x00, 0x00, 0x20}, 99, "<A n=Int64:5 s=WideText:x>"},
        {"cut in its string", 0, {}, 14, "attribute cut short at byte 76"},
    };
    // A changed type byte shifts what follows. With 0x09 the first value takes eight bytes, 72 to
    // 79, and the 0x00 at 80 opens an element start with too few bytes left. With 0x06 it takes
    // only byte 72; bytes 73 to 75 then start a nested A that receives the string attribute, so
    // the outer line keeps only n.
    for (const auto& kCase : akCases) {
        std::vector<unsigned char> kBytes = kTables;
        for (int i = 0; i < 3; ++i) kBytes.insert(kBytes.end(), kElement.begin(), kElement.end());
        for (std::size_t i = 0; i < kCase.kBytes.size(); ++i) {
            const std::size_t uiAt = uiLast + kCase.uiOffset + i;
            // Bytes that fall past the end are appended, which is how the longer cases grow.
            if (uiAt < kBytes.size()) {
                kBytes[uiAt] = kCase.kBytes[i];
            } else {
                kBytes.push_back(kCase.kBytes[i]);
            }
        }
        // The cut comes after the edit: one case turns the second attribute's type into an end
        // record and then drops the bytes behind it.
        if (kCase.uiCutTo != 99) kBytes.resize(uiLast + kCase.uiCutTo);
        CallLog kLog;
        char acError[256] = {};
        const BrBrxResult eResult = BrBrxReader::ReadBuffer(kLog, kBytes.data(), kBytes.size(), acError);
        // An outcome that begins with '<' is a line to be played; any other is the error text.
        if (std::strchr(kCase.pcOutcome, '<') == kCase.pcOutcome) {
            ASSERT_EQ(eResult, BrBrxResult::Read) << kCase.pcWhat << ": " << acError;
            // Two complete elements give four lines, so the last element's start has index 4. Some
            // cases play more after it.
            ASSERT_GE(kLog.m_kLines.size(), 5u) << kCase.pcWhat;
            EXPECT_EQ(kLog.m_kLines[0], kRead) << kCase.pcWhat;
            EXPECT_EQ(kLog.m_kLines[2], kRead) << kCase.pcWhat;
            EXPECT_EQ(kLog.m_kLines[4], kCase.pcOutcome) << kCase.pcWhat;
        } else {
            EXPECT_EQ(eResult, BrBrxResult::Malformed) << kCase.pcWhat;
            // The first two elements are well formed, yet nothing is played: the reader has to
            // accept the whole buffer before its first event.
            EXPECT_TRUE(kLog.m_kLines.empty()) << kCase.pcWhat;
            EXPECT_STREQ(acError, kCase.pcOutcome) << kCase.pcWhat;
        }
    }
}

// Every cut of a valid file, and files whose counts, lengths and indices lie.
TEST(BrBrxReader, RefusesTruncatedAndCraftedFilesWithAnErrorAndNoEvents) {
    // A cut that falls between records can still read, as the one at 38 does, so only refused ones
    // are checked for silence.
    for (std::size_t uiCut = 0; uiCut < sizeof(kExample); ++uiCut) {
        std::vector<unsigned char> kBytes(kExample, kExample + uiCut);
        CallLog kLog;
        if (BrBrxReader::ReadBuffer(kLog, kBytes.data(), kBytes.size()) == BrBrxResult::Malformed) {
            EXPECT_TRUE(kLog.m_kLines.empty()) << uiCut;
        }
    }
    // Offsets point into kExample: 4 is the first name's length, 9 its terminator, 16 the string
    // count, 20 the string's length, 29 and 32 the name indices, 38 the text record and 39 its
    // index. With two names the first index outside is 2; with one string it is 1.
    const struct {
        std::size_t uiOffset;
        unsigned char ucByte;
        const char* pcWhy;
    } akCrafted[] = {
        {0, 0xFF, "name count"},   {4, 0x00, "name length 0"}, {4, 0xFF, "name length"},
        {9, 0x42, "terminator"},   {16, 0x09, "string count"}, {20, 0xFF, "string length"},
        {29, 0x07, "element name"}, {32, 0x09, "attribute name"}, {39, 0x05, "text index"},
        {38, 0x30, "record byte"},  {41, 0x20, "end without start"},
        // The first index past each table.
        {29, 0x02, "element name at the table's end"}, {32, 0x02, "attribute name at the table's end"},
        {39, 0x01, "text index at the table's end"},
    };
    for (const auto& kCase : akCrafted) {
        std::vector<unsigned char> kBytes(kExample, kExample + sizeof(kExample));
        kBytes[kCase.uiOffset] = kCase.ucByte;
        // Byte 41 is an end record already and keeps its value; the extra one appended here has no
        // start to match.
        if (std::string(kCase.pcWhy) == "end without start") {
            kBytes.push_back(0x20);
        }
        CallLog kLog;
        char acError[256] = {};
        EXPECT_EQ(BrBrxReader::ReadBuffer(kLog, kBytes.data(), kBytes.size(), acError), BrBrxResult::Malformed)
            << kCase.pcWhy;
        EXPECT_TRUE(kLog.m_kLines.empty()) << kCase.pcWhy;
        EXPECT_NE(acError[0], '\0') << kCase.pcWhy;
    }
}

// A document with the given numbers of names and strings, whose last name has uiLastNameLength
// characters; its one element takes the last name, the last string as an attribute and as text.
std::vector<unsigned char> FullTables(std::uint32_t uiNames, std::uint32_t uiStrings, std::size_t uiLastNameLength) {
    // Both counts must be at least 1, because the records refer to entry count - 1 of each table.
    std::vector<unsigned char> kBytes;
    const auto U32 = [&](std::uint32_t uiValue) {
        for (int i = 0; i < 4; ++i) kBytes.push_back(static_cast<unsigned char>(uiValue >> (8 * i)));
    };
    const auto U16 = [&](std::uint32_t uiValue) {
        kBytes.push_back(static_cast<unsigned char>(uiValue));
        kBytes.push_back(static_cast<unsigned char>(uiValue >> 8));
    };
    U32(uiNames);
    for (std::uint32_t i = 0; i < uiNames; ++i) {
        // The names are n0, n1 and so on, all different; only the last is a run of L.
        const std::string kName = i + 1 < uiNames ? "n" + std::to_string(i) : std::string(uiLastNameLength, 'L');
        U32(static_cast<std::uint32_t>(kName.size() + 1));
        kBytes.insert(kBytes.end(), kName.begin(), kName.end());
        kBytes.push_back(0);
    }
    U32(uiStrings);
    for (std::uint32_t i = 0; i < uiStrings; ++i) {
        const std::string kText = "s" + std::to_string(i);
        // The length counts 16-bit characters with the terminator, not bytes: s0 has length 3 and
        // fills six bytes.
        U32(static_cast<std::uint32_t>(kText.size() + 1));
        for (char c : kText) U16(static_cast<unsigned char>(c));
        U16(0);
    }
    // The records use the last index of each table, so a table read one entry short would show.
    // They are a start, a string attribute (type 1), a text and an end.
    kBytes.push_back(0x00);
    U16(uiNames - 1);
    kBytes.push_back(0x01);
    U16(uiNames - 1);
    U16(uiStrings - 1);
    kBytes.push_back(0x10);
    U16(uiStrings - 1);
    kBytes.push_back(0x20);
    return kBytes;
}

TEST(BrBrxReader, ReadsTablesOfUpTo5000EntriesAndNamesOfUpTo127CharactersAndRefusesMore) {
    const std::string kLongest(127, 'L');
    {
        // All three limits are met at once, and the last index in both tables is 4999, hence s4999
        // below.
        const std::vector<unsigned char> kBytes = FullTables(5000, 5000, 127);
        CallLog kLog;
        char acError[256] = {};
        ASSERT_EQ(BrBrxReader::ReadBuffer(kLog, kBytes.data(), kBytes.size(), acError), BrBrxResult::Read) << acError;
        const std::vector<std::string> kExpected = {"<" + kLongest + " " + kLongest + "=WideText:s4999>", "text s4999",
                                                    "</>"};
        EXPECT_EQ(kLog.m_kLines, kExpected);
    }
    const struct {
        std::uint32_t uiNames;
        std::uint32_t uiStrings;
        std::size_t uiLastNameLength;
    } akRefused[] = {{5001, 1, 1}, {1, 5001, 1}, {1, 1, 128}};
    // Each case passes one limit by one and keeps the other two at 1, so the refusal can be put
    // down to that limit.
    for (const auto& kCase : akRefused) {
        SCOPED_TRACE(testing::Message() << kCase.uiNames << " names, " << kCase.uiStrings << " strings, last name of "
                                        << kCase.uiLastNameLength);
        const std::vector<unsigned char> kBytes = FullTables(kCase.uiNames, kCase.uiStrings, kCase.uiLastNameLength);
        CallLog kLog;
        char acError[256] = {};
        EXPECT_EQ(BrBrxReader::ReadBuffer(kLog, kBytes.data(), kBytes.size(), acError), BrBrxResult::Malformed);
        EXPECT_TRUE(kLog.m_kLines.empty());
        EXPECT_NE(acError[0], '\0');
    }
}

// Bounded random mutation of valid documents. Each outcome is checked: a refused file
// plays nothing and says why; a file read whole plays a well-nested run of events (an end
// never before its start); a file only cut short that still reads plays a prefix of the
// intact events, and an unchanged one exactly them. Under the sanitizers any read outside
// the buffer fails the test too.
TEST(BrBrxReader, SurvivesRandomMutationsOfValidDocuments) {
    // The documented example, and a run of elements of one kind (their records checked against
    // the ones before) around a nested one.
    std::vector<unsigned char> kRun = {0x03, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x41, 0x00, 0x02, 0x00,
                                       0x00, 0x00, 0x6E, 0x00, 0x02, 0x00, 0x00, 0x00, 0x73, 0x00, 0x01, 0x00,
                                       0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x78, 0x00, 0x00, 0x00};
    // The four elements share one layout and differ in their first value. The second also gets a
    // child whose four value bytes include 0x20, the byte that ends an element when it stands as a
    // record.
    for (int i = 0; i < 4; ++i) {
        kRun.insert(kRun.end(), {0x00, 0x00, 0x00, 0x08, 0x01, 0x00, static_cast<unsigned char>(i), 0x00, 0x00,
                                 0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x03, 0x01, 0x00, 0x01});
        if (i == 1) kRun.insert(kRun.end(), {0x00, 0x02, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x20, 0x40, 0x20});
        kRun.push_back(0x20);
    }
    for (const std::vector<unsigned char>& kSeed :
         {std::vector<unsigned char>(kExample, kExample + sizeof(kExample)), kRun}) {
        CallLog kIntact;
        // The seed itself has to read whole, as its lines are the reference for the comparisons
        // below.
        ASSERT_EQ(BrBrxReader::ReadBuffer(kIntact, kSeed.data(), kSeed.size()), BrBrxResult::Read);
        // The fixed seed repeats the same mutations in every run, so the iRun in a failure message
        // leads back to the same bytes.
        std::mt19937 kRandom(20261214);
        int aiOutcomes[2] = {};
        for (int iRun = 0; iRun < 20000; ++iRun) {
            std::vector<unsigned char> kBytes = kSeed;
            bool bOnlyCut = true;
            const int iEdits = 1 + static_cast<int>(kRandom() % 4);
            // An earlier cut can leave nothing, and a remainder by a size of zero would be
            // undefined, so the edits end there.
            for (int i = 0; i < iEdits && !kBytes.empty(); ++i) {
                switch (kRandom() % 3) {
                    case 0:
                        kBytes[kRandom() % kBytes.size()] = static_cast<unsigned char>(kRandom());
                        bOnlyCut = false;
                        break;
                    case 1:
                        // The new length can equal the old one, so a buffer may come through
                        // unchanged with bOnlyCut still true.
                        kBytes.resize(kRandom() % (kBytes.size() + 1));
                        break;
                    default:
                        // Values 0 to 11 include the start byte and the seeds' attribute types, so
                        // an insertion often shifts the records without making the byte itself
                        // unknown. The position may be the very end.
                        kBytes.insert(kBytes.begin() + static_cast<long>(kRandom() % (kBytes.size() + 1)),
                                      static_cast<unsigned char>(kRandom() % 12));
                        bOnlyCut = false;
                        break;
                }
            }
            CallLog kLog;
            char acError[256] = {};
            const BrBrxResult eResult = BrBrxReader::ReadBuffer(kLog, kBytes.data(), kBytes.size(), acError);
            // The log never asks to stop and no file is opened, so no other result fits.
            ASSERT_TRUE(eResult == BrBrxResult::Read || eResult == BrBrxResult::Malformed) << iRun;
            if (eResult == BrBrxResult::Malformed) {
                ++aiOutcomes[1];
                ASSERT_TRUE(kLog.m_kLines.empty()) << iRun;
                ASSERT_NE(acError[0], '\0') << iRun;
                continue;
            }
            ++aiOutcomes[0];
            int iDepth = 0;
            for (const std::string& kLine : kLog.m_kLines) {
                if (kLine == "</>") {
                    // Compares the depth before lowering it, so an end with nothing open fails. A
                    // depth above zero at the finish is allowed, as a file may end inside an
                    // element.
                    ASSERT_GT(iDepth--, 0) << iRun;
                } else if (kLine.front() == '<') {
                    ++iDepth;
                } else {
                    // Searching backwards from position 0 can match only at the start, which makes
                    // this a prefix test.
                    ASSERT_EQ(kLine.rfind("text ", 0), 0u) << iRun;
                }
            }
            if (bOnlyCut && !kLog.m_kLines.empty()) {
                // The intact events up to the cut; the last element start may have lost its
                // trailing attributes.
                const std::size_t uiLast = kLog.m_kLines.size() - 1;
                ASSERT_LT(uiLast, kIntact.m_kLines.size()) << iRun;
                // Lines before the last must match in full; only the last can have been shortened.
                ASSERT_TRUE(std::equal(kLog.m_kLines.begin(), kLog.m_kLines.begin() + uiLast, kIntact.m_kLines.begin()))
                    << iRun;
                const std::string& kCut = kLog.m_kLines[uiLast];
                const std::string& kWhole = kIntact.m_kLines[uiLast];
                // Without its '>' the cut line can be matched as a beginning: kExample cut to 31
                // bytes gives "<A>", and "<A " begins "<A n=Int64:5>". The added space keeps a
                // value from passing when it matches only the first digits of the intact one.
                const std::string kOpen = kCut.substr(0, kCut.size() - 1);
                ASSERT_TRUE(kCut == kWhole || (kCut.back() == '>' && kWhole.rfind(kOpen + " ", 0) == 0)) << iRun;
            }
            // An overwrite can put back the byte that was there, so the buffers are compared
            // instead of relying on bOnlyCut.
            if (kBytes == kSeed) {
                ASSERT_EQ(kLog.m_kLines, kIntact.m_kLines) << iRun;
            }
        }
        // Both outcomes must have been met, or the mutations test nothing.
        EXPECT_GT(aiOutcomes[0], 0);
        EXPECT_GT(aiOutcomes[1], 0);
    }
}

TEST(BrBrxWriter, RefusesADocumentPastTheLimitsOrUnwritableAndKeepsTheOldFile) {
    test_support::TempDirectory kDir;
    kDir.WriteFile("save.brx", "previous save");
    BrArchiveWriter* pkWriter = BrBrxWriter::Create((kDir / "save.brx").c_str());
    pkWriter->BeginElement("Root");
    char acName[16];
    // 5,001 attribute names and Root make 5,002, past the 5,000 a name table may hold.
    for (int i = 0; i < 5001; ++i) {
        std::snprintf(acName, sizeof(acName), "a%d", i);
        pkWriter->WriteInt32(acName, i);
    }
    pkWriter->EndElement("Root");
    // The refusal comes out at Close, and the old content is still in place, so a failed save must
    // not have touched the target.
    EXPECT_FALSE(pkWriter->Close());
    EXPECT_EQ(kDir.ReadFile("save.brx"), "previous save");

    // Create gives a writer even though the folder is missing; the failure is reported by Close.
    BrArchiveWriter* pkUnwritable = BrBrxWriter::Create((kDir / "no/such/folder/x.brx").c_str());
    pkUnwritable->BeginElement("Root");
    pkUnwritable->EndElement("Root");
    EXPECT_FALSE(pkUnwritable->Close());
}

// The writer keeps to what the reader takes: a name of 127 characters, 5,000 strings and a body
// of 4 MiB are written and read back; one more of any is refused, and the old file stays.
TEST(BrBrxWriter, WritesUpToEachLimitAndRefusesOnePastItKeepingTheOldFile) {
    // Each of these helpers returns a function that keeps its parameter by value, since it runs
    // later, in the loop over the cases.
    const auto Name = [](std::size_t uiLength) {
        return [uiLength](BrArchiveWriter& kWriter) {
            kWriter.BeginElement("Root");
            kWriter.WriteInt8(std::string(uiLength, 'n').c_str(), 1);
            kWriter.EndElement("Root");
        };
    };
    const auto Strings = [](int iCount) {
        return [iCount](BrArchiveWriter& kWriter) {
            kWriter.BeginElement("Root");
            // The texts all differ, because equal ones would share a table entry and never reach
            // the limit.
            for (int i = 0; i < iCount; ++i) kWriter.WriteString("s", std::to_string(i).c_str());
            kWriter.EndElement("Root");
        };
    };
    // The element's start (3 bytes), one-byte attributes (4 bytes each) and its end (1 byte).
    constexpr int iFullBodyAttributes = (4 * 1024 * 1024 - 4) / 4;
    // 4 MiB is 4,194,304 bytes: 3 + 1,048,575 * 4 + 1. An extra end record adds one byte and takes
    // the body past the limit.
    const auto Body = [](int iExtraEnds) {
        return [iExtraEnds](BrArchiveWriter& kWriter) {
            kWriter.BeginElement("Root");
            for (int i = 0; i < iFullBodyAttributes; ++i) kWriter.WriteInt8("b", 1);
            kWriter.EndElement("Root");
            for (int i = 0; i < iExtraEnds; ++i) kWriter.EndElement("Root");
        };
    };
    const struct {
        const char* pcWhat;
        std::function<void(BrArchiveWriter&)> fnWrite;
        bool bWritten;
    } akCases[] = {
        {"name of 127 characters", Name(127), true}, {"name of 128 characters", Name(128), false},
        {"5,000 strings", Strings(5000), true},      {"5,001 strings", Strings(5001), false},
        {"body of 4 MiB", Body(0), true},            {"body a byte past 4 MiB", Body(1), false},
    };
    for (const auto& kCase : akCases) {
        SCOPED_TRACE(kCase.pcWhat);
        // A new folder and old file for each case, so that no result can be left over from the
        // case before.
        test_support::TempDirectory kDir;
        kDir.WriteFile("save.brx", "previous save");
        BrArchiveWriter* pkWriter = BrBrxWriter::Create((kDir / "save.brx").c_str());
        ASSERT_NE(pkWriter, nullptr);
        kCase.fnWrite(*pkWriter);
        EXPECT_EQ(pkWriter->Close(), kCase.bWritten);
        const std::string kSaved = kDir.ReadFile("save.brx");
        if (!kCase.bWritten) {
            EXPECT_EQ(kSaved, "previous save");
            continue;
        }
        CallLog kLog;
        char acError[256] = {};
        // Reading the file back shows that the reader's limits are no tighter than the writer's.
        EXPECT_EQ(BrBrxReader::ReadBuffer(kLog, kSaved.data(), kSaved.size(), acError), BrBrxResult::Read) << acError;
        EXPECT_FALSE(kLog.m_kLines.empty());
    }
}

TEST(BrBrxWriter, ASaveNeverWritesThroughALinkPlantedAtItsTemporaryName) {
    test_support::TempDirectory kDir;
    kDir.WriteFile("victim.txt", "keep me");
    // If the writer opened this name and followed the link, the document would land in victim.txt.
    std::filesystem::create_symlink(kDir.Path() / "victim.txt", kDir.Path() / "save.brx.tmp");
    BrArchiveWriter* pkWriter = BrBrxWriter::Create((kDir / "save.brx").c_str());
    pkWriter->BeginElement("Root");
    pkWriter->EndElement("Root");
    EXPECT_TRUE(pkWriter->Close());
    EXPECT_EQ(kDir.ReadFile("victim.txt"), "keep me");
    // Renaming the link into place would leave a link here; the save has to be a file of its own.
    EXPECT_FALSE(std::filesystem::is_symlink(kDir.Path() / "save.brx"));
    EXPECT_NE(kDir.ReadFile("save.brx"), "keep me");
}

}  // namespace
