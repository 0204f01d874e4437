#include "core/documents/BrCsvParser.h"

#include "core/documents/BrCsvFields.h"
#include "core/memory/BrAlloc.h"
#include "platform/PlatformFile.h"

#include <cerrno>
#include <memory>

namespace {

template <typename CharT>
CharT* SkipComments(CharT* pc, CharT* pcEnd) {
    while (pc < pcEnd && *pc == CharT('#')) {
        while (pc < pcEnd && *pc != CharT('\n')) ++pc;
        if (pc < pcEnd) ++pc;
    }
    return pc;
}

// Separators only, up to the line end: a line whose fields are all empty.
template <typename CharT>
bool IsBlankLine(const CharT* pc, const CharT* pcEnd) {
    for (; pc < pcEnd && *pc != CharT('\n'); ++pc) {
        if (*pc != CharT(',') && *pc != CharT('\t') && *pc != CharT('\r')) return false;
    }
    return true;
}

// The columns of the header line: its separators + 1. Blank lines before the header are
// passed over, so that an empty first line cannot cut the table to one column.
template <typename CharT>
std::uint32_t CountColumns(CharT* pc, CharT* pcEnd) {
    constexpr bool bWide = sizeof(CharT) == 2;
    pc = SkipComments(pc, pcEnd);
    while (pc < pcEnd && IsBlankLine(pc, pcEnd)) {
        while (pc < pcEnd && *pc != CharT('\n')) ++pc;
        pc = SkipComments(pc < pcEnd ? pc + 1 : pc, pcEnd);
    }
    if (pc == pcEnd) {
        return 0;
    }
    std::uint32_t uiCount = 1;
    for (; pc < pcEnd && *pc != CharT('\n') && *pc != CharT('\r'); ++pc) {
        if (*pc == CharT(',') || (bWide && *pc == CharT('\t'))) {
            // A separator that is the file's very last character opens no column.
            if (pc + 1 != pcEnd) ++uiCount;
        }
    }
    return uiCount;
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
        if (pcField[i] == CharT('"') && i + 1 < uiLength && pcField[i + 1] == CharT('"')) ++i;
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
    if (iSize < 0 || std::uint64_t(iSize) > 0x7FFFFFFFu) {
        return EFBIG;
    }
    const auto uiSize = static_cast<std::size_t>(iSize);
    // One spare unit for the terminator the scan writes after the last field.
    auto* pcBytes = static_cast<char*>(BrAlloc(uiSize + 2, 1, 2));
    if (pcBytes == nullptr) {
        return ENOMEM;
    }
    const bool bRead = pkFile->Read(pcBytes, uiSize) == uiSize;
    pkFile.reset();
    if (!bRead) {
        BrFree(pcBytes, 1, 2);
        return EIO;
    }
    Scan(pcBytes, uiSize);
    BrFree(pcBytes, 1, 2);
    return 0;
}

void BrCsvParser::ParseBytes(void* pvBytes, std::size_t uiSize) {
    BeginTable();
    Scan(static_cast<char*>(pvBytes), uiSize);
}

void BrCsvParser::Scan(char* pcBytes, std::size_t uiSize) {
    const auto* pucBytes = reinterpret_cast<const unsigned char*>(pcBytes);
    if (uiSize >= 2 && pucBytes[0] == 0xFF && pucBytes[1] == 0xFE) {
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
    CharT* pc = SkipComments(rpcCursor, pcEnd);
    kRow.Clear();
    m_ucRowEmpty = 1;
    bool bQuoted = false;
    for (std::uint32_t uiField = 0; pc < pcEnd; ++uiField) {
        CharT* pcField = pc;
        for (; pc < pcEnd; ++pc) {
            const CharT c = *pc;
            if (c == CharT('"')) {
                if (pc + 1 < pcEnd && pc[1] == CharT('"')) {
                    ++pc;
                } else {
                    bQuoted = !bQuoted;
                }
            } else if (c == CharT('\n') || c == CharT('\r') || c == CharT('\t') || (c == CharT(',') && !bQuoted)) {
                break;
            }
        }
        const std::size_t uiLength = static_cast<std::size_t>(pc - pcField);
        bool bLineEnded = false;
        if (pc < pcEnd) {
            const CharT cStop = *pc;
            *pc++ = CharT(0);
            if (cStop == CharT('\r')) {
                // CR LF ends the line; a CR alone is taken as a line end of its own.
                if (pc < pcEnd && *pc == CharT('\n')) ++pc;
                bLineEnded = true;
            } else {
                bLineEnded = cStop == CharT('\n');
            }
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
