/*
 * Bounded text formatting and copying, and stream transfers that ask the stream for their
 * direction, so that one call serves both saving and loading.
 */
#include "shell/app/NiUtilities.h"

#include "engine/core/system/NiByteStream.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

int FormatToBuffer(char* pcBuffer, std::size_t uiLength, const char* pcFormat, ...) {
    // Checked before anything is written: with a length of 0 the terminator below would go to
    // index uiLength - 1, which wraps.
    if (uiLength == 0 || pcBuffer == nullptr) return 1;
    std::va_list args;
    va_start(args, pcFormat);
    const int iResult = std::vsnprintf(pcBuffer, uiLength, pcFormat, args);
    va_end(args);
    pcBuffer[uiLength - 1] = '\0';
    return iResult;
}

char* NiStrncpy(char* pcDest, std::size_t uiSize, const char* pcSource, std::size_t uiCount) {
    if (pcDest == nullptr || uiSize == 0) return pcDest;
    // One character of the size is kept for the terminator: size 4, source "abcdef" and count 10
    // copy min(10, 3) = 3 characters and give "abc". A null source counts as 0 characters and
    // gives an empty text.
    const std::size_t uiCopied = pcSource != nullptr ? strnlen(pcSource, std::min(uiCount, uiSize - 1)) : 0;
    std::copy_n(pcSource, uiCopied, pcDest);
    pcDest[uiCopied] = '\0';
    return pcDest;
}

unsigned int NiStreamTransferBytes(NiByteStream* pkStream, void* pvBuffer, unsigned int uiCount) {
    if (pkStream == nullptr || pvBuffer == nullptr) return 0;
    return pkStream->IsWriting() ? pkStream->Write(pvBuffer, uiCount) : pkStream->Read(pvBuffer, uiCount);
}

unsigned int NiStreamTransferUInt32(NiByteStream* pkStream, std::uint32_t* puiValue) {
    if (pkStream == nullptr || puiValue == nullptr) return 0;
    // One element of four bytes: the stream swaps it as a whole.
    static constexpr unsigned int kElementSize = sizeof(std::uint32_t);
    return pkStream->IsWriting() ? pkStream->Write(puiValue, kElementSize, &kElementSize, 1)
                                 : pkStream->Read(puiValue, kElementSize, &kElementSize, 1);
}
