#pragma once
// An open file, in the standard C open modes the program uses: "rb", "wb", "ab", "w+b"
// and "r". Paths are resolved as PlatformFileSystem.h describes; text mode reads bytes
// unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

enum class SeekOrigin { Begin, Current, End };

class File {
public:
    // Null when the file cannot be opened in that mode, names a folder (or, for reading, a
    // named pipe), or the mode is not one of ours.
    static std::unique_ptr<File> Open(std::string_view path, std::string_view mode);

    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    std::size_t Read(void* buffer, std::size_t bytes);
    std::size_t Write(const void* data, std::size_t bytes);
    bool Seek(std::int64_t offset, SeekOrigin origin);
    std::int64_t Tell() const;
    // Size in bytes; the position and the end-of-file mark are left as they were.
    std::int64_t Size() const;
    bool Flush();
    bool AtEnd() const;

    // The real path that was opened.
    const std::string& Path() const { return m_path; }

    // Reads a whole file into `bytes`; false when it cannot be opened or read.
    static bool ReadAll(std::string_view path, std::string& bytes);

private:
    File(std::FILE* handle, std::string path) : m_handle(handle), m_path(std::move(path)) {}

    std::FILE* m_handle;
    std::string m_path;
};

}  // namespace platform
