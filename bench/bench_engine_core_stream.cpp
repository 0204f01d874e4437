// Loading a 50 MB NIF file of many small objects through the object stream, against the
// time it takes only to read the same bytes from disk into memory.

#include "engine/core/object/NiObject.h"
#include "engine/core/stream/NiObjectStream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A point with a weight: 16 bytes of contents.
class BenchPoint : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new BenchPoint(); }

    void ReadFromStream(NiObjectStream& kStream) override {
        NiObject::ReadFromStream(kStream);
        kStream.ReadArray(m_afValues, 4);
    }
    void WriteToStream(NiObjectStream& kStream) override {
        NiObject::WriteToStream(kStream);
        kStream.WriteArray(m_afValues, 4);
    }

    float m_afValues[4] = {};
};
NI_IMPLEMENT_TYPE(BenchPoint, NiObject);

// A group of points: a link list and one link.
class BenchGroup : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new BenchGroup(); }

    void ReadFromStream(NiObjectStream& kStream) override {
        NiObject::ReadFromStream(kStream);
        kStream.ReadLinkIdArray();
        kStream.ReadLinkId();
    }
    void ResolveLinks(NiObjectStream& kStream) override {
        NiObject::ResolveLinks(kStream);
        const std::uint32_t uiCount = kStream.NextLinkCount();
        m_kPoints.reserve(uiCount);
        for (std::uint32_t i = 0; i < uiCount; ++i) m_kPoints.emplace_back(kStream.NextLinkedObject());
        m_spFirst = kStream.NextLinkedObject();
    }
    bool RegisterForSave(NiObjectStream& kStream) override {
        if (!NiObject::RegisterForSave(kStream)) return false;
        for (const auto& spPoint : m_kPoints) spPoint->RegisterForSave(kStream);
        return true;
    }
    void WriteToStream(NiObjectStream& kStream) override {
        NiObject::WriteToStream(kStream);
        kStream.WriteValue(static_cast<std::uint32_t>(m_kPoints.size()));
        for (const auto& spPoint : m_kPoints) kStream.WriteLink(spPoint);
        kStream.WriteLink(m_spFirst);
    }

    std::vector<NiPointer<NiObject>> m_kPoints;
    NiPointer<NiObject> m_spFirst;
};
NI_IMPLEMENT_TYPE(BenchGroup, NiObject);

constexpr std::uint32_t kTargetBytes = 50u << 20;
constexpr int kPointsPerGroup = 8;

struct BenchFile {
    std::vector<unsigned char> kBytes;
    std::uint32_t uiObjects = 0;
    std::string kPath;

    BenchFile() {
        NiObjectStream::CreateRegistry();
        NiObjectStream::RegisterCreator("BenchPoint", &BenchPoint::Create);
        NiObjectStream::RegisterCreator("BenchGroup", &BenchGroup::Create);

        // Each group costs 2 + 4 + 4 x 8 + 4 bytes, each point 2 + 16, and the group's
        // top-level entry 4.
        constexpr std::uint32_t uiGroupBytes = 2 + 4 + 4 * kPointsPerGroup + 4 + kPointsPerGroup * 18 + 4;
        NiObjectStream kWriter;
        for (std::uint32_t uiGroup = 0; uiGroup < kTargetBytes / uiGroupBytes; ++uiGroup) {
            auto* pkGroup = new BenchGroup();
            for (int i = 0; i < kPointsPerGroup; ++i) {
                auto* pkPoint = new BenchPoint();
                pkPoint->m_afValues[0] = static_cast<float>(uiGroup);
                pkPoint->m_afValues[3] = static_cast<float>(i);
                pkGroup->m_kPoints.emplace_back(pkPoint);
            }
            pkGroup->m_spFirst = pkGroup->m_kPoints.front();
            kWriter.AddTopLevelObject(pkGroup);
            uiObjects += 1 + kPointsPerGroup;
        }
        unsigned char* pucData = nullptr;
        std::uint32_t uiSize = 0;
        kWriter.SaveToBuffer(pucData, uiSize);
        kBytes.assign(pucData, pucData + uiSize);
        delete[] pucData;

        kPath = (std::filesystem::temp_directory_path() / "caremont-bench-stream.nif").string();
        std::ofstream(kPath, std::ios::binary).write(reinterpret_cast<const char*>(kBytes.data()),
                                                      static_cast<std::streamsize>(kBytes.size()));
    }
    ~BenchFile() { std::filesystem::remove(kPath); }
};

const BenchFile& File() {
    static const BenchFile kFile;
    return kFile;
}

void Report(benchmark::State& state, const BenchFile& kFile) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFile.kBytes.size()));
    state.counters["objects/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFile.uiObjects,
                                                     benchmark::Counter::kIsRate);
}

// The floor: the file's bytes from disk (the page cache, after the first run) into memory.
void BM_ReadBytesFromDisk(benchmark::State& state) {
    const BenchFile& kFile = File();
    std::vector<unsigned char> kBuffer(kFile.kBytes.size());
    for (auto _ : state) {
        std::FILE* pkHandle = std::fopen(kFile.kPath.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(kBuffer.data(), 1, kBuffer.size(), pkHandle));
        std::fclose(pkHandle);
        benchmark::ClobberMemory();
    }
    Report(state, kFile);
}
BENCHMARK(BM_ReadBytesFromDisk)->Unit(benchmark::kMillisecond);

// Objects made, read, linked and completed from bytes already in memory; the loaded
// graph is released outside the timing.
void BM_LoadFromBuffer(benchmark::State& state) {
    const BenchFile& kFile = File();
    for (auto _ : state) {
        auto pkStream = std::make_unique<NiObjectStream>();
        if (!pkStream->LoadFromBuffer(kFile.kBytes.data(), static_cast<std::uint32_t>(kFile.kBytes.size()))) {
            state.SkipWithError(pkStream->GetErrorText());
            break;
        }
        state.PauseTiming();
        pkStream.reset();
        state.ResumeTiming();
    }
    Report(state, kFile);
}
BENCHMARK(BM_LoadFromBuffer)->Unit(benchmark::kMillisecond);

// The same through the engine's buffered file object.
void BM_LoadFromPath(benchmark::State& state) {
    const BenchFile& kFile = File();
    for (auto _ : state) {
        auto pkStream = std::make_unique<NiObjectStream>();
        if (!pkStream->LoadFromPath(kFile.kPath.c_str())) {
            state.SkipWithError(pkStream->GetErrorText());
            break;
        }
        state.PauseTiming();
        pkStream.reset();
        state.ResumeTiming();
    }
    Report(state, kFile);
}
BENCHMARK(BM_LoadFromPath)->Unit(benchmark::kMillisecond);

}  // namespace
