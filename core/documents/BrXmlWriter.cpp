/*
 * Serialises a tree of elements, attributes and texts into a UTF-16 XML file, one unit at a time
 * through a fixed buffer. BeginDocument comes first; BeginElement leaves its start tag open so
 * that attributes can be appended, and the next child, text or EndElement decides how that tag is
 * closed. The typed Write calls format numbers as narrow text or pass strings on, and all output
 * ends in the single-unit Put, which flushes when the buffer is full. A failed write is remembered
 * and shows in the result of Close, which commits the file and destroys the writer.
 */
#include "core/documents/BrXmlWriter.h"

#include "core/memory/BrAlloc.h"
#include "core/text/BrCodePage.h"
#include "platform/PlatformMessage.h"
#include "platform/PlatformReplacingFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The slot writers are made from.
constexpr std::uint32_t kSlotCategory = 1;
// Create allocates and Close frees with this same pair, so the two must change together.
constexpr std::uint32_t kSlotSub = 2;

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Characters an XML document cannot hold at all, not even as references.
bool IsForbidden(char16_t c) {
    // Surrogates are not caught here, because whether one is valid depends on its neighbour; the
    // string Put checks them.
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

// The entity or character reference written for the unit, or null when it goes out as it is.
// Tab and line feed stay in text but not in attribute values, which a reader would blank.
const char16_t* EntityOf(char16_t cUnit, bool bInValue) {
    switch (cUnit) {
        case u'&': return u"&amp;";
        case u'<': return u"&lt;";
        case u'>': return u"&gt;";
        case u'"': return u"&quot;";
        // A parser turns a raw carriage return into a line feed, so it goes out as a reference in
        // texts and values alike.
        case u'\r': return u"&#13;";
        case u'\t': return bInValue ? u"&#9;" : nullptr;
        case u'\n': return bInValue ? u"&#10;" : nullptr;
        default: return nullptr;
    }
}

}  // namespace

// Null when the allocation fails. A file that cannot be created still yields a writer, which drops
// its output and returns false from Close.
BrArchiveWriter* BrXmlWriter::Create(const char* pcPath) {
    void* pvMemory = BrAlloc(sizeof(BrXmlWriter), kSlotCategory, kSlotSub);
    return pvMemory != nullptr ? ::new (pvMemory) BrXmlWriter(pcPath) : nullptr;
}

BrXmlWriter::BrXmlWriter(const char* pcPath) : m_kPath(kSlotCategory, kSlotSub, pcPath != nullptr ? pcPath : "") {
    m_pkFile = platform::ReplacingFile::Create(m_kPath.GetText());
}

BrXmlWriter::~BrXmlWriter() = default;

bool BrXmlWriter::Flush() {
    if (m_pkFile != nullptr && m_uiBuffered != 0) {
        const std::size_t uiBytes = std::size_t(m_uiBuffered) * sizeof(char16_t);
        // The failure flag is only ever added to, so a later successful write cannot hide an
        // earlier loss.
        m_bFailed |= !m_pkFile->Write(m_acBuffer, uiBytes);
    }
    // The buffer is emptied even after a failure or without a file, since Put stores a unit right
    // after flushing and would otherwise run past the end.
    m_uiBuffered = 0;
    return !m_bFailed;
}

// Commit is reached only when the last flush and all earlier writes succeeded. The writer is gone
// on return, whatever the result, so the pointer must not be used again.
bool BrXmlWriter::Close() {
    // A temporary file that could not be created is reported as a failed write is.
    const bool bWritten = m_pkFile != nullptr && Flush() && m_pkFile->Commit();
    m_pkFile.reset();
    if (!bWritten) {
        char acMessage[512];
        std::snprintf(acMessage, sizeof(acMessage), "BrXmlWriter: \"%s\" could not be written\n", m_kPath.GetText());
        platform::DebugOutput(acMessage);
    }
    // The message above still needs the path, so destruction comes last; after it only the local
    // result is read.
    this->~BrXmlWriter();
    BrFree(this, kSlotCategory, kSlotSub);
    return bWritten;
}

