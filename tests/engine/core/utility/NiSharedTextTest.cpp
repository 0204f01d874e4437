/*
 * Checks how shared text manages its buffers: copies share one until a change, assignment makes
 * its own, and appends stay in place while there is room. Most tests compare GetText() pointers,
 * since an equal address means the same buffer, while equal text alone would not show sharing.
 */
#include "engine/core/utility/NiSharedText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SharedTextCapacity, FollowsTheSizeSteps) {
    // A listed step is taken only if it exceeds the length, which leaves room for the terminator:
    // 31 fits in 32, but 32 needs 64. The step after 128 is 255, not 256, and 2000 characters get
    // exactly 2001.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0, 32}, {31, 32}, {32, 64}, {127, 128}, {128, 255}, {254, 255}, {255, 512}, {1023, 1024}, {2000, 2001}};
    for (const auto& [length, capacity] : cases) {
        EXPECT_EQ(NiSharedTextBuffer::CapacityFor(length), capacity) << length;
    }
}

TEST(SharedText, CopiesShareUntilOneChanges) {
    const NiSharedText first("hospital");
    NiSharedText copy(first);
    EXPECT_EQ(copy.GetText(), first.GetText());
    copy.Append(" wing");
    EXPECT_STREQ(first.GetText(), "hospital");
    EXPECT_STREQ(copy.GetText(), "hospital wing");
    EXPECT_NE(copy.GetText(), first.GetText());
    // Once the copy has moved to its own buffer, the first text is the sole holder again.
    EXPECT_FALSE(first.IsShared());
}

TEST(SharedText, AppendingItsOwnTextDoublesIt) {
    NiSharedText text("ab");
    text.Append(text.GetText());
    EXPECT_STREQ(text.GetText(), "abab");
    EXPECT_EQ(text.GetLength(), 4u);

    NiSharedText longer(std::string(40, 'x').c_str());
    // The 40 characters sit in a buffer of 64, and adding 30 more needs a larger one. The source
    // lies inside the old buffer, which therefore has to last until the text is copied.
    longer.Append(longer.GetText() + 10);
    EXPECT_EQ(longer.GetLength(), 70u);
}

// A value that holds its buffer alone appends into it while length + added + 2 stays below
// the capacity, so room set aside up front is used rather than given up.
TEST(SharedText, AnUnsharedBufferWithRoomTakesAppendsInPlace) {
    struct Case {
        const char* pcName;
        int iReserved;  // below 0: start from pcStart instead
        const char* pcStart;
        std::vector<std::string> kAppends;
        bool bSameBuffer;
    };
    // The limits, worked out: 8 + 22 + 2 = 32 is not below 32, so the text moves, while 8 + 21 + 2
    // = 31 stays. Reserving 200 gives 255: 3 + 249 + 2 = 254 stays and 3 + 250 + 2 = 255 moves.
    const Case kCases[] = {
        {"short text, room of 32", -1, "hospital", {" wing"}, true},
        {"text filling 32 exactly", -1, "hospital", {std::string(22, 'x')}, false},
        {"text one short of 32", -1, "hospital", {std::string(21, 'x')}, true},
        {"reserved 200 (255 bytes), one large append", 200, "", {std::string(200, 'x')}, true},
        {"reserved 200, small then large", 200, "", {"abc", std::string(249, 'y')}, true},
        {"reserved 200, past the room", 200, "", {"abc", std::string(250, 'y')}, false},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcName);
        NiSharedText text = kCase.iReserved >= 0 ? NiSharedText(kCase.iReserved) : NiSharedText(kCase.pcStart);
        // Kept only to compare addresses; after an append that moves the text, it may no longer be
        // read.
        const char* pcBefore = text.GetText();
        std::string kExpected = text.GetText();
        for (const std::string& kAppend : kCase.kAppends) {
            text.Append(kAppend.c_str());
            kExpected += kAppend;
        }
        EXPECT_EQ(text.GetText() == pcBefore, kCase.bSameBuffer);
        EXPECT_EQ(std::string(text.GetText()), kExpected);
        EXPECT_EQ(text.GetLength(), kExpected.size());
    }
}

TEST(SharedText, GrowsWhenAppendsPassTheCapacity) {
    NiSharedText text;
    for (int i = 0; i < 100; ++i) text.AppendChar(static_cast<char>('a' + i % 26));
    EXPECT_EQ(text.GetLength(), 100u);
    EXPECT_EQ(std::string(text.GetText()).substr(0, 3), "abc");
    text.Append(std::string(2000, 'z').c_str());
    EXPECT_EQ(text.GetLength(), 2100u);
}

TEST(SharedText, AssignmentNeverShares) {
    const NiSharedText source("wall.dds");
    NiSharedText target;
    target = source;
    EXPECT_STREQ(target.GetText(), "wall.dds");
    // Unlike copy construction, assignment gives the target a buffer of its own even before either
    // text changes.
    EXPECT_NE(target.GetText(), source.GetText());
}

TEST(SharedText, SubstringKeepsTheRangeOrGivesEmpty) {
    const NiSharedText text("abcd");
    NiSharedText out;
    // The end is exclusive, so 1 to 3 gives "bc". That text is still in out when the next call
    // runs, which shows that an empty range clears the output.
    text.Substring(out, 1, 3);
    EXPECT_STREQ(out.GetText(), "bc");
    text.Substring(out, 3, 3);
    EXPECT_STREQ(out.GetText(), "");
    text.Substring(out, -1, 2);
    EXPECT_STREQ(out.GetText(), "");
    // An end past the length of 4 gives empty text; the range is not clipped to "cd".
    text.Substring(out, 2, 5);
    EXPECT_STREQ(out.GetText(), "");
}

TEST(SharedText, ComparesIgnoringCaseAndFindsTheLastCharacter) {
    const NiSharedText text("abc");
    EXPECT_TRUE(text.EqualsIgnoreCase("ABC"));
    // The longer text begins with the other one, so a comparison that stops at the shorter length
    // would fail here.
    EXPECT_FALSE(NiSharedText("abcd").EqualsIgnoreCase("ABC"));
    EXPECT_FALSE(text.EqualsIgnoreCase(nullptr));
    const NiSharedText path("Data\\Models\\chair.nif");
    // The backslashes stand at 4 and 11, and the later one is wanted.
    EXPECT_EQ(path.FindLast('\\'), 11);
    EXPECT_EQ(path.FindLast('#'), -1);
    // The terminator is not part of the text, so searching for it finds nothing.
    EXPECT_EQ(path.FindLast('\0'), -1);
}

TEST(SharedText, ConcatenationLeavesTheOperandsAlone) {
    const NiSharedText left("Save");
    const NiSharedText joined = left + NiSharedText("1") + ".sav" + '!';
    EXPECT_STREQ(joined.GetText(), "Save1.sav!");
    EXPECT_STREQ(left.GetText(), "Save");
}

TEST(SharedText, BuffersAreLiveObjectsUntilTheLastHolderGoes) {
    const std::uint32_t before = NiRefObject::LiveObjectCount();
    {
        NiSharedText a("one");
        NiSharedText b(a);
        NiSharedText c(64);
        // Three texts but two buffers: a and b share one, and c has its own from the reserved
        // room.
        EXPECT_EQ(NiRefObject::LiveObjectCount(), before + 2);
    }
    EXPECT_EQ(NiRefObject::LiveObjectCount(), before);
}

}  // namespace
