#include "core/text/BrFormat.h"

#include "platform/PlatformText.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

namespace {

// Most numbers fit this without touching the heap; wider fields are formatted again into
// a buffer of their own size.
constexpr std::size_t kNumberRoom = 512;

template <typename CharT>
class Output {
public:
    Output(CharT* pcBuffer, std::size_t uiSize) : m_pcBuffer(pcBuffer), m_uiSize(uiSize) {}

    // Every unit is counted; only those before the last slot are stored.
    void Put(CharT c) {
        if (m_uiCount + 1 < m_uiSize) {
            m_pcBuffer[m_uiCount] = c;
        }
        ++m_uiCount;
    }
    void PutRange(const CharT* pcBegin, const CharT* pcEnd) {
        for (const CharT* pc = pcBegin; pc != pcEnd; ++pc) Put(*pc);
    }
    void PutPadded(const CharT* pcText, std::size_t uiLength, int iWidth, bool bLeft) {
        const std::size_t uiPad = iWidth > 0 && std::size_t(iWidth) > uiLength ? std::size_t(iWidth) - uiLength : 0;
        if (!bLeft) PutSpaces(uiPad);
        PutRange(pcText, pcText + uiLength);
        if (bLeft) PutSpaces(uiPad);
    }
    // Text from the C formatter, which writes only ASCII.
    void PutNarrow(const char* pcText, std::size_t uiLength) {
        for (std::size_t i = 0; i < uiLength; ++i) Put(static_cast<CharT>(static_cast<unsigned char>(pcText[i])));
    }
    int Finish() {
        if (m_uiSize > 0) {
            m_pcBuffer[std::min(m_uiCount, m_uiSize - 1)] = CharT(0);
        }
        return static_cast<int>(m_uiCount);
    }

private:
    void PutSpaces(std::size_t uiCount) {
        for (std::size_t i = 0; i < uiCount; ++i) Put(CharT(' '));
    }

