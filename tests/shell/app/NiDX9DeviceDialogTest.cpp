/*
 * Plays the user of the device dialog by script and checks what comes of the choices. Each lambda
 * added to m_spScript serves one showing of the dialog, in the order added, so scripts are queued
 * before the call that opens it. The tests lead from the template and the contents of the lists,
 * through the Choice filled in by Run, to the renderer that CreateRendererFromDialog makes from
 * it. That last call also writes the fixture's NVPerfHUD and full-screen flags, which the tests
 * read afterwards.
 */
#include "shell/app/NiDX9DeviceDialog.h"

#include "RendererCreationFixture.h"
#include "engine/render/NiDX9AdapterDesc.h"
#include "engine/render/NiDX9ModeDesc.h"
#include "platform/gfx/GfxCodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using app_test::RendererCreationFixture;
using platform::DialogModel;
using test_support::DialogScript;
using Texts = std::vector<std::string>;

class DeviceDialogTest : public RendererCreationFixture {
protected:
    // The fixed true asks for stencil, which shows up as 0x08 in the startup flags checked below.
    NiPointer<NiRenderer> CreateFromDialog(bool bRefRast = false, bool bSWVertex = false) {
        return NiDX9DeviceDialog::CreateRendererFromDialog(m_hMain, m_hRender, true, false, bRefRast, bSWVertex,
                                                           m_bNVPerfHUD, m_bFullscreen);
    }
    // Changing the mode also fills the resolution list, so this has to come before a resolution is
    // chosen.
    static void ChooseFullscreen(DialogModel& kModel) {
        EXPECT_TRUE(DialogScript::Choose(kModel, NiDX9DeviceDialog::IDC_MODE, "Fullscreen"));
    }

    // Both are written by CreateFromDialog and keep their value between calls, so a test that
    // calls it repeatedly has to reset what it wants to check.
    bool m_bNVPerfHUD = false;
    bool m_bFullscreen = false;
};

