#pragma once
// Byte encodings of text files, for code that converts whole files or many small pieces and
// cannot afford a string per call: the ANSI code page (Windows-1252, one UTF-16 unit per
// byte, by table) and checked UTF-8.

#include <cstddef>
#include <cstdint>
#include <cstring>

// The UTF-16 unit of one narrow byte.
char16_t BrAnsiToWideChar(unsigned char ucByte);
// Converts uiCount bytes into as many units; pcOut must hold uiCount units.
void BrAnsiToWide(const char* pcText, std::size_t uiCount, char16_t* pcOut);

// Decodes UTF-8 into pcOut, which must hold uiCount units (UTF-8 never takes more units
// than bytes). Returns the number of units written, or -1 when the bytes are not UTF-8
// (a bad sequence, an overlong form, a surrogate or a code point past U+10FFFF).
std::ptrdiff_t BrUtf8ToWide(const char* pcText, std::size_t uiCount, char16_t* pcOut);

// UTF-8 as UTF-16 units, as a loaded file is read: bytes that are not UTF-8 are the code
// page's. pcOut must hold uiCount units; returns the number written.
std::size_t BrUtf8OrAnsiToWide(const char* pcText, std::size_t uiCount, char16_t* pcOut);

// Widens the leading ASCII bytes of uiCount unit for byte into pcOut and returns how many
// there were: uiCount when the whole text is ASCII, as nearly every short value and text of
// a data document is. Inline, so that such pieces cost no call.
inline std::size_t BrAsciiPrefixToWide(const char* pcText, std::size_t uiCount, char16_t* pcOut) {
    std::size_t i = 0;
    for (; i + 8 <= uiCount; i += 8) {
        std::uint64_t ullBytes;
        std::memcpy(&ullBytes, pcText + i, 8);
        if ((ullBytes & 0x8080808080808080ull) != 0) break;
        for (std::size_t k = 0; k < 8; ++k) pcOut[i + k] = static_cast<unsigned char>(pcText[i + k]);
    }
    for (; i < uiCount && static_cast<unsigned char>(pcText[i]) < 0x80; ++i) {
        pcOut[i] = static_cast<unsigned char>(pcText[i]);
    }
    return i;
}

// BrUtf8OrAnsiToWide, with the ASCII text nearly every piece is widened inline.
inline std::size_t BrTextToWide(const char* pcText, std::size_t uiCount, char16_t* pcOut) {
    const std::size_t uiAscii = BrAsciiPrefixToWide(pcText, uiCount, pcOut);
    return uiAscii == uiCount ? uiAscii : BrUtf8OrAnsiToWide(pcText, uiCount, pcOut);
}
