#include "platform/PlatformFile.h"

#include "platform/PlatformFileSystem.h"

#include <sys/stat.h>

namespace platform {
namespace {

enum class Access { Read, Write, Invalid };

Access AccessOf(std::string_view mode) {
    if (mode == "rb" || mode == "r" || mode == "r+b" || mode == "rb+") return Access::Read;
    if (mode == "wb" || mode == "ab" || mode == "w+b" || mode == "wb+" || mode == "w" ||
        mode == "a" || mode == "a+b") {
        return Access::Write;
    }
    return Access::Invalid;
}

int WhenceOf(SeekOrigin origin) {
    switch (origin) {
        case SeekOrigin::Begin: return SEEK_SET;
        case SeekOrigin::Current: return SEEK_CUR;
        case SeekOrigin::End: break;
    }
    return SEEK_END;
}

}  // namespace

std::unique_ptr<File> File::Open(std::string_view path, std::string_view mode) {
    std::string real;
    switch (AccessOf(mode)) {
        case Access::Invalid:
            return nullptr;
        case Access::Read: {
            auto existing = ResolveExistingPath(path);
            if (!existing) return nullptr;
            real = std::move(*existing);
            // Opening a pipe for reading waits for a writer, perhaps for ever; it has no
            // size to read either.
            struct stat status {};
            if (stat(real.c_str(), &status) == 0 && S_ISFIFO(status.st_mode)) return nullptr;
            break;
        }
        case Access::Write:
            real = ResolvePathForWriting(path);
            break;
    }
    if (real.empty()) return nullptr;
    const std::string modeText(mode);
    std::FILE* handle = std::fopen(real.c_str(), modeText.c_str());
    if (handle == nullptr) return nullptr;
    // A folder opens for reading here, yet it is no file: it reads nothing, and some file
    // systems give it the largest offset there is as its size.
    struct stat status {};
    if (fstat(fileno(handle), &status) != 0 || S_ISDIR(status.st_mode)) {
        std::fclose(handle);
        return nullptr;
    }
    return std::unique_ptr<File>(new File(handle, std::move(real)));
}

File::~File() { std::fclose(m_handle); }

std::size_t File::Read(void* buffer, std::size_t bytes) {
    return bytes == 0 ? 0 : std::fread(buffer, 1, bytes, m_handle);
}

std::size_t File::Write(const void* data, std::size_t bytes) {
    return bytes == 0 ? 0 : std::fwrite(data, 1, bytes, m_handle);
}

bool File::Seek(std::int64_t offset, SeekOrigin origin) {
    return fseeko(m_handle, static_cast<off_t>(offset), WhenceOf(origin)) == 0;
}

std::int64_t File::Tell() const { return static_cast<std::int64_t>(ftello(m_handle)); }

std::int64_t File::Size() const {
    // A file's size is asked of the system once the written bytes are out: seeking to the
    // end and back would clear the end-of-file mark a read has set.
    struct stat status {};
    if (std::fflush(m_handle) != 0 || fstat(fileno(m_handle), &status) != 0) return -1;
    if (S_ISREG(status.st_mode)) return static_cast<std::int64_t>(status.st_size);
    const off_t position = ftello(m_handle);
    if (position < 0 || fseeko(m_handle, 0, SEEK_END) != 0) return -1;
    const off_t end = ftello(m_handle);
    fseeko(m_handle, position, SEEK_SET);
    return static_cast<std::int64_t>(end);
}

bool File::Flush() { return std::fflush(m_handle) == 0; }

bool File::AtEnd() const { return std::feof(m_handle) != 0; }

bool File::ReadAll(std::string_view path, std::string& bytes) {
    auto file = Open(path, "rb");
    if (!file) return false;
    const std::int64_t size = file->Size();
    if (size < 0) return false;
    bytes.resize(static_cast<std::size_t>(size));
    return file->Read(bytes.data(), bytes.size()) == bytes.size();
}

}  // namespace platform
