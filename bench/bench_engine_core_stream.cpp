// Loading NIF files through the object stream, against the time it takes only to read()
// the same bytes into memory. Two files of about 50 MB: one of many small objects (where
// the per-object work shows) and one whose bytes are mostly vertex and index arrays
// (where the bulk reads show). Both lie in a folder of this run's own.

#include "bench/BenchNifFile.h"
#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/TempDirectory.h"
#include "tests/support/engine/StreamTestObjects.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using bench_nif::BenchFile;
using bench_nif::LoadFromPath;
using bench_nif::ReadBytes;
using stream_test::StreamLeaf;
using stream_test::StreamNode;

constexpr std::uint32_t kTargetBytes = 50u << 20;
constexpr int kLeavesPerGroup = 8;
// Each mesh: positions, normals and one texture set (32 bytes a vertex) and a triangle list.
constexpr std::uint16_t kMeshVertices = 1000;
constexpr std::uint16_t kMeshTriangles = 1800;

struct BenchFiles {
    test_support::TempDirectory kDir;
    BenchFile kSmallObjects;
    BenchFile kArrays;

    BenchFiles() {
        NiObjectStream::CreateRegistry();
        stream_test::RegisterCreators();
        NiObjectStream::RegisterCreator("NiTriShapeData", &NiTriShapeData::CreateObject);
        WriteSmallObjects();
        WriteArrays();
    }

    void WriteSmallObjects() {
        // Each group (a node of leaves) costs 2 + 4 + 4 x 8 + 4 bytes, each leaf 2 + 15,
        // and the group's top-level entry 4.
        constexpr std::uint32_t uiGroupBytes = 2 + 4 + 4 * kLeavesPerGroup + 4 + kLeavesPerGroup * 17 + 4;
        NiObjectStream kWriter;
        for (std::uint32_t uiGroup = 0; uiGroup < kTargetBytes / uiGroupBytes; ++uiGroup) {
            auto* pkGroup = new StreamNode();
            for (int i = 0; i < kLeavesPerGroup; ++i) {
                pkGroup->m_kChildren.emplace_back(new StreamLeaf(static_cast<std::int32_t>(uiGroup),
                                                                 static_cast<float>(i), false, 0, nullptr));
            }
            pkGroup->m_spTarget = pkGroup->m_kChildren.front();
            kWriter.AddTopLevelObject(pkGroup);
            kSmallObjects.uiObjects += 1 + kLeavesPerGroup;
        }
        kSmallObjects.Save(kWriter, kDir, "small-objects.nif");
    }

    void WriteArrays() {
        constexpr std::uint32_t uiMeshBytes = kMeshVertices * 32u + kMeshTriangles * 6u;
        NiObjectStream kWriter;
        for (std::uint32_t uiMesh = 0; uiMesh < kTargetBytes / uiMeshBytes; ++uiMesh) {
            auto* pkVertex = new NiVec3[kMeshVertices];
            auto* pkNormal = new NiVec3[kMeshVertices];
            auto* pkTexture = new NiVec2[kMeshVertices];
            for (std::uint16_t i = 0; i < kMeshVertices; ++i) {
                const auto f = static_cast<float>(i + uiMesh);
                pkVertex[i] = NiVec3(f, f * 0.5f, -f);
                pkNormal[i] = NiVec3(0.0f, 0.0f, 1.0f);
                pkTexture[i] = NiVec2(f / kMeshVertices, 1.0f - f / kMeshVertices);
            }
            auto* pusList = new std::uint16_t[3u * kMeshTriangles];
            for (std::uint32_t i = 0; i < 3u * kMeshTriangles; ++i) {
                pusList[i] = static_cast<std::uint16_t>((i * 7 + uiMesh) % kMeshVertices);
            }
            kWriter.AddTopLevelObject(new NiTriShapeData(kMeshVertices, pkVertex, pkNormal, nullptr, pkTexture, 1, 0,
                                                         kMeshTriangles, pusList));
            ++kArrays.uiObjects;
        }
        kArrays.Save(kWriter, kDir, "arrays.nif");
    }
};

const BenchFiles& Files() {
    static const BenchFiles s_kFiles;
    return s_kFiles;
}

// The bytes already in memory loaded.
void LoadFromBuffer(benchmark::State& state, const BenchFile& kFile) {
    bench_nif::TimeLoads(state, kFile, [&](NiObjectStream& kStream) {
        return kStream.LoadFromBuffer(kFile.kBytes.data(), static_cast<std::uint32_t>(kFile.kBytes.size()));
    });
}

void BM_SmallObjectsRead(benchmark::State& state) { ReadBytes(state, Files().kSmallObjects); }
void BM_SmallObjectsLoadFromBuffer(benchmark::State& state) { LoadFromBuffer(state, Files().kSmallObjects); }
void BM_SmallObjectsLoadFromPath(benchmark::State& state) { LoadFromPath(state, Files().kSmallObjects); }
void BM_ArraysRead(benchmark::State& state) { ReadBytes(state, Files().kArrays); }
void BM_ArraysLoadFromBuffer(benchmark::State& state) { LoadFromBuffer(state, Files().kArrays); }
void BM_ArraysLoadFromPath(benchmark::State& state) { LoadFromPath(state, Files().kArrays); }

BENCHMARK(BM_SmallObjectsRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallObjectsLoadFromBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallObjectsLoadFromPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArraysRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArraysLoadFromBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArraysLoadFromPath)->Unit(benchmark::kMillisecond);

}  // namespace
