/*
 * Checks the XML parser by the events it plays to a handler. EventLog turns those events into
 * lines that can be compared, PieceSource hands over input in chosen portions, and Parse runs one
 * document through the UTF-16 and UTF-8 entry points, whole and in pieces, expecting the same
 * lines each time. Tests that need an early stop, a failing source or exact bytes call the parser
 * directly. After such a parse FlushText must be called, or text that came last stays out of the
 * lines.
 */
#include "platform/xml/PlatformXmlParser.h"

#include "platform/PlatformText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Each event as one line of UTF-8: "<a x=1 y=2>", "text ...", "</a>", "error L:C message".
class EventLog final : public platform::XmlHandler {
public:
    void StartElement(std::string_view localName, const platform::XmlAttribute* attributes,
                      std::size_t count) override {
        // Text gathered so far belongs before this tag, so it is written out first to keep
        // document order.
        FlushText();
        // Reads one past the end of the view on purpose: names and values must be followed by a
        // zero so that handlers can use them as C strings.
        EXPECT_EQ(localName.data()[localName.size()], '\0');
        std::string line = "<" + std::string(localName);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(attributes[i].localName.data()[attributes[i].localName.size()], '\0');
            EXPECT_EQ(attributes[i].value.data()[attributes[i].value.size()], '\0');
            line += " " + std::string(attributes[i].localName) + "=" + std::string(attributes[i].value);
        }
        lines.push_back(line + ">");
        ++events;
    }
    void EndElement(std::string_view localName) override {
        FlushText();
        lines.push_back("</" + std::string(localName) + ">");
        ++events;
    }
    void Characters(std::string_view text) override {
        // One run of text may arrive in several calls, depending on how the input was cut. Joining
        // them makes the log independent of the pieces.
        pendingText += text;
        ++events;
    }
    void Error(const platform::XmlError& error) override {
        FlushText();
        lines.push_back("error " + std::to_string(error.line) + ":" + std::to_string(error.column) + " " + error.message);
    }
    // Counts calls, not lines: each start, end and portion of text adds one, and errors add none.
    // A stopAfter of 0 lets the parse run to its end.
    bool IsStopped() const override { return stopAfter != 0 && events >= stopAfter; }

    void FlushText() {
        if (!pendingText.empty()) lines.push_back("text " + pendingText);
        pendingText.clear();
    }

    std::vector<std::string> lines;
    std::string pendingText;
    std::size_t events = 0;
    std::size_t stopAfter = 0;
};

// UTF-8 handed over uiPiece bytes at a time (splitting characters and tokens), failing
// instead of the piece that would start at byte uiFailAt.
class PieceSource final : public platform::XmlTextSource {
public:
    // The text is held as a view, so the string behind it must outlive the source. The default for
    // failAt lies beyond any position, so such a source does not fail.
    PieceSource(std::string_view text, std::size_t piece, std::size_t failAt = std::string_view::npos)
        : m_text(text), m_piece(piece), m_failAt(failAt) {}
    std::ptrdiff_t Fill(char* buffer, std::size_t capacity) override {
        // The check is made at the start of a call, so a piece that runs across failAt is still
        // delivered whole and the next call fails.
        if (m_at >= m_failAt) return -1;
        // At the end of the text this is 0, which tells the parser that the input is finished; -1
        // means that it cannot go on.
        const std::size_t size = std::min({m_piece, capacity, m_text.size() - m_at});
        std::copy_n(m_text.data() + m_at, size, buffer);
        m_at += size;
        return static_cast<std::ptrdiff_t>(size);
    }

private:
    std::string_view m_text;
    std::size_t m_piece;
    std::size_t m_failAt;
    std::size_t m_at = 0;
};

