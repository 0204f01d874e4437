#include "core/pack/BrPackArchive.h"

#include "core/memory/BrAlloc.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformMessage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>

BrPackArchive* BrPackArchive::ms_pkGlobal = nullptr;

namespace {

// The slot the process's pack is made from.
constexpr std::uint32_t kSlotCategory = 1;
constexpr std::uint32_t kSlotSub = 3;

constexpr std::uint32_t kCopyPieceSize = 65536;
constexpr std::uint32_t kFieldSize = 4;

// Seek origins, numbered as the standard seek numbers them.
constexpr int kFromStart = 0;
constexpr int kFromCurrent = 1;
constexpr int kFromEnd = 2;

std::uint32_t ReadU32(const std::uint8_t* pucBytes) {
    return static_cast<std::uint32_t>(pucBytes[0]) | static_cast<std::uint32_t>(pucBytes[1]) << 8 |
           static_cast<std::uint32_t>(pucBytes[2]) << 16 | static_cast<std::uint32_t>(pucBytes[3]) << 24;
}

void WriteU32(std::uint8_t* pucBytes, std::uint32_t uiValue) {
    for (std::uint32_t i = 0; i < kFieldSize; ++i) pucBytes[i] = static_cast<std::uint8_t>(uiValue >> (8 * i));
}

// Unsigned byte order; a name that is a prefix of another comes first.
int CompareNames(const char* pcA, const char* pcB) {
    return std::strcmp(pcA, pcB);  // strcmp compares as unsigned char
}

// The header's fields in their stored order; const for a const header.
template <class HeaderType>
auto HeaderFields(HeaderType& h) {
    return std::array{&h.m_uiMagic,           &h.m_uiFileCount,       &h.m_uiDirectoryOffset, &h.m_uiDirectorySize,
                      &h.m_uiNameTableOffset, &h.m_uiNameTableSize,   &h.m_uiDataBase,        &h.m_uiDataSize};
}

void DecodeHeader(const std::uint8_t* pucBytes, BrPackArchive::Header& h) {
    for (std::uint32_t* puiField : HeaderFields(h)) {
        *puiField = ReadU32(pucBytes);
        pucBytes += kFieldSize;
    }
}

void EncodeHeader(const BrPackArchive::Header& h, std::uint8_t* pucBytes) {
    for (const std::uint32_t* puiField : HeaderFields(h)) {
        WriteU32(pucBytes, *puiField);
        pucBytes += kFieldSize;
    }
}

BrPackEntry DecodeEntry(const std::uint8_t* pucBytes) {
    return BrPackEntry{ReadU32(pucBytes), ReadU32(pucBytes + kFieldSize), ReadU32(pucBytes + 2 * kFieldSize)};
}

void EncodeEntry(const BrPackEntry& kEntry, std::uint8_t* pucBytes) {
    WriteU32(pucBytes, kEntry.m_uiDataOffset);
    WriteU32(pucBytes + kFieldSize, kEntry.m_uiNameOffset);
    WriteU32(pucBytes + 2 * kFieldSize, kEntry.m_uiSize);
}

// Every table the header places must lie inside the file, and the directory must hold
// exactly the entries the header counts.
bool HeaderFitsFile(const BrPackArchive::Header& h, std::int64_t iFileSize) {
    const auto uiFileSize = static_cast<std::uint64_t>(iFileSize < 0 ? 0 : iFileSize);
    const auto fits = [uiFileSize](std::uint64_t uiOffset, std::uint64_t uiSize) {
        return uiOffset <= uiFileSize && uiSize <= uiFileSize - uiOffset;
    };
    return static_cast<std::uint64_t>(h.m_uiFileCount) * BrPackArchive::kEntrySize == h.m_uiDirectorySize &&
           fits(h.m_uiDirectoryOffset, h.m_uiDirectorySize) && fits(h.m_uiNameTableOffset, h.m_uiNameTableSize) &&
           fits(h.m_uiDataBase, h.m_uiDataSize);
}

bool EntryFitsTables(const BrPackEntry& kEntry, const BrPackArchive::Header& h) {
    return kEntry.m_uiNameOffset < h.m_uiNameTableSize &&
           static_cast<std::uint64_t>(kEntry.m_uiDataOffset) + kEntry.m_uiSize <= h.m_uiDataSize;
}

bool ReadAt(platform::File& kFile, std::uint32_t uiOffset, void* pvBuffer, std::size_t uiSize) {
    return kFile.Seek(uiOffset, platform::SeekOrigin::Begin) && kFile.Read(pvBuffer, uiSize) == uiSize;
}

// Where a packed file's current position lies in the pack.
std::int64_t PackOffset(const BrPackArchive::Header& h, const BrPackFile& kPacked) {
    return static_cast<std::int64_t>(h.m_uiDataBase) + kPacked.m_pkEntry->m_uiDataOffset + kPacked.m_iPosition;
}

std::optional<platform::SeekOrigin> ToSeekOrigin(int iOrigin) {
    switch (iOrigin) {
        case kFromStart:
            return platform::SeekOrigin::Begin;
        case kFromCurrent:
            return platform::SeekOrigin::Current;
        case kFromEnd:
            return platform::SeekOrigin::End;
        default:
            return std::nullopt;
    }
}

// Copies the source to the target's position in pieces; the bytes written, which stop short
// at the first piece that cannot be read or written whole.
std::uint64_t CopyInto(platform::File& kTarget, platform::File& kSource, std::int64_t iLength, std::uint8_t* pucPiece) {
    std::uint64_t uiCopied = 0;
    for (std::int64_t iLeft = iLength; iLeft > 0;) {
        const auto uiChunk = static_cast<std::size_t>(std::min<std::int64_t>(iLeft, kCopyPieceSize));
        const std::size_t uiRead = kSource.Read(pucPiece, uiChunk);
        const std::size_t uiWritten = kTarget.Write(pucPiece, uiRead);
        uiCopied += uiWritten;
        if (uiRead != uiChunk || uiWritten != uiRead) break;
        iLeft -= static_cast<std::int64_t>(uiRead);
    }
    return uiCopied;
}

bool IsWritingMode(const char* pcMode) {
    return pcMode != nullptr && (pcMode[0] == 'w' || pcMode[0] == 'a');
}

}  // namespace

