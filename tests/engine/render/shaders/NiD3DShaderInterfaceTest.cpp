/*
 * Checks the life of a shader interface and its ties to the renderer. A shader without passes is
 * led through the pipeline calls, then bound and unbound while the device's reference count is
 * watched. Further tests follow the renderer's shader list and the module bindings that are filled
 * when a renderer starts and emptied when it ends. Each test makes its renderer with MakeRenderer,
 * and setting m_spRenderer to null ends it early.
 */
#include "engine/render/shaders/NiD3DShaderInterface.h"

#include "engine/core/math/NiSphereBound.h"
#include "engine/core/math/NiXform.h"
#include "engine/render/NiDX9DebugChannel.h"
#include "engine/render/shaders/NiD3DModuleBinding.h"
#include "engine/render/shaders/NiD3DProgram.h"
#include "engine/render/shaders/NiD3DProgramCreator.h"
#include "engine/render/shaders/NiD3DProgramLoader.h"
#include "engine/render/shaders/NiD3DRenderStateGroup.h"
#include "engine/render/shaders/NiD3DShaderPass.h"
#include "engine/render/shaders/NiD3DShaderSystem.h"
#include "engine/render/shaders/NiD3DTextureStage.h"
#include "engine/render/shaders/NiD3DTextureStageStates.h"
#include "tests/engine/render/shaders/ShaderRendererTest.h"

#include <string>
#include <vector>

namespace {

// The hook is in place before a test calls MakeRenderer, so text sent during a renderer's start is
// kept as well.
std::vector<std::string> s_kDebugLines;
void KeepDebugLine(const char* pcText) { s_kDebugLines.emplace_back(pcText); }

// Counts the device-object calls the renderer makes on its listed shaders.
class CountingShader : public NiD3DShaderInterface {
public:
    // Does not call the base version, so the count is the only effect.
    void ReleaseDeviceObjects() override { ++m_uiReleases; }
    std::uint32_t m_uiReleases = 0;
};

class NiD3DShaderInterfaceTest : public test_support::ShaderRendererTest {
protected:
    void SetUp() override {
        ShaderRendererTest::SetUp();
        s_kDebugLines.clear();
        NiDX9DebugChannel::SetHook(&KeepDebugLine);
    }
    void TearDown() override {
        NiDX9DebugChannel::SetHook(nullptr);
        ShaderRendererTest::TearDown();
    }
};

}  // namespace

