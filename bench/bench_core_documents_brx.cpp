// Reading a data document into objects: a generated level of 80,000 bound elements (about
// 15.5 MB as UTF-8 XML, just under the 16 M characters the XML reader takes from one
// document, and 7.9 MB in binary) read from its binary form and from the same content as XML,
// both through the document reader into schema-bound objects, against expat's bare parse of
// the same XML bytes. Bytes per second count the file read.

#include "core/documents/BrDocumentFormats.h"
#include "core/documents/BrDocumentReader.h"
#include "core/documents/BrSchemaNode.h"
#include "core/documents/BrSerialisable.h"
#include "core/text/BrString.h"
#include "platform/xml/PlatformXmlParser.h"
#include "tests/support/TempDirectory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// More than 65,536 elements, so the 16-bit flags value, taken from i, wraps once: element 65,536
// gets flags 0 again. Each binary element takes 97 bytes, which gives 7.76 MB of body; the string
// table makes up nearly all the rest.
constexpr std::uint32_t kElements = 80000;
// The string table ends up with 4,000 names, 8 kinds and one text, 4,009 entries, well inside the
// 16-bit index that the binary records use.
constexpr std::uint32_t kDistinctNames = 4000;
const char* const kKinds[] = {"Bed", "Desk", "Chair", "Plant", "Radiator", "Bin", "Lamp", "Screen"};

// One placed object of a level.
struct Placed : BrSerialisable {
    // The first three floats take the element's own x, y and z; the last three take those of its
    // nested Pos element.
    float fX = 0, fY = 0, fZ = 0, fPosX = 0, fPosY = 0, fPosZ = 0;
    std::uint32_t uiId = 0;
    std::int32_t iCost = 0;
    std::uint64_t ullBig = 0;
    std::uint16_t usFlags = 0;
    bool bVisible = false;
    char acKind[64] = {};
    BrString kName;
    // Number of SetText calls this object received. ReadLevel expects exactly one from either
    // form, although the XML also has whitespace around the Pos element.
    std::uint32_t uiTexts = 0;

    // Binds the attributes to this object's own members, so the object has to stay at its address
    // while it is being read. Level's factory sees to that by never letting its vector grow.
    void DeclareSchema(BrSchemaNode& kSchema) override {
        kSchema.BindFloat("x", fX, 0);
        kSchema.BindFloat("y", fY, 0);
        kSchema.BindFloat("z", fZ, 0);
        kSchema.BindUInt("id", uiId, 0);
        kSchema.BindText64("kind", acKind, "");
        kSchema.BindString("name", kName, "");
        kSchema.BindUInt16("flags", usFlags, 0);
        kSchema.BindInt("cost", iCost, 0);
        kSchema.BindUInt64("big", ullBig, 0);
        kSchema.BindBool("visible", bVisible, false);
        // Pos gets a nested schema bound to this same object rather than a child object of its
        // own. Its x, y and z can therefore reuse the outer attribute names and still land in
        // separate members.
        BrSchemaNode* pkPos = kSchema.GetChildSchema("Pos");
        pkPos->BindFloat("x", fPosX, 0);
        pkPos->BindFloat("y", fPosY, 0);
        pkPos->BindFloat("z", fPosZ, 0);
    }
    void SetText(const char*, BrVariant&) override { ++uiTexts; }
};

struct Level : BrSerialisable {
    std::vector<Placed> kObjects;
    void DeclareSchema(BrSchemaNode& kSchema) override {
        // Each Object element is built in place in the parent's vector. At full capacity the
        // factory returns null instead of appending, because growth would move the earlier objects
        // and leave the pointers already handed out dangling. The caller must therefore reserve
        // room before reading.
        kSchema.RegisterChild("Object", [](BrSerialisable* pkParent, const char*) -> BrSerialisable* {
            auto* pkLevel = static_cast<Level*>(pkParent);
            return pkLevel->kObjects.size() < pkLevel->kObjects.capacity() ? &pkLevel->kObjects.emplace_back()
                                                                           : nullptr;
        });
    }
};

