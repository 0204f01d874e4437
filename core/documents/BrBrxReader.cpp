#include "core/documents/BrBrxReader.h"

#include "core/documents/BrAttributeSlots.h"
#include "core/documents/BrBrxFormat.h"
#include "core/documents/BrDocumentEvents.h"
#include "core/documents/BrScratchArena.h"
#include "core/memory/BrAlloc.h"
#include "core/pack/BrPackArchive.h"
#include "core/text/BrTextBuffers.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformMessage.h"

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace BrBrxFormat;

// A kept attribute count of this or more means "count them again".
constexpr std::uint8_t kCountAgain = 255;

// A name's bytes with its terminator, padded with zeros to a multiple of eight.
std::size_t PaddedBytes(std::uint32_t uiLength) { return (uiLength + 8) & ~std::size_t(7); }

// Each attribute type's whole record (header and value) in four bits, so that a walk over the
// records finds the next one by a shift instead of a second load on its way.
constexpr std::uint64_t kRecordBytesByType = [] {
    std::uint64_t ullPacked = 0;
    for (std::uint32_t uiType = kStringType; uiType <= kLastType; ++uiType) {
        ullPacked |= std::uint64_t(kAttributeHeader + kValueBytes[uiType]) << (4 * uiType);
    }
    return ullPacked;
}();
static_assert(kAttributeHeader + 8 < 16 && 4 * (kLastType + 1) <= 64);

// The record length of an attribute type (IsAttributeType).
std::size_t RecordBytes(std::uint8_t ucType) { return (kRecordBytesByType >> (4 * ucType)) & 0xF; }

class Document {
public:
    Document(const std::uint8_t* pucBytes, std::size_t uiSize) : m_pucBytes(pucBytes), m_uiSize(uiSize) {}
    ~Document() {
        BrFree(m_apcNames, 1, 2);
        BrFree(m_pucCounts, 1, 2);
        BrFree(m_puiNameLengths, 1, 2);
        BrFree(m_pcPaddedNames, 1, 2);
        BrFree(m_apcStrings, 1, 2);
        BrFree(m_puiStringLengths, 1, 2);
        BrFree(m_pcStringUnits, 1, 2);
        BrFree(m_apcNarrowStrings, 1, 2);
        BrFree(m_pcNarrowUnits, 1, 2);
    }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Walks the tables and every record, checking each count, length and index.
    bool Check(char* pcError);
    BrBrxResult Play(BrDocumentEvents& kEvents);
    // The kept list for an element of uiCount attributes (rkNone made to stand in when there is
    // none), refilled from the records at uiAt.
    BrAttributeList& FillList(std::size_t uiAt, std::uint32_t uiCount, std::optional<BrAttributeList>& rkNone);

private:
    // The attribute records of the last element start checked under a name: their types and
    // where each starts. Elements of one kind mostly repeat them, and the records of such an
    // element are then checked where they must lie, each apart from the others, instead of
    // one after another along the walk. Elements of more attributes are always walked.
    static constexpr std::uint32_t kLayoutMost = 32;
    static constexpr std::uint32_t kLayouts = 16;  // names share them by their index's low bits
    static constexpr std::uint32_t kLayoutWords = (kLayoutMost * (kAttributeHeader + 8) + 7) / 8;
    struct Layout {
        bool m_bKept = false;
        std::uint16_t m_usName = 0;
        std::uint32_t m_uiCount = 0;
        std::uint32_t m_uiBytes = 0;  // from the first record to the end of the last
        std::uint8_t m_aucTypes[kLayoutMost] = {};
        std::uint16_t m_ausOffsets[kLayoutMost] = {};
        // The records' type bytes and name indices as an element of this layout last had them,
        // a word at a time, and which bytes of each word those are: an element whose bytes
        // agree there has every record where the layout puts it and names already checked.
        std::uint32_t m_uiWords = 0;
        std::uint64_t m_aullHeaders[kLayoutWords] = {};
        std::uint64_t m_aullHeaderMask[kLayoutWords] = {};
        // Where the string records' indices lie: those are checked for every element.
        std::uint32_t m_uiStrings = 0;
        std::uint16_t m_ausStringIndices[kLayoutMost] = {};
    };

