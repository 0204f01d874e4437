/*
 * Saves a tree of objects by passing itself to the root's SaveElement, from which objects call
 * back to write their values and their children. The whole tree is written inside the constructor,
 * so what is left for the caller is mostly to close and learn the result. Each write is passed on
 * only while the writer is open; otherwise it is dropped without a message, and objects need not
 * check for themselves. Objects are numbered through a map from address to serial number, which
 * lasts until Close.
 */
#include "core/documents/BrSerialiser.h"

#include "core/containers/BrStringMap.h"
#include "core/documents/BrDocumentFormats.h"
#include "core/documents/BrSerialisable.h"
#include "platform/PlatformMessage.h"

#include <string>

namespace {

// The identity map, its buckets and its entries come from one scratch slot.
constexpr std::uint32_t kIdentityCategory = 1;
constexpr std::uint32_t kIdentitySub = 2;
constexpr std::uint32_t kIdentityBuckets = 61;
constexpr std::int32_t kIdentityLoad = 2;

// The document's writer from the factory, the XML writer's when none is given; null, with
// a message, when the factory gives none.
BrArchiveWriter* MakeWriter(const char* pcPath, BrArchiveWriterFactory pfnFactory) {
    if (pfnFactory == nullptr) {
        pfnFactory = BrDocumentFormats::GetXmlWriterFactory();
    }
    // Tested again because the XML writer's factory may itself be null.
    BrArchiveWriter* pkWriter = pfnFactory != nullptr ? pfnFactory(pcPath) : nullptr;
    if (pkWriter == nullptr) {
        // A null path is replaced here because a std::string cannot be built from a null pointer;
        // the factory was given the path as it came.
        platform::DebugOutput(std::string("BrSerialiser: \"") + (pcPath != nullptr ? pcPath : "") +
                              "\" not saved: no writer for it\n");
    }
    return pkWriter;
}

}  // namespace

// The other members have their default values before the body runs, so SaveElement can already use
// the depth and the identities. A null root still gives a document with an empty root element.
BrSerialiser::BrSerialiser(const char* pcPath, const char* pcRootName, BrSerialisable* pkRoot,
                           BrArchiveWriterFactory pfnFactory)
    : m_pkWriter(MakeWriter(pcPath, pfnFactory)) {
    if (!IsOpen()) {
        return;
    }
    m_pkWriter->BeginDocument();
    m_pkWriter->BeginElement(pcRootName);
    if (pkRoot != nullptr) {
        pkRoot->SaveElement(pcRootName, *this);
    }
    m_pkWriter->EndElement(pcRootName);
}

BrSerialiser::~BrSerialiser() { Close(); }

bool BrSerialiser::SaveObject(const char* pcPath, const char* pcRootName, BrSerialisable* pkRoot,
                              BrArchiveWriterFactory pfnFactory) {
    BrSerialiser kSerialiser(pcPath, pcRootName, pkRoot, pfnFactory);
    // Closing here rather than in the destructor is what makes the result available; the
    // destructor's own Close then finds no writer left.
    return kSerialiser.Close();
}

bool BrSerialiser::Close() {
    if (!m_bClosed && m_pkWriter != nullptr) {
        // The writer's Close destroys it, open or not; one that never opened wrote nothing.
        const bool bOpen = m_pkWriter->IsOpen();
        const bool bClosed = m_pkWriter->Close();
        // Both answers are needed: a writer that never opened counts as unwritten whatever its
        // Close returns.
        m_bWritten = bOpen && bClosed;
        m_pkWriter = nullptr;
    }
    m_bClosed = true;
    // Identities asked for after an earlier Close go here too, so the destructor frees them.
    if (m_pkIdentities != nullptr) {
        BrDeleteTyped(kIdentityCategory, kIdentitySub, m_pkIdentities);
    }
    return m_bWritten;
}

