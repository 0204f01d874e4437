// Core services against their standard baselines: small-block allocation on the pool and
// heap allocators against malloc/free, and the text-keyed hash map against
// std::unordered_map<std::string, ...>.

#include "core/containers/BrStringMap.h"
#include "core/memory/BrHeapAllocator.h"
#include "core/memory/BrMemoryManager.h"
#include "core/memory/BrPoolAllocator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// With sizes of at most 256 bytes, the live blocks never ask for more than 256 KiB together.
constexpr std::size_t kLiveBlocks = 1024;
constexpr std::size_t kSizeTable = 4096;

// Sizes 16 to 256 bytes, mixed; the same sequence for every contender.
const std::vector<std::uint32_t>& Sizes() {
    // The fixed seed and the single build on first use give every run and every allocator the same
    // table.
    static const std::vector<std::uint32_t> s_kSizes = [] {
        std::mt19937 kRandom(42);
        std::vector<std::uint32_t> kSizes(kSizeTable);
        for (auto& uiSize : kSizes) {
            // The remainder runs from 0 to 240, so both 16 and 256 can occur.
            uiSize = 16 + kRandom() % 241;
        }
        return kSizes;
    }();
    return s_kSizes;
}

// Raw memory for an allocator to manage. It holds 16 bytes more than asked, so that uiBytes remain
// usable from Base(), which lies 16 bytes in. It must outlive the allocator built on it, hence its
// declaration first in the benchmarks.
struct Region {
    explicit Region(std::size_t uiBytes) : m_pucBytes(new unsigned char[uiBytes + 16]), m_uiBytes(uiBytes) {}
    void* Base() const { return m_pucBytes.get() + 16; }
    std::unique_ptr<unsigned char[]> m_pucBytes;
    std::size_t m_uiBytes;
};

// Keeps 1024 blocks alive; each step frees one and allocates a new one in its place.
template <typename AllocateFn, typename FreeFn>
void RunAllocateFreePairs(benchmark::State& kState, AllocateFn Allocate, FreeFn Free) {
    // Fetched before the loop so that building the table on first use is not timed.
    const auto& kSizes = Sizes();
    std::vector<void*> kLive(kLiveBlocks);
    for (std::size_t i = 0; i < kLiveBlocks; ++i) {
        kLive[i] = Allocate(kSizes[i]);
    }
    std::size_t uiStep = 0;
    for (auto _ : kState) {
        // 7 shares no factor with 1024, so each run of 1,024 steps visits every slot once, in
        // strides: 0, 7, 14 and so on, with step 147 wrapping to slot 5. Blocks are therefore
        // freed in another order than the first fill made them.
        const std::size_t uiSlot = (uiStep * 7) % kLiveBlocks;
        Free(kLive[uiSlot]);
        // The table is four times as long as the slot array, so a slot cycles through four sizes
        // before the pattern repeats after 4,096 steps.
        kLive[uiSlot] = Allocate(kSizes[uiStep % kSizeTable]);
        benchmark::DoNotOptimize(kLive[uiSlot]);
        ++uiStep;
    }
    // Runs after the timing and hands every block back while the caller's allocator still exists.
    for (void* pv : kLive) {
        Free(pv);
    }
    // One item is one free together with the allocation that replaces it.
    kState.SetItemsProcessed(kState.iterations());
}

void BM_MallocFree(benchmark::State& kState) {
    RunAllocateFreePairs(kState, [](std::size_t n) { return std::malloc(n); }, [](void* pv) { std::free(pv); });
}
BENCHMARK(BM_MallocFree);

void BM_PoolAllocatorAllocateFree(benchmark::State& kState) {
    // 16 MiB is 64 times the largest possible live payload, which leaves ample room for headers
    // and fragmentation.
    Region kRegion(16 << 20);
    BrPoolAllocator kPool(kRegion.Base(), 16 << 20, "Bench");
    RunAllocateFreePairs(kState, [&](std::size_t n) { return kPool.Allocate(n); }, [&](void* pv) { kPool.Free(pv); });
}
BENCHMARK(BM_PoolAllocatorAllocateFree);

void BM_HeapAllocatorAllocateFree(benchmark::State& kState) {
    // The same size as the pool's region, so the two allocators work under equal conditions.
    Region kRegion(16 << 20);
    BrHeapAllocator kHeap(kRegion.Base(), 16 << 20, "Bench");
    RunAllocateFreePairs(kState, [&](std::size_t n) { return kHeap.Allocate(n); }, [&](void* pv) { kHeap.Free(pv); });
}
BENCHMARK(BM_HeapAllocatorAllocateFree);

constexpr int kKeyCount = 100000;

// Builds the key texts once. They share a long prefix and differ only in the number, so a
// comparison has to go past 16 equal characters. The largest number, 99,999 x 7,919 = 791,892,081,
// fits an int, and the longest text is 30 characters, well within the buffer.
const std::vector<std::string>& Keys() {
    static const std::vector<std::string> s_kKeys = [] {
        std::vector<std::string> kKeys;
        kKeys.reserve(kKeyCount);
        char acKey[64];
        for (int i = 0; i < kKeyCount; ++i) {
            std::snprintf(acKey, sizeof(acKey), "GameData/Object_%d.Name", i * 7919);
            kKeys.emplace_back(acKey);
        }
        return kKeys;
    }();
    return s_kKeys;
}

// The length includes the terminating null, so a text of three characters passes 4. The key relies
// on the string's own characters, which is sound here because Keys() lives until the program
// exits.
BrStringKey Borrowed(const std::string& kKey) {
    return BrStringKey::Borrowed(kKey.c_str(), static_cast<std::uint32_t>(kKey.size() + 1));
}

