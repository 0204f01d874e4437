#pragma once
// Helpers of the key tests: an owned key array made through the operation table, and a
// streamable object holding one array (u8 content, then the array's file form) so that
// key arrays can be read from hand-written NIF bytes and saved back.

#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiKeyArrayStream.h"
#include "engine/core/object/NiObject.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/NifBytes.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <cstdint>

namespace key_test {

// Keys made with the pair's NewArray and freed with its DeleteArray.
class KeyArray {
public:
    KeyArray(KeyContent eContent, KeyKind eKind, std::uint32_t uiCount)
        : m_eContent(eContent), m_eKind(eKind), m_pkKeys(Ops().m_pfnNewArray(uiCount)),
          m_uiCount(m_pkKeys ? uiCount : 0) {}
    ~KeyArray() { Ops().m_pfnDeleteArray(m_pkKeys); }
    KeyArray(const KeyArray&) = delete;
    KeyArray& operator=(const KeyArray&) = delete;

    const KeyOperations& Ops() const { return NiGetKeyOperations(m_eContent, m_eKind); }
    std::uint8_t Stride() const { return NiGetKeySize(m_eContent, m_eKind); }
    template <class Key>
    Key& At(std::uint32_t uiIndex) {
        return static_cast<Key*>(m_pkKeys)[uiIndex];
    }
    NiAnimKey* Key(std::uint32_t uiIndex) { return NiAnimKey::GetKeyAt(m_pkKeys, uiIndex, Stride()); }
    void FillDerived() { Ops().m_pfnFillDerived(m_pkKeys, m_uiCount, Stride()); }
    bool Insert(float fTime) { return Ops().m_pfnInsertKeyAt(fTime, m_pkKeys, m_uiCount); }

    KeyContent m_eContent;
    KeyKind m_eKind;
    NiAnimKey* m_pkKeys;
    std::uint32_t m_uiCount;
};

class KeyArrayObject : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new KeyArrayObject(); }

    ~KeyArrayObject() override { Release(); }

    void ReadFromStream(NiObjectStream& kStream) override {
        NiObject::ReadFromStream(kStream);
        Release();
        std::uint8_t ucContent = 0;
        kStream.ReadValue(ucContent);
        m_eContent = static_cast<KeyContent>(ucContent);
        m_bReadOk = NiReadKeyArray(kStream, m_eContent, m_pkKeys, m_uiCount, m_eKind, m_ucStride);
    }
    void WriteToStream(NiObjectStream& kStream) override {
        NiObject::WriteToStream(kStream);
        kStream.WriteValue(static_cast<std::uint8_t>(m_eContent));
        NiWriteKeyArray(kStream, m_eContent, m_pkKeys, m_uiCount, m_eKind);
    }
    // A content without keys (a test's bad file) has no operations and never holds keys.
    void Release() {
        const KeyOperations& kOps = NiGetKeyOperations(m_eContent, m_eKind);
        if (kOps.m_pfnDeleteArray) kOps.m_pfnDeleteArray(m_pkKeys);
        m_pkKeys = nullptr;
        m_uiCount = 0;
    }

    KeyContent m_eContent = ContentFloat;
    KeyKind m_eKind = KeyNone;
    NiAnimKey* m_pkKeys = nullptr;
    std::uint32_t m_uiCount = 0;
    std::uint8_t m_ucStride = 0;
    bool m_bReadOk = false;
};

// A file of one KeyArrayObject whose contents (content byte and array) `writeContents`
// appends; files of the version the writer writes carry its header line, so that a save
// gives the same bytes back.
template <class WriteContents>
test_support::NifBytes KeyArrayFile(std::uint32_t uiVersion, WriteContents&& writeContents) {
    test_support::NifFile kFile(uiVersion, {"KeyArrayObject"}, {}, uiVersion == test_support::nif::V20_0_0_4);
    writeContents(kFile.Begin(0));
    return kFile.End();
}

// The engine started and the holder's create function registered around each test.
class KeyStreamTest : public test_support::EngineStreamTest {
protected:
    void SetUp() override {
        EngineStreamTest::SetUp();
        NiObjectStream::RegisterCreator("KeyArrayObject", &KeyArrayObject::Create);
    }
    void TearDown() override {
        NiObjectStream::UnregisterCreator("KeyArrayObject");
        EngineStreamTest::TearDown();
    }

    // The loaded holder, or null when the load failed.
    KeyArrayObject* LoadKeys(const test_support::NifBytes& kBytes) {
        return Load(kBytes) ? Top<KeyArrayObject>() : nullptr;
    }
};

}  // namespace key_test
