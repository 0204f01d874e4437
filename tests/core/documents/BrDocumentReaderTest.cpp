/*
 * Drives the document reader over binary, XML, CSV and scripted input and checks which calls reach
 * the objects, in which order and with which values. Most tests write a document into the
 * fixture's directory, read it into a Recorder that logs its calls, and compare the log with a
 * written-out one. Others read one document twice, directly and through a forwarding event sink
 * that hides the reader's shortcuts, and require equal results. The binary mode, the installed
 * format readers, the script and the stop flag are global, so a test sets what it needs before
 * reading.
 */
#include "core/documents/BrBrxReader.h"
#include "core/documents/BrDocumentReader.h"
#include "core/documents/BrXmlReader.h"
#include "core/memory/BrAlloc.h"
#include "core/text/BrString.h"
#include "core/text/BrWString.h"
#include "core/pack/BrPackArchive.h"
#include "platform/PlatformFileSystem.h"
#include "tests/core/documents/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using document_test::DocumentTest;
using document_test::Log;
using document_test::Recorder;

// A stand-in for the text formats: plays a script and notes the path it was asked for.
struct Event {
    // The kind decides which fields count: Start uses the name and attributes, Text uses the text,
    // and End uses none of them.
    enum Kind { Start, Text, End } eKind;
    std::string kName;
    std::vector<std::pair<std::string, std::u16string>> kAttributes;
    std::u16string kText;
};
// The format readers are installed as plain function pointers and cannot carry a script
// themselves, so it reaches them through this global. It points at the running fixture's script
// and is not owned.
const std::vector<Event>* g_pkScript = nullptr;
// Gathers one line per call of a scripted reader, made of the format and the path as received. The
// fixture's constructor empties it, so calls from an earlier test do not count.
std::vector<std::string> g_kFormatCalls;

// Looks for a stop request before each event, so a stop raised by one event keeps the next from
// being sent.
void PlayScript(BrDocumentEvents& kEvents) {
    for (const Event& kEvent : *g_pkScript) {
        if (kEvents.IsStopped()) {
            return;
        }
        if (kEvent.eKind == Event::Start) {
            BrAttributeList kList(1, 2);
            // The list is given raw pointers, so this vector has to keep the attributes alive
            // until StartElement has returned.
            std::vector<std::unique_ptr<BrAttribute>> kOwned;
            for (const auto& [kName, kValue] : kEvent.kAttributes) {
                kOwned.push_back(std::make_unique<BrAttribute>(kName.c_str(), kValue.c_str()));
                kList.PushBack(kOwned.back().get());
            }
            kEvents.StartElement(kEvent.kName.c_str(), kList);
        } else if (kEvent.eKind == Event::Text) {
            kEvents.Characters(kEvent.kText.c_str());
        } else {
            kEvents.EndElement();
        }
    }
}

void ScriptedXml(BrDocumentEvents& kEvents, const char* pcPath) {
    g_kFormatCalls.push_back(std::string("xml ") + pcPath);
    PlayScript(kEvents);
}

void ScriptedCsv(BrDocumentEvents& kEvents, const char* pcPath) {
    g_kFormatCalls.push_back(std::string("csv ") + pcPath);
    PlayScript(kEvents);
}

class DocumentReaderTest : public DocumentTest {
protected:
    // Binary mode is the starting point for each test, so tests of the text formats have to switch
    // it off themselves. The script pointer is set here because m_kScript belongs to this fixture
    // instance.
    DocumentReaderTest() {
        BrDocumentReader::SetBrxMode(true);
        g_kFormatCalls.clear();
        g_pkScript = &m_kScript;
    }

    // Creating and destroying the reader is the whole read. The inner braces matter: the reader
    // must be gone before the blocks are counted again, or what it still holds would look like a
    // leak.
    void Read(const std::string& kPath, Recorder& kRoot) {
        const std::uint32_t uiBefore = ScratchBlocks();
        { BrDocumentReader kReader(kPath.c_str(), &kRoot); }
        // Schema nodes, stack entries, pending text and attribute lists all went back.
        EXPECT_EQ(ScratchBlocks(), uiBefore);
    }

    // The log is declared ahead of the root that points to it, so it is built first and destroyed
    // last.
    Log m_kLog;
    Recorder m_kRoot{"R", &m_kLog};
    std::vector<Event> m_kScript;
};

// A creator for RegisterChild. It logs under the parent's name, as in "R.creator(ITEM)", before
// the child is made, so the child's own calls follow. The cast is unchecked, so it may be
// registered only on schemas whose object is a Recorder.
BrSerialisable* MakeItem(BrSerialisable* pkParent, const char* pcTag) {
    Recorder* pkParentRecorder = static_cast<Recorder*>(pkParent);
    pkParentRecorder->Add(std::string("creator(") + pcTag + ")");
    return pkParentRecorder->MakeChild(pcTag);
}

TEST_F(DocumentReaderTest, PlaysTheListItemExampleInTheDocumentedOrder) {
    WriteBrx("list.brx", [](BrArchiveWriter& kWriter) {
        kWriter.BeginElement("LIST");
        kWriter.WriteInt32("version", 2);
        kWriter.BeginElement("ITEM");
        kWriter.WriteString("name", "bed");
        kWriter.EndElement("ITEM");
        kWriter.WriteText("x");
        kWriter.EndElement("LIST");
    });
    m_kRoot.m_fnDeclare = [](Recorder& kSelf, BrSchemaNode& kSchema) {
        // BindInt writes the default into the member at once, which is why the next line already
        // logs version=1. The document's 2 replaces it later, and being bound it does not show up
        // as a SetAttribute call.
        kSchema.BindInt("version", kSelf.m_iValue, 1);
        kSelf.Add("version=" + std::to_string(kSelf.m_iValue));
        kSchema.RegisterChild("ITEM", &MakeItem);
    };
    Read(m_kDir / "list.xml", m_kRoot);
    EXPECT_EQ(m_kRoot.m_iValue, 2);
    // The child is complete, OnLoaded included, before the parent's later text arrives. For the
    // root, OnLoaded names the root itself, as there is no parent above it.
    EXPECT_EQ(m_kLog, (Log{"R.DeclareSchema()", "R.version=1", "R.creator(ITEM)", "ITEM.DeclareSchema()",
                           "ITEM.SetAttribute(name=bed)", "ITEM.OnElementEnd(ITEM)", "ITEM.OnLoaded(R)",
                           "R.SetText(LIST,x)", "R.OnElementEnd(LIST)", "R.OnLoaded(R)"}));
}

TEST_F(DocumentReaderTest, TheBuiltInXmlAndCsvReadersFeedTheObjectsTheSameWay) {
    // The same content as the binary example. The line breaks and indentation around "x" must
    // vanish, so that the log matches the one from the binary document.
    m_kDir.WriteFile("list.xml", "<LIST version=\"2\">\n  <ITEM name=\"bed\"/>\n  x\n</LIST>\n");
    m_kDir.WriteFile("rooms.csv", "Name,Size\r\nGP,12\r\n");
    m_kRoot.m_fnDeclare = [](Recorder& kSelf, BrSchemaNode& kSchema) {
        kSchema.BindInt("version", kSelf.m_iValue, 1);
        kSchema.RegisterChild("ITEM", &MakeItem);
        kSchema.RegisterChild("CSVEntry", &MakeItem);
    };
    // With binary mode on, list.xml would be looked up as list.brx, which this test does not
    // write.
    BrDocumentReader::SetBrxMode(false);
    Read(m_kDir / "list.xml", m_kRoot);
    EXPECT_EQ(m_kRoot.m_iValue, 2);
    EXPECT_EQ(m_kLog, (Log{"R.DeclareSchema()", "R.creator(ITEM)", "ITEM.DeclareSchema()",
                           "ITEM.SetAttribute(name=bed)", "ITEM.OnElementEnd(ITEM)", "ITEM.OnLoaded(R)",
                           "R.SetText(LIST,x)", "R.OnElementEnd(LIST)", "R.OnLoaded(R)"}));
    // Binary mode has no say over .csv paths, so both passes must give the same log. The file's
    // header row supplies the attribute names Name and Size.
    for (const bool bBrxMode : {false, true}) {
        BrDocumentReader::SetBrxMode(bBrxMode);
        m_kLog.clear();
        Read(m_kDir / "rooms.csv", m_kRoot);
        EXPECT_EQ(m_kLog, (Log{"R.DeclareSchema()", "R.creator(CSVEntry)", "CSVEntry.DeclareSchema()",
                               "CSVEntry.SetAttribute(Name=GP)", "CSVEntry.SetAttribute(Size=12)",
                               "CSVEntry.OnElementEnd(CSVEntry)", "CSVEntry.OnLoaded(R)", "R.OnElementEnd(CSVTable)",
                               "R.OnLoaded(R)"}));
    }
}

TEST_F(DocumentReaderTest, TheRootReceivesATopElementOfAnyTag) {
    WriteBrx("top.brx", [](BrArchiveWriter& kWriter) {
        kWriter.BeginElement("Unexpected");
        kWriter.WriteUInt32("a", 1);
        // "A" is written but comes back as "a" in the log: the two names differ only in letter
        // case and count as one, reported in the spelling that came first.
        kWriter.WriteUInt32("A", 2);
        kWriter.EndElement("Unexpected");
    });
    Read(m_kDir / "top.brx", m_kRoot);
    // A later attribute of the same name arrives after the earlier one.
    EXPECT_EQ(m_kLog, (Log{"R.DeclareSchema()", "R.SetAttribute(a=1)", "R.SetAttribute(a=2)",
                           "R.OnElementEnd(Unexpected)", "R.OnLoaded(R)"}));
}

