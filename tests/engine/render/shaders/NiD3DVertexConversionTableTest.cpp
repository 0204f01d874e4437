/*
 * Checks a static table of converter functions, looked up by destination type and source kind,
 * that turn vertex elements into the byte layout of a destination type. The fixture builds the
 * table before each test and destroys it afterwards. The tests that convert go through Run, which
 * fills in one conversion request and hands back the raw destination bytes and the converter's
 * answer. Comparing bytes rather than values also shows which bytes a conversion left alone.
 */
#include "engine/render/shaders/NiD3DVertexConversionTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the values in the machine's own byte order, so an expected 32-bit colour such as
// 0xFFFF8000 is held as 00 80 FF FF on a little-endian machine.
template <class T>
Bytes BytesOf(std::initializer_list<T> kValues) {
    Bytes kBytes(kValues.size() * sizeof(T));
    std::memcpy(kBytes.data(), std::data(kValues), kBytes.size());
    return kBytes;
}

class NiD3DVertexConversionTableTest : public ::testing::Test {
protected:
    void SetUp() override { NiD3DVertexConversionTable::Create(); }
    // The test that destroys the table itself still passes through here, so Destroy also runs on a
    // table that is already empty.
    void TearDown() override { NiD3DVertexConversionTable::Destroy(); }

    // Converts `uiCount` elements packed in `kSource` (null data when empty) into a buffer
    // of 0xCD bytes; `ruiResult` receives what the converter answered.
    static Bytes Run(std::uint16_t usDest, std::uint16_t usSource, const Bytes& kSource, std::uint32_t uiSourceSize,
                     std::uint16_t usCount, std::uint32_t& ruiResult, const std::uint16_t* pusIndices = nullptr,
                     std::uint32_t uiDestStride = 0) {
        const std::uint32_t uiDestSize = NiD3DVertexConversionTable::GetTypeSize(usDest);
        // A stride of zero means packed elements. A type of size 0 then gives an empty buffer, so
        // a caller that wants to see untouched bytes for such a type must pass a stride.
        if (uiDestStride == 0) uiDestStride = uiDestSize;
        Bytes kDest(std::size_t(uiDestStride) * usCount, 0xCD);
        NiD3DVertexConversion kConversion;
        kConversion.m_usDestType = usDest;
        kConversion.m_usSourceType = usSource;
        kConversion.m_usElementCount = usCount;
        kConversion.m_pusIndices = pusIndices;
        kConversion.m_pvSource = kSource.empty() ? nullptr : kSource.data();
        kConversion.m_uiSourceElementSize = uiSourceSize;
        // Source elements are always packed here, since one size serves as both element size and
        // stride; only the destination can have gaps.
        kConversion.m_uiSourceStride = uiSourceSize;
        kConversion.m_uiDestElementSize = uiDestSize;
        kConversion.m_uiDestStride = uiDestStride;
        kConversion.m_pvDest = kDest.data();
        ruiResult = NiD3DVertexConversionTable::Convert(kConversion);
        return kDest;
    }
};

TEST_F(NiD3DVertexConversionTableTest, TheDeclarationTypesHaveTheirByteSizes) {
    const std::vector<std::uint32_t> kSizes = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8, 0};
    for (std::uint32_t uiType = 0; uiType < kSizes.size(); ++uiType) {
        EXPECT_EQ(NiD3DVertexConversionTable::GetTypeSize(uiType), kSizes[uiType]) << uiType;
    }
}

TEST_F(NiD3DVertexConversionTableTest, EachDestinationHasConvertersForTheSourcesItTakes) {
    std::set<std::uint32_t> kAll;
    for (std::uint32_t i = 0; i <= 32; ++i) kAll.insert(i);
    // Destinations 5 to 7 take sources 0 to 28 but not 29 to 32, which the first five rows do
    // take.
    std::set<std::uint32_t> kKindsUpTo6;
    for (std::uint32_t i = 0; i <= 28; ++i) kKindsUpTo6.insert(i);
    const std::set<std::uint32_t> kColour = {0, 3, 4, 5, 9, 16, 20, 21, 22, 23, 24, 25, 26,
                                             27, 28, 29, 30, 31, 32};
    const std::vector<std::set<std::uint32_t>> kFilled = {
        kAll, kAll, kAll, kAll, kColour, kKindsUpTo6, kKindsUpTo6, kKindsUpTo6, {0}, {0}, {0}, {0}, {0}, {0},
        {0}, {0}, {0}, {0}};
    // This has to be an ASSERT because the loop below indexes kFilled by row number.
    ASSERT_EQ(kFilled.size(), NiD3DVertexConversionTable::ROW_COUNT);
    for (std::uint32_t uiDest = 0; uiDest < NiD3DVertexConversionTable::ROW_COUNT; ++uiDest) {
        // Runs two sources past the row's capacity, so lookups outside a row must answer null
        // instead of reading a neighbouring row.
        for (std::uint32_t uiSource = 0; uiSource < NiD3DVertexConversionTable::ROW_CAPACITY + 2; ++uiSource) {
            EXPECT_EQ(NiD3DVertexConversionTable::GetConverter(uiDest, uiSource) != nullptr,
                      kFilled[uiDest].count(uiSource) != 0)
                << "destination " << uiDest << " source " << uiSource;
        }
    }
    // Rows are numbered 0 to 17, so 18 is the first destination outside the table.
    EXPECT_EQ(NiD3DVertexConversionTable::GetConverter(18, 0), nullptr);

    // Building again keeps the table; destroying empties it.
    const NiD3DVertexConverter pfnBefore = NiD3DVertexConversionTable::GetConverter(2, 3);
    NiD3DVertexConversionTable::Create();
    EXPECT_EQ(NiD3DVertexConversionTable::GetConverter(2, 3), pfnBefore);
    NiD3DVertexConversionTable::Destroy();
    EXPECT_FALSE(NiD3DVertexConversionTable::IsBuilt());
    EXPECT_EQ(NiD3DVertexConversionTable::GetConverter(2, 3), nullptr);
}

