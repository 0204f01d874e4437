#pragma once
// A file written beside its destination and put in its place only when complete, for
// saves. The temporary "<destination>.tmp" is always created new: whatever stands under
// that name (a stale temporary, a planted link) is removed first, and the create never
// follows a link nor opens an existing file, so a save cannot write through a link into
// another file. Commit flushes it to disk, renames it over the destination and flushes
// the folder, so a crash or power cut leaves the old file or the whole new one, never an
// empty or partial one.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class ReplacingFile {
public:
    // Null when the temporary file cannot be created (missing folder, no permission) or
    // the destination names a folder (it ends in a separator or one is there) or is there but
    // no file (a device, a pipe).
    static std::unique_ptr<ReplacingFile> Create(std::string_view destination);
    // Removes the temporary file unless Commit put it in place.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False when the bytes could not all be written; a later Commit then fails too.
    bool Write(const void* data, std::size_t bytes);
    // True when the destination now holds everything written; false (the destination as
    // it was, the temporary file removed) when any step failed, or when a later save of the
    // same destination has taken the temporary name meanwhile.
    bool Commit();

    const std::string& TemporaryPath() const { return m_temporary; }

private:
    ReplacingFile(int descriptor, std::string temporary, std::string destination)
        : m_descriptor(descriptor), m_temporary(std::move(temporary)), m_destination(std::move(destination)) {}
    void Discard();
    // Whether the temporary name still names the file this object writes: a later save of
    // the same destination removes it and makes its own under the name.
    bool OwnsTemporaryName() const;

    int m_descriptor;
    std::string m_temporary;
    std::string m_destination;
    bool m_failed = false;
};

}  // namespace platform
