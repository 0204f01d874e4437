#include "engine/core/system/NiFileObject.h"

#include "core/pack/BrPackArchive.h"
#include "engine/core/system/NiByteCopy.h"
#include "platform/PlatformFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const char* OpenModeText(NiFileMode mode) {
    switch (mode) {
        case NI_FILE_WRITE:
            return "wb";
        case NI_FILE_APPEND:
            return "ab";
        case NI_FILE_READ:
            break;
    }
    return "rb";
}

// Reading refills the buffer with one call to the system each time, so a read buffer is
// at least this large (a smaller file gets a buffer of its own size): loading a model then
// costs a few calls instead of one per 32 KiB.
constexpr unsigned int kReadBufferSize = 0x40000;

unsigned int ReadBufferSize(unsigned int asked, unsigned int fileSize) {
    if (fileSize == 0) return asked;
    return std::min(std::max(asked, kReadBufferSize), fileSize);
}

// Seek's origins.
constexpr int kFromStart = 0;
constexpr int kFromCurrent = 1;
constexpr int kFromEnd = 2;

platform::SeekOrigin ToSeekOrigin(int origin) {
    switch (origin) {
        case kFromStart:
            return platform::SeekOrigin::Begin;
        case kFromCurrent:
            return platform::SeekOrigin::Current;
        default:
            return platform::SeekOrigin::End;
    }
}

// The system's own buffer is flushed too, so a full disk shows here and not never.
bool WriteAndFlush(platform::File& file, const void* data, unsigned int byteCount) {
    return file.Write(data, byteCount) == byteCount && file.Flush();
}

}  // namespace

BrPackArchive* NiFileObject::ms_pHook = nullptr;

NiFileObject::NiFileObject(const char* path, NiFileMode mode, unsigned int bufferSize)
    : m_uiBufferSize(bufferSize), m_eMode(mode) {
    SetEndianSwap(false);
    if (path != nullptr) {
        // Writes never go through the hook: a packed entry cannot be written.
        if (ms_pHook != nullptr && mode == NI_FILE_READ) {
            m_pHookHandle = ms_pHook->Open(path, OpenModeText(mode));
            if (m_pHookHandle != nullptr) m_pHookArchive = ms_pHook;
        } else {
            m_pFile = platform::File::Open(path, OpenModeText(mode));
        }
    }
    m_bGood = m_pFile != nullptr || m_pHookHandle != nullptr;
    if (m_bGood && m_uiBufferSize != 0) {
        if (mode == NI_FILE_READ) m_uiBufferSize = ReadBufferSize(m_uiBufferSize, GetSize());
        m_pBuffer = std::make_unique_for_overwrite<unsigned char[]>(m_uiBufferSize);
    } else {
        m_uiBufferSize = 0;
    }
}

NiFileObject::~NiFileObject() {
    if (m_bGood) Flush();
    if (m_pHookHandle != nullptr) m_pHookArchive->Close(m_pHookHandle);
}

void NiFileObject::SetEndianSwap(bool swap) {
    m_pfnRead = swap ? &ReadThrough<true> : &ReadThrough<false>;
    m_pfnWrite = swap ? &WriteThrough<true> : &WriteThrough<false>;
}

NiByteStream* NiFileObject::Create(const char* path, NiFileMode mode, unsigned int bufferSize) {
    return new NiFileObject(path, mode, bufferSize);
}

bool NiFileObject::ExistsDefault(const char* path, NiFileMode mode) {
    const NiFileObject probe(path, mode, 0);
    return probe.IsGood();
}

template <bool Swap>
unsigned int NiFileObject::ReadThrough(NiByteStream* stream, void* buffer, unsigned int byteCount,
                                       const unsigned int* elementSizes, unsigned int numElementSizes) {
    const unsigned int read = static_cast<NiFileObject*>(stream)->ReadBytes(buffer, byteCount);
    if constexpr (Swap) SwapElements(buffer, read, elementSizes, numElementSizes);
    return read;
}

template <bool Swap>
unsigned int NiFileObject::WriteThrough(NiByteStream* stream, const void* buffer, unsigned int byteCount,
                                        const unsigned int* elementSizes, unsigned int numElementSizes) {
    auto* file = static_cast<NiFileObject*>(stream);
    if constexpr (Swap) {
        // Swap a copy: the caller's data stays as it was.
        std::vector<unsigned char> swapped(static_cast<const unsigned char*>(buffer),
                                           static_cast<const unsigned char*>(buffer) + byteCount);
        SwapElements(swapped.data(), byteCount, elementSizes, numElementSizes);
        return file->WriteBytes(swapped.data(), byteCount);
    } else {
        return file->WriteBytes(buffer, byteCount);
    }
}

