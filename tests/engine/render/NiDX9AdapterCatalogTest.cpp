/*
 * Scripts what a recording graphics system reports about modes, formats and sample counts, lets
 * the catalog build itself from those answers, and checks the records and the choices made from
 * them. The catalog is static and is built by the first Get, so a script must be in place before
 * that call, and a changed script needs a Shutdown first. Control then runs from Get through
 * GetAdapter and GetDevice to the display format records and the Choose calls. The refresh rate
 * test stands apart and fills its mode records by hand.
 */
#include "engine/render/NiDX9AdapterCatalog.h"

#include "platform/gfx/GfxSystem.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace gfx;
using test_support::RecordingSystem;

namespace {

// Installs a scripted graphics system and the renderer library's three display formats;
// every test starts from an unbuilt catalog.
class NiDX9AdapterCatalogTest : public ::testing::Test {
protected:
    // Shutdown comes first because the catalog and its format list are static and may still hold
    // what an earlier test left. The scripted system must be served by the factory before a test
    // calls Get.
    void SetUp() override {
        NiDX9AdapterCatalog::Shutdown();
        m_pkSystem = RecordingSystem::Create();
        m_pkSystem->ServeFromFactory();
        // The list keeps the order of these calls. Shutdown empties it, so a test that shuts the
        // catalog down adds the formats again before the next Get.
        for (const std::uint32_t format : {kFormatX8R8G8B8, kFormatR5G6B5, kFormatX1R5G5B5}) {
            NiDX9AdapterCatalog::AddDisplayFormat(format);
        }
    }
    void TearDown() override {
        // The catalog goes while the system it was built from still exists. The factory is emptied
        // next, so that it cannot hand out the system released on the last line.
        NiDX9AdapterCatalog::Shutdown();
        SetSystemFactory({});
        m_pkSystem->Release();
    }

    RecordingSystem* m_pkSystem = nullptr;
};

}  // namespace

TEST_F(NiDX9AdapterCatalogTest, ModesOfOneSizeShareOneRecordWithTheirRatesInOrder) {
    // Width, height and format together make a record. The first two entries differ only in rate
    // and merge into record 0 with rates 60 and 75, 800x600 becomes record 1, and the R5G6B5 entry
    // becomes record 2 although its size is that of record 0.
    m_pkSystem->m_kAdapters[0].m_kModes = {{1024, 768, 60, kFormatX8R8G8B8},
                                           {1024, 768, 75, kFormatX8R8G8B8},
                                           {800, 600, 60, kFormatX8R8G8B8},
                                           {1024, 768, 60, kFormatR5G6B5}};
    NiDX9AdapterCatalog* catalog = NiDX9AdapterCatalog::Get();
    ASSERT_NE(catalog, nullptr);
    ASSERT_EQ(catalog->GetAdapterCount(), 1u);
    const NiDX9AdapterDesc* adapter = catalog->GetAdapter(0);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(catalog->GetAdapter(1), nullptr);
    EXPECT_STREQ(adapter->GetDescription(), "Recording Adapter");
    ASSERT_EQ(adapter->GetModeCount(), 3u);
    const NiDX9ModeDesc* mode = adapter->GetMode(0);
    EXPECT_EQ(mode->GetWidth(), 1024u);
    EXPECT_EQ(mode->GetFormat(), kFormatX8R8G8B8);
    EXPECT_EQ(mode->GetBitDepth(), 32);
    EXPECT_EQ(mode->GetRefreshRates(), (std::vector<std::uint32_t>{60, 75}));
    EXPECT_EQ(adapter->GetMode(2)->GetBitDepth(), 16);

    // Built once: later calls answer the same catalog without asking the system again.
    const std::size_t calls = m_pkSystem->Log().size();
    EXPECT_EQ(NiDX9AdapterCatalog::Get(), catalog);
    EXPECT_EQ(m_pkSystem->Log().size(), calls);
}

