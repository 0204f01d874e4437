#include "core/documents/BrDocumentFormats.h"

#include "core/documents/BrDocumentEvents.h"

// The formats built into the program.
BrDocumentFormats::ReadFunction BrDocumentFormats::ms_pfnReadXml = nullptr;
BrDocumentFormats::ReadFunction BrDocumentFormats::ms_pfnReadCsv = nullptr;
BrArchiveWriterFactory BrDocumentFormats::ms_pfnCreateXmlWriter = nullptr;

BrDocumentFormats::ReadFunction BrDocumentFormats::SetXmlReader(ReadFunction pfnRead) {
    const ReadFunction pfnPrevious = ms_pfnReadXml;
    ms_pfnReadXml = pfnRead;
    return pfnPrevious;
}

BrDocumentFormats::ReadFunction BrDocumentFormats::SetCsvReader(ReadFunction pfnRead) {
    const ReadFunction pfnPrevious = ms_pfnReadCsv;
    ms_pfnReadCsv = pfnRead;
    return pfnPrevious;
}

BrArchiveWriterFactory BrDocumentFormats::SetXmlWriterFactory(BrArchiveWriterFactory pfnCreate) {
    const BrArchiveWriterFactory pfnPrevious = ms_pfnCreateXmlWriter;
    ms_pfnCreateXmlWriter = pfnCreate;
    return pfnPrevious;
}

void BrDocumentFormats::PlayDummy(BrDocumentEvents& kEvents) {
    BrAttributeList kEmpty(1, 2);
    kEvents.StartElement("Dummy", kEmpty);
    kEvents.EndElement();
}
