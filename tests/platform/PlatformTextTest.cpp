#include "platform/PlatformText.h"

#include <gtest/gtest.h>

namespace {

TEST(NarrowText, MapsTheWindows1252HighRangeBothWays) {
    // Euro sign, left double quote, e acute, y diaeresis.
    const std::string narrow = "\x80\x93\xE9\xFF";
    const std::u16string wide = platform::NarrowToWide(narrow);
    EXPECT_EQ(wide, (std::u16string{0x20AC, 0x201C, 0x00E9, 0x00FF}));
    EXPECT_EQ(platform::WideToNarrow(wide), narrow);
}

TEST(NarrowText, KeepsTheUndefinedBytesAsControlCharacters) {
    for (unsigned char undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
        const std::string narrow(1, static_cast<char>(undefined));
        EXPECT_EQ(platform::NarrowToWide(narrow), std::u16string(1, undefined));
        EXPECT_EQ(platform::WideToNarrow(platform::NarrowToWide(narrow)), narrow);
    }
}

TEST(NarrowText, ReplacesCharactersOutsideTheCodePage) {
    // Cyrillic Zhe, and U+1F600 as a surrogate pair: one replacement each.
    EXPECT_EQ(platform::WideToNarrow(u"a\u0416b\U0001F600c"), "a?b?c");
}

TEST(Utf8Text, RoundTripsEveryPlane) {
    const std::u16string wide = u"Caf\u00e9 \u0416 \u20AC \U0001F600";
    const std::string utf8 = platform::WideToUtf8(wide);
    EXPECT_EQ(utf8, "Caf\xC3\xA9 \xD0\x96 \xE2\x82\xAC \xF0\x9F\x98\x80");
    EXPECT_EQ(platform::Utf8ToWide(utf8), wide);
}

TEST(Utf8Text, ReplacesMalformedSequences) {
    // A lone continuation byte, a truncated sequence, an overlong slash and an encoded surrogate.
    EXPECT_EQ(platform::Utf8ToWide("a\x80z"), u"a\uFFFDz");
    EXPECT_EQ(platform::Utf8ToWide("a\xE2\x82"), u"a\uFFFD\uFFFD");
    EXPECT_EQ(platform::Utf8ToWide("\xC0\xAF"), u"\uFFFD\uFFFD");
    EXPECT_EQ(platform::Utf8ToWide("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(platform::WideToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Utf8Text, ConvertsNarrowTextForTheDesktop) {
    EXPECT_EQ(platform::NarrowToUtf8("\x80 5"), "\xE2\x82\xAC 5");
}

}  // namespace
