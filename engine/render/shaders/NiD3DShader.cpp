/*
 * Drives a geometry through a list of passes and owns the shader-wide state around them.
 * BeginPipeline sets up what holds for the whole draw and EndPipeline puts the saved render states
 * back; between them StartPasses and AdvancePass choose the current pass, on which the texture,
 * transform, buffer and program steps work. The pass index decides which work is done once, in
 * pass 0, and which is repeated. Separately, BuildConstantMapData gathers a geometry's per-object
 * constants into one extra data object, which ApplyPrograms rewinds before setting up the
 * programs.
 */
#include "engine/render/shaders/NiD3DShader.h"

#include "engine/core/extradata/NiSCMExtraData.h"
#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/geometry/NiGeometryData.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/shader/NiShaderRegistry.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/render/NiD3DShaderVertexLayout.h"
#include "engine/render/NiD3DStateCache.h"
#include "engine/render/NiDX9BoneMatrices.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/shaders/NiD3DRenderStateGroup.h"
#include "engine/render/shaders/NiD3DShaderConstantMap.h"

// Constant-initialized, so the type object is usable before any dynamic initializer runs.
constinit const NiTypeObject NiD3DShader::ms_kTypeObject("NiD3DShader", &NiD3DShaderInterface::ms_kTypeObject);

namespace {

// The implementation a default-choice shader is also cached under.
constexpr std::uint32_t kCacheAsDefault = 0xFFFFFFFFu;
// The lower half of a record word: the entry's start register.
constexpr std::uint32_t kRecordRegisterMask = 0xFFFFu;

// The registry forgets the shader under the implementation, unless it holds another there.
void UncacheIfHeld(NiShaderRegistry& kRegistry, const NiShader* pkShader, std::uint32_t uiImplementation) {
    if (kRegistry.FindCachedShader(pkShader->GetName(), uiImplementation) == pkShader) {
        kRegistry.UncacheShader(pkShader->GetName(), uiImplementation);
    }
}

// Each pass's pixel program, then its vertex program, over the whole pass array.
template <class Visit>
void ForEachProgram(const NiD3DPassArray& kPasses, Visit&& visit) {
    // Goes by the array's size, not the shader's pass count, so empty slots must be skipped. A
    // program shared by two passes is visited twice.
    for (std::uint32_t i = 0; i < kPasses.GetSize(); ++i) {
        NiD3DShaderPass* pkPass = kPasses.GetAt(i);
        if (!pkPass) continue;
        if (NiD3DPixelProgram* pkPixel = pkPass->GetPixelProgram()) visit(*pkPixel);
        if (NiD3DVertexProgram* pkVertex = pkPass->GetVertexProgram()) visit(*pkVertex);
    }
}

bool HasVertexProgram(const NiD3DShaderPass* pkPass) { return pkPass && pkPass->GetVertexProgram(); }
bool HasPixelProgram(const NiD3DShaderPass* pkPass) { return pkPass && pkPass->GetPixelProgram(); }

// With no passes this answers true, while AnyPass answers false. An empty slot counts as a pass
// without the program, because the tests check the pointer first.
bool AllPasses(const NiD3DPassArray& kPasses, std::uint32_t uiCount, bool (*pfnTest)(const NiD3DShaderPass*)) {
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        if (!pfnTest(kPasses.GetAt(i))) return false;
    }
    return true;
}

bool AnyPass(const NiD3DPassArray& kPasses, std::uint32_t uiCount, bool (*pfnTest)(const NiD3DShaderPass*)) {
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        if (pfnTest(kPasses.GetAt(i))) return true;
    }
    return false;
}

// Sizes the record arrays for BuildConstantMapData, so it must count at least every entry
// AppendObjectRecords can append. Both therefore select the same entry kind.
std::uint32_t CountObjectEntries(const NiD3DShaderConstantMap* pkMap) {
    if (!pkMap) return 0;
    std::uint32_t uiCount = 0;
    for (std::uint32_t i = 0; i < pkMap->GetEntryCount(); ++i) {
        if (pkMap->GetEntry(i)->GetKind() == NiD3DConstantMapEntry::KIND_OBJECT) ++uiCount;
    }
    return uiCount;
}

