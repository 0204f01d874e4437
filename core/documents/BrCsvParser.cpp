#include "core/documents/BrCsvParser.h"

#include "core/documents/BrCsvFields.h"
#include "core/memory/BrAlloc.h"
#include "platform/PlatformFile.h"

#include <cerrno>
#include <memory>

namespace {

// Larger files are refused: a table is read whole into one buffer.
constexpr std::uint64_t kMaxFileSize = 0x7FFFFFFF;
// The buffer of a file read from disk: its bytes and the terminator the scan writes, two
// bytes wide in a UTF-16 file.
constexpr std::size_t kTerminatorRoom = 2;
constexpr std::uint32_t kBufferCategory = 1;
constexpr std::uint32_t kBufferSub = 2;

bool StartsWithUtf16Mark(const char* pcBytes, std::size_t uiSize) {
    const auto* pucBytes = reinterpret_cast<const unsigned char*>(pcBytes);
    return uiSize >= 2 && pucBytes[0] == 0xFF && pucBytes[1] == 0xFE;
}

template <typename CharT>
bool IsLineEnd(CharT c) {
    return c == CharT('\n') || c == CharT('\r');
}

// Past the line end at pc: LF, CR LF or a lone CR.
template <typename CharT>
CharT* PastLineEnd(CharT* pc, CharT* pcEnd) {
    if (pc < pcEnd && *pc++ == CharT('\r') && pc < pcEnd && *pc == CharT('\n')) {
        ++pc;
    }
    return pc;
}

// The start of the line after the one pc is in.
template <typename CharT>
CharT* NextLine(CharT* pc, CharT* pcEnd) {
    while (pc < pcEnd && !IsLineEnd(*pc)) {
        ++pc;
    }
    return PastLineEnd(pc, pcEnd);
}

template <typename CharT>
CharT* SkipComments(CharT* pc, CharT* pcEnd) {
    while (pc < pcEnd && *pc == CharT('#')) {
        pc = NextLine(pc, pcEnd);
    }
    return pc;
}

// Separators only, up to the line end: a line whose fields are all empty.
template <typename CharT>
bool IsBlankLine(const CharT* pc, const CharT* pcEnd) {
    for (; pc < pcEnd && !IsLineEnd(*pc); ++pc) {
        if (*pc != CharT(',') && *pc != CharT('\t')) {
            return false;
        }
    }
    return true;
}

// The columns of the header line: its separators + 1. Blank lines before the header are
// passed over, so that an empty first line cannot cut the table to one column.
template <typename CharT>
std::uint32_t CountColumns(CharT* pc, CharT* pcEnd) {
    constexpr bool bTabsCount = sizeof(CharT) == 2;
    pc = SkipComments(pc, pcEnd);
    while (pc < pcEnd && IsBlankLine(pc, pcEnd)) {
        pc = SkipComments(NextLine(pc, pcEnd), pcEnd);
    }
    if (pc == pcEnd) {
        return 0;
    }
    std::uint32_t uiCount = 1;
    for (; pc < pcEnd && !IsLineEnd(*pc); ++pc) {
        const bool bSeparator = *pc == CharT(',') || (bTabsCount && *pc == CharT('\t'));
        // A separator that is the file's very last character opens no column.
        if (bSeparator && pc + 1 != pcEnd) {
            ++uiCount;
        }
    }
    return uiCount;
}

// The character that ends the field starting at pc: a line end, a tab, or a comma outside
// quotes (pcEnd when none does). The quote state carries on across the line's fields.
template <typename CharT>
CharT* FindFieldEnd(CharT* pc, CharT* pcEnd, bool& rbQuoted) {
    for (; pc < pcEnd; ++pc) {
        const CharT c = *pc;
        if (c == CharT('"')) {
            if (pc + 1 < pcEnd && pc[1] == CharT('"')) {
                ++pc;
            } else {
                rbQuoted = !rbQuoted;
            }
        } else if (IsLineEnd(c) || c == CharT('\t') || (c == CharT(',') && !rbQuoted)) {
            break;
        }
    }
    return pc;
}

// In place: outer quotes dropped, each doubled quote made one. Returns the value's start.
template <typename CharT>
CharT* Unquote(CharT* pcField, std::size_t uiLength) {
    if (uiLength >= 2 && pcField[0] == CharT('"') && pcField[uiLength - 1] == CharT('"')) {
        ++pcField;
        uiLength -= 2;
    }
    std::size_t uiOut = 0;
    for (std::size_t i = 0; i < uiLength; ++i) {
        pcField[uiOut++] = pcField[i];
        if (pcField[i] == CharT('"') && i + 1 < uiLength && pcField[i + 1] == CharT('"')) {
            ++i;
        }
    }
    pcField[uiOut] = CharT(0);
    return pcField;
}

}  // namespace