// The binary form written record by record (the writer's body stops at 4 MB; the reader has
// no such limit).
class BrxBuilder {
public:
    // Names and strings live in separate tables, each with its own numbering from 0. The body
    // holds only the 16-bit indices.
    std::uint16_t Name(const std::string& kName) { return Index(m_kNames, kName); }
    std::uint16_t String(const std::string& kText) { return Index(m_kStrings, kText); }
    void Byte(std::uint8_t ucByte) { m_kBody.push_back(static_cast<char>(ucByte)); }
    // Appends the value's bytes as they lie in memory, in the host's byte order. Values go in one
    // at a time, so there is no padding between them.
    template <typename T>
    void Value(T kValue) {
        m_kBody.append(reinterpret_cast<const char*>(&kValue), sizeof(T));
    }
    // A record is a type byte, a 16-bit name index and the raw value, so a float attribute takes 1
    // + 2 + 4 = 7 bytes. The width comes from T alone, which is why callers spell T out: the
    // visible flag's "1 : 0" would otherwise be deduced as a four-byte int.
    template <typename T>
    void Attribute(std::uint8_t ucType, const char* pcName, T kValue) {
        Byte(ucType);
        Value(Name(pcName));
        Value(kValue);
    }
    // Joins name table, string table and body. The body is collected separately because the tables
    // precede it in the file and are complete only once the last record has been added.
    std::string Bytes() const {
        std::string kFile;
        auto U32 = [&](std::uint32_t uiValue) { kFile.append(reinterpret_cast<const char*>(&uiValue), 4); };
        U32(static_cast<std::uint32_t>(m_kNames.size()));
        for (const std::string& kName : m_kNames) {
            // The length includes the terminating zero, which the append copies along with the
            // text.
            U32(static_cast<std::uint32_t>(kName.size() + 1));
            kFile.append(kName.c_str(), kName.size() + 1);
        }
        U32(static_cast<std::uint32_t>(m_kStrings.size()));
        for (const std::string& kText : m_kStrings) {
            // Here the length counts 16-bit units, terminator included: "Bed" gives a length of 4
            // followed by 8 bytes. Each char is widened with a zero byte, which is enough for the
            // plain ASCII text used here.
            U32(static_cast<std::uint32_t>(kText.size() + 1));
            for (char c : kText) {
                kFile.push_back(c);
                kFile.push_back('\0');
            }
            kFile.append(2, '\0');
        }
        return kFile + m_kBody;
    }

private:
    // Returns the index of an equal entry or appends a new one, so repeated text is stored once.
    // The search is linear, and the cast to 16 bits holds only while a table has at most 65,536
    // entries.
    static std::uint16_t Index(std::vector<std::string>& kTable, const std::string& kText) {
        for (std::size_t i = 0; i < kTable.size(); ++i) {
            if (kTable[i] == kText) return static_cast<std::uint16_t>(i);
        }
        kTable.push_back(kText);
        return static_cast<std::uint16_t>(kTable.size() - 1);
    }
    std::vector<std::string> m_kNames;
    std::vector<std::string> m_kStrings;
    std::string m_kBody;
};

struct Documents {
    // Builds both forms in one loop from the same values, so the two reads have equal content to
    // deliver. The order of records in the body is the document order: an opening 0x00 with its
    // name index, the attributes, the children and text, then a closing 0x20.
    Documents() {
        BrxBuilder kBrx;
        std::string kXml = "<?xml version=\"1.0\"?>\n<Level>\n";
        // The indices of the generated names are kept so that the element loop need not search
        // 4,000 strings for each name.
        std::vector<std::uint16_t> kNameStrings;
        for (std::uint32_t i = 0; i < kDistinctNames; ++i) {
            kNameStrings.push_back(kBrx.String("Object name " + std::to_string(i)));
        }
        for (const char* pcKind : kKinds) {
            kBrx.String(pcKind);
        }
        const std::uint16_t usText = kBrx.String("placed");
        kBrx.Byte(0x00);
        kBrx.Value(kBrx.Name("Level"));
        char acLine[512];
        for (std::uint32_t i = 0; i < kElements; ++i) {
            // Multiples of 0.5, 1 and 0.25 below 500 are exact as floats and fit the six
            // significant digits of %g, so the XML text carries the same values as the binary
            // form.
            const float fX = static_cast<float>(i % 977) * 0.5f, fY = static_cast<float>(i % 13),
                        fZ = static_cast<float>(i % 541) * 0.25f;
            const char* pcKind = kKinds[i % 8];
            // 7 shares no factor with 4,000, so the names come in a scattered order and still all
            // get used, 20 times each over 80,000 elements.
            const std::uint32_t uiName = (i * 7) % kDistinctNames;
            const auto usFlags = static_cast<std::uint16_t>(i & 0xFFFF);
            const std::int32_t iCost = -static_cast<std::int32_t>(i % 5000);
            // Starts at 2^40, so a reader that kept only 32 bits would fail the check in
            // ReadLevel.
            const std::uint64_t ullBig = (1ull << 40) + i;
            const bool bVisible = (i & 1) != 0;
            kBrx.Byte(0x00);
            kBrx.Value(kBrx.Name("Object"));
            kBrx.Attribute<float>(2, "x", fX);
            kBrx.Attribute<float>(2, "y", fY);
            kBrx.Attribute<float>(2, "z", fZ);
            kBrx.Attribute<std::uint32_t>(5, "id", i);
            kBrx.Attribute<std::uint16_t>(1, "kind", kBrx.String(pcKind));
            kBrx.Attribute<std::uint16_t>(1, "name", kNameStrings[uiName]);
            kBrx.Attribute<std::uint16_t>(4, "flags", usFlags);
            kBrx.Attribute<std::int32_t>(8, "cost", iCost);
            kBrx.Attribute<std::uint64_t>(10, "big", ullBig);
            kBrx.Attribute<std::uint8_t>(3, "visible", bVisible ? 1 : 0);
            // Pos opens inside the Object, before the text record, in the same order as in the XML
            // line below. The first 0x20 closes Pos and the second closes the Object.
            kBrx.Byte(0x00);
            kBrx.Value(kBrx.Name("Pos"));
            kBrx.Attribute<float>(2, "x", fX);
            kBrx.Attribute<float>(2, "y", fY);
            kBrx.Attribute<float>(2, "z", fZ);
            kBrx.Byte(0x20);
            kBrx.Byte(0x10);
            kBrx.Value(usText);
            kBrx.Byte(0x20);
            std::snprintf(
                acLine, sizeof(acLine),
                "\t<Object x=\"%g\" y=\"%g\" z=\"%g\" id=\"%u\" kind=\"%s\" name=\"Object name %u\" flags=\"%u\" "
                "cost=\"%d\" big=\"%llu\" visible=\"%u\">\n\t\t<Pos x=\"%g\" y=\"%g\" "
                "z=\"%g\"/>\n\t\tplaced\n\t</Object>\n",
                fX, fY, fZ, i, pcKind, uiName, usFlags, iCost, static_cast<unsigned long long>(ullBig),
                bVisible ? 1u : 0u, fX, fY, fZ);
            kXml += acLine;
        }
        kBrx.Byte(0x20);
        kXml += "</Level>\n";
        const std::string kBrxBytes = kBrx.Bytes();
        // Both sizes are taken here because the XML string is moved into the member at the end and
        // can't be measured afterwards.
        m_uiBrxBytes = kBrxBytes.size();
        m_uiXmlBytes = kXml.size();
        m_kDir.WriteFile("level.brx", kBrxBytes);
        m_kDir.WriteFile("level.xml", kXml);
        m_kXmlBytes = std::move(kXml);
    }
    test_support::TempDirectory m_kDir;
    std::size_t m_uiBrxBytes = 0;
    std::size_t m_uiXmlBytes = 0;
    std::string m_kXmlBytes;
};

