/*
 * Holds the replaceable functions that read XML and CSV and create the XML writer, preset to the
 * built-in ones. The read functions return nothing, so a receiver learns of a failure only through
 * the events played to it. Each setter hands back the function it replaces, which lets a caller
 * restore it afterwards.
 */
#include "core/documents/BrDocumentFormats.h"

#include "core/documents/BrCsvReader.h"
#include "core/documents/BrDocumentEvents.h"
#include "core/documents/BrXmlReader.h"
#include "core/documents/BrXmlWriter.h"
#include "core/memory/BrAlloc.h"
#include "platform/PlatformFileSystem.h"

namespace {

void ReadXml(BrDocumentEvents& kEvents, const char* pcPath) {
    // The read has finished by the time its result is judged, so OnMalformed arrives after
    // everything played. A null path, or one where no file exists, counts as a plain missing
    // document and raises no error.
    const BrXmlResult eResult = BrXmlReader::Read(kEvents, pcPath);
    // A file that is there but could not be loaded (its includes grow past their bound) was
    // played as "Dummy" all the same: none of it was read.
    if (eResult == BrXmlResult::Malformed ||
        (eResult == BrXmlResult::Missing && pcPath != nullptr && platform::FileExists(pcPath))) {
        kEvents.OnMalformed();
    }
}

void ReadCsv(BrDocumentEvents& kEvents, const char* pcPath) {
    // The reader holds 128 bytes of name for each possible column, a weight kept off the stack
    // here.
    BrCsvReader* pkReader = BrNew<BrCsvReader>(1, 2, kEvents);
    if (pkReader == nullptr) {
        // The receiver still gets a matched start and end, though the root is then "Dummy" and not
        // "CSVTable".
        BrDocumentFormats::PlayDummy(kEvents);
        return;
    }
    pkReader->Read(pcPath);
    BrDeleteTyped(1, 2, pkReader);
}

}  // namespace

// The formats built into the program.
BrDocumentFormats::ReadFunction BrDocumentFormats::ms_pfnReadXml = &ReadXml;
BrDocumentFormats::ReadFunction BrDocumentFormats::ms_pfnReadCsv = &ReadCsv;
BrArchiveWriterFactory BrDocumentFormats::ms_pfnCreateXmlWriter = &BrXmlWriter::Create;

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
