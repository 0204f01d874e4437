// Writing vertex data and textures through the OpenGL device's locks, in bytes per second,
// against memcpy of the same bytes, the baseline: 64 MB through a dynamic vertex buffer used
// as a ring (no-overwrite locks, a discard lock when it wraps), and one 2048 x 2048 A8R8G8B8
// texture locked, filled and uploaded.

#include "bench/BenchGlDevice.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxTexture.h"
#include "platform/gfx/GfxVertexBuffer.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace gfx;
using bench_gl::MakeDevice;

// Times two upload paths, each paired with a memcpy benchmark that moves the same bytes from the
// same Source buffer. The ring pair writes 1024 chunks of 64 KB per iteration, so it goes round
// the 4 MB ring 16 times. The texture pair copies the whole 16 MB source at once. Devices, buffers
// and the source are made ahead of the timed loops, so the rates cover just locking, copying and
// unlocking.
constexpr std::size_t kRingBytes = 4u << 20;
constexpr std::size_t kChunkBytes = 64u << 10;
constexpr std::size_t kTotalBytes = 64u << 20;
constexpr std::uint32_t kTextureEdge = 2048;

const std::vector<std::uint8_t>& Source() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> made(std::size_t{kTextureEdge} * kTextureEdge * 4);
        // The cast keeps the low byte, so i = 9 gives 279 - 256 = 23 and the pattern repeats every
        // 256 bytes.
        for (std::size_t i = 0; i < made.size(); ++i) made[i] = static_cast<std::uint8_t>(i * 31);
        return made;
    }();
    return bytes;
}

void BM_VertexRingThroughLocks(benchmark::State& state) {
    GfxPtr<GfxDevice> device = MakeDevice();
    GfxPtr<GfxVertexBuffer> ring;
    // Without a device the test stops before the call through it. The device is declared first, so
    // the ring is released before it.
    if (!device || Failed(device->CreateVertexBuffer(kRingBytes, kUsageDynamic | kUsageWriteOnly, 0, kPoolDefault,
                                                     ring.Receive()))) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const std::uint8_t* source = Source().data();
    for (auto _ : state) {
        std::size_t offset = 0;
        for (std::size_t written = 0; written < kTotalBytes; written += kChunkBytes) {
            // The chunk at 4,128,768 ends exactly at the ring's end and still fits; the next one
            // would start at 4,194,304 and goes back to 0.
            const bool wrap = offset + kChunkBytes > kRingBytes;
            if (wrap) offset = 0;
            void* data = nullptr;
            // The first chunk discards too, because each iteration starts again at offset 0 over
            // data of the previous one. Between two discards the offsets only rise, so no chunk
            // locked with no-overwrite overlaps an earlier one.
            ring->Lock(static_cast<std::uint32_t>(offset), kChunkBytes, &data,
                       wrap || written == 0 ? kLockDiscard : kLockNoOverwrite);
            // The remainder is taken by 255 chunks, not 256, so the start plus a full chunk stays
            // inside the source; chunk 255 reads from 0 again.
            std::memcpy(data, source + (written % (Source().size() - kChunkBytes)), kChunkBytes);
            ring->Unlock();
            offset += kChunkBytes;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotalBytes));
}
BENCHMARK(BM_VertexRingThroughLocks)->Unit(benchmark::kMillisecond);

void BM_VertexRingMemcpy(benchmark::State& state) {
    std::vector<std::uint8_t> ring(kRingBytes);
    const std::uint8_t* source = Source().data();
    for (auto _ : state) {
        std::size_t offset = 0;
        for (std::size_t written = 0; written < kTotalBytes; written += kChunkBytes) {
            if (offset + kChunkBytes > kRingBytes) offset = 0;
            std::memcpy(ring.data() + offset, source + (written % (Source().size() - kChunkBytes)), kChunkBytes);
            offset += kChunkBytes;
        }
        // Nothing reads the ring, so this keeps the compiler from dropping the copies.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotalBytes));
}
BENCHMARK(BM_VertexRingMemcpy)->Unit(benchmark::kMillisecond);

void BM_TextureUploadThroughLock(benchmark::State& state) {
    GfxPtr<GfxDevice> device = MakeDevice();
    GfxPtr<GfxTexture> texture;
    if (!device || Failed(device->CreateTexture(kTextureEdge, kTextureEdge, 1, 0, kFormatA8R8G8B8, kPoolManaged,
                                                texture.Receive()))) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const std::vector<std::uint8_t>& source = Source();
    for (auto _ : state) {
        GfxLockedRect locked;
        texture->LockRect(0, locked, nullptr, 0);
        // One copy for all rows presupposes that they lie 2048 * 4 = 8192 bytes apart, without
        // padding.
        std::memcpy(locked.m_pvBits, source.data(), source.size());
        texture->UnlockRect(0);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_TextureUploadThroughLock)->Unit(benchmark::kMillisecond);

void BM_TextureMemcpy(benchmark::State& state) {
    const std::vector<std::uint8_t>& source = Source();
    std::vector<std::uint8_t> copy(source.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_TextureMemcpy)->Unit(benchmark::kMillisecond);

}  // namespace