BrDiskFile::BrDiskFile(std::unique_ptr<platform::File> pkFile) : BrFileHandle(kTag), m_pkFile(std::move(pkFile)) {}
BrDiskFile::~BrDiskFile() = default;

BrPackArchive::BrPackArchive() = default;

BrPackArchive::~BrPackArchive() { CloseArchive(); }

bool BrPackArchive::NormaliseName(const char* pcPath, std::string& rkOut) {
    rkOut.clear();
    if (pcPath == nullptr) return true;
    while (*pcPath == '.' || *pcPath == '\\') ++pcPath;
    for (; *pcPath != '\0'; ++pcPath) {
        char c = *pcPath == '\\' ? '/' : *pcPath;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        rkOut += c;
    }
    return rkOut.size() <= kMaxNameLength;
}

bool BrPackArchive::OpenArchive(const char* pcPath, bool bWriteMode) {
    CloseArchive();
    m_bWriteMode = bWriteMode;
    if (pcPath == nullptr) return false;
    m_pkFile = platform::File::Open(pcPath, bWriteMode ? "w+b" : "rb");
    if (!m_pkFile) return false;

    if (bWriteMode) {
        // The real header is written over this one when the pack is closed.
        std::uint8_t aucHeader[kHeaderSize] = {};
        WriteU32(aucHeader, kMagic);
        m_pkFile->Write(aucHeader, kHeaderSize);
        m_iFilePosition = kHeaderSize;
        return true;
    }
    if (!LoadTables()) {
        platform::DebugOutput(std::string("Pack \"") + pcPath + "\" is not a valid pack; files are read from disk.\n");
        CloseArchive();
        return false;
    }
    return true;
}

