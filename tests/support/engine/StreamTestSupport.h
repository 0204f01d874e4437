#pragma once
// What stream tests share: the NIF versions by name, an engine started for each test,
// saving objects to bytes, loading objects from bytes and a round trip through both.
//
// Header only, so that only the test programs that include it depend on the engine core.

#include "engine/core/library/NiStaticData.h"
#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/pixels/NiPalette.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/NifBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

namespace test_support {

// File versions as the header writes them, one byte per part: 20.0.0.4 is 0x14000004.
namespace nif {
constexpr std::uint32_t V3_3_0_12 = 0x0303000C;
constexpr std::uint32_t V4_0_0_2 = 0x04000002;
constexpr std::uint32_t V4_1_0_4 = 0x04010004;
constexpr std::uint32_t V4_2_0_255 = 0x040200FF;
constexpr std::uint32_t V4_2_1_0 = 0x04020100;
constexpr std::uint32_t V4_2_2_0 = 0x04020200;
constexpr std::uint32_t V5_0_0_0 = 0x05000000;
constexpr std::uint32_t V5_0_0_1 = 0x05000001;
constexpr std::uint32_t V5_0_0_5 = 0x05000005;
constexpr std::uint32_t V5_0_0_6 = 0x05000006;
constexpr std::uint32_t V5_0_0_10 = 0x0500000A;
constexpr std::uint32_t V5_0_0_11 = 0x0500000B;
constexpr std::uint32_t V5_0_0_13 = 0x0500000D;
constexpr std::uint32_t V5_0_0_14 = 0x0500000E;
constexpr std::uint32_t V5_0_0_15 = 0x0500000F;
constexpr std::uint32_t V5_0_0_16 = 0x05000010;
constexpr std::uint32_t V5_0_0_22 = 0x05000016;
constexpr std::uint32_t V10_0_1_0 = 0x0A000100;
constexpr std::uint32_t V10_0_1_1 = 0x0A000101;
constexpr std::uint32_t V10_0_1_2 = 0x0A000102;
constexpr std::uint32_t V10_0_1_3 = 0x0A000103;
constexpr std::uint32_t V10_0_1_7 = 0x0A000107;
constexpr std::uint32_t V10_0_1_8 = 0x0A000108;
constexpr std::uint32_t V10_0_1_14 = 0x0A00010E;
constexpr std::uint32_t V10_0_1_16 = 0x0A000110;
constexpr std::uint32_t V10_0_1_17 = 0x0A000111;
constexpr std::uint32_t V10_1_0_100 = 0x0A010064;
constexpr std::uint32_t V10_1_0_101 = 0x0A010065;
constexpr std::uint32_t V10_1_0_103 = 0x0A010067;
constexpr std::uint32_t V10_1_0_104 = 0x0A010068;
constexpr std::uint32_t V10_1_0_108 = 0x0A01006C;
constexpr std::uint32_t V10_1_0_109 = 0x0A01006D;
constexpr std::uint32_t V10_1_0_113 = 0x0A010071;
constexpr std::uint32_t V10_1_0_114 = 0x0A010072;
constexpr std::uint32_t V10_2_0_0 = 0x0A020000;
constexpr std::uint32_t V10_3_0_3 = 0x0A030003;
constexpr std::uint32_t V20_0_0_2 = 0x14000002;
constexpr std::uint32_t V20_0_0_3 = 0x14000003;
constexpr std::uint32_t V20_0_0_4 = 0x14000004;
constexpr std::uint32_t V20_0_0_5 = 0x14000005;
// A link to no object.
constexpr std::uint32_t NONE = 0xFFFFFFFF;
}  // namespace nif

// The file the writer saves, empty (and the test failed) when the save fails.
inline std::string SavedBytes(NiObjectStream& kWriter) {
    unsigned char* pucData = nullptr;
    std::uint32_t uiSize = 0;
    if (!kWriter.SaveToBuffer(pucData, uiSize)) {
        ADD_FAILURE() << "save failed: " << kWriter.GetErrorText();
        return std::string();
    }
    std::string kBytes(reinterpret_cast<const char*>(pucData), uiSize);
    delete[] pucData;
    return kBytes;
}

// The file a save of these top-level objects writes, empty (and the test failed) when
// the save fails.
inline std::string SaveToBytes(std::initializer_list<NiObject*> kTopLevel) {
    NiObjectStream kWriter;
    for (NiObject* pkObject : kTopLevel) kWriter.AddTopLevelObject(pkObject);
    return SavedBytes(kWriter);
}
inline std::string SaveToBytes(NiObject* pkTopLevel) {
    return SaveToBytes({pkTopLevel});
}

// Top-level object uiIndex of a load of the bytes as a T; null (and the test failed) when
// the load fails, null when that object is missing or of another class.
template <class T>
NiPointer<T> Load(const void* pvData, std::uint32_t uiSize, std::uint32_t uiIndex = 0) {
    NiObjectStream kReader;
    if (!kReader.LoadFromBuffer(pvData, uiSize)) {
        ADD_FAILURE() << "load failed: " << kReader.GetErrorText();
        return nullptr;
    }
    if (uiIndex >= kReader.GetTopLevelObjectCount()) return nullptr;
    return NiDynamicCast<T>(kReader.GetTopLevelObjectAt(uiIndex));
}
template <class T>
NiPointer<T> Load(const std::string& kBytes, std::uint32_t uiIndex = 0) {
    return Load<T>(kBytes.data(), static_cast<std::uint32_t>(kBytes.size()), uiIndex);
}
template <class T>
NiPointer<T> Load(const NifBytes& kBytes, std::uint32_t uiIndex = 0) {
    return Load<T>(kBytes.Data(), kBytes.Size(), uiIndex);
}

// The object saved alone and loaded back; null (and the test failed) when either fails.
template <class T>
NiPointer<T> RoundTrip(T* pkObject) {
    return Load<T>(SaveToBytes(pkObject));
}
template <class T>
NiPointer<T> RoundTrip(const NiPointer<T>& spObject) {
    return RoundTrip(spObject.Get());
}

// A test with the engine core started and a stream to load with. Fixtures that register
// their own classes do so after this SetUp and take them back before this TearDown.
class EngineStreamTest : public ::testing::Test {
protected:
    void SetUp() override { NiStaticData::Startup(); }
    void TearDown() override {
        m_kStream.ClearTopLevelObjects();
        NiStaticData::Shutdown();
    }

    bool Load(const NifBytes& kBytes) { return m_kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size()); }
    bool Load(const std::string& kBytes) {
        return m_kStream.LoadFromBuffer(kBytes.data(), static_cast<std::uint32_t>(kBytes.size()));
    }
    // The first top-level object of a load of the bytes as a T; null when the load fails
    // or the object is not one.
    template <class T, class Bytes>
    T* LoadTop(const Bytes& kBytes) {
        return Load(kBytes) ? Top<T>() : nullptr;
    }
    // Top-level object uiIndex of the last load as a T, null when it is not one.
    template <class T>
    T* Top(std::uint32_t uiIndex = 0) const {
        return NiDynamicCast<T>(m_kStream.GetTopLevelObjectAt(uiIndex));
    }

    NiObjectStream m_kStream;
};

// A stream registry that knows only the image classes (pixel data and palette), for tests of
// images read from object files without the whole engine started.
class ImageStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        NiObjectStream::CreateRegistry();
        NiObjectStream::RegisterCreator("NiPixelData", &NiPixelData::CreateObject);
        NiObjectStream::RegisterCreator("NiPalette", &NiPalette::CreateObject);
    }
    void TearDown() override { NiObjectStream::DestroyRegistry(); }
};

}  // namespace test_support
