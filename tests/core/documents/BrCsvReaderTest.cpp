/*
 * Checks CSV reading at three levels: the reader that turns a file into document events, the
 * parser that hands out rows, and the row of field values. The reader tests write bytes to a
 * temporary file, let an event log record what the reader reports, and compare its lines with the
 * list that Table builds. The parser test goes through a subclass that writes down the rows it is
 * given, and the field tests work on a row directly. The tests share no state, since each builds
 * its own log, reader or row.
 */
#include "core/documents/BrCsvFields.h"
#include "core/documents/BrCsvReader.h"
#include "core/values/BrVariant.h"
#include "tests/core/documents/DocumentTestSupport.h"
#include "tests/support/DocumentEventLog.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

using document_test::Utf16File;

// Goes through a real file because the reader takes a path. The directory is a local, so it
// outlives the Read call, and the returned lines are a copy because the log ends with this
// function.
Lines ReadTable(const std::string& kBytes) {
    test_support::TempDirectory kDir;
    kDir.WriteFile("table.csv", kBytes);
    test_support::DocumentEventLog kLog;
    BrCsvReader kReader(kLog);
    kReader.Read((kDir / "table.csv").c_str(), 1);
    return kLog.m_kLines;
}

// The events of a table of the given rows: root, one entry per row, root end.
Lines Table(const std::vector<std::string>& kEntries) {
    // A row takes two lines and the root two more, so n rows give 2n + 2 lines; no rows leave just
    // the root's start and end.
    Lines kLines{"<CSVTable>"};
    for (const std::string& kEntry : kEntries) {
        kLines.push_back("<CSVEntry " + kEntry + ">");
        kLines.push_back("</>");
    }
    kLines.push_back("</>");
    return kLines;
}

// m_kBytes is the raw file content, encoding and line ends included. m_kEntries holds one string
// per expected row, without the "<CSVEntry " and ">" that Table puts around it.
struct CsvCase {
    const char* m_pcWhat;
    std::string m_kBytes;
    std::vector<std::string> m_kEntries;
};

TEST(BrCsvReader, ReadsTheTableOfCases) {
    // The kind in front of a value is part of the expectation: Text for narrow files, WideText for
    // UTF-16 ones, Empty for a field with nothing in it. A field written as two quotes is an empty
    // Text, not Empty, and that is why a line of bare commas is no row while the same line
    // starting with two quotes is one.
    const CsvCase kCases[] = {
        {"plain rows", "Ident,Data\nA,Hello\nB,World\n", {"Ident=Text:A Data=Text:Hello", "Ident=Text:B Data=Text:World"}},
        {"CR LF line ends", "Ident,Data\r\nA,Hello\r\n", {"Ident=Text:A Data=Text:Hello"}},
        {"a quoted comma stays in its field", "a,b,c\n1,\"x, y\",3\n", {"a=Text:1 b=Text:x, y c=Text:3"}},
        {"doubled quotes become one", "a\n\"He said \"\"hi\"\", then left\"\n", {"a=Text:He said \"hi\", then left"}},
        {"four quotes in a row become two", "a\nx\"\"\"\"y\n", {"a=Text:x\"\"y"}},
        {"two quotes are the empty text", "a,b\n\"\",x\n", {"a=Text: b=Text:x"}},
        {"comment runs before the header and between rows", "# one\n# two\nIdent,Data\n# three\n#four\nA,x\n",
         {"Ident=Text:A Data=Text:x"}},
        {"a line of commas is no row", "a,b,c,d\n,,,\n1,2,3,4\n", {"a=Text:1 b=Text:2 c=Text:3 d=Text:4"}},
        {"two quotes before the commas make a row", "a,b,c,d\n\"\",,,\n",
         {"a=Text: b=Empty c=Empty d=Empty"}},
        {"the last line without its line feed is no row", "a,b\n1,2\n3,4", {"a=Text:1 b=Text:2"}},
        {"tabs split fields but count no ANSI column", "a\tb\tc\n1\t2\t3\n", {"a=Text:1"}},
        {"tabs and commas split fields alike", "a,b,c\n1\t2,3\n", {"a=Text:1 b=Text:2 c=Text:3"}},
        {"missing fields are empty, extra ones ignored", "a,b,c\n1\n4,5,6,7\n",
         {"a=Text:1 b=Empty c=Empty", "a=Text:4 b=Text:5 c=Text:6"}},
        {"blanks are part of the value", "a,b\n  x , y\n", {"a=Text:  x  b=Text: y"}},
        {"an unbalanced quote runs to the line end", "a,b\n\"x,y\n1,2\n", {"a=Text:\"x,y b=Empty", "a=Text:1 b=Text:2"}},
        {"a tab ends even a quoted field", "a,b\n\"x\ty\"\n", {"a=Text:\"x b=Text:y\""}},
        {"a lone quote is kept as itself", "a,b\nx\t\"\n", {"a=Text:x b=Text:\""}},
        {"a lone CR ends its line", "a,b\r1,2\r", {"a=Text:1 b=Text:2"}},
        {"blank lines before the header do not cut the columns", "\n,,\nIdent,Data\nA,x\n", {"Ident=Text:A Data=Text:x"}},
        {"a line of tabs before the header is blank too", "\t\t\nIdent,Data\nA,x\n", {"Ident=Text:A Data=Text:x"}},
        {"an empty file", "", {}},
        {"comments only", "# a\n# b\n", {}},
        {"one line without a line feed", "Ident,Data", {}},
        {"a header without rows", "Ident,Data\n", {}},
        {"code-page text stays narrow", "a\n\x80\xE9\n", {"a=Text:\u20AC\u00E9"}},
        {"UTF-16 with tabs reads as ANSI with commas", Utf16File(u"Ident\tData\nA\t\"H\u00E9llo, \"\"you\"\"\"\n"),
         {"Ident=WideText:A Data=WideText:H\u00E9llo, \"you\""}},
        {"UTF-16 with commas and quotes", Utf16File(u"# c\r\na,b\r\n\"1,2\",\"\u20AC\"\r\n"),
         {"a=WideText:1,2 b=WideText:\u20AC"}},
    };
    for (const CsvCase& kCase : kCases) {
        EXPECT_EQ(ReadTable(kCase.m_kBytes), Table(kCase.m_kEntries)) << kCase.m_pcWhat;
    }
}