// Every offset and size of the header, and every entry, is checked against the file,
// so a damaged pack never leads a read outside its tables or its data.
bool BrPackArchive::LoadTables() {
    std::uint8_t aucHeader[kHeaderSize];
    if (m_pkFile->Read(aucHeader, kHeaderSize) != kHeaderSize) return false;
    DecodeHeader(aucHeader, m_kHeader);
    const Header& h = m_kHeader;
    if (h.m_uiMagic != kMagic || !HeaderFitsFile(h, m_pkFile->Size())) return false;

    m_kDirectory.resize(h.m_uiFileCount);
    m_kNameTable.resize(h.m_uiNameTableSize);
    Bytes kDirectoryBytes(h.m_uiDirectorySize);
    if (!ReadAt(*m_pkFile, h.m_uiDirectoryOffset, kDirectoryBytes.data(), kDirectoryBytes.size()) ||
        !ReadAt(*m_pkFile, h.m_uiNameTableOffset, m_kNameTable.data(), m_kNameTable.size())) {
        return false;
    }
    m_iFilePosition = -1;

    // Names must end inside the table for the comparisons to stay in it.
    if (h.m_uiFileCount != 0 && (m_kNameTable.empty() || m_kNameTable.back() != 0)) return false;
    for (std::uint32_t i = 0; i < h.m_uiFileCount; ++i) {
        m_kDirectory[i] = DecodeEntry(&kDirectoryBytes[i * kEntrySize]);
        if (!EntryFitsTables(m_kDirectory[i], h)) return false;
    }
    return true;
}

void BrPackArchive::CloseArchive() {
    if (m_bWriteMode && m_pkFile) Finish();
    m_pkFile.reset();
    m_kHeader = Header{};
    m_kDirectory.clear();
    m_kNameTable.clear();
    m_uiDataWritten = 0;
    m_iFilePosition = -1;
    m_bWriteMode = false;
}

BrPackArchive* BrPackArchive::OpenGlobal(const char* pcPath) {
    CloseGlobal();
    ms_pkGlobal = BrNew<BrPackArchive>(kSlotCategory, kSlotSub);
    if (ms_pkGlobal != nullptr) ms_pkGlobal->OpenArchive(pcPath, false);
    return ms_pkGlobal;
}

void BrPackArchive::CloseGlobal() {
    if (ms_pkGlobal != nullptr) ms_pkGlobal->CloseArchive();
    BrDeleteTyped(kSlotCategory, kSlotSub, ms_pkGlobal);
}

const char* BrPackArchive::GetEntryName(const BrPackEntry& kEntry) const {
    return reinterpret_cast<const char*>(m_kNameTable.data() + kEntry.m_uiNameOffset);
}

const BrPackEntry* BrPackArchive::EntryAt(std::uint32_t uiIndex) const {
    return uiIndex < m_kDirectory.size() ? &m_kDirectory[uiIndex] : nullptr;
}

// A binary search of the sorted directory.
const BrPackEntry* BrPackArchive::Find(const char* pcPath) const {
    std::string kName;
    if (m_bWriteMode || m_kDirectory.empty() || !NormaliseName(pcPath, kName)) return nullptr;
    std::uint32_t uiLow = 0;
    auto uiHigh = static_cast<std::uint32_t>(m_kDirectory.size());
    while (uiHigh > uiLow) {
        const std::uint32_t uiIndex = uiLow + (uiHigh - uiLow) / 2;
        const BrPackEntry* pkEntry = EntryAt(uiIndex);
        const int iOrder = CompareNames(kName.c_str(), GetEntryName(*pkEntry));
        if (iOrder == 0) return pkEntry;
        if (uiHigh - uiLow == 1) return nullptr;
        if (iOrder > 0) {
            uiLow = uiIndex;
        } else {
            uiHigh = uiIndex;
        }
    }
    return nullptr;
}

bool BrPackArchive::Exists(const char* pcPath) const {
    return Find(pcPath) != nullptr || (pcPath != nullptr && platform::File::Open(pcPath, "r") != nullptr);
}

BrFileHandle* BrPackArchive::Open(const char* pcPath, const char* pcMode) {
    if (pcPath == nullptr || pcMode == nullptr) return nullptr;
    // A packed entry cannot be written: writing modes always reach the disk.
    if (!IsWritingMode(pcMode)) {
        if (const BrPackEntry* pkEntry = Find(pcPath)) return new BrPackFile(pkEntry, this);
    }
    auto pkFile = platform::File::Open(pcPath, pcMode);
    return pkFile ? new BrDiskFile(std::move(pkFile)) : nullptr;
}

