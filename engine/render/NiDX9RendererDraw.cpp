// NiDX9Renderer's draw paths for triangle shapes, strips and batches: the shader pipeline
// around the draw calls, drawing by skin partitions, and the batch queue.

#include "engine/render/NiDX9Renderer.h"

#include "core/stats/BrRenderCounters.h"
#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/geometry/NiGeometryData.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/geometry/NiTriStrips.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/core/skin/NiSkinPartition.h"
#include "engine/render/NiD3DShaderVertexLayout.h"
#include "engine/render/NiDX9DebugChannel.h"
#include "engine/render/NiDX9GeometryBufferData.h"
#include "engine/render/shaders/NiD3DDefaultShader.h"
#include "engine/render/shaders/NiD3DShaderInterface.h"

#include <cstdio>

namespace {

// Draws triangle shapes and strips through Direct3D 9 shader pipelines, one geometry at a time or
// in batches. DrawTriangles settles whether a geometry is drawn whole or by skin partitions, has
// its buffer data made through AddToGeometryGroup, and hands it to DrawShapePrimitive or
// DrawSkinnedPrimitive. A pipeline keeps a fixed order: BeginPipeline and RefreshPipeline once,
// then in each pass PreparePass, ApplyTransforms, BindGeometryBuffers, ApplyPrograms, the commit
// of constants, the draw and AfterDraw, and last EndPipeline. A batch is opened by StartBatch,
// filled by the queue methods and drawn by EndBatch under one shader, taken from the first
// geometry queued.
bool g_bDisableSoftware = false;

// Both inline: most geometry has neither a shader nor a skin, and finds so with one load.
[[gnu::always_inline]] inline NiD3DShaderInterface* D3DShaderOf(const NiGeometry* pkGeometry) {
    NiShader* pkShader = pkGeometry ? pkGeometry->GetShader() : nullptr;
    // The kind is checked before the cast, so a shader of some other class counts as none, and the
    // draw paths then turn to m_spDefaultShader.
    if (!pkShader || !pkShader->GetTypeObject()->IsKindOf(NiD3DShaderInterface::ms_kTypeObject)) return nullptr;
    return static_cast<NiD3DShaderInterface*>(pkShader);
}

[[gnu::always_inline]] inline NiSkinInstance* SkinOf(const NiGeometry* pkGeometry) {
    NiObject* pkSkin = pkGeometry ? pkGeometry->GetSkinInstance() : nullptr;
    return pkSkin ? NiDynamicCast<NiSkinInstance>(pkSkin) : nullptr;
}

// A partition object with a zero count or no array also comes back as null, so callers may read
// GetPartitions()[0] once they have a non-null result.
NiSkinPartition* PartitionsOf(const NiSkinInstance* pkSkin) {
    NiSkinPartition* pkPartition = pkSkin ? pkSkin->GetSkinPartition() : nullptr;
    return pkPartition && pkPartition->GetPartitionCount() != 0 && pkPartition->GetPartitions() ? pkPartition
                                                                                                 : nullptr;
}

// The cast is unchecked: the pointer must be null or lead to a NiDX9GeometryBufferData.
NiDX9GeometryBufferData* BufferDataOf(const NiSkinPartition::Partition& kPartition) {
    return static_cast<NiDX9GeometryBufferData*>(kPartition.m_pvRendererData);
}

NiDX9GeometryBufferData* BufferDataOf(const NiGeometryData* pkData) {
    return pkData ? static_cast<NiDX9GeometryBufferData*>(pkData->GetRendererData()) : nullptr;
}

// Both DrawSkinnedPrimitive and EndBatch report through here, once for each partition left out and
// again in each further pass.
void WriteSkippedPartition(std::uint32_t uiBones) {
    char acLine[128];
    std::snprintf(acLine, sizeof(acLine), "DrawSkinnedPrimitive> Cannot render partition with %d bones without a shader!\n",
                  static_cast<int>(uiBones));
    NiDX9DebugChannel::Output(acLine);
}

}  // namespace

