/*
 * Brings the engine core up and down as one unit, and holds the table that ties class names in
 * streams to the functions that make empty objects. Startup makes the default properties, the
 * image converter and the stream registry, fills the registry from the table, then prepares the
 * screen geometry pool, the texture fallback format and the math routines. Shutdown releases these
 * and clears the renderer pointer. A single flag records which of the two ran last and gates both.
 * The table is constant data, so its count and names can be read before start-up and after
 * shut-down too.
 */
#include "engine/core/library/NiCoreLibrary.h"

#include "engine/core/accumulators/NiAlphaAccumulator.h"
#include "engine/core/camera/NiCamera.h"
#include "engine/core/containers/NiTNodePool.h"
#include "engine/core/effects/NiAmbientLight.h"
#include "engine/core/effects/NiDirectionalLight.h"
#include "engine/core/effects/NiPointLight.h"
#include "engine/core/effects/NiSpotLight.h"
#include "engine/core/effects/NiTextureEffect.h"
#include "engine/core/extradata/NiBinaryExtraData.h"
#include "engine/core/extradata/NiBooleanExtraData.h"
#include "engine/core/extradata/NiColorExtraData.h"
#include "engine/core/extradata/NiExtraData.h"
#include "engine/core/extradata/NiFloatExtraData.h"
#include "engine/core/extradata/NiFloatsExtraData.h"
#include "engine/core/extradata/NiIntegerExtraData.h"
#include "engine/core/extradata/NiIntegersExtraData.h"
#include "engine/core/extradata/NiStringExtraData.h"
#include "engine/core/extradata/NiStringsExtraData.h"
#include "engine/core/extradata/NiSwitchStringExtraData.h"
#include "engine/core/extradata/NiVectorExtraData.h"
#include "engine/core/extradata/NiVertWeightsExtraData.h"
#include "engine/core/geometry/NiAdditionalGeometryData.h"
#include "engine/core/geometry/NiLines.h"
#include "engine/core/geometry/NiLinesData.h"
#include "engine/core/geometry/NiParticleMeshes.h"
#include "engine/core/geometry/NiParticles.h"
#include "engine/core/geometry/NiParticlesData.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/geometry/NiTriShapeDynamicData.h"
#include "engine/core/geometry/NiTriStrips.h"
#include "engine/core/geometry/NiTriStripsData.h"
#include "engine/core/image/NiBasicImageConverter.h"
#include "engine/core/library/NiCreatorTable.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/math/NiProcessor.h"
#include "engine/core/pixels/NiPalette.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiDitherProperty.h"
#include "engine/core/properties/NiFogProperty.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/properties/NiPropertyDefaults.h"
#include "engine/core/properties/NiRendererSpecificProperty.h"
#include "engine/core/properties/NiShadeProperty.h"
#include "engine/core/properties/NiSpecularProperty.h"
#include "engine/core/properties/NiStencilProperty.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/properties/NiVertexColorProperty.h"
#include "engine/core/properties/NiWireframeProperty.h"
#include "engine/core/properties/NiZBufferProperty.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/scene/NiBSPNode.h"
#include "engine/core/scene/NiBillboardNode.h"
#include "engine/core/scene/NiDefaultAVObjectPalette.h"
#include "engine/core/scene/NiLODNode.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/scene/NiRangeLODData.h"
#include "engine/core/scene/NiScreenLODData.h"
#include "engine/core/scene/NiSortAdjustNode.h"
#include "engine/core/scene/NiSwitchNode.h"
#include "engine/core/screen/NiScreenElements.h"
#include "engine/core/screen/NiScreenElementsData.h"
#include "engine/core/screen/NiScreenGeometry.h"
#include "engine/core/screen/NiScreenGeometryData.h"
#include "engine/core/screen/NiScreenPolygon.h"
#include "engine/core/screen/NiScreenSpaceCamera.h"
#include "engine/core/screen/NiScreenTexture.h"
#include "engine/core/skin/NiSkinData.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/core/skin/NiSkinPartition.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/texture/NiSourceCubeMap.h"
#include "engine/core/texture/NiSourceTexture.h"

// Counts the library hooks constructed so far. It must be constant-initialised, because hooks
// raise it during static initialisation: a dynamic initialiser running later would set it back to
// zero, and the next hook would register the library again. The first hook finds 0 and registers;
// a second would find 1 and return.
constinit std::uint32_t NiCoreLibrary::ms_uiHookCount = 0;

