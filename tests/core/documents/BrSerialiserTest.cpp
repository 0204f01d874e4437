/*
 * Saves small object trees through BrSerialiser and, in several tests, loads them back through
 * BrDocumentReader. The test objects write attributes and children in SaveElement and take them
 * back through DeclareSchema, or through SetAttribute and CreateChild. Some tests swap in a fake
 * writer that logs its calls to a global list and compare that list; others write real files in
 * the fixture's directory and compare bytes or reloaded members. The log, the open flag, the XML
 * writer factory and the reader's binary mode are state outside the objects, so a test sets what
 * it depends on before it saves or loads.
 */
#include "core/documents/BrObjectLinks.h"
#include "core/documents/BrSerialiser.h"
#include "core/text/BrWString.h"
#include "tests/core/documents/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using document_test::DocumentTest;

// Kept outside the writers because a writer deletes itself in Close, while the tests read the log
// after that.
std::vector<std::string> g_kWriterCalls;
// The answer RecordingWriter gives from IsOpen; false plays a writer whose output could not be
// opened.
bool g_bWriterOpen = true;

// Logs every writer call; made with global new, destroyed by its Close.
class RecordingWriter final : public BrArchiveWriter {
public:
    // Has the factory signature, so its address can be handed to SetXmlWriterFactory or to a
    // single save.
    static BrArchiveWriter* Create(const char* pcPath) {
        g_kWriterCalls.push_back(std::string("Create ") + pcPath);
        return new RecordingWriter;
    }
    bool IsOpen() const override { return g_bWriterOpen; }
    // Logs first, then deletes itself; the result is a constant because no member may be touched
    // after the delete. The caller's pointer is dead once this returns.
    bool Close() override {
        g_kWriterCalls.push_back("Close");
        delete this;
        return true;
    }
    void BeginDocument() override { g_kWriterCalls.push_back("BeginDocument"); }
    void BeginElement(const char* pcName) override { g_kWriterCalls.push_back(std::string("<") + pcName); }
    void EndElement(const char* pcName) override { g_kWriterCalls.push_back(std::string("/") + pcName); }
    void WriteBool(const char* pcName, bool bValue) override { Attribute(pcName, bValue ? "true" : "false"); }
    // The # keeps an identity apart from a plain number in the log: identity 1 under the name id
    // becomes "id=#1".
    void WritePointer(const char* pcName, std::uint32_t uiIdentity) override {
        Attribute(pcName, "#" + std::to_string(uiIdentity));
    }
    void WriteUInt64(const char* pcName, std::uint64_t ullValue) override {
        Attribute(pcName, std::to_string(ullValue));
    }
    void WriteInt64(const char* pcName, std::int64_t llValue) override { Attribute(pcName, std::to_string(llValue)); }
    void WriteUInt32(const char* pcName, std::uint32_t uiValue) override { Attribute(pcName, std::to_string(uiValue)); }
    void WriteInt32(const char* pcName, std::int32_t iValue) override { Attribute(pcName, std::to_string(iValue)); }
    void WriteUInt16(const char* pcName, std::uint16_t usValue) override { Attribute(pcName, std::to_string(usValue)); }
    void WriteInt16(const char* pcName, std::int16_t sValue) override { Attribute(pcName, std::to_string(sValue)); }
    void WriteUInt8(const char* pcName, std::uint8_t ucValue) override { Attribute(pcName, std::to_string(ucValue)); }
    void WriteInt8(const char* pcName, std::int8_t cValue) override { Attribute(pcName, std::to_string(cValue)); }
    // std::to_string prints six decimals, so 0.1 is logged as "0.100000"; a loss of precision
    // below that does not show in the log.
    void WriteDouble(const char* pcName, double dValue) override { Attribute(pcName, std::to_string(dValue)); }
    void WriteFloat(const char* pcName, float fValue) override { Attribute(pcName, std::to_string(fValue)); }
    void WriteString(const char* pcName, const char* pcText) override { Attribute(pcName, pcText); }
    void WriteWString(const char* pcName, const char16_t* pcText) override {
        Attribute(pcName, platform::WideToNarrow(pcText));
    }
    // Element text has no attribute name, so it is logged as the word text, a space and the
    // content instead of name=value.
    void WriteWText(const char16_t* pcText) override {
        g_kWriterCalls.push_back("text " + platform::WideToNarrow(pcText));
    }
    void WriteText(const char* pcText) override { g_kWriterCalls.push_back(std::string("text ") + pcText); }

private:
    // Private, so that a RecordingWriter cannot live on the stack or be deleted through its own
    // type; either would clash with the delete in Close.
    ~RecordingWriter() = default;
    void Attribute(const char* pcName, const std::string& kValue) {
        g_kWriterCalls.push_back(std::string(pcName) + "=" + kValue);
    }
};

