// The engine's own classes read from the kept NIF corpus (seeds and every input a fuzzing
// run found harmful) and then used as a game uses a model: each file loads and survives
// that use, or fails cleanly. Files named "valid-..." are sound and must load.

#include "engine/core/library/NiStaticData.h"
#include "engine/core/object/NiRefObject.h"
#include "engine/core/stream/NiObjectStream.h"
#include "tests/support/engine/NifGraphUse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(NiEngineCorpusTest, EveryKeptFileLoadsAndIsUsedOrFailsWithoutHarm) {
    NiStaticData::Startup();
    const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
    const std::filesystem::path kCorpus =
        std::filesystem::path(CAREMONT_ENGINE_CORE_TEST_DATA) / "stream" / "engine_corpus";
    std::size_t uiFiles = 0;
    for (const auto& kEntry : std::filesystem::directory_iterator(kCorpus)) {
        const std::string kName = kEntry.path().filename().string();
        SCOPED_TRACE(kName);
        std::ifstream kFile(kEntry.path(), std::ios::binary);
        const std::string kBytes{std::istreambuf_iterator<char>(kFile), std::istreambuf_iterator<char>()};
        NiObjectStream kStream;
        const bool bLoaded = kStream.LoadFromBuffer(kBytes.data(), static_cast<std::uint32_t>(kBytes.size()));
        if (bLoaded) {
            EXPECT_TRUE(fuzz_support::UseLoadedGraph(kStream));
        } else {
            EXPECT_NE(kStream.GetErrorCode(), 0u);
            EXPECT_EQ(kStream.GetTopLevelObjectCount(), 0u);
        }
        if (kName.rfind("valid-", 0) == 0) {
            EXPECT_TRUE(bLoaded) << kStream.GetErrorText();
        }
        ++uiFiles;
    }
    EXPECT_GT(uiFiles, 0u);
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
    NiStaticData::Shutdown();
}

}  // namespace
