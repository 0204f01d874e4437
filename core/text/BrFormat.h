#pragma once
// The program's own printf for narrow and UTF-16 text, with the conventions its format
// strings were written for: in a narrow format %s is narrow text and %S wide text, in a
// wide format %s is wide text and %S narrow text (%hs is always narrow, %ls and %ws always
// wide; %c and %C likewise). %I64d/%I64u/%I64x take 64-bit integers; %n is not supported.
// The output is always terminated and never passes the buffer; the result is the number of
// units the whole text needed (without the terminator), so a result >= the buffer size
// means it was cut.

#include <cstdarg>
#include <cstddef>

int BrFormatV(char* pcBuffer, std::size_t uiSize, const char* pcFormat, std::va_list kArgs);
int BrFormatV(char16_t* pcBuffer, std::size_t uiSize, const char16_t* pcFormat, std::va_list kArgs);
int BrFormat(char* pcBuffer, std::size_t uiSize, const char* pcFormat, ...);
int BrFormat(char16_t* pcBuffer, std::size_t uiSize, const char16_t* pcFormat, ...);