// A pool in slot (1, 2), where the maps take their memory, for the life of one benchmark.
class MapPool {
public:
    // The region is declared before the pool, so it is built first and destroyed last. The
    // destructor empties the slot before either goes. A map using the slot must be gone by then,
    // which is why the benchmarks declare their MapPool ahead of the map.
    MapPool() : m_kRegion(64 << 20), m_kPool(m_kRegion.Base(), 64 << 20, "Bench") {
        BrMemoryManager::Get()->SetAllocator(1, 2, &m_kPool);
    }
    ~MapPool() { BrMemoryManager::Get()->SetAllocator(1, 2, nullptr); }

private:
    Region m_kRegion;
    BrPoolAllocator m_kPool;
};

void InsertBorrowed(BrStringMap<int>& kMap) {
    const auto& kKeys = Keys();
    for (int i = 0; i < kKeyCount; ++i) {
        kMap.Insert(Borrowed(kKeys[i]), i);
    }
}

// Adds up what Find returns for each key and passes the sum to DoNotOptimize, so the compiler
// cannot drop the look-ups. The find functions dereference their result unchecked, so every key
// must have been inserted before.
template <typename FindFn>
void FindEveryKey(FindFn Find) {
    long lSum = 0;
    for (const auto& kKey : Keys()) {
        lSum += Find(kKey);
    }
    benchmark::DoNotOptimize(lSum);
}

// Each entry makes its own std::string from the key, so the standard map pays for copying texts,
// as the copied-key benchmark does.
void FillUnordered(std::unordered_map<std::string, int>& kMap) {
    const auto& kKeys = Keys();
    for (int i = 0; i < kKeyCount; ++i) {
        kMap.emplace(kKeys[i], i);
    }
}

// Insert all 100k keys into a fresh map, then look every one up.
void BM_BrStringMapInsertLookup(benchmark::State& kState) {
    MapPool kPool;
    for (auto _ : kState) {
        // Lives for one pass, so its construction and destruction are timed along with the inserts
        // and look-ups.
        BrStringMap<int> kMap(1, 2, 2, 256, 4);
        InsertBorrowed(kMap);
        FindEveryKey([&](const std::string& kKey) { return *kMap.Find(Borrowed(kKey)); });
    }
    // An item is one key, covering both its insert and its look-up.
    kState.SetItemsProcessed(kState.iterations() * kKeyCount);
}
BENCHMARK(BM_BrStringMapInsertLookup)->Unit(benchmark::kMillisecond);

// The same with copied keys, as maps that own their texts do.
void BM_BrStringMapInsertCopiedLookup(benchmark::State& kState) {
    const auto& kKeys = Keys();
    MapPool kPool;
    for (auto _ : kState) {
        BrStringMap<int> kMap(1, 2, 2, 256, 4);
        for (int i = 0; i < kKeyCount; ++i) {
            BrStringKey kKey(1, 2, kKeys[i].c_str());
            kMap.Insert(kKey, i);
            // Released only after the insert. All local keys are gone by the time the look-ups
            // start.
            kKey.Release();
        }
        // Looks up by plain C string, with no length given, unlike the borrowed benchmarks.
        FindEveryKey([&](const std::string& kKey) { return *kMap.Find(kKey.c_str()); });
    }
    kState.SetItemsProcessed(kState.iterations() * kKeyCount);
}
BENCHMARK(BM_BrStringMapInsertCopiedLookup)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapInsertLookup(benchmark::State& kState) {
    for (auto _ : kState) {
        std::unordered_map<std::string, int> kMap;
        FillUnordered(kMap);
        FindEveryKey([&](const std::string& kKey) { return kMap.find(kKey)->second; });
    }
    kState.SetItemsProcessed(kState.iterations() * kKeyCount);
}
BENCHMARK(BM_UnorderedMapInsertLookup)->Unit(benchmark::kMillisecond);

// Lookups alone: the map is filled once, outside the timing, and every key is found in
// each pass.
void BM_BrStringMapFind(benchmark::State& kState) {
    MapPool kPool;
    BrStringMap<int> kMap(1, 2, 2, 256, 4);
    InsertBorrowed(kMap);
    for (auto _ : kState) {
        FindEveryKey([&](const std::string& kKey) { return *kMap.Find(Borrowed(kKey)); });
    }
    kState.SetItemsProcessed(kState.iterations() * kKeyCount);
}
BENCHMARK(BM_BrStringMapFind)->Unit(benchmark::kMillisecond);

// The hashes alone, for every key of a pass: what a look-up spends before its first load
// of the map.
void BM_BrStringKeyHash(benchmark::State& kState) {
    for (auto _ : kState) {
        // A new key is built for every text, so the figure covers building the key as well as
        // hashing it.
        FindEveryKey([](const std::string& kKey) { return static_cast<long>(Borrowed(kKey).HashValue()); });
    }
    kState.SetItemsProcessed(kState.iterations() * kKeyCount);
}
BENCHMARK(BM_BrStringKeyHash)->Unit(benchmark::kMillisecond);

void BM_StdStringHash(benchmark::State& kState) {
    const std::hash<std::string> kHash;
    for (auto _ : kState) {
        FindEveryKey([&](const std::string& kKey) { return static_cast<long>(kHash(kKey)); });
    }
    kState.SetItemsProcessed(kState.iterations() * kKeyCount);
}
BENCHMARK(BM_StdStringHash)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapFind(benchmark::State& kState) {
    std::unordered_map<std::string, int> kMap;
    FillUnordered(kMap);
    for (auto _ : kState) {
        FindEveryKey([&](const std::string& kKey) { return kMap.find(kKey)->second; });
    }
    kState.SetItemsProcessed(kState.iterations() * kKeyCount);
}
BENCHMARK(BM_UnorderedMapFind)->Unit(benchmark::kMillisecond);

}  // namespace
