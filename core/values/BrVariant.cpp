#include "core/values/BrVariant.h"

#include "core/memory/BrAlloc.h"
#include "core/text/BrCodePage.h"
#include "core/text/BrFormat.h"
#include "core/text/BrString.h"
#include "core/text/BrTextBuffers.h"
#include "core/text/BrWString.h"
#include "core/values/BrNumberText.h"
#include "platform/PlatformText.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Room for the text form of a value that is not text.
constexpr std::uint32_t kFormBuffer = 256;
// Room for the longest of those forms whole ("%f" of the largest double takes 317 characters).
constexpr std::uint32_t kLongestForm = 320;
// Units from here on are not ASCII.
constexpr char16_t kFirstNonAscii = 0x80;
// Texts shorter than this many units (numbers, names, most attribute values) are converted
// on the stack instead of through a heap copy.
constexpr std::uint32_t kShortText = 64;
// An operand compared with a text is cut to one unit less than this in its text form.
constexpr std::uint32_t kCompareForm = 255;
// 2^63: a float or double this far from zero has no int64, so it saturates.
constexpr double kInt64Limit = 9.2233720368547758e18;

std::uint32_t WideLength(const char16_t* pcText) {
    std::uint32_t n = 0;
    while (pcText[n] != u'\0') ++n;
    return n;
}

// The text cut to the buffer, when every unit that fits is ASCII (the bulk of every
// document, which narrows unit for unit); false when one is not and the code page must
// narrow it.
bool NarrowAscii(char* pcBuffer, std::uint32_t uiSize, const char16_t* pcText) {
    std::uint32_t i = 0;
    for (; i + 1 < uiSize && pcText[i] != u'\0'; ++i) {
        if (pcText[i] >= kFirstNonAscii) {
            return false;
        }
        pcBuffer[i] = static_cast<char>(pcText[i]);
    }
    pcBuffer[i] = '\0';
    return true;
}

// ParseDouble for a text that is no plain decimal, pcStart past its white space.
[[gnu::noinline]] double ParseOtherDouble(const char* pcText, const char* pcStart) {
    const char* pcDigits = *pcStart == '-' ? pcStart + 1 : pcStart;
    const bool bHexadecimal = pcDigits[0] == '0' && (pcDigits[1] == 'x' || pcDigits[1] == 'X');
    if (*pcStart != '+' && !bHexadecimal) {
        double dValue = 0.0;
        const auto [pcEnd, eError] = std::from_chars(pcStart, pcStart + std::strlen(pcStart), dValue);
        if (eError == std::errc()) return dValue;
    }
    return std::strtod(pcText, nullptr);
}

// strtod's reading of the text. Plain decimal numbers (nearly all of them) are read here or
// through from_chars, which reads them the same way several times faster; what it reads
// otherwise or not at all (a '+' sign, hexadecimal, values out of range) goes to strtod itself.
// A plain decimal never starts "0x" (its end would be the 'x'), so it is read before the
// other forms are looked for, without calls.
inline double ParseDouble(const char* pcText) {
    const char* pcStart = pcText;
    while (BrIsNumberSpace(*pcStart)) ++pcStart;
    double dValue = 0.0;
    if (BrParsePlainDecimal(pcStart, dValue)) return dValue;
    return ParseOtherDouble(pcText, pcStart);
}

// BrAsciiPrefixToWide, with texts of 4 to 16 bytes (nearly every attribute value) taken as
// two pieces that may overlap, or byte by byte below four.
std::size_t WidenAsciiPrefix(const char* pcText, std::size_t uiBytes, char16_t* pcOut) {
#if defined(__SSE2__)
    const __m128i kZero = _mm_setzero_si128();
    if (uiBytes >= 8 && uiBytes <= 16) {
        const __m128i kHead = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pcText));
        const __m128i kTail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pcText + uiBytes - 8));
        if (_mm_movemask_epi8(_mm_or_si128(kHead, kTail)) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pcOut), _mm_unpacklo_epi8(kHead, kZero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pcOut + uiBytes - 8), _mm_unpacklo_epi8(kTail, kZero));
            return uiBytes;
        }
    } else if (uiBytes >= 4 && uiBytes < 8) {
        std::int32_t iHead;
        std::int32_t iTail;
        std::memcpy(&iHead, pcText, 4);
        std::memcpy(&iTail, pcText + uiBytes - 4, 4);
        const __m128i kHead = _mm_cvtsi32_si128(iHead);
        const __m128i kTail = _mm_cvtsi32_si128(iTail);
        if (_mm_movemask_epi8(_mm_or_si128(kHead, kTail)) == 0) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(pcOut), _mm_unpacklo_epi8(kHead, kZero));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(pcOut + uiBytes - 4), _mm_unpacklo_epi8(kTail, kZero));
            return uiBytes;
        }
    } else if (uiBytes < 4) {
        for (std::size_t i = 0; i < uiBytes; ++i) {
            const auto ucByte = static_cast<unsigned char>(pcText[i]);
            if (ucByte >= kFirstNonAscii) return i;
            pcOut[i] = ucByte;
        }
        return uiBytes;
    }