namespace {

// True from the beginning of Startup to the beginning of Shutdown. It is a plain bool with no
// lock, so start-up and shut-down belong on one thread.
constinit bool s_bStarted = false;

// Files name classes by these texts. A name whose creator makes a class of another name is
// an older class that now loads as the current one. A class joins the stream by adding
// its line here; the order is the registration order GetCreatorName reports.
constexpr NiStreamCreator kCreators[] = {
    {"NiAdditionalGeometryData", &NiAdditionalGeometryData::CreateObject},
    {"NiAlphaAccumulator", &NiAlphaAccumulator::CreateObject},
    {"NiAlphaProperty", &NiAlphaProperty::CreateObject},
    {"NiAmbientLight", &NiAmbientLight::CreateObject},
    {"NiAutoNormalParticles", &NiParticles::CreateObject},
    {"NiAutoNormalParticlesData", &NiParticlesData::CreateObject},
    {"NiBSPNode", &NiBSPNode::CreateObject},
    {"NiBillboardNode", &NiBillboardNode::CreateObject},
    {"NiBinaryExtraData", &NiBinaryExtraData::CreateObject},
    {"NiBooleanExtraData", &NiBooleanExtraData::CreateObject},
    {"NiCamera", &NiCamera::CreateObject},
    {"NiClusterAccumulator", &NiAlphaAccumulator::CreateObject},
    {"NiCollisionSwitch", &NiNode::CreateCollisionSwitchForStream},
    {"NiColorExtraData", &NiColorExtraData::CreateObject},
    {"NiDefaultAVObjectPalette", &NiDefaultAVObjectPalette::CreateObject},
    {"NiDirectionalLight", &NiDirectionalLight::CreateObject},
    {"NiDitherProperty", &NiDitherProperty::CreateObject},
    {"NiExtraData", &NiExtraData::CreateObject},
    {"NiFloatExtraData", &NiFloatExtraData::CreateObject},
    {"NiFloatsExtraData", &NiFloatsExtraData::CreateObject},
    {"NiFogProperty", &NiFogProperty::CreateObject},
    {"NiIntegerExtraData", &NiIntegerExtraData::CreateObject},
    {"NiIntegersExtraData", &NiIntegersExtraData::CreateObject},
    {"NiLODNode", &NiLODNode::CreateObject},
    {"NiLines", &NiLines::CreateObject},
    {"NiLinesData", &NiLinesData::CreateObject},
    {"NiMaterialProperty", &NiMaterialProperty::CreateObject},
    {"NiNode", &NiNode::CreateForStream},
    {"NiPalette", &NiPalette::CreateObject},
    {"NiParticleMeshes", &NiParticleMeshes::CreateObject},
    {"NiParticleMeshesData", &NiParticleMeshesData::CreateObject},
    {"NiParticles", &NiParticles::CreateObject},
    {"NiParticlesData", &NiParticlesData::CreateObject},
    {"NiPixelData", &NiPixelData::CreateObject},
    {"NiPointLight", &NiPointLight::CreateObject},
    {"NiRangeLODData", &NiRangeLODData::CreateObject},
    {"NiRendererSpecificProperty", &NiRendererSpecificProperty::CreateObject},
    {"NiRotatingParticles", &NiParticles::CreateObject},
    {"NiRotatingParticlesData", &NiParticlesData::CreateRotatingObject},
    {"NiScreenElements", &NiScreenElements::CreateObject},
    {"NiScreenElementsData", &NiScreenElementsData::CreateObject},
    {"NiScreenLODData", &NiScreenLODData::CreateObject},
    {"NiScreenTexture", &NiScreenTexture::CreateObject},
    {"NiShadeProperty", &NiShadeProperty::CreateObject},
    {"NiSkinData", &NiSkinData::CreateObject},
    {"NiSkinInstance", &NiSkinInstance::CreateObject},
    {"NiSkinPartition", &NiSkinPartition::CreateObject},
    {"NiSortAdjustNode", &NiSortAdjustNode::CreateObject},
    {"NiSourceCubeMap", &NiSourceCubeMap::CreateForStream},
    {"NiSourceTexture", &NiSourceTexture::CreateForStream},
    {"NiSpecularProperty", &NiSpecularProperty::CreateObject},
    {"NiSpotLight", &NiSpotLight::CreateObject},
    {"NiStencilProperty", &NiStencilProperty::CreateObject},
    {"NiStringExtraData", &NiStringExtraData::CreateObject},
    {"NiStringsExtraData", &NiStringsExtraData::CreateObject},
    {"NiSwitchNode", &NiSwitchNode::CreateObject},
    {"NiSwitchStringExtraData", &NiSwitchStringExtraData::CreateObject},
    {"NiTextureEffect", &NiTextureEffect::CreateObject},
    {"NiTexturingProperty", &NiTexturingProperty::CreateObject},
    {"NiTriShape", &NiTriShape::CreateObject},
    {"NiTriShapeData", &NiTriShapeData::CreateObject},
    {"NiTriShapeDynamicData", &NiTriShapeDynamicData::CreateObject},
    {"NiTriStrips", &NiTriStrips::CreateObject},
    {"NiTriStripsData", &NiTriStripsData::CreateObject},
    {"NiVectorExtraData", &NiVectorExtraData::CreateObject},
    {"NiVertWeightsExtraData", &NiVertWeightsExtraData::CreateObject},
    {"NiVertexColorProperty", &NiVertexColorProperty::CreateObject},
    {"NiWireframeProperty", &NiWireframeProperty::CreateObject},
    {"NiZBufferProperty", &NiZBufferProperty::CreateObject},
    {"NiScreenSpaceCamera", &NiScreenSpaceCamera::CreateObject},
    {"NiScreenGeometry", &NiScreenGeometry::CreateObject},
    {"NiScreenGeometryData", &NiScreenGeometryData::CreateObject},
    {"NiScreenPolygon", &NiScreenPolygon::CreateObject},
};
// The table keeps a span over kCreators and not a copy, so the array needs static storage, which
// namespace scope gives it. Being constexpr, the table needs no run-time construction and has no
// place in the static initialisation order to worry about.
constexpr NiCreatorTable kCreatorTable(kCreators);

}  // namespace

