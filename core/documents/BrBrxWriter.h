#pragma once
// The binary document writer: names pooled in a name table, texts in a UTF-16 string table,
// the body a flat run of records, written to the file in one go at Close.

#include "core/documents/BrArchiveWriter.h"
#include "core/documents/BrBrxFormat.h"
#include "core/text/BrString.h"

#include <cstdint>

class BrWString;

class BrBrxWriter final : public BrArchiveWriter {
public:
    static constexpr std::uint32_t kMaxNames = BrBrxFormat::kMaxNames;
    static constexpr std::uint32_t kMaxStrings = BrBrxFormat::kMaxStrings;
    static constexpr std::uint32_t kMaxNameLength = BrBrxFormat::kMaxNameLength;
    static constexpr std::uint32_t kBodyCapacity = 4u * 1024 * 1024;

    // A writer from slot (1, 2), or null when the memory is not there. Nothing is opened yet.
    static BrArchiveWriter* Create(const char* pcPath);

    bool IsOpen() const override { return true; }
    // Writes "<path>.tmp" and renames it over the path, so a failed save never destroys
    // the previous file. A document past the format's limits is not written at all.
    bool Close() override;
    void BeginDocument() override {}
    void BeginElement(const char* pcName) override;
    void EndElement(const char* pcName) override;
    void WriteBool(const char* pcName, bool bValue) override;
    void WritePointer(const char* pcName, std::uint32_t uiIdentity) override;
    void WriteUInt64(const char* pcName, std::uint64_t ullValue) override;
    void WriteInt64(const char* pcName, std::int64_t llValue) override;
    void WriteUInt32(const char* pcName, std::uint32_t uiValue) override;
    void WriteInt32(const char* pcName, std::int32_t iValue) override;
    void WriteUInt16(const char* pcName, std::uint16_t usValue) override;
    void WriteInt16(const char* pcName, std::int16_t sValue) override;
    void WriteUInt8(const char* pcName, std::uint8_t ucValue) override;
    void WriteInt8(const char* pcName, std::int8_t cValue) override;
    void WriteDouble(const char* pcName, double dValue) override;
    void WriteFloat(const char* pcName, float fValue) override;
    void WriteString(const char* pcName, const char* pcText) override;
    void WriteWString(const char* pcName, const char16_t* pcText) override;
    void WriteWText(const char16_t* pcText) override;
    void WriteText(const char* pcText) override;

private:
    explicit BrBrxWriter(const char* pcPath);
    ~BrBrxWriter();

    // Index of the first pooled entry equal ignoring case, appending when new; -1 (and the
    // document marked failed) when the pool is full or the name too long.
    std::int32_t AddName(const char* pcName);
    std::int32_t AddString(const char16_t* pcText);
    void Put(const void* pvBytes, std::uint32_t uiCount);
    void PutIndex(std::int32_t iIndex);
    void PutAttribute(std::uint8_t ucType, const char* pcName, const void* pvValue);
    void PutStringAttribute(const char* pcName, const char16_t* pcText);
    void Fail(const char* pcWhy);
    bool WriteFile() const;

    BrString m_kPath;
    std::uint32_t m_uiBodySize = 0;
    std::uint32_t m_uiNameCount = 0;
    std::uint32_t m_uiStringCount = 0;
    bool m_bFailed = false;
    BrString* m_apkNames[kMaxNames] = {};
    BrWString* m_apkStrings[kMaxStrings] = {};
    std::uint8_t m_aucBody[kBodyCapacity];
};