#endif
    return BrAsciiPrefixToWide(pcText, uiBytes, pcOut);
}

// The bytes of a text value's block, its terminator included.
inline std::size_t TextBytes(const BrVariant& kValue) {
    if (const char* pcText = kValue.GetText()) {
        return std::strlen(pcText) + 1;
    }
    return (std::size_t(WideLength(kValue.GetWideText())) + 1) * sizeof(char16_t);
}

// An integer for a float or double: out-of-range values have none, so they saturate
// instead of being undefined, and NaN gives 0.
std::int64_t SaturatedInt64(double dValue) {
    if (!(dValue == dValue)) return 0;
    if (dValue >= kInt64Limit) return std::numeric_limits<std::int64_t>::max();
    if (dValue <= -kInt64Limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(dValue);
}

// "1", or "true" in any case: the first character settles most texts.
bool EqualsTrue(const char* pcText) {
    if (pcText[0] != 't' && pcText[0] != 'T') {
        return pcText[0] == '1' && pcText[1] == '\0';
    }
    return BrString::EqualsIgnoreCase(pcText, "true");
}

bool EqualsTrue(const char16_t* pcText) {
    return BrWString::EqualsIgnoreCase(pcText, u"true") || (pcText[0] == u'1' && pcText[1] == u'\0');
}

}  // namespace

BrVariant::BrVariant(const void* pvPointer) : m_uiType(VariantPointer) {
    m_kValue.uiPointer = reinterpret_cast<std::uintptr_t>(pvPointer);
}

BrVariant::BrVariant(unsigned long long ullValue) : m_uiType(VariantUInt64) {
    m_kValue.ullValue = ullValue;
}

BrVariant::BrVariant(long long llValue) : m_uiType(VariantInt64) {
    m_kValue.llValue = llValue;
}

BrVariant::BrVariant(float fValue) : m_uiType(VariantFloat) {
    m_kValue.fValue = fValue;
}

BrVariant::BrVariant(double dValue) : m_uiType(VariantDouble) {
    m_kValue.dValue = dValue;
}

BrVariant::BrVariant(bool bValue) : m_uiType(VariantBool) {
    m_kValue.ullValue = 0;
    m_kValue.bValue = bValue;
}

BrVariant::BrVariant(std::uint32_t uiCategory, std::uint32_t uiSub, const char* pcText)
    : m_pkAllocator(BrGetAllocator(uiCategory, uiSub)), m_uiType(VariantText) {
    if (pcText == nullptr) {
        pcText = "";
    }
    m_kValue.pcText = static_cast<const char*>(m_pkAllocator->AllocateCopy(std::strlen(pcText) + 1, pcText));
    if (m_kValue.pcText == nullptr) {
        m_pkAllocator = nullptr;
        m_uiType = VariantEmpty;
        m_kValue.ullValue = 0;
    }
}

BrVariant::BrVariant(std::uint32_t uiCategory, std::uint32_t uiSub, const char16_t* pcText)
    : m_pkAllocator(BrGetAllocator(uiCategory, uiSub)), m_uiType(VariantWideText) {
    if (pcText == nullptr) {
        pcText = u"";
    }
    m_kValue.pcWideText = static_cast<const char16_t*>(
        m_pkAllocator->AllocateCopy((std::size_t(WideLength(pcText)) + 1) * sizeof(char16_t), pcText));
    if (m_kValue.pcWideText == nullptr) {
        m_pkAllocator = nullptr;
        m_uiType = VariantEmpty;
        m_kValue.ullValue = 0;
    }
}