TEST(NiDX9ModeDesc, ClosestRefreshRateTakesTheSmallestDifferenceAndTheFirstOnATie) {
    struct Row {
        std::vector<std::uint32_t> m_kRates;
        std::uint32_t m_uiWanted;
        std::uint32_t m_uiExpected;
    };
    // Wanting 70 from 60, 75 and 85 gives differences of 10, 5 and 15, so 75 wins; from 60 and 80
    // both are 10 and the first stays. Wanting 0 answers 0 instead of the nearest rate, and a mode
    // without rates answers 0 as well.
    const Row rows[] = {
        {{60, 75, 85}, 70, 75}, {{60, 80}, 70, 60}, {{60, 75, 85}, 0, 0},
        {{60, 75, 85}, 200, 85}, {{75}, 60, 75},     {{}, 60, 0},
    };
    for (const Row& row : rows) {
        NiDX9ModeDesc mode(800, 600, kFormatX8R8G8B8);
        for (const std::uint32_t rate : row.m_kRates) mode.AddRefreshRate(rate);
        EXPECT_EQ(mode.FindClosestRefreshRate(row.m_uiWanted), row.m_uiExpected) << row.m_uiWanted;
    }
}

TEST_F(NiDX9AdapterCatalogTest, ClosestModeReplacesTheRefreshRateAndMissesOtherSizes) {
    m_pkSystem->m_kAdapters[0].m_kModes = {{1024, 768, 60, kFormatX8R8G8B8},
                                           {1024, 768, 75, kFormatX8R8G8B8},
                                           {1024, 768, 85, kFormatX8R8G8B8}};
    const NiDX9AdapterDesc* adapter = NiDX9AdapterCatalog::Get()->GetAdapter(0);
    std::uint32_t rate = 70;
    const NiDX9ModeDesc* mode = adapter->FindClosestMode(kFormatX8R8G8B8, 1024, 768, rate);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(rate, 75u);
    // The hit above changed the variable to 75, so it is set back to show that a miss leaves the
    // caller's value alone.
    rate = 70;
    EXPECT_EQ(adapter->FindClosestMode(kFormatX8R8G8B8, 800, 600, rate), nullptr);
    EXPECT_EQ(rate, 70u);
    EXPECT_EQ(adapter->FindClosestMode(kFormatR5G6B5, 1024, 768, rate), nullptr);
}

