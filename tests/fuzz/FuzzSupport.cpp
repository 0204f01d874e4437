/*
 * Gives fuzz targets real files to open. Both WriteInput forms end in the text one, which asks
 * ScratchFolder for the folder; the first such request creates it, and the static object's
 * destructor deletes it.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace fuzz_support {
namespace {

// Removes the scratch folder when the fuzzer exits normally.
struct Scratch {
    Scratch() {
        const char* pcBase = std::getenv("TMPDIR");
        std::string kTemplate = std::string(pcBase != nullptr && *pcBase != '\0' ? pcBase : "/tmp") + "/caremont-fuzz-XXXXXX";
        // Replaces the X characters in place, so kTemplate holds the real folder name afterwards.
        if (mkdtemp(kTemplate.data()) == nullptr) {
            std::perror("caremont fuzz: cannot make a scratch folder");
            std::abort();
        }
        m_kPath = kTemplate;
    }
    ~Scratch() {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code kError;
        std::filesystem::remove_all(m_kPath, kError);
    }
    std::string m_kPath;
};

}  // namespace

const std::string& ScratchFolder() {
    static Scratch kScratch;
    return kScratch.m_kPath;
}

std::string WriteInput(std::string_view name, const std::uint8_t* pucData, std::size_t uiSize) {
    return WriteInput(name, std::string_view(reinterpret_cast<const char*>(pucData), uiSize));
}

std::string WriteInput(std::string_view name, std::string_view kText) {
    const std::filesystem::path kPath = std::filesystem::path(ScratchFolder()) / name;
    std::filesystem::create_directories(kPath.parent_path());
    // Truncating keeps the tail of a longer earlier input out of this one.
    std::ofstream kFile(kPath, std::ios::binary | std::ios::trunc);
    kFile.write(kText.data(), static_cast<std::streamsize>(kText.size()));
    return kPath.string();
}

}  // namespace fuzz_support
