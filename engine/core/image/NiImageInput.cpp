#include "engine/core/image/NiImageInput.h"

#include "engine/core/system/NiFileObject.h"
#include "engine/core/system/NiMemoryStream.h"

namespace {

// A stream that cannot tell its size is copied in pieces of this many bytes, up to 4 GiB.
constexpr unsigned int kCopyPiece = 0x10000;
constexpr std::size_t kMaxCopy = 0xFFFFFFFFu;
// Requests are cut into parts of this size: the byte stream reads at most 4 GiB less one
// per call.
constexpr unsigned int kMaxReadPart = 0x40000000u;

// What is left of the stream, into memory.
void CopyRest(NiByteStream& kFile, std::vector<std::uint8_t>& rkCopy) {
    unsigned int uiRead = 0;
    do {
        const std::size_t uiOld = rkCopy.size();
        if (uiOld > kMaxCopy - kCopyPiece) break;
        rkCopy.resize(uiOld + kCopyPiece);
        uiRead = kFile.Read(rkCopy.data() + uiOld, kCopyPiece);
        rkCopy.resize(uiOld + uiRead);
    } while (uiRead == kCopyPiece);
}

}  // namespace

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
    CopyRest(kFile, m_kCopy);
    UseMemory(m_kCopy.data(), m_kCopy.size());
}

std::uint64_t NiImageInput::ReadSource(void* pvBuffer, std::uint64_t ulByteCount) {
    // The bytes left bound the whole request already.
    auto* pucOut = static_cast<std::uint8_t*>(pvBuffer);
    std::uint64_t ulDone = 0;
    while (ulDone < ulByteCount) {
        const std::uint64_t ulLeft = ulByteCount - ulDone;
        const unsigned int uiPart = ulLeft > kMaxReadPart ? kMaxReadPart : static_cast<unsigned int>(ulLeft);
        const unsigned int uiRead = m_pkFile->Read(pucOut + ulDone, uiPart);
        ulDone += uiRead;
        if (uiRead != uiPart) break;
    }
    return ulDone;
}