TEST_F(DocumentReaderTest, TextIsTrimmedOfBlanksTabsAndLineFeedsAndArrivesInPiecesAroundChildren) {
    // Text is collected until a child starts or the element ends, and is trimmed as a whole. "\n a
    // " and "b\r" join to "\n a b\r" and arrive as "a b\r", because a carriage return is not
    // trimmed. Pieces made up of blanks alone, as before B and inside C, cause no SetText call.
    WriteBrx("text.brx", [](BrArchiveWriter& kWriter) {
        kWriter.BeginElement("A");
        kWriter.WriteWText(u"  \t\n ");
        kWriter.BeginElement("B");
        kWriter.EndElement("B");
        kWriter.WriteWText(u"\n a ");
        kWriter.WriteWText(u"b\r");
        kWriter.BeginElement("C");
        kWriter.WriteWText(u"\t\n");
        kWriter.EndElement("C");
        kWriter.WriteWText(u" last\t");
        kWriter.EndElement("A");
    });
    // No creator is registered here, so B and C go through CreateChild, which gives a child back
    // only with this switch on.
    m_kRoot.m_bCreateChildren = true;
    Read(m_kDir / "text.brx", m_kRoot);
    EXPECT_EQ(m_kLog,
              (Log{"R.DeclareSchema()", "R.CreateChild(B)", "B.DeclareSchema()", "B.OnElementEnd(B)", "B.OnLoaded(R)",
                   "R.SetText(A,a b\r)", "R.CreateChild(C)", "C.DeclareSchema()", "C.OnElementEnd(C)", "C.OnLoaded(R)",
                   "R.SetText(A,last)", "R.OnElementEnd(A)", "R.OnLoaded(R)"}));
}

// Passes a reader's events on through the plain entry points alone, so that what the reader
// behind would have taken more of (UTF-8 or typed binary values, and unless asked to pass it
// on, its word on blank texts) is not used.
class PlainEvents final : public BrDocumentEvents {
public:
    // The wrapped sink is held by reference and must outlive this object. By default the base
    // class answers for blank texts; with the flag set, the wrapped reader's own answer goes
    // through.
    explicit PlainEvents(BrDocumentEvents& kReader, bool bPassesBlankTextWord = false)
        : m_kReader(kReader), m_bPassesBlankTextWord(bPassesBlankTextWord) {}
    void StartElement(const char* pcName, BrAttributeList& kAttributes) override {
        m_kReader.StartElement(pcName, kAttributes);
    }
    void Characters(const char16_t* pcText) override { m_kReader.Characters(pcText); }
    void EndElement() override { m_kReader.EndElement(); }
    bool IsStopped() const override { return m_kReader.IsStopped(); }
    bool DropsBlankText() const override {
        // The base version is named in full to reach its own answer; a plain call would come back
        // to this override without end.
        return m_bPassesBlankTextWord ? m_kReader.DropsBlankText() : BrDocumentEvents::DropsBlankText();
    }

private:
    BrDocumentEvents& m_kReader;
    bool m_bPassesBlankTextWord;
};

// The XML reader, handed every text: the reader's word on blank texts is not passed on.
void ReadXmlWithEveryText(BrDocumentEvents& kEvents, const char* pcPath) {
    PlainEvents kEveryText(kEvents);
    BrXmlReader::Read(kEveryText, pcPath);
}

TEST_F(DocumentReaderTest, BlankTextsTheXmlReaderLeavesOutWouldHaveChangedNothing) {
    // Two tags have a special meaning in these documents. "Gone" has a creator that returns no
    // object, so its content is passed over, and "Sub" is read into the object that holds it.
    // Other tags become children.
    const char* const apcDocuments[] = {
        "<A>\n  <B/>\n a \n\t b <C>\n</C> \n last\t\n</A>\n",
        "<A>  \t\n <B>\n x \n\n</B>\n\n</A>",
        "<A>x <Gone>\n <B> y </B> \n</Gone>\n z \n</A>",
        "<A>\n<Sub> \n s \n <B> </B> t </Sub> \n<Sub>\n</Sub>u</A>",
        "<A> &#13; <B/> &#10; x <B> &#9; </B>\t</A>",
        "<A>x<![CDATA[ \n ]]>y\n<B/>\n</A>",
        "<A>\n\t</A>",
        "<A>x\ny<B/>z\n\n w</A>",
        // Blank pieces after other text: before a start, before an end, then more text, a
        // character reference, a CDATA section, a carriage return that is no blank.
        "<A>x\n\t<B>y\n \t</B>\n\tz\n\t\n</A>",
        "<A>\n\tx\n\t\n\ty\n\t</A>",
        "<A>x&#32;&#10;&#9;<B/>y&#10; z&#32;</A>",
        "<A>x\n<![CDATA[ \n ]]>\n<![CDATA[y]]>\n</A>",
        "<A>x\n&#13;\n</A>",
        "<A>x\n<!-- c -->\n<?pi?>\ny\n<!-- c -->\n</A>",
        "<Sub>x\n\t</Sub>",
    };
    // More blanks than are held back at once, with and without text after them.
    std::string kLong = "<A>x";
    // A third of the 300 rounds add one character and the rest add two, so this run holds 100 +
    // 400 = 500 blanks. The run after "y" has the same length, and the one after "z" holds 600.
    for (int i = 0; i < 300; ++i) kLong += i % 3 == 0 ? "\n" : "  ";
    kLong += "y";
    for (int i = 0; i < 300; ++i) kLong += i % 3 == 0 ? "\n" : "\t\t";
    kLong += "<B/>z";
    for (int i = 0; i < 300; ++i) kLong += "\n ";
    kLong += "</A>";
    std::vector<std::string> kDocuments(std::begin(apcDocuments), std::end(apcDocuments));
    kDocuments.push_back(kLong);
    // The built-in reader is kept here because the loop replaces it on the second pass and needs
    // it again for the next document.
    const BrDocumentFormats::ReadFunction pfnXml = BrDocumentFormats::GetXmlReader();
    for (const std::string& kDocument : kDocuments) {
        const char* pcDocument = kDocument.c_str();
        m_kDir.WriteFile("text.xml", pcDocument);
        Log kLogs[2];
        for (int i = 0; i < 2; ++i) {
            // Pass 0 lets the XML reader leave out blank texts as the document reader allows; pass
            // 1 makes it hand them over. Equal logs show that leaving them out changes nothing an
            // object can see.
            BrDocumentFormats::SetXmlReader(i == 0 ? pfnXml : &ReadXmlWithEveryText);
            BrDocumentReader::SetBrxMode(false);
            // A fresh root for each pass, so that nothing from the first read carries over into
            // the second log.
            Recorder kRoot("R", &kLogs[i]);
            kRoot.m_bCreateChildren = true;
            kRoot.m_fnDeclare = [](Recorder&, BrSchemaNode& kSchema) {
                kSchema.RegisterChild("Gone", [](BrSerialisable*, const char*) -> BrSerialisable* { return nullptr; });
                kSchema.GetChildSchema("Sub");
            };
            Read(m_kDir / "text.xml", kRoot);
        }
        EXPECT_EQ(kLogs[0], kLogs[1]) << pcDocument;
    }
}

// An object with a member of every bound kind, each bound to its own attribute; what it was
// given, member by member and bit for bit, and what reached it as values.
class EveryKind final : public BrSerialisable {
public:
    explicit EveryKind(std::vector<std::string>* pkSeen) : m_pkSeen(pkSeen) {}
    // The allocated texts belong to this object, not to the reader. They are released through the
    // allocator fetched with the same pair of numbers that their bindings in DeclareSchema pass.
    ~EveryKind() override {
        BrGetAllocator(1, 2)->FreeCopy(m_pcAllocated);
        BrGetAllocator(1, 2)->FreeCopy(m_pcAllocatedWide);
    }

    // The defaults differ from what the members hold before: 1 against 0, "-" against an empty
    // text. A member that was never declared therefore shows up in Members as a difference.
    void DeclareSchema(BrSchemaNode& kSchema) override {
        kSchema.BindFloat("f", m_fFloat, 1.0f);
        kSchema.BindDouble("d", m_dDouble, 1.0);
        kSchema.BindUInt8("u8", m_ucUInt8, 1);
        kSchema.BindUInt16("u16", m_usUInt16, 1);
        kSchema.BindInt("i32", m_iInt32, 1);
        kSchema.BindInt64("i64", m_llInt64, 1);
        kSchema.BindInt8("i8", m_cInt8, 1);
        kSchema.BindShort("i16", m_sInt16, 1);
        kSchema.BindUInt("u32", m_uiUInt32, 1);
        kSchema.BindUInt64("u64", m_ullUInt64, 1);
        kSchema.BindBool("b", m_bBool, true);
        kSchema.BindString("s", m_kString, "-");
        kSchema.BindWString("w", m_kWString, u"-");
        kSchema.BindText64("t", m_acText, "-");
        kSchema.BindWText256("wt", m_acWideText, u"-");
        kSchema.BindAllocatedText("a", m_pcAllocated, "-", 1, 2);
        kSchema.BindAllocatedWText("aw", m_pcAllocatedWide, u"-", 1, 2);
        // The callback receives the plain base pointer and casts it back. It notes the name it was
        // called with and the value, type included.
        kSchema.BindCallback("c", [](BrSerialisable* pkObject, const char* pcName, BrVariant& kValue) {
            static_cast<EveryKind*>(pkObject)->Note(std::string("callback ") + pcName, kValue);
        });
        // "Plain" children are made without their attributes; any other tag through CreateChild.
        kSchema.RegisterChild("Plain", [](BrSerialisable* pkParent, const char*) -> BrSerialisable* {
            return static_cast<EveryKind*>(pkParent)->Adopt();
        });
    }
    // Reached for tags without a creator, with the attributes already filled in as values. Noting
    // them here records their types at creation, before the new child's own bindings receive them.
    BrSerialisable* CreateChild(const char* pcTag, BrAttributeList& kAttributes) override {
        for (auto* pkNode = kAttributes.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
            Note(std::string("creating ") + pcTag + " " + pkNode->m_pkValue->GetName(), pkNode->m_pkValue->GetValue());
        }
        return Adopt();
    }
    // The child is owned by its parent through a pointer on the heap, so the address returned here
    // stays good when m_kChildren grows.
    EveryKind* Adopt() {
        m_kChildren.push_back(std::make_unique<EveryKind>(m_pkSeen));
        return m_kChildren.back().get();
    }
    void SetAttribute(const char* pcName, BrVariant& kValue) override { Note(std::string("unbound ") + pcName, kValue); }
    void SetText(const char* pcTag, BrVariant& kValue) override { Note(std::string("text of ") + pcTag, kValue); }