TEST_F(NiD3DShaderInterfaceTest, ABareShaderBeginsRefreshesHasNoPassesAndEnds) {
    ASSERT_TRUE(MakeRenderer());
    NiPointer<NiD3DShaderInterface> spShader = new NiD3DShaderInterface();
    EXPECT_TRUE(spShader->HasExactType(NiD3DShaderInterface::ms_kTypeObject));
    EXPECT_TRUE(spShader->GetTypeObject()->IsKindOf(NiShader::ms_kTypeObject));
    // Binding makes a shader ready. The next test shows that it stays so when the renderer is
    // taken away again.
    EXPECT_FALSE(spShader->IsReady());
    ASSERT_TRUE(spShader->BindRenderer(m_spRenderer));
    const NiXform kWorld;
    const NiSphereBound kBound;
    EXPECT_EQ(spShader->BeginPipeline(nullptr, nullptr, nullptr, nullptr, nullptr, kWorld, kBound), 0u);
    EXPECT_EQ(spShader->RefreshPipeline(nullptr, nullptr, nullptr, nullptr, nullptr, kWorld, kBound), 0u);
    // With 0 from StartPasses there is no pass to draw, yet the pipeline is still ended as for any
    // other shader.
    EXPECT_EQ(spShader->StartPasses(), 0u);
    EXPECT_EQ(spShader->EndPipeline(nullptr, nullptr, nullptr, nullptr, nullptr, kWorld, kBound), 0u);
    // Nothing was logged, so a shader without passes gets through begin, refresh and end without a
    // recorded device call.
    EXPECT_EQ(TakeLog(), std::vector<std::string>{});
    EXPECT_EQ(spShader->AdvancePass(), 0u);
    EXPECT_EQ(spShader->BindGeometryBuffers(nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(spShader->GetVertexLayout(), nullptr);
    EXPECT_TRUE(spShader->AttachToGeometry(nullptr));
    EXPECT_FALSE(spShader->AnyPassHasVertexProgram());
    // Having no passes does not count as all of them having a pixel program: the answer for an
    // empty shader is false.
    EXPECT_FALSE(spShader->AllPassesHavePixelProgram());
    EXPECT_FALSE(spShader->IsDefaultChoice());
    spShader->SetDefaultChoice(true);
    EXPECT_TRUE(spShader->IsDefaultChoice());
}

TEST_F(NiD3DShaderInterfaceTest, BindingToNoneDropsTheDeviceAndStaysReady) {
    ASSERT_TRUE(MakeRenderer());
    NiPointer<NiD3DShaderInterface> spShader = new NiD3DShaderInterface();
    gfx::GfxDevice* pkDevice = m_spRenderer->GetD3DDevice();
    // AddRef returns the new count, so taking 1 off gives the count before this probe, and the
    // Release after it undoes the probe. If the count was 3, AddRef gives 4 and 3 is kept; after
    // binding it gives 5, and 5 - 1 = 3 + 1.
    const std::uint32_t uiBefore = pkDevice->AddRef() - 1;
    pkDevice->Release();
    spShader->BindRenderer(m_spRenderer);
    EXPECT_EQ(spShader->GetD3DDevice(), pkDevice);
    EXPECT_EQ(spShader->GetStateCache(), m_spRenderer->GetRenderState());
    EXPECT_EQ(pkDevice->AddRef() - 1, uiBefore + 1);
    pkDevice->Release();
    // Binding to null succeeds and leaves the shader ready, so IsReady alone does not promise that
    // there is a device.
    EXPECT_TRUE(spShader->BindRenderer(nullptr));
    EXPECT_TRUE(spShader->IsReady());
    EXPECT_EQ(spShader->GetD3DDevice(), nullptr);
    EXPECT_EQ(spShader->GetRenderer(), nullptr);
    EXPECT_EQ(spShader->GetStateCache(), nullptr);
    // Back to the first count: the one reference taken by binding was given up. The raw pointer
    // can still be used because the renderer lives on.
    EXPECT_EQ(pkDevice->AddRef() - 1, uiBefore);
    pkDevice->Release();
}

TEST_F(NiD3DShaderInterfaceTest, TheShaderListKeepsTheNewestFirstAndReleasesEveryShader) {
    ASSERT_TRUE(MakeRenderer());
    NiPointer<CountingShader> spFirst = new CountingShader();
    NiPointer<CountingShader> spSecond = new CountingShader();
    for (CountingShader* pkShader : {spFirst.Get(), spSecond.Get()}) {
        pkShader->BindRenderer(m_spRenderer);
        m_spRenderer->AddToShaderList(pkShader);
    }
    ASSERT_EQ(m_spRenderer->GetShaderListCount(), 2u);
    EXPECT_EQ(m_spRenderer->GetShaderListEntry(0), spSecond);
    // Removal unbinds the shader but does not call ReleaseDeviceObjects. Otherwise its count would
    // be 2, not 1, after the release below.
    m_spRenderer->RemoveFromShaderList(spSecond);
    EXPECT_EQ(spSecond->GetRenderer(), nullptr);
    EXPECT_EQ(m_spRenderer->GetShaderListCount(), 1u);
    // Listed again without a separate BindRenderer call, and still reached by ReleaseAllShaders,
    // which goes by the list.
    m_spRenderer->AddToShaderList(spSecond);
    m_spRenderer->ReleaseAllShaders();
    EXPECT_EQ(m_spRenderer->GetShaderListCount(), 0u);
    EXPECT_EQ(spFirst->m_uiReleases, 1u);
    EXPECT_EQ(spSecond->m_uiReleases, 1u);
    EXPECT_EQ(spFirst->GetRenderer(), nullptr);
    EXPECT_EQ(spFirst->GetD3DDevice(), nullptr);

    // A listed shader that goes leaves the list.
    m_spRenderer->AddToShaderList(spFirst);
    // This was the last reference, as the list does not hold one. The shader therefore has to take
    // itself off the list, or a dangling pointer would stay there.
    spFirst = nullptr;
    EXPECT_EQ(m_spRenderer->GetShaderListCount(), 0u);
    // The renderer's end lets go of the shaders still listed.
    m_spRenderer->AddToShaderList(spSecond);
    // Raises the count from 1 to 2. The listing pointer must be cleared too, because spSecond
    // outlives the renderer and would otherwise point at one that is gone when it is destroyed.
    m_spRenderer = nullptr;
    EXPECT_EQ(spSecond->m_uiReleases, 2u);
    EXPECT_EQ(spSecond->GetListingRenderer(), nullptr);
}

TEST_F(NiD3DShaderInterfaceTest, StartingBindsEveryModuleAndStoppingUnbindsThem) {
    ASSERT_TRUE(MakeRenderer());
    // The program loader was made.
    EXPECT_TRUE(s_kDebugLines.empty());
    EXPECT_NE(NiD3DProgramLoader::Get(), nullptr);
    // The bindings are reached through static getters and outlive the renderer, so the same
    // pointers can be read again after its end.
    const std::vector<NiD3DModuleBinding*> kBindings = {
        &NiD3DShaderPass::GetBinding(),     &NiD3DTextureStage::GetBinding(), &NiD3DTextureStageStates::GetBinding(),
        &NiD3DProgram::GetBinding(),        &NiD3DProgramCreator::GetBinding(),
        &NiD3DRenderStateGroup::GetBinding()};
    for (NiD3DModuleBinding* pkBinding : kBindings) {
        EXPECT_EQ(pkBinding->m_pkRenderer, m_spRenderer.Get());
        // The device is held by a counted pointer, so a binding left filled would keep the device
        // alive beyond its renderer.
        EXPECT_EQ(pkBinding->m_spDevice.Get(), m_spRenderer->GetD3DDevice());
        EXPECT_EQ(pkBinding->m_pkStateCache, m_spRenderer->GetRenderState());
    }
    // The texture manager is made after the start; the stages find it through the renderer.
    EXPECT_EQ(NiD3DTextureStage::GetBinding().GetTextureManager(), m_spRenderer->GetTextureManager());
    // Every render state was set to its start value.
    std::uint32_t uiValue = 0;
    // One state is sampled here: the value read back from the device must match the cache's copy.
    Device()->GetRenderState(gfx::kRsZEnable, uiValue);
    EXPECT_EQ(uiValue, m_spRenderer->GetRenderState()->GetRenderState(gfx::kRsZEnable));

    m_spRenderer = nullptr;
    for (NiD3DModuleBinding* pkBinding : kBindings) {
        EXPECT_EQ(pkBinding->m_pkRenderer, nullptr);
        EXPECT_EQ(pkBinding->m_spDevice.Get(), nullptr);
        EXPECT_EQ(pkBinding->m_pkStateCache, nullptr);
    }
    EXPECT_EQ(NiD3DProgramLoader::Get(), nullptr);
}