// A factory that fails to produce a writer, for the test of refused saves.
BrArchiveWriter* NoWriter(const char*) { return nullptr; }

// Overrides nothing, so a save runs the base class's own SaveElement.
struct Silent : BrSerialisable {};

// A patient with a bed section and two child records; reads back what it saves.
struct Patient : BrSerialisable {
    std::uint64_t ullBig = 0;
    // SaveElement writes the constant 0.1 and not this member, so a value other than 0 here can
    // only have come from a load.
    float fTenth = 0;
    double dTenth = 0;
    bool bAdmitted = false;
    BrString kName;
    // Both depths are taken during SaveElement; -1 means it has not run, which a real depth of 0
    // could not tell.
    std::int32_t iDepthBefore = -1;
    std::int32_t iDepthAfter = -1;
    // Held by pointer so that a record keeps its address when the vector grows; the child callback
    // below hands that address out.
    std::vector<std::unique_ptr<Patient>> kRecords;

    // The order of these calls is the order the log test expects. Bed is an element written in
    // place with no object behind it, while each record goes through SaveChild, which comes back
    // to this method for the record and so nests to any depth.
    void SaveElement(const char*, BrSerialiser& kSerialiser) override {
        kSerialiser.WriteUInt64("big", ullBig);
        // Written as a double but bound to a float member on loading, so the read has to convert.
        kSerialiser.WriteDouble("tenth", 0.1);
        kSerialiser.WriteDouble("dtenth", 0.1);
        kSerialiser.WriteBool("admitted", bAdmitted);
        kSerialiser.WriteString("name", kName.GetText());
        kSerialiser.WriteText("notes");
        iDepthBefore = kSerialiser.GetDepth();
        kSerialiser.BeginElement("Bed");
        kSerialiser.WriteUInt32("ward", 4);
        kSerialiser.EndElement("Bed");
        iDepthAfter = kSerialiser.GetDepth();
        for (auto& pkRecord : kRecords) {
            kSerialiser.SaveChild("Record", pkRecord.get());
        }
    }
    // Values find their members by name, so the names here must stay equal to those in
    // SaveElement. Bed is saved but not declared, so a load also has to get past an element the
    // schema does not know.
    void DeclareSchema(BrSchemaNode& kSchema) override {
        kSchema.BindUInt64("big", ullBig, 0);
        kSchema.BindFloat("tenth", fTenth, 0);
        kSchema.BindDouble("dtenth", dTenth, 0);
        kSchema.BindBool("admitted", bAdmitted, false);
        kSchema.BindString("name", kName, "Unknown");
        // The callback captures nothing and reaches its owner through the parent argument; the
        // cast holds because only a Patient declares this schema. The new record is stored before
        // its address is returned, so the parent owns it from the start.
        kSchema.RegisterChild("Record", [](BrSerialisable* pkParent, const char*) -> BrSerialisable* {
            auto* pkPatient = static_cast<Patient*>(pkParent);
            pkPatient->kRecords.push_back(std::make_unique<Patient>());
            return pkPatient->kRecords.back().get();
        });
    }
};

class SerialiserTest : public DocumentTest {
protected:
    // The globals outlive a single test, so calls logged by one test, or a writer left closed,
    // would otherwise leak into the next.
    SerialiserTest() {
        g_kWriterCalls.clear();
        g_bWriterOpen = true;
    }
};

