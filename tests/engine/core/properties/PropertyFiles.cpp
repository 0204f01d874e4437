/*
 * Writes the fixed parts around hand-written objects: the flags word follows the named part just
 * for properties below 0x0A000102, and End appends a count and indices, so End(2) gives 2, 0, 1.
 */
#include "tests/engine/core/properties/PropertyFiles.h"

namespace property_test {

test_support::NifBytes& File::Named(const char* pcName, std::uint32_t uiObjectVersion, bool bProperty,
                                    std::uint16_t usOldFlags) {
    test_support::NifBytes& kBytes = NifFile::Named(pcName, uiObjectVersion);
    if (bProperty && uiObjectVersion < 0x0A000102) kBytes.U16(usOldFlags);
    return kBytes;
}

const test_support::NifBytes& File::End(std::uint32_t uiCount) {
    test_support::NifBytes& kBytes = Bytes();
    kBytes.U32(uiCount);
    for (std::uint32_t i = 0; i < uiCount; ++i) kBytes.U32(i);
    return kBytes;
}

}  // namespace property_test
