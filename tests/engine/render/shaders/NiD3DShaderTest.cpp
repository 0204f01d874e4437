/*
 * Checks how an NiD3DShader steps through its passes, becomes ready to draw, sends transforms,
 * constants and geometry, and takes itself off shared lists when it dies. The tests create a
 * renderer with MakeRenderer, give shaders passes through AddPass, and call the drawing steps by
 * hand instead of rendering a scene. Results are read from the objects, the render state cache, or
 * the log of device calls, which TakeLog hands over and empties. Order matters: a renderer is
 * bound before BeginPipeline can succeed, and StartPasses comes before the steps that depend on
 * the current pass.
 */
#include "engine/render/shaders/NiD3DShader.h"

#include "engine/core/extradata/NiFloatExtraData.h"
#include "engine/core/extradata/NiSCMExtraData.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/math/NiSphereBound.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/shader/NiShaderRegistry.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/NiDX9GeometryGroup.h"
#include "engine/render/shaders/NiD3DPixelProgram.h"
#include "engine/render/shaders/NiD3DShaderConstantMap.h"
#include "engine/render/shaders/NiD3DVertexProgram.h"
#include "tests/engine/render/RenderGeometryFixtures.h"
#include "tests/engine/render/shaders/ShaderRendererTest.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace gfx;

namespace {

class NiD3DShaderTest : public test_support::ShaderRendererTest {
protected:
    // A pass the shader then holds alone.
    static NiD3DShaderPass* AddPass(NiD3DShader& kShader) {
        NiD3DShaderPass* pkPass = NiD3DShaderPass::CreatePass();
        kShader.AppendPass(pkPass);
        // CreatePass gives the caller a reference and AppendPass adds the shader's own. Without
        // this drop the count would stay at 2 and ClearPasses could not send the pass back to its
        // pool. The returned pointer is good only while the shader keeps the pass.
        pkPass->DropReference();
        return pkPass;
    }
    // A map with per-object entries (kind 3) and one plain entry, by key and register.
    static NiD3DShaderConstantMap* MakeMap(std::vector<std::pair<const char*, std::uint32_t>> kObjects) {
        // No reference is taken here, so the caller has to hand the map to a setter or an
        // NiPointer, which then owns it.
        auto* pkMap = new NiD3DShaderConstantMap();
        for (const auto& [pcKey, uiRegister] : kObjects) {
            NiD3DConstantMapEntry* pkEntry = pkMap->AddEntry();
            pkEntry->SetKey(pcKey);
            // The kind is a field inside the flags word, so it has to be shifted into position
            // before it is stored.
            pkEntry->SetFlags(NiD3DConstantMapEntry::KIND_OBJECT << NiD3DConstantMapEntry::KIND_SHIFT);
            pkEntry->SetStartRegister(uiRegister);
        }
        // This entry gets no flags and so is not per-object. A map made from an empty list still
        // holds it, which lets a test tell "no per-object entries" from "no entries".
        NiD3DConstantMapEntry* pkPlain = pkMap->AddEntry();
        pkPlain->SetKey("Tint");
        pkPlain->SetStartRegister(30);
        return pkMap;
    }
    // Walks the filled entries, GetCount and not GetCapacity, because an array may have more room
    // than records. Returning the packed words in order lets a test compare a whole array at once.
    static std::vector<std::uint32_t> Records(const NiSCMExtraData& kData, NiSCMExtraData::Array eArray) {
        std::vector<std::uint32_t> kRecords;
        for (std::uint32_t i = 0; i < kData.GetCount(eArray); ++i) kRecords.push_back(kData.GetEntry(eArray, i)->m_uiRecord);
        return kRecords;
    }
};

// Remembers what is cached under "name + implementation", as the renderer's registry keys it.
class CacheRegistry : public NiShaderRegistry {
public:
    NiShader* FindCachedShader(const char* pcName, std::uint32_t uiImplementation) override {
        const auto kFound = m_kCache.find(Key(pcName, uiImplementation));
        return kFound == m_kCache.end() ? nullptr : kFound->second;
    }
    void UncacheShader(const char* pcName, std::uint32_t uiImplementation) override {
        // The key is noted even if nothing is cached under it, so m_kDropped shows the calls made,
        // in their order, and not just the successful erasures.
        m_kDropped.push_back(Key(pcName, uiImplementation));
        m_kCache.erase(Key(pcName, uiImplementation));
    }
    static std::string Key(const char* pcName, std::uint32_t uiImplementation) {
        // The cast to a signed number turns implementation 0xFFFFFFFF into "-1", giving "Skin-1"
        // for the name "Skin"; unsigned it would read "Skin4294967295" and miss the entry.
        return pcName + std::to_string(static_cast<std::int32_t>(uiImplementation));
    }
    // Plain pointers on purpose of the lifetime tests: a cached shader is not kept alive by the
    // map, so dropping its last NiPointer really destroys it.
    std::map<std::string, NiShader*> m_kCache;
    std::vector<std::string> m_kDropped;
};

}  // namespace