// Each record pairs the extra data found under the entry's key with a word: uiUpper in the upper
// half, the start register in the lower. Register 5 gives 0x00FF0005 for a shader-wide map and
// 0x00000005 for a pass's own map. Entries whose key the geometry lacks are skipped, so fewer
// records than counted may be appended.
void AppendObjectRecords(const NiD3DShaderConstantMap* pkMap, std::uint32_t uiUpper, NiGeometry& kGeometry,
                         NiSCMExtraData& kData, NiSCMExtraData::Array eArray) {
    if (!pkMap) return;
    for (std::uint32_t i = 0; i < pkMap->GetEntryCount(); ++i) {
        const NiD3DConstantMapEntry* pkEntry = pkMap->GetEntry(i);
        if (pkEntry->GetKind() != NiD3DConstantMapEntry::KIND_OBJECT) continue;
        NiExtraData* pkExtra = kGeometry.FindExtraData(pkEntry->GetKey());
        if (!pkExtra) continue;
        kData.Append(eArray, uiUpper | (pkEntry->GetStartRegister() & kRecordRegisterMask), pkExtra);
    }
}

}  // namespace

NiD3DShader::NiD3DShader() : m_kPasses(2, 2) {}

NiD3DShader::~NiD3DShader() {
    // The cache is searched by name, so a shader without one has no entry to remove.
    if (NiShaderRegistry* pkRegistry = NiShaderRegistry::GetRegistry(); pkRegistry && GetName() && *GetName()) {
        UncacheIfHeld(*pkRegistry, this, GetImplementation());
        if (IsDefaultChoice()) UncacheIfHeld(*pkRegistry, this, kCacheAsDefault);
    }
    if (NiDX9Renderer* pkListing = GetListingRenderer()) pkListing->RemoveFromShaderList(this);
    // The group is held by a plain pointer, so it has to be given back by hand.
    if (m_pkRenderStates) m_pkRenderStates->Release();
}

bool NiD3DShader::AttachToGeometry(NiGeometry* pkGeometry) {
    BuildConstantMapData(pkGeometry);
    return true;
}

bool NiD3DShader::BindRenderer(NiDX9Renderer* pkRenderer) {
    if (!pkRenderer) {
        // Unbound, so that a shader outliving its renderer keeps nothing of it.
        NiD3DShaderInterface::BindRenderer(nullptr);
        m_bReady = false;
        return false;
    }
    NiD3DShaderInterface::BindRenderer(pkRenderer);
    m_bReady = true;
    return true;
}

std::uint32_t NiD3DShader::BeginPipeline(NiGeometry*, NiSkinInstance*, NiDX9GeometryBufferData*,
                                         const NiActiveProperties* pkProperties, const NiEffectState* pkEffects,
                                         const NiXform&, const NiSphereBound&) {
    // Callers must check for this value, which is 0xFFFFFFFF as an unsigned result; nothing has
    // been applied at that point.
    if (!m_bReady) return static_cast<std::uint32_t>(-1);
    if (m_bApplyPropertyStates && pkProperties && m_pkStateCache) m_pkStateCache->ApplyPropertyState(*pkProperties);
    if (m_bUpdateLights && m_pkRenderer && m_pkRenderer->GetLightManager()) {
        m_pkRenderer->GetLightManager()->SetState(pkEffects, pkProperties ? pkProperties->GetTexturing() : nullptr,
                                                  pkProperties ? pkProperties->GetVertexColor() : nullptr);
    }
    // Comes after the property states, so that where both set the same render state the shader's
    // own value stands.
    if (m_pkRenderStates) m_pkRenderStates->Apply();
    return 0;
}

// Returns the number of passes to draw. With none, the current pass becomes null and the per-pass
// steps skip their pass work.
std::uint32_t NiD3DShader::StartPasses() {
    m_uiCurrentPass = 0;
    MakeCurrent(m_uiPassCount != 0 ? m_kPasses.GetAt(0) : nullptr);
    return m_uiPassCount;
}