// The flag is one for the process, not one per renderer. It takes effect in DrawTriangles, where a
// skinned shape without partitions is then left undrawn; strips and batches do not consult it.
void NiDX9Renderer::SetDisableSoftware(bool bDisable) { g_bDisableSoftware = bDisable; }
bool NiDX9Renderer::GetDisableSoftware() { return g_bDisableSoftware; }

// --- Draw calls --------------------------------------------------------------------------------

// Inline into each draw path of this file: a steady draw spends little else.
[[gnu::always_inline]] inline void NiDX9Renderer::DrawBufferData(const NiDX9GeometryBufferData& kBufferData,
                                                                 std::uint32_t uiType, std::uint32_t uiVertices) {
    gfx::GfxDevice* pkDevice = m_spDevice.Get();
    // Direct3D takes the base vertex of an indexed draw as a signed number and adds it to each
    // index: with a base of 100, index 5 reads vertex 105.
    const auto iBase = static_cast<std::int32_t>(kBufferData.GetBaseVertexIndex());
    // Without an index buffer the vertices are drawn in the order they are stored, starting at the
    // base vertex, and uiVertices is not needed.
    if (!kBufferData.GetIndexBuffer()) {
        const std::uint32_t uiPrimitives = kBufferData.GetPrimitiveCount();
        if (uiPrimitives == 0) return;
        pkDevice->DrawPrimitive(uiType, kBufferData.GetBaseVertexIndex(), uiPrimitives);
        g_kRenderCounters.AddDrawCall(uiPrimitives);
        return;
    }
    const std::uint16_t* pusLengths = kBufferData.GetStripLengths();
    // No strip lengths means that one indexed call covers everything from index 0. A zero
    // primitive count issues no call and adds nothing to the counters.
    if (!pusLengths) {
        const std::uint32_t uiPrimitives = kBufferData.GetPrimitiveCount();
        if (uiPrimitives == 0) return;
        pkDevice->DrawIndexedPrimitive(uiType, iBase, 0, uiVertices, 0, uiPrimitives);
        g_kRenderCounters.AddDrawCall(uiPrimitives);
        return;
    }
    // The strips lie one after another in the index buffer, so each starts where the lengths
    // before it end. With lengths 5, 2 and 4, the first draws 3 triangles from index 0, the second
    // draws nothing, and the third draws 2 triangles from index 7.
    std::uint32_t uiStart = 0;
    for (std::uint32_t uiStrip = 0; uiStrip < kBufferData.GetStripCount(); ++uiStrip) {
        const std::uint32_t uiLength = pusLengths[uiStrip];
        // A strip of fewer than three indices holds no triangle; its indices are still there.
        if (uiLength >= 3) {
            pkDevice->DrawIndexedPrimitive(uiType, iBase, 0, uiVertices, uiStart, uiLength - 2);
            g_kRenderCounters.AddDrawCall(uiLength - 2);
        }
        uiStart += uiLength;
    }
}

// --- Pipeline ----------------------------------------------------------------------------------

[[gnu::always_inline]] inline bool NiDX9Renderer::DrawSteadyShape(NiD3DDefaultShader* pkShader, NiGeometry* pkGeometry,
                                                                  const NiXform& kWorld,
                                                                  NiDX9GeometryBufferData* pkBufferData) {
    // A null result means that the shader does not take this geometry the short way. Nothing is
    // drawn or ended here then, and the false return sends the caller to the full pipeline.
    NiDX9GeometryBufferData* pkDrawn =
        pkShader->BeginSteadyDraw(pkGeometry, pkBufferData, GetCurrentProperties(), GetCurrentEffects(), kWorld);
    if (!pkDrawn) return false;
    m_spRenderState->CommitShaderConstants();
    // The draw uses the buffer data the shader returned, which need not be the one passed in.
    DrawBufferData(*pkDrawn, pkDrawn->GetPrimitiveType(), pkDrawn->GetVertexCount());
    pkShader->EndSteadyDraw();
    // Cleared after the draw so that the setting does not carry over to the next geometry.
    m_spRenderState->SetSkinningScaleFlag(false);
    return true;
}

