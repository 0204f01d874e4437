#include "core/documents/BrXmlReader.h"
#include "core/memory/BrAlloc.h"
#include "tests/support/DocumentEventLog.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

std::string Utf16File(const std::u16string& kText) {
    std::string kBytes = "\xFF\xFE";
    for (char16_t cUnit : kText) {
        kBytes += static_cast<char>(cUnit & 0xFF);
        kBytes += static_cast<char>(cUnit >> 8);
    }
    return kBytes;
}

// Include paths are taken from the working directory, so each test runs inside its folder.
class BrXmlReaderTest : public ::testing::Test {
protected:
    BrXmlReaderTest() : m_kPrevious(std::filesystem::current_path()) { std::filesystem::current_path(m_kDir.Path()); }
    ~BrXmlReaderTest() override { std::filesystem::current_path(m_kPrevious); }

    void Write(const std::string& kPath, const std::string& kBytes) { m_kDir.WriteFile(kPath, kBytes); }

    Lines Read(const char* pcPath, BrXmlResult eExpected = BrXmlResult::Read) {
        test_support::DocumentEventLog kLog;
        EXPECT_EQ(BrXmlReader::Read(kLog, pcPath), eExpected);
        return kLog.m_kLines;
    }

    // The loaded text after includes, as UTF-8.
    std::string Load(const char* pcPath) {
        std::uint32_t uiLength = 0;
        char16_t* pcText = BrXmlReader::LoadText(pcPath, uiLength);
        if (pcText == nullptr) {
            ADD_FAILURE() << pcPath << " did not load";
            return {};
        }
        EXPECT_EQ(pcText[uiLength], u'\0');
        std::string kText = platform::WideToUtf8(std::u16string_view(pcText, uiLength));
        BrFree(pcText, 1, 2);
        return kText;
    }

    test_support::TempDirectory m_kDir;
    std::filesystem::path m_kPrevious;
};

TEST_F(BrXmlReaderTest, ReadsEachEncodingByItsMark) {
    Write("utf16.xml", Utf16File(u"<?xml version=\"1.0\" encoding=\"utf-16\" ?>\n<A n = \"\u00E9\u20AC\" />\n"));
    EXPECT_EQ(Read("utf16.xml"), (Lines{"<A n=WideText:\u00E9\u20AC>", "</>"}));
    Write("utf8.xml", "\xEF\xBB\xBF<A n=\"\xC3\xA9\"/>");
    EXPECT_EQ(Read("utf8.xml"), (Lines{"<A n=WideText:\u00E9>", "</>"}));
    // Behind a stray UTF-8 mark, bytes that are no UTF-8 are the code page's.
    Write("marked-ansi.xml", "\xEF\xBB\xBF<A n=\"\xE9\x80\"/>");
    EXPECT_EQ(Read("marked-ansi.xml"), (Lines{"<A n=WideText:\u00E9\u20AC>", "</>"}));
    Write("ansi.xml", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><A n=\"\xE9\x80\"/>");
    EXPECT_EQ(Read("ansi.xml"), (Lines{"<A n=WideText:\u00E9\u20AC>", "</>"}));
}

