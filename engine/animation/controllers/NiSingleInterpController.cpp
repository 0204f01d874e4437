/*
 * Holds the one interpolator of a controller and carries it through loading, saving, cloning and
 * comparing. Newer files link the interpolator directly, while for older ones a subclass calls
 * ReadOldKeyDataLink and later ResolveOldKeyData, which wraps the linked keys in a new
 * interpolator. Either way the result ends up in m_spInterpolator. At run time PrepareUpdate
 * decides whether a subclass goes on to compute a value from it.
 */
#include "engine/animation/controllers/NiSingleInterpController.h"

#include "engine/animation/interpolators/NiBoolInterpolator.h"
#include "engine/animation/interpolators/NiColorInterpolator.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/animation/interpolators/NiPoint3Interpolator.h"
#include "engine/animation/interpolators/NiTransformInterpolator.h"

#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiSingleInterpController, NiInterpController);

namespace {
// Files up to this one kept the key data in the controller, not an interpolator link.
constexpr std::uint32_t kLastKeyDataVersion = 0x0A010067;

// The key-based interpolator over old key data, null for an object that is not key data.
NiInterpolator* InterpolatorOver(NiObject* pkData) {
    if (auto* pkFloat = NiDynamicCast<NiFloatData>(pkData)) return new NiFloatInterpolator(pkFloat);
    if (auto* pkBool = NiDynamicCast<NiBoolData>(pkData)) return new NiBoolInterpolator(pkBool);
    if (auto* pkPos = NiDynamicCast<NiPosData>(pkData)) return new NiPoint3Interpolator(pkPos);
    if (auto* pkColor = NiDynamicCast<NiColorData>(pkData)) return new NiColorInterpolator(pkColor);
    if (auto* pkTransform = NiDynamicCast<NiTransformData>(pkData)) return new NiTransformInterpolator(pkTransform);
    return nullptr;
}
}  // namespace

bool NiSingleInterpController::HasOldKeyData(const NiObjectStream& kStream) {
    return kStream.GetFileVersion() <= kLastKeyDataVersion;
}

void NiSingleInterpController::ReadOldKeyDataLink(NiObjectStream& kStream) {
    // The id is not kept here; ResolveOldKeyData takes the object from the stream later. Both test
    // the same version, so that links read and links taken stay paired.
    if (HasOldKeyData(kStream)) kStream.ReadLinkId();
}

void NiSingleInterpController::ResolveOldKeyData(NiObjectStream& kStream) {
    if (!HasOldKeyData(kStream)) return;
    // Links come back one after another, so a subclass must resolve its base's links first, or
    // this would take the wrong object.
    NiObject* pkLinked = kStream.NextLinkedObject();
    if (!pkLinked) return;
    NiPointer<NiInterpolator> spInterpolator = InterpolatorOver(pkLinked);
    // Null here means the object is no key data; a kind the subclass refuses ends the same way,
    // with the slot unchanged.
    if (!spInterpolator || !AcceptsInterpolator(spInterpolator, 0)) {
        kStream.ReportDamage("NIF file links a controller to key data of another kind.");
        return;
    }
    spInterpolator->CollapseConstantKeys();
    m_spInterpolator = spInterpolator;
}

void NiSingleInterpController::EnsureTimeRange(float fStart, float fEnd) {
    if (m_spInterpolator) m_spInterpolator->EnsureTimeRange(fStart, fEnd);
}

void NiSingleInterpController::RefreshKeyRange() {
    if (IsManaged()) return;
    float fStart = 0.0f;
    float fEnd = 0.0f;
    if (m_spInterpolator) m_spInterpolator->GetKeyTimeRange(fStart, fEnd);
    SetKeyRange(fStart, fEnd);
}

bool NiSingleInterpController::PrepareUpdate(float fTime) {
    // Managed updates return before the repeated-time test, so a blend computes again even when
    // fTime has not changed.
    if (IsManaged()) {
        m_fScaledTime = INVALID_TIME;
        return true;
    }
    if (!ShouldSkipUpdate(fTime)) return true;
    // An interpolator that follows something moving runs again at a repeated time; an
    // inactive controller runs for nothing.
    return GetActive() && m_spInterpolator && m_spInterpolator->NeedsEveryUpdate();
}

void NiSingleInterpController::ReadFromStream(NiObjectStream& kStream) {
    NiInterpController::ReadFromStream(kStream);
    // Older files have no link here, and reading one would eat the bytes of the fields that
    // follow.
    if (HasOldKeyData(kStream)) return;
    NiPointer<NiObject> spLinked = kStream.ReadLinkedReference();
    // A null link is valid and leaves the controller without an interpolator; only an object of
    // another class is damage.
    if (spLinked && !NiDynamicCast<NiInterpolator>(spLinked.Get())) {
        kStream.ReportDamage("NIF file links a controller to an object that is not an interpolator.");
        return;
    }
    m_spInterpolator = NiDynamicCast<NiInterpolator>(std::move(spLinked));
}

bool NiSingleInterpController::RegisterForSave(NiObjectStream& kStream) {
    if (!NiInterpController::RegisterForSave(kStream)) return false;
    if (m_spInterpolator) m_spInterpolator->RegisterForSave(kStream);
    return true;
}

void NiSingleInterpController::WriteToStream(NiObjectStream& kStream) {
    NiInterpController::WriteToStream(kStream);
    // The link is written even when null and without a version test, so old key data is saved as
    // the interpolator it became.
    kStream.WriteLink(m_spInterpolator);
}

bool NiSingleInterpController::EqualsObject(const NiObject* pkOther) const {
    if (!NiInterpController::EqualsObject(pkOther)) return false;
    // The cast relies on the base comparison having already turned down an object of another
    // class.
    const NiInterpolator* pkOtherInterpolator = static_cast<const NiSingleInterpController*>(pkOther)->m_spInterpolator;
    return NiEqualLinks(m_spInterpolator, pkOtherInterpolator);
}

void NiSingleInterpController::DescribeFields(NiDescription& kLines) const {
    NiInterpController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader("NiSingleInterpController"));
    if (m_spInterpolator) m_spInterpolator->DescribeFields(kLines);
}

void NiSingleInterpController::FinishClone(NiCloneContext& kContext) {
    NiInterpController::FinishClone(kContext);
    // The test keeps an interpolator that the cloning has already dealt with from being finished
    // twice.
    if (m_spInterpolator && !kContext.IsProcessed(m_spInterpolator)) m_spInterpolator->FinishClone(kContext);
}

void NiSingleInterpController::FillClone(NiSingleInterpController* pkClone, NiCloneContext& kContext) {
    NiTimeController::FillClone(pkClone, kContext);
    if (m_spInterpolator) {
        pkClone->m_spInterpolator = static_cast<NiInterpolator*>(m_spInterpolator->CloneIfNew(kContext));
    }
}