// Looks the address up and gives out the next number when it is new: asked for A, B and A again,
// it returns 1, 2 and 1. A failed allocation or insertion returns 0, the same as a null object.
std::uint32_t BrSerialiser::GetIdentity(const void* pvObject) {
    if (pvObject == nullptr) {
        return 0;
    }
    // Made on the first request, so a document without pointers needs no map.
    if (m_pkIdentities == nullptr) {
        m_pkIdentities = BrNew<BrStringMap<std::uint32_t>>(kIdentityCategory, kIdentitySub, kIdentityCategory,
                                                           kIdentitySub, kIdentitySub, kIdentityBuckets, kIdentityLoad);
        if (m_pkIdentities == nullptr) {
            return 0;
        }
    }
    const BrStringKey kKey = BrStringKey::Pointer(pvObject);
    if (const std::uint32_t* puiIdentity = m_pkIdentities->Find(kKey)) {
        return *puiIdentity;
    }
    if (!m_pkIdentities->Insert(kKey, m_uiNextIdentity)) {
        return 0;
    }
    // The number moves on only after a successful insertion, so a failure leaves no gap in the
    // series.
    return m_uiNextIdentity++;
}

// A null object still gets its element, left empty.
void BrSerialiser::SaveChild(const char* pcName, BrSerialisable* pkObject) {
    if (!IsOpen()) {
        return;
    }
    m_pkWriter->BeginElement(pcName);
    if (pkObject != nullptr) {
        pkObject->SaveElement(pcName, *this);
    }
    m_pkWriter->EndElement(pcName);
}

void BrSerialiser::BeginElement(const char* pcName) {
    // Counted even when nothing is written, so that matched calls bring the depth back to where it
    // was.
    ++m_iDepth;
    if (IsOpen()) {
        m_pkWriter->BeginElement(pcName);
    }
}

void BrSerialiser::EndElement(const char* pcName) {
    --m_iDepth;
    if (IsOpen()) {
        m_pkWriter->EndElement(pcName);
    }
}

void BrSerialiser::WriteBool(const char* pcName, bool bValue) {
    if (IsOpen()) m_pkWriter->WriteBool(pcName, bValue);
}

// A link may be written before the object it points to: the link then takes the number, and the
// object finds the same one later. With the writer closed, no number is used up.
void BrSerialiser::WritePointer(const char* pcName, const void* pvObject) {
    if (IsOpen()) m_pkWriter->WritePointer(pcName, GetIdentity(pvObject));
}

void BrSerialiser::WriteUInt64(const char* pcName, std::uint64_t ullValue) {
    if (IsOpen()) m_pkWriter->WriteUInt64(pcName, ullValue);
}

void BrSerialiser::WriteInt64(const char* pcName, std::int64_t llValue) {
    if (IsOpen()) m_pkWriter->WriteInt64(pcName, llValue);
}

void BrSerialiser::WriteUInt32(const char* pcName, std::uint32_t uiValue) {
    if (IsOpen()) m_pkWriter->WriteUInt32(pcName, uiValue);
}

void BrSerialiser::WriteInt32(const char* pcName, std::int32_t iValue) {
    if (IsOpen()) m_pkWriter->WriteInt32(pcName, iValue);
}

void BrSerialiser::WriteUInt16(const char* pcName, std::uint16_t usValue) {
    if (IsOpen()) m_pkWriter->WriteUInt16(pcName, usValue);
}

void BrSerialiser::WriteDouble(const char* pcName, double dValue) {
    if (IsOpen()) m_pkWriter->WriteDouble(pcName, dValue);
}

void BrSerialiser::WriteFloat(const char* pcName, float fValue) {
    if (IsOpen()) m_pkWriter->WriteFloat(pcName, fValue);
}

void BrSerialiser::WriteString(const char* pcName, const char* pcText) {
    if (IsOpen()) m_pkWriter->WriteString(pcName, pcText);
}

void BrSerialiser::WriteWString(const char* pcName, const char16_t* pcText) {
    if (IsOpen()) m_pkWriter->WriteWString(pcName, pcText);
}

// Text has no name of its own, so it must be written between the begin and the end of the element
// it belongs to.
void BrSerialiser::WriteWText(const char16_t* pcText) {
    if (IsOpen()) m_pkWriter->WriteWText(pcText);
}

void BrSerialiser::WriteText(const char* pcText) {
    if (IsOpen()) m_pkWriter->WriteText(pcText);
}
