#pragma once
// The interface of the document writers (binary .brx and UTF-16 XML). A writer is made by
// its factory and destroyed only by its own Close.

#include <cstdint>

class BrArchiveWriter {
public:
    virtual bool IsOpen() const = 0;
    // Finishes the output and destroys the writer. False when the document could not be
    // written whole; a file it would have replaced is then left as it was.
    virtual bool Close() = 0;
    virtual void BeginDocument() = 0;
    virtual void BeginElement(const char* pcName) = 0;
    virtual void EndElement(const char* pcName) = 0;
    virtual void WriteBool(const char* pcName, bool bValue) = 0;
    // Object identities are 32-bit serial numbers given per document, never addresses.
    virtual void WritePointer(const char* pcName, std::uint32_t uiIdentity) = 0;
    virtual void WriteUInt64(const char* pcName, std::uint64_t ullValue) = 0;
    virtual void WriteInt64(const char* pcName, std::int64_t llValue) = 0;
    virtual void WriteUInt32(const char* pcName, std::uint32_t uiValue) = 0;
    virtual void WriteInt32(const char* pcName, std::int32_t iValue) = 0;
    virtual void WriteUInt16(const char* pcName, std::uint16_t usValue) = 0;
    virtual void WriteInt16(const char* pcName, std::int16_t sValue) = 0;
    virtual void WriteUInt8(const char* pcName, std::uint8_t ucValue) = 0;
    virtual void WriteInt8(const char* pcName, std::int8_t cValue) = 0;
    virtual void WriteDouble(const char* pcName, double dValue) = 0;
    virtual void WriteFloat(const char* pcName, float fValue) = 0;
    virtual void WriteString(const char* pcName, const char* pcText) = 0;
    virtual void WriteWString(const char* pcName, const char16_t* pcText) = 0;
    virtual void WriteWText(const char16_t* pcText) = 0;
    virtual void WriteText(const char* pcText) = 0;

protected:
    BrArchiveWriter() = default;
    ~BrArchiveWriter() = default;
    BrArchiveWriter(const BrArchiveWriter&) = delete;
    BrArchiveWriter& operator=(const BrArchiveWriter&) = delete;
};

using BrArchiveWriterFactory = BrArchiveWriter* (*)(const char* pcPath);