// Handles share the pack's one file, so the file's position is remembered and a seek is
// made only when the wanted place differs.
bool BrPackArchive::SeekPackFile(std::int64_t iAbsolute) {
    if (!m_pkFile) return false;
    if (iAbsolute == m_iFilePosition) return true;
    if (!m_pkFile->Seek(iAbsolute, platform::SeekOrigin::Begin)) {
        m_iFilePosition = -1;
        return false;
    }
    m_iFilePosition = iAbsolute;
    return true;
}

std::size_t BrPackArchive::Read(void* pvBuffer, std::size_t uiItemSize, std::size_t uiItemCount,
                                BrFileHandle* pkHandle) {
    if (pkHandle == nullptr || pvBuffer == nullptr || uiItemSize == 0) return 0;
    if (pkHandle->m_uiTag == BrDiskFile::kTag) {
        auto* pkDisk = static_cast<BrDiskFile*>(pkHandle);
        return pkDisk->m_pkFile->Read(pvBuffer, uiItemSize * uiItemCount) / uiItemSize;
    }
    auto* pkPacked = static_cast<BrPackFile*>(pkHandle);
    const BrPackEntry& kEntry = *pkPacked->m_pkEntry;
    // Positions before the start (after a seek there) read nothing, as do those at the end.
    // An entry longer than the 32-bit position can count is read up to the largest position.
    const std::uint32_t uiEnd = std::min<std::uint32_t>(kEntry.m_uiSize, std::numeric_limits<std::int32_t>::max());
    if (pkPacked->m_iPosition < 0 || static_cast<std::uint32_t>(pkPacked->m_iPosition) >= uiEnd) return 0;
    const std::uint32_t uiLeft = uiEnd - static_cast<std::uint32_t>(pkPacked->m_iPosition);
    const auto uiWanted = static_cast<std::uint32_t>(std::min<std::size_t>(uiItemSize * uiItemCount, uiLeft));
    if (!SeekPackFile(PackOffset(m_kHeader, *pkPacked))) return 0;
    const auto uiRead = static_cast<std::uint32_t>(m_pkFile->Read(pvBuffer, uiWanted));
    pkPacked->m_iPosition += static_cast<std::int32_t>(uiRead);
    m_iFilePosition += uiRead;
    return uiRead / uiItemSize;
}

int BrPackArchive::Seek(BrFileHandle* pkHandle, long lOffset, int iOrigin) {
    if (pkHandle == nullptr) return -1;
    if (pkHandle->m_uiTag == BrDiskFile::kTag) {
        const std::optional<platform::SeekOrigin> eOrigin = ToSeekOrigin(iOrigin);
        if (!eOrigin) return -1;
        return static_cast<BrDiskFile*>(pkHandle)->m_pkFile->Seek(lOffset, *eOrigin) ? 0 : -1;
    }
    // A packed file takes any place its 32-bit position holds, even one outside the entry
    // (reads there give nothing); a place beyond that is refused rather than wrapped onto
    // another. An unknown origin leaves it where it is.
    auto* pkPacked = static_cast<BrPackFile*>(pkHandle);
    std::int64_t iBase = 0;
    switch (iOrigin) {
        case kFromStart:
            break;
        case kFromCurrent:
            iBase = pkPacked->m_iPosition;
            break;
        case kFromEnd:
            iBase = pkPacked->m_pkEntry->m_uiSize;
            break;
        default:
            return 0;
    }
    // The offset is checked against the room either side of the base, as adding a far one
    // to the base could overflow.
    const auto iOffset = static_cast<std::int64_t>(lOffset);
    if (iOffset < std::numeric_limits<std::int32_t>::min() - iBase ||
        iOffset > std::numeric_limits<std::int32_t>::max() - iBase) {
        return -1;
    }
    pkPacked->m_iPosition = static_cast<std::int32_t>(iBase + iOffset);
    const std::int64_t iAbsolute = PackOffset(m_kHeader, *pkPacked);
    if (iAbsolute < 0) return -1;
    return SeekPackFile(iAbsolute) ? 0 : -1;
}

