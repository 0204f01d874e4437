// Reads the input as a binary document into an object that takes every kind of member and
// child.

#include "core/documents/BrDocumentReader.h"
#include "tests/support/BoundDocumentObject.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pucData, std::size_t uiSize) {
    BrDocumentReader::SetBrxMode(true);
    BrDocumentStopFlag = false;
    const std::string kPath = fuzz_support::WriteInput("document.brx", pucData, uiSize);
    std::vector<std::unique_ptr<fuzz_support::BoundDocumentObject>> kAll;
    fuzz_support::BoundDocumentObject kRoot(&kAll, 0);
    // A read of the ".xml" name opens its ".brx" twin while the binary mode is on.
    BrDocumentReader kReader((fuzz_support::ScratchFolder() + "/document.xml").c_str(), &kRoot);
    (void)kPath;
    return 0;
}
