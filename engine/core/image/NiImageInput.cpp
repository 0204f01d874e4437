#include "engine/core/image/NiImageInput.h"

#include "engine/core/system/NiFileObject.h"
#include "engine/core/system/NiMemoryStream.h"

#include <bit>
#include <cstring>

NiImageInput::NiImageInput(NiByteStream& kFile) {
    if (!kFile.IsGood()) {
        m_bGood = false;
        return;
    }
    if (auto* pkMemory = dynamic_cast<NiMemoryStream*>(&kFile)) {
        m_pkFile = &kFile;
        m_ulBytesLeft = pkMemory->GetSize() - pkMemory->GetReadPosition();
        return;
    }
    if (auto* pkFile = dynamic_cast<NiFileObject*>(&kFile)) {
        m_pkFile = &kFile;
        m_ulBytesLeft = pkFile->GetSize();
        return;
    }
    constexpr unsigned int uiChunk = 0x10000;
    unsigned int uiRead = 0;
    do {
        const std::size_t uiOld = m_kCopy.size();
        if (uiOld > 0xFFFFFFFFu - uiChunk) break;
        m_kCopy.resize(uiOld + uiChunk);
        uiRead = kFile.Read(m_kCopy.data() + uiOld, uiChunk);
        m_kCopy.resize(uiOld + uiRead);
    } while (uiRead == uiChunk);
    m_ulBytesLeft = m_kCopy.size();
}

bool NiImageInput::Holds(std::uint64_t ulCount, std::uint64_t ulSize) const {
    if (!m_bGood) return false;
    if (ulSize == 0 || ulCount == 0) return true;
    return ulCount <= m_ulBytesLeft / ulSize;
}

bool NiImageInput::Read(void* pvBuffer, std::uint64_t ulByteCount) {
    if (!m_bGood || ulByteCount > m_ulBytesLeft) {
        m_bGood = false;
        return false;
    }
    if (ulByteCount == 0) return true;
    if (!m_pkFile) {
        std::memcpy(pvBuffer, m_kCopy.data() + m_uiCopyPos, ulByteCount);
        m_uiCopyPos += ulByteCount;
        m_ulBytesLeft -= ulByteCount;
        return true;
    }
    // The byte stream reads at most 4 GiB less one per call; the bytes left bound the
    // whole request already.
    auto* pucOut = static_cast<std::uint8_t*>(pvBuffer);
    std::uint64_t ulLeft = ulByteCount;
    while (ulLeft > 0) {
        const unsigned int uiPart = ulLeft > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(ulLeft);
        const unsigned int uiRead = m_pkFile->Read(pucOut, uiPart);
        m_ulBytesLeft -= uiRead;
        if (uiRead != uiPart) {
            // The file gave less than its size promised (shrunk, or an error).
            m_bGood = false;
            return false;
        }
        pucOut += uiPart;
        ulLeft -= uiPart;
    }
    return true;
}

bool NiImageInput::Skip(std::uint64_t ulByteCount) {
    if (!m_bGood || ulByteCount > m_ulBytesLeft) {
        m_bGood = false;
        return false;
    }
    if (!m_pkFile) {
        m_uiCopyPos += ulByteCount;
        m_ulBytesLeft -= ulByteCount;
        return true;
    }
    std::uint8_t aucScratch[4096];
    while (ulByteCount > 0) {
        const std::uint64_t ulPart = ulByteCount < sizeof(aucScratch) ? ulByteCount : sizeof(aucScratch);
        if (!Read(aucScratch, ulPart)) return false;
        ulByteCount -= ulPart;
    }
    return true;
}

bool NiImageInput::ReadU16(std::uint16_t& rusValue) {
    std::uint8_t aucBytes[2];
    if (!Read(aucBytes, 2)) return false;
    rusValue = m_bBigEndian ? static_cast<std::uint16_t>(aucBytes[0] << 8 | aucBytes[1])
                            : static_cast<std::uint16_t>(aucBytes[1] << 8 | aucBytes[0]);
    return true;
}

bool NiImageInput::ReadU32(std::uint32_t& ruiValue) {
    std::uint8_t aucBytes[4];
    if (!Read(aucBytes, 4)) return false;
    std::uint32_t uiLittle = 0;
    for (int i = 3; i >= 0; --i) uiLittle = uiLittle << 8 | aucBytes[i];
    ruiValue = m_bBigEndian ? __builtin_bswap32(uiLittle) : uiLittle;
    return true;
}

bool NiImageInput::ReadI32(std::int32_t& riValue) {
    std::uint32_t uiValue = 0;
    if (!ReadU32(uiValue)) return false;
    riValue = static_cast<std::int32_t>(uiValue);
    return true;
}
