/*
 * Sets up an orthographic camera and copies it together with its two element lists. Cloning runs
 * in two passes over both lists: MakeClone builds the element copies, and FinishClone then
 * finishes the elements the context has not yet marked as processed. Both lists share one context,
 * so an object that stands in both is copied once.
 */
#include "engine/core/screen/NiScreenSpaceCamera.h"

#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"

NI_IMPLEMENT_TYPE(NiScreenSpaceCamera, NiCamera);
NI_IMPLEMENT_CREATE_OBJECT(NiScreenSpaceCamera);

namespace {

void CloneElements(const NiTCountedArray<NiObject>& kSource, NiTCountedArray<NiObject>& kCopy,
                   NiCloneContext& kContext) {
    // Null elements are skipped, not closed up: a source with elements at 0 and 2 gives a copy
    // with elements at 0 and 2.
    kCopy.SetCapacity(kSource.GetCapacity());
    for (std::uint32_t i = 0; i < kSource.GetSize(); ++i) {
        if (NiObject* pkElement = kSource.ElementAt(i)) kCopy.SetAt(i, pkElement->CloneIfNew(kContext));
    }
}

void FinishElements(const NiTCountedArray<NiObject>& kArray, NiCloneContext& kContext) {
    for (std::uint32_t i = 0; i < kArray.GetSize(); ++i) {
        NiObject* pkElement = kArray.ElementAt(i);
        // An element may be reached through the other list or another owner, and the test keeps it
        // from being finished again.
        if (pkElement && !kContext.IsProcessed(pkElement)) pkElement->FinishClone(kContext);
    }
}

}  // namespace

NiScreenSpaceCamera::NiScreenSpaceCamera()
    : m_kScreenPolygons(ARRAY_CAPACITY, ARRAY_GROW_STEP), m_kScreenTextures(ARRAY_CAPACITY, ARRAY_GROW_STEP) {
    NiViewVolume kVolume = GetViewFrustum();
    // The change is made on a local copy of the volume and takes effect only with SetViewVolume.
    kVolume.SetOrthographic(true);
    SetViewVolume(kVolume);
    ComputeWorldTransform();
    ComputeWorldBound();
}

NiScreenSpaceCamera::~NiScreenSpaceCamera() = default;

NiObject* NiScreenSpaceCamera::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiScreenSpaceCamera();
    FillClone(pkClone, kContext);
    CloneElements(m_kScreenPolygons, pkClone->m_kScreenPolygons, kContext);
    CloneElements(m_kScreenTextures, pkClone->m_kScreenTextures, kContext);
    return pkClone;
}

void NiScreenSpaceCamera::FinishClone(NiCloneContext& kContext) {
    NiCamera::FinishClone(kContext);
    FinishElements(m_kScreenPolygons, kContext);
    FinishElements(m_kScreenTextures, kContext);
}

void NiScreenSpaceCamera::DescribeFields(NiDescription& kLines) const {
    NiCamera::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