TEST_F(NiD3DVertexConversionTableTest, ElementsAreConvertedByTheRulesOfTheirKinds) {
    // Each case is a single element, and the size of m_kSource doubles as the source element size.
    struct Case {
        const char* m_pcName;
        std::uint16_t m_usDest;
        std::uint16_t m_usSource;
        Bytes m_kSource;
        Bytes m_kExpected;
    };
    // Components the source lacks become zero, except a missing colour alpha, which becomes FF for
    // float3, and surplus ones are dropped. Floats going to a colour are clamped to 0..1, scaled
    // by 255 and rounded: 0.25 gives 63.75, stored as 0x40, and the fourth component lands in the
    // top byte. 16-bit colours keep their high bytes, so 0x1122 gives 0x11. Integer destinations
    // truncate toward zero and keep the low bits: 300.0 becomes 300 - 256 = 44, and -1.5 becomes
    // -1, or 0xFF.
    const std::vector<Case> kCases = {
        {"float3 to FLOAT3", 2, 3, BytesOf<float>({1.5f, -2.0f, 3.25f}), BytesOf<float>({1.5f, -2.0f, 3.25f})},
        {"float2 to FLOAT4", 3, 2, BytesOf<float>({1.5f, -2.0f}), BytesOf<float>({1.5f, -2.0f, 0.0f, 0.0f})},
        {"float4 to FLOAT1", 0, 4, BytesOf<float>({7.0f, 8.0f, 9.0f, 10.0f}), BytesOf<float>({7.0f})},
        {"int32 x 2^-31 - 1", 1, 6, BytesOf<std::int32_t>({0, 1 << 30}), BytesOf<float>({-1.0f, -0.5f})},
        {"int32 x 2^-32", 1, 10, BytesOf<std::int32_t>({1 << 30, -(1 << 30)}), BytesOf<float>({0.25f, -0.25f})},
        {"int16 / 32767 - 1", 2, 14, BytesOf<std::int16_t>({32767, 0}), BytesOf<float>({0.0f, -1.0f, 0.0f})},
        {"int16 / 65535", 1, 18, BytesOf<std::int16_t>({13107, 0}), BytesOf<float>({0.2f, 0.0f})},
        {"uint8 / 127 - 1", 1, 22, Bytes{254, 127}, BytesOf<float>({1.0f, 0.0f})},
        {"uint8 / 255", 3, 27, Bytes{255, 51, 0}, BytesOf<float>({1.0f, 0.2f, 0.0f, 0.0f})},
        {"32-bit values copied", 2, 30, BytesOf<std::uint32_t>({0xDEADBEEF, 7}),
         BytesOf<std::uint32_t>({0xDEADBEEF, 7, 0})},
        {"float3 colour", 4, 3, BytesOf<float>({1.0f, 0.5f, 0.0f}), BytesOf<std::uint32_t>({0xFFFF8000})},
        {"float4 colour", 4, 4, BytesOf<float>({0.0f, 1.0f, 0.2f, 0.25f}), BytesOf<std::uint32_t>({0x4000FF33})},
        {"colour out of range", 4, 4, BytesOf<float>({2.0f, -1.0f, 0.0f, 1.0f}),
         BytesOf<std::uint32_t>({0xFFFF0000})},
        {"int32 colour copied", 4, 5, BytesOf<std::uint32_t>({0x12345678}), BytesOf<std::uint32_t>({0x12345678})},
        {"bytes colour copied", 4, 23, Bytes{1, 2, 3}, Bytes{1, 2, 3, 0}},
        {"16-bit colour packed", 4, 16, BytesOf<std::uint16_t>({0x1122, 0x3344, 0x5566, 0x7788}),
         BytesOf<std::uint32_t>({0x77113355})},
        {"floats truncated to bytes", 5, 3, BytesOf<float>({1.9f, 300.0f, -1.5f}), Bytes{1, 44, 0xFF, 0}},
        {"int32 low bytes", 5, 6, BytesOf<std::int32_t>({0x1234, -2}), Bytes{0x34, 0xFE, 0, 0}},
        {"bytes to UBYTE4", 5, 28, Bytes{9, 8, 7, 6}, Bytes{9, 8, 7, 6}},
        {"floats to SHORT2", 6, 4, BytesOf<float>({-3.7f, 40000.0f, 5.0f, 6.0f}),
         BytesOf<std::int16_t>({-3, static_cast<std::int16_t>(40000 - 65536)})},
        {"int32 to SHORT4", 7, 11, BytesOf<std::int32_t>({0x12345, -1, 7}), BytesOf<std::int16_t>({0x2345, -1, 7, 0})},
        {"bytes widened", 7, 22, Bytes{200, 3}, BytesOf<std::int16_t>({200, 3, 0, 0})},
        {"int16 copied", 6, 13, BytesOf<std::int16_t>({-5}), BytesOf<std::int16_t>({-5, 0})},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.m_pcName);
        std::uint32_t uiResult = 0;
        const Bytes kDest = Run(kCase.m_usDest, kCase.m_usSource, kCase.m_kSource,
                                static_cast<std::uint32_t>(kCase.m_kSource.size()), 1, uiResult);
        // The match is bit for bit, with no tolerance: 13107 / 65535 must give exactly the float
        // 0.2f, and a negative zero would fail against 0.0f.
        EXPECT_EQ(kDest, kCase.m_kExpected);
        EXPECT_EQ(uiResult, NiD3DVertexConversionTable::GetTypeSize(kCase.m_usDest));
    }
}

