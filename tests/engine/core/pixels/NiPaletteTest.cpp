/*
 * Checks a palette's membership of a global linked list, the data it holds for the renderer, its
 * assignment and its stream form. The palette owns its renderer data, so the tests count
 * destructor calls or compare pointers to see when that data goes. No test passes a renderer to a
 * palette: the palette finds the current one by itself, which makes the order in which renderer
 * and palettes are built matter.
 */
#include "engine/core/pixels/NiPalette.h"

#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/NifBytes.h"
#include "tests/support/engine/RecordingRenderer.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using test_support::NifBytes;

// Compares addresses only and never reads through pkPalette, so it can be asked about a palette
// that has already been destroyed.
bool InList(const NiPalette* pkPalette) {
    for (NiPalette* pkEntry = NiPalette::GetListHead(); pkEntry; pkEntry = pkEntry->GetListNext()) {
        if (pkEntry == pkPalette) return true;
    }
    return false;
}

// The counter is held by reference and written in the destructor, so it must still be alive when
// the palette drops this object.
class CountingRendererData : public NiPalette::RendererData {
public:
    explicit CountingRendererData(int& riDeleted) : m_riDeleted(riDeleted) {}
    ~CountingRendererData() override { ++m_riDeleted; }

private:
    int& m_riDeleted;
};

TEST(NiPaletteTest, PalettesJoinTheGlobalListInOrderAndLeaveItWhenDestroyed) {
    NiPointer<NiPalette> spFirst = new NiPalette();
    NiPointer<NiPalette> spSecond = new NiPalette(*spFirst);
    EXPECT_TRUE(InList(spFirst));
    EXPECT_TRUE(InList(spSecond));
    EXPECT_EQ(spFirst->GetListNext(), spSecond.Get());
    NiPalette* pkFirst = spFirst;
    spFirst.Release();
    EXPECT_FALSE(InList(pkFirst));
    EXPECT_TRUE(InList(spSecond));
}

// Counts the palettes it is asked to build and gives each a copy.
class PaletteRenderer : public test_support::RecordingRenderer {
public:
    void BuildPaletteData(NiPalette* pkPalette) override {
        m_kBuilt.push_back(pkPalette);
        pkPalette->SetRendererData(new NiPalette::RendererData());
    }
    std::vector<NiPalette*> m_kBuilt;
};

TEST(NiPaletteTest, FilledAndCopiedPalettesAskTheRendererForItsCopy) {
    NiPointer<NiPalette> spEmpty = new NiPalette();
    // spEmpty above is built before this renderer exists and spStill below is default-built;
    // neither may show up in m_kBuilt.
    NiPointer<PaletteRenderer> spRenderer = new PaletteRenderer();
    NiPointer<NiPalette> spStill = new NiPalette();
    NiPointer<NiPalette> spFilled = new NiPalette(false, 16, nullptr);
    NiPointer<NiPalette> spCopy = new NiPalette(*spFilled);
    EXPECT_EQ(spRenderer->m_kBuilt, (std::vector<NiPalette*>{spFilled, spCopy}));
    EXPECT_NE(spCopy->GetRendererData(), nullptr);
    EXPECT_EQ(spStill->GetRendererData(), nullptr);
    spRenderer.Release();
    NiPointer<NiPalette> spWithout = new NiPalette(false, 16, nullptr);
    EXPECT_EQ(spWithout->GetRendererData(), nullptr);
}