// Returns how many passes are left, counting the one just made current. With three passes
// StartPasses gives 3, then the calls here give 2, 1 and 0. The old pass restores its states
// before the next becomes current, as the pointer to it is replaced.
std::uint32_t NiD3DShader::AdvancePass() {
    if (m_spCurrentPass) m_spCurrentPass->RestoreStates();
    ++m_uiCurrentPass;
    if (m_uiCurrentPass >= m_uiPassCount) {
        // Pinned to the count, so that further calls neither run the index on nor reach past the
        // passes.
        m_uiCurrentPass = m_uiPassCount;
        return 0;
    }
    MakeCurrent(m_kPasses.GetAt(m_uiCurrentPass));
    return m_uiPassCount - m_uiCurrentPass;
}

void NiD3DShader::MakeCurrent(NiD3DShaderPass* pkPass) { m_spCurrentPass = pkPass; }

std::uint32_t NiD3DShader::PreparePass(NiGeometry*, NiSkinInstance*, NiDX9GeometryBufferData*,
                                       const NiActiveProperties*, const NiEffectState*, const NiXform&,
                                       const NiSphereBound&) {
    if (m_spCurrentPass) m_spCurrentPass->ApplyTextures();
    return 0;
}

std::uint32_t NiD3DShader::ApplyTransforms(NiGeometry*, NiSkinInstance* pkSkin, NiSkinPartition::Partition* pkPartition,
                                           NiDX9GeometryBufferData*, const NiActiveProperties*,
                                           const NiEffectState*,
                                           const NiXform& kWorld, const NiSphereBound&) {
    if (!m_pkRenderer) return 0;
    if (pkPartition) {
        // The matrices depend on the skin and the world transform, not on the pass, so later
        // passes do without the calculation.
        if (m_uiCurrentPass == 0) {
            m_pkRenderer->CalculateBoneMatrices(pkSkin, kWorld, false, NiDX9BoneMatrices::kKind4x4, false);
        }
        // Bones per vertex less one weight: the last weight is implied.
        const std::uint32_t uiBones = pkPartition->m_usBonesPerVertex;
        // Four bones give 3 and one bone gives 0. The test for zero keeps the unsigned subtraction
        // from wrapping.
        if (m_pkStateCache) m_pkStateCache->SetVertexBlend(uiBones > 0 ? uiBones - 1 : 0);
        m_pkRenderer->SetSkinnedModelTransforms(pkSkin, pkPartition, kWorld);
    } else if (m_uiCurrentPass == 0) {
        // Blending is switched off explicitly, since a skinned draw before this one may have left
        // it on.
        if (m_pkStateCache) m_pkStateCache->SetVertexBlend(0);
        m_pkRenderer->SetModelTransform(kWorld, true);
    }
    return 0;
}

// Lets the current pass set up its programs first, then updates the shader-wide constant maps,
// each only if the pass has a program of that kind to receive the constants. The result is that of
// the pass's setup, or 0 when there is no current pass.
std::uint32_t NiD3DShader::ApplyPrograms(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                         NiSkinPartition::Partition* pkPartition,
                                         NiDX9GeometryBufferData* pkBufferData, const NiActiveProperties* pkProperties,
                                         const NiEffectState* pkEffects, const NiXform& kWorld,
                                         const NiSphereBound& kBound) {
    // Most geometry carries no extra data: no name to look up then.
    if (pkGeometry && pkGeometry->GetExtraDataCount() != 0) {
        if (auto* pkData = NiDynamicCast<NiSCMExtraData>(pkGeometry->FindExtraData(SCM_DATA_NAME))) {
            pkData->RewindReadPositions();
        }
    }
    if (!m_spCurrentPass) return 0;
    const std::uint32_t uiResult = m_spCurrentPass->SetupShaderPrograms(
        pkGeometry, pkSkin, pkPartition, pkBufferData, pkProperties, pkEffects, kWorld, kBound, m_uiCurrentPass);
    if (m_spPixelConstants && m_spCurrentPass->GetPixelProgram()) {
        m_spPixelConstants->Update(m_spCurrentPass->GetPixelProgram(), pkGeometry, pkSkin, pkPartition, pkBufferData,
                                   pkProperties, pkEffects, kWorld, kBound, m_uiCurrentPass, true);
    }
    if (m_spVertexConstants && m_spCurrentPass->GetVertexProgram()) {
        m_spVertexConstants->Update(m_spCurrentPass->GetVertexProgram(), pkGeometry, pkSkin, pkPartition,
                                    pkBufferData, pkProperties, pkEffects, kWorld, kBound, m_uiCurrentPass, true);
    }
    // The layout belongs to the shader and not to a pass, so the declaration is set once, in pass
    // 0.
    if (m_uiCurrentPass == 0 && m_spVertexLayout && m_pkStateCache) {
        m_pkStateCache->SetVertexDeclaration(m_spVertexLayout->GetDeclaration());
    }
    return uiResult;
}

