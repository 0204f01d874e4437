#pragma once
// Opening an image file for the converters: the path copied into a 260-character
// buffer, its extension picked out, and the file opened through the engine's file-object
// factory with the converters' 32 KiB buffer.

#include <memory>

class NiByteStream;

class NiImageFile {
public:
    static constexpr unsigned int PATH_SIZE = 260;
    static constexpr unsigned int BUFFER_SIZE = 0x8000;

    explicit NiImageFile(const char* pcPath);

    // The extension with its dot ("" when the name has none); null for no path.
    const char* GetExtension() const { return m_bHasPath ? m_acExtension : nullptr; }
    const char* GetPath() const { return m_acPath; }
    // A file object that is good, or null.
    std::unique_ptr<NiByteStream> Open() const;

private:
    char m_acPath[PATH_SIZE] = {};
    char m_acExtension[256] = {};
    bool m_bHasPath = false;
};
