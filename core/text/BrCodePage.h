#pragma once
// Byte encodings of text files, for code that converts whole files or many small pieces and
// cannot afford a string per call: the ANSI code page (Windows-1252, one UTF-16 unit per
// byte, by table) and checked UTF-8.

#include <cstddef>

// The UTF-16 unit of one narrow byte.
char16_t BrAnsiToWideChar(unsigned char ucByte);
// Converts uiCount bytes into as many units; pcOut must hold uiCount units.
void BrAnsiToWide(const char* pcText, std::size_t uiCount, char16_t* pcOut);

// Decodes UTF-8 into pcOut, which must hold uiCount units (UTF-8 never takes more units
// than bytes). Returns the number of units written, or -1 when the bytes are not UTF-8
// (a bad sequence, an overlong form, a surrogate or a code point past U+10FFFF).
std::ptrdiff_t BrUtf8ToWide(const char* pcText, std::size_t uiCount, char16_t* pcOut);
