#pragma once
// Text encodings. The program's narrow text is in the Windows-1252 code page and its
// wide text is UTF-16 in char16_t (never wchar_t, which is 32 bits here). The desktop,
// file names and terminals speak UTF-8.

#include <string>
#include <string_view>

namespace platform {

// The replacement for a character the narrow code page has no byte for.
inline constexpr char kUnmappableNarrowChar = '?';

std::u16string NarrowToWide(std::string_view cp1252);
std::string WideToNarrow(std::u16string_view utf16);

std::u16string Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view utf16);

std::string NarrowToUtf8(std::string_view cp1252);

}  // namespace platform
