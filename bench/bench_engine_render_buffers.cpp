// Packing a 10k-vertex mesh (positions, normals, colours, two texture sets) into its managed
// vertex buffer, everything dirty and positions only, against a memcpy of the packed bytes
// (the lower bound of any packer); and allocate/free pairs of regions in a shared geometry
// group's blocks.

#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/math/NiRgba.h"
#include "engine/core/math/NiVec2.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/object/NiPointer.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/NiDX9SharedGeometryGroup.h"
#include "engine/render/NiDX9UnsharedGeometryGroup.h"
#include "engine/render/NiDX9VertexBufferManager.h"
#include "platform/gfx/GfxCodes.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::uint16_t kVertices = 10000;
// Position, normal, colour and two sets.
constexpr std::uint32_t kStride = 12 + 12 + 4 + 16;
// 44 bytes a vertex times 10000 is 440000 bytes. PackMesh and the memcpy baseline both report this
// size, so their throughputs can be compared.
constexpr std::size_t kPackedBytes = std::size_t{kVertices} * kStride;

// A recording device whose log is emptied as the benchmark goes.
class Device {
public:
    // The downcast holds because the recording system hands out recording devices.
    Device() {
        NiStaticData::Startup();
        m_pkSystem = test_support::RecordingSystem::Create();
        gfx::GfxPresentParams kParams;
        kParams.m_uiBackBufferWidth = 16;
        kParams.m_uiBackBufferHeight = 16;
        kParams.m_uiBackBufferFormat = gfx::kFormatX8R8G8B8;
        kParams.m_uiBackBufferCount = 1;
        gfx::GfxDevice* pkDevice = nullptr;
        m_pkSystem->CreateDevice(0, gfx::kDeviceTypeHal, {}, gfx::kCreateHardwareVertexProcessing, kParams, &pkDevice);
        m_pkDevice = static_cast<test_support::RecordingDevice*>(pkDevice);
    }
    // The device goes before the system that made it. The null check covers a CreateDevice call
    // that left the pointer unset.
    ~Device() {
        if (m_pkDevice) m_pkDevice->Release();
        m_pkSystem->Release();
    }
    // Both raw pointers are released in the destructor, so a copy would release them twice.
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    test_support::RecordingDevice* Get() const { return m_pkDevice; }
    void ClearLog() { m_pkDevice->Log().clear(); }

private:
    test_support::RecordingSystem* m_pkSystem = nullptr;
    test_support::RecordingDevice* m_pkDevice = nullptr;
};

// The arrays are handed over to the mesh and not freed here. The two texture sets lie back to back
// in one array: set 0 fills elements 0 to 9999 and set 1 fills 10000 to 19999.
NiPointer<NiTriShapeData> MakeMesh() {
    auto* pkVertex = new NiVec3[kVertices];
    auto* pkNormal = new NiVec3[kVertices];
    auto* pkColor = new NiRgba[kVertices];
    auto* pkTexture = new NiVec2[2 * kVertices];
    for (std::uint32_t i = 0; i < kVertices; ++i) {
        pkVertex[i] = NiVec3(i * 0.5f, i * 0.25f, 1.0f);
        pkNormal[i] = NiVec3(0.0f, 1.0f, 0.0f);
        pkColor[i] = NiRgba((i % 255) / 255.0f, 0.5f, 0.25f, 1.0f);
        pkTexture[i] = NiVec2(i / 10000.0f, 0.5f);
        pkTexture[kVertices + i] = NiVec2(0.5f, i / 10000.0f);
    }
    auto* pusList = new std::uint16_t[3]{0, 1, 2};
    return new NiTriShapeData(kVertices, pkVertex, pkNormal, pkColor, pkTexture, 2, 0, 1, pusList);
}