TEST_F(NiD3DVertexConversionTableTest, StridesAndIndexListsPickTheElements) {
    // Three elements of two floats; the destination leaves four bytes between its elements.
    const Bytes kSource = BytesOf<float>({1, 2, 3, 4, 5, 6});
    // Indices choose source elements while the destination fills in order: slot 0 takes element 2
    // from byte 16, the values 5 and 6, and slot 1 takes element 0.
    const std::uint16_t ausIndices[] = {2, 0};
    std::uint32_t uiResult = 0;
    const Bytes kIndexed = Run(1, 2, kSource, 8, 2, uiResult, ausIndices, 12);
    // The answer counts converted bytes, 2 x 8, and not the 24 bytes the strides span.
    EXPECT_EQ(uiResult, 16u);
    Bytes kExpected = BytesOf<float>({5, 6});
    kExpected.insert(kExpected.end(), 4, 0xCD);
    const Bytes kSecond = BytesOf<float>({1, 2});
    kExpected.insert(kExpected.end(), kSecond.begin(), kSecond.end());
    kExpected.insert(kExpected.end(), 4, 0xCD);
    EXPECT_EQ(kIndexed, kExpected);

    EXPECT_EQ(Run(1, 2, kSource, 8, 3, uiResult), kSource);
    EXPECT_EQ(uiResult, 24u);
}

TEST_F(NiD3DVertexConversionTableTest, WithoutSourceDataEachElementGetsItsDefault) {
    struct Case {
        std::uint16_t m_usDest;
        std::uint16_t m_usSource;
        Bytes m_kElement;
    };
    // Defaults are zero except for destination 4, where they depend on the source kind: most cases
    // give all FF, but source 22 sets just the first two bytes and source 20 gives 0xFFFFFFF0.
    const std::vector<Case> kCases = {
        {2, 3, Bytes(12, 0)},
        {0, 30, Bytes(4, 0)},
        {4, 4, Bytes(4, 0xFF)},
        {4, 31, Bytes(4, 0xFF)},
        {4, 9, Bytes(4, 0xFF)},
        {4, 22, Bytes{0xFF, 0xFF, 0, 0}},
        {4, 28, Bytes(4, 0xFF)},
        {4, 20, BytesOf<std::uint32_t>({0xFFFFFFF0})},
        {5, 1, Bytes(4, 0)},
        {7, 27, Bytes(8, 0)},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(testing::Message() << "destination " << kCase.m_usDest << " source " << kCase.m_usSource);
        std::uint32_t uiResult = 0;
        // The empty braces make Run pass a null source pointer; two elements are asked for to show
        // that the default is repeated.
        const Bytes kDest = Run(kCase.m_usDest, kCase.m_usSource, {}, 16, 2, uiResult);
        Bytes kExpected = kCase.m_kElement;
        kExpected.insert(kExpected.end(), kCase.m_kElement.begin(), kCase.m_kElement.end());
        EXPECT_EQ(kDest, kExpected);
        EXPECT_EQ(uiResult, 2 * NiD3DVertexConversionTable::GetTypeSize(kCase.m_usDest));
    }
}

TEST_F(NiD3DVertexConversionTableTest, ASourceOfNoDataWritesNothing) {
    for (std::uint16_t usDest : {0, 4, 5, 9, 17}) {
        // Starts at 1 so that the zero expected below must have come from the converter.
        std::uint32_t uiResult = 1;
        // The data pointer is valid here, so it is source kind 0 that stops the write. The stride
        // of 4 is explicit because type 17 has size 0.
        const Bytes kDest = Run(usDest, 0, BytesOf<float>({1, 2, 3, 4}), 16, 1, uiResult, nullptr, 4);
        EXPECT_EQ(uiResult, 0u) << usDest;
        EXPECT_EQ(kDest, Bytes(4, 0xCD)) << usDest;
    }
}

}  // namespace