TEST_F(DeviceDialogTest, TheTemplateHoldsTheElevenControls) {
    const platform::DialogTemplate& kTemplate = NiDX9DeviceDialog::GetTemplate();
    EXPECT_EQ(kTemplate.m_uiStyle, 0x90C80BC4u);
    EXPECT_EQ(kTemplate.m_kTitle, "Select Desired DirectX9 Device");
    EXPECT_EQ(kTemplate.m_kFontName, "Arial");
    EXPECT_EQ(kTemplate.m_usPointSize, 8u);
    EXPECT_EQ(kTemplate.m_sX, 0);
    EXPECT_EQ(kTemplate.m_sY, 0);
    EXPECT_EQ(kTemplate.m_sWidth, 200);
    EXPECT_EQ(kTemplate.m_sHeight, 140);
    struct Row {
        const char* m_pcClass;
        const char* m_pcText;
        std::int32_t m_iId;
        std::int16_t m_sX, m_sY, m_sWidth, m_sHeight;
        std::uint32_t m_uiStyle;
    };
    // Rows stand in the template's order. The labels share the id -1, so controls are matched by
    // position and not by id.
    const Row akRows[] = {
        {"STATIC", "Mode:", -1, 5, 5, 41, 13, 0x50000000},
        {"COMBOBOX", "", 1001, 55, 5, 133, 45, 0x50200003},
        {"STATIC", "Adapter:", -1, 5, 27, 41, 13, 0x50000000},
        {"COMBOBOX", "", 1000, 55, 27, 133, 45, 0x50200003},
        {"STATIC", "Resolution:", -1, 5, 49, 41, 13, 0x50000000},
        {"COMBOBOX", "", 1002, 55, 49, 133, 45, 0x50200003},
        {"BUTTON", "Use 24/32-bit ZBuffer if available", 1003, 40, 66, 120, 14, 0x50010003},
        {"STATIC", "MultiSample:", -1, 5, 88, 41, 13, 0x50000000},
        {"COMBOBOX", "", 1004, 55, 88, 133, 45, 0x50200003},
        {"BUTTON", "CANCEL", 2, 123, 110, 51, 14, 0x50010000},
        {"BUTTON", "OK", 1, 40, 110, 51, 14, 0x50010000},
    };
    // Asserted before the loop, which reads eleven entries and would run past the end of a shorter
    // list.
    ASSERT_EQ(kTemplate.m_kControls.size(), 11u);
    for (std::size_t i = 0; i < 11; ++i) {
        const platform::DialogControl& kControl = kTemplate.m_kControls[i];
        const Row& kRow = akRows[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(kControl.m_kClass, kRow.m_pcClass);
        EXPECT_EQ(kControl.m_kText, kRow.m_pcText);
        EXPECT_EQ(kControl.m_iId, kRow.m_iId);
        EXPECT_EQ(kControl.m_sX, kRow.m_sX);
        EXPECT_EQ(kControl.m_sY, kRow.m_sY);
        EXPECT_EQ(kControl.m_sWidth, kRow.m_sWidth);
        EXPECT_EQ(kControl.m_sHeight, kRow.m_sHeight);
        EXPECT_EQ(kControl.m_uiStyle, kRow.m_uiStyle);
    }
}

TEST_F(DeviceDialogTest, OpeningListsTheModesAdaptersAndMultisamplingWithTheDepthBoxChecked) {
    m_spScript->Add([](DialogModel& kModel) {
        // The running dialog shows a title of its own in place of the template's "Select Desired
        // DirectX9 Device".
        EXPECT_EQ(kModel.GetTitle(), "Select DX9 Display Device");
        EXPECT_EQ(DialogScript::Texts(kModel, NiDX9DeviceDialog::IDC_MODE), (Texts{"Windowed", "Fullscreen"}));
        EXPECT_EQ(DialogScript::Selected(kModel, NiDX9DeviceDialog::IDC_MODE), "Windowed");
        EXPECT_EQ(kModel.GetListValue(NiDX9DeviceDialog::IDC_MODE, 1), 1);
        EXPECT_EQ(DialogScript::Texts(kModel, NiDX9DeviceDialog::IDC_ADAPTER),
                  (Texts{"Recording Adapter 0", "Recording Adapter 1", "Recording Adapter 2"}));
        EXPECT_EQ(DialogScript::Selected(kModel, NiDX9DeviceDialog::IDC_ADAPTER), "Recording Adapter 0");
        EXPECT_EQ(kModel.GetListCount(NiDX9DeviceDialog::IDC_RESOLUTION), 0) << "windowed";
        EXPECT_EQ(DialogScript::Texts(kModel, NiDX9DeviceDialog::IDC_MULTISAMPLE), (Texts{"No Multisampling"}));
        EXPECT_EQ(DialogScript::Selected(kModel, NiDX9DeviceDialog::IDC_MULTISAMPLE), "No Multisampling");
        EXPECT_TRUE(kModel.IsChecked(NiDX9DeviceDialog::IDC_ZBUFFER));
        // The model can still be read after the click, which makes it possible to see that Cancel
        // empties the four lists.
        kModel.Click(platform::kDialogIdCancel);
        for (const std::int32_t iId : {1000, 1001, 1002, 1004}) EXPECT_EQ(kModel.GetListCount(iId), 0) << iId;
        EXPECT_EQ(kModel.GetResult(), 0);
    });
    NiDX9DeviceDialog::Choice kChoice;
    EXPECT_EQ(NiDX9DeviceDialog::Run(m_hMain, kChoice), NiDX9DeviceDialog::RESULT_CANCEL);
    EXPECT_EQ(m_spScript->GetRunsDone(), 1u);
}

TEST_F(DeviceDialogTest, FullScreenFillsTheResolutionsAndPrefers640By480At32Bits) {
    struct Case {
        const char* m_pcName;
        std::vector<gfx::GfxModeInfo> m_kModes;
        Texts m_kTexts;
        const char* m_pcSelected;
    };
    // The preferred size is 640 x 480, first at 32 bits and then at 16: in the second case the
    // 16-bit entry wins over 1024 x 768 at 32 bits. Where that size is missing nothing is
    // selected, not even the only mode listed.
    const Case akCases[] = {
        {"32 bits offered",
         {{800, 600, 60, gfx::kFormatR5G6B5}, {640, 480, 60, gfx::kFormatR5G6B5}, {640, 480, 60, gfx::kFormatX8R8G8B8}},
         // Modes come by display format (32 bits first), then in the adapter's order.
         {"640 x 480 x 32 bpp", "800 x 600 x 16 bpp", "640 x 480 x 16 bpp"},
         "640 x 480 x 32 bpp"},
        {"16 bits only",
         {{1024, 768, 60, gfx::kFormatX8R8G8B8}, {640, 480, 60, gfx::kFormatR5G6B5}},
         {"1024 x 768 x 32 bpp", "640 x 480 x 16 bpp"},
         "640 x 480 x 16 bpp"},
        {"no 640 x 480", {{800, 600, 60, gfx::kFormatX8R8G8B8}}, {"800 x 600 x 32 bpp"}, ""},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.m_pcName);
        NiDX9RendererLibrary::Shutdown();
        // The modes are replaced while the library is down, so the catalog built by Startup holds
        // the new ones.
        m_pkSystem->m_kAdapters[0].m_kModes = kCase.m_kModes;
        NiDX9RendererLibrary::Startup();
        // The case can be captured by reference because the script is used up by Run in the same
        // pass of the loop.
        m_spScript->Add([&kCase](DialogModel& kModel) {
            ChooseFullscreen(kModel);
            EXPECT_EQ(DialogScript::Texts(kModel, NiDX9DeviceDialog::IDC_RESOLUTION), kCase.m_kTexts);
            EXPECT_EQ(DialogScript::Selected(kModel, NiDX9DeviceDialog::IDC_RESOLUTION), kCase.m_pcSelected);
            kModel.Click(platform::kDialogIdOk);
        });
        NiDX9DeviceDialog::Choice kChoice;
        EXPECT_EQ(NiDX9DeviceDialog::Run(m_hMain, kChoice), NiDX9DeviceDialog::RESULT_OK);
        EXPECT_TRUE(kChoice.m_bFullscreen);
        // OK is accepted without a selected resolution. The mode pointer is then null, so code
        // that uses a full-screen choice has to check it.
        if (*kCase.m_pcSelected) {
            ASSERT_NE(kChoice.m_pkMode, nullptr);
            EXPECT_EQ(kChoice.m_pkMode->GetWidth(), 640u);
        } else {
            EXPECT_EQ(kChoice.m_pkMode, nullptr);
        }
    }
}

