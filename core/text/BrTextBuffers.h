#pragma once
// Bounded copy and format into the fixed text buffers of records (64 and 256 characters).
// Every function is told or knows the buffer's size, never writes past it and always
// terminates; a longer text is cut to fit. Formatting uses BrFormat's conversions.

#include <cstddef>

char* ClearText64(char* pcBuffer);
char* ClearText256(char* pcBuffer);
char* BrCopyText64(char* pcBuffer, const char* pcText);
char* BrCopyText256(char* pcBuffer, const char* pcText);
char* BrCopyString(char* pcBuffer, std::size_t uiSize, const char* pcText);
// Exactly 64 chars, terminator and whatever follows it included.
char* CopyText64Raw(char* pcDestination, const char* pcSource);
int FormatText64(char* pcBuffer, const char* pcFormat, ...);
int FormatText256(char* pcBuffer, const char* pcFormat, ...);
int FormatTextN(char* pcBuffer, std::size_t uiSize, const char* pcFormat, ...);

char16_t* ClearWText256(char16_t* pcBuffer);
char16_t* BrCopyWText256(char16_t* pcBuffer, const char16_t* pcText);
char16_t* BrCopyWString(char16_t* pcBuffer, std::size_t uiSize, const char16_t* pcText);
int FormatWText256(char16_t* pcBuffer, const char16_t* pcFormat, ...);
int FormatWTextN(char16_t* pcBuffer, std::size_t uiSize, const char16_t* pcFormat, ...);