// Files without includes go to the parser as they are read; every file must play what its
// loaded UTF-16 text plays, whatever route it takes.
TEST_F(BrXmlReaderTest, EveryFilePlaysWhatItsLoadedTextPlays) {
    const std::string kCases[] = {
        "<A n=\"1\" Kind=\"GP\"><B x=\"2.5\"/>text &amp; more\r\n</A>",
        "\xEF\xBB\xBF<A n=\"\xC3\xA9\xE2\x82\xAC\">\xE2\x98\xBA</A>",
        "\xEF\xBB\xBF\xEF\xBB\xBF<A/>",
        // A character beyond the basic plane, in a value and in a name.
        "\xEF\xBB\xBF<A n=\"\xF0\x9F\x98\x80\"><\xC3\xA9t\xE2\x82\xAC/></A>",
        // Code-page bytes without a mark, and behind a stray one.
        "<A n=\"\xE9\x80\"/>",
        "\xEF\xBB\xBF<A n=\"\xE9\x80\"/>",
        // A hash that is no include.
        "<A n=\"#FF0000\"/>",
        // Errors: where they are found and what came before.
        "<A><B></A>",
        "\xEF\xBB\xBF<A>\n\xC3\xA9<B></C></A>",
        "<A>",
    };
    // Files are checked in pieces of 256 KiB: characters, bad sequences and hashes at the
    // seams between them.
    std::vector<std::string> kLongCases(std::begin(kCases), std::end(kCases));
    constexpr std::size_t kPiece = std::size_t(1) << 18;
    for (const char* pcSequence : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC3(", "\xE2\x82(", "#"}) {
        for (std::size_t uiBefore = 1; uiBefore <= 3; ++uiBefore) {
            // The sequence starts uiBefore bytes ahead of the seam, counted after the mark.
            kLongCases.push_back("\xEF\xBB\xBF<A>" + std::string(kPiece - uiBefore - 3, 'x') + pcSequence + "</A>");
        }
    }
    kLongCases.push_back("<A>" + std::string(kPiece - 4, 'x') + "\xC3\xA9</A>");
    kLongCases.push_back("<A>" + std::string(2 * kPiece, 'x') + "</A>");
    // UTF-16 files go to the parser in pieces too, made UTF-8 inside its buffer: a second
    // mark, an odd last byte, every kind of unit at every place of a run of ASCII, a text of
    // three-byte characters only, and surrogates or a hash before and after the first piece.
    std::u16string kRuns = u"<A n=\"";
    for (std::size_t i = 0; i < 40; ++i) kRuns += std::u16string(i, u'x') + (i % 2 == 0 ? u"\u00E9" : u"\u20AC");
    kRuns += u"\">" + kRuns.substr(6) + u"</A>";
    for (const std::u16string& kWide :
         {std::u16string(u"<A n=\"1\" Kind=\"GP\"><B x=\"2.5\"/>text &amp; more\r\n</A>"),
          std::u16string(u"\xFEFF<A n=\"\u00E9\u20AC\">\u263A</A>"), std::u16string(u"<A n=\"\U0001F600\"/>"),
          std::u16string(u"<A n=\"#FF0000\"/>"), std::u16string(u"<A><B></A>"), kRuns,
          u"<A>" + std::u16string(kPiece, u'\u20AC') + u"</A>",
          u"<A>" + std::u16string(kPiece, u'x') + u"\U0001F600</A>",
          u"<A>" + std::u16string(kPiece, u'x') + u"#</A>"}) {
        kLongCases.push_back(Utf16File(kWide));
    }
    kLongCases.push_back(Utf16File(u"<A/>") + "\x01");
    for (const std::string& kCase : kLongCases) {
        Write("case.xml", kCase);
        test_support::DocumentEventLog kRead;
        const BrXmlResult eRead = BrXmlReader::Read(kRead, "case.xml");
        std::uint32_t uiLength = 0;
        char16_t* pcText = BrXmlReader::LoadText("case.xml", uiLength);
        ASSERT_NE(pcText, nullptr);
        test_support::DocumentEventLog kLoaded;
        EXPECT_EQ(BrXmlReader::ReadText(kLoaded, pcText, uiLength, "case.xml"), eRead) << kCase.substr(0, 64);
        BrFree(pcText, 1, 2);
        EXPECT_EQ(kRead.m_kLines, kLoaded.m_kLines) << kCase.substr(0, 64) << " (" << kCase.size() << " bytes)";
        EXPECT_FALSE(kRead.m_kLines.empty()) << kCase.substr(0, 64);
    }
}

TEST_F(BrXmlReaderTest, PlaysNestedElementsWithNarrowedNamesAndTheirTexts) {
    Write("level.xml", "<ui:Level xmlns:ui=\"urn:x\" ui:Name=\"Ward\"><Room Kind=\"GP\">Desk</Room>tail</ui:Level>");
    EXPECT_EQ(Read("level.xml"),
              (Lines{"<Level Name=WideText:Ward>", "<Room Kind=WideText:GP>", "text Desk", "</>", "text tail", "</>"}));
}

// An attribute keeps its name field from element to element and is renamed only where the
// name differs: every name, after every other at the same place, reads as its own, narrowed
// (the low byte of each UTF-16 unit) and cut to 127 characters.
TEST_F(BrXmlReaderTest, EachAttributeNameReadsAsItselfWhateverNameCameBeforeIt) {
    const std::string kLetters = "NameOfAnAttributeWithManyLettersInItNameOfAnAttribute";
    std::vector<std::string> kNames;
    for (std::size_t uiLength = 1; uiLength <= 18; ++uiLength) {
        kNames.push_back(kLetters.substr(0, uiLength));
        // The same length, differing in the last letter, and in its letter case.
        kNames.push_back(kLetters.substr(0, uiLength - 1) + "Z");
        kNames.push_back(kLetters.substr(0, uiLength - 1) + "z");
        // And in a letter in the middle.
        std::string kMiddle = kLetters.substr(0, uiLength);
        kMiddle[uiLength / 2] = 'Q';
        kNames.push_back(kMiddle);
    }
    for (std::size_t uiLength : {1u, 3u, 4u, 7u, 8u, 9u, 16u, 17u}) {
        // A two-byte character first, last, and in the middle.
        kNames.push_back("\xC3\xA9" + kLetters.substr(0, uiLength - 1));
        kNames.push_back(kLetters.substr(0, uiLength - 1) + "\xC3\xA9");
        kNames.push_back(kLetters.substr(0, uiLength / 2) + "\xC4\x81" + kLetters.substr(0, uiLength / 2));
    }
    // Two characters whose low bytes are the UTF-8 of a third, and that third.
    kNames.push_back("\xC3\x83\xC6\xAA");
    kNames.push_back("\xC3\xAA");
    kNames.push_back("x\xC3\x83\xC6\xAAyz");
    kNames.push_back("x\xC3\xAAyz");
    for (std::size_t uiLength : {126u, 127u, 128u, 131u}) {
        kNames.push_back(std::string(uiLength, 'L'));
        kNames.push_back(std::string(uiLength - 1, 'L') + "M");
    }
    kNames.push_back(std::string(126, 'L') + "\xC3\xA9");
    auto Narrowed = [](const std::string& kName) {
        std::string kNarrow;
        for (char16_t cUnit : platform::Utf8ToWide(kName)) kNarrow += static_cast<char>(cUnit & 0xFF);
        return kNarrow.substr(0, 127);
    };
    std::string kDocument = "<R>";
    Lines kExpected{"<R>"};
    for (const std::string& kBefore : kNames) {
        for (const std::string& kName : kNames) {
            for (const std::string* pkName : {&kBefore, &kName}) {
                kDocument += "<E k=\"x\" " + *pkName + "=\"1\"/>";
                kExpected.push_back("<E k=WideText:x " + Narrowed(*pkName) + "=WideText:1>");
                kExpected.push_back("</>");
            }
        }
    }
    kDocument += "</R>";
    kExpected.push_back("</>");
    Write("names.xml", "\xEF\xBB\xBF" + kDocument);
    EXPECT_EQ(Read("names.xml"), kExpected);
}

TEST_F(BrXmlReaderTest, AMissingFileGivesTheDummyElement) {
    EXPECT_EQ(Read("nowhere.xml", BrXmlResult::Missing), (Lines{"<Dummy>", "</>"}));
    std::uint32_t uiLength = 7;
    EXPECT_EQ(BrXmlReader::LoadText("nowhere.xml", uiLength), nullptr);
    EXPECT_EQ(uiLength, 0u);
}

TEST_F(BrXmlReaderTest, AMalformedDocumentKeepsWhatCameBeforeTheError) {
    Write("broken.xml", "<A><B x=\"1\"/><C></A>");
    EXPECT_EQ(Read("broken.xml", BrXmlResult::Malformed), (Lines{"<A>", "<B x=WideText:1>", "</>", "<C>"}));
    Write("empty.xml", "");
    EXPECT_EQ(Read("empty.xml", BrXmlResult::Malformed), Lines{});
}

TEST_F(BrXmlReaderTest, TheStopFlagEndsTheRead) {
    Write("long.xml", "<A><B/><C/><D/></A>");
    test_support::DocumentEventLog kLog;
    kLog.m_uiStopAfter = 3;
    EXPECT_EQ(BrXmlReader::Read(kLog, "long.xml"), BrXmlResult::Stopped);
    EXPECT_EQ(kLog.m_kLines, (Lines{"<A>", "<B>", "</>"}));
}

TEST_F(BrXmlReaderTest, ExpandsNestedIncludesWithTheirReplacementsInOrder) {
    Write("Parts/Door.xml", "<Door Side=\"$SIDE$\"/>");
    Write("Parts/Room.xml",
          "<Room Name=\"$NAME$\">\n<!-- #include File = \"Parts/Door.xml\" -->\n</Room>");
    Write("level.xml",
          "<Level>\n"
          "<!-- #include file=\"Parts/Room.xml\"\n"
          "     <Replace String=\"$NAME$\" Replacement=\"GP $SIDE$\"/>\n"
          "     <Replace String=\"$SIDE$\" Replacement=\"Left\"/> -->\n"
          "</Level>");
    EXPECT_EQ(Load("level.xml"),
              "<Level>\n<Room Name=\"GP Left\">\n<Door Side=\"Left\"/>\n</Room>\n</Level>");
    EXPECT_EQ(Read("level.xml"), (Lines{"<Level>", "text \n", "<Room Name=WideText:GP Left>", "text \n",
                                        "<Door Side=WideText:Left>", "</>", "text \n", "</>", "text \n", "</>"}));
}

TEST_F(BrXmlReaderTest, IncludedFilesKeepTheirOwnEncoding) {
    Write("Parts/Sign.xml", Utf16File(u"<Sign Text=\"\u20AC\"/>"));
    Write("shop.xml", "<Shop><!-- #include file=\"Parts/Sign.xml\" --></Shop>");
    EXPECT_EQ(Read("shop.xml"), (Lines{"<Shop>", "<Sign Text=WideText:\u20AC>", "</>", "</>"}));
}

TEST_F(BrXmlReaderTest, LeavesEveryOtherHashIncludeAsItStands) {
    Write("Parts/Door.xml", "<Door/>");
    const std::string kCases[] = {
        // Outside any comment.
        "<A>#include file=\"Parts/Door.xml\"</A>",
        // After a comment that has already ended.
        "<!-- first --><A>#include file=\"Parts/Door.xml\"</A><!-- last -->",
        // In a comment without a file.
        "<A><!-- #include nothing --></A>",
        // In a comment whose quotes do not close before it ends.
        "<A><!-- #include file=\"Parts/Door.xml --><B a=\"\"/></A>",
    };
    for (const std::string& kCase : kCases) {
        Write("case.xml", kCase);
        EXPECT_EQ(Load("case.xml"), kCase);
    }
}

TEST_F(BrXmlReaderTest, AnIncludePassThatGrowsPastItsBoundIsNotRead) {
    // One file a fifth of the bound, included six times.
    Write("Big.xml", "<B>" + std::string(BrXmlReader::kMaxExpandedUnits / 5, 'x') + "</B>");
    std::string kSixTimes = "<A>";
    for (int i = 0; i < 6; ++i) kSixTimes += "<!-- #include file=\"Big.xml\" -->";
    Write("six.xml", kSixTimes + "</A>");
    std::uint32_t uiLength = 7;
    EXPECT_EQ(BrXmlReader::LoadText("six.xml", uiLength), nullptr);
    EXPECT_EQ(Read("six.xml", BrXmlResult::Missing), (Lines{"<Dummy>", "</>"}));

    // Replacements that would grow a small file past the bound are stopped the same way.
    Write("Small.xml", "<S>" + std::string(200000, 'a') + "</S>");
    std::string kReplacement(BrXmlReader::kMaxReplacementUnits, 'b');
    Write("grown.xml", "<A><!-- #include file=\"Small.xml\" <Replace String=\"a\" Replacement=\"" + kReplacement +
                           "\"/> --></A>");
    EXPECT_EQ(BrXmlReader::LoadText("grown.xml", uiLength), nullptr);

    // Four of them stay inside it.
    Write("four.xml", "<A><!-- #include file=\"Big.xml\" --><!-- #include file=\"Big.xml\" -->"
                      "<!-- #include file=\"Big.xml\" --><!-- #include file=\"Big.xml\" --></A>");
    char16_t* pcText = BrXmlReader::LoadText("four.xml", uiLength);
    ASSERT_NE(pcText, nullptr);
    EXPECT_EQ(uiLength, 7 + 4 * (7 + BrXmlReader::kMaxExpandedUnits / 5));
    BrFree(pcText, 1, 2);
}

TEST_F(BrXmlReaderTest, ReplacementsThatShortenAnIncludeGiveNoRoomBack) {
    // Six loads of a file a fifth of the bound pass it, however short the replacements make
    // each copy.
    Write("Big.xml", "<B>" + std::string(BrXmlReader::kMaxExpandedUnits / 5, 'x') + "</B>");
    const std::pair<std::size_t, std::string> kPairs[] = {
        {BrXmlReader::kMaxReplacementUnits, ""}, {100, "y"}, {64, "yy"}};
    for (const auto& [uiSearch, kReplacement] : kPairs) {
        const std::string kSearch(uiSearch, 'x');
        std::string kSixTimes = "<A>";
        for (int i = 0; i < 6; ++i) {
            kSixTimes += "<!-- #include file=\"Big.xml\" <Replace String=\"" + kSearch + "\" Replacement=\"" +
                         kReplacement + "\"/> -->";
        }
        Write("six.xml", kSixTimes + "</A>");
        std::uint32_t uiLength = 7;
        char16_t* pcText = BrXmlReader::LoadText("six.xml", uiLength);
        EXPECT_EQ(pcText, nullptr) << uiSearch << " units -> \"" << kReplacement << "\"";
        BrFree(pcText, 1, 2);
    }
}

TEST_F(BrXmlReaderTest, ASecondMarkCountsTowardsTheBoundOnEveryRoute) {
    // Each text loads to one unit past the bound, its second mark included.
    const std::size_t uiAfterMarks = BrXmlReader::kMaxExpandedUnits - 7;
    const std::string kCases[] = {
        "\xEF\xBB\xBF\xEF\xBB\xBF<A>" + std::string(uiAfterMarks, 'x') + "</A>",
        "\xEF\xBB\xBF\xEF\xBB\xBF<A>" + std::string(uiAfterMarks / 2, 'x') +
            [&] {
                std::string kAccents;
                for (std::size_t i = 0; i < uiAfterMarks - uiAfterMarks / 2; ++i) kAccents += "\xC3\xA9";
                return kAccents;
            }() +
            "</A>",
        Utf16File(u"\xFEFF<A>" + std::u16string(uiAfterMarks, u'x') + u"</A>"),
    };
    for (const std::string& kCase : kCases) {
        Write("big.xml", kCase);
        std::uint32_t uiLength = 7;
        char16_t* pcText = BrXmlReader::LoadText("big.xml", uiLength);
        EXPECT_EQ(pcText, nullptr) << kCase.substr(0, 8);
        BrFree(pcText, 1, 2);
        test_support::DocumentEventLog kLog;
        EXPECT_EQ(BrXmlReader::Read(kLog, "big.xml"), BrXmlResult::Missing) << kCase.substr(0, 8);
    }
}

TEST_F(BrXmlReaderTest, RefusesIncludesOutsideTheDataFolderLoopsAndDeepNesting) {
    m_kDir.WriteFile("Data/Door.xml", "<Door/>");
    std::filesystem::current_path(m_kDir.Path() / "Data");
    const std::string kOutside = (m_kDir.Path() / "Data" / "Door.xml").string();
    const std::string kRefused[] = {
        "<A><!-- #include file=\"../Data/Door.xml\" --></A>",
        "<A><!-- #include file=\"Sub/../../Data/Door.xml\" --></A>",
        "<A><!-- #include file=\"" + kOutside + "\" --></A>",
        "<A><!-- #include file=\"C:\\Data\\Door.xml\" --></A>",
        "<A><!-- #include file=\"self.xml\" --></A>",
        "<A><!-- #include file=\"missing.xml\" --></A>",
        // Found by fuzzing: other spellings of the same file, and a NUL after its name,
        // escaped the loop check and grew the text exponentially.
        "<A><!-- #include file=\"./self.xml\" --><!-- #include file=\"././SELF.xml\" --></A>",
        "<A><!-- #include file=\"Sub//..//self.xml\" --></A>",
        "<A><!-- #include file=\"self-link.xml\" --></A>",
        std::string("<A><!-- #include file=\"self.xml") + '\0' + "x\" --></A>",
        std::string("<A><!-- #include file=\"Door.xml") + '\0' + "\" --></A>",
    };
    std::filesystem::create_directories(m_kDir.Path() / "Data/Sub");
    std::filesystem::create_symlink("self.xml", m_kDir.Path() / "Data/self-link.xml");
    for (const std::string& kCase : kRefused) {
        m_kDir.WriteFile("Data/self.xml", kCase);
        EXPECT_EQ(Load("self.xml"), kCase);
    }
    // A cycle through a second file stops where the first file would come back.
    m_kDir.WriteFile("Data/ping.xml", "<Ping><!-- #include file=\"pong.xml\" --></Ping>");
    m_kDir.WriteFile("Data/pong.xml", "<Pong><!-- #include file=\"PING.xml\" --></Pong>");
    EXPECT_EQ(Load("ping.xml"), "<Ping><Pong><!-- #include file=\"PING.xml\" --></Pong></Ping>");
    // Inside the folder, ".." that stays inside is fine.
    m_kDir.WriteFile("Data/Sub/x.xml", "<X><!-- #include file=\"Sub/../Door.xml\" --></X>");
    EXPECT_EQ(Load("Sub/x.xml"), "<X><Door/></X>");

    // A chain of files, each including the next: the deepest allowed nesting is expanded.
    const std::uint32_t uiFiles = BrXmlReader::kMaxIncludeDepth + 2;
    for (std::uint32_t i = 0; i < uiFiles; ++i) {
        const std::string kNext = "<!-- #include file=\"c" + std::to_string(i + 1) + ".xml\" -->";
        m_kDir.WriteFile("Data/c" + std::to_string(i) + ".xml", "<c" + std::to_string(i) + ">" +
                                                                     (i + 1 < uiFiles ? kNext : "") + "</c" +
                                                                     std::to_string(i) + ">");
    }
    std::string kExpected = "<!-- #include file=\"c" + std::to_string(BrXmlReader::kMaxIncludeDepth) + ".xml\" -->";
    for (std::uint32_t i = BrXmlReader::kMaxIncludeDepth; i-- > 0;) {
        kExpected = "<c" + std::to_string(i) + ">" + kExpected + "</c" + std::to_string(i) + ">";
    }
    EXPECT_EQ(Load("c0.xml"), kExpected);
}

TEST_F(BrXmlReaderTest, AReplacementHoldingItsOwnSearchTextIsAppliedOnce) {
    Write("Parts/Tag.xml", "<T a=\"X\" b=\"XaX\"/>");
    Write("main.xml",
          "<!-- #include file=\"Parts/Tag.xml\" <Replace String=\"X\" Replacement=\"XX\"/>"
          "<Replace Replacement=\"z\" String=\"a\"/> -->");
    EXPECT_EQ(Load("main.xml"), "<T z=\"XX\" b=\"XXzXX\"/>");
}

TEST_F(BrXmlReaderTest, ReplacementsBeyondTheTableAreIgnored) {
    Write("Parts/Nums.xml", "<N v=\"0 1 2 3 4 5 6 7 8 9 10 11\" w=\"" + std::string(128, 'q') + "\"/>");
    // A search text past 127 units takes no place in the table; of the twelve pairs after it
    // the first ten (" 11" down to " 2") are applied.
    std::string kMain = "<!-- #include file=\"Parts/Nums.xml\"";
    kMain += " <Replace String=\"" + std::string(128, 'q') + "\" Replacement=\"long\"/>";
    for (int i = 11; i >= 0; --i) {
        kMain += " <Replace String=\" " + std::to_string(i) + "\" Replacement=\" #\"/>";
    }
    kMain += " -->";
    Write("main.xml", kMain);
    EXPECT_EQ(Load("main.xml"), "<N v=\"0 1 # # # # # # # # # #\" w=\"" + std::string(128, 'q') + "\"/>");
}

}  // namespace
