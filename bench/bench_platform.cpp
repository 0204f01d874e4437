// Opening data files by their Windows-style names: the cached case-insensitive lookup
// against a plain stat of the exact name, its lower bound, and asking after a name the
// folder does not hold (the asset search tries several spellings of each file).

#include "platform/PlatformFileSystem.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class DataTree {
public:
    DataTree() {
        m_root = std::filesystem::temp_directory_path() / "caremont-bench-paths";
        std::filesystem::create_directories(m_root / "GameData/UI/HUD");
        for (int i = 0; i < 200; ++i) {
            std::ofstream(m_root / "GameData/UI/HUD" / ("Panel" + std::to_string(i) + ".xml")) << "x";
        }
        // Game data was unpacked long before it is read.
        const auto anHourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        for (const char* folder : {"", "GameData", "GameData/UI", "GameData/UI/HUD"}) {
            std::filesystem::last_write_time(m_root / folder, anHourAgo);
        }
    }
    ~DataTree() { std::filesystem::remove_all(m_root); }
    std::string Path(const std::string& relative) const { return (m_root / relative).string(); }

private:
    std::filesystem::path m_root;
};

const DataTree& Tree() {
    static const DataTree tree;
    return tree;
}

void BM_StatExactName(benchmark::State& state) {
    const std::string path = Tree().Path("GameData/UI/HUD/Panel150.xml");
    for (auto _ : state) {
        struct stat info {};
        benchmark::DoNotOptimize(stat(path.c_str(), &info));
    }
}
BENCHMARK(BM_StatExactName);

void BM_ResolveExactName(benchmark::State& state) {
    const std::string path = Tree().Path("GameData/UI/HUD/Panel150.xml");
    for (auto _ : state) benchmark::DoNotOptimize(platform::ResolveExistingPath(path));
}
BENCHMARK(BM_ResolveExactName);

void BM_ResolveOtherCaseAndBackslashes(benchmark::State& state) {
    const std::string path = Tree().Path("gamedata\\ui\\hud\\PANEL150.XML");
    for (auto _ : state) benchmark::DoNotOptimize(platform::ResolveExistingPath(path));
}
BENCHMARK(BM_ResolveOtherCaseAndBackslashes);

void BM_ResolveMissingName(benchmark::State& state) {
    const std::string path = Tree().Path("gamedata\\ui\\hud\\Panel999.xml");
    for (auto _ : state) benchmark::DoNotOptimize(platform::ResolveExistingPath(path));
}
BENCHMARK(BM_ResolveMissingName);

}  // namespace
