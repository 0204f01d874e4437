// Reads the input as an XML document, with its includes, into an object that takes every
// kind of member and child. The scratch folder is the working directory, so includes can
// name the input itself ("document.xml", under any spelling) and two fixed files: one
// plain, one including the input back.

#include "core/documents/BrDocumentReader.h"
#include "core/documents/BrXmlReader.h"
#include "core/memory/BrAlloc.h"
#include "tests/support/BoundDocumentObject.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::WriteInput("Shared/Plain.xml", "<P i=\"3\" str=\"$NAME$\"><A f=\"1.5\"/></P>");
    fuzz_support::WriteInput("Shared/Back.xml", "<B><!-- #include file=\"document.xml\" --></B>");
    std::filesystem::current_path(fuzz_support::ScratchFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pucData, std::size_t uiSize) {
    BrDocumentReader::SetBrxMode(false);
    BrDocumentStopFlag = false;
    fuzz_support::WriteInput("document.xml", pucData, uiSize);
    std::uint32_t uiLength = 0;
    if (char16_t* pcText = BrXmlReader::LoadText("document.xml", uiLength)) BrFree(pcText, 1, 2);
    std::vector<std::unique_ptr<fuzz_support::BoundDocumentObject>> kAll;
    fuzz_support::BoundDocumentObject kRoot(&kAll, 0);
    BrDocumentReader kReader("document.xml", &kRoot);
    return 0;
}
