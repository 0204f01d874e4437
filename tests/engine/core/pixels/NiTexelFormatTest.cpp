/*
 * Checks the pixel format record: the table of standard formats, equality, the masks and shifts
 * derived from the channel list, and the two ways back from masks to a record. Expected channels
 * are written with small helper functions and compared slot by slot in ExpectChannels, which the
 * table test and the FromMasks test share. A channel's place in the list is its place in the
 * pixel, lowest bits first, and the mask tests follow from that.
 */
#include "engine/core/pixels/NiTexelFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using F = NiTexelFormat;

// ucFlag defaults to 1, so rows that leave it out, including the empty slots in ExpectChannels,
// require a set flag; U8V8L8X8 is the one standard format with channels that spell out 0.
struct ChannelRow {
    std::int32_t iComponent;
    std::int32_t iRepresentation;
    std::uint8_t ucBits;
    std::uint8_t ucFlag = 1;
};

struct StandardRow {
    const char* pcName;
    const F* pkFormat;
    std::int32_t iCode;
    std::uint8_t ucBits;
    std::vector<ChannelRow> kChannels;
};

constexpr ChannelRow N(std::int32_t iComponent, std::uint8_t ucBits) { return {iComponent, F::REP_NORM_INT, ucBits}; }
constexpr ChannelRow X(std::uint8_t ucBits) { return {F::COMP_FILLER, F::REP_UNKNOWN, ucBits}; }
constexpr ChannelRow Index(std::uint8_t ucBits) { return {F::COMP_INDEX, F::REP_INDEX, ucBits}; }
constexpr ChannelRow Half(std::int32_t iComponent) { return {iComponent, F::REP_HALF, 16}; }
constexpr ChannelRow Float(std::int32_t iComponent) { return {iComponent, F::REP_FLOAT, 32}; }
// Compressed formats have no bits per channel, and their rows below give 0 bits per pixel as well.
constexpr ChannelRow kBlock = {F::COMP_COMPRESSED, F::REP_COMPRESSED, 0};
constexpr int R = F::COMP_RED, G = F::COMP_GREEN, B = F::COMP_BLUE, A = F::COMP_ALPHA;

const std::vector<StandardRow>& StandardTable() {
    // The order of the rows is part of the check, as the test compares row i with entry i of
    // GetStandardFormats. A new standard format needs its row at the same place.
    static const std::vector<StandardRow> s_kRows = {
        {"Pal4", &F::Pal4, 2, 4, {Index(4)}},
        {"Pal4Alpha", &F::Pal4Alpha, 3, 4, {Index(4)}},
        {"Pal8", &F::Pal8, 2, 8, {Index(8)}},
        {"Pal8Alpha", &F::Pal8Alpha, 3, 8, {Index(8)}},
        {"R8G8B8A8", &F::R8G8B8A8, 1, 32, {N(R, 8), N(G, 8), N(B, 8), N(A, 8)}},
        {"R8G8B8", &F::R8G8B8, 0, 24, {N(R, 8), N(G, 8), N(B, 8)}},
        {"R5G5B5A1", &F::R5G5B5A1, 1, 16, {N(R, 5), N(G, 5), N(B, 5), N(A, 1)}},
        {"B5G5R5A1", &F::B5G5R5A1, 1, 16, {N(B, 5), N(G, 5), N(R, 5), N(A, 1)}},
        {"U8V8", &F::U8V8, 8, 16, {N(F::COMP_BUMP_U, 8), N(F::COMP_BUMP_V, 8)}},
        {"U8V8L8X8",
         &F::U8V8L8X8,
         9,
         32,
         {N(F::COMP_BUMP_U, 8), N(F::COMP_BUMP_V, 8), {F::COMP_LUMINANCE, F::REP_NORM_INT, 8, 0},
          {F::COMP_FILLER, F::REP_UNKNOWN, 8, 0}}},
        {"Dxt1", &F::Dxt1, 4, 0, {kBlock}},
        {"Dxt3", &F::Dxt3, 5, 0, {kBlock}},
        {"Dxt5", &F::Dxt5, 6, 0, {kBlock}},
        {"R32G32B32A32Float", &F::R32G32B32A32Float, 1, 128, {Float(R), Float(G), Float(B), Float(A)}},
        {"R16G16B16A16Half", &F::R16G16B16A16Half, 1, 64, {Half(R), Half(G), Half(B), Half(A)}},
        {"R32Float", &F::R32Float, 11, 32, {Float(R)}},
        {"R16G16Half", &F::R16G16Half, 12, 32, {Half(R), Half(G)}},
        {"R32G32Float", &F::R32G32Float, 12, 64, {Float(R), Float(G)}},
        {"R16Half", &F::R16Half, 11, 16, {Half(R)}},
        {"Mono8", &F::Mono8, 11, 8, {N(F::COMP_MONO, 8)}},
        {"A8", &F::A8, 11, 8, {N(A, 8)}},
        {"B2G3R3X2", &F::B2G3R3X2, 0, 10, {N(B, 2), N(G, 3), N(R, 3), X(2)}},
        {"B2G3R3A8", &F::B2G3R3A8, 1, 16, {N(B, 2), N(G, 3), N(R, 3), N(A, 8)}},
        {"R5G5B5X1", &F::R5G5B5X1, 0, 16, {N(R, 5), N(G, 5), N(B, 5), X(1)}},
        {"B5G5R5X1", &F::B5G5R5X1, 0, 16, {N(B, 5), N(G, 5), N(R, 5), X(1)}},
        {"B5G6R5", &F::B5G6R5, 0, 16, {N(B, 5), N(G, 6), N(R, 5)}},
        {"B4G4R4A4", &F::B4G4R4A4, 1, 16, {N(B, 4), N(G, 4), N(R, 4), N(A, 4)}},
        {"B4G4R4X4", &F::B4G4R4X4, 0, 16, {N(B, 4), N(G, 4), N(R, 4), {F::COMP_FILLER, F::REP_NORM_INT, 4}}},
        {"B8G8R8", &F::B8G8R8, 0, 24, {N(B, 8), N(G, 8), N(R, 8)}},
        {"B8G8R8A8", &F::B8G8R8A8, 1, 32, {N(B, 8), N(G, 8), N(R, 8), N(A, 8)}},
        {"B8G8R8X8", &F::B8G8R8X8, 0, 32, {N(B, 8), N(G, 8), N(R, 8), X(8)}},
    };
    return s_kRows;
}