    // Floating-point members are printed as bit patterns, so differences that rounding or
    // comparison would hide still count: 1.0f gives 3f800000, while 0 and -0 differ in the top
    // bit. Children follow in braces, which makes one string of the whole tree. Call it on
    // declared objects: the allocated texts start as null pointers and cannot be appended in that
    // state.
    std::string Members() const {
        // The buffer takes just the eleven numbers; texts of open length are added to the string
        // afterwards.
        char acNumbers[512];
        std::snprintf(acNumbers, sizeof(acNumbers), "%08x %016llx %u %u %d %lld %d %d %u %llu %d",
                      std::bit_cast<std::uint32_t>(m_fFloat),
                      static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(m_dDouble)), m_ucUInt8, m_usUInt16,
                      m_iInt32, static_cast<long long>(m_llInt64), m_cInt8, m_sInt16, m_uiUInt32,
                      static_cast<unsigned long long>(m_ullUInt64), m_bBool ? 1 : 0);
        std::string kMembers = acNumbers;
        kMembers += std::string(" s=") + m_kString.GetText() + " t=" + m_acText + " a=" + m_pcAllocated;
        kMembers += " w=" + platform::WideToUtf8(m_kWString.GetText()) + " wt=" + platform::WideToUtf8(m_acWideText) +
                    " aw=" + platform::WideToUtf8(m_pcAllocatedWide);
        for (const auto& pkChild : m_kChildren) kMembers += " {" + pkChild->Members() + "}";
        return kMembers;
    }

private:
    // The type number goes into the line beside the text, so a value that arrives as another type
    // is noticed even if it prints alike.
    void Note(const std::string& kWhat, BrVariant& kValue) {
        BrWString kText;
        kValue.ToWString(kText);
        m_pkSeen->push_back(kWhat + " type " + std::to_string(kValue.GetType()) + " " + platform::WideToUtf8(kText.GetText()));
    }

    // One shared log for the whole tree: Adopt hands the pointer on to the children, so the lines
    // stand in the order the values arrived.
    std::vector<std::string>* m_pkSeen;
    float m_fFloat = 0;
    double m_dDouble = 0;
    std::uint8_t m_ucUInt8 = 0;
    std::uint16_t m_usUInt16 = 0;
    std::int32_t m_iInt32 = 0;
    std::int64_t m_llInt64 = 0;
    std::int8_t m_cInt8 = 0;
    std::int16_t m_sInt16 = 0;
    std::uint32_t m_uiUInt32 = 0;
    std::uint64_t m_ullUInt64 = 0;
    bool m_bBool = false;
    BrString m_kString;
    BrWString m_kWString;
    char m_acText[64] = {};
    char16_t m_acWideText[256] = {};
    char* m_pcAllocated = nullptr;
    char16_t* m_pcAllocatedWide = nullptr;
    std::vector<std::unique_ptr<EveryKind>> m_kChildren;
};

// The XML reader into events that take only widened values and texts.
void ReadXmlWidened(BrDocumentEvents& kEvents, const char* pcPath) {
    // The word on blank texts is passed on here, unlike in ReadXmlWithEveryText. Both passes then
    // leave out the same blanks, and the form of the values is the one thing that differs.
    PlainEvents kWidened(kEvents, true);
    BrXmlReader::Read(kWidened, pcPath);
}

TEST_F(DocumentReaderTest, ValuesAndTextsReadFromTheXmlsUtf8AreWhatItsWidenedTextGives) {
    // Seventy digits, more than the 64-unit member can hold and far past the range of the integer
    // types.
    const std::string kLong(70, '7');
    // Also 70 characters, 2 + 66 + 2, but a number close to zero whose digits that count come at
    // the very end; cutting it at 64 characters would turn it into 0.
    const std::string kLongFraction = "0." + std::string(66, '0') + "15";
    // Two-byte characters placed across the 64 mark: 62 + 2 * 2 + 3 = 69 bytes in UTF-8 but 67
    // units once widened. A cut counted in bytes and one counted in units would fall at different
    // places.
    const std::string kAround64 = std::string(62, 'x') + "&#233;&#233;" + std::string(3, 'y');
    const std::string kValues[] = {
        // Empty, blanks and signs.
        "", " ", "&#9;5", "&#10;12", "&#13;-3", " 12 ", "+7", "-0", "- 1", "--1", "+-1",
        // Integers at and past every width's limits.
        "127", "128", "-128", "-129", "255", "256", "32767", "32768", "-32769", "65535", "65536",
        "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
        "9223372036854775807", "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
        "18446744073709551615", "99999999999999999999999", "007", "12abc", kLong,
        // Floating point: plain decimals, exponents, limits, the forms only strtod reads.
        "0.1", "1.5", "-2.25", ".5", "5.", "-.5", "1e3", "1E-3", "1.5e", "1e+", "3.4028235e38", "3.5e38",
        "-3.5e38", "1.4e-45", "1e-46", "1.17549435e-38", "4.9e-324", "2.5e-324", "1e309", "-1e309",
        "9007199254740993", "1.0000000000000000000001", "123456789.123456789", "0.0000000000000000000000001",
        "0x1p3", "0X1P-2", "-0x10", "inf", "-Infinity", "nan", "NaN(123)", "1,5", kLongFraction,
        kLong + "&#233;", kLongFraction + "&#x2212;",
        // Every spelling of a bool the readers take, and near misses.
        "true", "TRUE", "True", "tRuE", "1", "false", "0", "yes", " true", "true ", "truee", "tru", "t",
        "01", "1.0", "&#116;rue", "TRU&#x45;", "&#xFF54;rue", "tru&#233;", "&#x130;",
        // Non-ASCII characters, entities and astral characters around numbers and texts.
        "12&#233;", "&#233;12", "&#xFF11;&#xFF12;", "12&#xA0;", "&#xA0;12", "&#x2212;5", "1.5&#x1F600;",
        "&#x1F600;", "&lt;1", "1&amp;2", "&#49;&#50;", "&#x31;.5", "&quot;true&quot;", "&apos;",
        "Bed 12", "&#xDC;n&#xEF;c&#xF6;d&#xE9;", "&#x20AC;", "&#x4E2D;&#x6587;", kAround64,
        // Texts around the short string's and the 64-byte buffer's lengths.
        std::string(62, 'q'), std::string(63, 'q'), std::string(64, 'q'), std::string(65, 'q'),
        std::string(62, 'q') + "&#233;", std::string(63, 'q') + "&#233;", std::string(64, 'q') + "&#233;",
        std::string(300, 'z'),
    };
    // The names that EveryKind declares, "c" for the callback among them, and "other", which has
    // no binding and so reaches SetAttribute.
    const char* const apcNames[] = {"f", "d", "u8", "u16", "i32", "i64", "i8", "i16", "u32", "u64", "b",
                                    "s", "w", "t", "wt", "a", "aw", "c", "other"};
    const BrDocumentFormats::ReadFunction pfnXml = BrDocumentFormats::GetXmlReader();
    BrDocumentReader::SetBrxMode(false);
    for (const std::string& kValue : kValues) {
        // Bound in a child made without its attributes (read from the UTF-8), twice, and in
        // one made from them (widened before it is made); in a UTF-8 and in a UTF-16 file,
        // against events that take only wide values and texts.
        std::string kElement;
        // One value under all 19 names, so a single element tries each conversion on it.
        for (const char* pcName : apcNames) kElement += std::string(" ") + pcName + "=\"" + kValue + "\"";
        // The value is also the text of elements, alone and among blanks, other texts and
        // children (the parser hands texts on in pieces).
        const std::string kDocument = "<Root><Plain" + kElement + ">" + kValue + "</Plain><Taking" + kElement +
                                      "> \n\t" + kValue + "<Plain/>" + kValue + "&#233;\n</Taking><Plain" +
                                      kElement + ">\n  <![CDATA[ x ]]>" + kValue + " \n</Plain></Root>";
        // The byte order mark in front declares the file as UTF-8. The second file has the same
        // characters in UTF-16, where no UTF-8 bytes exist to read values from directly.
        m_kDir.WriteFile("values.xml", "\xEF\xBB\xBF" + kDocument);
        m_kDir.WriteFile("values16.xml", document_test::Utf16File(platform::Utf8ToWide(kDocument)));
        for (const char* pcFile : {"values.xml", "values16.xml"}) {
            std::string akMembers[2];
            std::vector<std::string> akSeen[2];
            for (int i = 0; i < 2; ++i) {
                BrDocumentFormats::SetXmlReader(i == 0 ? pfnXml : &ReadXmlWidened);
                // Counted before the root is made and again after it is gone, since the texts
                // bound as allocated are freed by the object's destructor and not by the reader.
                const std::uint32_t uiBefore = ScratchBlocks();
                {
                    EveryKind kRoot(&akSeen[i]);
                    { BrDocumentReader kReader((m_kDir / pcFile).c_str(), &kRoot); }
                    // Taken after the reader has finished but while the root still lives, as the
                    // string is built from its members and children.
                    akMembers[i] = kRoot.Members();
                }
                EXPECT_EQ(ScratchBlocks(), uiBefore);
            }
            // Index 0 is the direct way and index 1 the widened one. Members compares what landed
            // in bound members, akSeen what reached the objects as values.
            EXPECT_EQ(akMembers[0], akMembers[1]) << pcFile << ": " << kValue;
            EXPECT_EQ(akSeen[0], akSeen[1]) << pcFile << ": " << kValue;
        }
    }
}

// A binary document (the .brx twin of the path) into events that take only filled lists.
void ReadBrxFilled(BrDocumentEvents& kEvents, const char* pcPath) {
    // Without the flag and without the typed entry points, the binary reader behind this sink has
    // to deliver ready attribute lists.
    PlainEvents kFilled(kEvents);
    char acBinaryPath[BrDocumentReader::kPathCapacity];
    // It is installed as the XML reader and so receives an .xml path; the binary twin's path has
    // to be worked out here first.
    ASSERT_TRUE(BrDocumentReader::BinaryPathFor(pcPath, acBinaryPath));
    EXPECT_EQ(BrBrxReader::Read(kFilled, acBinaryPath), BrBrxResult::Read);
}