TEST_F(SerialiserTest, AnObjectThatWritesNothingGivesTheRootElementAlone) {
    Silent kSilent;
    EXPECT_TRUE(BrSerialiser::SaveObject((m_kDir / "empty.brx").c_str(), "Savegame", &kSilent, &BrBrxWriter::Create));
    // The name's length of 9 counts the eight letters of Savegame and the closing zero byte, so
    // the whole file is 4 + 4 + 9 + 4 + 4 = 25 bytes.
    const unsigned char aucExpected[] = {
        0x01, 0x00, 0x00, 0x00,                                                // one name
        0x09, 0x00, 0x00, 0x00, 'S', 'a', 'v', 'e', 'g', 'a', 'm', 'e', 0x00,  // "Savegame"
        0x00, 0x00, 0x00, 0x00,                                                // no strings
        0x00, 0x00, 0x00, 0x20,                                                // start, name 0, end
    };
    // The length is passed explicitly because the data holds zero bytes; built from the pointer
    // alone, the string would end after the first byte.
    EXPECT_EQ(m_kDir.ReadFile("empty.brx"),
              std::string(reinterpret_cast<const char*>(aucExpected), sizeof(aucExpected)));
}

TEST_F(SerialiserTest, SavesAttributesTextAndChildrenInOrderAndTheDestructorFinishes) {
    BrDocumentFormats::SetXmlWriterFactory(&RecordingWriter::Create);
    Patient kPatient;
    kPatient.kName.Assign("Ann");
    // The record keeps an empty name, which is expected in the log as "name=" and not as a missing
    // attribute.
    kPatient.kRecords.push_back(std::make_unique<Patient>());
    {
        // The constructor alone writes the whole tree: the log already ends with the root's end
        // tag while the serialiser is alive. Close is added when the scope ends.
        BrSerialiser kSerialiser("out.xml", "Profiles", &kPatient);
        EXPECT_EQ(g_kWriterCalls.back(), "/Profiles");
    }
    // Saving without a factory takes the XML writer.
    EXPECT_EQ(g_kWriterCalls, (std::vector<std::string>{
                                  "Create out.xml",  "BeginDocument",  "<Profiles", "big=0",      "tenth=0.100000",
                                  "dtenth=0.100000", "admitted=false", "name=Ann",  "text notes", "<Bed",
                                  "ward=4",          "/Bed",           "<Record",   "big=0",      "tenth=0.100000",
                                  "dtenth=0.100000", "admitted=false", "name=",     "text notes", "<Bed",
                                  "ward=4",          "/Bed",           "/Record",   "/Profiles",  "Close"}));
    // Depth 0 inside the root's SaveElement shows that the root itself is not counted, and the
    // same value after Bed shows that its begin and end balance.
    EXPECT_EQ(kPatient.iDepthBefore, 0);
    EXPECT_EQ(kPatient.iDepthAfter, 0);
}

TEST_F(SerialiserTest, ASaveThatCannotBeWrittenIsReportedAndKeepsThePreviousFile) {
    Patient kPatient;
    // Existing content that each failed save to this path must leave alone; it is read back at the
    // end of the test.
    m_kDir.WriteFile("profiles.brx", "previous");
    // No XML writer in this program, a factory without a writer, a writer that is not open.
    BrDocumentFormats::SetXmlWriterFactory(nullptr);
    EXPECT_FALSE(BrSerialiser::SaveObject((m_kDir / "profiles.brx").c_str(), "Profiles", &kPatient));
    EXPECT_FALSE(BrSerialiser::SaveObject((m_kDir / "profiles.brx").c_str(), "Profiles", &kPatient, &NoWriter));
    g_bWriterOpen = false;
    EXPECT_FALSE(
        BrSerialiser::SaveObject((m_kDir / "profiles.brx").c_str(), "Profiles", &kPatient, &RecordingWriter::Create));
    // Only the third attempt got as far as a RecordingWriter. It was created, found not open and
    // closed, with no BeginDocument in between.
    EXPECT_EQ(g_kWriterCalls, (std::vector<std::string>{"Create " + (m_kDir / "profiles.brx"), "Close"}));
    // A binary save past the format's limits, and one into a folder that does not exist.
    struct Overlong : BrSerialisable {
        void SaveElement(const char*, BrSerialiser& kSerialiser) override {
            // The temporary string lives until the end of this statement, so the name pointer is
            // valid only during the call.
            kSerialiser.WriteInt32(std::string(200, 'n').c_str(), 1);
        }
    } kOverlong;
    EXPECT_FALSE(
        BrSerialiser::SaveObject((m_kDir / "profiles.brx").c_str(), "Profiles", &kOverlong, &BrBrxWriter::Create));
    EXPECT_FALSE(BrSerialiser::SaveObject((m_kDir / "no/such/folder/p.brx").c_str(), "Profiles", &kPatient,
                                          &BrBrxWriter::Create));
    EXPECT_EQ(m_kDir.ReadFile("profiles.brx"), "previous");
}