// Returns the buffer record whose streams were sent, or null when packing failed, in which case
// nothing is sent. When this pass does not pack, the record the caller gave is sent as it is.
NiDX9GeometryBufferData* NiD3DShader::BindGeometryBuffers(NiGeometry* pkGeometry,
                                                          NiSkinPartition::Partition* pkPartition,
                                                          NiDX9GeometryBufferData* pkBufferData,
                                                          const NiActiveProperties*) {
    NiGeometryData* pkData = pkGeometry ? pkGeometry->GetModelData() : nullptr;
    const bool bVolatile = pkData && pkData->GetConsistency() == NiGeometryData::VOLATILE;
    // The partition's or the geometry's own buffer data; the one given when it has none yet.
    void* pvOwn = pkData ? (pkPartition ? pkPartition->m_pvRendererData : pkData->GetRendererData()) : nullptr;
    NiDX9GeometryBufferData* pkPacked = pvOwn ? static_cast<NiDX9GeometryBufferData*>(pvOwn) : pkBufferData;
    // Pass 0 packs. A later pass of a batch comes after the other geometries' first passes:
    // vertices written into a record those filled since are gone and are written again.
    const bool bPack = m_uiCurrentPass == 0 || (pkPartition && bVolatile) ||
                       (pkPacked && pkPacked->StreamTakenOver());
    if (pkData && m_pkRenderer && bPack) {
        // The cast yields null for an unskinned geometry, and that null is handed on to the
        // packing calls.
        auto* pkSkin = NiDynamicCast<NiSkinInstance>(pkGeometry->GetSkinInstance());
        const bool bPacked =
            pkPartition ? m_pkRenderer->PackSkinPartitionBuffers(pkPacked, pkData, pkSkin, pkPartition,
                                                                 m_spVertexLayout, false)
                        : m_pkRenderer->PackGeometryBuffers(pkPacked, pkData, pkSkin, m_spVertexLayout, false);
        if (!bPacked) return nullptr;
        // From here on the packed record replaces the caller's, both for sending and as the
        // result.
        pkBufferData = pkPacked;
    }
    if (pkBufferData && m_spDevice) pkBufferData->SendBuffers(*m_spDevice);
    return pkBufferData;
}

std::uint32_t NiD3DShader::EndPipeline(NiGeometry*, NiSkinInstance*, NiDX9GeometryBufferData*,
                                       const NiActiveProperties*, const NiEffectState*, const NiXform&,
                                       const NiSphereBound&) {
    // Undoes only the states set with saving in BeginPipeline; unsaved ones stay in effect.
    if (m_pkRenderStates) m_pkRenderStates->Restore();
    return 0;
}

void NiD3DShader::SetVertexLayout(NiD3DShaderVertexLayout* pkLayout) { m_spVertexLayout = pkLayout; }

// The passes and program objects stay; only their device shaders go. Clearing the ready flag makes
// BeginPipeline refuse to draw until RestoreDeviceObjects or a new BindRenderer.
void NiD3DShader::ReleaseDeviceObjects() {
    ForEachProgram(m_kPasses, [](auto& rkProgram) { rkProgram.ReleaseShader(); });
    m_bReady = false;
}

void NiD3DShader::RestoreDeviceObjects() {
    // Without a renderer the shader stays not ready, even if its passes are complete.
    if (!m_pkRenderer) return;
    ForEachProgram(m_kPasses, [](auto& rkProgram) { rkProgram.RestoreShader(); });
    m_bReady = true;
}

bool NiD3DShader::AllPassesHaveVertexProgram() const {
    return AllPasses(m_kPasses, m_uiPassCount, HasVertexProgram);
}

bool NiD3DShader::AnyPassHasVertexProgram() const { return AnyPass(m_kPasses, m_uiPassCount, HasVertexProgram); }

bool NiD3DShader::AllPassesHavePixelProgram() const { return AllPasses(m_kPasses, m_uiPassCount, HasPixelProgram); }

