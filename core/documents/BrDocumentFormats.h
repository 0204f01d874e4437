#pragma once
// The document formats beside the binary one: XML (read while the binary-document mode is
// off, written by a save made without a factory) and CSV. Each is one replaceable function;
// a format set to null reads as the "Dummy" document, and a save that needs a null writer
// factory writes nothing and reports failure.

#include "core/documents/BrArchiveWriter.h"

class BrDocumentEvents;

class BrDocumentFormats {
public:
    // Plays the document at the path into the events. A missing XML file plays the "Dummy"
    // element (a start without attributes and its end); a missing CSV file plays an empty
    // "CSVTable" root, so its receiver simply gets no rows.
    using ReadFunction = void (*)(BrDocumentEvents& kEvents, const char* pcPath);

    static ReadFunction GetXmlReader() { return ms_pfnReadXml; }
    static ReadFunction GetCsvReader() { return ms_pfnReadCsv; }
    static BrArchiveWriterFactory GetXmlWriterFactory() { return ms_pfnCreateXmlWriter; }

    // For tests and tools that stand in for a format; each returns the previous function.
    static ReadFunction SetXmlReader(ReadFunction pfnRead);
    static ReadFunction SetCsvReader(ReadFunction pfnRead);
    static BrArchiveWriterFactory SetXmlWriterFactory(BrArchiveWriterFactory pfnCreate);

    // The element every reader plays for a document that does not exist.
    static void PlayDummy(BrDocumentEvents& kEvents);

private:
    static ReadFunction ms_pfnReadXml;
    static ReadFunction ms_pfnReadCsv;
    static BrArchiveWriterFactory ms_pfnCreateXmlWriter;
};