TEST_F(SerialiserTest, ValuesRoundTripThroughTheBinaryFormatIntoBoundMembers) {
    Patient kSaved;
    // Needs more than 32 bits: cut to 32, it would come back as 0.
    kSaved.ullBig = 1ull << 40;
    kSaved.bAdmitted = true;
    kSaved.kName.Assign("Ann");
    kSaved.kRecords.push_back(std::make_unique<Patient>());
    kSaved.kRecords.push_back(std::make_unique<Patient>());
    // Differs from the root's name only in case, to make the two share one pooled text.
    kSaved.kRecords[1]->kName.Assign("ANN");
    const std::string kPath = m_kDir / "Savegame.brx";
    ASSERT_TRUE(BrSerialiser::SaveObject(kPath.c_str(), "Savegame", &kSaved, &BrBrxWriter::Create));

    // Must be set before the reader is made. In this mode the reader is asked for savegame.xml and
    // still has to find Savegame.brx, which differs in extension and in case.
    BrDocumentReader::SetBrxMode(true);
    Patient kLoaded;
    { BrDocumentReader kReader((m_kDir / "savegame.xml").c_str(), &kLoaded); }
    EXPECT_EQ(kLoaded.ullBig, 1ull << 40);
    EXPECT_EQ(kLoaded.fTenth, 0.1f);
    // The binary format keeps this double at float precision, so it returns as 0.1f widened and
    // would not equal 0.1.
    EXPECT_EQ(kLoaded.dTenth, static_cast<double>(0.1f));
    EXPECT_TRUE(kLoaded.bAdmitted);
    EXPECT_STREQ(kLoaded.kName.GetText(), "Ann");
    ASSERT_EQ(kLoaded.kRecords.size(), 2u);
    // The root was saved with true, so this shows that a record gets its own value and not its
    // parent's.
    EXPECT_FALSE(kLoaded.kRecords[0]->bAdmitted);
    // Texts pooled ignoring case come back in their first spelling.
    EXPECT_STREQ(kLoaded.kRecords[1]->kName.GetText(), "Ann");
}

TEST_F(SerialiserTest, SavingWithoutAFactoryWritesXmlThatReadsBack) {
    Patient kSaved;
    kSaved.ullBig = 1ull << 40;
    kSaved.bAdmitted = true;
    // The angle brackets would break the markup unless the writer escapes them and the reader
    // turns them back.
    kSaved.kName.Assign("Ann <1>");
    kSaved.kRecords.push_back(std::make_unique<Patient>());
    const std::string kPath = m_kDir / "profiles.xml";
    ASSERT_TRUE(BrSerialiser::SaveObject(kPath.c_str(), "Profiles", &kSaved));
    // FF FE is the byte order mark of little-endian UTF-16.
    EXPECT_EQ(m_kDir.ReadFile("profiles.xml").substr(0, 2), "\xFF\xFE");

    BrDocumentReader::SetBrxMode(false);
    Patient kLoaded;
    { BrDocumentReader kReader(kPath.c_str(), &kLoaded); }
    EXPECT_EQ(kLoaded.ullBig, 1ull << 40);
    EXPECT_EQ(kLoaded.fTenth, 0.1f);
    EXPECT_TRUE(kLoaded.bAdmitted);
    EXPECT_STREQ(kLoaded.kName.GetText(), "Ann <1>");
    EXPECT_EQ(kLoaded.kRecords.size(), 1u);
}

// A chart of many readings of one kind and every value form; saves exactly what it read.
struct Chart : BrSerialisable {
    struct Reading : BrSerialisable {
        std::uint32_t uiId = 0;
        std::int32_t iDelta = 0;
        std::int64_t llBig = 0;
        std::uint16_t usShort = 0;
        float fValue = 0;
        double dValue = 0;
        bool bChecked = false;
        BrString kNote;
        BrWString kWide;