TEST_F(DocumentReaderTest, BinaryValuesReachEveryBindingAsTheFilledListGivesThem) {
    // Every value type under every bound name, an unbound one and a callback's, in elements of
    // one kind whose lists repeat, reorder, drop or add names, made with and without their
    // attributes.
    using Value = std::function<void(BrArchiveWriter&, const char*)>;
    // Each entry writes one value under the name it is given, so the same 24 values can be put
    // under bound, unbound and callback names alike. Texts of 63, 64 and 70 characters lie on both
    // sides of what the 64-unit member holds with its terminator.
    const Value akValues[] = {
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteFloat(pcName, 1.5f); },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteFloat(pcName, -3.4e38f); },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteDouble(pcName, 0.1); },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteUInt8(pcName, 200); },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteUInt16(pcName, 65535); },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteUInt32(pcName, 4000000000u); },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteInt8(pcName, -3); },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteInt16(pcName, -300); },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteInt32(pcName, -70000); },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteInt64(pcName, -(1ll << 40)); },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteUInt64(pcName, 1ull << 63); },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteBool(pcName, true); },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteBool(pcName, false); },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WritePointer(pcName, 7); },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteString(pcName, "Bed 12"); },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteString(pcName, "true"); },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteString(pcName, "-12.5"); },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteString(pcName, std::string(63, 'q').c_str()); },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteString(pcName, std::string(64, 'q').c_str()); },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteString(pcName, std::string(70, 'q').c_str()); },
        [](BrArchiveWriter& kWriter, const char* pcName) {
            kWriter.WriteWString(pcName, (std::u16string(62, u'q') + u"\u00e9").c_str());
        },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteString(pcName, " 12 "); },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteWString(pcName, u"\u00e9t\u00e9 \u4e2d"); },
        [](BrArchiveWriter& kWriter, const char* pcName) { kWriter.WriteWString(pcName, u""); },
    };
    const std::vector<std::string> kAll = {"f", "d", "u8", "u16", "i32", "i64", "i8", "i16", "u32",
                                           "u64", "b", "s", "w", "t", "wt", "a", "aw"};
    // The order of the lists matters, as each follows the one before in elements of the same tag.
    // The full list comes twice to repeat itself; then names are reordered, exchanged, dropped
    // altogether and given in other letter case, and the full list returns at the end.
    const std::vector<std::vector<std::string>> kLists = {
        kAll,
        kAll,
        {"d", "f", "i32", "u8", "s", "t"},
        {"f", "other", "d", "u8"},
        {"f", "d", "c", "u8", "F", "D"},
        {},
        {"F", "D", "U8", "S"},
        kAll,
    };
    WriteBrx("values.brx", [&](BrArchiveWriter& kWriter) {
        kWriter.BeginElement("Root");
        for (const Value& fnValue : akValues) {
            // "Plain" children are made without their attributes and "Other" ones with them.
            // Coming back to "Plain" checks that a different tag in between leaves no trace. In
            // all, 24 values by 3 tags by 8 lists make 576 elements.
            for (const char* pcTag : {"Plain", "Other", "Plain"}) {
                for (const std::vector<std::string>& kList : kLists) {
                    kWriter.BeginElement(pcTag);
                    for (const std::string& kName : kList) fnValue(kWriter, kName.c_str());
                    kWriter.EndElement(pcTag);
                }
            }
        }
        kWriter.EndElement("Root");
    });
    // No file of this name is written. In binary mode the reader goes to the .brx twin by itself;
    // otherwise the path ends up in ReadBrxFilled, which finds the same twin.
    const std::string kPath = m_kDir / "values.xml";
    std::string akMembers[2];
    std::vector<std::string> akSeen[2];
    for (int i = 0; i < 2; ++i) {
        // Pass 0 reads the binary file directly, so the XML reader set on the next line is not
        // used. Pass 1 is sent to it by the extension.
        BrDocumentReader::SetBrxMode(i == 0);
        BrDocumentFormats::SetXmlReader(&ReadBrxFilled);
        const std::uint32_t uiBefore = ScratchBlocks();
        {
            EveryKind kRoot(&akSeen[i]);
            { BrDocumentReader kReader(kPath.c_str(), &kRoot); }
            akMembers[i] = kRoot.Members();
        }
        EXPECT_EQ(ScratchBlocks(), uiBefore);
    }
    BrDocumentReader::SetBrxMode(false);
    // Guards the comparisons below, as two empty logs would also be equal.
    EXPECT_FALSE(akSeen[0].empty());
    EXPECT_EQ(akMembers[0], akMembers[1]);
    // The sizes must agree before both logs are walked with one index. The loop then stops at the
    // first differing line, so a failure does not print the hundreds that may follow.
    ASSERT_EQ(akSeen[0].size(), akSeen[1].size());
    for (std::size_t i = 0; i < akSeen[0].size(); ++i) {
        ASSERT_EQ(akSeen[0][i], akSeen[1][i]) << "line " << i;
    }
}

TEST_F(DocumentReaderTest, AnElementsAttributesReadAsTheyWouldWhateverTheElementBeforeItNamed) {
    // Attribute lists of one kind of element: each is read after every other one (and after
    // itself), so its names come in the order noted before, reordered, with some missing or
    // added, named otherwise (letter case, a prefix, longer than the noted names, non-ASCII)
    // or with values that go on widened in between.
    const std::string kLong(33, 'n');
    const std::string kLists[] = {
        R"( f="1.5" d="2.25" u8="7" i32="-9" u64="12" b="true" s="name" t="kind")",
        R"( f="3" d="-1" u8="300" i32="5" u64="0" b="0" s="other" t="")",
        R"( d="4" f="5" i32="6" u8="7" t="x" s="y" b="1" u64="9")",
        R"( d="8" u8="9" i32="10" u64="11" b="true" s="z" t="w")",
        R"( f="2" d="3")",
        R"( f="1" zz="2" d="3" u8="4")",
        R"( f="1" d="2" u8="3" i32="4" u64="5" b="1" s="s" t="t" i16="-6" other="7")",
        R"( f="1" F="2" d="3" D="4")",
        R"( F="9" D="8" U8="7")",
        R"( f="1" d="2" s="&#233;t&#233;" u8="5" i32="6")",
        R"( f="1" c="call" d="2" w="wide" u8="3" wt="x" a="y" aw="z")",
        R"( xmlns:p="urn:p" p:f="6" d="7" p:u8="8")",
        " f=\"1\" \xC3\xA9=\"2\" d=\"3\"",
        " f=\"1\" " + kLong + "=\"2\" d=\"3\"",
        "",
        " s=\"" + std::string(70, 'q') + "\" t=\"" + std::string(70, 'q') + "\" f=\"1\"",
        R"( f="1e3" d="0x10" i64="99999999999999999999" u8="-1" b="yes")",
    };
    // With 17 lists there are 289 ordered pairs, each written as two neighbouring elements, 578 in
    // all. Every list thus follows every other one and itself.
    std::string kDocument = "<Root>";
    for (const std::string& kBefore : kLists) {
        for (const std::string& kList : kLists) kDocument += "<Plain" + kBefore + "/><Plain" + kList + "/>";
    }
    kDocument += "</Root>";
    m_kDir.WriteFile("lists.xml", "\xEF\xBB\xBF" + kDocument);
    // Against events that take only widened lists, which look every name up afresh.
    const BrDocumentFormats::ReadFunction pfnXml = BrDocumentFormats::GetXmlReader();
    BrDocumentReader::SetBrxMode(false);
    std::string akMembers[2];
    // Names that match no binding end up here as "unbound" lines. A value sent to the wrong name
    // therefore shows either in this log or in the members.
    std::vector<std::string> akSeen[2];
    for (int i = 0; i < 2; ++i) {
        BrDocumentFormats::SetXmlReader(i == 0 ? pfnXml : &ReadXmlWidened);
        EveryKind kRoot(&akSeen[i]);
        { BrDocumentReader kReader((m_kDir / "lists.xml").c_str(), &kRoot); }
        akMembers[i] = kRoot.Members();
    }
    EXPECT_EQ(akMembers[0], akMembers[1]);
    EXPECT_EQ(akSeen[0], akSeen[1]);
}

// Elements binding every name of a table to a number member of its own; names outside the
// table reach SetAttribute. Each element notes where its values went.
class NameBound final : public BrSerialisable {
public:
    // The names and the log are borrowed and have to outlive the whole tree. There is one number
    // member per name, matched by index.
    NameBound(const std::vector<std::string>* pkNames, std::vector<std::string>* pkSeen)
        : m_pkNames(pkNames), m_pkSeen(pkSeen), m_kMembers(pkNames->size(), 0) {}

    void DeclareSchema(BrSchemaNode& kSchema) override {
        for (std::size_t i = 0; i < m_pkNames->size(); ++i) kSchema.BindUInt((*m_pkNames)[i].c_str(), m_kMembers[i], 0);
        // The creator gives the child the same name table and log as its parent, so an E inside an
        // E would bind alike.
        kSchema.RegisterChild("E", [](BrSerialisable* pkParent, const char*) -> BrSerialisable* {
            auto* pkBound = static_cast<NameBound*>(pkParent);
            pkBound->m_kChildren.push_back(std::make_unique<NameBound>(pkBound->m_pkNames, pkBound->m_pkSeen));
            return pkBound->m_kChildren.back().get();
        });
    }
    void SetAttribute(const char* pcName, BrVariant& kValue) override {
        BrWString kText;
        kValue.ToWString(kText);
        m_pkSeen->push_back(std::string("unbound ") + pcName + "=" + platform::WideToUtf8(kText.GetText()));
    }
    // Writes down what this element received, as index and value, for example " 3:17". Members
    // still at 0 are left out, which works because the document's values start at 1.
    void OnElementEnd(const char*) override {
        std::string kLine = "members";
        for (std::size_t i = 0; i < m_kMembers.size(); ++i) {
            if (m_kMembers[i] == 0) continue;
            // A 64-bit index takes up to 20 digits and the value up to 10, so with the blank and
            // the colon 32 characters are the longest piece, well inside 48.
            char acMember[48];
            std::snprintf(acMember, sizeof(acMember), " %zu:%u", i, m_kMembers[i]);
            kLine += acMember;
        }
        m_pkSeen->push_back(kLine);
    }

private:
    const std::vector<std::string>* m_pkNames;
    std::vector<std::string>* m_pkSeen;
    // Its size is fixed in the constructor. DeclareSchema binds references to the entries, so
    // growing it later would leave those bindings pointing at released memory.
    std::vector<std::uint32_t> m_kMembers;
    std::vector<std::unique_ptr<NameBound>> m_kChildren;
};

