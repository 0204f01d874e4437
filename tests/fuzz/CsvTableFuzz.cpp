// Reads the input as a CSV table twice: as a document into an object that takes every kind
// of member and child, and as a string table whose texts are then looked up.

#include "core/documents/BrDocumentReader.h"
#include "core/locale/BrStringTable.h"
#include "tests/support/BoundDocumentObject.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pucData, std::size_t uiSize) {
    BrDocumentReader::SetBrxMode(false);
    BrDocumentStopFlag = false;
    const std::string kPath = fuzz_support::WriteInput("table.csv", pucData, uiSize);
    {
        std::vector<std::unique_ptr<fuzz_support::BoundDocumentObject>> kAll;
        fuzz_support::BoundDocumentObject kRoot(&kAll, 0);
        BrDocumentReader kReader(kPath.c_str(), &kRoot);
    }
    for (bool bEditing : {false, true}) {
        BrStringTable kTable("Fuzz", kPath.c_str());
        kTable.Load(bEditing);
        for (const char* pcIdentifier : {"A", "DOOR", "Ident", "", "a"}) {
            kTable.GetText(pcIdentifier);
            kTable.FindFullRecord(pcIdentifier);
        }
        kTable.Unload();
    }
    return 0;
}