        // A member left out here would keep its initial value after a load, and the second save
        // would then differ from the first.
        void DeclareSchema(BrSchemaNode& kSchema) override {
            kSchema.BindUInt("Id", uiId, 0);
            kSchema.BindInt("Delta", iDelta, 0);
            kSchema.BindInt64("Big", llBig, 0);
            kSchema.BindUInt16("Short", usShort, 0);
            kSchema.BindFloat("Value", fValue, 0);
            kSchema.BindDouble("Precise", dValue, 0);
            kSchema.BindBool("Checked", bChecked, false);
            kSchema.BindString("Note", kNote, "");
            kSchema.BindWString("Wide", kWide, u"");
        }
        void SaveElement(const char*, BrSerialiser& kSerialiser) override {
            kSerialiser.WriteUInt32("Id", uiId);
            kSerialiser.WriteInt32("Delta", iDelta);
            kSerialiser.WriteInt64("Big", llBig);
            kSerialiser.WriteUInt16("Short", usShort);
            kSerialiser.WriteFloat("Value", fValue);
            kSerialiser.WriteDouble("Precise", dValue);
            kSerialiser.WriteBool("Checked", bChecked);
            kSerialiser.WriteString("Note", kNote.GetText());
            kSerialiser.WriteWString("Wide", kWide.GetText());
        }
    };
    std::vector<std::unique_ptr<Reading>> kReadings;

    void DeclareSchema(BrSchemaNode& kSchema) override {
        kSchema.RegisterChild("Reading", [](BrSerialisable* pkParent, const char*) -> BrSerialisable* {
            auto* pkChart = static_cast<Chart*>(pkParent);
            pkChart->kReadings.push_back(std::make_unique<Reading>());
            return pkChart->kReadings.back().get();
        });
    }
    void SaveElement(const char*, BrSerialiser& kSerialiser) override {
        for (auto& pkReading : kReadings) {
            kSerialiser.SaveChild("Reading", pkReading.get());
        }
    }
};

// Saves, loads, saves again and compares the two files instead of the members. A value may
// therefore lose precision on the first save, as doubles do in the binary format, provided that
// the second save gives the same bytes. Comparing bytes can also tell -0.0 from 0.0, which ==
// cannot.
TEST_F(SerialiserTest, ADocumentReadBackSavesToTheSameBytesInBothFormats) {
    Chart kSaved;
    // Covers both ends of the normal float range and negative zero. 16777217 is 2^24 + 1, which a
    // float cannot hold, so the array already contains 16777216.
    const float afValues[] = {0.1f, -2.5e-7f, 3.4028235e38f, 1.17549435e-38f, 16777217.0f, -0.0f, 100.0f};
    // 1e300 lies far above the float range and 4.9e-324 is the smallest positive double, so both
    // strain a format that narrows doubles.
    const double adValues[] = {0.1, 1e300, -4.9e-324, 123456789.125, 2.0 / 3.0, -0.0, 1e-5};
    // Markup characters, a tab, a byte above 127 and outer spaces are the texts that an XML writer
    // or reader is most likely to alter.
    const char* apcNotes[] = {"", "plain", "<&>\"'", "tab\there", "caf\xE9", "  spaced  ", "x"};
    // U+1F600 takes two char16_t units, a surrogate pair that must stay together.
    const char16_t* apcWides[] = {u"", u"\u00E9t\u00E9", u"\U0001F600", u"a < b", u"\u4E2D", u"line\nend", u"w"};
    // The bound 7 is the length of each of the four arrays above; a new value in one needs one in
    // the others and a new bound.
    for (std::uint32_t i = 0; i < 7; ++i) {
        auto pkReading = std::make_unique<Chart::Reading>();
        pkReading->uiId = 2000000000u + i * 977;
        // Even readings take the smallest 32-bit value, spelt as a subtraction because 2147483648
        // does not fit an int. Odd ones give -13, -39 and -65.
        pkReading->iDelta = i % 2 == 0 ? -2147483647 - 1 : static_cast<std::int32_t>(i) * -13;
        // Reading 1 takes the smallest 64-bit value and the rest take i * 2^40, so reading 0
        // stores 0 and reading 2 stores 2199023255552.
        pkReading->llBig = i == 1 ? INT64_MIN : static_cast<std::int64_t>(i) << 40;
        pkReading->usShort = static_cast<std::uint16_t>(65535 - i);
        pkReading->fValue = afValues[i];
        pkReading->dValue = adValues[i];
        pkReading->bChecked = i % 3 == 0;
        pkReading->kNote.Assign(apcNotes[i]);
        pkReading->kWide.Assign(apcWides[i]);
        kSaved.kReadings.push_back(std::move(pkReading));
    }
    // A null factory selects the default XML writer. The flag must agree with the factory, since
    // it decides how the reader treats the file.
    const struct {
        const char* pcFormat;
        bool bBrx;
        BrArchiveWriterFactory pfnFactory;
    } akFormats[] = {{"xml", false, nullptr}, {"brx", true, &BrBrxWriter::Create}};
    for (const auto& kFormat : akFormats) {
        SCOPED_TRACE(kFormat.pcFormat);
        const std::string kFirst = std::string("first.") + kFormat.pcFormat;
        const std::string kSecond = std::string("second.") + kFormat.pcFormat;
        ASSERT_TRUE(BrSerialiser::SaveObject((m_kDir / kFirst).c_str(), "Chart", &kSaved, kFormat.pfnFactory));
        // Set on each pass because the reader below is given first.xml for both formats, and this
        // mode is what tells them apart.
        BrDocumentReader::SetBrxMode(kFormat.bBrx);
        Chart kLoaded;
        { BrDocumentReader kReader((m_kDir / "first.xml").c_str(), &kLoaded); }
        ASSERT_EQ(kLoaded.kReadings.size(), kSaved.kReadings.size());
        ASSERT_TRUE(BrSerialiser::SaveObject((m_kDir / kSecond).c_str(), "Chart", &kLoaded, kFormat.pfnFactory));
        const std::string kFirstBytes = m_kDir.ReadFile(kFirst);
        // Two nearly empty files would also be equal, so this makes sure the readings were really
        // written.
        EXPECT_GT(kFirstBytes.size(), 200u);
        EXPECT_EQ(m_kDir.ReadFile(kSecond), kFirstBytes);
    }
}