BrVariant BrVariant::Borrowed(const char* pcText) {
    BrVariant kValue;
    kValue.m_uiType = VariantText;
    kValue.m_kValue.pcText = pcText != nullptr ? pcText : "";
    return kValue;
}

BrVariant BrVariant::Borrowed(const char16_t* pcText) {
    BrVariant kValue;
    kValue.m_uiType = VariantWideText;
    kValue.m_kValue.pcWideText = pcText != nullptr ? pcText : u"";
    return kValue;
}

BrVariant BrVariant::Float4(float fA, float fB, float fC, float fD) {
    BrVariant kValue;
    kValue.m_uiType = VariantFloat4;
    kValue.m_kValue.ullValue = 0;
    kValue.m_kValue.fValue = fA;
    kValue.m_afMoreFloats[0] = fB;
    kValue.m_afMoreFloats[1] = fC;
    kValue.m_afMoreFloats[2] = fD;
    return kValue;
}

BrVariant::BrVariant(const BrVariant& kOther) {
    Assign(kOther);
}

BrVariant::BrVariant(const BrVariant& kOther, std::uint32_t uiCategory, std::uint32_t uiSub) {
    const bool bText = kOther.m_uiType == VariantText || kOther.m_uiType == VariantWideText;
    if (!bText || kOther.m_pkAllocator == nullptr) {
        Assign(kOther);
        return;
    }
    BrAllocator* pkAllocator = BrGetAllocator(uiCategory, uiSub);
    const void* pvCopy = pkAllocator->AllocateCopy(TextBytes(kOther), kOther.m_kValue.pcText);
    if (pvCopy == nullptr) {
        return;
    }
    m_pkAllocator = pkAllocator;
    m_uiType = kOther.m_uiType;
    m_kValue.pcText = static_cast<const char*>(pvCopy);
}

void BrVariant::ReleaseText() {
    m_pkAllocator->FreeCopy(const_cast<char*>(m_kValue.pcText));
}

char16_t* BrVariant::OwnedWideBlock(const BrAllocator* pkAllocator, std::uint32_t uiUnits) const {
    if (m_uiType != VariantWideText || m_pkAllocator != pkAllocator || m_kValue.pcWideText == nullptr) {
        return nullptr;
    }
    if (uiUnits < m_uiWideRoom) {
        return const_cast<char16_t*>(m_kValue.pcWideText);
    }
    // A block of unknown room holds at least the text in it.
    if (m_uiWideRoom != 0 || pkAllocator->SharesCopies() || WideLength(m_kValue.pcWideText) < uiUnits) {
        return nullptr;
    }
    return const_cast<char16_t*>(m_kValue.pcWideText);
}

void BrVariant::AssignWideText(std::uint32_t uiCategory, std::uint32_t uiSub, const char16_t* pcText,
                               std::uint32_t uiLength) {
    BrAllocator* pkAllocator = BrGetAllocator(uiCategory, uiSub);
    if (char16_t* pcOwned = OwnedWideBlock(pkAllocator, uiLength)) {
        std::memmove(pcOwned, pcText, sizeof(char16_t) * uiLength);
        pcOwned[uiLength] = u'\0';
        return;
    }
    const void* pvCopy = pkAllocator->AllocateCopy(sizeof(char16_t) * (std::size_t(uiLength) + 1), pcText);
    Clear();
    if (pvCopy == nullptr) {
        m_pkAllocator = nullptr;
        return;
    }
    m_pkAllocator = pkAllocator;
    m_uiType = VariantWideText;
    m_kValue.pcWideText = static_cast<const char16_t*>(pvCopy);
    m_uiWideRoom = pkAllocator->SharesCopies() ? 0 : uiLength + 1;
}