// The document as UTF-16, as UTF-8 and as UTF-8 in pieces of 1, 2 and 5 bytes plays the same
// events; without surrogates, so do its UTF-16 units in pieces of 1, 3 and 17 units and whole.
std::vector<std::string> Parse(const std::string& utf8, platform::XmlParseResult expected = platform::XmlParseResult::Complete) {
    // One parser serves every run below, so state left over from a finished or malformed document
    // would show up as a difference.
    platform::XmlParser parser;
    EventLog log;
    const std::u16string wide = platform::Utf8ToWide(utf8);
    EXPECT_EQ(parser.Parse(wide, log), expected);
    log.FlushText();
    if (std::none_of(wide.begin(), wide.end(), [](char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; })) {
        std::string bytes;
        for (char16_t unit : wide) {
            // Low byte first, as UTF-16 little endian: U+00E9 becomes E9 00.
            bytes += static_cast<char>(unit & 0xFF);
            bytes += static_cast<char>(unit >> 8);
        }
        // Sizes in bytes, two to a unit: 1, 3 and 17 units, and a size larger than any document
        // here for the whole at once.
        for (std::size_t piece : {2, 6, 34, 1 << 20}) {
            EventLog pieceLog;
            PieceSource source(bytes, piece);
            EXPECT_EQ(parser.ParseUtf16(source, pieceLog), expected) << piece;
            pieceLog.FlushText();
            EXPECT_EQ(pieceLog.lines, log.lines) << piece;
        }
    }
    EventLog narrowLog;
    EXPECT_EQ(parser.ParseUtf8(utf8, narrowLog), expected);
    narrowLog.FlushText();
    EXPECT_EQ(narrowLog.lines, log.lines);
    for (std::size_t piece : {1, 2, 5}) {
        EventLog pieceLog;
        PieceSource source(utf8, piece);
        EXPECT_EQ(parser.ParseUtf8(source, pieceLog), expected) << piece;
        pieceLog.FlushText();
        EXPECT_EQ(pieceLog.lines, log.lines) << piece;
    }
    return log.lines;
}

using Lines = std::vector<std::string>;

TEST(PlatformXmlParser, PlaysElementsAttributesAndTextInDocumentOrder) {
    // White space inside the root is delivered as text, while the line breaks before and after the
    // root are not. An empty element gives both a start and an end.
    EXPECT_EQ(Parse("<?xml version=\"1.0\" encoding=\"utf-16\" ?>\n"
                    "<Level Name = \"Ward &amp; Co\" Size=\"3\" >\n\t<Room Kind=\"&lt;GP&gt;\"/>\n\tdone\n</Level>\n"),
              (Lines{"<Level Name=Ward & Co Size=3>", "text \n\t", "<Room Kind=<GP>>", "</Room>", "text \n\tdone\n",
                     "</Level>"}));
}

TEST(PlatformXmlParser, DeliversLocalNamesAndLeavesNamespaceDeclarationsOut) {
    // Both forms of declaration vanish from the attributes, and ui:Id loses its prefix, so a
    // single attribute remains.
    EXPECT_EQ(Parse("<ui:Panel xmlns:ui=\"urn:caremont-ui\" xmlns=\"urn:default\" ui:Id=\"7\"><ui:Text/></ui:Panel>"),
              (Lines{"<Panel Id=7>", "<Text>", "</Text>", "</Panel>"}));
    // Names with characters past ASCII, and the prefix every document has bound.
    EXPECT_EQ(Parse("<\u00C4:B\u00E4nk xmlns:\u00C4=\"urn:\u00E4\" \u00C4:\u00D6l=\"1\" xml:lang=\"en\" \u00E9=\"2\" "
                    "\u00C4:x=\"3\"><\u00C4:\u00FC/></\u00C4:B\u00E4nk>"),
              (Lines{"<B\u00E4nk \u00D6l=1 lang=en \u00E9=2 x=3>", "<\u00FC>", "</\u00FC>", "</B\u00E4nk>"}));
}

