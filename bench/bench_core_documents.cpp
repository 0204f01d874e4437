// Reading data documents into objects against expat's bare parse of the same bytes, and the
// binary form of the same document against its XML form. The document is a ward of 100,000
// beds (about 20 MB as UTF-16 XML); each bed binds five attributes and has a short text.

#include "core/documents/BrBrxWriter.h"
#include "core/documents/BrDocumentReader.h"
#include "core/documents/BrSchemaNode.h"
#include "core/documents/BrSerialisable.h"
#include "core/documents/BrSerialiser.h"
#include "core/documents/BrXmlReader.h"
#include "core/documents/BrXmlWriter.h"
#include "core/text/BrTextBuffers.h"
#include "platform/PlatformFile.h"
#include "platform/xml/PlatformXmlParser.h"
#include "tests/support/TempDirectory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// ReadInto compares its result with this count to detect a document that was not read whole.
constexpr std::uint32_t kBeds = 100000;

// One element of the document, able to go both ways: DeclareSchema ties attribute names to fields
// for reading, and SaveElement writes the same names. The two lists must agree, or a saved value
// has no field to return to.
class Bed final : public BrSerialisable {
public:
    void DeclareSchema(BrSchemaNode& kSchema) override {
        // The last argument of each binding equals the field's own initial value.
        kSchema.BindUInt("Id", m_uiId, 0);
        kSchema.BindText64("Name", m_acName, "");
        kSchema.BindFloat("Cost", m_fCost, 0.0f);
        kSchema.BindBool("Occupied", m_bOccupied, false);
        kSchema.BindInt("Kind", m_iKind, 0);
    }
    // Keeps only the length, so reading a bed does not include storing a copy of its text.
    void SetText(const char*, BrVariant& kValue) override { m_uiTextLength = kValue.TextLength(); }
    void SaveElement(const char*, BrSerialiser& kSerialiser) override {
        kSerialiser.WriteUInt32("Id", m_uiId);
        kSerialiser.WriteString("Name", m_acName);
        kSerialiser.WriteFloat("Cost", m_fCost);
        kSerialiser.WriteBool("Occupied", m_bOccupied);
        kSerialiser.WriteInt32("Kind", m_iKind);
        // The text alternates with the parity of the id; both variants are ten characters long.
        kSerialiser.WriteWText(m_uiId % 2 == 0 ? u"North wing" : u"South wing");
    }

    std::uint32_t m_uiId = 0;
    char m_acName[64] = {};
    float m_fCost = 0.0f;
    bool m_bOccupied = false;
    std::int32_t m_iKind = 0;
    std::uint32_t m_uiTextLength = 0;
};

// The root object, which owns its beds. Reading reaches CreateBed through the schema, once for
// each child element named "Bed"; saving walks the vector in order.
class Ward final : public BrSerialisable {
public:
    void DeclareSchema(BrSchemaNode& kSchema) override { kSchema.RegisterChild("Bed", &Ward::CreateBed); }
    void SaveElement(const char*, BrSerialiser& kSerialiser) override {
        for (const auto& pkBed : m_kBeds) kSerialiser.SaveChild("Bed", pkBed.get());
    }
    static BrSerialisable* CreateBed(BrSerialisable* pkParent, const char*) {
        // The cast holds because CreateBed is registered only in Ward's own schema, so the parent
        // is a Ward.
        auto* pkWard = static_cast<Ward*>(pkParent);
        pkWard->m_kBeds.push_back(std::make_unique<Bed>());
        // The ward keeps ownership and the caller gets a plain pointer. Since the vector holds
        // unique_ptrs, that pointer stays valid when the vector grows.
        return pkWard->m_kBeds.back().get();
    }

    std::vector<std::unique_ptr<Bed>> m_kBeds;
};

// Builds the ward, saves it in both forms and reads both files back, so the benchmarks have the
// exact bytes as well as the paths. The object ward itself is dropped when the constructor ends.
struct Documents {
    Documents() {
        Ward kWard;
        for (std::uint32_t i = 0; i < kBeds; ++i) {
            auto pkBed = std::make_unique<Bed>();
            // Starting at 100,000 keeps every id six digits long. As an example of all five
            // values, i = 12,345 gives id 112,345, name "Bed 345", cost 37.5, occupied true and
            // kind 1. Kinds run from -3 to 3, so negative numbers are covered too.
            pkBed->m_uiId = 100000 + i;
            FormatText64(pkBed->m_acName, "Bed %u", i % 1000);
            pkBed->m_fCost = 12.5f + static_cast<float>(i % 40);
            pkBed->m_bOccupied = i % 3 == 0;
            pkBed->m_iKind = static_cast<std::int32_t>(i % 7) - 3;
            kWard.m_kBeds.push_back(std::move(pkBed));
        }
        // Both files share a directory and a base name, which lets the binary benchmark pass the
        // .xml path.
        m_kXml = m_kDir / "Ward.xml";
        m_kBrx = m_kDir / "Ward.brx";
        // The steps depend on each other from left to right: a file is read back only after both
        // saves succeeded.
        m_bWritten = BrSerialiser::SaveObject(m_kXml.c_str(), "Ward", &kWard, &BrXmlWriter::Create) &&
                     BrSerialiser::SaveObject(m_kBrx.c_str(), "Ward", &kWard, &BrBrxWriter::Create) &&
                     platform::File::ReadAll(m_kXml, m_kXmlBytes) && platform::File::ReadAll(m_kBrx, m_kBrxBytes);
    }

    test_support::TempDirectory m_kDir;
    std::string m_kXml;
    std::string m_kBrx;
    std::string m_kXmlBytes;
    std::string m_kBrxBytes;
    bool m_bWritten = false;
};

