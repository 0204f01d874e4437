/*
 * Checks the path and small system helpers: where a texture file is looked for, how paths are
 * split and rebuilt, case-blind comparison, conversion of shorts to floats, and the replaceable
 * file factory. The resolver works as an iterator: names are set first, then candidates are drawn
 * until it reports none.
 */
#include "engine/core/system/NiPath.h"
#include "engine/core/system/NiPathResolver.h"
#include "engine/core/system/NiSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Draws candidates until the resolver is exhausted, so a caller must use Reset before drawing
// again.
std::vector<std::string> AllCandidates(NiPathResolver& resolver) {
    std::vector<std::string> candidates;
    char path[260];
    while (resolver.NextCandidate(path, sizeof(path))) candidates.emplace_back(path);
    return candidates;
}

TEST(PathResolver, ProposesTheFourPlacesInOrderThenNothing) {
    NiPathResolver resolver;
    resolver.SetBase("C:\\Art\\model.nif");
    resolver.SetFileName("Tex\\wall.dds");
    // The order is the name as given, its last part alone, then both again under the base's
    // folder; "model.nif" itself is dropped from the base.
    EXPECT_EQ(AllCandidates(resolver),
              (std::vector<std::string>{"Tex\\wall.dds", "wall.dds", "C:\\Art\\Tex\\wall.dds", "C:\\Art\\wall.dds"}));
    char path[260];
    EXPECT_FALSE(resolver.NextCandidate(path, sizeof(path)));
    resolver.Reset();
    EXPECT_TRUE(resolver.NextCandidate(path, sizeof(path)));
    EXPECT_STREQ(path, "Tex\\wall.dds");
}

TEST(PathResolver, WorksWithoutABaseFolder) {
    NiPathResolver resolver;
    resolver.SetBase(nullptr);
    resolver.SetFileName("Textures/floor.tga");
    // With no base folder the last two places equal the first two, and the repeats are not
    // filtered out.
    EXPECT_EQ(AllCandidates(resolver), (std::vector<std::string>{"Textures/floor.tga", "floor.tga",
                                                                 "Textures/floor.tga", "floor.tga"}));
}

TEST(PathResolver, TakesAFileNameFromItsOwnName) {
    // The name itself, and its tail without the folder (memory the copy writes over).
    NiPathResolver resolver;
    resolver.SetFileName("Tex/floor.tga");
    resolver.SetFileName(resolver.GetFileName());
    EXPECT_STREQ(resolver.GetFileName(), "Tex/floor.tga");
    resolver.SetFileName(resolver.GetFileName() + 4);
    EXPECT_STREQ(resolver.GetFileName(), "floor.tga");
    EXPECT_EQ(AllCandidates(resolver), (std::vector<std::string>{"floor.tga", "floor.tga", "floor.tga", "floor.tga"}));
}

TEST(MakePath, InsertsTheSecondFolderWithOneSeparator) {
    NiSplitPathRecord record;
    NiSplitPath("Data\\Models\\chair.nif", record);
    EXPECT_STREQ(record.m_acDir, "Data\\Models\\");
    EXPECT_STREQ(record.m_acFileName, "chair");
    EXPECT_STREQ(record.m_acExt, ".nif");
    NiCopyText(record.m_acSubDir, sizeof(record.m_acSubDir), "Old/");
    char out[64];
    NiMakePath(record, out, sizeof(out));
    // "Old/" already ends in a separator, so no second one is added.
    EXPECT_STREQ(out, "Data\\Models\\Old/chair.nif");
    // Eight bytes hold seven characters and the terminator; a longer path is cut.
    NiMakePath(record, out, 8);
    EXPECT_STREQ(out, "Data\\Mo");
}

TEST(Stricmp, IgnoresTheCaseOfAToZOnly) {
    EXPECT_EQ(NiStricmp("Wall.DDS", "wall.dds"), 0);
    EXPECT_LT(NiStricmp("abc", "ABD"), 0);
    EXPECT_GT(NiStricmp("abcd", "ABC"), 0);
    // These two bytes differ by 0x20, just as "A" and "a" do, but lie outside A to Z and so stay
    // different.
    EXPECT_NE(NiStricmp("\xC9", "\xE9"), 0);
}

TEST(ShortsToFloats, MapsTheExtremesToOffsetPlusAndMinusScale) {
    const short values[] = {32767, -32767, 0};
    float out[3];
    NiShortsToFloats(values, 2.0f, 0.5f, out, 3);
    EXPECT_FLOAT_EQ(out[0], 2.5f);
    EXPECT_FLOAT_EQ(out[1], 1.5f);
    EXPECT_FLOAT_EQ(out[2], 2.0f);
}

TEST(ShortsToFloats, GivesTheRoundedQuotientBy32767OfEverySixteenBitValue) {
    for (int value = -32768; value <= 32767; ++value) {
        const short input = static_cast<short>(value);
        float out = 0.0f;
        NiShortsToFloats(&input, 0.0f, 1.0f, &out, 1);
        // The comparison is exact, so multiplying by a rounded reciprocal could fail it. -32768 is
        // not clamped and gives slightly less than -1.
        ASSERT_EQ(out, static_cast<float>(value) / 32767.0f) << value;
    }
}

TEST(SystemHooks, ReplaceAndRestoreTheFileObjectFactory) {
    static int s_calls = 0;
    // The lambda can count calls without a capture because s_calls is static.
    NiSetFileObjectFactory([](const char*, NiFileMode, unsigned int) -> NiByteStream* {
        ++s_calls;
        return nullptr;
    });
    EXPECT_EQ(NiCreateFileObject("x", NI_FILE_READ, 0), nullptr);
    EXPECT_EQ(s_calls, 1);
    // Null brings the default factory back. It returns an object even for a missing file, so
    // callers must test IsGood and delete it.
    NiSetFileObjectFactory(nullptr);
    NiByteStream* stream = NiCreateFileObject("/no/such/file", NI_FILE_READ, 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->IsGood());
    delete stream;
    EXPECT_EQ(s_calls, 1);
}

}  // namespace