bool NiD3DShader::AnyPassHasPixelProgram() const { return AnyPass(m_kPasses, m_uiPassCount, HasPixelProgram); }

// Setting the slots to null drops the shader's references; the array keeps its capacity for passes
// appended later. The current pass is dropped too, as it holds a reference of its own.
void NiD3DShader::ClearPasses() {
    for (std::uint32_t i = 0; i < m_uiPassCount && i < m_kPasses.GetSize(); ++i) m_kPasses.SetAt(i, nullptr);
    m_spCurrentPass = nullptr;
    m_uiPassCount = 0;
    m_uiCurrentPass = 0;
}

void NiD3DShader::AppendPass(NiD3DShaderPass* pkPass) {
    if (!pkPass) return;
    // Room is made before the pass is stored. With a capacity of 2 and a grow step of 2, the third
    // pass raises the capacity to 4.
    if (m_uiPassCount >= m_kPasses.GetCapacity()) {
        m_kPasses.SetCapacity(m_kPasses.GetCapacity() + m_kPasses.GetGrowStep());
    }
    m_kPasses.SetAt(m_uiPassCount, pkPass);
    ++m_uiPassCount;
}

void NiD3DShader::SetRenderState(std::uint32_t uiState, std::uint32_t uiValue, bool bSave) {
    if (!m_pkRenderStates) m_pkRenderStates = NiD3DRenderStateGroup::Create();
    m_pkRenderStates->SetRenderState(uiState, uiValue, bSave);
}

void NiD3DShader::SetPixelConstantMap(NiD3DShaderConstantMap* pkMap) { m_spPixelConstants = pkMap; }
void NiD3DShader::SetVertexConstantMap(NiD3DShaderConstantMap* pkMap) { m_spVertexConstants = pkMap; }

// Replaces the geometry's records in two rounds, first counting and then filling. Keys are looked
// up now, so a change to the maps, the passes or the geometry's extra data shows only after
// another build.
void NiD3DShader::BuildConstantMapData(NiGeometry* pkGeometry) {
    if (!pkGeometry) return;
    // Removed before the early return below, so that old records do not outlive the maps they came
    // from.
    pkGeometry->RemoveExtraData(SCM_DATA_NAME);

    // Shader-wide entries are recorded again for each pass, hence the product. Three such entries
    // over two passes, with one entry in each pass's own map, make 3 * 2 + 1 + 1 = 8 records.
    std::uint32_t uiVertex = CountObjectEntries(m_spVertexConstants) * m_uiPassCount;
    std::uint32_t uiPixel = CountObjectEntries(m_spPixelConstants) * m_uiPassCount;
    for (std::uint32_t i = 0; i < m_uiPassCount; ++i) {
        const NiD3DShaderPass* pkPass = m_kPasses.GetAt(i);
        if (!pkPass) continue;
        uiVertex += CountObjectEntries(pkPass->GetVertexConstantMap());
        uiPixel += CountObjectEntries(pkPass->GetPixelConstantMap());
    }
    if (uiVertex == 0 && uiPixel == 0) return;

    NiPointer<NiSCMExtraData> spData = new NiSCMExtraData(SCM_DATA_NAME, uiVertex, uiPixel);
    for (std::uint32_t i = 0; i < m_uiPassCount; ++i) {
        const NiD3DShaderPass* pkPass = m_kPasses.GetAt(i);
        AppendObjectRecords(m_spPixelConstants, SHADER_WIDE_RECORD, *pkGeometry, *spData, NiSCMExtraData::PIXEL);
        AppendObjectRecords(m_spVertexConstants, SHADER_WIDE_RECORD, *pkGeometry, *spData, NiSCMExtraData::VERTEX);
        // Tested only after the shader-wide records are appended, because the count above includes
        // them for empty slots as well.
        if (!pkPass) continue;
        AppendObjectRecords(pkPass->GetPixelConstantMap(), 0, *pkGeometry, *spData, NiSCMExtraData::PIXEL);
        AppendObjectRecords(pkPass->GetVertexConstantMap(), 0, *pkGeometry, *spData, NiSCMExtraData::VERTEX);
    }
    pkGeometry->AddExtraData(spData);
}