    bool Fail(char* pcError, const char* pcWhy) {
        if (pcError != nullptr) {
            FormatTextN(pcError, BrBrxReader::kErrorChars, "%s at byte %zu", pcWhy, m_uiPosition);
        }
        return false;
    }
    bool Has(std::size_t uiCount) const { return uiCount <= m_uiSize - m_uiPosition; }
    std::uint32_t U32(std::size_t uiAt) const {
        std::uint32_t uiValue;
        std::memcpy(&uiValue, m_pucBytes + uiAt, 4);
        return uiValue;
    }
    std::uint16_t U16(std::size_t uiAt) const {
        std::uint16_t usValue;
        std::memcpy(&usValue, m_pucBytes + uiAt, 2);
        return usValue;
    }
    BrVariant Value(std::uint8_t ucType, std::size_t uiAt) const;
    // The attribute of the record at uiAt into the list's node (refilled, so a string value
    // reuses its block), or a new attribute appended; false when the memory is not there.
    bool FillAttribute(BrAttributeList& kList, BrAttributeList::Node* pkNode, std::uint8_t ucType, std::size_t uiAt);
    void KeepCount(std::uint32_t uiCount);
    // The attribute record at uiAt as a typed entry.
    void SetEntry(BrBinaryAttributes::Entry& kEntry, std::uint8_t ucType, std::size_t uiAt) const;
    // The value of the given type at uiValue, typed as the filled list holds it.
    void DecodeValue(BrBinaryAttributes::Entry& kEntry, std::uint8_t ucType, std::size_t uiValue) const;
    // The attribute records of the element start whose name record ends at m_uiPosition, when
    // they are laid out as kLayout says and every index in them is inside its table: past
    // them, with their count; false, nothing moved, otherwise.
    bool CheckAsLaid(Layout& kLayout, std::uint16_t usName, std::uint32_t& ruiCount);
    // The type bytes and name indices of records laid out as kLayout says, as kLayout's.
    static void NoteHeaders(Layout& kLayout, const std::uint8_t* pucRecords);
    // The same by walking them, noting their layout in kLayout; false for a broken record.
    bool CheckAttributes(char* pcError, Layout& kLayout, std::uint16_t usName, std::uint32_t& ruiCount);
    // The names copied out, each followed by zeros to a multiple of eight bytes, so that an
    // attribute refilled with its own name again finds that a word at a time. Left as they
    // are in the file when the memory is not there.
    void PadNames();
    // m_apcNarrowStrings from the strings' texts.
    void NarrowStrings();

    const std::uint8_t* m_pucBytes;
    std::size_t m_uiSize;
    std::size_t m_uiPosition = 0;
    std::size_t m_uiBodyStart = 0;
    std::uint32_t m_uiNameCount = 0;
    std::uint32_t m_uiStringCount = 0;
    // Each element start's attribute count as the check found it (kCountAgain for that many
    // or more, which are counted again), so that playing needs no second walk over them;
    // null when the memory was not there and every count is found again.
    std::uint8_t* m_pucCounts = nullptr;
    std::size_t m_uiCountCapacity = 0;
    std::size_t m_uiCountsKept = 0;
    bool m_bCountsLost = false;
    const char** m_apcNames = nullptr;
    std::uint32_t* m_puiNameLengths = nullptr;  // up to the first NUL
    // The block of padded names m_apcNames point into; null when they point into the file.
    char* m_pcPaddedNames = nullptr;
    const char16_t** m_apcStrings = nullptr;
    std::uint32_t* m_puiStringLengths = nullptr;  // in units, without the terminator
    // The strings copied out once: UTF-16 in the file may sit at odd offsets.
    char16_t* m_pcStringUnits = nullptr;
    // Each string's text as the ASCII it is (null for one that is not), which bindings of texts
    // and numbers read as they read its wide text; all null when the memory was not there.
    const char** m_apcNarrowStrings = nullptr;
    char* m_pcNarrowUnits = nullptr;
    BrAttributeSlots m_kSlots;
    Layout m_akLayouts[kLayouts];
    // The current element's typed values, for kCountAgain - 1 attributes at most; null when the
    // memory was not there.
    std::unique_ptr<BrBinaryAttributes::Entry[]> m_pkEntries;
};