void BrVariant::AssignUtf8AsWideText(std::uint32_t uiCategory, std::uint32_t uiSub, const char* pcText,
                                     std::uint32_t uiBytes) {
    // UTF-8 never takes more UTF-16 units than bytes, so a block that holds uiBytes units holds
    // the text.
    BrAllocator* pkAllocator = BrGetAllocator(uiCategory, uiSub);
    if (char16_t* pcOwned = OwnedWideBlock(pkAllocator, uiBytes)) {
        const std::size_t uiAscii = WidenAsciiPrefix(pcText, uiBytes, pcOwned);
        pcOwned[uiAscii < uiBytes ? BrUtf8OrAnsiToWide(pcText, uiBytes, pcOwned) : uiAscii] = u'\0';
        return;
    }
    char16_t acShort[kShortText];
    char16_t* pcUnits = uiBytes < kShortText ? acShort : static_cast<char16_t*>(BrAlloc(sizeof(char16_t) * (std::size_t(uiBytes) + 1), 1, 2));
    if (pcUnits == nullptr) {
        Clear();
        m_pkAllocator = nullptr;
        return;
    }
    const std::size_t uiAscii = WidenAsciiPrefix(pcText, uiBytes, pcUnits);
    const std::size_t uiUnits = uiAscii < uiBytes ? BrUtf8OrAnsiToWide(pcText, uiBytes, pcUnits) : uiAscii;
    pcUnits[uiUnits] = u'\0';
    AssignWideText(uiCategory, uiSub, pcUnits, static_cast<std::uint32_t>(uiUnits));
    if (pcUnits != acShort) {
        BrFree(pcUnits, 1, 2);
    }
}

void BrVariant::Assign(const BrVariant& kOther) {
    if (&kOther == this) {
        return;
    }
    // Copy first: the source may be a borrowed view of this variant's own text.
    const void* pvCopy = nullptr;
    if ((kOther.m_uiType == VariantText || kOther.m_uiType == VariantWideText) && kOther.m_pkAllocator != nullptr) {
        pvCopy = kOther.m_pkAllocator->AllocateCopy(TextBytes(kOther), kOther.m_kValue.pcText);
        if (pvCopy == nullptr) {
            Clear();
            m_pkAllocator = nullptr;
            return;
        }
    }
    Clear();
    m_pkAllocator = kOther.m_pkAllocator;
    m_uiType = kOther.m_uiType;
    m_kValue = kOther.m_kValue;
    if (pvCopy != nullptr) {
        m_kValue.pcText = static_cast<const char*>(pvCopy);
    }
    if (m_uiType == VariantFloat4) {
        std::memcpy(m_afMoreFloats, kOther.m_afMoreFloats, sizeof(m_afMoreFloats));
    }
}

std::int64_t BrVariant::ReadInteger(const char* pcText, bool b64Bit) {
    return BrParseDecimal(pcText, b64Bit);
}

double BrVariant::ReadFloatingPoint(const char* pcText) {
    return ParseDouble(pcText);
}

bool BrVariant::ReadsAsTrue(const char* pcText) {
    return EqualsTrue(pcText);
}

std::int64_t BrVariant::ParseInteger(bool b64Bit) const {
    return m_uiType == VariantText ? BrParseDecimal(m_kValue.pcText, b64Bit) : BrParseDecimal(m_kValue.pcWideText, b64Bit);
}

double BrVariant::ParseFloatingPoint() const {
    if (m_uiType == VariantText) {
        return ParseDouble(m_kValue.pcText);
    }
    // Numbers are ASCII: anything else ends the parse in either width. A plain decimal is
    // read where it stands; any other short number is narrowed on the stack up to its first
    // other unit.
    const char16_t* pcStart = m_kValue.pcWideText;
    while (BrIsNumberSpace(*pcStart)) ++pcStart;
    const char16_t* pcDigits = *pcStart == u'-' ? pcStart + 1 : pcStart;
    double dValue = 0.0;
    if (!(pcDigits[0] == u'0' && (pcDigits[1] == u'x' || pcDigits[1] == u'X')) && BrParsePlainDecimal(pcStart, dValue)) {
        return dValue;
    }
    char acNarrow[kShortText];
    for (std::uint32_t i = 0; i < kShortText; ++i) {
        const char16_t cUnit = m_kValue.pcWideText[i];
        if (cUnit == u'\0' || cUnit >= kFirstNonAscii) {
            acNarrow[i] = '\0';
            return ParseDouble(acNarrow);
        }
        acNarrow[i] = static_cast<char>(cUnit);
    }
    const std::string kNarrow = platform::WideToNarrow(m_kValue.pcWideText);
    return ParseDouble(kNarrow.c_str());
}