TEST_F(NiD3DShaderTest, ThreePassesAdvanceInArrayOrder) {
    ASSERT_TRUE(MakeRenderer());
    NiPointer<NiD3DShader> spShader = new NiD3DShader();
    const NiD3DShaderPass* apkPasses[3] = {AddPass(*spShader), AddPass(*spShader), AddPass(*spShader)};
    // The result counts the passes still to do, with the current one included: 3 here, then 2 and
    // 1, and 0 once the last pass is finished.
    EXPECT_EQ(spShader->StartPasses(), 3u);
    EXPECT_EQ(spShader->GetCurrentPass(), apkPasses[0]);
    EXPECT_EQ(spShader->AdvancePass(), 2u);
    EXPECT_EQ(spShader->GetCurrentPass(), apkPasses[1]);
    EXPECT_EQ(spShader->AdvancePass(), 1u);
    EXPECT_EQ(spShader->GetCurrentPass(), apkPasses[2]);
    EXPECT_EQ(spShader->AdvancePass(), 0u);
    EXPECT_EQ(apkPasses[0]->GetReferenceCount(), 1u);

    // The shader holds the sole reference to its passes, so clearing sends them back to the pool
    // and the pointers in apkPasses must not be used afterwards. The pool is shared, so a taken
    // count of 0 also needs every other user to have returned its passes.
    spShader->ClearPasses();
    EXPECT_EQ(spShader->GetPassCount(), 0u);
    EXPECT_EQ(spShader->GetCurrentPass(), nullptr);
    EXPECT_EQ(NiD3DShaderPass::GetPool()->GetTakenCount(), 0u);
}

TEST_F(NiD3DShaderTest, ProgramQueriesOverThePasses) {
    ASSERT_TRUE(MakeRenderer());
    NiPointer<NiD3DShader> spShader = new NiD3DShader();
    // No passes: every pass has one and none does.
    EXPECT_TRUE(spShader->AllPassesHaveVertexProgram());
    EXPECT_TRUE(spShader->AllPassesHavePixelProgram());
    EXPECT_FALSE(spShader->AnyPassHasVertexProgram());
    EXPECT_FALSE(spShader->AnyPassHasPixelProgram());

    // One pass with a program and one without separates the two kinds of query: "all" turns false
    // while "any" turns true. The pixel queries must not react to a vertex program.
    AddPass(*spShader)->SetVertexProgram(new NiD3DVertexProgram(m_spRenderer));
    AddPass(*spShader);
    EXPECT_FALSE(spShader->AllPassesHaveVertexProgram());
    EXPECT_TRUE(spShader->AnyPassHasVertexProgram());
    EXPECT_FALSE(spShader->AnyPassHasPixelProgram());
    spShader->GetPass(1)->SetVertexProgram(new NiD3DVertexProgram(m_spRenderer));
    EXPECT_TRUE(spShader->AllPassesHaveVertexProgram());
}

