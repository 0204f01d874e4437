/*
 * Runs a document through the reader and judges from the end of its top element whether it was
 * read whole.
 */
#include "shell/sound/BrSoundDocument.h"

#include "core/documents/BrDocumentReader.h"
#include "platform/PlatformMessage.h"

#include <cstring>
#include <string>

namespace {

// The element the document reader plays for a document it could not read.
constexpr const char* kStandInTag = "Dummy";

}  // namespace

bool BrSoundDocument::Read(const char* pcPath, BrSerialisable* pkRoot, const char* pcReader) {
    // The state is set first because the reader does its work while it is being constructed. If no
    // end is reported, it stays READING, which counts as a failure.
    m_eState = READING;
    { BrDocumentReader kReader(pcPath, pkRoot); }
    const bool bWhole = m_eState == WHOLE;
    m_eState = IDLE;
    if (!bWhole) {
        platform::DebugOutput(std::string(pcReader) + ": \"" + (pcPath != nullptr ? pcPath : "") +
                              "\" could not be read; its sound definitions are not loaded\n");
    }
    return bWhole;
}

void BrSoundDocument::TopElementEnded(const char* pcTag) {
    // Only the first end reported during a read counts.
    if (m_eState == READING) {
        m_eState = std::strcmp(pcTag, kStandInTag) == 0 ? STAND_IN : WHOLE;
    }
}
