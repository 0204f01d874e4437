#pragma once
// Reading numbers from texts of either width, as the variant's conversions read them; in
// line here so that a reader of many values (the document reader) makes no call for the
// common forms.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>

template <typename CharT>
inline bool BrIsNumberSpace(CharT c) {
    return c == CharT(' ') || (c >= CharT('\t') && c <= CharT('\r'));
}

// Leading white space, an optional sign, then digits up to the first other character;
// values beyond the target range saturate.
template <typename CharT>
inline std::int64_t BrParseDecimal(const CharT* pcText, bool b64Bit) {
    while (BrIsNumberSpace(*pcText)) ++pcText;
    bool bNegative = false;
    if (*pcText == CharT('-') || *pcText == CharT('+')) {
        bNegative = *pcText == CharT('-');
        ++pcText;
    }
    // Nineteen digits stay below 2^64: they are summed without a check each and the value
    // compared once. A longer run (which may have wrapped) is summed again, checked.
    std::uint64_t ullValue = 0;
    const CharT* pcDigit = pcText;
    for (std::uint64_t ullDigit; (ullDigit = static_cast<std::uint64_t>(*pcDigit) - CharT('0')) < 10; ++pcDigit) {
        ullValue = ullValue * 10 + ullDigit;
    }
    const std::int64_t llLimit = b64Bit ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int32_t>::max();
    bool bSaturated = false;
    if (pcDigit - pcText > 19) [[unlikely]] {
        const std::uint64_t ullMost = static_cast<std::uint64_t>(llLimit) + 1;
        // Chosen, not divided: a division here would cost more than the digits.
        constexpr std::uint64_t ullMostTenth64 =
            (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) / 10;
        constexpr std::uint64_t ullMostTenth32 =
            (static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) + 1) / 10;
        const std::uint64_t ullMostTenth = b64Bit ? ullMostTenth64 : ullMostTenth32;
        ullValue = 0;
        for (; *pcText >= CharT('0') && *pcText <= CharT('9'); ++pcText) {
            const unsigned uiDigit = static_cast<unsigned>(*pcText - CharT('0'));
            // A value above a tenth of the most would wrap when multiplied; at or below it,
            // value x 10 + digit stays below 2^64 and is compared exactly.
            if (ullValue > ullMostTenth || ullValue * 10 + uiDigit > ullMost) {
                bSaturated = true;
                break;
            }
            ullValue = ullValue * 10 + uiDigit;
        }
    }
    if (bSaturated || ullValue > static_cast<std::uint64_t>(llLimit) + (bNegative ? 1 : 0)) {
        return bNegative ? -llLimit - 1 : llLimit;
    }
    return bNegative ? static_cast<std::int64_t>(0 - ullValue) : static_cast<std::int64_t>(ullValue);
}

// Every power of ten a double holds exactly.
inline constexpr double kBrExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A plain decimal: an optional '-', digits with at most one '.', then anything but an
// exponent or the 'x' of a hexadecimal number, with at most 19 digits (so at most 19 after the
// point) whose value a double holds exactly. Its value is then one correctly rounded division
// of two exact doubles, the very double strtod reads. False, with nothing read, for any other
// text.
template <typename CharT>
inline bool BrParsePlainDecimal(const CharT* pcText, double& rdValue) {
    const bool bNegative = *pcText == CharT('-');
    if (bNegative) ++pcText;
    // The digits are counted by where they end: a run too long for the sum is refused below,
    // whatever the sum wrapped to.
    std::uint64_t ullDigits = 0;
    const CharT* pcFirst = pcText;
    for (std::uint64_t ullDigit; (ullDigit = static_cast<std::uint64_t>(*pcText) - CharT('0')) < 10; ++pcText) {
        ullDigits = ullDigits * 10 + ullDigit;
    }
    std::size_t uiDigits = static_cast<std::size_t>(pcText - pcFirst);
    std::size_t uiFraction = 0;
    if (*pcText == CharT('.')) {
        const CharT* pcPoint = ++pcText;
        for (std::uint64_t ullDigit; (ullDigit = static_cast<std::uint64_t>(*pcText) - CharT('0')) < 10; ++pcText) {
            ullDigits = ullDigits * 10 + ullDigit;
        }
        uiFraction = static_cast<std::size_t>(pcText - pcPoint);
        uiDigits += uiFraction;
    }
    static_assert(std::size(kBrExactPowersOfTen) > 19);
    // No digits at all wraps to the largest count.
    if (uiDigits - 1 >= 19 || ullDigits > (1ull << 53)) {
        return false;
    }
    // A value ends at its terminator nearly always; any other end must not start an exponent
    // or be the 'x' of "0x".
    const CharT cEnd = *pcText;
    if (cEnd != CharT('\0') &&
        (cEnd == CharT('e') || cEnd == CharT('E') || cEnd == CharT('x') || cEnd == CharT('X'))) {
        return false;
    }
    // A whole number needs no division (by one, which changes nothing): most coordinates and
    // counts are whole, and a division is the slowest step here.
    const double dDigits = static_cast<double>(ullDigits);
    const double dValue = uiFraction == 0 ? dDigits : dDigits / kBrExactPowersOfTen[uiFraction];
    rdValue = bNegative ? -dValue : dValue;
    return true;
}