TEST_F(NiD3DShaderTest, ReadinessFollowsBindingAndDeviceObjects) {
    ASSERT_TRUE(MakeRenderer());
    NiPointer<NiD3DShader> spShader = new NiD3DShader();
    // The last argument asks for the old value to be saved, which is what lets EndPipeline put
    // lighting back further down.
    spShader->SetRenderState(kRsLighting, 0, true);
    const NiXform kWorld;
    const NiSphereBound kBound;
    // With no renderer bound the call reports failure as 0xFFFFFFFF, where success is 0, and sends
    // nothing to the device.
    EXPECT_EQ(spShader->BeginPipeline(nullptr, nullptr, nullptr, nullptr, nullptr, kWorld, kBound), 0xFFFFFFFFu);
    EXPECT_TRUE(TakeLog().empty());

    EXPECT_FALSE(spShader->BindRenderer(nullptr));
    EXPECT_FALSE(spShader->IsReady());
    ASSERT_TRUE(spShader->BindRenderer(m_spRenderer));
    EXPECT_TRUE(spShader->IsReady());
    // Lighting starts at 1, the opposite of what the shader sets, so both the change to 0 and the
    // return to 1 can be seen.
    m_spRenderer->GetRenderState()->SetRenderState(kRsLighting, 1);
    EXPECT_EQ(spShader->BeginPipeline(nullptr, nullptr, nullptr, nullptr, nullptr, kWorld, kBound), 0u);
    EXPECT_EQ(m_spRenderer->GetRenderState()->GetRenderState(kRsLighting), 0u);
    spShader->EndPipeline(nullptr, nullptr, nullptr, nullptr, nullptr, kWorld, kBound);
    EXPECT_EQ(m_spRenderer->GetRenderState()->GetRenderState(kRsLighting), 1u);

    // Losing the device objects ends readiness but not the binding: restoring them is enough, with
    // no second BindRenderer.
    spShader->ReleaseDeviceObjects();
    EXPECT_FALSE(spShader->IsReady());
    spShader->RestoreDeviceObjects();
    EXPECT_TRUE(spShader->IsReady());
}

TEST_F(NiD3DShaderTest, WorldTransformGoesOutInTheFirstPassOnlyAndBlendStateFollowsThePartition) {
    ASSERT_TRUE(MakeRenderer());
    NiPointer<NiD3DShader> spShader = new NiD3DShader();
    ASSERT_TRUE(spShader->BindRenderer(m_spRenderer));
    AddPass(*spShader);
    AddPass(*spShader);
    const NiXform kWorld;
    const NiSphereBound kBound;
    // The trailing comma ends the transform number, so a longer number starting with the same
    // digits is not counted.
    const std::string kWorldMatrix = "SetTransform(" + std::to_string(kTransformWorld) + ",";
    ASSERT_EQ(spShader->StartPasses(), 2u);
    TakeLog();
    spShader->ApplyTransforms(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWorld, kBound);
    EXPECT_EQ(render_test::CountCalls(TakeLog(), kWorldMatrix), 1u);
    spShader->AdvancePass();
    spShader->ApplyTransforms(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWorld, kBound);
    EXPECT_EQ(render_test::CountCalls(TakeLog(), kWorldMatrix), 0u);

    // Three bones a vertex blend with two weights, in whichever pass.
    NiSkinPartition::Partition kPartition;
    // The last bone's weight is implied as 1 minus the others, hence two weights for three bones.
    // The second pass is current here, so the blend state cannot depend on being in the first.
    kPartition.m_usBonesPerVertex = 3;
    spShader->ApplyTransforms(nullptr, nullptr, &kPartition, nullptr, nullptr, nullptr, kWorld, kBound);
    EXPECT_EQ(m_spRenderer->GetRenderState()->GetRenderState(kRsVertexBlend), static_cast<std::uint32_t>(kVbf2Weights));
}