TEST_F(DocumentReaderTest, EachAttributeNameFindsItsBindingWhateverNameStoodAtItsPlaceBefore) {
    // Names as the document spells them (UTF-8), around the word sizes and the 32-byte names
    // the reader notes; some differ from others only in their last, middle or first byte or
    // in letter case; "a\xC3\x84\xC2\xB7" narrows to the bytes of "a\xC4\xB7" as the document
    // spells it, which narrows to "a7".
    std::vector<std::string> kNames = {
        "x", "X", "y", "xy", "xz", "xyz", "xYz", "abcd", "abce", "Abcd", "abcde", "abxde", "abcdefg", "abcdefgh",
        "abcdefgi", "abcxefgh", "Bbcdefgh", "abcdefghi", "abcdefghj", "abcdefghijklmno", "abcdefghijklmnop",
        "abcdefghijklmnoq", "abcdefghijklmnopq", std::string(30, 'n'), std::string(31, 'n'), std::string(30, 'n') + "m",
        std::string(32, 'n'), std::string(33, 'n'), "\xC3\xA9", "a\xC4\xB7", "a\xC3\x84\xC2\xB7", "a\xC3\xA9", "\xC3\xA9" "bcdefgh",
        "abcdefg\xC3\xA9", "\xE4\xB8\xAD"};
    // What the schema is given: names narrowed as the list has them; the last two stay unbound.
    std::vector<std::string> kBound;
    // Stops two short of the end, which leaves the last two names without a binding. Adding to the
    // index rather than subtracting from the unsigned size keeps the bound from wrapping round.
    for (std::size_t i = 0; i + 2 < kNames.size(); ++i) {
        std::string kNarrow;
        // Keeps the low byte of each UTF-16 unit. The name spelled C3 A9 in UTF-8 is the unit 00E9
        // and becomes the single byte E9.
        for (char16_t cUnit : platform::Utf8ToWide(kNames[i])) kNarrow += static_cast<char>(cUnit & 0xFF);
        kBound.push_back(kNarrow);
    }
    // Every ordered pair at the same place of consecutive elements, first alone and then
    // ahead of a second attribute, whose noted name must still line up.
    std::string kDocument = "<R>";
    // The number goes up with each attribute written, so a value found under the wrong name also
    // tells which attribute it came from.
    std::uint32_t uiValue = 1;
    // The 35 names form 1225 ordered pairs, and each pair writes four elements: two with the name
    // alone and two with a second attribute behind it.
    for (const std::string& kFirst : kNames) {
        for (const std::string& kSecond : kNames) {
            for (const std::string& kName : {kFirst, kSecond}) {
                kDocument += "<E " + kName + "=\"" + std::to_string(uiValue++) + "\"/>";
            }
            for (const std::string& kName : {kFirst, kSecond}) {
                // XML does not allow an attribute twice in one element, so "y" is paired with "xy"
                // rather than with itself.
                const std::string kOther = kName == "y" ? "xy" : "y";
                kDocument += "<E " + kName + "=\"" + std::to_string(uiValue) + "\" " + kOther + "=\"" +
                             std::to_string(uiValue + 1) + "\"/>";
                uiValue += 2;
            }
        }
    }
    kDocument += "</R>";
    m_kDir.WriteFile("names.xml", "\xEF\xBB\xBF" + kDocument);
    const BrDocumentFormats::ReadFunction pfnXml = BrDocumentFormats::GetXmlReader();
    BrDocumentReader::SetBrxMode(false);
    std::vector<std::string> akSeen[2];
    for (int i = 0; i < 2; ++i) {
        // The same document first with names taken as the file spells them, then with names
        // widened beforehand.
        BrDocumentFormats::SetXmlReader(i == 0 ? pfnXml : &ReadXmlWidened);
        NameBound kRoot(&kBound, &akSeen[i]);
        { BrDocumentReader kReader((m_kDir / "names.xml").c_str(), &kRoot); }
    }
    ASSERT_EQ(akSeen[0].size(), akSeen[1].size());
    for (std::size_t i = 0; i < akSeen[0].size(); ++i) {
        ASSERT_EQ(akSeen[0][i], akSeen[1][i]) << "line " << i;
    }
}

TEST_F(DocumentReaderTest, SubElementsAreReadIntoTheOwningObject) {
    WriteBrx("config.brx", [](BrArchiveWriter& kWriter) {
        kWriter.BeginElement("Config");
        kWriter.BeginElement("GLOBALBLENDTIME");
        kWriter.WriteFloat("BlendTime", 0.25f);
        kWriter.WriteInt32("other", 3);
        kWriter.WriteText("t");
        kWriter.EndElement("GLOBALBLENDTIME");
        kWriter.BeginElement("ITEM");
        kWriter.BeginElement("Sub");
        kWriter.WriteInt32("q", 1);
        kWriter.EndElement("Sub");
        kWriter.EndElement("ITEM");
        kWriter.EndElement("Config");
    });
    // Starts at a value that is neither the default 0 nor the document's 0.25, so the final check
    // can pass only if the attribute was stored.
    float fBlend = -1.0f;
    m_kRoot.m_fnDeclare = [&](Recorder&, BrSchemaNode& kSchema) {
        // GetChildSchema marks a tag as part of this object instead of a child object. The binding
        // says "blendTime" and the document "BlendTime"; letter case does not matter.
        kSchema.GetChildSchema("GLOBALBLENDTIME")->BindFloat("blendTime", fBlend, 0.0f);
        // Declared but absent from the document, and so without any call in the log.
        kSchema.GetChildSchema("Skinning");
        kSchema.RegisterChild("ITEM", &MakeItem);
    };
    // ITEM takes its Sub element in the same way, but binds nothing in it. The attribute q
    // therefore arrives as ITEM.SetAttribute.
    m_kRoot.m_fnChildDeclare = [](Recorder&, BrSchemaNode& kSchema) { kSchema.GetChildSchema("Sub"); };
    Read(m_kDir / "config.brx", m_kRoot);
    EXPECT_EQ(fBlend, 0.25f);
    // A sub-element reports its text and its end to the owner under its own tag, but causes no
    // DeclareSchema and no OnLoaded, because no object is made for it.
    EXPECT_EQ(m_kLog, (Log{"R.DeclareSchema()", "R.SetAttribute(other=3)", "R.SetText(GLOBALBLENDTIME,t)",
                           "R.OnElementEnd(GLOBALBLENDTIME)", "R.creator(ITEM)", "ITEM.DeclareSchema()",
                           "ITEM.SetAttribute(q=1)", "ITEM.OnElementEnd(Sub)", "ITEM.OnElementEnd(ITEM)",
                           "ITEM.OnLoaded(R)", "R.OnElementEnd(Config)", "R.OnLoaded(R)"}));
}