bool Document::FillAttribute(BrAttributeList& kList, BrAttributeList::Node* pkNode, std::uint8_t ucType,
                             std::size_t uiAt) {
    const std::uint16_t usName = U16(uiAt + 1);
    const char* pcName = m_apcNames[usName];
    if (pkNode != nullptr) {
        // Set in place: the same value Value would give, without a temporary.
        BrAttribute& kAttribute = *pkNode->m_pkValue;
        if (m_pcPaddedNames != nullptr) {
            kAttribute.RenameFromPadded(pcName, m_puiNameLengths[usName]);
        } else {
            kAttribute.Rename(std::string_view(pcName, m_puiNameLengths[usName]));
        }
        BrVariant& kValue = kAttribute.GetValue();
        const std::size_t uiValue = uiAt + kAttributeHeader;
        if (ucType == kStringType) {
            const std::uint16_t usString = U16(uiValue);
            kValue.AssignWideText(1, 2, m_apcStrings[usString], m_puiStringLengths[usString]);
        } else {
            BrBinaryAttributes::Entry kEntry;
            DecodeValue(kEntry, ucType, uiValue);
            kEntry.SetNumberInto(kValue);
        }
        return true;
    }
    // A string is copied once, straight into the attribute.
    BrAttribute* pkAttribute =
        ucType == kStringType ? BrNew<BrAttribute>(1, 2, pcName, m_apcStrings[U16(uiAt + kAttributeHeader)])
                              : BrNew<BrAttribute>(1, 2, pcName, Value(ucType, uiAt + kAttributeHeader));
    if (pkAttribute == nullptr || kList.PushBack(pkAttribute) == nullptr) {
        BrDeleteTyped(1, 2, pkAttribute);
        return false;
    }
    return true;
}

void Document::PadNames() {
    std::size_t uiBytes = 0;
    for (std::uint32_t i = 0; i < m_uiNameCount; ++i) {
        uiBytes += PaddedBytes(m_puiNameLengths[i]);
    }
    m_pcPaddedNames = static_cast<char*>(BrAlloc(uiBytes + 8, 1, 2));
    if (m_pcPaddedNames == nullptr) {
        return;
    }
    std::memset(m_pcPaddedNames, 0, uiBytes + 8);
    char* pcAt = m_pcPaddedNames;
    for (std::uint32_t i = 0; i < m_uiNameCount; ++i) {
        std::memcpy(pcAt, m_apcNames[i], m_puiNameLengths[i]);
        m_apcNames[i] = pcAt;
        pcAt += PaddedBytes(m_puiNameLengths[i]);
    }
}

void Document::NarrowStrings() {
    std::size_t uiBytes = 0;
    for (std::uint32_t i = 0; i < m_uiStringCount; ++i) {
        uiBytes += std::size_t(m_puiStringLengths[i]) + 1;
    }
    m_apcNarrowStrings = static_cast<const char**>(BrAlloc(sizeof(char*) * (m_uiStringCount + 1), 1, 2));
    m_pcNarrowUnits = static_cast<char*>(BrAlloc(uiBytes + 1, 1, 2));
    if (m_apcNarrowStrings == nullptr || m_pcNarrowUnits == nullptr) {
        BrFree(m_apcNarrowStrings, 1, 2);
        m_apcNarrowStrings = nullptr;
        return;
    }
    char* pcAt = m_pcNarrowUnits;
    for (std::uint32_t i = 0; i < m_uiStringCount; ++i) {
        const char16_t* pcText = m_apcStrings[i];
        const std::uint32_t uiLength = m_puiStringLengths[i];
        std::uint32_t j = 0;
        for (; j < uiLength && pcText[j] < 0x80; ++j) {
            pcAt[j] = static_cast<char>(pcText[j]);
        }
        if (j < uiLength) {
            m_apcNarrowStrings[i] = nullptr;
            continue;
        }
        pcAt[uiLength] = '\0';
        m_apcNarrowStrings[i] = pcAt;
        pcAt += uiLength + 1;
    }
}