TEST_F(NiD3DShaderTest, ConstantRecordsOfPerObjectEntriesThatNameExtraData) {
    ASSERT_TRUE(MakeRenderer());
    NiPointer<NiD3DShader> spShader = new NiD3DShader();
    NiPointer<NiTriShape> spShape = new NiTriShape(render_test::MakeShape(3, false, false, 1));
    NiPointer<NiFloatExtraData> spGlow = new NiFloatExtraData(0.5f);
    spGlow->SetName("Glow");
    spShape->AddExtraData(spGlow);
    // This map belongs to the shader and applies to both passes, so its one per-object entry needs
    // room for 1 x 2 = 2 pixel records. The pass maps have two such entries each, which makes 2 x
    // 2 = 4 vertex records.
    spShader->SetPixelConstantMap(MakeMap({{"Glow", 5}}));
    NiPointer<NiD3DShaderConstantMap> spPassMap = MakeMap({{"Glow", 7}, {"Missing", 9}});
    AddPass(*spShader)->SetVertexConstantMap(spPassMap);
    AddPass(*spShader)->SetVertexConstantMap(spPassMap);

    // Attaching resolves the entry keys against the shape's extra data. "Missing" matches nothing,
    // so two of the four vertex places stay unfilled; "Glow" must therefore be on the shape before
    // this call.
    ASSERT_TRUE(spShader->AttachToGeometry(spShape));
    auto* pkData = NiDynamicCast<NiSCMExtraData>(spShape->FindExtraData("__TVR_SCMData"));
    ASSERT_NE(pkData, nullptr);
    EXPECT_EQ(pkData->GetCapacity(NiSCMExtraData::PIXEL), 2u);
    EXPECT_EQ(pkData->GetCapacity(NiSCMExtraData::VERTEX), 4u);
    // The low bits hold the start register, 5 or 7. The pixel records, made from the shader's own
    // map, also have 0xFF0000 set, while the vertex records from the pass maps are the bare
    // register.
    EXPECT_EQ(Records(*pkData, NiSCMExtraData::PIXEL), (std::vector<std::uint32_t>{0xFF0005u, 0xFF0005u}));
    EXPECT_EQ(Records(*pkData, NiSCMExtraData::VERTEX), (std::vector<std::uint32_t>{7u, 7u}));
    EXPECT_EQ(pkData->GetEntry(NiSCMExtraData::VERTEX, 0)->m_pkData, spGlow.Get());

    // Drawing rewinds both read positions.
    pkData->SetReadPosition(NiSCMExtraData::PIXEL, 2);
    pkData->SetReadPosition(NiSCMExtraData::VERTEX, 1);
    ASSERT_EQ(spShader->StartPasses(), 2u);
    spShader->ApplyPrograms(spShape, nullptr, nullptr, nullptr, nullptr, nullptr, NiXform(), NiSphereBound());
    EXPECT_EQ(pkData->GetReadPosition(NiSCMExtraData::PIXEL), 0u);
    EXPECT_EQ(pkData->GetReadPosition(NiSCMExtraData::VERTEX), 0u);

    // Maps without per-object entries leave the geometry without the records.
    NiPointer<NiD3DShader> spPlain = new NiD3DShader();
    AddPass(*spPlain)->SetPixelConstantMap(MakeMap({}));
    // The shape still carries the first shader's records, so attaching has to remove them and not
    // merely add none. The shape's own "Glow" data must survive that.
    ASSERT_TRUE(spPlain->AttachToGeometry(spShape));
    EXPECT_EQ(spShape->FindExtraData("__TVR_SCMData"), nullptr);
    EXPECT_NE(spShape->FindExtraData("Glow"), nullptr);
}

