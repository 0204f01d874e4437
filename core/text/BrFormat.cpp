#include "core/text/BrFormat.h"

#include "platform/PlatformText.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

template <typename CharT>
class Output {
public:
    Output(CharT* pcBuffer, std::size_t uiSize) : m_pcBuffer(pcBuffer), m_uiSize(uiSize) {}

    void Put(CharT c) {
        if (m_uiCount + 1 < m_uiSize) {
            m_pcBuffer[m_uiCount] = c;
        }
        ++m_uiCount;
    }
    void PutPadded(const CharT* pcText, std::size_t uiLength, int iWidth, bool bLeft) {
        const std::size_t uiPad = iWidth > 0 && std::size_t(iWidth) > uiLength ? std::size_t(iWidth) - uiLength : 0;
        if (!bLeft) {
            for (std::size_t i = 0; i < uiPad; ++i) Put(CharT(' '));
        }
        for (std::size_t i = 0; i < uiLength; ++i) Put(pcText[i]);
        if (bLeft) {
            for (std::size_t i = 0; i < uiPad; ++i) Put(CharT(' '));
        }
    }
    int Finish() {
        if (m_uiSize > 0) {
            m_pcBuffer[m_uiCount < m_uiSize ? m_uiCount : m_uiSize - 1] = CharT(0);
        }
        return static_cast<int>(m_uiCount);
    }

private:
    CharT* m_pcBuffer;
    std::size_t m_uiSize;
    std::size_t m_uiCount = 0;
};

template <typename CharT>
std::size_t Length(const CharT* pcText) {
    std::size_t n = 0;
    while (pcText[n] != CharT(0)) ++n;
    return n;
}

// Text in the other width, converted for the output.
std::u16string ToUnits(const char* pcText, std::size_t uiLength, char16_t) {
    return platform::NarrowToWide(std::string_view(pcText, uiLength));
}
std::string ToUnits(const char16_t* pcText, std::size_t uiLength, char) {
    return platform::WideToNarrow(std::u16string_view(pcText, uiLength));
}