// Indents only where a line begins, so attributes and tag endings continue their line. Callers
// pair it with EndPiece, passing true when the piece ended in a line feed.
void BrXmlWriter::BeginPiece() {
    if (m_bAtLineStart) {
        for (std::uint32_t i = 0; i < m_uiDepth; ++i) Put(u'\t');
    }
}

void BrXmlWriter::Put(char16_t cUnit) {
    if (m_uiBuffered == kBufferUnits) {
        Flush();
    }
    m_acBuffer[m_uiBuffered++] = cUnit;
}

void BrXmlWriter::PutEscaped(char16_t cUnit, Escape eEscape) {
    const char16_t* pcEntity = nullptr;
    if (eEscape != Escape::None) {
        pcEntity = EntityOf(cUnit, eEscape == Escape::Value);
        if (IsForbidden(cUnit)) cUnit = kReplacement;
    }
    if (pcEntity == nullptr) {
        Put(cUnit);
        return;
    }
    for (; *pcEntity != u'\0'; ++pcEntity) Put(*pcEntity);
}

void BrXmlWriter::Put(const char16_t* pcText, Escape eEscape) {
    if (pcText == nullptr) {
        return;
    }
    for (; *pcText != u'\0'; ++pcText) {
        const char16_t cUnit = *pcText;
        if (eEscape != Escape::None && (IsHighSurrogate(cUnit) || IsLowSurrogate(cUnit))) {
            // Looking one unit ahead is within bounds: the current unit is not the terminator, so
            // the next is at worst the terminator, which is no low surrogate. A lone half becomes
            // U+FFFD.
            if (IsHighSurrogate(cUnit) && IsLowSurrogate(pcText[1])) {
                Put(cUnit);
                Put(*++pcText);
            } else {
                Put(kReplacement);
            }
            continue;
        }
        PutEscaped(cUnit, eEscape);
    }
}

void BrXmlWriter::PutNarrow(const char* pcText, Escape eEscape) {
    if (pcText == nullptr) {
        return;
    }
    for (; *pcText != '\0'; ++pcText) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed.
        PutEscaped(BrAnsiToWideChar(static_cast<unsigned char>(*pcText)), eEscape);
    }
}

void BrXmlWriter::BeginDocument() {
    // The mark goes out as the bytes FF FE, which is U+FEFF in little-endian units.
    Put(u'\xFEFF');
    BeginPiece();
    Put(u"<?xml version=\"1.0\" encoding=\"utf-16\" ?>\n", Escape::None);
    EndPiece(true);
}

void BrXmlWriter::CloseStartTag() {
    if (m_bStartTagOpen) {
        BeginPiece();
        Put(u">\n", Escape::None);
        EndPiece(true);
        // Raised only after the tag is finished, so children and texts sit one tab deeper than
        // their parent.
        ++m_uiDepth;
        m_bStartTagOpen = false;
    }
}

void BrXmlWriter::BeginElement(const char* pcName) {
    CloseStartTag();
    BeginPiece();
    Put(u'<');
    PutNarrow(pcName, Escape::None);
    Put(u' ');
    EndPiece(false);
    m_bStartTagOpen = true;
}

// An element without children or text still has its start tag open and ends in the short form,
// leaving the depth alone.
void BrXmlWriter::EndElement(const char* pcName) {
    if (m_bStartTagOpen) {
        BeginPiece();
        Put(u"/>\n", Escape::None);
        m_bStartTagOpen = false;
    } else {
        // The end tag is indented at the element's own depth.
        if (m_uiDepth > 0) {
            // Without the guard, an unmatched end would wrap the unsigned depth to 4294967295 and
            // BeginPiece would write that many tabs.
            --m_uiDepth;
        }
        BeginPiece();
        Put(u"</", Escape::None);
        PutNarrow(pcName, Escape::None);
        Put(u">\n", Escape::None);
    }
    EndPiece(true);
}

// Valid only while a start tag is open, since the text goes wherever the output stands. A null
// value gives an empty attribute.
void BrXmlWriter::WideAttribute(const char* pcName, const char16_t* pcText) {
    BeginPiece();
    PutNarrow(pcName, Escape::Value);
    Put(u" = \"", Escape::None);
    Put(pcText, Escape::Value);
    Put(u"\" ", Escape::None);
    EndPiece(false);
}