void ExpectChannels(const F& kFormat, const std::vector<ChannelRow>& kChannels, const std::string& kName) {
    for (unsigned int i = 0; i < F::CHANNEL_COUNT; ++i) {
        // Slots past the given rows have to be empty rather than ignored, so a format with a stray
        // extra channel fails.
        const ChannelRow kExpected = i < kChannels.size() ? kChannels[i] : ChannelRow{F::COMP_EMPTY, F::REP_UNKNOWN, 0};
        const F::Channel& kChannel = kFormat.m_akChannels[i];
        EXPECT_EQ(kChannel.m_iComponent, kExpected.iComponent) << kName << " channel " << i;
        EXPECT_EQ(kChannel.m_iRepresentation, kExpected.iRepresentation) << kName << " channel " << i;
        EXPECT_EQ(kChannel.m_ucBits, kExpected.ucBits) << kName << " channel " << i;
        EXPECT_EQ(kChannel.m_ucFlag, kExpected.ucFlag) << kName << " channel " << i;
    }
}

TEST(NiTexelFormatTest, StandardFormatsHaveTheirCodesBitsAndChannels) {
    unsigned int uiCount = 0;
    const F* const* ppkFormats = F::GetStandardFormats(uiCount);
    // Stopping on a different count keeps StandardTable()[i] below within its bounds.
    ASSERT_EQ(uiCount, StandardTable().size());
    for (unsigned int i = 0; i < uiCount; ++i) {
        const StandardRow& kRow = StandardTable()[i];
        const F& kFormat = *kRow.pkFormat;
        EXPECT_EQ(ppkFormats[i], kRow.pkFormat) << kRow.pcName;
        EXPECT_EQ(kFormat.m_iFormat, kRow.iCode) << kRow.pcName;
        EXPECT_EQ(kFormat.m_ucBitsPerPixel, kRow.ucBits) << kRow.pcName;
        EXPECT_EQ(kFormat.m_ucFlags, 1) << kRow.pcName;
        EXPECT_EQ(kFormat.m_iExtra, 0) << kRow.pcName;
        EXPECT_EQ(kFormat.m_iRendererFormat, -1) << kRow.pcName;
        EXPECT_EQ(kFormat.m_iRendererExtra, 0) << kRow.pcName;
        ExpectChannels(kFormat, kRow.kChannels, kRow.pcName);
    }
}

TEST(NiTexelFormatTest, DefaultRecordIsPal8AndNoTwoStandardFormatsAreEqual) {
    EXPECT_TRUE(F().Equals(F::Pal8));
    unsigned int uiCount = 0;
    const F* const* ppkFormats = F::GetStandardFormats(uiCount);
    for (unsigned int i = 0; i < uiCount; ++i) {
        for (unsigned int j = 0; j < uiCount; ++j) {
            // Both orders of each pair are tried, so equality is shown to be symmetric. Pal8 and
            // Pal8Alpha are a close pair: same bits and channels, with only the code, 2 or 3, to
            // separate them.
            EXPECT_EQ(ppkFormats[i]->Equals(*ppkFormats[j]), i == j) << i << " " << j;
            EXPECT_NE(ppkFormats[i]->Equals(*ppkFormats[j]), ppkFormats[i]->Differs(*ppkFormats[j]));
        }
    }
}

