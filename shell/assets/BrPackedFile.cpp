/*
 * Loads a pack entry by seeking to its end for the size, rewinding, then reading it all into one
 * allocated buffer.
 */
#include "shell/assets/BrPackedFile.h"

#include "core/memory/BrAlloc.h"
#include "core/pack/BrPackArchive.h"

#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

constexpr std::uint32_t kBufferCategory = 1;
constexpr std::uint32_t kBufferSub = 2;

}  // namespace

BrPackedFile::~BrPackedFile() {
    Release();
}

void BrPackedFile::Release() {
    if (m_pvData) BrFree(m_pvData, kBufferCategory, kBufferSub);
    m_pvData = nullptr;
    m_uiSize = 0;
}

bool BrPackedFile::Read(BrPackArchive& kPack, const char* pcPath) {
    // Drops the earlier buffer first, so the object can be reused and a failed read leaves no old
    // data behind.
    Release();
    BrFileHandle* pkHandle = kPack.Open(pcPath, "rb");
    if (!pkHandle) return false;
    // Stays -1 when the seek fails, which the size test rejects just as it rejects an empty file.
    long lSize = -1;
    if (kPack.Seek(pkHandle, 0, SEEK_END) == 0) lSize = kPack.Tell(pkHandle);
    const bool bSizeUsable = lSize > 0 && static_cast<unsigned long>(lSize) <= std::numeric_limits<std::uint32_t>::max();
    if (bSizeUsable && kPack.Seek(pkHandle, 0, SEEK_SET) == 0) {
        m_uiSize = static_cast<std::uint32_t>(lSize);
        m_pvData = BrAlloc(m_uiSize, kBufferCategory, kBufferSub);
        // A short read frees the buffer too, so the null test at the end serves as the result for
        // every path that got past opening.
        if (!m_pvData || kPack.Read(m_pvData, 1, m_uiSize, pkHandle) != m_uiSize) Release();
    }
    kPack.Close(pkHandle);
    return m_pvData != nullptr;
}
