#pragma once
// What objects write themselves through while a document is saved. It owns the document's
// writer: the constructor writes the root element and, through the root's SaveElement, the
// whole tree; Close (or the destructor) finishes the file. Every object writes its
// attributes first, then its text, then its children.

#include "core/documents/BrArchiveWriter.h"

#include <cstdint>

class BrSerialisable;
template <typename T>
class BrStringMap;

class BrSerialiser {
public:
    // Saves the root under the root element name through a writer from the factory; with no
    // factory, the XML writer. A factory that gives no writer, or a writer that cannot open
    // its output, leaves the document unwritten and Close reports it.
    BrSerialiser(const char* pcPath, const char* pcRootName, BrSerialisable* pkRoot,
                 BrArchiveWriterFactory pfnFactory = nullptr);
    ~BrSerialiser();
    BrSerialiser(const BrSerialiser&) = delete;
    BrSerialiser& operator=(const BrSerialiser&) = delete;

    // Saves and finishes at once: true when the whole document reached its file.
    static bool SaveObject(const char* pcPath, const char* pcRootName, BrSerialisable* pkRoot,
                           BrArchiveWriterFactory pfnFactory = nullptr);

    // Finishes the document (the binary writer writes its file only now) and destroys the
    // writer; true when the whole document was written. Later calls return the same answer.
    bool Close();

    // The child's own element around its SaveElement; the depth is not changed.
    void SaveChild(const char* pcName, BrSerialisable* pkObject);
    // A section element the object writes itself.
    void BeginElement(const char* pcName);
    void EndElement(const char* pcName);

    void WriteBool(const char* pcName, bool bValue);
    // Writes the object's identity in this document: a serial number given to each object
    // the first time it is written (1, 2, ...; 0 for null), never its address. An object's
    // own identity attribute and every link to it carry the same number.
    void WritePointer(const char* pcName, const void* pvObject);
    void WriteUInt64(const char* pcName, std::uint64_t ullValue);
    void WriteInt64(const char* pcName, std::int64_t llValue);
    void WriteUInt32(const char* pcName, std::uint32_t uiValue);
    void WriteInt32(const char* pcName, std::int32_t iValue);
    void WriteUInt16(const char* pcName, std::uint16_t usValue);
    void WriteDouble(const char* pcName, double dValue);
    void WriteFloat(const char* pcName, float fValue);
    void WriteString(const char* pcName, const char* pcText);
    void WriteWString(const char* pcName, const char16_t* pcText);
    void WriteWText(const char16_t* pcText);
    void WriteText(const char* pcText);

    std::uint32_t GetIdentity(const void* pvObject);
    std::int32_t GetDepth() const { return m_iDepth; }
    bool IsOpen() const { return m_pkWriter != nullptr && m_pkWriter->IsOpen(); }

private:
    std::int32_t m_iDepth = 0;
    BrArchiveWriter* m_pkWriter = nullptr;
    BrStringMap<std::uint32_t>* m_pkIdentities = nullptr;
    std::uint32_t m_uiNextIdentity = 1;
    bool m_bClosed = false;
    bool m_bWritten = false;
};