TEST_F(DeviceDialogTest, MultisamplingListsQualityLevelsAndSampleCountsAndRefillsOnChanges) {
    // Each pair gives a sample type and its number of quality levels. Two levels of the
    // non-maskable type make two list entries, while 4 and 8 samples make one each.
    m_pkSystem->m_kMultisampleQualities = {{gfx::kMultisampleNonMaskable, 2}, {4, 1}, {8, 1}};
    const Texts kAll{"No Multisampling", "Nonmaskable Level 0", "Nonmaskable Level 1", "4 Multisamples",
                     "8 Multisamples"};
    m_spScript->Add([&kAll](DialogModel& kModel) {
        constexpr std::int32_t kId = NiDX9DeviceDialog::IDC_MULTISAMPLE;
        EXPECT_EQ(DialogScript::Texts(kModel, kId), kAll);
        // The value behind a non-maskable entry has the top bit set and the level below it, so
        // level 1 is 0x80000001. The other entries hold the plain sample count, as the 8 in the
        // next check.
        EXPECT_EQ(kModel.GetListValue(kId, 2), static_cast<std::intptr_t>(0x80000001u));
        EXPECT_EQ(kModel.GetListValue(kId, 4), 8);
        EXPECT_TRUE(DialogScript::Choose(kModel, kId, "4 Multisamples"));
        // Another adapter, the same mode or any notification of an unchanged list refills
        // only what depends on a change.
        EXPECT_TRUE(kModel.ChooseListItem(NiDX9DeviceDialog::IDC_MODE, 0));
        EXPECT_EQ(DialogScript::Selected(kModel, kId), "4 Multisamples") << "the mode did not change";
        EXPECT_TRUE(DialogScript::Choose(kModel, NiDX9DeviceDialog::IDC_ADAPTER, "Recording Adapter 1"));
        EXPECT_EQ(DialogScript::Selected(kModel, kId), "No Multisampling") << "a new adapter refills";
        EXPECT_TRUE(DialogScript::Choose(kModel, kId, "Nonmaskable Level 1"));
        // The box is checked when the dialog opens, so one click clears it and the choice asks for
        // no 32-bit depth buffer.
        kModel.Click(NiDX9DeviceDialog::IDC_ZBUFFER);
        kModel.Click(platform::kDialogIdOk);
    });
    NiDX9DeviceDialog::Choice kChoice;
    ASSERT_EQ(NiDX9DeviceDialog::Run(m_hMain, kChoice), NiDX9DeviceDialog::RESULT_OK);
    EXPECT_FALSE(kChoice.m_bFullscreen);
    ASSERT_NE(kChoice.m_pkAdapter, nullptr);
    EXPECT_EQ(kChoice.m_pkAdapter->GetAdapter(), 1u);
    // The device must come from the adapter picked in the list: the hardware device of adapter 1.
    EXPECT_EQ(kChoice.m_pkDevice, kChoice.m_pkAdapter->GetDevice(gfx::kDeviceTypeHal));
    // A windowed choice has no resolution, hence no mode.
    EXPECT_EQ(kChoice.m_pkMode, nullptr);
    EXPECT_EQ(kChoice.m_uiMultisample, 0x80000001u);
    EXPECT_FALSE(kChoice.m_b32BitZBuffer);
}

