/*
 * Creates a uniquely named folder under the system's temporary path and deletes the whole tree on
 * destruction. Paths given to the other methods are joined to that folder.
 */
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace test_support {

TempDirectory::TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "caremont-test-XXXXXX").string();
    // mkdtemp replaces the six X's in the string's own buffer, so pattern holds the real name
    // afterwards.
    const char* made = mkdtemp(pattern.data());
    if (made == nullptr) ADD_FAILURE() << "cannot create a temporary folder";
    m_path = pattern;
}

TempDirectory::~TempDirectory() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDirectory::operator/(std::string_view relative) const {
    return (m_path / std::filesystem::path(relative)).string();
}

void TempDirectory::WriteFile(std::string_view relative, std::string_view bytes) const {
    const auto target = m_path / std::filesystem::path(relative);
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDirectory::ReadFile(std::string_view relative) const {
    std::ifstream in(m_path / std::filesystem::path(relative), std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace test_support
