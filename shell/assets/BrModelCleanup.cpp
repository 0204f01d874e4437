#include "shell/assets/BrModelCleanup.h"

#include "engine/animation/controllers/NiTextureTransformController.h"
#include "engine/core/effects/NiDynamicEffect.h"
#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/geometry/NiGeometryData.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/scene/NiLODNode.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/scene/NiRangeLODData.h"

#include <strings.h>

#include <cstdint>

namespace {

constexpr char kEffectLightPrefix[] = "EFFECTLIGHT";
constexpr std::size_t kEffectLightPrefixLength = sizeof(kEffectLightPrefix) - 1;
// Every array of a geometry's data kept after it reaches the renderer.
constexpr std::uint8_t kKeepAllArrays = 63;
// Texture-coordinate sets of the maps that reduced detail drops: bump maps use set 5 and
// detail maps set 2.
constexpr std::uint32_t kBumpCoordinateSet = 5;
constexpr std::uint32_t kDetailCoordinateSet = 2;

bool DrivesDroppedMap(NiTimeController* pkController, bool bStrong) {
    auto* pkTransform = NiDynamicCast<NiTextureTransformController>(pkController);
    const NiTexturingProperty::Map* pkMap = pkTransform ? pkTransform->ResolveMap() : nullptr;
    if (!pkMap) return false;
    const std::uint32_t uiSet = pkMap->GetTextureIndex();
    return uiSet == kBumpCoordinateSet || (bStrong && uiSet == kDetailCoordinateSet);
}

void RemoveScrollersOfDroppedMaps(NiObjectNET& kObject, bool bStrong) {
    for (NiTimeController* pkController = kObject.GetControllers(); pkController;) {
        NiTimeController* pkNext = pkController->GetNextController();
        if (DrivesDroppedMap(pkController, bStrong)) kObject.RemoveController(pkController);
        pkController = pkNext;
    }
}

NiRangeLODData* RangeDataOf(NiAVObject* pkObject) {
    auto* pkLOD = NiDynamicCast<NiLODNode>(pkObject);
    return pkLOD ? NiDynamicCast<NiRangeLODData>(pkLOD->GetLODData()) : nullptr;
}

// Bump maps always go, detail maps too with bStrong (only when there is one); the object's
// property state is refreshed after each.
void DropMaps(NiAVObject& kObject, NiTexturingProperty& kTexturing, bool bStrong) {
    kTexturing.SetBumpMap(nullptr);
    kObject.RefreshProperties();
    if (bStrong && kTexturing.GetDetailMap()) {
        kTexturing.SetDetailMap(nullptr);
        kObject.RefreshProperties();
    }
}

// Each child is tested once, in slot order; a removed child leaves its slot empty. Testing
// again the children already kept would reduce a level-of-detail node twice.
template <class Test>
void RemoveChildrenWhere(NiNode& kNode, Test&& kTest) {
    for (std::uint32_t i = 0; i < kNode.GetArrayCount(); ++i) {
        NiAVObject* pkChild = kNode.GetAt(i);
        if (pkChild && kTest(pkChild)) kNode.RemoveChildAt(i);
    }
}

void DropFinestLevel(NiRangeLODData& kRanges) {
    const std::uint32_t uiCount = kRanges.GetRangeCount();
    if (uiCount <= 1) return;
    float fPreviousNear = 0.0f;
    float fPreviousFar = 0.0f;
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        float fNear = 0.0f;
        float fFar = 0.0f;
        kRanges.GetRange(i, fNear, fFar);
        const bool bLast = i + 1 == uiCount;
        kRanges.SetRange(i, fPreviousNear, bLast ? fFar : fPreviousFar);
        fPreviousNear = fNear;
        fPreviousFar = fFar;
    }
}

// The last far distance, where the object stops being drawn at all, is kept.
void ScaleRanges(NiRangeLODData& kRanges, float fReference, float fScale) {
    const std::uint32_t uiCount = kRanges.GetRangeCount();
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        float fNear = 0.0f;
        float fFar = 0.0f;
        kRanges.GetRange(i, fNear, fFar);
        const bool bLast = i + 1 == uiCount;
        kRanges.SetRange(i, fNear / fReference * fScale, bLast ? fFar : fFar / fReference * fScale);
    }
}

}  // namespace

bool BrModelCleanup::IsEffectLightName(const char* pcName) {
    return pcName && strncasecmp(pcName, kEffectLightPrefix, kEffectLightPrefixLength) == 0;
}

bool BrModelCleanup::StripLights(NiAVObject* pkObject) {
    if (auto* pkEffect = NiDynamicCast<NiDynamicEffect>(pkObject)) {
        if (IsEffectLightName(pkEffect->GetName())) return false;
        return pkEffect->GetEffectType() <= NiDynamicEffect::SPOT_LIGHT;
    }
    auto* pkNode = NiDynamicCast<NiNode>(pkObject);
    if (!pkNode) return false;
    RemoveChildrenWhere(*pkNode, [](NiAVObject* pkChild) { return StripLights(pkChild); });
    return false;
}

bool BrModelCleanup::ReduceDetail(NiAVObject* pkObject, bool bStrong) {
    // A texture transform controller drives a map of the texturing property it is attached
    // to, so the property's chain is searched as well as the object's own.
    auto* pkTexturing = static_cast<NiTexturingProperty*>(pkObject->FindProperty(NiTexturingProperty::TEXTURING));
    RemoveScrollersOfDroppedMaps(*pkObject, bStrong);
    if (pkTexturing) RemoveScrollersOfDroppedMaps(*pkTexturing, bStrong);
    if (auto* pkEffect = NiDynamicCast<NiDynamicEffect>(pkObject)) {
        return !IsEffectLightName(pkEffect->GetName());
    }
    if (pkTexturing) DropMaps(*pkObject, *pkTexturing, bStrong);
    if (auto* pkNode = NiDynamicCast<NiNode>(pkObject)) {
        RemoveChildrenWhere(*pkNode, [bStrong](NiAVObject* pkChild) { return ReduceDetail(pkChild, bStrong); });
    }
    if (NiRangeLODData* pkRanges = RangeDataOf(pkObject)) DropFinestLevel(*pkRanges);
    return false;
}

void BrModelCleanup::ScaleDetail(NiAVObject* pkObject, float fReference, float fScale, bool bFullDetail) {
    if (!bFullDetail) {
        if (auto* pkGeometry = NiDynamicCast<NiGeometry>(pkObject)) {
            if (NiGeometryData* pkData = pkGeometry->GetModelData()) pkData->SetKeepFlags(kKeepAllArrays);
            if (NiRenderer* pkRenderer = NiRenderer::GetRenderer()) pkRenderer->PreloadGeometry(pkGeometry);
        }
    }
    if (auto* pkNode = NiDynamicCast<NiNode>(pkObject)) {
        for (std::uint32_t i = 0; i < pkNode->GetArrayCount(); ++i) {
            if (NiAVObject* pkChild = pkNode->GetAt(i)) ScaleDetail(pkChild, fReference, fScale, bFullDetail);
        }
    }
    if (NiRangeLODData* pkRanges = RangeDataOf(pkObject)) ScaleRanges(*pkRanges, fReference, fScale);
}
