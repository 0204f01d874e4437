/*
 * Converts text one character at a time, with the code point as the middle form between UTF-8 and
 * UTF-16. No conversion reports failure: what cannot be represented becomes '?' in narrow text and
 * U+FFFD in the others. The append helpers do not check their input, so the public loops pair
 * surrogates and reject bad values before calling them.
 */
#include "platform/PlatformText.h"

#include <array>

namespace platform {
namespace {

// Windows-1252 bytes 0x80-0x9F; the five undefined ones map to the C1 control of the
// same value, as the Windows conversion does.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t NarrowCharToWide(unsigned char c) {
    if (c >= 0x80 && c <= 0x9F) return kHighControls[c - 0x80];
    return c;
}

// Undoes NarrowCharToWide, so every byte survives the trip to wide and back. U+0080 to U+009F are
// kept out of the direct range: U+0081 is found in the table and returns to byte 0x81, while
// U+0080 is not there and becomes '?'.
char WideCharToNarrow(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
    }
    return kUnmappableNarrowChar;
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // U+20AC, for example, is written as E2 82 AC: the top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t code) {
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
    } else {
        // The subtraction leaves 20 bits, 10 for each half: U+1F600 becomes 0xF600, which gives
        // D83D and DE00.
        code -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (code >> 10));
        out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    }
}

constexpr char32_t kReplacementCharacter = 0xFFFD;

}  // namespace

std::u16string NarrowToWide(std::string_view cp1252) {
    std::u16string wide;
    wide.reserve(cp1252.size());
    for (char c : cp1252) wide += NarrowCharToWide(static_cast<unsigned char>(c));
    return wide;
}

std::string WideToNarrow(std::u16string_view utf16) {
    std::string narrow;
    narrow.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t c = utf16[i];
        // A surrogate pair is one character, and one replacement.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            ++i;
            narrow += kUnmappableNarrowChar;
            continue;
        }
        // An unpaired surrogate also comes here and, having no table entry, becomes one '?'.
        narrow += WideCharToNarrow(c);
    }
    return narrow;
}

std::u16string Utf8ToWide(std::string_view utf8) {
    std::u16string wide;
    // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
    wide.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // Length 0 marks a byte that cannot start a character: a stray continuation byte
        // (0x80-0xBF) or 0xF8 and above.
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // Settled before the loop, so a sequence cut short by the end of the text is never read
        // past it.
        bool valid = length != 0 && i + length <= utf8.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // kSmallest is indexed by length. The bytes C0 AF decode to 0x2F, below the 0x80 that two
        // bytes must reach, so they are refused.
        if (valid && (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) {
            valid = false;
        }
        if (!valid) {
            AppendUtf16(wide, kReplacementCharacter);
            // Skips only the lead byte, so a good character after a broken sequence is kept: E2 41
            // gives U+FFFD and then 'A'.
            ++i;
            continue;
        }
        AppendUtf16(wide, code);
        i += static_cast<std::size_t>(length);
    }
    return wide;
}

std::string WideToUtf8(std::u16string_view utf16) {
    std::string utf8;
    utf8.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t code = utf16[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // Also steps over the low half. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // Reached by a low half with no high half before it, or a high half with no low half
            // after it; the unit that follows is still converted by itself.
            code = kReplacementCharacter;
        }
        AppendUtf8(utf8, code);
    }
    return utf8;
}

// NarrowToWide produces no surrogates, so nothing is replaced on this route.
std::string NarrowToUtf8(std::string_view cp1252) { return WideToUtf8(NarrowToWide(cp1252)); }

}  // namespace platform