void BrXmlWriter::NarrowAttribute(const char* pcName, const char* pcText) {
    BeginPiece();
    PutNarrow(pcName, Escape::Value);
    Put(u" = \"", Escape::None);
    PutNarrow(pcText, Escape::Value);
    Put(u"\" ", Escape::None);
    EndPiece(false);
}

// The arguments must match the format after promotion, hence the casts in the callers. The longest
// result here, a double with 17 digits, sign and exponent, takes 24 characters of the 64.
void BrXmlWriter::NumberAttribute(const char* pcName, const char* pcFormat, ...) {
    char acNumber[64];
    std::va_list kArgs;
    va_start(kArgs, pcFormat);
    std::vsnprintf(acNumber, sizeof(acNumber), pcFormat, kArgs);
    va_end(kArgs);
    NarrowAttribute(pcName, acNumber);
}

void BrXmlWriter::WriteBool(const char* pcName, bool bValue) { NarrowAttribute(pcName, bValue ? "true" : "false"); }

void BrXmlWriter::WritePointer(const char* pcName, std::uint32_t uiIdentity) {
    NumberAttribute(pcName, "0x%08X", static_cast<unsigned>(uiIdentity));
}

void BrXmlWriter::WriteUInt64(const char* pcName, std::uint64_t ullValue) {
    NumberAttribute(pcName, "%llu", static_cast<unsigned long long>(ullValue));
}

void BrXmlWriter::WriteInt64(const char* pcName, std::int64_t llValue) {
    NumberAttribute(pcName, "%lld", static_cast<long long>(llValue));
}

void BrXmlWriter::WriteUInt32(const char* pcName, std::uint32_t uiValue) { WriteUInt64(pcName, uiValue); }
void BrXmlWriter::WriteInt32(const char* pcName, std::int32_t iValue) { WriteInt64(pcName, iValue); }
void BrXmlWriter::WriteUInt16(const char* pcName, std::uint16_t usValue) { WriteUInt64(pcName, usValue); }
void BrXmlWriter::WriteInt16(const char* pcName, std::int16_t sValue) { WriteInt64(pcName, sValue); }
void BrXmlWriter::WriteUInt8(const char* pcName, std::uint8_t ucValue) { WriteUInt64(pcName, ucValue); }
void BrXmlWriter::WriteInt8(const char* pcName, std::int8_t cValue) { WriteInt64(pcName, cValue); }

// "%g" keeps six digits: a value it does not give back exactly is written with as many as
// its type needs to read back the same.
void BrXmlWriter::WriteDouble(const char* pcName, double dValue) {
    char acShort[64];
    std::snprintf(acShort, sizeof(acShort), "%g", dValue);
    // 0.1 reads back exactly and stays "0.1"; 1234567 would shorten to 1.23457e+06, so it takes
    // the long form. NaN never compares equal and takes it too.
    NumberAttribute(pcName, std::strtod(acShort, nullptr) == dValue ? "%g" : "%.17g", dValue);
}

void BrXmlWriter::WriteFloat(const char* pcName, float fValue) {
    char acShort[64];
    std::snprintf(acShort, sizeof(acShort), "%g", static_cast<double>(fValue));
    // The comparison is made in float: 0.1f widened to double is not 0.1, yet "0.1" parsed as a
    // float gives it back, so the short form is kept.
    NumberAttribute(pcName, std::strtof(acShort, nullptr) == fValue ? "%g" : "%.9g", static_cast<double>(fValue));
}

void BrXmlWriter::WriteString(const char* pcName, const char* pcText) { NarrowAttribute(pcName, pcText); }

void BrXmlWriter::WriteWString(const char* pcName, const char16_t* pcText) { WideAttribute(pcName, pcText); }

// The indentation and the closing line feed are written inside the element, so a reader sees them
// as part of its text.
void BrXmlWriter::WriteWText(const char16_t* pcText) {
    CloseStartTag();
    BeginPiece();
    Put(pcText, Escape::Text);
    Put(u'\n');
    EndPiece(true);
}

void BrXmlWriter::WriteText(const char* pcText) {
    CloseStartTag();
    BeginPiece();
    PutNarrow(pcText, Escape::Text);
    Put(u'\n');
    EndPiece(true);
}