TEST_F(DeviceDialogTest, AFullScreenChoiceCreatesAtTheModeOnTheMainWindow) {
    m_spScript->Add([](DialogModel& kModel) {
        ChooseFullscreen(kModel);
        // The adapter is chosen before the resolution because the resolutions listed are those of
        // the chosen adapter.
        EXPECT_TRUE(DialogScript::Choose(kModel, NiDX9DeviceDialog::IDC_ADAPTER, "Recording Adapter 1"));
        EXPECT_TRUE(DialogScript::Choose(kModel, NiDX9DeviceDialog::IDC_RESOLUTION, "800 x 600 x 32 bpp"));
        kModel.Click(NiDX9DeviceDialog::IDC_ZBUFFER);
        kModel.Click(platform::kDialogIdOk);
    });
    NiPointer<NiRenderer> spRenderer = CreateFromDialog();
    ASSERT_NE(spRenderer, nullptr) << NiDX9Renderer::GetLastErrorText();
    const NiDX9Renderer::StartupParameters& kParams = Startup(spRenderer);
    EXPECT_TRUE(m_bFullscreen);
    EXPECT_EQ(kParams.m_uiWidth, 800u);
    EXPECT_EQ(kParams.m_uiHeight, 600u);
    EXPECT_EQ(kParams.m_uiFlags, 0x08u | 0x10u | 0x04u) << "stencil, 16 bits without the depth box, full screen";
    EXPECT_EQ(kParams.m_hDeviceWindow, m_hMain);
    EXPECT_EQ(kParams.m_hFocusWindow, m_hMain);
    EXPECT_EQ(kParams.m_uiAdapter, 1u);
    EXPECT_EQ(kParams.m_uiDeviceKind, 0u);
    EXPECT_EQ(kParams.m_uiFramebufferFormat, 3u) << "X8R8G8B8";
    EXPECT_EQ(kParams.m_uiDepthStencilFormat, 0u);
    // Interval, swap effect and framebuffer mode are 0 when a mode was chosen in the dialog.
    // CreateRenderer passes 1, 1 and 4 when it works without the dialog.
    EXPECT_EQ(kParams.m_uiPresentationInterval, 0u);
    EXPECT_EQ(kParams.m_uiSwapEffect, 0u);
    EXPECT_EQ(kParams.m_uiFramebufferMode, 0u);
    EXPECT_EQ(kParams.m_uiBackBufferCount, 1u);
    EXPECT_EQ(kParams.m_uiRefreshRate, 0u);
    EXPECT_FALSE(m_bNVPerfHUD);
}