// A ward that links its patients to their beds by identity.
struct Linked : BrSerialisable {
    // Does not own the partner; the Ward's vector owns the beds. Null is saved as identity 0.
    Linked* pkPartner = nullptr;
    std::uint32_t uiLoadedPartner = 0;
    std::uint32_t uiLoadedIdentity = 0;

    void SaveElement(const char*, BrSerialiser& kSerialiser) override {
        kSerialiser.WritePointer("id", this);
        kSerialiser.WritePointer("partner", pkPartner);
    }
    // Called with attributes as they are read. The conditional picks the member to assign, and any
    // name other than id counts as the partner.
    void SetAttribute(const char* pcName, BrVariant& kValue) override {
        EXPECT_EQ(kValue.GetType(), BrVariant::VariantPointer);
        (std::strcmp(pcName, "id") == 0 ? uiLoadedIdentity : uiLoadedPartner) = BrObjectLinks::IdentityOf(kValue);
    }
};

struct Ward : BrSerialisable {
    std::vector<std::unique_ptr<Linked>> kBeds;
    void SaveElement(const char*, BrSerialiser& kSerialiser) override {
        for (auto& pkBed : kBeds) {
            kSerialiser.SaveChild("Bed", pkBed.get());
        }
    }
    // Takes the place of a schema callback: whatever the element's name, a new bed is stored and
    // its address returned. Being held by pointer, it stays put when more beds arrive.
    BrSerialisable* CreateChild(const char*, BrAttributeList&) override {
        kBeds.push_back(std::make_unique<Linked>());
        return kBeds.back().get();
    }
};

