#pragma once
// Named text values of the installation and the user, kept in "settings.ini" files where
// a Windows program would keep registry values. The files are read, in this order, from
// <config home>/caremont/ and from caremont/ in each of the machine's configuration
// folders (PlatformUserFolders.h); the first file that holds a value decides it, so the
// user's file overrides the machine's, even with a value the caller then refuses.
//
// File form: a line "[key path]" opens a section, a line "name=value" is an entry of the
// section above it, lines starting with ';' or '#' and lines without '=' are skipped.
// Key paths match ignoring the case of A-Z and whether '\' or '/' separates their parts;
// names match ignoring case; blanks around names and values are dropped; a value is
// otherwise returned byte for byte as written, letter case included.

#include <cstddef>
#include <string_view>

namespace platform {

// Copies the value `valueName` of the section `keyPath` into `buffer` with its
// terminating zero; true when found. A value that does not fit `bufferSize` (zero
// included) is refused as a registry read with a short buffer is, never cut: false, and
// `buffer` is left untouched, as it is whenever the value is not found.
bool ReadSettingText(std::string_view keyPath, std::string_view valueName, char* buffer,
                     std::size_t bufferSize);

}  // namespace platform