TEST_F(NiDX9AdapterCatalogTest, DeviceDescriptionsRecordTargetAndDepthFormatsPerDisplayFormat) {
    // Only X8R8G8B8 and A8R8G8B8 targets, and D16, D24X8 and D24S8 depth, with 2 and 4 samples.
    m_pkSystem->m_kCheckDeviceFormat = [](std::uint32_t, std::uint32_t, std::uint32_t usage, std::uint32_t,
                                          std::uint32_t format) -> GfxResult {
        if (usage == kUsageDepthStencil) {
            return format == kFormatD16 || format == kFormatD24X8 || format == kFormatD24S8 ? kResultOk
                                                                                          : kResultNotAvailable;
        }
        return format == kFormatX8R8G8B8 || format == kFormatA8R8G8B8 ? kResultOk : kResultNotAvailable;
    };
    // The answer depends on the back buffer format alone, so R5G6B5 is later found not to be
    // windowed.
    m_pkSystem->m_kCheckDeviceType = [](std::uint32_t, std::uint32_t, std::uint32_t backBuffer, bool) -> GfxResult {
        return backBuffer == kFormatX8R8G8B8 ? kResultOk : kResultNotAvailable;
    };
    // Maps a sample count to its quality levels. The 3 that GetMaxQuality answers below is the
    // value for key 1, and 8 has no entry, so eight samples are refused.
    m_pkSystem->m_kMultisampleQualities = {{1, 3}, {2, 1}, {4, 1}};
    // Without capabilities the reference device still has a record, only an unusable one, so
    // GetDevice below answers a pointer that can be followed.
    m_pkSystem->m_kCaps.erase(kDeviceTypeRef);

    const NiDX9AdapterDesc* adapter = NiDX9AdapterCatalog::Get()->GetAdapter(0);
    EXPECT_FALSE(adapter->GetDevice(kDeviceTypeRef)->IsUsable());
    const NiDX9DeviceDesc* hal = adapter->GetDevice(kDeviceTypeHal);
    ASSERT_TRUE(hal->IsUsable());
    EXPECT_TRUE(hal->CanRenderWindowed());
    // X8R8G8B8 and R5G6B5 have modes; X1R5G5B5 has none.
    ASSERT_EQ(hal->GetDisplayFormatCount(), 2u);
    const NiDX9DisplayFormatInfo* desktop = hal->FindDisplayFormat(kFormatX8R8G8B8);
    ASSERT_NE(desktop, nullptr);
    EXPECT_TRUE(desktop->IsWindowed());
    EXPECT_TRUE(desktop->IsFullscreen());
    EXPECT_FALSE(hal->FindDisplayFormat(kFormatR5G6B5)->IsWindowed());
    EXPECT_NE(desktop->FindTargetFormat(kFormatA8R8G8B8), nullptr);
    EXPECT_EQ(desktop->FindTargetFormat(kFormatR5G6B5), nullptr);

    EXPECT_TRUE(desktop->SupportsMultisample(true, 4, kFormatX8R8G8B8, kFormatD24S8));
    EXPECT_FALSE(desktop->SupportsMultisample(false, 8, kFormatX8R8G8B8, kFormatD24S8));
    // Zero samples means no multisampling, and the answer then rests on whether both formats were
    // recorded: the X8R8G8B8 target was, R5G6B5 on the next line was not. D32 was refused as a
    // depth format, so even the scripted count of 2 fails with it.
    EXPECT_TRUE(desktop->SupportsMultisample(true, 0, kFormatX8R8G8B8, kFormatD24S8));
    EXPECT_FALSE(desktop->SupportsMultisample(true, 0, kFormatR5G6B5, kFormatD24S8));
    EXPECT_FALSE(desktop->SupportsMultisample(true, 2, kFormatX8R8G8B8, kFormatD32));
    EXPECT_EQ(desktop->GetMaxQuality(false, kFormatX8R8G8B8, kFormatD16), 3u);
    EXPECT_EQ(desktop->GetMaxQuality(false, kFormatR5G6B5, kFormatD16), 0u);

    // Windowed takes the first windowed record; full screen the first of exactly those bits.
    EXPECT_EQ(hal->ChooseFramebufferFormat(true, 16), 3u);
    EXPECT_EQ(hal->ChooseFramebufferFormat(false, 32), 3u);
    EXPECT_EQ(hal->ChooseFramebufferFormat(false, 16), 4u);
    EXPECT_EQ(hal->ChooseFramebufferFormat(false, 24), 0u);

    // Stencil 8 asks for D24S8; stencil 0 with 32 depth bits takes D24X8 over D24S8 and D16.
    EXPECT_EQ(hal->ChooseDepthStencilFormat(kFormatX8R8G8B8, kFormatX8R8G8B8, 32, 8), kFormatD24S8);
    EXPECT_EQ(hal->ChooseDepthStencilFormat(kFormatX8R8G8B8, kFormatX8R8G8B8, 32, 0), kFormatD24X8);
    EXPECT_EQ(hal->ChooseDepthStencilFormat(kFormatX8R8G8B8, kFormatX8R8G8B8, 16, 0), kFormatD16);
    EXPECT_EQ(hal->ChooseDepthStencilFormat(kFormatX1R5G5B5, kFormatX8R8G8B8, 32, 8), 0u);
    EXPECT_EQ(hal->ChooseDepthStencilFormat(kFormatX8R8G8B8, kFormatR5G6B5, 32, 8), 0u);
}

TEST_F(NiDX9AdapterCatalogTest, DisplayFormatsAreListedOnceAndShutdownEmptiesThem) {
    NiDX9AdapterCatalog::AddDisplayFormat(kFormatX8R8G8B8);
    EXPECT_EQ(NiDX9AdapterCatalog::GetDisplayFormats(),
              (std::vector<std::uint32_t>{kFormatX8R8G8B8, kFormatR5G6B5, kFormatX1R5G5B5}));
    // The format list goes along with the catalog, which is why a rebuild has to start with
    // AddDisplayFormat.
    NiDX9AdapterCatalog::Shutdown();
    EXPECT_TRUE(NiDX9AdapterCatalog::GetDisplayFormats().empty());
}

TEST_F(NiDX9AdapterCatalogTest, NoGraphicsSystemGivesNoCatalog) {
    SetSystemFactory([]() -> GfxSystem* { return nullptr; });
    EXPECT_EQ(NiDX9AdapterCatalog::Get(), nullptr);
}