// Elements of one tag usually declare alike, and the reader keeps their maps from one to the
// next; each must still end up bound exactly as its own declaration says.
TEST_F(DocumentReaderTest, ElementsOfOneTagAreBoundAsTheirOwnDeclarationsSayWhateverCameBefore) {
    // One more than the last numbered case below, so the final item runs into the default branch
    // and declares nothing.
    constexpr int kItems = 9;
    WriteBrx("items.brx", [](BrArchiveWriter& kWriter) {
        kWriter.BeginElement("R");
        for (int i = 0; i < kItems; ++i) {
            kWriter.BeginElement("ITEM");
            kWriter.WriteInt32("a", 1);
            kWriter.WriteInt32("b", 2);
            kWriter.WriteInt32("c", 3);
            kWriter.BeginElement("Sub");
            kWriter.WriteInt32("q", 1);
            kWriter.EndElement("Sub");
            kWriter.EndElement("ITEM");
        }
        kWriter.EndElement("R");
    });
    m_kRoot.m_fnDeclare = [](Recorder&, BrSchemaNode& kSchema) { kSchema.RegisterChild("ITEM", &MakeItem); };
    // Counts declarations. Items are declared in document order, so the case number is the item's
    // position in the file and in akExpected.
    int iDeclared = 0;
    m_kRoot.m_fnChildDeclare = [&](Recorder& kSelf, BrSchemaNode& kSchema) {
        switch (iDeclared++) {
            case 0:  // then repeated as it is
            case 1:
                kSchema.BindInt("a", kSelf.m_iValue, 7);
                kSchema.BindInt("b", kSelf.m_iOther, 7);
                kSchema.GetChildSchema("Sub")->BindBool("q", kSelf.m_bFlag, false);
                break;
            case 2:  // the sub-element asked for twice, then repeated
            case 3:
                kSchema.BindInt("a", kSelf.m_iValue, 7);
                kSchema.BindInt("b", kSelf.m_iOther, 7);
                kSchema.GetChildSchema("Sub");
                kSchema.GetChildSchema("SUB")->BindBool("q", kSelf.m_bFlag, false);
                break;
            case 4:  // less: b and q unbound
                kSchema.BindInt("a", kSelf.m_iValue, 7);
                kSchema.GetChildSchema("Sub");
                break;
            case 5:  // another order and spelling, no sub-element
                kSchema.BindInt("B", kSelf.m_iOther, 7);
                kSchema.BindInt("a", kSelf.m_iValue, 7);
                break;
            case 6:  // a name bound twice: the first binding wins, then repeated
            case 7:
                // The first binding receives the attribute's 1. The second gets no value, but its
                // default is still stored, which is why iOther is expected to be 9.
                kSchema.BindInt("a", kSelf.m_iValue, 7);
                kSchema.BindInt("a", kSelf.m_iOther, 9);
                break;
            default:  // nothing
                break;
        }
    };
    Read(m_kDir / "items.brx", m_kRoot);

    // A member no declaration touched is expected to be -1, the value it holds in a fresh
    // Recorder. That keeps it apart from the defaults 7 and 9, which show that a binding was made.
    struct Expected {
        std::int32_t iValue;
        std::int32_t iOther;
        bool bFlag;
        std::vector<std::string> kCalls;  // between DeclareSchema and OnElementEnd(ITEM)
    };
    // With a, b and q bound, just c is left to arrive as a call; the sub-element adds its end.
    const std::vector<std::string> kBound = {"SetAttribute(c=3)", "OnElementEnd(Sub)"};
    // Where Sub is not declared, the element goes to CreateChild instead. No child comes back, so
    // its attribute q does not appear in the log either.
    const Expected akExpected[kItems] = {
        {1, 2, true, kBound},
        {1, 2, true, kBound},
        {1, 2, true, kBound},
        {1, 2, true, kBound},
        {1, -1, false, {"SetAttribute(b=2)", "SetAttribute(c=3)", "SetAttribute(q=1)", "OnElementEnd(Sub)"}},
        {1, 2, false, {"SetAttribute(c=3)", "CreateChild(Sub)"}},
        {1, 9, false, {"SetAttribute(b=2)", "SetAttribute(c=3)", "CreateChild(Sub)"}},
        {1, 9, false, {"SetAttribute(b=2)", "SetAttribute(c=3)", "CreateChild(Sub)"}},
        {-1, -1, false, {"SetAttribute(a=1)", "SetAttribute(b=2)", "SetAttribute(c=3)", "CreateChild(Sub)"}},
    };
    Log kExpectedLog = {"R.DeclareSchema()"};
    // The loop below indexes the children, so their number has to be right first.
    ASSERT_EQ(m_kRoot.m_kChildren.size(), std::size_t(kItems));
    for (int i = 0; i < kItems; ++i) {
        SCOPED_TRACE(i);
        const Recorder& kItem = *m_kRoot.m_kChildren[i];
        EXPECT_EQ(kItem.m_iValue, akExpected[i].iValue);
        EXPECT_EQ(kItem.m_iOther, akExpected[i].iOther);
        EXPECT_EQ(kItem.m_bFlag, akExpected[i].bFlag);
        // These two lines and the two after the item's own calls are the same for each item,
        // whatever it declared.
        kExpectedLog.push_back("R.creator(ITEM)");
        kExpectedLog.push_back("ITEM.DeclareSchema()");
        for (const std::string& kCall : akExpected[i].kCalls) kExpectedLog.push_back("ITEM." + kCall);
        kExpectedLog.push_back("ITEM.OnElementEnd(ITEM)");
        kExpectedLog.push_back("ITEM.OnLoaded(R)");
    }
    kExpectedLog.push_back("R.OnElementEnd(R)");
    kExpectedLog.push_back("R.OnLoaded(R)");
    EXPECT_EQ(m_kLog, kExpectedLog);
}

