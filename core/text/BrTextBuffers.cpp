#include "core/text/BrTextBuffers.h"

#include "core/text/BrFormat.h"

#include <cstdarg>
#include <cstring>

namespace {

constexpr std::size_t kFormatTemporary = 1024;

template <typename CharT>
CharT* CopyBounded(CharT* pcBuffer, std::size_t uiSize, const CharT* pcText) {
    if (uiSize == 0) {
        return pcBuffer;
    }
    std::size_t i = 0;
    if (pcText != nullptr) {
        for (; i + 1 < uiSize && pcText[i] != CharT(0); ++i) {
            pcBuffer[i] = pcText[i];
        }
    }
    pcBuffer[i] = CharT(0);
    return pcBuffer;
}

}  // namespace

char* ClearText64(char* pcBuffer) {
    pcBuffer[0] = '\0';
    return pcBuffer;
}

char* ClearText256(char* pcBuffer) {
    pcBuffer[0] = '\0';
    return pcBuffer;
}

char* BrCopyText64(char* pcBuffer, const char* pcText) {
    return CopyBounded(pcBuffer, 64, pcText);
}

char* BrCopyText256(char* pcBuffer, const char* pcText) {
    return CopyBounded(pcBuffer, 256, pcText);
}

char* BrCopyString(char* pcBuffer, std::size_t uiSize, const char* pcText) {
    return CopyBounded(pcBuffer, uiSize, pcText);
}

char* CopyText64Raw(char* pcDestination, const char* pcSource) {
    std::memmove(pcDestination, pcSource, 64);
    return pcDestination;
}

int FormatText64(char* pcBuffer, const char* pcFormat, ...) {
    char acTemporary[kFormatTemporary];
    std::va_list kArgs;
    va_start(kArgs, pcFormat);
    const int iResult = BrFormatV(acTemporary, sizeof(acTemporary), pcFormat, kArgs);
    va_end(kArgs);
    CopyBounded(pcBuffer, 64, acTemporary);
    return iResult;
}

int FormatText256(char* pcBuffer, const char* pcFormat, ...) {
    char acTemporary[kFormatTemporary];
    std::va_list kArgs;
    va_start(kArgs, pcFormat);
    const int iResult = BrFormatV(acTemporary, sizeof(acTemporary), pcFormat, kArgs);
    va_end(kArgs);
    CopyBounded(pcBuffer, 256, acTemporary);
    return iResult;
}

int FormatTextN(char* pcBuffer, std::size_t uiSize, const char* pcFormat, ...) {
    std::va_list kArgs;
    va_start(kArgs, pcFormat);
    const int iResult = BrFormatV(pcBuffer, uiSize, pcFormat, kArgs);
    va_end(kArgs);
    return iResult;
}

char16_t* ClearWText256(char16_t* pcBuffer) {
    pcBuffer[0] = u'\0';
    return pcBuffer;
}

char16_t* BrCopyWText256(char16_t* pcBuffer, const char16_t* pcText) {
    return CopyBounded(pcBuffer, 256, pcText);
}

char16_t* BrCopyWString(char16_t* pcBuffer, std::size_t uiSize, const char16_t* pcText) {
    return CopyBounded(pcBuffer, uiSize, pcText);
}

int FormatWText256(char16_t* pcBuffer, const char16_t* pcFormat, ...) {
    char16_t acTemporary[kFormatTemporary];
    std::va_list kArgs;
    va_start(kArgs, pcFormat);
    const int iResult = BrFormatV(acTemporary, kFormatTemporary, pcFormat, kArgs);
    va_end(kArgs);
    CopyBounded(pcBuffer, 256, acTemporary);
    return iResult;
}

int FormatWTextN(char16_t* pcBuffer, std::size_t uiSize, const char16_t* pcFormat, ...) {
    std::va_list kArgs;
    va_start(kArgs, pcFormat);
    const int iResult = BrFormatV(pcBuffer, uiSize, pcFormat, kArgs);
    va_end(kArgs);
    return iResult;
}