long BrPackArchive::Tell(BrFileHandle* pkHandle) const {
    if (pkHandle == nullptr) return -1;
    if (pkHandle->m_uiTag == BrDiskFile::kTag) {
        return static_cast<long>(static_cast<BrDiskFile*>(pkHandle)->m_pkFile->Tell());
    }
    return static_cast<BrPackFile*>(pkHandle)->m_iPosition;
}

int BrPackArchive::Close(BrFileHandle* pkHandle) {
    delete pkHandle;
    return 0;
}

void BrPackArchive::AddFile(const char* pcPath) {
    std::string kName;
    if (!m_bWriteMode || !m_pkFile || !NormaliseName(pcPath, kName)) return;

    const auto uiNameOffset = static_cast<std::uint32_t>(m_kNameTable.size());
    m_kNameTable.insert(m_kNameTable.end(), kName.begin(), kName.end());
    m_kNameTable.push_back(0);

    // A file that cannot be opened or read is still entered, with what could be copied. One
    // too large for what the 32-bit offsets can still place of the data area is entered
    // empty: cut short it would wrap the sizes and offsets.
    std::uint32_t uiSize = 0;
    std::unique_ptr<platform::File> pkSource = pcPath != nullptr ? platform::File::Open(pcPath, "rb") : nullptr;
    if (pkSource) {
        const std::int64_t iLength = pkSource->Size();
        const std::uint64_t uiRoom = std::numeric_limits<std::uint32_t>::max() - kHeaderSize - m_uiDataWritten;
        if (iLength > 0 && static_cast<std::uint64_t>(iLength) <= uiRoom &&
            SeekPackFile(static_cast<std::int64_t>(kHeaderSize) + m_uiDataWritten)) {
            Bytes kPiece(kCopyPieceSize);
            const std::uint64_t uiCopied = CopyInto(*m_pkFile, *pkSource, iLength, kPiece.data());
            m_iFilePosition += static_cast<std::int64_t>(uiCopied);
            uiSize = static_cast<std::uint32_t>(uiCopied);
        }
    }
    m_kDirectory.push_back(BrPackEntry{m_uiDataWritten, uiNameOffset, uiSize});
    m_uiDataWritten += uiSize;
    ++m_kHeader.m_uiFileCount;
}

// The data is in place; the sorted directory and the names follow it, and the header is
// written over the placeholder.
void BrPackArchive::Finish() {
    std::sort(m_kDirectory.begin(), m_kDirectory.end(), [this](const BrPackEntry& a, const BrPackEntry& b) {
        return CompareNames(GetEntryName(a), GetEntryName(b)) < 0;
    });
    Header& h = m_kHeader;
    h.m_uiMagic = kMagic;
    h.m_uiFileCount = static_cast<std::uint32_t>(m_kDirectory.size());
    h.m_uiDataSize = m_uiDataWritten;
    h.m_uiDirectoryOffset = h.m_uiDataSize + kHeaderSize;
    h.m_uiDirectorySize = h.m_uiFileCount * kEntrySize;
    h.m_uiNameTableOffset = h.m_uiDataSize + h.m_uiDirectorySize + kHeaderSize;
    h.m_uiNameTableSize = static_cast<std::uint32_t>(m_kNameTable.size());
    h.m_uiDataBase = kHeaderSize;

    Bytes kDirectoryBytes(h.m_uiDirectorySize);
    for (std::size_t i = 0; i < m_kDirectory.size(); ++i) {
        EncodeEntry(m_kDirectory[i], &kDirectoryBytes[i * kEntrySize]);
    }
    m_pkFile->Seek(h.m_uiDirectoryOffset, platform::SeekOrigin::Begin);
    m_pkFile->Write(kDirectoryBytes.data(), kDirectoryBytes.size());
    m_pkFile->Write(m_kNameTable.data(), m_kNameTable.size());

    std::uint8_t aucHeader[kHeaderSize];
    EncodeHeader(h, aucHeader);
    m_pkFile->Seek(0, platform::SeekOrigin::Begin);
    m_pkFile->Write(aucHeader, kHeaderSize);
    m_pkFile->Flush();
}