TEST_F(DocumentReaderTest, ARepeatedDeclarationIsJudgedByItsNamesTextsWhereverTheyAreKept) {
    // Each element's declaration binds these names in this order: repeated, reordered, in other
    // letter case, cut, longer. Literals cannot change, and the same address names an entry
    // again; names kept in a writable buffer (one per place, so the same address every time)
    // must be judged by the text they hold now.
    const std::vector<std::vector<std::string>> kDeclarations = {
        {"a", "bb", "ccc"}, {"a", "bb", "ccc"}, {"bb", "a", "ccc"}, {"bb", "a", "ccc"}, {"A", "bb", "CCC"},
        {"a", "b", "ccc"},  {"a", "bbb", "cc"}, {"a", "bb", "ccc"}, {"a", "bb", "ccc"}, {"ccc", "bb"},
        {"ccc", "bb", "a"}, {"a", "bb", "ccc"},
    };
    const int iItems = static_cast<int>(kDeclarations.size());
    WriteBrx("names.brx", [&](BrArchiveWriter& kWriter) {
        kWriter.BeginElement("R");
        for (int i = 0; i < iItems; ++i) {
            kWriter.BeginElement("ITEM");
            kWriter.WriteInt32("a", 1);
            kWriter.WriteInt32("bb", 2);
            kWriter.WriteInt32("ccc", 3);
            kWriter.WriteInt32("b", 4);
            kWriter.EndElement("ITEM");
        }
        kWriter.EndElement("R");
    });
    // Swaps a name for the literal of the same text, which gives a repeated name the same address
    // each time. It returns null for a text outside its list, so a name added to kDeclarations
    // must be added here too.
    auto Literal = [](const std::string& kName) -> const char* {
        for (const char* pcName : {"a", "A", "b", "bb", "bbb", "cc", "ccc", "CCC"}) {
            if (kName == pcName) return pcName;
        }
        return nullptr;
    };
    // One buffer per place in the declaration, three at most, each for names of up to 7
    // characters. A later declaration overwrites the text while the address stays the same, so a
    // check by address alone would take "b" for "bb".
    static char s_aacBuffers[3][8];
    Log kLogs[2];
    std::vector<std::vector<std::int32_t>> kValues[2];
    for (int iWay = 0; iWay < 2; ++iWay) {
        Recorder kRoot("R", &kLogs[iWay]);
        kRoot.m_fnDeclare = [](Recorder&, BrSchemaNode& kSchema) { kSchema.RegisterChild("ITEM", &MakeItem); };
        int iDeclared = 0;
        kRoot.m_fnChildDeclare = [&](Recorder& kSelf, BrSchemaNode& kSchema) {
            // The remainder keeps the index inside the table even if more declarations come than
            // there are items.
            const std::vector<std::string>& kNames = kDeclarations[static_cast<std::size_t>(iDeclared++ % iItems)];
            // Members go by place, not by name. The third declaration binds "bb", "a", "ccc" in
            // that order, so its members end up as 2, 1, 3.
            std::int32_t* apiMembers[3] = {&kSelf.m_iValue, &kSelf.m_iOther, &kSelf.m_iThird};
            for (std::size_t i = 0; i < kNames.size(); ++i) {
                const char* pcName = Literal(kNames[i]);
                if (iWay == 1) {
                    std::snprintf(s_aacBuffers[i], sizeof(s_aacBuffers[i]), "%s", kNames[i].c_str());
                    pcName = s_aacBuffers[i];
                }
                // A name the document does not carry leaves this default standing: the declaration
                // "a", "bbb", "cc" ends as 1, 7, 7.
                kSchema.BindInt(pcName, *apiMembers[i], 7);
            }
        };
        Read(m_kDir / "names.brx", kRoot);
        ASSERT_EQ(kRoot.m_kChildren.size(), std::size_t(iItems));
        for (const auto& pkItem : kRoot.m_kChildren) {
            kValues[iWay].push_back({pkItem->m_iValue, pkItem->m_iOther, pkItem->m_iThird});
        }
    }
    // Literals and rewritten buffers must lead to the same calls and values. The fixed
    // expectations below make sure that the two ways are not simply wrong together.
    EXPECT_EQ(kLogs[0], kLogs[1]);
    EXPECT_EQ(kValues[0], kValues[1]);
    // The first declaration as a fresh node reads it.
    EXPECT_EQ(kValues[0][0], (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(kValues[0][2], (std::vector<std::int32_t>{2, 1, 3}));
    EXPECT_EQ(kValues[0][6], (std::vector<std::int32_t>{1, 7, 7}));
}

// The other kind of creator, registered with RegisterChildWithAttributes. It leaves the list alone
// and logs under a name of its own, which tells the two routes apart.
BrSerialisable* MakeItemWithAttributes(BrSerialisable* pkParent, const char* pcTag, BrAttributeList&) {
    Recorder* pkParentRecorder = static_cast<Recorder*>(pkParent);
    pkParentRecorder->Add(std::string("creatorWithAttributes(") + pcTag + ")");
    return pkParentRecorder->MakeChild(pcTag);
}

TEST_F(DocumentReaderTest, ChildElementsGoWhereTheirParentsOwnDeclarationSendsTheirTag) {
    // Elements of one tag whose declarations send the same child tag elsewhere each time;
    // each element has that child twice.
    enum Route { Creator, Nowhere, CreatorWithAttributes, SubElement };
    // Some routes stand twice in a row and others change from one item to the next, so both a
    // repeated and a changed declaration come up.
    const Route aeRoutes[] = {Creator, Creator, Nowhere, CreatorWithAttributes, SubElement, SubElement, Creator, Nowhere};
    constexpr int kItems = sizeof(aeRoutes) / sizeof(aeRoutes[0]);
    // The document and the route table share kItems. Each declaration takes the next entry of
    // aeRoutes, so more items than entries would read past its end.
    WriteBrx("routes.brx", [](BrArchiveWriter& kWriter) {
        kWriter.BeginElement("R");
        for (int i = 0; i < kItems; ++i) {
            kWriter.BeginElement("ITEM");
            kWriter.BeginElement("Part");
            kWriter.EndElement("Part");
            kWriter.BeginElement("Part");
            kWriter.EndElement("Part");
            kWriter.EndElement("ITEM");
        }
        kWriter.EndElement("R");
    });
    m_kRoot.m_fnDeclare = [](Recorder&, BrSchemaNode& kSchema) { kSchema.RegisterChild("ITEM", &MakeItem); };
    int iDeclared = 0;
    m_kRoot.m_fnChildDeclare = [&](Recorder&, BrSchemaNode& kSchema) {
        switch (aeRoutes[iDeclared++]) {
            case Creator: kSchema.RegisterChild("Part", &MakeItem); break;
            case Nowhere: break;
            // The tag is declared as "PART" here and "part" below, while the document says "Part";
            // the match must not depend on letter case.
            case CreatorWithAttributes: kSchema.RegisterChildWithAttributes("PART", &MakeItemWithAttributes); break;
            case SubElement: kSchema.GetChildSchema("part"); break;
        }
    };
    Read(m_kDir / "routes.brx", m_kRoot);

    Log kExpectedLog = {"R.DeclareSchema()"};
    // Builds the expected log from the same route table, two Part elements per item.
    for (const Route eRoute : aeRoutes) {
        kExpectedLog.push_back("R.creator(ITEM)");
        kExpectedLog.push_back("ITEM.DeclareSchema()");
        for (int iPart = 0; iPart < 2; ++iPart) {
            switch (eRoute) {
                case Creator:
                case CreatorWithAttributes:
                    kExpectedLog.push_back(eRoute == Creator ? "ITEM.creator(Part)" : "ITEM.creatorWithAttributes(Part)");
                    kExpectedLog.push_back("Part.DeclareSchema()");
                    kExpectedLog.push_back("Part.OnElementEnd(Part)");
                    kExpectedLog.push_back("Part.OnLoaded(ITEM)");
                    break;
                // An undeclared tag is offered to CreateChild, which returns nothing here, so the
                // element leaves no further call behind.
                case Nowhere: kExpectedLog.push_back("ITEM.CreateChild(Part)"); break;
                case SubElement: kExpectedLog.push_back("ITEM.OnElementEnd(Part)"); break;
            }
        }
        kExpectedLog.push_back("ITEM.OnElementEnd(ITEM)");
        kExpectedLog.push_back("ITEM.OnLoaded(R)");
    }
    kExpectedLog.push_back("R.OnElementEnd(R)");
    kExpectedLog.push_back("R.OnLoaded(R)");
    EXPECT_EQ(m_kLog, kExpectedLog);
}

TEST_F(DocumentReaderTest, EachChildTagGoesWhereItsOwnNameSendsItWhateverTagCameBeforeIt) {
    // Tags around the word sizes and the 32-byte tags the reader notes, some differing from
    // others only in their last, middle or first letter; every other one has a creator, the
    // rest are sub-elements; "ABCD" is "abcd" in other case and "zz" is not declared.
    const std::vector<std::string> kDeclared = {
        "a", "b", "ab", "ac", "abc", "abd", "xbc", "abcd", "abce", "abcdefg", "abcdefh", "abcdefgh", "abcdefgi",
        "abcxefgh", "abcdefghi", "abcdefghj", "abcdefghijklmnop", "abcdefghijklmnoq", std::string(30, 'n') + "a",
        std::string(30, 'n') + "b", std::string(31, 'n') + "a", std::string(31, 'n') + "b", std::string(32, 'n')};
    std::vector<std::string> kTags = kDeclared;
    kTags.push_back("ABCD");
    kTags.push_back("zz");
    // Even places get a creator and odd ones become sub-elements, so neighbouring tags that look
    // alike, such as "abcd" and "abce", take different routes. Mixing them up changes the log.
    m_kRoot.m_fnDeclare = [&](Recorder&, BrSchemaNode& kSchema) {
        for (std::size_t i = 0; i < kDeclared.size(); ++i) {
            if (i % 2 == 0) {
                kSchema.RegisterChild(kDeclared[i].c_str(), &MakeItem);
            } else {
                kSchema.GetChildSchema(kDeclared[i].c_str());
            }
        }
    };
    // Every ordered pair of consecutive elements.
    std::string kDocument = "<R>";
    Log kExpectedLog = {"R.DeclareSchema()"};
    // The 23 declared tags and the two extra ones make 25 * 25 = 625 pairs, or 1250 elements.
    for (const std::string& kFirst : kTags) {
        for (const std::string& kSecond : kTags) {
            for (const std::string& kTag : {kFirst, kSecond}) {
                kDocument += "<" + kTag + "/>";
                std::size_t uiRoute = 0;
                // A plain search through the declarations serves as the reference for where the
                // tag belongs. "ABCD" stops at "abcd", place 7, which is odd, so
                // "R.OnElementEnd(ABCD)" is expected, with the tag as the document spells it.
                while (uiRoute < kDeclared.size() && !BrString::EqualsIgnoreCase(kDeclared[uiRoute].c_str(), kTag.c_str())) {
                    ++uiRoute;
                }
                if (uiRoute == kDeclared.size()) {
                    kExpectedLog.push_back("R.CreateChild(" + kTag + ")");
                } else if (uiRoute % 2 == 0) {
                    kExpectedLog.push_back("R.creator(" + kTag + ")");
                    kExpectedLog.push_back(kTag + ".DeclareSchema()");
                    kExpectedLog.push_back(kTag + ".OnElementEnd(" + kTag + ")");
                    kExpectedLog.push_back(kTag + ".OnLoaded(R)");
                } else {
                    kExpectedLog.push_back("R.OnElementEnd(" + kTag + ")");
                }
            }
        }
    }
    kDocument += "</R>";
    kExpectedLog.push_back("R.OnElementEnd(R)");
    kExpectedLog.push_back("R.OnLoaded(R)");
    m_kDir.WriteFile("tags.xml", kDocument);
    BrDocumentReader::SetBrxMode(false);
    Read(m_kDir / "tags.xml", m_kRoot);
    EXPECT_EQ(m_kLog, kExpectedLog);
}

TEST_F(DocumentReaderTest, AnElementWithoutObjectIsPassedOverWithEverythingInside) {
    WriteBrx("skip.brx", [](BrArchiveWriter& kWriter) {
        kWriter.BeginElement("Top");
        kWriter.BeginElement("Unknown");
        // Nothing inside Unknown may reach an object: neither this attribute nor the text, nor the
        // ITEM, although the root has a creator for that tag. The second ITEM, outside of it, must
        // still be made, which shows that the skipping ends at the right place.
        kWriter.WriteInt32("a", 1);
        kWriter.WriteText("dropped");
        kWriter.BeginElement("ITEM");
        kWriter.EndElement("ITEM");
        kWriter.EndElement("Unknown");
        kWriter.WriteText("kept");
        kWriter.BeginElement("ITEM");
        kWriter.EndElement("ITEM");
        kWriter.EndElement("Top");
    });
    m_kRoot.m_fnDeclare = [](Recorder&, BrSchemaNode& kSchema) { kSchema.RegisterChild("ITEM", &MakeItem); };
    Read(m_kDir / "skip.brx", m_kRoot);
    EXPECT_EQ(m_kLog, (Log{"R.DeclareSchema()", "R.CreateChild(Unknown)", "R.SetText(Top,kept)", "R.creator(ITEM)",
                           "ITEM.DeclareSchema()", "ITEM.OnElementEnd(ITEM)", "ITEM.OnLoaded(R)", "R.OnElementEnd(Top)",
                           "R.OnLoaded(R)"}));
}

TEST_F(DocumentReaderTest, MissingAndMalformedDocumentsReadAsTheDummyElement) {
    // The length is given because the bytes contain zeros, and a string built from the bare
    // literal would end at the first of them.
    m_kDir.WriteFile("broken.brx", std::string("\x01\x00\x00\x00\x09\x00\x00\x00", 8));
    // The fallback looks to the object like an empty document whose top element is called Dummy:
    // it declares its schema and ends as usual, so OnLoaded still runs.
    const Log kDummy{"R.DeclareSchema()", "R.OnElementEnd(Dummy)", "R.OnLoaded(R)"};
    // An absent file, one with unusable content, and a path of 304 characters, longer than a
    // binary path may be.
    for (const std::string& kPath : {m_kDir / "absent.xml", m_kDir / "broken.brx", std::string(300, 'a') + ".xml"}) {
        m_kLog.clear();
        Read(kPath, m_kRoot);
        EXPECT_EQ(m_kLog, kDummy) << kPath;
    }
    // The text formats fall back to it too when this program has no reader for them.
    BrDocumentFormats::SetXmlReader(nullptr);
    BrDocumentFormats::SetCsvReader(nullptr);
    BrDocumentReader::SetBrxMode(false);
    for (const std::string& kPath : {m_kDir / "a.xml", m_kDir / "b.csv"}) {
        // The last five characters are the file name, "a.xml" or "b.csv". The files do exist, so
        // the fallback has to come from the lack of a reader and not from a failed open.
        m_kDir.WriteFile(kPath.substr(kPath.size() - 5), "<a/>");
        m_kLog.clear();
        Read(kPath, m_kRoot);
        EXPECT_EQ(m_kLog, kDummy) << kPath;
    }
}

TEST_F(DocumentReaderTest, TheFormatFollowsTheExtensionAndTheBinaryDocumentMode) {
    BrDocumentFormats::SetXmlReader(&ScriptedXml);
    BrDocumentFormats::SetCsvReader(&ScriptedCsv);
    // Both scripted readers play this script, so an XML read also ends in CSVTable. Which of them
    // ran is told by g_kFormatCalls alone.
    m_kScript = {{Event::Start, "CSVTable", {}, {}}, {Event::End, {}, {}, {}}};
    WriteBrx("Data.brx", [](BrArchiveWriter& kWriter) {
        kWriter.BeginElement("FromBrx");
        kWriter.EndElement("FromBrx");
    });
    WriteBrx("thing.dat", [](BrArchiveWriter& kWriter) {
        kWriter.BeginElement("FromDat");
        kWriter.EndElement("FromDat");
    });
    // In binary mode an .xml path leads to the .brx twin, found here despite the capital letters,
    // while other names such as thing.dat are read as binary just as they are. A .csv path goes to
    // the CSV reader in both modes, and .xml to the XML reader once the mode is off.
    const struct {
        bool bBrxMode;
        std::string kPath;
        std::string kTopElement;
    } akCases[] = {
        {true, "DATA.XML", "FromBrx"},   {true, "thing.dat", "FromDat"},   {true, "Data.brx", "FromBrx"},
        {true, "table.CSV", "CSVTable"}, {false, "table.csv", "CSVTable"}, {false, "Data.xml", "CSVTable"},
    };
    for (const auto& kCase : akCases) {
        BrDocumentReader::SetBrxMode(kCase.bBrxMode);
        m_kLog.clear();
        Read(m_kDir / kCase.kPath, m_kRoot);
        // Declaration, end and OnLoaded: the documents have no attributes, text or children, so
        // the middle line alone names the source.
        ASSERT_EQ(m_kLog.size(), 3u);
        EXPECT_EQ(m_kLog[1], "R.OnElementEnd(" + kCase.kTopElement + ")") << kCase.kPath;
    }
    // The three binary cases must be missing from this list, and the paths must arrive with their
    // letter case untouched.
    EXPECT_EQ(g_kFormatCalls,
              (std::vector<std::string>{"csv " + (m_kDir / "table.CSV"), "csv " + (m_kDir / "table.csv"),
                                        "xml " + (m_kDir / "Data.xml")}));
}

TEST_F(DocumentReaderTest, BinaryDocumentsAreFoundInTheOpenPackFirstThenOnDisk) {
    // The test uses relative paths and so moves into the temporary directory; the old one is
    // restored at the end for the tests that follow.
    const std::filesystem::path kPrevious = std::filesystem::current_path();
    std::filesystem::current_path(m_kDir.Path());
    platform::CreateDirectory("Docs");
    WriteBrx("Docs/packed.brx", [](BrArchiveWriter& kWriter) {
        kWriter.BeginElement("FromPack");
        kWriter.EndElement("FromPack");
    });
    {
        // The writing archive gets a scope of its own, so it is closed and gone before the same
        // pack is opened for reading below.
        BrPackArchive kWriter;
        ASSERT_TRUE(kWriter.OpenArchive("data.pak", true));
        kWriter.AddFile("Docs/packed.brx");
        kWriter.CloseArchive();
    }
    // With the loose file removed, the pack is the one place left that can supply FromPack.
    std::filesystem::remove(m_kDir.Path() / "Docs/packed.brx");
    platform::ForgetCachedListings();
    WriteBrx("Docs/loose.brx", [](BrArchiveWriter& kWriter) {
        kWriter.BeginElement("FromDisk");
        kWriter.EndElement("FromDisk");
    });
    ASSERT_NE(BrPackArchive::OpenGlobal("data.pak"), nullptr);
    // The pack entry was added as "Docs/packed.brx". A leading ".\", backslashes, other letter
    // case and the .xml ending must all still lead to it.
    Read(".\\docs\\PACKED.xml", m_kRoot);
    // This document was written after the pack was closed and is not in it, so the lookup has to
    // go on to the disk while the pack is open.
    Read("Docs/loose.xml", m_kRoot);
    BrPackArchive::CloseGlobal();
    std::filesystem::current_path(kPrevious);
    EXPECT_EQ(m_kLog, (Log{"R.DeclareSchema()", "R.OnElementEnd(FromPack)", "R.OnLoaded(R)", "R.DeclareSchema()",
                           "R.OnElementEnd(FromDisk)", "R.OnLoaded(R)"}));
}

// A global, so that the hook can be a lambda without captures.
int g_iHookCalls = 0;

TEST_F(DocumentReaderTest, EveryReadCallsTheLoadHookAndClearsTheStopFlag) {
    WriteBrx("two.brx", [](BrArchiveWriter& kWriter) {
        kWriter.BeginElement("A");
        kWriter.WriteInt32("n", 1);
        kWriter.EndElement("A");
    });
    g_iHookCalls = 0;
    BrDocumentReader::SetLoadHook([] { ++g_iHookCalls; });
    // Set as if an earlier read had been stopped. If the flag were left standing, the first read
    // would end before its attribute arrived.
    BrDocumentStopFlag = true;
    Read(m_kDir / "two.brx", m_kRoot);
    Read(m_kDir / "missing.brx", m_kRoot);
    // The second document does not exist, yet its read counts as well.
    EXPECT_EQ(g_iHookCalls, 2);
    // Four calls from the first document, namely declaration, attribute, end and OnLoaded, and
    // three from the fallback for the missing one.
    EXPECT_EQ(m_kLog.size(), 7u);
}

TEST_F(DocumentReaderTest, AStopRequestEndsTheReadAndOpenElementsAreReleasedWithoutCalls) {
    WriteBrx("stop.brx", [](BrArchiveWriter& kWriter) {
        kWriter.BeginElement("Savegame");
        kWriter.BeginElement("Header");
        kWriter.WriteBool("stop", true);
        kWriter.BeginElement("Inner");
        kWriter.EndElement("Inner");
        kWriter.EndElement("Header");
        kWriter.BeginElement("World");
        kWriter.EndElement("World");
        kWriter.EndElement("Savegame");
    });
    m_kRoot.m_bCreateChildren = true;
    m_kRoot.m_fnChildDeclare = [](Recorder&, BrSchemaNode& kSchema) {
        // The stop is raised while Header's attributes are being handed out, at a moment when
        // Savegame and Header are both open.
        kSchema.BindCallback("stop", [](BrSerialisable*, const char*, BrVariant&) { BrDocumentStopFlag = true; });
    };
    // Read checks that every schema node of the open elements went back.
    Read(m_kDir / "stop.brx", m_kRoot);
    // Inner and World are not reached, and the two open elements get neither OnElementEnd nor
    // OnLoaded. An object must not count on those calls after a stop.
    EXPECT_EQ(m_kLog, (Log{"R.DeclareSchema()", "R.CreateChild(Header)", "Header.DeclareSchema()"}));
}

// Binary paths hold 255 characters: a path of that length reads its twin, a longer one reads as
// the dummy document even though its twin is there.
TEST_F(DocumentReaderTest, BinaryPathsOfUpTo255CharactersAreReadAndLongerOnesReadAsTheDummy) {
    // The length of the folder with its separator, measured by joining a one-letter name and
    // taking that letter off again.
    const std::size_t uiFolderLength = (m_kDir / "x").size() - 1;
    for (const std::size_t uiLength : {std::size_t{255}, std::size_t{256}}) {
        SCOPED_TRACE(uiLength);
        // Folder, stem and the four characters of the extension add up to uiLength. The .brx twin
        // is just as long, as both extensions have four characters. The fill letter depends on the
        // length, "v" for 255 and "w" for 256, so the two files have different names.
        const std::string kStem(uiLength - uiFolderLength - 4, static_cast<char>('a' + uiLength % 26));
        WriteBrx(kStem + ".brx", [](BrArchiveWriter& kWriter) {
            kWriter.BeginElement("FromBrx");
            kWriter.EndElement("FromBrx");
        });
        const std::string kPath = m_kDir / (kStem + ".xml");
        // Confirms that the path has the length under test before anything is concluded from the
        // result.
        ASSERT_EQ(kPath.size(), uiLength);
        m_kLog.clear();
        Read(kPath, m_kRoot);
        ASSERT_EQ(m_kLog.size(), 3u);
        EXPECT_EQ(m_kLog[1], uiLength <= 255 ? "R.OnElementEnd(FromBrx)" : "R.OnElementEnd(Dummy)");
    }
}

// A path shorter than an extension has none, and nothing before it is looked at.
TEST_F(DocumentReaderTest, APathShorterThanAnExtensionIsReadAsItIs) {
    // Lengths 0 to 3, all below the four characters of ".xml".
    for (const char* pcShort : {"", "a", "ab", "abc"}) {
        SCOPED_TRACE(pcShort);
        // On the heap at its exact size, so that a look before its start is caught.
        const std::size_t uiBytes = std::strlen(pcShort) + 1;
        const auto pcPath = std::make_unique<char[]>(uiBytes);
        std::memcpy(pcPath.get(), pcShort, uiBytes);
        m_kLog.clear();
        { BrDocumentReader kReader(pcPath.get(), &m_kRoot); }
        ASSERT_EQ(m_kLog.size(), 3u);
        EXPECT_EQ(m_kLog[1], "R.OnElementEnd(Dummy)");
    }
}

TEST_F(DocumentReaderTest, OverlongElementNamesArePassedOver) {
    BrDocumentReader::SetBrxMode(false);
    BrDocumentFormats::SetXmlReader(&ScriptedXml);
    // Its attribute and text must be dropped and its end event still matched to it. If the end
    // were taken for Top's, "Kept" would no longer arrive as a child of the root.
    const std::string kLong(128, 'E');
    m_kScript = {{Event::Start, "Top", {}, {}},  {Event::Start, kLong, {{"a", u"1"}}, {}},
                 {Event::Text, {}, {}, u"lost"}, {Event::End, {}, {}, {}},
                 {Event::Start, "Kept", {}, {}}, {Event::End, {}, {}, {}},
                 {Event::End, {}, {}, {}}};
    m_kRoot.m_bCreateChildren = true;
    Read(m_kDir / "long.xml", m_kRoot);
    EXPECT_EQ(m_kLog, (Log{"R.DeclareSchema()", "R.CreateChild(Kept)", "Kept.DeclareSchema()",
                           "Kept.OnElementEnd(Kept)", "Kept.OnLoaded(R)", "R.OnElementEnd(Top)", "R.OnLoaded(R)"}));
}

TEST_F(DocumentReaderTest, AnUnbalancedEventStreamNeitherCrashesNorLeaks) {
    BrDocumentReader::SetBrxMode(false);
    BrDocumentFormats::SetXmlReader(&ScriptedXml);
    // The script starts with an end that no start precedes, has a second surplus end after A, and
    // leaves B and C open. The block count in Read shows whether the unclosed elements were
    // released.
    m_kScript = {{Event::End, {}, {}, {}},   {Event::Start, "A", {}, {}}, {Event::Text, {}, {}, u"t"},
                 {Event::End, {}, {}, {}},   {Event::End, {}, {}, {}},    {Event::Start, "B", {}, {}},
                 {Event::Start, "C", {}, {}}};
    m_kRoot.m_bCreateChildren = true;
    Read(m_kDir / "odd.xml", m_kRoot);
    // The stray end reaches the root with an empty tag, ahead of its DeclareSchema call, so
    // OnElementEnd must cope with an object that has not declared itself yet.
    EXPECT_EQ(m_kLog.front(), "R.OnElementEnd()");
}

}  // namespace