[[gnu::always_inline]] inline void NiDX9Renderer::DrawShapePrimitive(NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                                                     const NiXform& kWorld, const NiSphereBound& kBound,
                                                                     NiDX9GeometryBufferData* pkBufferData,
                                                                     bool bCopyWorld) {
    if (m_bDeviceLost || !m_spRenderState) return;
    // The steady draw reads the transform given, and nothing it calls can move it; a
    // pipeline gets a copy when asked for one.
    const auto PipelineWorld = [this, &kWorld, bCopyWorld]() -> const NiXform& {
        // The copy is made only when a full pipeline is about to run, so a steady draw never pays
        // for it. DrawTriangles asks for it; DrawPrimitive does not, and its pipeline reads the
        // caller's transform in place.
        if (!bCopyWorld) return kWorld;
        m_kCurrentWorld = kWorld;
        return m_kCurrentWorld;
    };
    NiD3DShaderInterface* pkShader = D3DShaderOf(pkGeometry);
    // Geometry without a shader of its own is treated just like geometry that names the default
    // shader: the steady draw is tried first and the full pipeline is the fallback. With no
    // default shader set, nothing is drawn.
    if (!pkShader || pkShader == m_spDefaultShader) {
        if (NiD3DDefaultShader* pkDefault = m_spDefaultShader) {
            if (!DrawSteadyShape(pkDefault, pkGeometry, kWorld, pkBufferData)) {
                RunShapePipeline(pkDefault, pkGeometry, pkSkin, PipelineWorld(), kBound, pkBufferData);
            }
        }
        return;
    }
    RunShapePipeline(pkShader, pkGeometry, pkSkin, PipelineWorld(), kBound, pkBufferData);
}

// The geometry data argument is ignored; what is drawn comes from pkBufferData and the shader. No
// copy of kWorld is made, so it must stay alive and unchanged until the call returns.
void NiDX9Renderer::DrawPrimitive(NiGeometry* pkGeometry, NiGeometryData*, NiSkinInstance* pkSkin,
                                  const NiXform& kWorld, const NiSphereBound& kBound,
                                  NiDX9GeometryBufferData* pkBufferData) {
    DrawShapePrimitive(pkGeometry, pkSkin, kWorld, kBound, pkBufferData, false);
}

// A template so that the same steps serve the default shader through its own class and other
// shaders through the interface.
template <class ShaderT>
void NiDX9Renderer::RunShapePipeline(ShaderT* pkShader, NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                     const NiXform& kWorld, const NiSphereBound& kBound,
                                     NiDX9GeometryBufferData* pkBufferData) {
    NiActiveProperties* pkProperties = GetCurrentProperties();
    NiEffectState* pkEffects = GetCurrentEffects();
    // Any value but 0 is a refusal. EndPipeline is not called then, as it pairs only with a
    // BeginPipeline that succeeded.
    if (pkShader->BeginPipeline(pkGeometry, pkSkin, pkBufferData, pkProperties, pkEffects, kWorld, kBound) != 0) {
        return;
    }
    pkShader->RefreshPipeline(pkGeometry, pkSkin, pkBufferData, pkProperties, pkEffects, kWorld, kBound);
    // A shader that starts no passes skips the loop, but its pipeline is still ended below.
    if (pkShader->StartPasses() != 0) {
        do {
            pkShader->PreparePass(pkGeometry, pkSkin, pkBufferData, pkProperties, pkEffects, kWorld, kBound);
            // The null partition here and in the calls below stands for the geometry drawn whole.
            pkShader->ApplyTransforms(pkGeometry, pkSkin, nullptr, pkBufferData, pkProperties, pkEffects, kWorld,
                                      kBound);
            // The shader may answer with other buffer data than it was given, or with null. On
            // null the programs are still applied, with pkBufferData in its place, and only the
            // draw call is left out; AfterDraw and the remaining passes go on.
            NiDX9GeometryBufferData* pkDrawn =
                pkShader->BindGeometryBuffers(pkGeometry, nullptr, pkBufferData, pkProperties);
            pkShader->ApplyPrograms(pkGeometry, pkSkin, nullptr, pkDrawn ? pkDrawn : pkBufferData, pkProperties,
                                    pkEffects, kWorld, kBound);
            // This has to follow ApplyTransforms and ApplyPrograms and come before the draw, or
            // constants they set would miss it.
            m_spRenderState->CommitShaderConstants();
            if (pkDrawn) DrawBufferData(*pkDrawn, pkDrawn->GetPrimitiveType(), pkDrawn->GetVertexCount());
            pkShader->AfterDraw(pkGeometry, pkSkin, nullptr, pkBufferData, pkProperties, pkEffects, kWorld, kBound);
        } while (pkShader->AdvancePass() != 0);
    }
    pkShader->EndPipeline(pkGeometry, pkSkin, pkBufferData, pkProperties, pkEffects, kWorld, kBound);
    m_spRenderState->SetSkinningScaleFlag(false);
}

