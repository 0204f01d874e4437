/*
 * Collects a document in memory as two pools, names and texts, plus a flat byte run of records
 * that refer to pool entries by index, and writes all of it to disk only at Close. The Write and
 * element calls go through AddName or AddString for an index, then through Put, which appends to
 * the body. A limit hit or a failed pool allocation sets one sticky flag: Put then adds nothing
 * and Close skips the file. Create makes the writer and Close destroys it, so Close must be the
 * last call on it.
 */
#include "core/documents/BrBrxWriter.h"

#include "core/documents/BrBrxFormat.h"
#include "core/memory/BrAlloc.h"
#include "core/text/BrWString.h"
#include "platform/PlatformMessage.h"
#include "platform/PlatformReplacingFile.h"
#include "platform/PlatformText.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace BrBrxFormat;

namespace {

// Index of the first pooled entry equal to the text (ignoring case), or -1.
template <class Entry, class Char>
std::int32_t FindPooled(Entry* const* apkPool, std::uint32_t uiCount, const Char* pcText) {
    // A linear scan, so each lookup costs more as the pool grows. A match returns the earlier
    // entry, which means the spelling pooled first is the one that reaches the file.
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        if (apkPool[i]->Equals(pcText)) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

}  // namespace

BrArchiveWriter* BrBrxWriter::Create(const char* pcPath) {
    // The memory comes from BrAlloc and the object is built in place, so plain delete does not
    // apply; Close undoes both steps.
    void* pvMemory = BrAlloc(sizeof(BrBrxWriter), 1, 2);
    return pvMemory != nullptr ? ::new (pvMemory) BrBrxWriter(pcPath) : nullptr;
}

BrBrxWriter::BrBrxWriter(const char* pcPath) : m_kPath(1, 2, pcPath) {}

BrBrxWriter::~BrBrxWriter() {
    for (std::uint32_t i = 0; i < m_uiNameCount; ++i) {
        BrDeleteTyped(1, 2, m_apkNames[i]);
    }
    for (std::uint32_t i = 0; i < m_uiStringCount; ++i) {
        BrDeleteTyped(1, 2, m_apkStrings[i]);
    }
}

void BrBrxWriter::Fail(const char* pcWhy) {
    // Only the first reason is printed; later failures leave the flag set and stay silent.
    if (!m_bFailed) {
        char acMessage[512];
        std::snprintf(acMessage, sizeof(acMessage), "BrBrxWriter: \"%s\" not written, %s\n", m_kPath.GetText(), pcWhy);
        platform::DebugOutput(acMessage);
    }
    m_bFailed = true;
}

std::int32_t BrBrxWriter::AddName(const char* pcName) {
    if (pcName == nullptr) {
        pcName = "";
    }
    if (const std::int32_t iPooled = FindPooled(m_apkNames, m_uiNameCount, pcName); iPooled >= 0) {
        return iPooled;
    }
    if (std::strlen(pcName) > kMaxNameLength) {
        Fail("a name is longer than 127 characters");
        return -1;
    }
    // Checked after the lookup, so a full pool still accepts names it already holds.
    if (m_uiNameCount == kMaxNames) {
        Fail("it needs more than 5,000 names");
        return -1;
    }
    m_apkNames[m_uiNameCount] = BrNew<BrString>(1, 2, 1u, 2u, pcName);
    if (m_apkNames[m_uiNameCount] == nullptr) {
        Fail("out of memory");
        return -1;
    }
    // The count grows only here, after the allocation succeeded, so entries below it are never
    // null and the destructor and WriteFile can use them unchecked.
    return static_cast<std::int32_t>(m_uiNameCount++);
}

std::int32_t BrBrxWriter::AddString(const char16_t* pcText) {
    if (pcText == nullptr) {
        pcText = u"";
    }
    if (const std::int32_t iPooled = FindPooled(m_apkStrings, m_uiStringCount, pcText); iPooled >= 0) {
        return iPooled;
    }
    if (m_uiStringCount == kMaxStrings) {
        Fail("it needs more than 5,000 strings");
        return -1;
    }
    m_apkStrings[m_uiStringCount] = BrNew<BrWString>(1, 2, pcText);
    if (m_apkStrings[m_uiStringCount] == nullptr) {
        Fail("out of memory");
        return -1;
    }
    return static_cast<std::int32_t>(m_uiStringCount++);
}

void BrBrxWriter::Put(const void* pvBytes, std::uint32_t uiCount) {
    if (m_bFailed) {
        return;
    }
    // Comparing with the room left avoids a sum that could wrap. With 4,194,300 bytes used, 4
    // remain: a 4-byte value fits, a 5-byte one fails the document.
    if (uiCount > kBodyCapacity - m_uiBodySize) {
        Fail("its body is larger than 4 MB");
        return;
    }
    std::memcpy(m_aucBody + m_uiBodySize, pvBytes, uiCount);
    m_uiBodySize += uiCount;
}

static_assert(kMaxNames <= 0x10000 && kMaxStrings <= 0x10000, "pool indices are stored as u16");

// Callers rule out negative indices first, because -1 would be stored as 65535.
void BrBrxWriter::PutIndex(std::int32_t iIndex) {
    const auto usIndex = static_cast<std::uint16_t>(iIndex);
    Put(&usIndex, 2);
}

// The value's size comes from its type, as the reader steps over it.
void BrBrxWriter::PutAttribute(std::uint8_t ucType, const char* pcName, const void* pvValue) {
    const std::int32_t iName = AddName(pcName);
    if (iName < 0) {
        return;
    }
    Put(&ucType, 1);
    PutIndex(iName);
    Put(pvValue, kValueBytes[ucType]);
}

// The name is pooled before the text.
void BrBrxWriter::PutStringAttribute(const char* pcName, const char16_t* pcText) {
    const std::int32_t iName = AddName(pcName);
    const std::int32_t iString = AddString(pcText);
    if (iName < 0 || iString < 0) {
        return;
    }
    // Five bytes in all: the type, then two for the name index and two for the string index.
    Put(&kStringType, 1);
    PutIndex(iName);
    PutIndex(iString);
}

void BrBrxWriter::BeginElement(const char* pcName) {
    const std::int32_t iName = AddName(pcName);
    if (iName < 0) {
        return;
    }
    Put(&kElementStart, 1);
    PutIndex(iName);
}

// The name is not stored, so an end belongs to a start purely by its place in the record order.
void BrBrxWriter::EndElement(const char*) {
    Put(&kElementEnd, 1);
}

// Stored under the 8-bit unsigned type, so the file does not tell a bool from a WriteUInt8 of 0 or
// 1.
void BrBrxWriter::WriteBool(const char* pcName, bool bValue) {
    const std::uint8_t ucValue = bValue ? 1 : 0;
    PutAttribute(kUInt8Type, pcName, &ucValue);
}

// In these one-line writers the type code must match the parameter's width, since PutAttribute
// copies as many bytes as the type's table entry says from the address it gets.
void BrBrxWriter::WritePointer(const char* pcName, std::uint32_t uiIdentity) { PutAttribute(kPointerType, pcName, &uiIdentity); }
void BrBrxWriter::WriteUInt64(const char* pcName, std::uint64_t ullValue) { PutAttribute(kUInt64Type, pcName, &ullValue); }
void BrBrxWriter::WriteInt64(const char* pcName, std::int64_t llValue) { PutAttribute(kInt64Type, pcName, &llValue); }
void BrBrxWriter::WriteUInt32(const char* pcName, std::uint32_t uiValue) { PutAttribute(kUInt32Type, pcName, &uiValue); }
void BrBrxWriter::WriteInt32(const char* pcName, std::int32_t iValue) { PutAttribute(kInt32Type, pcName, &iValue); }
void BrBrxWriter::WriteUInt16(const char* pcName, std::uint16_t usValue) { PutAttribute(kUInt16Type, pcName, &usValue); }
void BrBrxWriter::WriteInt16(const char* pcName, std::int16_t sValue) { PutAttribute(kInt16Type, pcName, &sValue); }
void BrBrxWriter::WriteUInt8(const char* pcName, std::uint8_t ucValue) { PutAttribute(kUInt8Type, pcName, &ucValue); }
void BrBrxWriter::WriteInt8(const char* pcName, std::int8_t cValue) { PutAttribute(kInt8Type, pcName, &cValue); }

void BrBrxWriter::WriteDouble(const char* pcName, double dValue) {
    // Doubles are kept in single precision, so 16777217.0 is stored as 16777216.
    const auto fValue = static_cast<float>(dValue);
    PutAttribute(kFloatType, pcName, &fValue);
}

void BrBrxWriter::WriteFloat(const char* pcName, float fValue) { PutAttribute(kFloatType, pcName, &fValue); }

void BrBrxWriter::WriteString(const char* pcName, const char* pcText) {
    // Narrow text is widened first and shares the string pool with wide text; null becomes an
    // empty string.
    PutStringAttribute(pcName, platform::NarrowToWide(pcText != nullptr ? pcText : "").c_str());
}

void BrBrxWriter::WriteWString(const char* pcName, const char16_t* pcText) {
    PutStringAttribute(pcName, pcText);
}

void BrBrxWriter::WriteWText(const char16_t* pcText) {
    const std::int32_t iString = AddString(pcText);
    if (iString < 0) {
        return;
    }
    Put(&kText, 1);
    PutIndex(iString);
}

void BrBrxWriter::WriteText(const char* pcText) {
    WriteWText(platform::NarrowToWide(pcText != nullptr ? pcText : "").c_str());
}

// Layout: name count, names, string count, strings, then the body with no size in front of it. The
// first failed write stops the rest.
bool BrBrxWriter::WriteFile() const {
    std::unique_ptr<platform::ReplacingFile> pkFile = platform::ReplacingFile::Create(m_kPath.GetText());
    if (pkFile == nullptr) {
        return false;
    }
    auto Write = [&](const void* pvBytes, std::size_t uiCount) { return pkFile->Write(pvBytes, uiCount); };
    bool bWritten = Write(&m_uiNameCount, 4);
    for (std::uint32_t i = 0; bWritten && i < m_uiNameCount; ++i) {
        // The length counts the terminator, which is written too: "Item" gives 5 and then 5 bytes.
        const std::uint32_t uiLength = m_apkNames[i]->GetLength() + 1;
        bWritten = Write(&uiLength, 4) && Write(m_apkNames[i]->GetText(), uiLength);
    }
    bWritten = bWritten && Write(&m_uiStringCount, 4);
    for (std::uint32_t i = 0; bWritten && i < m_uiStringCount; ++i) {
        // Counted in 16-bit units, not bytes: u"Hi" gives 3 and then 6 bytes.
        const std::uint32_t uiLength = m_apkStrings[i]->GetLength() + 1;
        bWritten = Write(&uiLength, 4) && Write(m_apkStrings[i]->GetText(), std::size_t(uiLength) * 2);
    }
    // Commit comes last and runs only if every write succeeded, so a partial file does not replace
    // the old one.
    return bWritten && Write(m_aucBody, m_uiBodySize) && pkFile->Commit();
}

bool BrBrxWriter::Close() {
    bool bWritten = false;
    if (!m_bFailed) {
        bWritten = WriteFile();
        if (!bWritten) {
            char acMessage[512];
            std::snprintf(acMessage, sizeof(acMessage), "BrBrxWriter: \"%s\" could not be written\n", m_kPath.GetText());
            platform::DebugOutput(acMessage);
        }
    }
    // Runs on failure as well, so the caller's pointer is dead whatever Close returns. The result
    // sits in a local because members are gone after this.
    this->~BrBrxWriter();
    BrFree(this, 1, 2);
    return bWritten;
}