TEST(NiTexelFormatTest, RendererFormatMatchesAnythingWhenEitherSideHasNone) {
    F kNative = F::B8G8R8A8;
    kNative.m_iRendererFormat = 21;
    kNative.m_iRendererExtra = 7;
    // A renderer format of -1 on one side matches 21 on the other. Equality is therefore not
    // transitive: with 21 against 22, kNative and kOther below differ from each other although
    // each matches plain B8G8R8A8.
    EXPECT_TRUE(kNative.Equals(F::B8G8R8A8));
    EXPECT_TRUE(F::B8G8R8A8.Equals(kNative));
    F kOther = F::B8G8R8A8;
    kOther.m_iRendererFormat = 22;
    EXPECT_TRUE(kNative.Differs(kOther));
    kOther.m_iRendererFormat = 21;
    // kNative still has 7 as its renderer extra against 0 in kOther, so a difference in that field
    // is ignored; one in m_iExtra, changed next, is not.
    EXPECT_TRUE(kNative.Equals(kOther));
    kOther.m_iExtra = 1;
    EXPECT_TRUE(kNative.Differs(kOther));
}

TEST(NiTexelFormatTest, MasksShiftsAndBitsFollowTheChannelOrder) {
    struct Row {
        const F* pkFormat;
        std::int32_t iComponent;
        std::uint32_t uiMask;
        std::uint8_t ucShift;
        std::uint8_t ucBits;
    };
    // A shift is the sum of the bits of the channels before it: red in B5G6R5 comes after 5 + 6 =
    // 11 bits, and its mask is 0x1F << 11 = 0xF800. A channel the format lacks gives 0 for all
    // three. R32Float covers the full 32 bits, where building the mask by shifting a 32-bit 1 up
    // by 32 would be undefined.
    const Row kRows[] = {
        {&F::B5G6R5, F::COMP_RED, 0xF800, 11, 5},      {&F::B5G6R5, F::COMP_GREEN, 0x07E0, 5, 6},
        {&F::B5G6R5, F::COMP_BLUE, 0x001F, 0, 5},      {&F::B5G6R5, F::COMP_ALPHA, 0, 0, 0},
        {&F::B8G8R8A8, F::COMP_RED, 0xFF0000, 16, 8},  {&F::B8G8R8A8, F::COMP_ALPHA, 0xFF000000, 24, 8},
        {&F::R8G8B8A8, F::COMP_RED, 0xFF, 0, 8},       {&F::R5G5B5A1, F::COMP_ALPHA, 0x8000, 15, 1},
        {&F::B4G4R4A4, F::COMP_GREEN, 0x00F0, 4, 4},   {&F::R32Float, F::COMP_RED, 0xFFFFFFFF, 0, 32},
    };
    for (const Row& kRow : kRows) {
        EXPECT_EQ(kRow.pkFormat->GetChannelMask(kRow.iComponent), kRow.uiMask);
        EXPECT_EQ(kRow.pkFormat->GetChannelShift(kRow.iComponent), kRow.ucShift);
        EXPECT_EQ(kRow.pkFormat->GetChannelBits(kRow.iComponent), kRow.ucBits);
    }
}

TEST(NiTexelFormatTest, BigEndianRecordsSwapTheirMasksAndCountShiftsFromTheTop) {
    F kBig = F::B5G6R5;
    // 0 in m_ucFlags selects the big-endian reading; the standard records have 1.
    kBig.m_ucFlags = 0;
    // Red 0xF800 byte-swapped within 32 bits is 0x00F80000; shifted down by 16 it is 0x00F8.
    EXPECT_EQ(kBig.GetChannelMask(F::COMP_RED), 0x00F8u);
    EXPECT_EQ(kBig.GetChannelMask(F::COMP_BLUE), 0x1F00u);
    // Counted from the top of 16 bits, blue leaves 16 - 5 = 11 below it, and red, the last
    // channel, leaves 16 - 11 - 5 = 0.
    EXPECT_EQ(kBig.GetChannelShift(F::COMP_BLUE), 11);
    EXPECT_EQ(kBig.GetChannelShift(F::COMP_RED), 0);
}