// One pipeline spans all the partitions, and each pass goes through every partition before the
// next pass starts. The buffer data must already be there, since this method creates none.
void NiDX9Renderer::DrawSkinnedPrimitive(NiGeometry* pkGeometry, NiGeometryData* pkData, NiSkinInstance* pkSkin,
                                         const NiXform& kWorld, const NiSphereBound& kBound) {
    NiSkinPartition* pkSkinPartition = PartitionsOf(pkSkin);
    // PartitionsOf accepts a null skin, so this test also covers geometry that has none.
    if (m_bDeviceLost || !m_spRenderState || !pkData || !pkSkinPartition) return;
    NiD3DShaderInterface* pkShader = D3DShaderOf(pkGeometry);
    if (!pkShader) pkShader = m_spDefaultShader;
    if (!pkShader) return;
    const bool bDefaultShader = pkShader == m_spDefaultShader;
    NiSkinPartition::Partition* pkPartitions = pkSkinPartition->GetPartitions();
    const std::uint32_t uiPartitions = pkSkinPartition->GetPartitionCount();
    // The first partition's buffer data stands for the whole mesh in the steps that run once per
    // pipeline or once per pass.
    NiDX9GeometryBufferData* pkFirst = BufferDataOf(pkPartitions[0]);
    NiActiveProperties* pkProperties = GetCurrentProperties();
    NiEffectState* pkEffects = GetCurrentEffects();
    if (pkShader->BeginPipeline(pkGeometry, pkSkin, pkFirst, pkProperties, pkEffects, kWorld, kBound) != 0) return;
    pkShader->RefreshPipeline(pkGeometry, pkSkin, pkFirst, pkProperties, pkEffects, kWorld, kBound);
    bool bBound = true;
    if (pkShader->StartPasses() != 0) {
        do {
            pkShader->PreparePass(pkGeometry, pkSkin, pkFirst, pkProperties, pkEffects, kWorld, kBound);
            m_kCurrentBound = kBound;
            for (std::uint32_t i = 0; i < uiPartitions && bBound; ++i) {
                NiSkinPartition::Partition& kPartition = pkPartitions[i];
                // The default shader is held to m_uiMaxBlendMatrices bones per partition. With a
                // limit of 4, a partition of 4 bones is drawn and one of 6 is reported and
                // skipped, while its neighbours are still drawn. Other shaders are not held to
                // this limit.
                if (bDefaultShader && kPartition.m_usBones > m_uiMaxBlendMatrices) {
                    WriteSkippedPartition(kPartition.m_usBones);
                    continue;
                }
                NiDX9GeometryBufferData* pkOwn = BufferDataOf(kPartition);
                pkShader->ApplyTransforms(pkGeometry, pkSkin, &kPartition, pkOwn, pkProperties, pkEffects, kWorld,
                                          kBound);
                NiDX9GeometryBufferData* pkDrawn =
                    pkShader->BindGeometryBuffers(pkGeometry, &kPartition, pkOwn, pkProperties);
                // The rest of this draw is given up, but the pipeline still ends below so
                // that the states it saved come back.
                if (!pkDrawn) {
                    bBound = false;
                    break;
                }
                pkShader->ApplyPrograms(pkGeometry, pkSkin, &kPartition, pkDrawn, pkProperties, pkEffects, kWorld,
                                        kBound);
                m_spRenderState->CommitShaderConstants();
                // Each partition is a list or strips of its own.
                DrawBufferData(*pkDrawn, pkDrawn->GetPrimitiveType(), kPartition.m_usVertices);
                pkShader->AfterDraw(pkGeometry, pkSkin, &kPartition, pkDrawn, pkProperties, pkEffects, kWorld,
                                    kBound);
            }
            if (!bBound) break;
            // Reached only when no bind in the pass failed; after a failure the break above leaves
            // the data's dirty marks as they are.
            pkData->ClearDirty();
        } while (pkShader->AdvancePass() != 0);
    }
    pkShader->EndPipeline(pkGeometry, pkSkin, pkFirst, pkProperties, pkEffects, kWorld, kBound);
    m_spRenderState->SetSkinningScaleFlag(false);
}