TEST_F(SerialiserTest, ObjectIdentitiesAreSerialNumbersOfTheDocumentAndLinksRebindByThem) {
    Ward kWard;
    for (int i = 0; i < 3; ++i) {
        kWard.kBeds.push_back(std::make_unique<Linked>());
    }
    // The first and third beds point at each other and the second has no partner, which gives one
    // link forward, one link back and one empty link.
    kWard.kBeds[0]->pkPartner = kWard.kBeds[2].get();
    kWard.kBeds[2]->pkPartner = kWard.kBeds[0].get();
    {
        BrDocumentFormats::SetXmlWriterFactory(&RecordingWriter::Create);
        BrSerialiser kSerialiser("ward.xml", "Ward", &kWard);
    }
    // The first bed is written first, its partner (the third) is numbered at the link.
    EXPECT_EQ(g_kWriterCalls, (std::vector<std::string>{"Create ward.xml", "BeginDocument", "<Ward", "<Bed", "id=#1",
                                                        "partner=#2", "/Bed", "<Bed", "id=#3", "partner=#0", "/Bed",
                                                        "<Bed", "id=#2", "partner=#1", "/Bed", "/Ward", "Close"}));

    ASSERT_TRUE(BrSerialiser::SaveObject((m_kDir / "ward.brx").c_str(), "Ward", &kWard, &BrBrxWriter::Create));
    BrDocumentReader::SetBrxMode(true);
    Ward kLoaded;
    { BrDocumentReader kReader((m_kDir / "ward.brx").c_str(), &kLoaded); }
    ASSERT_EQ(kLoaded.kBeds.size(), 3u);
    BrObjectLinks kLinks;
    // All beds are registered before any link is resolved, because a partner can come later in the
    // document: the first bed refers to the third.
    for (auto& pkBed : kLoaded.kBeds) {
        EXPECT_TRUE(kLinks.Register(pkBed->uiLoadedIdentity, pkBed.get()));
    }
    EXPECT_FALSE(kLinks.Register(kLoaded.kBeds[0]->uiLoadedIdentity, nullptr));
    // Identity 0 names no object and is never taken.
    EXPECT_FALSE(kLinks.Register(0u, kLoaded.kBeds[1].get()));
    // Still 3, so neither refused call above added an entry.
    EXPECT_EQ(kLinks.GetCount(), 3u);
    EXPECT_EQ(kLinks.Resolve(kLoaded.kBeds[0]->uiLoadedPartner), kLoaded.kBeds[2].get());
    EXPECT_EQ(kLinks.Resolve(kLoaded.kBeds[2]->uiLoadedPartner), kLoaded.kBeds[0].get());
    EXPECT_EQ(kLinks.Resolve(kLoaded.kBeds[1]->uiLoadedPartner), nullptr);
}

TEST_F(SerialiserTest, IdentitiesAskedForAfterCloseAreFreedWithTheSerialiser) {
    // Compared again after the inner scope ends, so that blocks taken for identities after Close
    // count as a leak if they stay.
    const std::uint32_t uiBlocksBefore = ScratchBlocks();
    // Only the addresses matter, as two distinct objects to number; the values are not used.
    int aiObjects[2] = {};
    {
        // With a null root there is still a document to finish, and Close is expected to succeed.
        BrSerialiser kSerialiser((m_kDir / "late.brx").c_str(), "Ward", nullptr, &BrBrxWriter::Create);
        EXPECT_TRUE(kSerialiser.Close());
        // Numbering goes on after the document is finished, and closing again still answers.
        const std::uint32_t uiFirst = kSerialiser.GetIdentity(&aiObjects[0]);
        EXPECT_NE(uiFirst, 0u);
        EXPECT_EQ(kSerialiser.GetIdentity(&aiObjects[0]), uiFirst);
        EXPECT_TRUE(kSerialiser.Close());
        EXPECT_NE(kSerialiser.GetIdentity(&aiObjects[1]), 0u);
    }
    EXPECT_EQ(ScratchBlocks(), uiBlocksBefore);
}

// Logs the name of each writer operation called, with the attribute's name.
class OperationWriter final : public BrArchiveWriter {
public:
    static BrArchiveWriter* Create(const char*) { return new OperationWriter; }
    bool IsOpen() const override { return true; }
    bool Close() override {
        delete this;
        return true;
    }
    // Empty along with the element calls, so that the log holds only attribute and text writes and
    // can be compared as one flat list.
    void BeginDocument() override {}
    void BeginElement(const char*) override {}
    void EndElement(const char*) override {}
    void WriteBool(const char* pcName, bool) override { Log("WriteBool", pcName); }
    void WritePointer(const char* pcName, std::uint32_t) override { Log("WritePointer", pcName); }
    void WriteUInt64(const char* pcName, std::uint64_t) override { Log("WriteUInt64", pcName); }
    void WriteInt64(const char* pcName, std::int64_t) override { Log("WriteInt64", pcName); }
    void WriteUInt32(const char* pcName, std::uint32_t) override { Log("WriteUInt32", pcName); }
    void WriteInt32(const char* pcName, std::int32_t) override { Log("WriteInt32", pcName); }
    void WriteUInt16(const char* pcName, std::uint16_t) override { Log("WriteUInt16", pcName); }
    void WriteInt16(const char* pcName, std::int16_t) override { Log("WriteInt16", pcName); }
    void WriteUInt8(const char* pcName, std::uint8_t) override { Log("WriteUInt8", pcName); }
    void WriteInt8(const char* pcName, std::int8_t) override { Log("WriteInt8", pcName); }
    void WriteDouble(const char* pcName, double) override { Log("WriteDouble", pcName); }
    void WriteFloat(const char* pcName, float) override { Log("WriteFloat", pcName); }
    void WriteString(const char* pcName, const char*) override { Log("WriteString", pcName); }
    void WriteWString(const char* pcName, const char16_t*) override { Log("WriteWString", pcName); }
    // The empty name leaves a trailing space in the entry, which the expected list repeats.
    void WriteWText(const char16_t*) override { Log("WriteWText", ""); }
    void WriteText(const char*) override { Log("WriteText", ""); }

private:
    ~OperationWriter() = default;
    static void Log(const char* pcOperation, const char* pcName) {
        g_kWriterCalls.push_back(std::string(pcOperation) + " " + pcName);
    }
};

