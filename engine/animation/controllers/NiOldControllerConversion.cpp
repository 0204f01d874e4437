#include "engine/animation/controllers/NiOldControllerConversion.h"

#include "engine/animation/controllers/NiLookAtController.h"
#include "engine/animation/controllers/NiPathController.h"
#include "engine/animation/controllers/NiRollController.h"
#include "engine/animation/controllers/NiTransformController.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/animation/interpolators/NiLookAtInterpolator.h"
#include "engine/animation/interpolators/NiPathInterpolator.h"
#include "engine/animation/interpolators/NiPoint3Interpolator.h"
#include "engine/animation/interpolators/NiTransformInterpolator.h"
#include "engine/core/scene/NiNode.h"

#include <vector>

namespace {

// Anim type, cycle type, active and play-backwards bits.
constexpr std::uint16_t kTimingFlags = 0x001F;
// The path flags a path interpolator takes over; constant speed is set on its own, as it
// measures the path.
constexpr std::uint16_t kCopiedPathFlags =
    NiPathCurve::OPEN_CURVE | NiPathCurve::CURVE_NORMAL | NiPathCurve::BANK | NiPathCurve::FOLLOW | NiPathCurve::FLIP;

NiTransformController* FirstTransformController(const NiAVObject& kTarget) {
    return static_cast<NiTransformController*>(kTarget.FindControllerOfType(NiTransformController::ms_kTypeObject));
}

// The first transform controller of the chain whose interpolator is a look-at one, and
// that interpolator; null when there is none.
NiTransformController* FirstLookAtController(const NiAVObject& kTarget, NiLookAtInterpolator*& rpkLookAt) {
    for (NiTimeController* pkWalk = kTarget.GetControllers(); pkWalk; pkWalk = pkWalk->GetNextController()) {
        auto* pkTransform = NiDynamicCast<NiTransformController>(pkWalk);
        rpkLookAt = pkTransform ? NiDynamicCast<NiLookAtInterpolator>(pkTransform->GetInterpolatorAt(0)) : nullptr;
        if (rpkLookAt) return pkTransform;
    }
    return nullptr;
}

// A new interpolator that adopts the keys; null without keys.
template <class Interpolator>
NiPointer<Interpolator> AdoptKeys(NiAnimKey* pkKeys, std::uint32_t uiCount, KeyKind eKind) {
    if (!pkKeys || uiCount == 0) return nullptr;
    NiPointer<Interpolator> spInterpolator = new Interpolator();
    spInterpolator->ReplaceKeys(pkKeys, uiCount, eKind);
    return spInterpolator;
}

// The position and scale keys move over (not copied) into the look-at's position and
// scale; the rotation keys are left behind.
void MoveKeysToLookAt(NiTransformData& kData, NiLookAtInterpolator& kLookAt) {
    std::uint32_t uiCount = 0;
    KeyKind eKind = KeyNone;
    std::uint8_t ucStride = 0;
    NiAnimKey* pkKeys = kData.GetTranslationKeys(uiCount, eKind, ucStride);
    if (NiPointer<NiPoint3Interpolator> spTranslation = AdoptKeys<NiPoint3Interpolator>(pkKeys, uiCount, eKind)) {
        kData.SetTranslationKeys(nullptr, 0, KeyNone);
        kLookAt.SetSubInterpolator(NiLookAtInterpolator::TRANSLATION, spTranslation);
    }
    pkKeys = kData.GetScaleKeys(uiCount, eKind, ucStride);
    if (NiPointer<NiFloatInterpolator> spScale = AdoptKeys<NiFloatInterpolator>(pkKeys, uiCount, eKind)) {
        kData.SetScaleKeys(nullptr, 0, KeyNone);
        kLookAt.SetSubInterpolator(NiLookAtInterpolator::SCALE, spScale);
    }
}

void CopyPathOptions(const NiPathCurve& kFrom, NiPathCurve& kTo) {
    kTo.SetFlags(
        static_cast<std::uint16_t>((kTo.GetFlags() & ~kCopiedPathFlags) | (kFrom.GetFlags() & kCopiedPathFlags)));
    kTo.SetBankDir(kFrom.GetBankDir());
    kTo.SetMaxBankAngle(kFrom.GetMaxBankAngle());
    kTo.SetSmoothing(kFrom.GetSmoothing());
    kTo.SetFollowAxis(kFrom.GetFollowAxis());
    // Banking measures bends against the sharpest one, found when the old path was loaded.
    kTo.SetMaxCurvature(kFrom.GetMaxCurvature());
}

// Attached to the target, then moved from the head of the chain to just after kController,
// whose place it takes once that controller leaves.
void AttachAfter(NiTransformController& kTransform, NiTimeController& kController, NiAVObject& kTarget) {
    kTransform.AttachTo(&kTarget);
    kTarget.RemoveController(&kTransform);
    kTransform.SetNextController(kController.GetNextController());
    kController.SetNextController(&kTransform);
}

}  // namespace

void NiOldControllerConversion::ConvertScene(NiObjectNET* pkObject) {
    auto* pkRoot = NiDynamicCast<NiAVObject>(static_cast<NiObject*>(pkObject));
    if (!pkRoot) return;
    // A stack of its own, so that a deep scene cannot exhaust the call stack; children are
    // pushed last first to keep their order.
    std::vector<NiAVObject*> kPending{pkRoot};
    while (!kPending.empty()) {
        NiAVObject* pkCurrent = kPending.back();
        kPending.pop_back();
        ConvertChain(*pkCurrent);
        if (auto* pkNode = NiDynamicCast<NiNode>(static_cast<NiObject*>(pkCurrent))) {
            for (std::uint32_t i = pkNode->GetArrayCount(); i-- > 0;) {
                if (NiAVObject* pkChild = pkNode->GetAt(i)) kPending.push_back(pkChild);
            }
        }
    }
}