std::int64_t BrVariant::ToInteger(bool b64Bit) const {
    switch (m_uiType) {
        case VariantText:
        case VariantWideText:
            return ParseInteger(b64Bit);
        case VariantPointer:
            return b64Bit ? static_cast<std::int64_t>(m_kValue.uiPointer)
                          : static_cast<std::int64_t>(static_cast<std::int32_t>(m_kValue.uiPointer));
        case VariantFloat:
            return SaturatedInt64(m_kValue.fValue);
        case VariantUInt64:
            return static_cast<std::int64_t>(m_kValue.ullValue);
        case VariantInt64:
            return m_kValue.llValue;
        case VariantDouble:
            return SaturatedInt64(m_kValue.dValue);
        case VariantBool:
            return m_kValue.bValue ? 1 : 0;
        default:
            return 0;
    }
}

double BrVariant::ToFloatingPoint() const {
    switch (m_uiType) {
        case VariantText:
        case VariantWideText:
            return ParseFloatingPoint();
        case VariantPointer:
            return static_cast<double>(m_kValue.uiPointer);
        case VariantFloat:
            return m_kValue.fValue;
        case VariantUInt64:
            return static_cast<double>(m_kValue.ullValue);
        case VariantInt64:
            return static_cast<double>(m_kValue.llValue);
        case VariantDouble:
            return m_kValue.dValue;
        case VariantBool:
            return m_kValue.bValue ? 1.0 : 0.0;
        default:
            return 0.0;
    }
}

void BrVariant::ToInt8(std::int8_t& rcValue) const { rcValue = static_cast<std::int8_t>(ToInteger(false)); }
void BrVariant::ToUInt8(std::uint8_t& rucValue) const { rucValue = static_cast<std::uint8_t>(ToInteger(false)); }
void BrVariant::ToInt16(std::int16_t& rsValue) const { rsValue = static_cast<std::int16_t>(ToInteger(false)); }
void BrVariant::ToUInt16(std::uint16_t& rusValue) const { rusValue = static_cast<std::uint16_t>(ToInteger(false)); }
void BrVariant::ToInt32(std::int32_t& riValue) const { riValue = static_cast<std::int32_t>(ToInteger(false)); }
void BrVariant::ToUInt32(std::uint32_t& ruiValue) const { ruiValue = static_cast<std::uint32_t>(ToInteger(false)); }
void BrVariant::ToInt64(std::int64_t& rllValue) const { rllValue = ToInteger(true); }
void BrVariant::ToUInt64(std::uint64_t& rullValue) const { rullValue = static_cast<std::uint64_t>(ToInteger(true)); }

void BrVariant::ToFloat(float& rfValue) const {
    rfValue = m_uiType == VariantFloat ? m_kValue.fValue : static_cast<float>(ToFloatingPoint());
}

void BrVariant::ToDouble(double& rdValue) const {
    rdValue = ToFloatingPoint();
}

bool BrVariant::TextReadsAsTrue() const {
    return m_uiType == VariantText ? EqualsTrue(m_kValue.pcText) : EqualsTrue(m_kValue.pcWideText);
}

void BrVariant::ToBool(bool& rbValue) {
    switch (m_uiType) {
        case VariantText:
        case VariantWideText:
            rbValue = TextReadsAsTrue();
            TakeNumber(VariantBool);
            m_kValue.bValue = rbValue;
            return;
        case VariantPointer:
            rbValue = m_kValue.uiPointer != 0;
            return;
        case VariantFloat:
            rbValue = m_kValue.fValue != 0.0f;
            return;
        case VariantUInt64:
        case VariantInt64:
            rbValue = m_kValue.ullValue != 0;
            return;
        case VariantDouble:
            rbValue = m_kValue.dValue != 0.0;
            return;
        case VariantBool:
            rbValue = m_kValue.bValue;
            return;
        default:
            rbValue = false;
            return;
    }
}

void BrVariant::ToFloat4(float afValues[4]) const {
    if (m_uiType != VariantFloat4) {
        afValues[0] = afValues[1] = afValues[2] = afValues[3] = 0.0f;
        return;
    }
    afValues[0] = m_afMoreFloats[0];
    afValues[1] = m_afMoreFloats[1];
    afValues[2] = m_afMoreFloats[2];
    afValues[3] = m_kValue.fValue;
}

