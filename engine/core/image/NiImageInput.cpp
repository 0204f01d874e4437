#include "engine/core/image/NiImageInput.h"

#include "engine/core/system/NiFileObject.h"
#include "engine/core/system/NiMemoryStream.h"

NiImageInput::NiImageInput(NiByteStream& kFile) {
    if (!kFile.IsGood()) {
        Fail();
        return;
    }
    if (auto* pkMemory = dynamic_cast<NiMemoryStream*>(&kFile)) {
        m_pkFile = &kFile;
        UseSource(pkMemory->GetSize() - pkMemory->GetReadPosition());
        return;
    }
    if (auto* pkFile = dynamic_cast<NiFileObject*>(&kFile)) {
        m_pkFile = &kFile;
        UseSource(pkFile->GetSize());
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
    UseMemory(m_kCopy.data(), m_kCopy.size());
}

std::uint64_t NiImageInput::ReadSource(void* pvBuffer, std::uint64_t ulByteCount) {
    // The byte stream reads at most 4 GiB less one per call; the bytes left bound the
    // whole request already.
    auto* pucOut = static_cast<std::uint8_t*>(pvBuffer);
    std::uint64_t ulDone = 0;
    while (ulDone < ulByteCount) {
        const std::uint64_t ulLeft = ulByteCount - ulDone;
        const unsigned int uiPart = ulLeft > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(ulLeft);
        const unsigned int uiRead = m_pkFile->Read(pucOut + ulDone, uiPart);
        ulDone += uiRead;
        if (uiRead != uiPart) break;
    }
    return ulDone;
}