// The first pack, with everything dirty, creates the stream. The timed packs pass that stream back
// in, so they refill it with the parts uiDirty names. kDevice is declared first and so outlives
// the manager, the group and the mesh.
void PackMesh(benchmark::State& state, std::uint32_t uiDirty) {
    Device kDevice;
    NiPointer<NiDX9VertexBufferManager> spManager = new NiDX9VertexBufferManager(kDevice.Get());
    NiDX9UnsharedGeometryGroup kGroup;
    kGroup.SetDevice(kDevice.Get());
    NiPointer<NiTriShapeData> spData = MakeMesh();
    kGroup.CreateBufferData(spData, nullptr);
    auto* pkBufferData = static_cast<NiDX9GeometryBufferData*>(spData->GetRendererData());
    NiDX9VertexStream* pkStream = spManager->PackGeometry(spData, nullptr, 0xFF, nullptr, nullptr);
    // The byte count reported below assumes a 44-byte stride, so another layout ends the run.
    // After SkipWithError the timed loop does not execute, but the release at the end still does.
    if (!pkStream || pkBufferData->GetVertexStride(0) != kStride) {
        state.SkipWithError("the mesh did not pack");
    }
    for (auto _ : state) {
        pkStream = spManager->PackGeometry(spData, nullptr, uiDirty, pkStream, nullptr);
        benchmark::DoNotOptimize(pkStream);
        // Without this the log would grow with the iterations. Clearing it is part of the measured
        // time.
        kDevice.ClearLog();
    }
    // The whole mesh is counted even when only positions are dirty, so both rates stand for meshes
    // per second in the same unit.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kPackedBytes));
    kGroup.ReleaseGeometryBufferData(spData);
}

void BM_PackMeshAllDirty(benchmark::State& state) { PackMesh(state, 0xFF); }
BENCHMARK(BM_PackMeshAllDirty);

void BM_PackMeshPositionsDirty(benchmark::State& state) { PackMesh(state, NiGeometryData::DIRTY_VERTICES); }
BENCHMARK(BM_PackMeshPositionsDirty);

// The lower bound: the packed bytes copied once.
void BM_MemcpyPackedBytes(benchmark::State& state) {
    std::vector<std::uint8_t> kSource(kPackedBytes, 1);
    std::vector<std::uint8_t> kDest(kPackedBytes);
    for (auto _ : state) {
        std::memcpy(kDest.data(), kSource.data(), kPackedBytes);
        benchmark::DoNotOptimize(kDest.data());
        // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kPackedBytes));
}
BENCHMARK(BM_MemcpyPackedBytes);

// Regions of 2..40 KB come and go beside 64 that stay, as geometry loads and unloads.
void BM_SharedGroupAllocateFreePairs(benchmark::State& state) {
    Device kDevice;
    NiDX9SharedGeometryGroup kGroup;
    kGroup.SetDevice(kDevice.Get());
    std::vector<std::unique_ptr<NiDX9GeometryBufferData>> kData;
    // Entries 0 to 63 keep their regions for the whole run. Entry 64 is the one that comes and
    // goes.
    for (std::uint32_t i = 0; i < 65; ++i) {
        auto spBufferData = std::make_unique<NiDX9GeometryBufferData>();
        spBufferData->SetStreamCount(1);
        spBufferData->SetVertexStride(0, 32);
        spBufferData->SetFVF(0x152);
        kGroup.AddBufferData(spBufferData.get());
        kData.push_back(std::move(spBufferData));
    }
    for (std::uint32_t i = 0; i < 64; ++i) {
        // Counts run from 64 to 1263 vertices, which at 32 bytes is 2048 to 40416 bytes. For i =
        // 33, 1221 % 1200 is 21, giving 85 vertices or 2720 bytes.
        kData[i]->SetVertexCount(64 + (i * 37) % 1200);
        kData[i]->SetStream(0, kGroup.CreateStreamBuffer(kData[i].get(), 0));
    }
    NiDX9GeometryBufferData& kMoving = *kData[64];
    std::uint32_t uiStep = 0;
    for (auto _ : state) {
        // 53 and 1200 share no factor, so 1200 steps in a row visit every size once before the
        // sequence repeats.
        kMoving.SetVertexCount(64 + (uiStep++ * 53) % 1200);
        NiDX9VertexStream* pkRegion = kGroup.CreateStreamBuffer(&kMoving, 0);
        kMoving.SetStream(0, pkRegion);
        benchmark::DoNotOptimize(pkRegion);
        kGroup.ReleaseStreamBuffer(&kMoving, 0);
        // Emptying the log once in 1024 steps bounds its size while adding little to the time of a
        // pair.
        if ((uiStep & 1023) == 0) kDevice.ClearLog();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    // kData is declared after kGroup and so destroyed before it. The group must let go of each
    // entry first.
    for (auto& spBufferData : kData) kGroup.ReleaseBufferData(spBufferData.get());
}
BENCHMARK(BM_SharedGroupAllocateFreePairs)->Iterations(100000);

}  // namespace
