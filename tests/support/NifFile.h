#pragma once
// The framing of a hand-written NIF file around objects the test writes itself: the header,
// the class table, the group sizes, where each object begins and the top-level list.

#include "tests/support/NifBytes.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace test_support {

class NifFile {
public:
    // A file of `uiVersion` whose objects have the given classes, in order. With
    // bWriterHeader the header line is the one the engine's writer puts out.
    NifFile(std::uint32_t uiVersion, const std::vector<std::string>& kClasses,
            const std::vector<std::uint32_t>& kGroupSizes = {}, bool bWriterHeader = false);

    // The start of object `uiIndex`: its class name in files without a class table, its
    // group index (`uiGroup`) in the versions whose objects begin with one.
    NifBytes& Begin(std::uint32_t uiIndex, std::uint32_t uiGroup = 0);
    // The named-object part every named object starts with: the name, no extra data and no
    // controller, laid out as objects of uiObjectVersion have them (the file's version
    // unless a test reads older objects from a newer frame).
    NifBytes& Named(const char* pcName = "") { return Named(pcName, m_uiVersion); }
    NifBytes& Named(const char* pcName, std::uint32_t uiObjectVersion);
    // The top-level list; by default the first object alone.
    const NifBytes& End(std::initializer_list<std::uint32_t> kTopLevel = {0});

    NifBytes& Bytes() { return m_kBytes; }
    std::uint32_t GetVersion() const { return m_uiVersion; }

private:
    std::uint32_t m_uiVersion;
    std::vector<std::string> m_kClasses;
    NifBytes m_kBytes;
};

}  // namespace test_support
