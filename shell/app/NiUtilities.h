#pragma once
// Small engine operations used all over the system: bounded text operations and the
// transfers of raw bytes and 32-bit values through a byte stream in its own direction.

#include <cstddef>
#include <cstdint>

class NiByteStream;

// Formats into the buffer and always leaves it terminated, cutting what does not fit.
// Answers the formatter's result (the length the whole text needs, or a negative value on
// a format error); a length of 0 writes nothing and answers 1.
int FormatToBuffer(char* pcBuffer, std::size_t uiLength, const char* pcFormat, ...)
    __attribute__((format(printf, 3, 4)));

// Copies at most uiCount characters of the source, stopping at its end, into a buffer of
// uiSize characters, cutting the copy so that it ends terminated. Answers the destination.
char* NiStrncpy(char* pcDest, std::size_t uiSize, const char* pcSource, std::size_t uiCount);

// uiCount bytes read into or written from the buffer, as the stream goes; never swapped.
// Answers the bytes transferred.
unsigned int NiStreamTransferBytes(NiByteStream* pkStream, void* pvBuffer, unsigned int uiCount);
// One 32-bit value, swapped when the stream swaps. Answers the bytes transferred.
unsigned int NiStreamTransferUInt32(NiByteStream* pkStream, std::uint32_t* puiValue);