TEST(PlatformXmlParser, AnAttributeNameIsSpelledAsATextOnlyWhenItIsThatTextWithoutANamespace) {
    // The names as written, in document order (the declaration is not delivered), and texts
    // around them: shorter, longer, other in the last or first letter, the local part of a
    // prefixed name, the name with its prefix.
    const std::vector<std::string> written = {"a", "ab", "p:a", "abc", "p:ab", "xml:lang", "\u00E9", "b\u00E9"};
    const std::vector<std::string> texts = {"", "a", "b", "ab", "aa", "abc", "abd", "bbc", "abcd", "lang",
                                            "p:a", "\u00E9", "b\u00E9", "b\u00E8"};
    // Asks each attribute name about each text and keeps the answers in order, eight names by
    // fourteen texts, 112 answers.
    class Spelling final : public platform::XmlHandler {
    public:
        explicit Spelling(const std::vector<std::string>& texts) : m_texts(texts) {}
        void StartElement(std::string_view, const platform::XmlAttribute* attributes, std::size_t count) override {
            for (std::size_t i = 0; i < count; ++i) {
                for (const std::string& text : m_texts) {
                    // The size passed counts the closing zero, as sizeof of a string literal
                    // would.
                    seen.push_back(attributes[i].localName.SpelledAs(text.c_str(), text.size() + 1));
                }
            }
        }
        void EndElement(std::string_view) override {}
        void Characters(std::string_view) override {}
        // Emptying the answers makes the final comparison fail if the document does not parse.
        void Error(const platform::XmlError&) override { seen.clear(); }
        std::vector<bool> seen;

    private:
        const std::vector<std::string>& m_texts;
    };
    std::string document = "<e xmlns:p=\"urn:p\"";
    for (std::size_t i = 0; i < written.size(); ++i) document += " " + written[i] + "=\"" + std::to_string(i) + "\"";
    document += "/>";
    std::vector<bool> expected;
    for (const std::string& name : written) {
        // The name p:a has the local part a, yet matches neither a nor p:a because it has a
        // namespace. Five answers in all are true, one for each name without a colon.
        for (const std::string& text : texts) expected.push_back(name.find(':') == std::string::npos && name == text);
    }
    Spelling spelling(texts);
    platform::XmlParser parser;
    EXPECT_EQ(parser.ParseUtf8(document, spelling), platform::XmlParseResult::Complete);
    EXPECT_EQ(spelling.seen, expected);
}

TEST(PlatformXmlParser, DecodesCharacterReferencesAndPairsBeyondTheBasicPlane) {
    platform::XmlParser parser;
    EventLog log;
    // U+1F600 does not fit one UTF-16 unit, so the reference must become a surrogate pair. The
    // tags inside the CDATA section are plain text and join the characters before them.
    ASSERT_EQ(parser.Parse(u"<a v=\"&#x1F600;&#xE9;\">\u00E9&#x263A;<![CDATA[<raw>]]></a>", log),
              platform::XmlParseResult::Complete);
    log.FlushText();
    EXPECT_EQ(log.lines, (Lines{"<a v=\U0001F600\u00E9>", "text \u00E9\u263A<raw>", "</a>"}));
    // Surrogate pairs in the text itself.
    EXPECT_EQ(Parse("<a v=\"\U0001F600\">x\U0001F600</a>"), (Lines{"<a v=\U0001F600>", "text x\U0001F600", "</a>"}));
}

TEST(PlatformXmlParser, ReadsLineEndsAsLineFeedsAndIgnoresTheDeclaredEncoding) {
    // A carriage return with its line feed becomes one line feed, and so does a carriage return
    // alone. The declared encoding is overruled by the entry point that was called.
    EXPECT_EQ(Parse("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<a>x\r\ny\rz</a>"),
              (Lines{"<a>", "text x\ny\nz", "</a>"}));
}

TEST(PlatformXmlParser, SkipsALeadingByteOrderMark) {
    platform::XmlParser parser;
    EventLog log;
    EXPECT_EQ(parser.Parse(u"\xFEFF<a/>", log), platform::XmlParseResult::Complete);
    EXPECT_EQ(log.lines, (Lines{"<a>", "</a>"}));
}