// Answers whether the geometry is to be drawn by partitions. The tests run in order, and what
// exists already outweighs what the device or shader could do: whole buffer data rules partitions
// out, and buffer data on the first partition rules them in.
bool NiDX9Renderer::UseSkinPartitions(NiGeometry* pkGeometry, NiD3DShaderInterface* pkShader) const {
    NiGeometryData* pkData = pkGeometry ? pkGeometry->GetModelData() : nullptr;
    if (!pkData || pkData->GetRendererData()) return false;
    NiSkinPartition* pkSkinPartition = PartitionsOf(SkinOf(pkGeometry));
    if (!pkSkinPartition) return false;
    if (pkSkinPartition->GetPartitions()[0].m_pvRendererData) return true;
    if (m_uiCapabilityBits & CAPS_HARDWARESKINNING) return true;
    // Without a shader argument the geometry's own is used, and the default shader is not
    // considered. QueueForBatch passes the batch's shader instead, because that is the one that
    // will draw.
    if (!pkShader) pkShader = D3DShaderOf(pkGeometry);
    if (!pkShader) return false;
    if (m_uiVertexShaderVersion != 0 && pkShader->AllPassesHaveVertexProgram()) return true;
    const NiD3DShaderVertexLayout* pkLayout = pkShader->GetVertexLayout();
    // Last resort: a layout that skins in software is accepted only on a device with mixed vertex
    // processing.
    return m_bMixedVertexProcessing && pkLayout && pkLayout->SkinsInSoftware();
}

// Has to run before UseSkinPartitions and AddToGeometryGroup, which both take a non-null renderer
// pointer to mean usable buffer data. pkData must not be null; pkSkin may be.
void NiDX9Renderer::DropLeftBufferData(NiGeometryData* pkData, NiSkinInstance* pkSkin) {
    if (!m_spGeometryGroupManager) return;
    if (NiDX9GeometryBufferData::IsLeftBehind(pkData->GetRendererData())) m_spGeometryGroupManager->RemoveGeometry(pkData);
    NiSkinPartition* pkSkinPartition = PartitionsOf(pkSkin);
    // The first partition answers for all of them, and the whole set is removed together.
    if (pkSkinPartition && NiDX9GeometryBufferData::IsLeftBehind(pkSkinPartition->GetPartitions()[0].m_pvRendererData)) {
        m_spGeometryGroupManager->RemoveSkinPartitions(pkSkinPartition);
    }
}