// The rows fit a search that starts from zero bits and walks the depth slots in table order,
// taking a slot when neither its depth nor its stencil difference is larger than the best so far.
// With D24S8 alone and a wish for 16 and 0, the depth difference falls from 16 to 8 but the
// stencil difference grows from 0 to 8, so nothing is taken.
TEST_F(NiDX9AdapterCatalogTest, DepthChoiceTakesTheClosestFullScreenSlotAndTheLaterOneOnATie) {
    // Only X8R8G8B8 renders windowed; R5G6B5 is full screen only.
    m_pkSystem->m_kCheckDeviceType = [](std::uint32_t, std::uint32_t, std::uint32_t backBuffer, bool) -> GfxResult {
        return backBuffer == kFormatX8R8G8B8 ? kResultOk : kResultNotAvailable;
    };
    const std::set<std::uint32_t> all = {kFormatD16Lockable, kFormatD32,          kFormatD15S1,
                                         kFormatD24S8,       kFormatD24X8,        kFormatD24X4S4,
                                         kFormatD32FLockable, kFormatD24FS8,      kFormatD16};
    struct Row {
        const char* m_pcName;
        std::set<std::uint32_t> m_kDepth;
        std::uint32_t m_uiDisplay, m_uiDepthBits, m_uiStencilBits, m_uiExpected;
    };
    // For a wish of 8 bits D32 is 24 off against 8 for no format and loses; for 16 both are 16 off
    // and D32, coming later, wins. Stencil 1 with 32 bits becomes a wish for 24 and 1: D24X8 is
    // off by 0 and 1, while D15S1 has the right stencil but is 9 off in depth.
    const Row rows[] = {
        {"16 bits: D16 ties with D16_LOCKABLE and comes later", all, kFormatX8R8G8B8, 16, 0, kFormatD16},
        {"32 bits", all, kFormatX8R8G8B8, 32, 0, kFormatD32},
        {"24 bits", all, kFormatX8R8G8B8, 24, 0, kFormatD24X8},
        {"stencil 1 up to 16 bits asks for 15", all, kFormatX8R8G8B8, 16, 1, kFormatD15S1},
        {"stencil 1 above 16 bits asks for 24", all, kFormatX8R8G8B8, 32, 1, kFormatD24X8},
        {"any other stencil asks for 24 and 8", all, kFormatX8R8G8B8, 16, 4, kFormatD24S8},
        {"stencil 8", all, kFormatX8R8G8B8, 32, 8, kFormatD24S8},
        {"stencil bits never beat none", {kFormatD24S8}, kFormatX8R8G8B8, 16, 0, 0},
        {"depth further off than none", {kFormatD32}, kFormatX8R8G8B8, 8, 0, 0},
        {"depth as far off as none", {kFormatD32}, kFormatX8R8G8B8, 16, 0, kFormatD32},
        {"float formats count as no bits", {kFormatD32FLockable, kFormatD24FS8}, kFormatX8R8G8B8, 16, 0, kFormatD24FS8},
        {"full-screen slots of a display format that is not windowed", all, kFormatR5G6B5, 32, 0, kFormatD32},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.m_pcName);
        // A catalog that is already built would go on answering with the previous row's depth
        // formats, so it is dropped for each row.
        NiDX9AdapterCatalog::Shutdown();
        for (const std::uint32_t format : {kFormatX8R8G8B8, kFormatR5G6B5, kFormatX1R5G5B5}) {
            NiDX9AdapterCatalog::AddDisplayFormat(format);
        }
        // The callback refers to the current row, so the catalog has to be built within the same
        // pass of the loop.
        m_pkSystem->m_kCheckDeviceFormat = [&row](std::uint32_t, std::uint32_t, std::uint32_t usage, std::uint32_t,
                                                  std::uint32_t format) -> GfxResult {
            if (usage == kUsageDepthStencil) return row.m_kDepth.count(format) ? kResultOk : kResultNotAvailable;
            return format == kFormatX8R8G8B8 || format == kFormatR5G6B5 ? kResultOk : kResultNotAvailable;
        };
        const NiDX9DeviceDesc* hal = NiDX9AdapterCatalog::Get()->GetAdapter(0)->GetDevice(kDeviceTypeHal);
        EXPECT_EQ(hal->ChooseDepthStencilFormat(row.m_uiDisplay, row.m_uiDisplay, row.m_uiDepthBits,
                                                row.m_uiStencilBits),
                  row.m_uiExpected);
    }
}