void Document::KeepCount(std::uint32_t uiCount) {
    if (m_bCountsLost) {
        return;
    }
    if (m_uiCountsKept == m_uiCountCapacity) {
        const std::size_t uiCapacity = m_uiCountCapacity == 0 ? 4096 : 2 * m_uiCountCapacity;
        auto* pucCounts = static_cast<std::uint8_t*>(BrAlloc(uiCapacity, 1, 2));
        if (pucCounts == nullptr) {
            m_bCountsLost = true;
            return;
        }
        if (m_uiCountsKept != 0) {
            std::memcpy(pucCounts, m_pucCounts, m_uiCountsKept);
        }
        BrFree(m_pucCounts, 1, 2);
        m_pucCounts = pucCounts;
        m_uiCountCapacity = uiCapacity;
    }
    m_pucCounts[m_uiCountsKept++] = static_cast<std::uint8_t>(uiCount < kCountAgain ? uiCount : kCountAgain);
}

bool Document::CheckAsLaid(Layout& kLayout, std::uint16_t usName, std::uint32_t& ruiCount) {
    if (!kLayout.m_bKept || kLayout.m_usName != usName) {
        return false;
    }
    // The walk would read two bytes past the last record and stop at the first of them.
    const std::size_t uiBytes = kLayout.m_uiBytes;
    if (!Has(uiBytes + 2) || IsAttributeType(m_pucBytes[m_uiPosition + uiBytes])) {
        return false;
    }
    // Every read lies inside the records, whatever the bytes: the layout's records fill them.
    const std::uint8_t* pucRecords = m_pucBytes + m_uiPosition;
    bool bSameHeaders = Has(8 * std::size_t(kLayout.m_uiWords));
    if (bSameHeaders) {
        std::uint64_t ullDiffers = 0;
        for (std::uint32_t i = 0; i < kLayout.m_uiWords; ++i) {
            std::uint64_t ullWord;
            std::memcpy(&ullWord, pucRecords + 8 * i, 8);
            ullDiffers |= (ullWord ^ kLayout.m_aullHeaders[i]) & kLayout.m_aullHeaderMask[i];
        }
        bSameHeaders = ullDiffers == 0;
    }
    bool bAsLaid = true;
    if (!bSameHeaders) {
        for (std::uint32_t i = 0; i < kLayout.m_uiCount; ++i) {
            const std::size_t uiAt = kLayout.m_ausOffsets[i];
            std::uint16_t usAttributeName;
            std::memcpy(&usAttributeName, pucRecords + uiAt + 1, 2);
            bAsLaid &= pucRecords[uiAt] == kLayout.m_aucTypes[i] && usAttributeName < m_uiNameCount;
        }
    }
    for (std::uint32_t i = 0; i < kLayout.m_uiStrings; ++i) {
        std::uint16_t usString;
        std::memcpy(&usString, pucRecords + kLayout.m_ausStringIndices[i], 2);
        bAsLaid &= usString < m_uiStringCount;
    }
    if (!bAsLaid) {
        return false;
    }
    if (!bSameHeaders) {
        NoteHeaders(kLayout, pucRecords);
    }
    m_uiPosition += uiBytes;
    ruiCount = kLayout.m_uiCount;
    return true;
}

bool Document::CheckAttributes(char* pcError, Layout& kLayout, std::uint16_t usName, std::uint32_t& ruiCount) {
    kLayout.m_bKept = false;
    const std::size_t uiStart = m_uiPosition;
    std::uint32_t uiCount = 0;
    for (; Has(2); ++uiCount) {
        const std::uint8_t ucType = m_pucBytes[m_uiPosition];
        if (!IsAttributeType(ucType)) break;
        if (!Has(RecordBytes(ucType))) return Fail(pcError, "attribute cut short");
        if (U16(m_uiPosition + 1) >= m_uiNameCount) return Fail(pcError, "attribute name index outside the name table");
        if (ucType == kStringType && U16(m_uiPosition + kAttributeHeader) >= m_uiStringCount) {
            return Fail(pcError, "attribute string index outside the string table");
        }
        if (uiCount < kLayoutMost) {
            kLayout.m_aucTypes[uiCount] = ucType;
            kLayout.m_ausOffsets[uiCount] = static_cast<std::uint16_t>(m_uiPosition - uiStart);
        }
        m_uiPosition += RecordBytes(ucType);
    }
    if (uiCount <= kLayoutMost) {
        kLayout.m_bKept = true;
        kLayout.m_usName = usName;
        kLayout.m_uiCount = uiCount;
        kLayout.m_uiBytes = static_cast<std::uint32_t>(m_uiPosition - uiStart);
        kLayout.m_uiWords = (kLayout.m_uiBytes + 7) / 8;
        std::memset(kLayout.m_aullHeaderMask, 0, 8 * std::size_t(kLayout.m_uiWords));
        kLayout.m_uiStrings = 0;
        for (std::uint32_t i = 0; i < uiCount; ++i) {
            std::memset(reinterpret_cast<unsigned char*>(kLayout.m_aullHeaderMask) + kLayout.m_ausOffsets[i], 0xFF,
                        kAttributeHeader);
            if (kLayout.m_aucTypes[i] == kStringType) {
                kLayout.m_ausStringIndices[kLayout.m_uiStrings++] =
                    static_cast<std::uint16_t>(kLayout.m_ausOffsets[i] + kAttributeHeader);
            }
        }
        NoteHeaders(kLayout, m_pucBytes + uiStart);
    }
    ruiCount = uiCount;
    return true;
}