// The documents are made on the first call and shared from then on. Each benchmark calls this
// before its loop, so generating them is not timed.
const Documents& Ward20MB() {
    static const Documents s_kDocuments;
    return s_kDocuments;
}

void BM_ExpatBareParse(benchmark::State& kState) {
    const Documents& kDocuments = Ward20MB();
    for (auto _ : kState) {
        benchmark::DoNotOptimize(platform::XmlParser::IsWellFormed(kDocuments.m_kXmlBytes.data(), kDocuments.m_kXmlBytes.size()));
    }
    kState.SetBytesProcessed(static_cast<std::int64_t>(kState.iterations() * kDocuments.m_kXmlBytes.size()));
}
BENCHMARK(BM_ExpatBareParse)->Unit(benchmark::kMillisecond);

// The parser layer alone: expat's events as UTF-8 names, attributes and texts.
class IgnoreXml final : public platform::XmlHandler {
public:
    void StartElement(std::string_view, const platform::XmlAttribute*, std::size_t uiCount) override { m_uiCount += uiCount; }
    void EndElement(std::string_view) override {}
    void Characters(std::string_view) override {}
    void Error(const platform::XmlError&) override {}
    std::size_t m_uiCount = 0;
};

void BM_XmlParserEvents(benchmark::State& kState) {
    const Documents& kDocuments = Ward20MB();
    // Views the bytes as UTF-16 units and skips the first, where the byte order mark stands, so
    // the length is half the byte count less one: 20 bytes would give 9 units.
    const std::u16string_view kText(reinterpret_cast<const char16_t*>(kDocuments.m_kXmlBytes.data()) + 1,
                                    kDocuments.m_kXmlBytes.size() / 2 - 1);
    // One parser serves all passes, while the handler is new in each, so its count starts from
    // zero.
    platform::XmlParser kParser;
    for (auto _ : kState) {
        IgnoreXml kIgnore;
        kParser.Parse(kText, kIgnore);
        benchmark::DoNotOptimize(kIgnore.m_uiCount);
    }
    kState.SetBytesProcessed(static_cast<std::int64_t>(kState.iterations() * kDocuments.m_kXmlBytes.size()));
}
BENCHMARK(BM_XmlParserEvents)->Unit(benchmark::kMillisecond);

// The whole XML reader (file, includes, attribute lists) into events that do nothing.
class IgnoreEvents final : public BrDocumentEvents {
public:
    void StartElement(const char*, BrAttributeList& kAttributes) override { m_uiCount += kAttributes.GetCount(); }
    void Characters(const char16_t*) override {}
    void EndElement() override {}
    std::size_t m_uiCount = 0;
};

void BM_XmlReaderEvents(benchmark::State& kState) {
    const Documents& kDocuments = Ward20MB();
    for (auto _ : kState) {
        IgnoreEvents kIgnore;
        // Takes the path rather than the bytes in memory, so opening and reading the file is timed
        // here, unlike in the two parser benchmarks above.
        BrXmlReader::Read(kIgnore, kDocuments.m_kXml.c_str());
        benchmark::DoNotOptimize(kIgnore.m_uiCount);
    }
    kState.SetBytesProcessed(static_cast<std::int64_t>(kState.iterations() * kDocuments.m_kXmlBytes.size()));
}
BENCHMARK(BM_XmlReaderEvents)->Unit(benchmark::kMillisecond);

// Reads the document into a new Ward in each pass. Building the beds and destroying them again are
// both inside the timing.
void ReadInto(benchmark::State& kState, const std::string& kPath, bool bBrxMode, std::size_t uiXmlBytes) {
    // The mode is a global setting of the reader, so it is saved here and put back after the loop
    // to leave later benchmarks unaffected.
    const bool bPrevious = BrDocumentReader::IsBrxMode();
    BrDocumentReader::SetBrxMode(bBrxMode);
    std::size_t uiBeds = 0;
    for (auto _ : kState) {
        Ward kWard;
        { BrDocumentReader kReader(kPath.c_str(), &kWard); }
        // Counted after the reader's block has closed, so its destructor has run too.
        uiBeds = kWard.m_kBeds.size();
        benchmark::DoNotOptimize(uiBeds);
    }
    BrDocumentReader::SetBrxMode(bPrevious);
    // Checks the last pass only, which is enough because every pass reads the same file.
    if (uiBeds != kBeds) kState.SkipWithError("the document did not read whole");
    // Both forms count the XML form's bytes, so their throughputs compare directly.
    kState.SetBytesProcessed(static_cast<std::int64_t>(kState.iterations() * uiXmlBytes));
    // Total beds over all passes, which kIsRate divides by the elapsed time.
    kState.counters["beds/s"] = benchmark::Counter(static_cast<double>(kState.iterations() * uiBeds),
                                                   benchmark::Counter::kIsRate);
}

void BM_XmlDocumentIntoObjects(benchmark::State& kState) {
    const Documents& kDocuments = Ward20MB();
    ReadInto(kState, kDocuments.m_kXml, false, kDocuments.m_kXmlBytes.size());
}
BENCHMARK(BM_XmlDocumentIntoObjects)->Unit(benchmark::kMillisecond);

void BM_BrxDocumentIntoObjects(benchmark::State& kState) {
    const Documents& kDocuments = Ward20MB();
    // The .xml name, read from its .brx twin as the running game does.
    ReadInto(kState, kDocuments.m_kXml, true, kDocuments.m_kXmlBytes.size());
    // Reports the binary file's real size, which the throughput does not show because it counts
    // XML bytes.
    kState.counters["brx bytes"] = static_cast<double>(kDocuments.m_kBrxBytes.size());
}
BENCHMARK(BM_BrxDocumentIntoObjects)->Unit(benchmark::kMillisecond);

}  // namespace
