#pragma once
// A buffered file for the engine. Reads and seeks go through the installed file hook
// (the game's pack archive) when there is one; writes always go to disk.

#include "engine/core/system/NiByteStream.h"

#include <memory>

class BrPackArchive;
struct BrFileHandle;

namespace platform {
class File;
}

enum NiFileMode : unsigned int { NI_FILE_READ = 0, NI_FILE_WRITE = 1, NI_FILE_APPEND = 2 };

class NiFileObject : public NiByteStream {
public:
    // The buffer the NIF stream reads files with.
    static constexpr unsigned int kStreamBufferSize = 0x8000;

    NiFileObject(const char* path, NiFileMode mode, unsigned int bufferSize);
    ~NiFileObject() override;
    NiFileObject(const NiFileObject&) = delete;
    NiFileObject& operator=(const NiFileObject&) = delete;

    bool IsGood() const override { return m_bGood; }
    void SetEndianSwap(bool swap) override;
    bool IsWriting() const override { return m_eMode != NI_FILE_READ; }
    bool FinishWriting() override { return Flush() && m_bGood; }

    unsigned int ShowBuffered(const unsigned char*& bytes) override;
    void TakeBuffered(unsigned int byteCount) override;

    // origin: 0 start, 1 current, 2 end.
    virtual void Seek(int offset, int origin);
    virtual unsigned int GetSize();

    // The default file-object factory and file-exists test.
    static NiByteStream* Create(const char* path, NiFileMode mode, unsigned int bufferSize);
    static bool ExistsDefault(const char* path, NiFileMode mode);

    // Every later open for reading goes through this pack archive (null removes it);
    // files it does not hold are still read from disk through it.
    static void SetHook(BrPackArchive* archive) { ms_pHook = archive; }
    static BrPackArchive* GetHook() { return ms_pHook; }

private:
    template <bool Swap>
    static unsigned int ReadThrough(NiByteStream* stream, void* buffer, unsigned int byteCount,
                                    const unsigned int* elementSizes, unsigned int numElementSizes);
    template <bool Swap>
    static unsigned int WriteThrough(NiByteStream* stream, const void* buffer, unsigned int byteCount,
                                     const unsigned int* elementSizes, unsigned int numElementSizes);

    unsigned int ReadBytes(void* buffer, unsigned int byteCount);
    unsigned int WriteBytes(const void* data, unsigned int byteCount);
    // Read mode: drops the buffered bytes. Write modes: writes them out; false on a short write.
    bool Flush();
    // The offset of the next byte the caller will see.
    long LogicalPosition() const;

    unsigned int RawRead(void* buffer, unsigned int byteCount);
    bool RawSeek(long offset, int origin);
    long RawTell() const;

    unsigned int m_uiBufferSize = 0;
    unsigned int m_uiFilled = 0;
    unsigned int m_uiPos = 0;
    std::unique_ptr<unsigned char[]> m_pBuffer;
    std::unique_ptr<platform::File> m_pFile;
    // Set instead of m_pFile when the file was opened through the hook.
    BrFileHandle* m_pHookHandle = nullptr;
    BrPackArchive* m_pHookArchive = nullptr;
    NiFileMode m_eMode = NI_FILE_READ;
    bool m_bGood = false;

    static BrPackArchive* ms_pHook;
};