unsigned int NiFileObject::ReadBytes(void* buffer, unsigned int byteCount) {
    if (!m_bGood || m_eMode != NI_FILE_READ) return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    const unsigned int buffered = m_uiFilled - m_uiPos;
    if (buffered >= byteCount) {
        NiCopyBytes(out, m_pBuffer.get() + m_uiPos, byteCount);
        m_uiPos += byteCount;
        return byteCount;
    }
    if (buffered != 0) std::memcpy(out, m_pBuffer.get() + m_uiPos, buffered);
    m_uiFilled = 0;
    m_uiPos = 0;
    const unsigned int remaining = byteCount - buffered;
    // More than a buffer's worth goes straight to the caller.
    if (remaining > m_uiBufferSize) return buffered + RawRead(out + buffered, remaining);

    m_uiFilled = RawRead(m_pBuffer.get(), m_uiBufferSize);
    const unsigned int taken = std::min(remaining, m_uiFilled);
    std::memcpy(out + buffered, m_pBuffer.get(), taken);
    m_uiPos = taken;
    return buffered + taken;
}

unsigned int NiFileObject::ShowBuffered(const unsigned char*& bytes) {
    bytes = nullptr;
    if (!m_bGood || m_eMode != NI_FILE_READ || m_uiBufferSize == 0) return 0;
    if (m_uiPos == m_uiFilled) {
        m_uiFilled = RawRead(m_pBuffer.get(), m_uiBufferSize);
        m_uiPos = 0;
    }
    bytes = m_pBuffer.get() + m_uiPos;
    return m_uiFilled - m_uiPos;
}

void NiFileObject::TakeBuffered(unsigned int byteCount) {
    // While writing, the position counts bytes held back for the file, none of them shown.
    if (m_eMode != NI_FILE_READ) return;
    m_uiPos += std::min(byteCount, m_uiFilled - m_uiPos);
}

unsigned int NiFileObject::WriteBytes(const void* data, unsigned int byteCount) {
    if (!m_bGood || m_eMode == NI_FILE_READ) return 0;
    const auto* in = static_cast<const unsigned char*>(data);
    const unsigned int freeSpace = m_uiBufferSize - m_uiPos;
    if (byteCount <= freeSpace) {
        NiCopyBytes(m_pBuffer.get() + m_uiPos, in, byteCount);
        m_uiPos += byteCount;
        return byteCount;
    }
    if (freeSpace != 0) std::memcpy(m_pBuffer.get() + m_uiPos, in, freeSpace);
    m_uiPos += freeSpace;
    if (!Flush()) return 0;
    const unsigned int remainder = byteCount - freeSpace;
    if (remainder >= m_uiBufferSize) {
        // Too much to buffer: it goes straight to the file.
        if (WriteAndFlush(*m_pFile, in + freeSpace, remainder)) return byteCount;
        m_bGood = false;
        return freeSpace;
    }
    std::memcpy(m_pBuffer.get(), in + freeSpace, remainder);
    m_uiPos = remainder;
    return byteCount;
}

bool NiFileObject::Flush() {
    if (m_eMode == NI_FILE_READ) {
        m_uiFilled = 0;
        m_uiPos = 0;
        return true;
    }
    if (m_uiPos == 0) return true;
    const bool complete = WriteAndFlush(*m_pFile, m_pBuffer.get(), m_uiPos);
    m_uiPos = 0;
    if (!complete) m_bGood = false;
    return complete;
}

long NiFileObject::LogicalPosition() const {
    const long filePosition = RawTell();
    if (m_eMode == NI_FILE_READ) return filePosition - static_cast<long>(m_uiFilled - m_uiPos);
    return filePosition + static_cast<long>(m_uiPos);
}

void NiFileObject::Seek(int offset, int origin) {
    if (!m_bGood) return;
    // A failed flush has cleared good; a seek must not set it again.
    if (origin != kFromCurrent) {
        if (Flush()) m_bGood = RawSeek(offset, origin);
        return;
    }
    if (m_eMode == NI_FILE_READ) {
        // A target inside the buffered bytes only moves the buffer position.
        const long target = static_cast<long>(m_uiPos) + offset;
        if (target >= 0 && target <= static_cast<long>(m_uiFilled)) {
            m_uiPos = static_cast<unsigned int>(target);
            return;
        }
    }
    // The raw position is off by the buffered bytes: seek to where the caller is instead.
    const long target = LogicalPosition() + offset;
    if (Flush()) m_bGood = RawSeek(target, kFromStart);
}

unsigned int NiFileObject::GetSize() {
    if (!m_bGood) return 0;
    // Bytes still in the write buffer belong to the file's size.
    if (m_eMode != NI_FILE_READ) Flush();
    const long saved = RawTell();
    if (saved < 0 || !RawSeek(0, kFromEnd)) return 0;
    const long end = RawTell();
    RawSeek(saved, kFromStart);
    return end < 0 ? 0 : static_cast<unsigned int>(end);
}

unsigned int NiFileObject::RawRead(void* buffer, unsigned int byteCount) {
    if (m_pHookHandle != nullptr) {
        return static_cast<unsigned int>(m_pHookArchive->Read(buffer, 1, byteCount, m_pHookHandle));
    }
    return static_cast<unsigned int>(m_pFile->Read(buffer, byteCount));
}

bool NiFileObject::RawSeek(long offset, int origin) {
    if (m_pHookHandle != nullptr) return m_pHookArchive->Seek(m_pHookHandle, offset, origin) == 0;
    return m_pFile->Seek(offset, ToSeekOrigin(origin));
}

long NiFileObject::RawTell() const {
    if (m_pHookHandle != nullptr) return m_pHookArchive->Tell(m_pHookHandle);
    return static_cast<long>(m_pFile->Tell());
}