TEST_F(NiDX9AdapterCatalogTest, MultisampleCountsAreAskedOfEachDepthFormatWindowedAndFullScreen) {
    m_pkSystem->m_kCheckDeviceFormat = [](std::uint32_t, std::uint32_t, std::uint32_t usage, std::uint32_t,
                                          std::uint32_t format) -> GfxResult {
        if (usage == kUsageDepthStencil) return format == kFormatD24S8 ? kResultOk : kResultNotAvailable;
        return format == kFormatX8R8G8B8 ? kResultOk : kResultNotAvailable;
    };
    m_pkSystem->m_kMultisampleQualities = {{1, 2}, {16, 1}};
    // A single mode leaves one display format, and the script accepts one target and one depth
    // format, so a multisample question found twice in the log would be a repeated one.
    m_pkSystem->m_kAdapters[0].m_kModes = {{1024, 768, 60, kFormatX8R8G8B8}};
    const NiDX9AdapterDesc* adapter = NiDX9AdapterCatalog::Get()->GetAdapter(0);
    EXPECT_EQ(adapter->GetMode(1), nullptr);
    const NiDX9DisplayFormatInfo* info = adapter->GetDevice(kDeviceTypeHal)->FindDisplayFormat(kFormatX8R8G8B8);
    ASSERT_NE(info, nullptr);
    for (const bool windowed : {true, false}) {
        EXPECT_TRUE(info->SupportsMultisample(windowed, 16, kFormatX8R8G8B8, kFormatD24S8));
        EXPECT_TRUE(info->SupportsMultisample(windowed, 1, kFormatX8R8G8B8, kFormatD24S8));
        EXPECT_FALSE(info->SupportsMultisample(windowed, 2, kFormatX8R8G8B8, kFormatD24S8));
        EXPECT_EQ(info->GetMaxQuality(windowed, kFormatX8R8G8B8, kFormatD24S8), 2u);
        // A code outside the depth table has no slot.
        EXPECT_FALSE(info->SupportsMultisample(windowed, 0, kFormatX8R8G8B8, kFormatX8R8G8B8));
    }
    // Every count from 1 to 16 is asked of the depth format itself, windowed and full screen.
    for (const int windowed : {1, 0}) {
        for (std::uint32_t samples = 1; samples <= 16; ++samples) {
            // The logged arguments are adapter 0, device type 1 (the HAL), the format, the
            // windowed flag and the count. Two kinds of use times 16 counts make 32 different
            // lines.
            const std::string line = "CheckDeviceMultiSampleType(0, 1, " + std::to_string(kFormatD24S8) + ", " +
                                     std::to_string(windowed) + ", " + std::to_string(samples) + ")";
            EXPECT_EQ(m_pkSystem->LogLines(line).size(), 1u) << line;
        }
    }
}

TEST_F(NiDX9AdapterCatalogTest, WindowedUseIsAskedOnTheDesktopFormatForAWindow) {
    // A window on the X8R8G8B8 desktop can only take an R5G6B5 back buffer.
    m_pkSystem->m_kCheckDeviceType = [](std::uint32_t, std::uint32_t display, std::uint32_t backBuffer,
                                        bool windowed) -> GfxResult {
        // Display and back buffer formats differ here, so asking with one format for both would
        // find nothing windowed.
        return windowed && display == kFormatX8R8G8B8 && backBuffer == kFormatR5G6B5 ? kResultOk
                                                                                     : kResultNotAvailable;
    };
    const NiDX9DeviceDesc* hal = NiDX9AdapterCatalog::Get()->GetAdapter(0)->GetDevice(kDeviceTypeHal);
    ASSERT_EQ(hal->GetDisplayFormatCount(), 2u);
    EXPECT_FALSE(hal->FindDisplayFormat(kFormatX8R8G8B8)->IsWindowed());
    EXPECT_TRUE(hal->FindDisplayFormat(kFormatR5G6B5)->IsWindowed());
    // The script refuses the full-screen question as well, so this flag does not come from the
    // device type check.
    EXPECT_TRUE(hal->FindDisplayFormat(kFormatX8R8G8B8)->IsFullscreen());
    // The desktop's own format does not render windowed, whatever another format does.
    EXPECT_FALSE(hal->CanRenderWindowed());
    // A window takes the first windowed record whatever the bits asked.
    EXPECT_EQ(hal->ChooseFramebufferFormat(true, 32), 4u);
    EXPECT_EQ(hal->ChooseFramebufferFormat(false, 32), 3u);
    // Every framebuffer format is asked for, the first and the last included.
    EXPECT_NE(hal->FindDisplayFormat(kFormatX8R8G8B8)->FindTargetFormat(kFormatR8G8B8), nullptr);
    // A32B32G32R32F is framebuffer code 17, the last one; R8G8B8 above is code 1.
    EXPECT_NE(hal->FindDisplayFormat(kFormatX8R8G8B8)->FindTargetFormat(kFormatA32B32G32R32F), nullptr);
}