TEST_F(DeviceDialogTest, FullScreenWithoutAResolutionCreates640By480OnAdapterZero) {
    // Adapter 1 offers no 640 x 480, so choosing it leaves the resolution unselected and OK hands
    // back a null mode.
    m_pkSystem->m_kAdapters[1].m_kModes = {{800, 600, 60, gfx::kFormatX8R8G8B8}};
    m_spScript->Add([](DialogModel& kModel) {
        ChooseFullscreen(kModel);
        EXPECT_TRUE(DialogScript::Choose(kModel, NiDX9DeviceDialog::IDC_ADAPTER, "Recording Adapter 1"));
        kModel.Click(platform::kDialogIdOk);
    });
    NiPointer<NiRenderer> spRenderer = CreateFromDialog();
    ASSERT_NE(spRenderer, nullptr) << NiDX9Renderer::GetLastErrorText();
    const NiDX9Renderer::StartupParameters& kParams = Startup(spRenderer);
    EXPECT_EQ(kParams.m_uiWidth, 640u);
    EXPECT_EQ(kParams.m_uiHeight, 480u);
    // Without a mode the choice of adapter is dropped too: adapter 0 is used although adapter 1
    // was picked. Format 0 and interval 1 also differ from the 3 and 0 that a chosen 32-bit mode
    // gives.
    EXPECT_EQ(kParams.m_uiAdapter, 0u);
    EXPECT_EQ(kParams.m_uiDeviceKind, 0u);
    EXPECT_EQ(kParams.m_uiFramebufferFormat, 0u);
    EXPECT_EQ(kParams.m_uiPresentationInterval, 1u);
    EXPECT_EQ(kParams.m_uiFramebufferMode, 0u);
    // Stencil 0x08 and full screen 0x04 make 0x0C. The depth box was left checked, so the 16-bit
    // flag 0x10 is absent.
    EXPECT_EQ(kParams.m_uiFlags, 0x0Cu);
}

TEST_F(DeviceDialogTest, AWindowedChoiceCreatesOnTheRenderWindowAtItsSize) {
    m_spScript->Add([](DialogModel& kModel) {
        EXPECT_TRUE(DialogScript::Choose(kModel, NiDX9DeviceDialog::IDC_ADAPTER, "Recording Adapter 2"));
        kModel.Click(platform::kDialogIdOk);
    });
    // The second argument asks for software vertex processing, which turns the device kind from 0
    // into 3.
    NiPointer<NiRenderer> spRenderer = CreateFromDialog(false, true);
    ASSERT_NE(spRenderer, nullptr) << NiDX9Renderer::GetLastErrorText();
    const NiDX9Renderer::StartupParameters& kParams = Startup(spRenderer);
    EXPECT_FALSE(m_bFullscreen);
    EXPECT_EQ(kParams.m_uiWidth, 0u);
    EXPECT_EQ(kParams.m_uiHeight, 0u);
    EXPECT_EQ(kParams.m_hDeviceWindow, m_hRender);
    // Focus stays with the main window while the device draws into the render window. In full
    // screen both handles are the main window.
    EXPECT_EQ(kParams.m_hFocusWindow, m_hMain);
    EXPECT_EQ(kParams.m_uiAdapter, 2u);
    EXPECT_EQ(kParams.m_uiDeviceKind, 3u) << "software vertex processing";
    // Stencil alone; the full-screen bit 0x04 is missing.
    EXPECT_EQ(kParams.m_uiFlags, 0x08u);
    EXPECT_EQ(kParams.m_uiPresentationInterval, 0u);
}