void NiDX9Renderer::AddToGeometryGroup(NiGeometry*, NiGeometryData* pkData, NiSkinInstance* pkSkin,
                                       bool bPartitions) {
    // Whole geometry is filed with a group once; after that the manager would only find the
    // group and answer that it has its buffer data.
    if (!m_spGeometryGroupManager || (!bPartitions && pkData->GetRendererData())) return;
    const bool bVolatile = pkData->GetConsistency() == NiGeometryData::VOLATILE;
    // Volatile data goes to the dynamic group, and so does skinned geometry that is drawn whole.
    // Partitions of data that is not volatile go to the default group, as does unskinned data.
    NiDX9GeometryGroup* pkGroup =
        bVolatile || (pkSkin && !bPartitions) ? m_pkDynamicGeometryGroup : m_pkDefaultGeometryGroup;
    if (!bPartitions) {
        m_spGeometryGroupManager->PackGeometry(pkGroup, pkData, nullptr);
        return;
    }
    if (m_spGeometryGroupManager->GetSkinPartitionPacking()) {
        m_spGeometryGroupManager->PackGeometry(pkGroup, pkData, pkSkin);
        return;
    }
    // Drawn by partitions through a shader although the manager packs whole geometry.
    NiSkinPartition* pkSkinPartition = PartitionsOf(pkSkin);
    // A call for partitions gets past the early return above on every draw, so this test is what
    // keeps the buffers from being created again. The loop below fills all partitions in one go,
    // which lets the first one speak for the rest.
    if (!pkSkinPartition || pkSkinPartition->GetPartitions()[0].m_pvRendererData || !pkGroup) return;
    for (std::uint32_t i = 0; i < pkSkinPartition->GetPartitionCount(); ++i) {
        pkGroup->CreateBufferData(pkData, &pkSkinPartition->GetPartitions()[i]);
    }
}

// --- Entry points ------------------------------------------------------------------------------

void NiDX9Renderer::DrawTriangles(NiGeometry* pkGeometry, bool bShape) {
    // Each shape's objects lie apart in memory: asking for the ones this draw reads soon
    // (its world transform, then its buffer data) lets their fetches overlap instead of
    // following one another. Not the property state: a steady draw only compares its
    // address, and a frame of many shapes would fetch a line per shape for nothing.
    if (pkGeometry) __builtin_prefetch(&pkGeometry->GetWorldTransform());
    NiGeometryData* pkData = pkGeometry ? pkGeometry->GetModelData() : nullptr;
    if (m_bDeviceLost || !pkData || pkData->GetActiveVertexCount() == 0) return;
    // The buffer data's first stream record lies behind the buffer data: its address is read
    // now, so that the record comes while the checks before binding it run.
    const NiDX9VertexStream* pkFirstStream = nullptr;
    if (const NiDX9GeometryBufferData* pkBuffers = BufferDataOf(pkData)) {
        pkFirstStream = pkBuffers->GetStream(0);
        if (pkFirstStream) __builtin_prefetch(&pkFirstStream->m_spVB);
    }
    m_kCurrentBound = pkGeometry->GetWorldBound();
    NiSkinInstance* pkSkin = SkinOf(pkGeometry);
    // Data a renderer that has gone left behind holds no streams: data with a stream is this
    // renderer's, and a steady draw need not look at its group.
    if (!pkFirstStream) DropLeftBufferData(pkData, pkSkin);
    // Geometry with buffer data of its own is drawn whole, and is filed with its group
    // already: neither needs asking then.
    const bool bHasData = pkData->GetRendererData() != nullptr;
    // The choice has to be made before AddToGeometryGroup: once that has given the geometry whole
    // buffer data, UseSkinPartitions answers false.
    const bool bPartitions = !bHasData && UseSkinPartitions(pkGeometry, nullptr);
    if (bShape && g_bDisableSoftware && pkSkin && !PartitionsOf(pkSkin)) return;
    if (!bHasData) AddToGeometryGroup(pkGeometry, pkData, pkSkin, bPartitions);
    if (bPartitions) {
        // The skinned path always gets a copy of the transform, where the whole path copies it
        // only if a full pipeline runs.
        m_kCurrentWorld = pkGeometry->GetWorldTransform();
        DrawSkinnedPrimitive(pkGeometry, pkData, pkSkin, m_kCurrentWorld, m_kCurrentBound);
    } else {
        // The buffer data is looked up afresh here, because AddToGeometryGroup may only just have
        // created it.
        DrawShapePrimitive(pkGeometry, pkSkin, pkGeometry->GetWorldTransform(), m_kCurrentBound, BufferDataOf(pkData),
                           true);
    }
}

