#pragma once
// Hand-written NIF files of properties for the property tests: the framing of any
// version, the named-object part every property starts with, a stream that reads a file
// as one of the versions older than the header accepts, and the test texture class.

#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/NifBytes.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/OldVersionStream.h"
#include "tests/support/engine/StreamTestSupport.h"
#include "tests/support/engine/TestTexture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace property_test {

using namespace test_support::nif;

// Files below 4.2.1.0 are refused by the header, so their layouts are read from a
// 4.2.1.0 frame with the objects taken as the older version.
using OldVersionStream = test_support::OldVersionStream;

// The framing of a file whose objects have the given classes, in order; the first object
// is the one top-level object. Objects are written by the caller after Begin (i).
class File : public test_support::NifFile {
public:
    // `uiVersion` is the version written in the header: the frame's layout.
    File(std::uint32_t uiVersion, const std::vector<std::string>& kClasses) : NifFile(uiVersion, kClasses) {}

    // The named-object part and, below 10.0.1.2, the property flags word.
    test_support::NifBytes& Named(const char* pcName, std::uint32_t uiObjectVersion, bool bProperty = true,
                                  std::uint16_t usOldFlags = 0);
    // The top-level object list: the first `uiCount` objects.
    const test_support::NifBytes& End(std::uint32_t uiCount = 1);
};

using test_support::TestTexture;

}  // namespace property_test
