/*
 * Sets up the root of a document tree and uses such a tree to turn a text document into its binary
 * twin. ConvertToBrx checks the path, the format reader and the file first, then reads the source
 * into a temporary root and passes that to the serialiser with a binary writer. The reader's mode
 * is static and shared with other reads, so it is switched for this one read and then put back.
 */
#include "core/documents/BrDocumentRoot.h"

#include "core/documents/BrBrxWriter.h"
#include "core/documents/BrDocumentFormats.h"
#include "core/documents/BrDocumentReader.h"
#include "core/documents/BrSerialiser.h"
#include "core/text/BrString.h"
#include "platform/PlatformFileSystem.h"
#include "platform/PlatformMessage.h"

#include <cstring>
#include <string>

// The base is built before the slot members below are set, so it is handed the slots it needs as
// arguments along with the root pointer.
BrDocumentRoot::BrDocumentRoot(std::uint32_t uiCategory, std::uint32_t uiAttributeSub, std::uint32_t uiAttributeListSub,
                               std::uint32_t uiValueSub, std::uint32_t uiChildSub, std::uint32_t uiChildListSub)
    : BrDocumentNode(this, "Root", uiCategory, uiAttributeListSub, uiChildListSub),
      m_uiCategory(uiCategory),
      m_uiAttributeSub(uiAttributeSub),
      m_uiAttributeListSub(uiAttributeListSub),
      m_uiValueSub(uiValueSub),
      m_uiChildSub(uiChildSub),
      m_uiChildListSub(uiChildListSub) {}

void BrDocumentRoot::SetAttribute(const char* pcName, BrVariant& kValue) { AddAttribute(pcName, kValue); }

bool BrDocumentRoot::ConvertToBrx(const char* pcSourcePath) {
    auto Refuse = [&](const char* pcWhy) {
        platform::DebugOutput(std::string("BrDocumentRoot: \"") + (pcSourcePath != nullptr ? pcSourcePath : "") +
                              "\" not converted: " + pcWhy + "\n");
        return false;
    };
    const std::size_t uiLength = pcSourcePath != nullptr ? std::strlen(pcSourcePath) : 0;
    if (uiLength < 4) {
        return Refuse("the path has no extension");
    }
    const char* pcExtension = pcSourcePath + uiLength - 4;
    if (BrString::EqualsIgnoreCase(pcExtension, ".brx")) {
        return Refuse("it is a binary document already");
    }
    const bool bCsv = BrString::EqualsIgnoreCase(pcExtension, ".csv");
    if ((bCsv ? BrDocumentFormats::GetCsvReader() : BrDocumentFormats::GetXmlReader()) == nullptr) {
        return Refuse(bCsv ? "no CSV reader in this program" : "no XML reader in this program");
    }
    // A missing source would read as the "Dummy" document and replace a good twin.
    if (!platform::FileExists(pcSourcePath)) {
        return Refuse("no such file");
    }

    BrDocumentRoot kRoot(0, 0, 0, 0, 0, 0);
    const bool bWasBrxMode = BrDocumentReader::IsBrxMode();
    // With the mode left on, an ".xml" source would be read from its ".brx" twin, the very file to
    // be replaced.
    BrDocumentReader::SetBrxMode(false);
    bool bMalformed = false;
    {
        BrDocumentReader kReader(pcSourcePath, &kRoot);
        bMalformed = kReader.IsMalformed();
    }
    // Restored ahead of the malformed check, so both ways out leave the mode as it was found.
    BrDocumentReader::SetBrxMode(bWasBrxMode);
    // A source that breaks off would replace a good twin with the part before the error.
    if (bMalformed) {
        return Refuse("it could not be read whole");
    }

    // For "data/a.CSV", 10 characters long, the first 6 are kept, which gives "data/a.brx".
    const std::string kOutput = std::string(pcSourcePath, uiLength - 4) + ".brx";
    return BrSerialiser::SaveObject(kOutput.c_str(), "Base", &kRoot, &BrBrxWriter::Create);
}