void NiDX9Renderer::DrawTriShape(NiTriShape* pkShape) { DrawTriangles(pkShape, true); }

void NiDX9Renderer::DrawTriStrips(NiTriStrips* pkStrips) { DrawTriangles(pkStrips, false); }

// --- Batches -----------------------------------------------------------------------------------

void NiDX9Renderer::StartBatch(NiActiveProperties* pkProperties, NiEffectState* pkEffects) {
    // Immediate draws announce their states the same way.
    NiRenderer::StartBatch(pkProperties, pkEffects);
    // Kept until EndBatch, which passes these to the shader where immediate draws use
    // GetCurrentProperties and GetCurrentEffects.
    m_pkBatchProperties = pkProperties;
    m_pkBatchEffects = pkEffects;
}

void NiDX9Renderer::QueueShapeForBatch(NiTriShape* pkShape) { QueueForBatch(pkShape); }

void NiDX9Renderer::QueueStripsForBatch(NiTriStrips* pkStrips) { QueueForBatch(pkStrips); }

void NiDX9Renderer::QueueForBatch(NiGeometry* pkGeometry) {
    if (!pkGeometry) return;
    // The first geometry queued fixes the shader for the whole batch, even if it is then left out
    // for having no vertices. Shaders on later geometries are not looked at.
    if (!m_spBatchShader) {
        NiD3DShaderInterface* pkShader = D3DShaderOf(pkGeometry);
        m_spBatchShader = pkShader ? pkShader : static_cast<NiD3DShaderInterface*>(m_spDefaultShader.Get());
    }
    NiGeometryData* pkData = pkGeometry->GetModelData();
    if (!pkData || pkData->GetActiveVertexCount() == 0) return;
    NiSkinInstance* pkSkin = SkinOf(pkGeometry);
    DropLeftBufferData(pkData, pkSkin);
    const bool bPartitions = UseSkinPartitions(pkGeometry, m_spBatchShader);
    AddToGeometryGroup(pkGeometry, pkData, pkSkin, bPartitions);
    NiSkinPartition* pkSkinPartition = bPartitions ? PartitionsOf(pkSkin) : nullptr;
    if (!pkSkinPartition) {
        // A node without a partition stands for the geometry drawn whole.
        m_kBatchNodes.push_back({pkGeometry, nullptr, BufferDataOf(pkData)});
        return;
    }
    // Each partition becomes a node of its own, so a mesh with three partitions adds three nodes
    // that share one geometry. The nodes point into the partition array, which therefore must stay
    // in place until EndBatch.
    for (std::uint32_t i = 0; i < pkSkinPartition->GetPartitionCount(); ++i) {
        NiSkinPartition::Partition& kPartition = pkSkinPartition->GetPartitions()[i];
        m_kBatchNodes.push_back({pkGeometry, &kPartition, BufferDataOf(kPartition)});
    }
}

