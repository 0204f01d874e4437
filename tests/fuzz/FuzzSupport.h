#pragma once
// What the fuzz targets share: a scratch folder made once per process, into which each
// input is written as the file its reader opens. The readers take paths, not bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz_support {

// The process's scratch folder, as an absolute path without a trailing '/'.
const std::string& ScratchFolder();

// Writes the bytes to `name` inside the scratch folder (folders on the way are made) and
// returns its full path.
std::string WriteInput(std::string_view name, const std::uint8_t* pucData, std::size_t uiSize);

// The same for text.
std::string WriteInput(std::string_view name, std::string_view kText);

}  // namespace fuzz_support