    CharT* m_pcBuffer;
    std::size_t m_uiSize;
    std::size_t m_uiCount = 0;
};

// The length modifiers, folded to the argument size they name.
enum class Size { Default, Char, Short, Long, LongLong, SizeT, Wide };

// Everything between the '%' and the conversion letter.
struct ConversionSpec {
    // Flags, width and precision in the C formatter's terms, for numbers.
    std::string m_kPrintf = "%";
    bool m_bLeft = false;
    int m_iWidth = -1;
    int m_iPrecision = -1;
    Size m_eSize = Size::Default;
};

template <typename CharT>
bool IsDigit(CharT c) {
    return c >= CharT('0') && c <= CharT('9');
}

template <typename CharT>
bool IsFlag(CharT c) {
    return c == CharT('-') || c == CharT('+') || c == CharT(' ') || c == CharT('#') || c == CharT('0');
}

// A number too large for an int is held at the largest one rather than wrapping round.
template <typename CharT>
int ReadDigits(const CharT*& rpc) {
    constexpr int iMost = std::numeric_limits<int>::max();
    int iValue = 0;
    for (; IsDigit(*rpc); ++rpc) {
        const auto iDigit = static_cast<int>(*rpc - CharT('0'));
        iValue = iValue > (iMost - iDigit) / 10 ? iMost : iValue * 10 + iDigit;
    }
    return iValue;
}

template <typename CharT>
const CharT* ReadFlagsAndWidth(const CharT* pc, std::va_list& kArgs, ConversionSpec& rkSpec) {
    for (; IsFlag(*pc); ++pc) {
        rkSpec.m_bLeft |= *pc == CharT('-');
        rkSpec.m_kPrintf += static_cast<char>(*pc);
    }
    if (*pc == CharT('*')) {
        ++pc;
        rkSpec.m_iWidth = va_arg(kArgs, int);
        // A negative width from the arguments is a '-' flag and its magnitude.
        if (rkSpec.m_iWidth < 0) {
            rkSpec.m_bLeft = true;
            rkSpec.m_kPrintf += '-';
            rkSpec.m_iWidth = rkSpec.m_iWidth == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max()
                                                                                   : -rkSpec.m_iWidth;
        }
    } else if (IsDigit(*pc)) {
        rkSpec.m_iWidth = ReadDigits(pc);
    }
    if (rkSpec.m_iWidth >= 0) rkSpec.m_kPrintf += std::to_string(rkSpec.m_iWidth);
    return pc;
}

template <typename CharT>
const CharT* ReadPrecision(const CharT* pc, std::va_list& kArgs, ConversionSpec& rkSpec) {
    if (*pc != CharT('.')) return pc;
    ++pc;
    if (*pc == CharT('*')) {
        ++pc;
        // A negative precision from the arguments counts as none given.
        rkSpec.m_iPrecision = std::max(va_arg(kArgs, int), -1);
    } else {
        rkSpec.m_iPrecision = ReadDigits(pc);
    }
    if (rkSpec.m_iPrecision >= 0) rkSpec.m_kPrintf += '.' + std::to_string(rkSpec.m_iPrecision);
    return pc;
}

// Length modifiers: h, hh, l, ll, w, z, j, t, L, q, I, I32, I64.
template <typename CharT>
const CharT* ReadSize(const CharT* pc, Size& reSize) {
    for (;; ++pc) {
        switch (*pc) {
            case CharT('h'): reSize = reSize == Size::Short ? Size::Char : Size::Short; break;
            case CharT('l'): reSize = reSize == Size::Long ? Size::LongLong : Size::Long; break;
            case CharT('w'): reSize = Size::Wide; break;
            case CharT('L'):
            case CharT('q'): reSize = Size::LongLong; break;
            case CharT('z'):
            case CharT('j'):
            case CharT('t'): reSize = Size::SizeT; break;
            case CharT('I'):
                if (pc[1] == CharT('6') && pc[2] == CharT('4')) {
                    reSize = Size::LongLong;
                    pc += 2;
                } else if (pc[1] == CharT('3') && pc[2] == CharT('2')) {
                    reSize = Size::Default;
                    pc += 2;
                } else {
                    reSize = Size::SizeT;
                }
                break;
            default: return pc;
        }
    }
}

// Reads the flags, width, precision and length modifier after a '%'; answers where the
// conversion letter stands.
template <typename CharT>
const CharT* ReadSpec(const CharT* pc, std::va_list& kArgs, ConversionSpec& rkSpec) {
    pc = ReadFlagsAndWidth(pc, kArgs, rkSpec);
    pc = ReadPrecision(pc, kArgs, rkSpec);
    return ReadSize(pc, rkSpec.m_eSize);
}

long long ReadSigned(std::va_list& kArgs, Size eSize) {
    switch (eSize) {
        case Size::LongLong: return va_arg(kArgs, long long);
        case Size::Long: return va_arg(kArgs, long);
        case Size::SizeT: return static_cast<long long>(va_arg(kArgs, std::ptrdiff_t));
        case Size::Short: return static_cast<short>(va_arg(kArgs, int));
        case Size::Char: return static_cast<signed char>(va_arg(kArgs, int));
        default: return va_arg(kArgs, int);
    }
}

unsigned long long ReadUnsigned(std::va_list& kArgs, Size eSize) {
    switch (eSize) {
        case Size::LongLong: return va_arg(kArgs, unsigned long long);
        case Size::Long: return va_arg(kArgs, unsigned long);
        case Size::SizeT: return va_arg(kArgs, std::size_t);
        case Size::Short: return static_cast<unsigned short>(va_arg(kArgs, unsigned int));
        case Size::Char: return static_cast<unsigned char>(va_arg(kArgs, unsigned int));
        default: return va_arg(kArgs, unsigned int);
    }
}

double ReadFloating(std::va_list& kArgs, Size eSize) {
    return eSize == Size::LongLong ? static_cast<double>(va_arg(kArgs, long double)) : va_arg(kArgs, double);
}

// One value through the C formatter, however long the result.
template <typename CharT, typename T>
void PutPrintf(Output<CharT>& rkOut, const std::string& kPrintf, T tValue) {
    char acNumber[kNumberRoom];
    const int iLength = std::snprintf(acNumber, sizeof(acNumber), kPrintf.c_str(), tValue);
    if (iLength <= 0) return;
    const auto uiLength = static_cast<std::size_t>(iLength);
    if (uiLength < sizeof(acNumber)) {
        rkOut.PutNarrow(acNumber, uiLength);
        return;
    }
    std::string kLong(uiLength + 1, '\0');
    std::snprintf(kLong.data(), kLong.size(), kPrintf.c_str(), tValue);
    rkOut.PutNarrow(kLong.data(), uiLength);
}

// Whether %c/%C or %s/%S takes wide text: 'l' and 'w' say wide and 'h' narrow; otherwise the
// lower-case letter takes text of the format's own width and the capital the other.
template <typename CharT>
bool TakesWideArgument(CharT cConversion, Size eSize) {
    constexpr bool bWideFormat = sizeof(CharT) == 2;
    const bool bLowerCase = cConversion == CharT('c') || cConversion == CharT('s');
    return eSize == Size::Long || eSize == Size::Wide || (eSize != Size::Short && bLowerCase == bWideFormat);
}

// Text in the other width, converted for the output.
std::u16string ToUnits(const char* pcText, std::size_t uiLength, char16_t) {
    return platform::NarrowToWide(std::string_view(pcText, uiLength));
}
std::string ToUnits(const char16_t* pcText, std::size_t uiLength, char) {
    return platform::WideToNarrow(std::u16string_view(pcText, uiLength));
}

template <typename CharT, typename ArgT>
void PutChar(Output<CharT>& rkOut, int iChar, const ConversionSpec& kSpec) {
    const auto cArg = static_cast<ArgT>(iChar);
    CharT cOut;
    if constexpr (std::is_same_v<CharT, ArgT>) {
        cOut = cArg;
    } else {
        cOut = ToUnits(&cArg, 1, CharT())[0];
    }
    rkOut.PutPadded(&cOut, 1, kSpec.m_iWidth, kSpec.m_bLeft);
}

template <typename CharT, typename ArgT>
void PutText(Output<CharT>& rkOut, const void* pvText, const ConversionSpec& kSpec) {
    const ArgT* pcText = static_cast<const ArgT*>(pvText);
    if (pcText == nullptr) {
        if constexpr (std::is_same_v<ArgT, char16_t>) {
            pcText = u"(null)";
        } else {
            pcText = "(null)";
        }
    }
    // With a precision the text need not be terminated: nothing past it is read.
    const std::size_t uiMost = kSpec.m_iPrecision >= 0 ? std::size_t(kSpec.m_iPrecision) : SIZE_MAX;
    std::size_t uiLength = 0;
    while (uiLength < uiMost && pcText[uiLength] != ArgT(0)) ++uiLength;
    if constexpr (std::is_same_v<CharT, ArgT>) {
        rkOut.PutPadded(pcText, uiLength, kSpec.m_iWidth, kSpec.m_bLeft);
    } else {
        const auto kText = ToUnits(pcText, uiLength, CharT());
        rkOut.PutPadded(kText.data(), kText.size(), kSpec.m_iWidth, kSpec.m_bLeft);
    }
}

// Writes one conversion; false for a letter that is not a known conversion.
template <typename CharT>
bool PutConversion(Output<CharT>& rkOut, CharT cConversion, const ConversionSpec& kSpec, std::va_list& kArgs) {
    switch (cConversion) {
        case CharT('%'):
            rkOut.Put(CharT('%'));
            return true;
        case CharT('d'):
        case CharT('i'):
            PutPrintf(rkOut, kSpec.m_kPrintf + "lld", ReadSigned(kArgs, kSpec.m_eSize));
            return true;
        case CharT('u'):
        case CharT('x'):
        case CharT('X'):
        case CharT('o'):
            PutPrintf(rkOut, kSpec.m_kPrintf + "ll" + static_cast<char>(cConversion),
                      ReadUnsigned(kArgs, kSpec.m_eSize));
            return true;
        case CharT('f'):
        case CharT('F'):
        case CharT('e'):
        case CharT('E'):
        case CharT('g'):
        case CharT('G'):
        case CharT('a'):
        case CharT('A'):
            PutPrintf(rkOut, kSpec.m_kPrintf + static_cast<char>(cConversion), ReadFloating(kArgs, kSpec.m_eSize));
            return true;
        case CharT('p'):
            PutPrintf(rkOut, kSpec.m_kPrintf + 'p', va_arg(kArgs, void*));
            return true;
        case CharT('c'):
        case CharT('C'):
            if (TakesWideArgument(cConversion, kSpec.m_eSize)) {
                PutChar<CharT, char16_t>(rkOut, va_arg(kArgs, int), kSpec);
            } else {
                PutChar<CharT, char>(rkOut, va_arg(kArgs, int), kSpec);
            }
            return true;
        case CharT('s'):
        case CharT('S'):
            if (TakesWideArgument(cConversion, kSpec.m_eSize)) {
                PutText<CharT, char16_t>(rkOut, va_arg(kArgs, const void*), kSpec);
            } else {
                PutText<CharT, char>(rkOut, va_arg(kArgs, const void*), kSpec);
            }
            return true;
        default:
            return false;
    }
}

template <typename CharT>
int FormatImpl(CharT* pcBuffer, std::size_t uiSize, const CharT* pcFormat, std::va_list& kArgs) {
    Output<CharT> kOut(pcBuffer, uiSize);
    if (pcFormat == nullptr) {
        return kOut.Finish();
    }
    for (const CharT* pc = pcFormat; *pc != CharT(0); ++pc) {
        if (*pc != CharT('%')) {
            kOut.Put(*pc);
            continue;
        }
        const CharT* pcStart = pc;
        ConversionSpec kSpec;
        pc = ReadSpec(pc + 1, kArgs, kSpec);
        if (*pc == CharT(0)) {
            // A lone '%' at the end is written as it stands.
            kOut.PutRange(pcStart, pc);
            break;
        }
        if (!PutConversion(kOut, *pc, kSpec, kArgs)) {
            // Unknown conversions (and %n) are written as they stand, consuming nothing.
            kOut.PutRange(pcStart, pc + 1);
        }
    }
    return kOut.Finish();
}

// The helpers advance the list through a reference, which only a list of our own allows.
template <typename CharT>
int FormatCopy(CharT* pcBuffer, std::size_t uiSize, const CharT* pcFormat, std::va_list kArgs) {
    std::va_list kCopy;
    va_copy(kCopy, kArgs);
    const int iResult = FormatImpl(pcBuffer, uiSize, pcFormat, kCopy);
    va_end(kCopy);
    return iResult;
}

}  // namespace

int BrFormatV(char* pcBuffer, std::size_t uiSize, const char* pcFormat, std::va_list kArgs) {
    return FormatCopy(pcBuffer, uiSize, pcFormat, kArgs);
}

int BrFormatV(char16_t* pcBuffer, std::size_t uiSize, const char16_t* pcFormat, std::va_list kArgs) {
    return FormatCopy(pcBuffer, uiSize, pcFormat, kArgs);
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