Documents& GetDocuments() {
    // Built on the first call and shared by the three benchmarks. Each of them calls this before
    // its timed loop, so generating the level stays out of the figures.
    static Documents s_kDocuments;
    return s_kDocuments;
}

// Both modes pass the same .xml path and run the same code; the static mode switch is the only
// difference between the two reads.
void ReadLevel(benchmark::State& kState, bool bBrx) {
    Documents& kDocuments = GetDocuments();
    const std::string kPath = kDocuments.m_kDir / "level.xml";
    BrDocumentReader::SetBrxMode(bBrx);
    for (auto _ : kState) {
        Level kLevel;
        // Reserving is required, since the factory refuses objects beyond the capacity. Creating,
        // reserving and destroying the level all fall inside the timed loop.
        kLevel.kObjects.reserve(kElements);
        { BrDocumentReader kReader(kPath.c_str(), &kLevel); }
        // The reader has already been destroyed by its own block, so the level is checked after
        // the read has ended. The size test comes first and keeps back() away from an empty
        // vector. The last object must carry 2^40 + 79,999 and have had one text, which shows that
        // the read got to the end.
        if (kLevel.kObjects.size() != kElements || kLevel.kObjects.back().ullBig != (1ull << 40) + kElements - 1 ||
            kLevel.kObjects.back().uiTexts != 1) {
            kState.SkipWithError("the level did not read whole");
            break;
        }
        benchmark::DoNotOptimize(kLevel.kObjects.data());
    }
    const std::size_t uiBytes = bBrx ? kDocuments.m_uiBrxBytes : kDocuments.m_uiXmlBytes;
    kState.SetBytesProcessed(static_cast<std::int64_t>(kState.iterations() * uiBytes));
    kState.counters["file_MB"] = static_cast<double>(uiBytes) / 1e6;
    // The mode is static and outlives this call, so it is put back for whatever reads next. The
    // error path only breaks out of the loop and passes here too.
    BrDocumentReader::SetBrxMode(false);
}

void BM_ReadLevelBrx(benchmark::State& kState) { ReadLevel(kState, true); }
void BM_ReadLevelXml(benchmark::State& kState) { ReadLevel(kState, false); }

// The floor for the XML read: expat checking the same bytes, fed in the same pieces.
void BM_ExpatBareParseLevel(benchmark::State& kState) {
    const Documents& kDocuments = GetDocuments();
    for (auto _ : kState) {
        // Parses the copy held in memory, so this figure includes no file access, while ReadLevel
        // hands the reader a path.
        benchmark::DoNotOptimize(platform::XmlParser::IsWellFormed(kDocuments.m_kXmlBytes.data(), kDocuments.m_kXmlBytes.size()));
    }
    kState.SetBytesProcessed(static_cast<std::int64_t>(kState.iterations() * kDocuments.m_uiXmlBytes));
    kState.counters["file_MB"] = static_cast<double>(kDocuments.m_uiXmlBytes) / 1e6;
}

BENCHMARK(BM_ExpatBareParseLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLevelBrx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLevelXml)->Unit(benchmark::kMillisecond);

}  // namespace
