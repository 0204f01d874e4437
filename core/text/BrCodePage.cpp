/*
 * Turns narrow bytes into UTF-16 units, either one for one through a 256-entry table or by
 * decoding checked UTF-8. The table is filled by the platform's conversion on first use and then
 * serves both ANSI functions. BrUtf8OrAnsiToWide tries the UTF-8 decoder first and goes to the
 * table when that answers -1.
 */
#include "core/text/BrCodePage.h"

#include "platform/PlatformText.h"

#include <array>
#include <string>

namespace {

struct AnsiTable {
    AnsiTable() {
        std::string kBytes(256, '\0');
        for (std::size_t i = 0; i < 256; ++i) kBytes[i] = static_cast<char>(i);
        const std::u16string kUnits = platform::NarrowToWide(kBytes);
        // Should the conversion give fewer than 256 units, the bytes left over keep their own
        // value.
        for (std::size_t i = 0; i < 256; ++i) m_acUnits[i] = i < kUnits.size() ? kUnits[i] : char16_t(i);
    }
    std::array<char16_t, 256> m_acUnits{};
};

const AnsiTable& Table() {
    static const AnsiTable s_kTable;
    return s_kTable;
}

}  // namespace

char16_t BrAnsiToWideChar(unsigned char ucByte) { return Table().m_acUnits[ucByte]; }

void BrAnsiToWide(const char* pcText, std::size_t uiCount, char16_t* pcOut) {
    const std::array<char16_t, 256>& kUnits = Table().m_acUnits;
    for (std::size_t i = 0; i < uiCount; ++i) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would index before the
        // table.
        pcOut[i] = kUnits[static_cast<unsigned char>(pcText[i])];
    }
}

std::ptrdiff_t BrUtf8ToWide(const char* pcText, std::size_t uiCount, char16_t* pcOut) {
    const auto* pucIn = reinterpret_cast<const unsigned char*>(pcText);
    const unsigned char* pucEnd = pucIn + uiCount;
    char16_t* pcStart = pcOut;
    while (pucIn != pucEnd) {
        // Runs of ASCII, the bulk of every data text, eight bytes at a time.
        const std::size_t uiAscii =
            BrAsciiPrefixToWide(reinterpret_cast<const char*>(pucIn), static_cast<std::size_t>(pucEnd - pucIn), pcOut);
        pucIn += uiAscii;
        pcOut += uiAscii;
        if (pucIn == pucEnd) break;
        const unsigned char ucLead = *pucIn;
        if (ucLead < 0x80) {
            *pcOut++ = ucLead;
            ++pucIn;
            continue;
        }
        std::size_t uiExtra;
        char32_t uiCode;
        char32_t uiMinimum;
        // C0 and C1 could only start overlong forms, and leads above F4 only codes past U+10FFFF.
        if (ucLead >= 0xC2 && ucLead <= 0xDF) {
            uiExtra = 1;
            uiCode = ucLead & 0x1F;
            uiMinimum = 0x80;
        } else if (ucLead >= 0xE0 && ucLead <= 0xEF) {
            uiExtra = 2;
            uiCode = ucLead & 0x0F;
            uiMinimum = 0x800;
        } else if (ucLead >= 0xF0 && ucLead <= 0xF4) {
            uiExtra = 3;
            uiCode = ucLead & 0x07;
            uiMinimum = 0x10000;
        } else {
            return -1;
        }
        // The bytes left include the lead, so equality already means a cut-off sequence.
        if (std::size_t(pucEnd - pucIn) <= uiExtra) {
            return -1;
        }
        for (std::size_t i = 1; i <= uiExtra; ++i) {
            if ((pucIn[i] & 0xC0) != 0x80) {
                return -1;
            }
            uiCode = (uiCode << 6) | (pucIn[i] & 0x3F);
        }
        // E0 80 80 passes the checks above but decodes to 0, below its minimum of 0x800.
        if (uiCode < uiMinimum || uiCode > 0x10FFFF || (uiCode >= 0xD800 && uiCode <= 0xDFFF)) {
            return -1;
        }
        pucIn += uiExtra + 1;
        // U+1F600 leaves 0xF600 and becomes D83D DE00: two units from four bytes.
        if (uiCode >= 0x10000) {
            uiCode -= 0x10000;
            *pcOut++ = static_cast<char16_t>(0xD800 + (uiCode >> 10));
            *pcOut++ = static_cast<char16_t>(0xDC00 + (uiCode & 0x3FF));
        } else {
            *pcOut++ = static_cast<char16_t>(uiCode);
        }
    }
    return pcOut - pcStart;
}

std::size_t BrUtf8OrAnsiToWide(const char* pcText, std::size_t uiCount, char16_t* pcOut) {
    const std::ptrdiff_t iUnits = BrUtf8ToWide(pcText, uiCount, pcOut);
    if (iUnits >= 0) {
        return static_cast<std::size_t>(iUnits);
    }
    // One bad sequence sends the whole text through the table, overwriting from pcOut whatever the
    // failed decoding wrote.
    BrAnsiToWide(pcText, uiCount, pcOut);
    return uiCount;
}