TEST_F(NiD3DShaderTest, DyingShaderLeavesTheRegistryCacheAndTheShaderList) {
    ASSERT_TRUE(MakeRenderer());
    NiPointer<CacheRegistry> spRegistry = new CacheRegistry();
    // The registry is global, so the test sets it back to null at its end to keep later tests from
    // reaching this one.
    NiShaderRegistry::SetRegistry(spRegistry);
    NiPointer<NiD3DShader> spShader = new NiD3DShader();
    spShader->SetName("Skin");
    spShader->SetImplementation(2);
    // A default choice is also looked up under implementation -1, so this shader has two entries
    // to clear: "Skin2" and "Skin-1".
    spShader->SetDefaultChoice(true);
    NiPointer<NiD3DShader> spOther = new NiD3DShader();
    spRegistry->m_kCache["Skin2"] = spShader;
    spRegistry->m_kCache["Skin-1"] = spShader;
    spRegistry->m_kCache["Skin3"] = spOther;
    m_spRenderer->AddToShaderList(spShader);
    ASSERT_EQ(m_spRenderer->GetShaderListCount(), 1u);

    // This was the last reference, as neither the cache nor the renderer's list holds one. The
    // destructor drops the entry of the shader's own implementation first, then the -1 entry, and
    // leaves "Skin3" alone.
    spShader = nullptr;
    EXPECT_EQ(spRegistry->m_kDropped, (std::vector<std::string>{"Skin2", "Skin-1"}));
    EXPECT_EQ(spRegistry->m_kCache.size(), 1u);
    EXPECT_EQ(m_spRenderer->GetShaderListCount(), 0u);

    // An entry of another shader under its name stays.
    spOther->SetName("Skin");
    spOther->SetImplementation(2);
    spRegistry->m_kCache["Skin2"] = spOther;
    NiPointer<NiD3DShader> spThird = new NiD3DShader();
    spThird->SetName("Skin");
    spThird->SetImplementation(2);
    // The third shader finds spOther under "Skin2", sees that it is not itself, and uncaches
    // nothing, so the two earlier drops remain the whole list.
    spThird = nullptr;
    EXPECT_EQ(spRegistry->m_kDropped.size(), 2u);
    NiShaderRegistry::SetRegistry(nullptr);
}

TEST_F(NiD3DShaderTest, GeometryIsPackedInTheFirstPassAndItsStreamsBoundInEvery) {
    ASSERT_TRUE(MakeRenderer());
    NiPointer<NiD3DShader> spShader = new NiD3DShader();
    ASSERT_TRUE(spShader->BindRenderer(m_spRenderer));
    AddPass(*spShader);
    AddPass(*spShader);
    NiPointer<NiTriShape> spShape = new NiTriShape(render_test::MakeShape(4, true, false, 1, 2));
    NiDX9GeometryGroup* pkGroup = m_spRenderer->GetDefaultGeometryGroup();
    // Buffer data is attached to the model data here, but the vertex buffer itself is not created
    // until the first pass binds the geometry.
    pkGroup->CreateBufferData(spShape->GetModelData(), nullptr);
    auto* pkOwn = static_cast<NiDX9GeometryBufferData*>(spShape->GetModelData()->GetRendererData());
    ASSERT_NE(pkOwn, nullptr);

    ASSERT_EQ(spShader->StartPasses(), 2u);
    TakeLog();
    // No buffer data is passed in, so the shader has to find the block attached to the model data
    // and return that one.
    EXPECT_EQ(spShader->BindGeometryBuffers(spShape, nullptr, nullptr, nullptr), pkOwn);
    const std::vector<std::string> kFirst = TakeLog();
    EXPECT_EQ(render_test::CountCalls(kFirst, "CreateVertexBuffer("), 1u);
    EXPECT_EQ(render_test::CountCalls(kFirst, "SetStreamSource(0, VertexBuffer#"), 1u);
    EXPECT_EQ(render_test::CountCalls(kFirst, "SetIndices(IndexBuffer#"), 1u);

    // With everything marked dirty, packing again would lock a buffer. No Lock in the second pass
    // therefore shows that packing belongs to the first pass, while the stream is still bound
    // again.
    spShape->GetModelData()->MarkDirty(NiGeometryData::DIRTY_MASK);
    spShader->AdvancePass();
    EXPECT_EQ(spShader->BindGeometryBuffers(spShape, nullptr, pkOwn, nullptr), pkOwn);
    const std::vector<std::string> kSecond = TakeLog();
    EXPECT_EQ(render_test::CountCalls(kSecond, "Lock("), 0u);
    EXPECT_EQ(render_test::CountCalls(kSecond, "SetStreamSource(0, VertexBuffer#"), 1u);
    pkGroup->ReleaseGeometryBufferData(spShape->GetModelData());
}