// Calls every typed forwarder once, each with an attribute named after it.
struct EveryType : BrSerialisable {
    void SaveElement(const char*, BrSerialiser& kSerialiser) override {
        kSerialiser.WriteBool("bool", true);
        kSerialiser.WritePointer("pointer", this);
        kSerialiser.WriteUInt64("uint64", 1);
        kSerialiser.WriteInt64("int64", -1);
        kSerialiser.WriteUInt32("uint32", 2);
        kSerialiser.WriteInt32("int32", -2);
        kSerialiser.WriteUInt16("uint16", 3);
        kSerialiser.WriteDouble("double", 0.5);
        kSerialiser.WriteFloat("float", 0.25f);
        kSerialiser.WriteString("string", "s");
        kSerialiser.WriteWString("wstring", u"w");
        kSerialiser.WriteWText(u"wide text");
        kSerialiser.WriteText("text");
    }
};

TEST_F(SerialiserTest, EachTypedWriteReachesTheWriterOperationOfTheSameType) {
    EveryType kObject;
    { BrSerialiser kSerialiser("types.xml", "Types", &kObject, &OperationWriter::Create); }
    EXPECT_EQ(g_kWriterCalls,
              (std::vector<std::string>{"WriteBool bool", "WritePointer pointer", "WriteUInt64 uint64", "WriteInt64 int64",
                                        "WriteUInt32 uint32", "WriteInt32 int32", "WriteUInt16 uint16",
                                        "WriteDouble double", "WriteFloat float", "WriteString string",
                                        "WriteWString wstring", "WriteWText ", "WriteText "}));
}

TEST_F(SerialiserTest, IdentitiesReadFromEveryFormOfTheValue) {
    // Text counts only with a 0x or 0X prefix, at least one digit and hex digits to the end:
    // 0x0000001A gives 1 * 16 + 10 = 26, while 12, 0x and 0x1G give 0. Numbers beyond 32 bits give
    // 0 and are not cut down; otherwise 0x100000001 would pass for identity 1 and 2^32 + 5 for
    // identity 5. A float is no identity at all.
    const struct {
        BrVariant kValue;
        std::uint32_t uiIdentity;
    } akCases[] = {
        {BrVariant(reinterpret_cast<const void*>(std::uintptr_t(7))), 7},
        {BrVariant(static_cast<std::uint64_t>(9)), 9},
        {BrVariant(1, 2, "0x0000001A"), 26},
        {BrVariant(1, 2, u"0xFFFFFFFF"), 0xFFFFFFFFu},
        {BrVariant(1, 2, "0x100000000"), 0},
        {BrVariant(1, 2, "0x100000001"), 0},
        {BrVariant(1, 2, "0xff"), 255},
        {BrVariant(1, 2, "0X1a"), 26},
        {BrVariant(1, 2, "0x19"), 25},
        {BrVariant(1, 2, "0x1G"), 0},
        {BrVariant(1, 2, u"0x2g"), 0},
        {BrVariant(1, 2, "12"), 0},
        {BrVariant(1, 2, "0x"), 0},
        {BrVariant(static_cast<std::uint64_t>(1ull << 33)), 0},
        {BrVariant(static_cast<std::uint64_t>((1ull << 32) + 5)), 0},
        {BrVariant(1.5f), 0},
    };
    for (const auto& kCase : akCases) {
        // The value's text is added to the message because all cases share this line, and a
        // failure would not otherwise show which one it was.
        EXPECT_EQ(BrObjectLinks::IdentityOf(kCase.kValue), kCase.uiIdentity) << document_test::TextOf(kCase.kValue);
    }
}

}  // namespace