template <typename CharT>
int FormatImpl(CharT* pcBuffer, std::size_t uiSize, const CharT* pcFormat, std::va_list kArgs) {
    constexpr bool bWideFormat = sizeof(CharT) == 2;
    Output<CharT> kOut(pcBuffer, uiSize);
    if (pcFormat == nullptr) {
        return kOut.Finish();
    }
    for (const CharT* pc = pcFormat; *pc != CharT(0); ++pc) {
        if (*pc != CharT('%')) {
            kOut.Put(*pc);
            continue;
        }
        const CharT* pcStart = pc++;
        // Flags, width and precision pass through to the C formatter for numbers.
        std::string kSpec = "%";
        bool bLeft = false;
        while (*pc == CharT('-') || *pc == CharT('+') || *pc == CharT(' ') || *pc == CharT('#') || *pc == CharT('0')) {
            bLeft |= *pc == CharT('-');
            kSpec += static_cast<char>(*pc++);
        }
        int iWidth = -1;
        if (*pc == CharT('*')) {
            iWidth = va_arg(kArgs, int);
            if (iWidth < 0) {
                bLeft = true;
                kSpec += '-';
                iWidth = -iWidth;
            }
            kSpec += std::to_string(iWidth);
            ++pc;
        } else {
            while (*pc >= CharT('0') && *pc <= CharT('9')) {
                iWidth = (iWidth < 0 ? 0 : iWidth * 10) + static_cast<int>(*pc - CharT('0'));
                kSpec += static_cast<char>(*pc++);
            }
        }
        int iPrecision = -1;
        if (*pc == CharT('.')) {
            kSpec += '.';
            ++pc;
            iPrecision = 0;
            if (*pc == CharT('*')) {
                iPrecision = va_arg(kArgs, int);
                kSpec += std::to_string(iPrecision < 0 ? 0 : iPrecision);
                ++pc;
            } else {
                while (*pc >= CharT('0') && *pc <= CharT('9')) {
                    iPrecision = iPrecision * 10 + static_cast<int>(*pc - CharT('0'));
                    kSpec += static_cast<char>(*pc++);
                }
            }
        }
        // Length: h, hh, l, ll, w, z, j, t, L, I32, I64.
        enum class Size { Default, Char, Short, Long, LongLong, SizeT, Wide, Narrow } eSize = Size::Default;
        for (bool bMore = true; bMore;) {
            switch (*pc) {
                case CharT('h'):
                    eSize = eSize == Size::Short ? Size::Char : Size::Short;
                    ++pc;
                    break;
                case CharT('l'):
                    eSize = eSize == Size::Long ? Size::LongLong : Size::Long;
                    ++pc;
                    break;
                case CharT('w'):
                    eSize = Size::Wide;
                    ++pc;
                    break;
                case CharT('L'):
                case CharT('q'):
                    eSize = Size::LongLong;
                    ++pc;
                    break;
                case CharT('z'):
                case CharT('j'):
                case CharT('t'):
                    eSize = Size::SizeT;
                    ++pc;
                    break;
                case CharT('I'):
                    if (pc[1] == CharT('6') && pc[2] == CharT('4')) {
                        eSize = Size::LongLong;
                        pc += 3;
                    } else if (pc[1] == CharT('3') && pc[2] == CharT('2')) {
                        eSize = Size::Default;
                        pc += 3;
                    } else {
                        eSize = Size::SizeT;
                        ++pc;
                    }
                    break;
                default:
                    bMore = false;
                    break;
            }
        }
        const CharT cConversion = *pc;
        if (cConversion == CharT(0)) {
            // A lone '%' at the end is written as it stands.
            for (const CharT* pcCopy = pcStart; pcCopy != pc; ++pcCopy) kOut.Put(*pcCopy);
            break;
        }
        char acNumber[512];
        int iNumber = -1;
        switch (cConversion) {
            case CharT('%'):
                kOut.Put(CharT('%'));
                break;
            case CharT('d'):
            case CharT('i'): {
                long long llValue = eSize == Size::LongLong ? va_arg(kArgs, long long)
                                    : eSize == Size::Long    ? va_arg(kArgs, long)
                                    : eSize == Size::SizeT   ? static_cast<long long>(va_arg(kArgs, std::ptrdiff_t))
                                                             : va_arg(kArgs, int);
                if (eSize == Size::Short) llValue = static_cast<short>(llValue);
                if (eSize == Size::Char) llValue = static_cast<signed char>(llValue);
                iNumber = std::snprintf(acNumber, sizeof(acNumber), (kSpec + "lld").c_str(), llValue);
                break;
            }
            case CharT('u'):
            case CharT('x'):
            case CharT('X'):
            case CharT('o'): {
                unsigned long long ullValue = eSize == Size::LongLong ? va_arg(kArgs, unsigned long long)
                                              : eSize == Size::Long    ? va_arg(kArgs, unsigned long)
                                              : eSize == Size::SizeT   ? va_arg(kArgs, std::size_t)
                                                                       : va_arg(kArgs, unsigned int);
                if (eSize == Size::Short) ullValue = static_cast<unsigned short>(ullValue);
                if (eSize == Size::Char) ullValue = static_cast<unsigned char>(ullValue);
                iNumber = std::snprintf(acNumber, sizeof(acNumber), (kSpec + "ll" + static_cast<char>(cConversion)).c_str(),
                                        ullValue);
                break;
            }
            case CharT('f'):
            case CharT('F'):
            case CharT('e'):
            case CharT('E'):
            case CharT('g'):
            case CharT('G'):
            case CharT('a'):
            case CharT('A'): {
                const double dValue = eSize == Size::LongLong ? static_cast<double>(va_arg(kArgs, long double))
                                                              : va_arg(kArgs, double);
                iNumber = std::snprintf(acNumber, sizeof(acNumber), (kSpec + static_cast<char>(cConversion)).c_str(), dValue);
                break;
            }
            case CharT('p'):
                iNumber = std::snprintf(acNumber, sizeof(acNumber), "%p", va_arg(kArgs, void*));
                break;
            case CharT('c'):
            case CharT('C'): {
                const bool bArgWide = eSize == Size::Long || eSize == Size::Wide ||
                                      (eSize != Size::Short && ((cConversion == CharT('c')) == bWideFormat));
                const int iChar = va_arg(kArgs, int);
                CharT cOut;
                if (bArgWide == bWideFormat) {
                    cOut = static_cast<CharT>(iChar);
                } else if constexpr (bWideFormat) {
                    const char cNarrow = static_cast<char>(iChar);
                    cOut = ToUnits(&cNarrow, 1, CharT())[0];
                } else {
                    const char16_t cWide = static_cast<char16_t>(iChar);
                    cOut = ToUnits(&cWide, 1, CharT())[0];
                }
                kOut.PutPadded(&cOut, 1, iWidth, bLeft);
                break;
            }
            case CharT('s'):
            case CharT('S'): {
                const bool bArgWide = eSize == Size::Long || eSize == Size::Wide ||
                                      (eSize != Size::Short && ((cConversion == CharT('s')) == bWideFormat));
                const void* pvText = va_arg(kArgs, const void*);
                if (bArgWide) {
                    const auto* pcText = pvText != nullptr ? static_cast<const char16_t*>(pvText) : u"(null)";
                    std::size_t uiLength = Length(pcText);
                    if (iPrecision >= 0 && std::size_t(iPrecision) < uiLength) uiLength = std::size_t(iPrecision);
                    if constexpr (bWideFormat) {
                        kOut.PutPadded(pcText, uiLength, iWidth, bLeft);
                    } else {
                        const std::string kText = ToUnits(pcText, uiLength, CharT());
                        kOut.PutPadded(kText.data(), kText.size(), iWidth, bLeft);
                    }
                } else {
                    const auto* pcText = pvText != nullptr ? static_cast<const char*>(pvText) : "(null)";
                    std::size_t uiLength = Length(pcText);
                    if (iPrecision >= 0 && std::size_t(iPrecision) < uiLength) uiLength = std::size_t(iPrecision);
                    if constexpr (bWideFormat) {
                        const std::u16string kText = ToUnits(pcText, uiLength, CharT());
                        kOut.PutPadded(kText.data(), kText.size(), iWidth, bLeft);
                    } else {
                        kOut.PutPadded(pcText, uiLength, iWidth, bLeft);
                    }
                }
                break;
            }
            default:
                // Unknown conversions (and %n) are written as they stand, consuming nothing.
                for (const CharT* pcCopy = pcStart; pcCopy <= pc; ++pcCopy) kOut.Put(*pcCopy);
                break;
        }
        if (iNumber > 0) {
            const std::size_t uiDigits = std::size_t(iNumber) < sizeof(acNumber) ? std::size_t(iNumber) : sizeof(acNumber) - 1;
            for (std::size_t i = 0; i < uiDigits; ++i) kOut.Put(static_cast<CharT>(static_cast<unsigned char>(acNumber[i])));
        }
    }
    return kOut.Finish();
}

}  // namespace

int BrFormatV(char* pcBuffer, std::size_t uiSize, const char* pcFormat, std::va_list kArgs) {
    return FormatImpl(pcBuffer, uiSize, pcFormat, kArgs);
}

int BrFormatV(char16_t* pcBuffer, std::size_t uiSize, const char16_t* pcFormat, std::va_list kArgs) {
    return FormatImpl(pcBuffer, uiSize, pcFormat, kArgs);
}

int BrFormat(char* pcBuffer, std::size_t uiSize, const char* pcFormat, ...) {
    std::va_list kArgs;
    va_start(kArgs, pcFormat);
    const int iResult = BrFormatV(pcBuffer, uiSize, pcFormat, kArgs);
    va_end(kArgs);
    return iResult;
}

int BrFormat(char16_t* pcBuffer, std::size_t uiSize, const char16_t* pcFormat, ...) {
    std::va_list kArgs;
    va_start(kArgs, pcFormat);
    const int iResult = BrFormatV(pcBuffer, uiSize, pcFormat, kArgs);
    va_end(kArgs);
    return iResult;
}