TEST(NiTexelFormatTest, FromMasksOrdersColoursByMaskAndPutsAlphaLast) {
    // Masks come in as red, green, blue, alpha, and the colours are sorted by value: 0x001F is the
    // smallest, so blue becomes the first channel.
    const F k565 = F::FromMasks(16, 0xF800, 0x07E0, 0x001F, 0);
    EXPECT_TRUE(k565.Equals(F::B5G6R5));
    const F kRgba = F::FromMasks(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
    EXPECT_TRUE(kRgba.Equals(F::R8G8B8A8));
    const F kBgra = F::FromMasks(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    EXPECT_TRUE(kBgra.Equals(F::B8G8R8A8));
    // No alpha mask: an RGB record with an empty fourth channel, even at 32 bits.
    const F kBgrx = F::FromMasks(32, 0xFF0000, 0xFF00, 0xFF, 0);
    EXPECT_EQ(kBgrx.m_iFormat, F::FORMAT_RGB);
    EXPECT_EQ(kBgrx.m_ucBitsPerPixel, 32);
    // The 8 unused bits get no filler channel, which is what sets this record apart from B8G8R8X8.
    ExpectChannels(kBgrx, {N(B, 8), N(G, 8), N(R, 8)}, "32-bit without alpha");
}

TEST(NiTexelFormatTest, OldMaskFormsDecodeToStandardFormatsOrUnknown) {
    struct Row {
        std::int32_t iCode;
        std::uint8_t ucBits;
        std::uint32_t auiMasks[4];
        const F* pkExpected;
    };
    // For codes 0 and 1 the masks choose the channel order, but the row with masks 1, 2, 3, 4
    // shows code 1 at 32 bits falling back to R8G8B8A8 when they fit nothing known. A compressed
    // code can decide alone: 5 gives Dxt3 even with 99 bits.
    const Row kRows[] = {
        {0, 16, {0xF800, 0x07E0, 0x001F, 0}, &F::B5G6R5},
        {0, 24, {0x0000FF, 0x00FF00, 0xFF0000, 0}, &F::R8G8B8},
        {0, 24, {0xFF0000, 0x00FF00, 0x0000FF, 0}, &F::B8G8R8},
        {1, 16, {0x001F, 0x03E0, 0x7C00, 0x8000}, &F::R5G5B5A1},
        {1, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}, &F::B5G5R5A1},
        {1, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, &F::B4G4R4A4},
        {1, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, &F::B8G8R8A8},
        {1, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}, &F::R8G8B8A8},
        {1, 32, {1, 2, 3, 4}, &F::R8G8B8A8},
        {2, 8, {}, &F::Pal8},
        {3, 8, {}, &F::Pal8Alpha},
        {4, 0, {}, &F::Dxt1},
        {5, 99, {}, &F::Dxt3},
        {6, 0, {}, &F::Dxt5},
        {8, 16, {}, &F::U8V8},
        {9, 32, {}, &F::U8V8L8X8},
    };
    for (const Row& kRow : kRows) {
        const F kDecoded = F::FromOldMasks(kRow.iCode, kRow.ucBits, kRow.auiMasks[0], kRow.auiMasks[1],
                                           kRow.auiMasks[2], kRow.auiMasks[3]);
        // The cast prints ucBits as a number; a std::uint8_t would go out as a character.
        EXPECT_TRUE(kDecoded.Equals(*kRow.pkExpected)) << "code " << kRow.iCode << " bits " << int(kRow.ucBits);
    }
    // The 32-bit row without alpha comes out unknown here, although FromMasks above turns the same
    // masks into an RGB record. pkExpected is null because the loop below does not read it.
    const Row kUnknown[] = {
        {0, 16, {0x7C00, 0x03E0, 0x001F, 0}, nullptr},
        {0, 32, {0xFF0000, 0xFF00, 0xFF, 0}, nullptr},
        {2, 4, {}, nullptr},
        {7, 16, {}, nullptr},
        {3, 16, {}, nullptr},
    };
    for (const Row& kRow : kUnknown) {
        const F kDecoded = F::FromOldMasks(kRow.iCode, kRow.ucBits, kRow.auiMasks[0], kRow.auiMasks[1],
                                           kRow.auiMasks[2], kRow.auiMasks[3]);
        EXPECT_EQ(kDecoded.m_iFormat, F::FORMAT_UNKNOWN) << "code " << kRow.iCode;
        // The bit count is kept even when the format is unknown, so the size of a pixel is not
        // lost.
        EXPECT_EQ(kDecoded.m_ucBitsPerPixel, kRow.ucBits);
        EXPECT_EQ(kDecoded.m_ucFlags, 1);
        EXPECT_EQ(kDecoded.m_iExtra, 0);
        EXPECT_EQ(kDecoded.m_iRendererFormat, -1);
    }
}

}  // namespace