TEST(BrCsvReader, ALoneCrEndsCommentsAndBlankLinesAsItEndsRows) {
    // These files hold no line feed at all. If "# c" ran on to a line feed, it would swallow the
    // header and the rows after it.
    const CsvCase kCases[] = {
        {"a comment before the header", "# c\ra,b\r1,2\r", {"a=Text:1 b=Text:2"}},
        {"a comment between rows", "a,b\r1,2\r# c\r3,4\r", {"a=Text:1 b=Text:2", "a=Text:3 b=Text:4"}},
        {"a blank line before the header", "\r,,\ra,b\r1,2\r", {"a=Text:1 b=Text:2"}},
        {"UTF-16 comment before the header", Utf16File(u"# c\ra\tb\r1\t2\r"), {"a=WideText:1 b=WideText:2"}},
    };
    for (const CsvCase& kCase : kCases) {
        EXPECT_EQ(ReadTable(kCase.m_kBytes), Table(kCase.m_kEntries)) << kCase.m_pcWhat;
    }
}

TEST(BrCsvReader, AMissingFileGivesAnEmptyTable) {
    test_support::DocumentEventLog kLog;
    BrCsvReader kReader(kLog);
    // The open fails, yet the root's start and end are still expected, so a listener sees a table
    // without rows rather than no events.
    kReader.Read("/no/such/folder/table.csv", 1);
    EXPECT_EQ(kLog.m_kLines, Table({}));
}

TEST(BrCsvReader, KeepsAtMostFiftyColumnsAndNamesOf127Characters) {
    // Sixty columns are written: a name of 200 letters and then c1 to c59, with v0 to v59 below
    // them.
    std::string kHeader = std::string(200, 'n');
    std::string kRow = "v0";
    for (int i = 1; i < 60; ++i) {
        kHeader += ",c" + std::to_string(i);
        kRow += ",v" + std::to_string(i);
    }
    const Lines kLines = ReadTable(kHeader + "\n" + kRow + "\n");
    // Root start, entry start, entry end and root end. This is an assertion because kLines[1] is
    // read below.
    ASSERT_EQ(kLines.size(), 4u);
    std::string kExpected = "<CSVEntry " + std::string(127, 'n') + "=Text:v0";
    // The loop ends at c49, which together with the long first name makes 50 columns; c50 to c59
    // must be gone. The first name is cut to 127 letters but keeps its value v0.
    for (int i = 1; i < 50; ++i) {
        kExpected += " c" + std::to_string(i) + "=Text:v" + std::to_string(i);
    }
    EXPECT_EQ(kLines[1], kExpected + ">");
}