void BrVariant::ToText(char* pcBuffer, std::uint32_t uiSize) const {
    if (uiSize == 0) {
        return;
    }
    switch (m_uiType) {
        case VariantText:
            BrCopyString(pcBuffer, uiSize, m_kValue.pcText);
            return;
        case VariantWideText:
            if (!NarrowAscii(pcBuffer, uiSize, m_kValue.pcWideText)) {
                BrCopyString(pcBuffer, uiSize, platform::WideToNarrow(m_kValue.pcWideText).c_str());
            }
            return;
        case VariantPointer:
            BrFormat(pcBuffer, uiSize, "Pointer <0x%llX>", static_cast<unsigned long long>(m_kValue.uiPointer));
            return;
        case VariantFloat:
            BrFormat(pcBuffer, uiSize, "%f", static_cast<double>(m_kValue.fValue));
            return;
        case VariantUInt64:
            BrFormat(pcBuffer, uiSize, "%I64u", static_cast<unsigned long long>(m_kValue.ullValue));
            return;
        case VariantInt64:
            BrFormat(pcBuffer, uiSize, "%I64i", static_cast<long long>(m_kValue.llValue));
            return;
        case VariantDouble:
            BrFormat(pcBuffer, uiSize, "%f", m_kValue.dValue);
            return;
        case VariantBool:
            BrCopyString(pcBuffer, uiSize, m_kValue.bValue ? "true" : "false");
            return;
        case VariantFloat4:
            BrFormat(pcBuffer, uiSize, "%f,%f,%f,%f", static_cast<double>(m_kValue.fValue),
                     static_cast<double>(m_afMoreFloats[0]), static_cast<double>(m_afMoreFloats[1]),
                     static_cast<double>(m_afMoreFloats[2]));
            return;
        default:
            pcBuffer[0] = '\0';
            return;
    }
}

void BrVariant::ToWideText(char16_t* pcBuffer, std::uint32_t uiCount) const {
    if (uiCount == 0) {
        return;
    }
    if (m_uiType == VariantWideText) {
        BrCopyWString(pcBuffer, uiCount, m_kValue.pcWideText);
        return;
    }
    if (m_uiType == VariantText) {
        BrCopyWString(pcBuffer, uiCount, platform::NarrowToWide(m_kValue.pcText).c_str());
        return;
    }
    // The other forms are ASCII, and formatted no longer than the caller's buffer takes:
    // "%f" of a large double runs past kFormBuffer.
    char acForm[kLongestForm];
    ToText(acForm, uiCount < kLongestForm ? uiCount : kLongestForm);
    std::uint32_t i = 0;
    for (; i + 1 < uiCount && acForm[i] != '\0'; ++i) {
        pcBuffer[i] = static_cast<char16_t>(static_cast<unsigned char>(acForm[i]));
    }
    pcBuffer[i] = u'\0';
}

std::uint32_t BrVariant::TextLength() const {
    if (m_uiType == VariantText) {
        return static_cast<std::uint32_t>(std::strlen(m_kValue.pcText));
    }
    if (m_uiType == VariantWideText) {
        return WideLength(m_kValue.pcWideText);
    }
    char acForm[kFormBuffer];
    ToText(acForm, sizeof(acForm));
    return static_cast<std::uint32_t>(std::strlen(acForm));
}

void BrVariant::ToString(BrString& rkString) const {
    if (m_uiType == VariantText) {
        rkString.Assign(m_kValue.pcText);
    } else if (m_uiType == VariantWideText) {
        // A short ASCII text (a name, mostly) narrows unit for unit here, as AssignWide would.
        char acShort[kShortText];
        const char16_t* pcWide = m_kValue.pcWideText;
        std::uint32_t i = 0;
        for (; i + 1 < kShortText && pcWide[i] != u'\0' && pcWide[i] < kFirstNonAscii; ++i) {
            acShort[i] = static_cast<char>(pcWide[i]);
        }
        if (pcWide[i] == u'\0') {
            acShort[i] = '\0';
            rkString.Assign(acShort);
        } else {
            rkString.AssignWide(pcWide);
        }
    } else {
        char acForm[BrString::kFormatCapacity];
        ToText(acForm, sizeof(acForm));
        rkString.Assign(acForm);
    }
}