void Document::NoteHeaders(Layout& kLayout, const std::uint8_t* pucRecords) {
    // The records' bytes alone: the words' bytes past them are masked out.
    std::memset(kLayout.m_aullHeaders, 0, 8 * std::size_t(kLayout.m_uiWords));
    std::memcpy(kLayout.m_aullHeaders, pucRecords, kLayout.m_uiBytes);
}

bool Document::Check(char* pcError) {
    if (!Has(4)) return Fail(pcError, "no name table");
    m_uiNameCount = U32(0);
    m_uiPosition = 4;
    if (m_uiNameCount > BrBrxReader::kMaxNames) return Fail(pcError, "more than 5,000 names");
    m_apcNames = static_cast<const char**>(BrAlloc(sizeof(char*) * (m_uiNameCount + 1), 1, 2));
    m_puiNameLengths = static_cast<std::uint32_t*>(BrAlloc(sizeof(std::uint32_t) * (m_uiNameCount + 1), 1, 2));
    if (m_apcNames == nullptr || m_puiNameLengths == nullptr) return Fail(pcError, "out of memory");
    for (std::uint32_t i = 0; i < m_uiNameCount; ++i) {
        if (!Has(4)) return Fail(pcError, "name table cut short");
        const std::uint32_t uiLength = U32(m_uiPosition);
        m_uiPosition += 4;
        if (uiLength == 0 || uiLength > BrBrxReader::kMaxNameLength + 1) return Fail(pcError, "name length outside 1 to 128");
        if (!Has(uiLength)) return Fail(pcError, "name table cut short");
        const auto* pcName = reinterpret_cast<const char*>(m_pucBytes + m_uiPosition);
        if (pcName[uiLength - 1] != '\0') return Fail(pcError, "name without its terminator");
        m_apcNames[i] = pcName;
        m_puiNameLengths[i] = static_cast<std::uint32_t>(std::strlen(pcName));
        m_uiPosition += uiLength;
    }
    PadNames();
    if (!Has(4)) return Fail(pcError, "no string table");
    m_uiStringCount = U32(m_uiPosition);
    m_uiPosition += 4;
    if (m_uiStringCount > BrBrxReader::kMaxStrings) return Fail(pcError, "more than 5,000 strings");
    const std::size_t uiStringTable = m_uiPosition;
    std::size_t uiUnits = 0;
    for (std::uint32_t i = 0; i < m_uiStringCount; ++i) {
        if (!Has(4)) return Fail(pcError, "string table cut short");
        const std::uint32_t uiLength = U32(m_uiPosition);
        m_uiPosition += 4;
        if (uiLength == 0) return Fail(pcError, "string of length 0");
        if (uiLength > (m_uiSize - m_uiPosition) / 2) return Fail(pcError, "string table cut short");
        if (U16(m_uiPosition + (std::size_t(uiLength) - 1) * 2) != 0) return Fail(pcError, "string without its terminator");
        m_uiPosition += std::size_t(uiLength) * 2;
        uiUnits += uiLength;
    }
    m_apcStrings = static_cast<const char16_t**>(BrAlloc(sizeof(char16_t*) * (m_uiStringCount + 1), 1, 2));
    m_puiStringLengths = static_cast<std::uint32_t*>(BrAlloc(sizeof(std::uint32_t) * (m_uiStringCount + 1), 1, 2));
    m_pcStringUnits = static_cast<char16_t*>(BrAlloc(sizeof(char16_t) * (uiUnits + 1), 1, 2));
    if (m_apcStrings == nullptr || m_puiStringLengths == nullptr || m_pcStringUnits == nullptr) {
        return Fail(pcError, "out of memory");
    }
    std::size_t uiAt = uiStringTable;
    char16_t* pcUnits = m_pcStringUnits;
    for (std::uint32_t i = 0; i < m_uiStringCount; ++i) {
        const std::uint32_t uiLength = U32(uiAt);
        std::memcpy(pcUnits, m_pucBytes + uiAt + 4, std::size_t(uiLength) * 2);
        m_apcStrings[i] = pcUnits;
        // The text ends at its first NUL, which may come before the stated length.
        std::uint32_t uiTextUnits = 0;
        while (pcUnits[uiTextUnits] != u'\0') ++uiTextUnits;
        m_puiStringLengths[i] = uiTextUnits;
        pcUnits += uiLength;
        uiAt += 4 + std::size_t(uiLength) * 2;
    }
    NarrowStrings();
    m_uiBodyStart = m_uiPosition;

    // The body: every index inside its table, every value inside the file, ends balanced.
    std::int64_t iDepth = 0;
    while (m_uiPosition < m_uiSize) {
        const std::uint8_t ucRecord = m_pucBytes[m_uiPosition];
        if (ucRecord == kElementStart) {
            if (!Has(3)) return Fail(pcError, "element start cut short");
            if (U16(m_uiPosition + 1) >= m_uiNameCount) return Fail(pcError, "element name index outside the name table");
            const std::uint16_t usName = U16(m_uiPosition + 1);
            m_uiPosition += 3;
            ++iDepth;
            Layout& kLayout = m_akLayouts[usName % kLayouts];
            std::uint32_t uiCount = 0;
            if (!CheckAsLaid(kLayout, usName, uiCount) && !CheckAttributes(pcError, kLayout, usName, uiCount)) {
                return false;
            }
            KeepCount(uiCount);
        } else if (ucRecord == kText) {
            if (!Has(3)) return Fail(pcError, "text cut short");
            if (U16(m_uiPosition + 1) >= m_uiStringCount) return Fail(pcError, "text index outside the string table");
            m_uiPosition += 3;
        } else if (ucRecord == kElementEnd) {
            if (--iDepth < 0) return Fail(pcError, "element end without a start");
            m_uiPosition += 1;
        } else {
            return Fail(pcError, "unknown record");
        }
    }
    return true;
}

