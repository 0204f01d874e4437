/*
 * Splits a command line into arguments inside one private copy of the text and hands them out
 * through Option and Filename. The constructor runs SplitArguments twice, first to count and so
 * size the arrays, then to record and terminate each argument. The used flags make repeated calls
 * move on to the next match.
 */
#include "shell/app/NiCommandLine.h"

#include <cstring>

NiCommandLine* NiCommandLine::ms_pkGlobal = nullptr;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Counts the arguments; when slots are given, also records where each starts and ends it
// with a zero. Counting alone leaves the text as it is, so both passes see the same text.
std::int32_t SplitArguments(char* pcText, char** ppcSlots) {
    std::int32_t iCount = 0;
    char* pc = pcText;
    while (IsBlank(*pc)) ++pc;
    while (*pc != '\0') {
        char* pcStart = pc;
        if (*pc == '"') {
            // The start moves past the opening quote, so -w "a b" gives the two arguments -w and a
            // b.
            pcStart = ++pc;
            while (*pc != '\0' && *pc != '"') ++pc;
        } else {
            while (*pc != '\0' && !IsBlank(*pc)) ++pc;
        }
        if (ppcSlots != nullptr) {
            ppcSlots[iCount] = pcStart;
            // The blank or closing quote becomes the terminator. At the end of the text the zero
            // is already there and must not be stepped over.
            if (*pc != '\0') *pc++ = '\0';
        } else if (*pc != '\0') {
            // Steps over the same character as the recording pass; a closing quote left in place
            // would be counted as a new argument.
            ++pc;
        }
        ++iCount;
        while (IsBlank(*pc)) ++pc;
    }
    return iCount;
}

}  // namespace

NiCommandLine::NiCommandLine(const char* pcText) {
    // Leaves the count at 0 and the arrays null, so the searches, which start at slot 1, never
    // touch them.
    if (pcText == nullptr || *pcText == '\0') return;
    const std::size_t uiLength = std::strlen(pcText);
    m_pcText = std::make_unique<char[]>(uiLength + 1);
    // Runs up to and including uiLength to copy the terminator too.
    for (std::size_t i = 0; i <= uiLength; ++i) {
        m_pcText[i] = (pcText[i] == '\r' || pcText[i] == '\n') ? ' ' : pcText[i];
    }
    const std::int32_t iArguments = SplitArguments(m_pcText.get(), nullptr);

    m_iArgc = iArguments + 1;
    m_ppcArgv = std::make_unique<char*[]>(static_cast<std::size_t>(m_iArgc));
    // make_unique zeroes the flags, so every argument starts out free.
    m_pucUsed = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(m_iArgc));
    m_ppcArgv[0] = m_pcText.get();
    SplitArguments(m_pcText.get(), m_ppcArgv.get() + 1);
}

NiCommandLine::~NiCommandLine() = default;

const char* NiCommandLine::GetArgument(std::int32_t iSlot) const {
    return (iSlot >= 1 && iSlot < m_iArgc) ? m_ppcArgv[iSlot] : nullptr;
}

std::int32_t NiCommandLine::Option(const char* pcName, bool& rbFound) {
    if (pcName != nullptr) {
        for (std::int32_t i = 1; i < m_iArgc; ++i) {
            const char* pcArgument = m_ppcArgv[i];
            if (IsFree(i) && pcArgument[0] == '-' && std::strcmp(pcArgument + 1, pcName) == 0) {
                m_pucUsed[i] = 1;
                rbFound = true;
                return i;
            }
        }
    }
    m_pcLastFailure = OPTION_NOT_FOUND;
    return 0;
}

std::int32_t NiCommandLine::Filename(char* pcBuffer, std::size_t uiSize) {
    for (std::int32_t i = 1; i < m_iArgc; ++i) {
        const char* pcArgument = m_ppcArgv[i];
        if (!IsFree(i) || pcArgument[0] == '-') continue;
        const std::size_t uiLength = std::strlen(pcArgument);
        // A name of 8 characters needs a uiSize of at least 9. Stopping here means later, shorter
        // names are not tried, and the last failure is set as well.
        if (pcBuffer == nullptr || uiLength >= uiSize) break;
        std::memcpy(pcBuffer, pcArgument, uiLength + 1);
        m_pucUsed[i] = 1;
        return i;
    }
    m_pcLastFailure = FILENAME_NOT_FOUND;
    return 0;
}

void NiCommandLine::DeleteGlobal() {
    delete ms_pkGlobal;
    // Cleared so that GetGlobal answers null and a second call deletes nothing.
    ms_pkGlobal = nullptr;
}

NiCommandLine* SetCommandLine(const char* pcText) {
    // The text may lie in the old line: it goes only once the new one is made.
    NiCommandLine* pkLine = pcText != nullptr && *pcText != '\0' ? new NiCommandLine(pcText) : nullptr;
    NiCommandLine::DeleteGlobal();
    NiCommandLine::ms_pkGlobal = pkLine;
    return pkLine;
}