void NiOldControllerConversion::ConvertChain(NiAVObject& kTarget) {
    NiPointer<NiTimeController> spController = kTarget.GetControllers();
    while (spController) {
        // Taken first: the rules remove the controller and may add new ones around it.
        NiPointer<NiTimeController> spNext = spController->GetNextController();
        if (auto* pkRoll = NiDynamicCast<NiRollController>(spController.Get())) {
            ConvertRoll(*pkRoll, kTarget);
        } else if (auto* pkLookAt = NiDynamicCast<NiLookAtController>(spController.Get())) {
            ConvertLookAt(*pkLookAt, kTarget);
        } else if (auto* pkPath = NiDynamicCast<NiPathController>(spController.Get())) {
            ConvertPath(*pkPath, kTarget);
        }
        spController = spNext;
    }
}

void NiOldControllerConversion::CopyTiming(const NiTimeController& kFrom, NiTimeController& kTo) {
    kTo.SetFlags(static_cast<std::uint16_t>((kTo.GetFlags() & ~kTimingFlags) | (kFrom.GetFlags() & kTimingFlags)));
    kTo.SetFrequency(kFrom.GetFrequency());
    kTo.SetKeyRange(kFrom.GetLoKeyTime(), kFrom.GetHiKeyTime());
}

void NiOldControllerConversion::ConvertLookAt(NiLookAtController& kController, NiAVObject& kTarget) {
    const NiPointer<NiTimeController> spKeep = &kController;
    NiPointer<NiTransformController> spTransform = FirstTransformController(kTarget);
    auto* pkOld = spTransform ? NiDynamicCast<NiTransformInterpolator>(spTransform->GetInterpolatorAt(0)) : nullptr;
    const bool bNew = !pkOld;
    if (bNew) {
        spTransform = new NiTransformController();
        CopyTiming(kController, *spTransform);
    }

    NiPointer<NiLookAtInterpolator> spLookAt =
        new NiLookAtInterpolator(kController.GetLookAt(), NiLookAtInterpolator::X_AXIS, false);
    constexpr std::uint16_t kLookAtFlags = NiLookAtInterpolator::FLIP_MASK | NiLookAtInterpolator::AXIS_MASK;
    spLookAt->SetFlags(kController.GetLookAtFlags() & kLookAtFlags);
    if (NiTransformData* pkData = pkOld ? pkOld->GetKeyData() : nullptr) MoveKeysToLookAt(*pkData, *spLookAt);

    spTransform->SetInterpolatorAt(spLookAt, 0);
    spLookAt->CollapseConstantKeys();
    if (bNew) spTransform->AttachTo(&kTarget);
    kTarget.RemoveController(&kController);
}

void NiOldControllerConversion::ConvertRoll(NiRollController& kController, NiAVObject& kTarget) {
    const NiPointer<NiTimeController> spKeep = &kController;
    NiFloatData* pkRollData = kController.GetFloatData();
    // A roll without keys would make every look-at update fail; it is dropped like a roll
    // with nothing to roll.
    NiLookAtInterpolator* pkLookAt = nullptr;
    NiTransformController* pkTransform =
        pkRollData && pkRollData->GetArray().HasKeys() ? FirstLookAtController(kTarget, pkLookAt) : nullptr;
    if (pkTransform) {
        pkLookAt->SetSubInterpolator(NiLookAtInterpolator::ROLL, new NiFloatInterpolator(pkRollData));
        CopyTiming(kController, *pkTransform);
        float fStart = 0.0f;
        float fEnd = 0.0f;
        pkLookAt->GetKeyTimeRange(fStart, fEnd);
        pkLookAt->EnsureTimeRange(fStart, fEnd);
        pkTransform->RefreshKeyRange();
        pkLookAt->CollapseConstantKeys();
    }
    kTarget.RemoveController(&kController);
}

void NiOldControllerConversion::ConvertPath(NiPathController& kController, NiAVObject& kTarget) {
    const NiPointer<NiTimeController> spKeep = &kController;
    const NiPathCurve& kOld = kController.GetPath();
    NiPointer<NiPathInterpolator> spPath = new NiPathInterpolator(kOld.GetPathData(), kOld.GetPctData());
    NiPathCurve& kNew = spPath->GetPath();
    CopyPathOptions(kOld, kNew);
    kNew.SetFlag(NiPathCurve::CONSTANT_SPEED, kOld.HasFlag(NiPathCurve::CONSTANT_SPEED));
    if (kNew.HasFlag(NiPathCurve::CONSTANT_SPEED)) spPath->UpdatePathLength();

    NiTransformController* pkExisting = FirstTransformController(kTarget);
    if (pkExisting && !pkExisting->GetInterpolatorAt(0)) {
        pkExisting->SetInterpolatorAt(spPath, 0);
        CopyTiming(kController, *pkExisting);
    } else {
        NiPointer<NiTransformController> spTransform = new NiTransformController();
        spTransform->SetInterpolatorAt(spPath, 0);
        AttachAfter(*spTransform, kController, kTarget);
        CopyTiming(kController, *spTransform);
    }
    spPath->CollapseConstantKeys();
    kTarget.RemoveController(&kController);
}