BrVariant Document::Value(std::uint8_t ucType, std::size_t uiAt) const {
    if (ucType == kStringType) {
        return BrVariant(1, 2, m_apcStrings[U16(uiAt)]);
    }
    BrBinaryAttributes::Entry kEntry;
    DecodeValue(kEntry, ucType, uiAt);
    return kEntry.Value();
}

BrAttributeList& Document::FillList(std::size_t uiAt, std::uint32_t uiCount, std::optional<BrAttributeList>& rkNone) {
    BrAttributeList* pkList = m_kSlots.ListFor(uiCount);
    // Made only when there is no list: an empty one then stands in for it.
    if (pkList == nullptr) {
        rkNone.emplace(1u, 2u);
    }
    BrAttributeList& kList = pkList != nullptr ? *pkList : *rkNone;
    BrAttributeList::Node* pkNode = kList.GetFirst();
    // A failure comes only past the list's end: the attributes from there on are left out, as
    // without room. The check found exactly uiCount attribute records here.
    bool bRoom = pkList != nullptr;
    for (std::uint32_t i = 0; i < uiCount && bRoom; ++i) {
        const std::uint8_t ucType = m_pucBytes[uiAt];
        bRoom = FillAttribute(kList, pkNode, ucType, uiAt);
        if (pkNode != nullptr) pkNode = pkNode->m_pkNext;
        uiAt += RecordBytes(ucType);
    }
    return kList;
}