TEST(PlatformXmlParser, ReportsTheFirstErrorWithItsPositionAndKeepsWhatCameBefore) {
    // Lines and columns count from 1, and the position is that of the name in the wrong end tag:
    // in the second line, two spaces, <b> and </ fill columns 1 to 7, so c is at 8.
    EXPECT_EQ(Parse("<a>\n  <b></c>\n</a>", platform::XmlParseResult::Malformed),
              (Lines{"<a>", "text \n  ", "<b>", "error 2:8 mismatched tag"}));
    EXPECT_EQ(Parse("", platform::XmlParseResult::Malformed), (Lines{"error 1:1 no element found"}));
    // The position is the start of the second x, column 10.
    EXPECT_EQ(Parse("<a x=\"1\" x=\"2\"/>", platform::XmlParseResult::Malformed).back(), "error 1:10 duplicate attribute");
}

TEST(PlatformXmlParser, StopsWhenTheHandlerAsks) {
    platform::XmlParser parser;
    EventLog log;
    // The stop takes effect right after the start of b, so even the end of that same empty element
    // is not delivered.
    log.stopAfter = 2;
    EXPECT_EQ(parser.Parse(u"<a><b/><c/><d/></a>", log), platform::XmlParseResult::Stopped);
    EXPECT_EQ(log.lines, (Lines{"<a>", "<b>"}));
}

TEST(PlatformXmlParser, ASourceThatCannotGoOnStopsTheParseWithoutAnError) {
    platform::XmlParser parser;
    EventLog log;
    // The first 7 bytes are exactly <a><b/>, and the second call fails. The events from those
    // bytes stay, and no error line is added.
    PieceSource source("<a><b/><c/></a>", 7, 7);
    EXPECT_EQ(parser.ParseUtf8(source, log), platform::XmlParseResult::Stopped);
    log.FlushText();
    EXPECT_EQ(log.lines, (Lines{"<a>", "<b>", "</b>"}));
    // Half a UTF-16 unit cannot go on either.
    EventLog wideLog;
    // The length is given because the zero bytes would otherwise end the string early.
    const std::string units("<\0a\0/\0>\0", 8);
    // Three bytes are one unit and a half, so the first piece already ends inside a unit.
    PieceSource halfUnit(units, 3);
    EXPECT_EQ(parser.ParseUtf16(halfUnit, wideLog), platform::XmlParseResult::Stopped);
    EXPECT_TRUE(wideLog.lines.empty());
}

TEST(PlatformXmlParser, OneParserReadsDocumentAfterDocument) {
    platform::XmlParser parser;
    // Each round must see a fresh document; leftover state would make the second root element an
    // error.
    for (int i = 0; i < 3; ++i) {
        EventLog log;
        EXPECT_EQ(parser.Parse(u"<a n=\"1\"/>", log), platform::XmlParseResult::Complete);
        EXPECT_EQ(log.lines, (Lines{"<a n=1>", "</a>"}));
    }
}

TEST(PlatformXmlParser, ChecksFileBytesInEachEncoding) {
    const std::string utf8 = "\xEF\xBB\xBF<a>\xC3\xA9</a>";
    EXPECT_TRUE(platform::XmlParser::IsWellFormed(utf8.data(), utf8.size()));
    const std::u16string units = u"\xFEFF<?xml version=\"1.0\" encoding=\"utf-16\"?><a>\u00E9</a>";
    // The length is in bytes, two for each unit. The three inputs cover UTF-8 with a byte order
    // mark, UTF-16 with one, and plain bytes with none.
    EXPECT_TRUE(platform::XmlParser::IsWellFormed(units.data(), units.size() * 2));
    const std::string plain = "<a><b></a>";
    platform::XmlError error;
    EXPECT_FALSE(platform::XmlParser::IsWellFormed(plain.data(), plain.size(), &error));
    EXPECT_EQ(error.line, 1u);
    EXPECT_STREQ(error.message, "mismatched tag");
}

}  // namespace