// A parser that records what it is given, for the parser's own contract.
class RowLog final : public BrCsvParser {
public:
    void BeginTable() override { m_kRows.push_back("begin"); }
    // Writes the count, a colon and one piece per slot, each closed by a bar. A slot without a
    // value gives "-", which keeps it apart from an empty text.
    void AddRow(BrCsvFields& kFields) override {
        std::string kRow = std::to_string(kFields.GetCount()) + ":";
        for (std::uint32_t i = 0; i < kFields.GetCount(); ++i) {
            const BrVariant* pkValue = kFields.Get(i);
            kRow += pkValue != nullptr ? test_support::DocumentEventLog::Describe(*pkValue) : "-";
            kRow += "|";
        }
        m_kRows.push_back(kRow);
    }
    std::vector<std::string> m_kRows;
};

TEST(BrCsvParser, GivesTheHeaderAsAFirstRowAndAFailedOpenAsAnErrorNumber) {
    RowLog kLog;
    std::string kBytes = "a,b\n1,\n";
    // The string grows by two zero bytes, and the size passed below leaves them out, so the data
    // the parser is told of ends at the last line feed.
    kBytes.resize(kBytes.size() + 2);
    kLog.ParseBytes(kBytes.data(), kBytes.size() - 2);
    EXPECT_EQ(kLog.m_kRows, (std::vector<std::string>{"begin", "2:Text:a|Text:b|", "2:Text:1|-|"}));

    RowLog kMissing;
    // BeginTable is still called when the open fails, so an implementer must not take it as proof
    // that a file is there.
    EXPECT_EQ(kMissing.ParseFile("/no/such/folder/table.csv"), ENOENT);
    EXPECT_EQ(kMissing.m_kRows, (std::vector<std::string>{"begin"}));
}

TEST(BrCsvFields, CopiesValuesAndRefusesSlotsPastFifty) {
    BrCsvFields kFields;
    kFields.SetCount(3);
    EXPECT_TRUE(kFields.SetText(0, "zero"));
    EXPECT_TRUE(kFields.Set(2, BrVariant(7)));
    // kMaxFields is one past the last slot, the smallest index that has to be refused.
    EXPECT_FALSE(kFields.Set(BrCsvFields::kMaxFields, BrVariant(1)));
    BrCsvFields kCopy;
    kCopy.Assign(kFields);
    // Clear drops the values but leaves the count at 3. The copy is read afterwards to show that
    // it holds values of its own.
    kFields.Clear();
    EXPECT_EQ(kFields.GetCount(), 3u);
    EXPECT_EQ(kFields.Get(0), nullptr);
    ASSERT_NE(kCopy.Get(0), nullptr);
    EXPECT_STREQ(kCopy.Get(0)->GetText(), "zero");
    EXPECT_EQ(kCopy.Get(1), nullptr);
    const BrVariant kFallback(1.5f);
    // Compared by address: an empty slot gives back the caller's own fallback object, not a copy
    // of it.
    EXPECT_EQ(kCopy.Get(1, &kFallback), &kFallback);
    std::int32_t iValue = 0;
    kCopy.Get(2)->ToInt32(iValue);
    EXPECT_EQ(iValue, 7);
    // Unlike Set, which refuses a slot past the end, SetCount cuts the number down to the limit.
    kCopy.SetCount(BrCsvFields::kMaxFields + 10);
    EXPECT_EQ(kCopy.GetCount(), BrCsvFields::kMaxFields);
}

// A slot set again from its own value or text, and a row assigned from itself, keep what they
// held: the old value is still the source while the new one is made.
TEST(BrCsvFields, SettingFromItsOwnValuesKeepsThem) {
    BrCsvFields kFields;
    kFields.SetCount(3);
    ASSERT_TRUE(kFields.SetText(0, "zero"));
    ASSERT_TRUE(kFields.SetText(1, u"one"));
    ASSERT_TRUE(kFields.Set(2, BrVariant(7)));

    EXPECT_TRUE(kFields.Set(0, *kFields.Get(0)));
    EXPECT_TRUE(kFields.SetText(1, kFields.Get(1)->GetWideText()));
    EXPECT_TRUE(kFields.Set(2, *kFields.Get(2)));
    // The source starts one character inside the slot's own text, so "zero" becomes "ero".
    ASSERT_TRUE(kFields.SetText(0, kFields.Get(0)->GetText() + 1));
    kFields.Assign(kFields);

    EXPECT_EQ(kFields.GetCount(), 3u);
    ASSERT_NE(kFields.Get(0), nullptr);
    EXPECT_STREQ(kFields.Get(0)->GetText(), "ero");
    ASSERT_NE(kFields.Get(1), nullptr);
    EXPECT_EQ(std::u16string(kFields.Get(1)->GetWideText()), u"one");
    ASSERT_NE(kFields.Get(2), nullptr);
    std::int32_t iValue = 0;
    kFields.Get(2)->ToInt32(iValue);
    EXPECT_EQ(iValue, 7);
}

}  // namespace