void Document::SetEntry(BrBinaryAttributes::Entry& kEntry, std::uint8_t ucType, std::size_t uiAt) const {
    const std::uint16_t usName = U16(uiAt + 1);
    kEntry.m_pcName = m_apcNames[usName];
    kEntry.m_uiNameBytes = m_puiNameLengths[usName] + 1;
    DecodeValue(kEntry, ucType, uiAt + kAttributeHeader);
}

void Document::DecodeValue(BrBinaryAttributes::Entry& kEntry, std::uint8_t ucType, std::size_t uiValue) const {
    // A text is borrowed.
    switch (ucType) {
        case kStringType: {
            const std::uint16_t usString = U16(uiValue);
            kEntry.m_eType = BrVariant::VariantWideText;
            kEntry.m_pcText = m_apcStrings[usString];
            kEntry.m_pcAscii = m_apcNarrowStrings != nullptr ? m_apcNarrowStrings[usString] : nullptr;
            break;
        }
        case kFloatType:
            kEntry.m_eType = BrVariant::VariantFloat;
            std::memcpy(&kEntry.m_fValue, m_pucBytes + uiValue, 4);
            break;
        case kUInt8Type: kEntry.m_eType = BrVariant::VariantUInt64; kEntry.m_ullValue = m_pucBytes[uiValue]; break;
        case kUInt16Type: kEntry.m_eType = BrVariant::VariantUInt64; kEntry.m_ullValue = U16(uiValue); break;
        case kUInt32Type: kEntry.m_eType = BrVariant::VariantUInt64; kEntry.m_ullValue = U32(uiValue); break;
        case kInt8Type:
            kEntry.m_eType = BrVariant::VariantInt64;
            kEntry.m_ullValue = static_cast<std::uint64_t>(std::int64_t(static_cast<std::int8_t>(m_pucBytes[uiValue])));
            break;
        case kInt16Type:
            kEntry.m_eType = BrVariant::VariantInt64;
            kEntry.m_ullValue = static_cast<std::uint64_t>(std::int64_t(static_cast<std::int16_t>(U16(uiValue))));
            break;
        case kInt32Type:
            kEntry.m_eType = BrVariant::VariantInt64;
            kEntry.m_ullValue = static_cast<std::uint64_t>(std::int64_t(static_cast<std::int32_t>(U32(uiValue))));
            break;
        case kInt64Type:
            kEntry.m_eType = BrVariant::VariantInt64;
            std::memcpy(&kEntry.m_ullValue, m_pucBytes + uiValue, 8);
            break;
        case kUInt64Type:
            kEntry.m_eType = BrVariant::VariantUInt64;
            std::memcpy(&kEntry.m_ullValue, m_pucBytes + uiValue, 8);
            break;
        default:
            // Saved object identities: serial numbers of the document, carried as addresses.
            kEntry.m_eType = BrVariant::VariantPointer;
            kEntry.m_ullValue = U32(uiValue);
            break;
    }
}

// An element start's attributes as typed entries, the list filled from the records when asked.
class ElementAttributes final : public BrBinaryAttributes {
public:
    ElementAttributes(Document& kDocument, Entry* pkEntries, std::size_t uiRecords, std::uint32_t uiCount)
        : BrBinaryAttributes(pkEntries, uiCount), m_kDocument(kDocument), m_uiRecords(uiRecords) {}

private:
    BrAttributeList& Fill() override { return m_kDocument.FillList(m_uiRecords, GetCount(), m_kNone); }

    Document& m_kDocument;
    std::size_t m_uiRecords;
    std::optional<BrAttributeList> m_kNone;
};