TEST_F(DeviceDialogTest, ChoosingAPerfHudAdapterSetsTheFlagAndAReferenceKind) {
    NameAdapter(1, "NVPerfHUD Adapter");
    struct Case {
        const char* m_pcName;
        bool m_bFullscreen, m_bRefRast, m_bSWVertex;
        std::uint32_t m_uiKind;
    };
    // Windowed, the kind is 5 with neither flag, 6 with software vertex and 4 with reference. In
    // full screen software vertex gives 4 and not 6, so the two modes have to be checked
    // separately.
    const Case akCases[] = {
        {"windowed", false, false, false, 5},
        {"windowed, software vertex", false, false, true, 6},
        {"windowed, reference", false, true, false, 4},
        {"full screen", true, false, false, 5},
        {"full screen, software vertex", true, false, true, 4},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.m_pcName);
        // The case before left this true, and without the reset the last check of the loop would
        // prove nothing.
        m_bNVPerfHUD = false;
        m_spScript->Add([&kCase](DialogModel& kModel) {
            if (kCase.m_bFullscreen) ChooseFullscreen(kModel);
            EXPECT_TRUE(DialogScript::Choose(kModel, NiDX9DeviceDialog::IDC_ADAPTER, "NVPerfHUD Adapter"));
            kModel.Click(platform::kDialogIdOk);
        });
        NiPointer<NiRenderer> spRenderer = CreateFromDialog(kCase.m_bRefRast, kCase.m_bSWVertex);
        ASSERT_NE(spRenderer, nullptr) << NiDX9Renderer::GetLastErrorText();
        EXPECT_EQ(Startup(spRenderer).m_uiAdapter, 1u);
        EXPECT_EQ(Startup(spRenderer).m_uiDeviceKind, kCase.m_uiKind);
        EXPECT_TRUE(m_bNVPerfHUD);
    }
}

TEST_F(DeviceDialogTest, AFailedCreationShowsTheDialogAgainWithTheWindowMovedBackAndCancelEnds) {
    // Two device types with four flag values each make eight refused combinations. All are blocked
    // so that no second attempt with other settings can succeed and hide the failure.
    for (const std::uint32_t uiType : {gfx::kDeviceTypeHal, gfx::kDeviceTypeRef}) {
        for (const std::uint32_t uiFlags : {0x50u, 0x40u, 0x80u, 0x20u}) {
            m_pkSystem->m_kCreateResults[{uiType, uiFlags}] = gfx::kResultNotAvailable;
        }
    }
    platform::WindowRect kBefore;
    ASSERT_TRUE(platform::GetWindowRect(m_hMain, &kBefore));
    m_spScript->Add([this](DialogModel& kModel) {
        ChooseFullscreen(kModel);
        // What a failed mode change may leave behind.
        platform::MoveAppWindow(m_hMain, 0, 0, 640, 480, true);
        kModel.Click(platform::kDialogIdOk);
    });
    platform::WindowRect kSecondRun;
    // Read inside the second run, the rectangle shows that the window was moved back before the
    // dialog appeared again, not merely by the end of the call.
    m_spScript->Add([this, &kSecondRun](DialogModel& kModel) {
        platform::GetWindowRect(m_hMain, &kSecondRun);
        EXPECT_EQ(DialogScript::Selected(kModel, NiDX9DeviceDialog::IDC_MODE), "Windowed") << "the dialog starts anew";
        kModel.Click(platform::kDialogIdCancel);
    });
    // OK in the first run leads to a failed creation, which shows the dialog again; Cancel in the
    // second run ends this and gives null.
    EXPECT_EQ(CreateFromDialog(), nullptr);
    EXPECT_EQ(m_spScript->GetRunsDone(), 2u);
    EXPECT_EQ(kSecondRun, kBefore);
    // The OK of the first run set the flag, and neither the failed creation nor the later Cancel
    // takes it back.
    EXPECT_TRUE(m_bFullscreen) << "the flag follows the last OK";
}

TEST_F(DeviceDialogTest, WhereNoDialogCanBeShownRunAnswersCancel) {
    DialogScript::Uninstall();  // the desktop's runner on SDL's dummy driver
    NiDX9DeviceDialog::Choice kChoice;
    // A dialog that cannot be shown looks to the caller like one that was cancelled, so
    // CreateFromDialog ends with null and does not try again.
    EXPECT_EQ(NiDX9DeviceDialog::Run(m_hMain, kChoice), NiDX9DeviceDialog::RESULT_CANCEL);
    EXPECT_EQ(CreateFromDialog(), nullptr);
}

}  // namespace