void NiDX9Renderer::EndBatch() {
    NiD3DShaderInterface* pkShader = m_spBatchShader;
    if (!m_kBatchNodes.empty() && !m_bDeviceLost && pkShader && m_spRenderState) {
        NiActiveProperties* pkProperties = m_pkBatchProperties;
        NiEffectState* pkEffects = m_pkBatchEffects;
        const bool bDefaultShader = pkShader == m_spDefaultShader;
        // The first node speaks for the batch in the steps that are not per node: begin, refresh,
        // pass setup and end. This is a reference into m_kBatchNodes, so the list must not change
        // before EndPipeline has run.
        const BatchNode& kFirst = m_kBatchNodes.front();
        NiSkinInstance* pkFirstSkin = SkinOf(kFirst.m_pkGeometry);
        const NiXform& kFirstWorld = kFirst.m_pkGeometry->GetWorldTransform();
        const NiSphereBound& kFirstBound = kFirst.m_pkGeometry->GetWorldBound();
        if (pkShader->BeginPipeline(kFirst.m_pkGeometry, pkFirstSkin, kFirst.m_pkBufferData, pkProperties,
                                    pkEffects, kFirstWorld, kFirstBound) == 0) {
            pkShader->RefreshPipeline(kFirst.m_pkGeometry, pkFirstSkin, kFirst.m_pkBufferData, pkProperties,
                                      pkEffects, kFirstWorld, kFirstBound);
            if (pkShader->StartPasses() != 0) {
                do {
                    pkShader->PreparePass(kFirst.m_pkGeometry, pkFirstSkin, kFirst.m_pkBufferData, pkProperties,
                                          pkEffects, kFirstWorld, kFirstBound);
                    for (const BatchNode& kNode : m_kBatchNodes) {
                        NiSkinPartition::Partition* pkPartition = kNode.m_pkPartition;
                        // The same bone limit as in DrawSkinnedPrimitive; nodes without a
                        // partition are not tested.
                        if (pkPartition && bDefaultShader && pkPartition->m_usBones > m_uiMaxBlendMatrices) {
                            WriteSkippedPartition(pkPartition->m_usBones);
                            continue;
                        }
                        NiGeometry* pkGeometry = kNode.m_pkGeometry;
                        NiSkinInstance* pkSkin = SkinOf(pkGeometry);
                        // Transform and bound are read per node, since one batch can hold
                        // geometries in different places.
                        const NiXform& kWorld = pkGeometry->GetWorldTransform();
                        const NiSphereBound& kBound = pkGeometry->GetWorldBound();
                        m_kCurrentBound = kBound;
                        pkShader->ApplyTransforms(pkGeometry, pkSkin, pkPartition, kNode.m_pkBufferData,
                                                  pkProperties, pkEffects, kWorld, kBound);
                        // A failed bind costs only this node its draw. The batch goes on with the
                        // next node, whereas DrawSkinnedPrimitive gives up its remaining
                        // partitions and passes.
                        NiDX9GeometryBufferData* pkDrawn =
                            pkShader->BindGeometryBuffers(pkGeometry, pkPartition, kNode.m_pkBufferData, pkProperties);
                        pkShader->ApplyPrograms(pkGeometry, pkSkin, pkPartition,
                                                pkDrawn ? pkDrawn : kNode.m_pkBufferData, pkProperties, pkEffects,
                                                kWorld, kBound);
                        m_spRenderState->CommitShaderConstants();
                        if (pkDrawn) {
                            // A partition brings its own vertex count; whole geometry uses the
                            // count of the buffer data that was bound.
                            DrawBufferData(*pkDrawn, pkDrawn->GetPrimitiveType(),
                                           pkPartition ? pkPartition->m_usVertices : pkDrawn->GetVertexCount());
                        }
                        pkShader->AfterDraw(pkGeometry, pkSkin, pkPartition, kNode.m_pkBufferData, pkProperties,
                                            pkEffects, kWorld, kBound);
                    }
                } while (pkShader->AdvancePass() != 0);
            }
            // This waits until all passes are over, because nodes can share one geometry's data
            // and each pass visits them again. It also runs when the shader started no passes.
            for (const BatchNode& kNode : m_kBatchNodes) {
                if (NiGeometryData* pkData = kNode.m_pkGeometry->GetModelData()) pkData->ClearDirty();
            }
            pkShader->EndPipeline(kFirst.m_pkGeometry, pkFirstSkin, kFirst.m_pkBufferData, pkProperties, pkEffects,
                                  kFirstWorld, kFirstBound);
        }
    }
    // The batch state is reset even if nothing could be drawn, so the next batch picks its shader
    // afresh and no nodes are left over from this one.
    m_spBatchShader = nullptr;
    m_pkBatchProperties = nullptr;
    m_pkBatchEffects = nullptr;
    // The nodes' room is kept for the next batch.
    m_kBatchNodes.clear();
    // Checked again because this line is also reached when the block above was skipped for want of
    // a render state.
    if (m_spRenderState) m_spRenderState->SetSkinningScaleFlag(false);
}