TEST(NiPaletteTest, AssignmentCopiesEntriesDropsTheRendererCopyAndResetsTheRevision) {
    const NiPalette::PaletteEntry akEntries[16] = {{1, 2, 3, 4}};
    NiPointer<NiPalette> spSource = new NiPalette(true, 16, akEntries);
    NiPointer<NiPalette> spTarget = new NiPalette(false, 256, nullptr);
    int iDeleted = 0;
    spTarget->SetRendererData(new CountingRendererData(iDeleted));
    spTarget->MarkAsChanged();
    *spTarget = *spSource;
    EXPECT_EQ(iDeleted, 1);
    EXPECT_EQ(spTarget->GetRendererData(), nullptr);
    EXPECT_EQ(spTarget->GetRevisionID(), 1u);
    EXPECT_EQ(spTarget->GetNumEntries(), 16u);
    EXPECT_TRUE(spTarget->GetHasAlpha());
    EXPECT_TRUE(spTarget->EqualsObject(spSource));
    // The last of the 16 entries is zero in the source, as akEntries sets only the first; changing
    // it shows that the comparison reaches the end.
    spTarget->GetEntries()[15].m_ucAlpha = 9;
    EXPECT_FALSE(spTarget->EqualsObject(spSource));
}

TEST(NiPaletteTest, GivingThePaletteItsOwnRendererCopyAgainKeepsIt) {
    NiPointer<NiPalette> spPalette = new NiPalette(false, 16, nullptr);
    int iDeleted = 0;
    auto* pkData = new CountingRendererData(iDeleted);
    spPalette->SetRendererData(pkData);
    // Deleting the old data before storing the new would leave the palette with a dangling pointer
    // here, as both are the same object.
    spPalette->SetRendererData(spPalette->GetRendererData());
    EXPECT_EQ(iDeleted, 0);
    EXPECT_EQ(spPalette->GetRendererData(), pkData);
    // Dropping the last reference here, while iDeleted is still in scope, lets the destructor's
    // count be read.
    spPalette = nullptr;
    EXPECT_EQ(iDeleted, 1);
}

TEST(NiPaletteTest, StreamsEntriesAsRawBytesAndReallocatesForANewCount) {
    NiObjectStream::CreateRegistry();
    NiObjectStream::RegisterCreator("NiPalette", &NiPalette::CreateObject);
    NifBytes kBytes;
    kBytes.Text("Tessivar File Format, Version 20.0.0.4\n").U32(0x14000004).U8(1).U32(0).U32(1);
    kBytes.U16(1).Name("NiPalette").U16(0).U32(0);
    // Alpha flag, a 32-bit count of 3, then four bytes per entry: entry 2 is the last four, 12 22
    // 32 42.
    kBytes.U8(1).U32(3).U8(10).U8(20).U8(30).U8(40).U8(11).U8(21).U8(31).U8(41).U8(12).U8(22).U8(32).U8(42);
    kBytes.U32(1).U32(0);

    NiObjectStream kStream;
    ASSERT_TRUE(kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size())) << kStream.GetErrorText();
    auto* pkPalette = NiDynamicCast<NiPalette>(kStream.GetTopLevelObjectAt(0));
    ASSERT_NE(pkPalette, nullptr);
    EXPECT_TRUE(pkPalette->GetHasAlpha());
    ASSERT_EQ(pkPalette->GetNumEntries(), 3u);
    EXPECT_EQ(pkPalette->GetEntries()[2], (NiPalette::PaletteEntry{12, 22, 32, 42}));

    EXPECT_EQ(test_support::SaveToBytes(pkPalette), kBytes.Bytes());

    // A count the file cannot hold is damage, not an allocation.
    NifBytes kHuge;
    kHuge.Text("Tessivar File Format, Version 20.0.0.4\n").U32(0x14000004).U8(1).U32(0).U32(1);
    // 0x40000000 entries of 4 bytes are 2^32 bytes, which wraps to 0 in 32 bits, so a size check
    // done at that width would let it through.
    kHuge.U16(1).Name("NiPalette").U16(0).U32(0).U8(0).U32(0x40000000).U32(1).U32(0);
    NiObjectStream kDamaged;
    EXPECT_FALSE(kDamaged.LoadFromBuffer(kHuge.Data(), kHuge.Size()));
    NiObjectStream::DestroyRegistry();
}

}  // namespace