// Reached through NiStaticData::Startup, which runs the main library ahead of the further ones, so
// those can count on the registry and default properties made here. After a Shutdown the flag is
// down again and a new call rebuilds everything.
void NiCoreLibrary::Startup() {
    if (s_bStarted) return;
    // Raised before the work and not after it, so a call made from inside one of the steps below
    // returns at once instead of starting the sequence over.
    s_bStarted = true;

    NiCreateDefaultProperties();
    // Reads NIF pixel data only; the application installs the full converter.
    NiBasicImageConverter::SetGlobal(new NiBasicImageConverter());
    // The registry has to come before the registrations that fill it. RegisterAll then walks the
    // table from the top, so a name such as NiClusterAccumulator is entered with the creator of
    // NiAlphaAccumulator, and a stream holding the old name yields the current class.
    NiObjectStream::CreateRegistry();
    kCreatorTable.RegisterAll();

    // Paired with DestroyRecordPool in Shutdown. A step added here that allocates shared state
    // needs its release added there as well, or a stop and restart would build it twice.
    NiScreenGeometryData::CreateRecordPool();
    NiTexture::SetFallbackFormat(NiTexelFormat::R8G8B8A8);
    NiBuildSqrtTable();
    NiSelectPointTransforms();
}

// Releases what Startup made, but not in strict reverse: the creators go first, then the default
// properties, the converter and the registry. NiSelectPointTransforms has no counterpart here,
// while the renderer pointer is cleared although Startup never sets it.
void NiCoreLibrary::Shutdown() {
    if (!s_bStarted) return;
    // Lowered before the releases, so a nested or repeated call returns at the check above and
    // nothing is released twice.
    s_bStarted = false;

    // Has to run while the registry still exists, so it stays ahead of DestroyRegistry. It removes
    // names and not classes: an alias and the current name sharing one creator, such as
    // NiRotatingParticles and NiParticles, are taken out separately.
    kCreatorTable.UnregisterAll();
    NiReleaseDefaultProperties();
    // Clears whichever converter is installed at this point, including one the application put in
    // place of the basic one. A later Startup installs the basic converter again, so the
    // application must then install its own again.
    NiBasicImageConverter::SetGlobal(nullptr);
    NiObjectStream::DestroyRegistry();
    NiRenderer::ClearRendererPointer();
    NiScreenGeometryData::DestroyRecordPool();
    NiTexture::ReleaseFallbackPixelData();
    NiFreeSqrtTable();

    // Freeing the blocks under a map or list still alive would leave it on freed nodes;
    // the pool then stays until the next shut-down finds it unused.
    NiTNodePool& kNodePool = NiTNodePool::Shared();
    // Read after the other releases, so nodes given back by them no longer count. With 0 nodes in
    // use the blocks are freed; with even one left, none of them are.
    if (kNodePool.GetNodesInUse() == 0) kNodePool.FreeAllBlocks();
}

bool NiCoreLibrary::IsStarted() {
    return s_bStarted;
}

// The table's size, aliases included, and not a count of what is registered now: it is the same
// before Startup and after Shutdown.
std::uint32_t NiCoreLibrary::GetCreatorCount() {
    return kCreatorTable.GetCount();
}

// Valid indices run from 0 to GetCreatorCount() - 1, and a larger one gives null. Index 0 is
// NiAdditionalGeometryData. The text is a string literal, so the pointer stays valid and must not
// be freed.
const char* NiCoreLibrary::GetCreatorName(std::uint32_t uiIndex) {
    return kCreatorTable.GetName(uiIndex);
}