BrBrxResult Document::Play(BrDocumentEvents& kEvents) {
    // Room for the typed values of any element whose count was kept; without it, every element
    // goes as a filled list.
    m_pkEntries.reset(new (std::nothrow) BrBinaryAttributes::Entry[kCountAgain]);
    m_uiPosition = m_uiBodyStart;
    std::size_t uiElement = 0;
    // Events that keep their answer in a flag are not asked through a call per record.
    const bool* pbStopped = kEvents.StopFlag();
    while (m_uiPosition < m_uiSize) {
        if (pbStopped != nullptr ? *pbStopped : kEvents.IsStopped()) {
            return BrBrxResult::Stopped;
        }
        const std::uint8_t ucRecord = m_pucBytes[m_uiPosition];
        if (ucRecord == kElementStart) {
            const std::uint16_t usName = U16(m_uiPosition + 1);
            const char* pcName = m_apcNames[usName];
            m_uiPosition += 3;
            // The attribute count is known first: elements of one count share one kept list.
            std::uint32_t uiCount = !m_bCountsLost ? m_pucCounts[uiElement++] : kCountAgain;
            if (uiCount == kCountAgain) {
                uiCount = 0;
                for (std::size_t uiAt = m_uiPosition;
                     uiAt + 2 <= m_uiSize && IsAttributeType(m_pucBytes[uiAt]);
                     uiAt += RecordBytes(m_pucBytes[uiAt])) {
                    ++uiCount;
                }
            }
            if (uiCount < kCountAgain && m_pcPaddedNames != nullptr && m_pkEntries != nullptr) {
                // The typed values, for events that store them as they are.
                const std::size_t uiRecords = m_uiPosition;
                std::size_t uiAt = uiRecords;
                for (std::uint32_t i = 0; i < uiCount; ++i) {
                    const std::uint8_t ucType = m_pucBytes[uiAt];
                    SetEntry(m_pkEntries[i], ucType, uiAt);
                    uiAt += RecordBytes(ucType);
                }
                m_uiPosition = uiAt;
                ElementAttributes kAttributes(*this, m_pkEntries.get(), uiRecords, uiCount);
                kEvents.StartElementBinary(pcName, m_puiNameLengths[usName], kAttributes);
            } else {
                std::optional<BrAttributeList> kNone;
                BrAttributeList& kList = FillList(m_uiPosition, uiCount, kNone);
                for (std::uint32_t i = 0; i < uiCount; ++i) {
                    m_uiPosition += RecordBytes(m_pucBytes[m_uiPosition]);
                }
                kEvents.StartElement(pcName, kList);
            }
        } else if (ucRecord == kText) {
            kEvents.Characters(m_apcStrings[U16(m_uiPosition + 1)]);
            m_uiPosition += 3;
        } else {
            kEvents.EndElement();
            m_uiPosition += 1;
        }
    }
    return BrBrxResult::Read;
}

void PlayDummy(BrDocumentEvents& kEvents) {
    BrAttributeList kEmpty(1, 2);
    kEvents.StartElement("Dummy", kEmpty);
    kEvents.EndElement();
}

}  // namespace

BrBrxResult BrBrxReader::ReadBuffer(BrDocumentEvents& kEvents, const void* pvBytes, std::size_t uiSize, char* pcError) {
    Document kDocument(static_cast<const std::uint8_t*>(pvBytes), pvBytes != nullptr ? uiSize : 0);
    if (!kDocument.Check(pcError)) {
        return BrBrxResult::Malformed;
    }
    return kDocument.Play(kEvents);
}

BrBrxResult BrBrxReader::Read(BrDocumentEvents& kEvents, const char* pcPath) {
    std::string kBytes;
    bool bFound = false;
    if (BrPackArchive* pkArchive = BrPackArchive::GetGlobal()) {
        if (BrFileHandle* pkHandle = pkArchive->Open(pcPath, "rb")) {
            char acChunk[65536];
            std::size_t uiRead;
            while ((uiRead = pkArchive->Read(acChunk, 1, sizeof(acChunk), pkHandle)) > 0) {
                kBytes.append(acChunk, uiRead);
            }
            pkArchive->Close(pkHandle);
            bFound = true;
        }
    } else {
        bFound = platform::File::ReadAll(pcPath, kBytes);
    }
    if (!bFound) {
        PlayDummy(kEvents);
        return BrBrxResult::Missing;
    }
    char acError[kErrorChars] = {};
    const BrBrxResult eResult = ReadBuffer(kEvents, kBytes.data(), kBytes.size(), acError);
    if (eResult == BrBrxResult::Malformed) {
        std::string kMessage = std::string("BrBrxReader: \"") + pcPath + "\" is not a valid binary document: " + acError + "\n";
        platform::DebugOutput(kMessage);
    }
    return eResult;
}