int BrCsvParser::ParseFile(const char* pcPath) {
    BeginTable();
    errno = 0;
    std::unique_ptr<platform::File> pkFile = pcPath != nullptr ? platform::File::Open(pcPath, "rb") : nullptr;
    if (pkFile == nullptr) {
        return errno != 0 ? errno : ENOENT;
    }
    const std::int64_t iSize = pkFile->Size();
    if (iSize < 0 || std::uint64_t(iSize) > kMaxFileSize) {
        return EFBIG;
    }
    const auto uiSize = static_cast<std::size_t>(iSize);
    auto* pcBytes = static_cast<char*>(BrAlloc(uiSize + kTerminatorRoom, kBufferCategory, kBufferSub));
    if (pcBytes == nullptr) {
        return ENOMEM;
    }
    const bool bRead = pkFile->Read(pcBytes, uiSize) == uiSize;
    pkFile.reset();
    if (bRead) {
        Scan(pcBytes, uiSize);
    }
    BrFree(pcBytes, kBufferCategory, kBufferSub);
    return bRead ? 0 : EIO;
}

void BrCsvParser::ParseBytes(void* pvBytes, std::size_t uiSize) {
    BeginTable();
    Scan(static_cast<char*>(pvBytes), uiSize);
}

void BrCsvParser::Scan(char* pcBytes, std::size_t uiSize) {
    if (StartsWithUtf16Mark(pcBytes, uiSize)) {
        auto* pcText = reinterpret_cast<char16_t*>(pcBytes + 2);
        const std::size_t uiUnits = (uiSize - 2) / 2;
        pcText[uiUnits] = u'\0';
        ScanText(pcText, pcText + uiUnits);
    } else {
        pcBytes[uiSize] = '\0';
        ScanText(pcBytes, pcBytes + uiSize);
    }
}

template <typename CharT>
void BrCsvParser::ScanText(CharT* pcText, CharT* pcEnd) {
    BrCsvFields& kRow = BrCsvFields::Shared();
    kRow.SetCount(CountColumns(pcText, pcEnd));
    for (CharT* pcCursor = pcText; ReadRow(pcCursor, pcEnd);) {
        if (m_ucRowEmpty == 0) {
            AddRow(kRow);
        }
    }
    kRow.Clear();
}

template <typename CharT>
bool BrCsvParser::ReadRow(CharT*& rpcCursor, CharT* pcEnd) {
    BrCsvFields& kRow = BrCsvFields::Shared();
    kRow.Clear();
    m_ucRowEmpty = 1;
    bool bQuoted = false;
    CharT* pc = SkipComments(rpcCursor, pcEnd);
    for (std::uint32_t uiField = 0; pc < pcEnd; ++uiField) {
        CharT* pcField = pc;
        pc = FindFieldEnd(pc, pcEnd, bQuoted);
        const auto uiLength = static_cast<std::size_t>(pc - pcField);
        bool bLineEnded = false;
        if (pc < pcEnd) {
            // The character that ended the field becomes its terminator.
            bLineEnded = IsLineEnd(*pc);
            CharT* pcNext = bLineEnded ? PastLineEnd(pc, pcEnd) : pc + 1;
            *pc = CharT(0);
            pc = pcNext;
        }
        if (uiLength != 0) {
            m_ucRowEmpty = 0;
            // Fields past the columns are never delivered, so they are not kept.
            if (uiField < kRow.GetCount()) {
                kRow.SetText(uiField, Unquote(pcField, uiLength));
            }
        }
        if (bLineEnded) {
            rpcCursor = pc;
            return true;
        }
    }
    // A line without its line end is no row.
    return false;
}
