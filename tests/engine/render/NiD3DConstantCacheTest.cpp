/*
 * Checks that the shader constant cache sizes its six constant files from the device caps, keeps
 * writes back until Commit, and then sends one range for each file written to. Every test starts
 * with Make, which builds a cache over the recording device and empties the log, so that a later
 * TakeLog holds just the calls caused by the test itself. The expectations compare those calls as
 * text, in order, or read constants back from the device.
 */
#include "engine/render/NiD3DConstantCache.h"

#include "engine/core/object/NiPointer.h"
#include "platform/gfx/GfxCaps.h"
#include "platform/gfx/GfxCodes.h"
#include "tests/support/gfx/RecordingDevice.h"
#include "tests/support/gfx/RecordingDeviceTest.h"
#include "tests/support/gfx/RecordingSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gfx;
using test_support::RecordingDevice;
using test_support::RecordingSystem;

namespace {

using Log = std::vector<std::string>;

class NiD3DConstantCacheTest : public test_support::RecordingDeviceTest {
protected:
    void TearDown() override {
        // The cache was created from the fixture's device, so it goes before the base class tears
        // that device down.
        m_spCache = nullptr;
        RecordingDeviceTest::TearDown();
    }
    // The one flow control depth goes into both the vertex and the pixel caps, so a single number
    // decides about both bool files. Calls made during creation are wiped from the log at the end.
    // Calling it again replaces the cache of the previous case.
    void Make(std::uint32_t uiVertexMajor, std::uint32_t uiPixelMajor, std::uint32_t uiVertexFloats,
              bool bSoftware = false, std::int32_t iFlowControl = 0) {
        GfxCaps kCaps;
        kCaps.m_uiVertexShaderVersion = VertexShaderVersion(uiVertexMajor, 0);
        kCaps.m_uiPixelShaderVersion = PixelShaderVersion(uiPixelMajor, 0);
        kCaps.m_uiMaxVertexShaderConst = uiVertexFloats;
        kCaps.m_kVs20Caps.m_iDynamicFlowControlDepth = iFlowControl;
        kCaps.m_kPs20Caps.m_iDynamicFlowControlDepth = iFlowControl;
        m_spCache = NiD3DConstantCache::Create(m_pkDevice, kCaps, bSoftware);
        m_pkDevice->Log().clear();
    }
    NiPointer<NiD3DConstantCache> m_spCache;
};

TEST_F(NiD3DConstantCacheTest, CapacitiesFollowShaderVersions) {
    struct Case {
        std::uint32_t m_uiVertexMajor, m_uiPixelMajor;
        std::int32_t m_iFlowControl;
        std::uint32_t m_auiExpected[NiD3DConstantCache::FILE_COUNT];  // VF VI VB PF PI PB
    };
    // Version 2 has bool constants only with a flow control depth above 0, version 3 has them
    // regardless, and versions 0 and 4 get no file but the vertex floats. Those stay at 96 in each
    // row because their number comes from the caps, not from the version.
    const Case akCases[] = {
        {1, 1, 0, {96, 0, 0, 8, 0, 0}},
        {2, 2, 0, {96, 16, 0, 32, 16, 0}},
        {2, 2, 24, {96, 16, 16, 32, 16, 16}},
        {3, 3, 0, {96, 16, 16, 224, 16, 16}},
        {0, 0, 24, {96, 0, 0, 0, 0, 0}},
        {4, 4, 24, {96, 0, 0, 0, 0, 0}},
    };
    for (const Case& kCase : akCases) {
        Make(kCase.m_uiVertexMajor, kCase.m_uiPixelMajor, 96, false, kCase.m_iFlowControl);
        for (std::uint32_t uiFile = 0; uiFile < NiD3DConstantCache::FILE_COUNT; ++uiFile) {
            EXPECT_EQ(m_spCache->GetCapacity(static_cast<NiD3DConstantCache::File>(uiFile)),
                      kCase.m_auiExpected[uiFile])
                << kCase.m_uiVertexMajor << "/" << kCase.m_uiPixelMajor << " file " << uiFile;
        }
    }
    // With 0 vertex floats in the caps, asking for software processing gives 8192 registers and
    // sets the flag. The same caps without it leave the file empty.
    Make(2, 2, 0, true);
    EXPECT_EQ(m_spCache->GetCapacity(NiD3DConstantCache::VERTEX_FLOAT), 8192u);
    EXPECT_TRUE(m_spCache->GetSoftwareProcessingFlag());
    Make(2, 2, 0, false);
    EXPECT_EQ(m_spCache->GetCapacity(NiD3DConstantCache::VERTEX_FLOAT), 0u);
    EXPECT_FALSE(m_spCache->GetSoftwareProcessingFlag());
    // Software processing takes the larger file only where the device reports none.
    Make(2, 2, 96, true);
    EXPECT_EQ(m_spCache->GetCapacity(NiD3DConstantCache::VERTEX_FLOAT), 96u);
    EXPECT_FALSE(m_spCache->GetSoftwareProcessingFlag());
}

TEST_F(NiD3DConstantCacheTest, WritesCommitAsOneRangePerFileInOrder) {
    Make(3, 3, 256);
    const float afTwo[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const float afOne[4] = {9, 10, 11, 12};
    const std::int32_t aiValues[4] = {1, 0, 1, 1};
    // The two float writes touch registers 4 to 5 and 10. One range has to cover both, so 4 to 10
    // is sent, 7 registers, including the unwritten 6 to 9.
    EXPECT_TRUE(m_spCache->SetVertexFloat(4, afTwo, 2));
    EXPECT_TRUE(m_spCache->SetVertexFloat(10, afOne, 1));
    EXPECT_TRUE(m_spCache->SetPixelInt(2, aiValues, 1));
    EXPECT_TRUE(m_spCache->SetVertexInt(0, aiValues, 1));
    EXPECT_TRUE(m_spCache->SetPixelBool(3, aiValues, 2));
    EXPECT_TRUE(m_spCache->SetVertexBool(15, aiValues, 1));
    EXPECT_TRUE(m_spCache->SetPixelFloat(0, afOne, 1));
    m_spCache->Commit(false);
    // The order is fixed by file and not by the order of the sets: floats, bools, integers, and in
    // each kind the vertex file before the pixel file.
    EXPECT_EQ(TakeLog(), (Log{"SetVertexShaderConstantF(4, 7)", "SetPixelShaderConstantF(0, 1)",
                              "SetVertexShaderConstantB(15, 1)", "SetPixelShaderConstantB(3, 2)",
                              "SetVertexShaderConstantI(0, 1)", "SetPixelShaderConstantI(2, 1)"}));
    // Register 5 is the second one of afTwo, so its component 3 is the eighth float, 8.
    EXPECT_FLOAT_EQ(m_pkDevice->GetVertexShaderConstantF(5, 3), 8.0f);
    EXPECT_FLOAT_EQ(m_pkDevice->GetVertexShaderConstantF(10, 0), 9.0f);
    // A commit uses up the pending ranges, so a second one without new writes sends nothing.
    m_spCache->Commit(false);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(NiD3DConstantCacheTest, WritesPastTheEndAreRefusedWhole) {
    Make(1, 1, 16);
    const float afValues[12] = {};
    const std::int32_t aiValues[4] = {};
    // 14 + 3 = 17 is past the 16 registers. Registers 14 and 15 would fit, but nothing of the
    // write is kept, as the empty log below shows.
    EXPECT_FALSE(m_spCache->SetVertexFloat(14, afValues, 3));
    // In 32 bits the end 0xFFFFFFFF + 2 would wrap to 1, which looks as if it fitted the 8
    // registers.
    EXPECT_FALSE(m_spCache->SetPixelFloat(0xFFFFFFFFu, afValues, 2));  // no wrap-around
    EXPECT_FALSE(m_spCache->SetVertexInt(0, aiValues, 1));             // capacity 0
    EXPECT_FALSE(m_spCache->SetPixelBool(0, aiValues, 1));
    m_spCache->Commit(false);
    EXPECT_TRUE(TakeLog().empty());
    // 13 + 3 = 16 ends exactly at the capacity and is accepted.
    EXPECT_TRUE(m_spCache->SetVertexFloat(13, afValues, 3));
}

TEST_F(NiD3DConstantCacheTest, SoftwareSizedVertexFloatsAreDroppedWhileHardwareProcesses) {
    Make(2, 2, 0, true);
    const float afValues[4] = {1, 2, 3, 4};
    // Register 100 exists only because the software file has 8192 registers. The set succeeds, but
    // a commit for hardware processing sends none of it.
    EXPECT_TRUE(m_spCache->SetVertexFloat(100, afValues, 1));
    m_spCache->Commit(false);
    EXPECT_TRUE(TakeLog().empty());
    // The value is written once more before the commit for software processing, which then sends
    // the single register.
    EXPECT_TRUE(m_spCache->SetVertexFloat(100, afValues, 1));
    m_spCache->Commit(true);
    EXPECT_EQ(TakeLog(), (Log{"SetVertexShaderConstantF(100, 1)"}));
}

} // namespace