void BrVariant::ToWString(BrWString& rkString) const {
    if (m_uiType == VariantWideText) {
        rkString.Assign(m_kValue.pcWideText);
    } else if (m_uiType == VariantText) {
        rkString.AssignNarrow(m_kValue.pcText);
    } else {
        char16_t acForm[kLongestForm];
        ToWideText(acForm, kLongestForm);
        rkString.Assign(acForm);
    }
}

bool BrVariant::Equals(BrVariant& kOther) {
    // A bool on either side turns both into bools (a text one for good). Bools that agree
    // settle it; bools that differ are left to the rules below.
    if (m_uiType == VariantBool || kOther.m_uiType == VariantBool) {
        bool bThis = false;
        bool bOther = false;
        ToBool(bThis);
        kOther.ToBool(bOther);
        if (bThis == bOther) {
            return true;
        }
    }
    // A text operand is matched, in its own width and ignoring case, by the other's text form.
    if (kOther.m_uiType == VariantText) {
        char acForm[kCompareForm];
        ToText(acForm, sizeof(acForm));
        return BrString::EqualsIgnoreCase(acForm, kOther.m_kValue.pcText);
    }
    if (kOther.m_uiType == VariantWideText) {
        char16_t acForm[kCompareForm];
        ToWideText(acForm, kCompareForm);
        return BrWString::EqualsIgnoreCase(acForm, kOther.m_kValue.pcWideText);
    }
    // Otherwise the other is read as this value's type.
    switch (m_uiType) {
        case VariantText: {
            char acForm[kLongestForm];
            kOther.ToText(acForm, sizeof(acForm));
            return BrString::EqualsIgnoreCase(m_kValue.pcText, acForm);
        }
        case VariantWideText: {
            char16_t acForm[kLongestForm];
            kOther.ToWideText(acForm, kLongestForm);
            return BrWString::EqualsIgnoreCase(m_kValue.pcWideText, acForm);
        }
        case VariantPointer:
            return kOther.m_uiType == VariantPointer && m_kValue.uiPointer == kOther.m_kValue.uiPointer;
        case VariantFloat: {
            float fOther = 0.0f;
            kOther.ToFloat(fOther);
            return m_kValue.fValue == fOther;
        }
        case VariantUInt64:
        case VariantInt64: {
            std::int64_t llOther = 0;
            kOther.ToInt64(llOther);
            return m_kValue.llValue == llOther;
        }
        case VariantDouble: {
            double dOther = 0.0;
            kOther.ToDouble(dOther);
            return m_kValue.dValue == dOther;
        }
        case VariantBool: {
            bool bOther = false;
            kOther.ToBool(bOther);
            return m_kValue.bValue == bOther;
        }
        case VariantFloat4:
            return kOther.m_uiType == VariantFloat4 && m_kValue.fValue == kOther.m_kValue.fValue &&
                   m_afMoreFloats[0] == kOther.m_afMoreFloats[0] && m_afMoreFloats[1] == kOther.m_afMoreFloats[1] &&
                   m_afMoreFloats[2] == kOther.m_afMoreFloats[2];
        default:
            return false;
    }
}

bool BrVariant::EqualsName(const char* pcName) const {
    if (pcName == nullptr) {
        pcName = "";
    }
    if (m_uiType == VariantText) {
        return BrString::EqualsIgnoreCase(m_kValue.pcText, pcName);
    }
    const std::uint32_t uiSize = TextLength() + 1;
    auto* pcForm = static_cast<char*>(BrAlloc(uiSize, 1, 2));
    if (pcForm == nullptr) {
        return false;
    }
    ToText(pcForm, uiSize);
    const bool bEqual = BrString::EqualsIgnoreCase(pcForm, pcName);
    BrFree(pcForm, 1, 2);
    return bEqual;
}

BrVariant*& BrDeleteVariant(std::uint32_t uiCategory, std::uint32_t uiSub, BrVariant*& rpkVariant) {
    return BrDeleteTyped(uiCategory, uiSub, rpkVariant);
}
