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

NiTransformController* FirstTransformController(const NiAVObject& kTarget) {
    return static_cast<NiTransformController*>(kTarget.FindControllerOfType(NiTransformController::ms_kTypeObject));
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
    const bool bNew = !spTransform || !NiDynamicCast<NiTransformInterpolator>(spTransform->GetInterpolatorAt(0));
    if (bNew) {
        spTransform = new NiTransformController();
        CopyTiming(kController, *spTransform);
    }

    NiPointer<NiLookAtInterpolator> spLookAt = new NiLookAtInterpolator(kController.GetLookAt(), NiLookAtInterpolator::X_AXIS, false);
    spLookAt->SetFlags(kController.GetLookAtFlags() & (NiLookAtInterpolator::FLIP_MASK | NiLookAtInterpolator::AXIS_MASK));

    // The position and scale keys move over (not copied); the rotation keys are left behind.
    auto* pkOld = NiDynamicCast<NiTransformInterpolator>(spTransform->GetInterpolatorAt(0));
    if (NiTransformData* pkData = pkOld ? pkOld->GetKeyData() : nullptr) {
        std::uint32_t uiCount = 0;
        KeyKind eKind = KeyNone;
        std::uint8_t ucStride = 0;
        if (NiAnimKey* pkKeys = pkData->GetTranslationKeys(uiCount, eKind, ucStride); pkKeys && uiCount > 0) {
            NiPointer<NiPoint3Interpolator> spTranslation = new NiPoint3Interpolator();
            spTranslation->ReplaceKeys(pkKeys, uiCount, eKind);
            pkData->SetTranslationKeys(nullptr, 0, KeyNone);
            spLookAt->SetSubInterpolator(NiLookAtInterpolator::TRANSLATION, spTranslation);
        }
        if (NiAnimKey* pkKeys = pkData->GetScaleKeys(uiCount, eKind, ucStride); pkKeys && uiCount > 0) {
            NiPointer<NiFloatInterpolator> spScale = new NiFloatInterpolator();
            spScale->ReplaceKeys(pkKeys, uiCount, eKind);
            pkData->SetScaleKeys(nullptr, 0, KeyNone);
            spLookAt->SetSubInterpolator(NiLookAtInterpolator::SCALE, spScale);
        }
    }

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
    const bool bHasKeys = pkRollData && pkRollData->GetArray().HasKeys();
    for (NiTimeController* pkWalk = kTarget.GetControllers(); pkWalk && bHasKeys; pkWalk = pkWalk->GetNextController()) {
        auto* pkTransform = NiDynamicCast<NiTransformController>(pkWalk);
        auto* pkLookAt = pkTransform ? NiDynamicCast<NiLookAtInterpolator>(pkTransform->GetInterpolatorAt(0)) : nullptr;
        if (!pkLookAt) continue;
        pkLookAt->SetSubInterpolator(NiLookAtInterpolator::ROLL, new NiFloatInterpolator(pkRollData));
        CopyTiming(kController, *pkTransform);
        float fStart = 0.0f;
        float fEnd = 0.0f;
        pkLookAt->GetKeyTimeRange(fStart, fEnd);
        pkLookAt->EnsureTimeRange(fStart, fEnd);
        pkTransform->RefreshKeyRange();
        pkLookAt->CollapseConstantKeys();
        break;
    }
    kTarget.RemoveController(&kController);
}

void NiOldControllerConversion::ConvertPath(NiPathController& kController, NiAVObject& kTarget) {
    const NiPointer<NiTimeController> spKeep = &kController;
    const NiPathCurve& kOld = kController.GetPath();
    NiPointer<NiPathInterpolator> spPath = new NiPathInterpolator(kOld.GetPathData(), kOld.GetPctData());
    NiPathCurve& kNew = spPath->GetPath();
    constexpr std::uint16_t kCopiedFlags = NiPathCurve::OPEN_CURVE | NiPathCurve::CURVE_NORMAL | NiPathCurve::BANK |
                                           NiPathCurve::FOLLOW | NiPathCurve::FLIP;
    kNew.SetFlags(static_cast<std::uint16_t>((kNew.GetFlags() & ~kCopiedFlags) | (kOld.GetFlags() & kCopiedFlags)));
    kNew.SetBankDir(kOld.GetBankDir());
    kNew.SetMaxBankAngle(kOld.GetMaxBankAngle());
    kNew.SetSmoothing(kOld.GetSmoothing());
    kNew.SetFollowAxis(kOld.GetFollowAxis());
    // Banking measures bends against the sharpest one, found when the old path was loaded.
    kNew.SetMaxCurvature(kOld.GetMaxCurvature());
    kNew.SetFlag(NiPathCurve::CONSTANT_SPEED, kOld.HasFlag(NiPathCurve::CONSTANT_SPEED));
    if (kNew.HasFlag(NiPathCurve::CONSTANT_SPEED)) spPath->UpdatePathLength();

    NiTransformController* pkExisting = FirstTransformController(kTarget);
    if (pkExisting && !pkExisting->GetInterpolatorAt(0)) {
        pkExisting->SetInterpolatorAt(spPath, 0);
        CopyTiming(kController, *pkExisting);
    } else {
        NiPointer<NiTransformController> spTransform = new NiTransformController();
        spTransform->SetInterpolatorAt(spPath, 0);
        spTransform->AttachTo(&kTarget);
        CopyTiming(kController, *spTransform);
        // From the head of the chain to just after the path controller, whose place it
        // takes once that controller leaves.
        kTarget.RemoveController(spTransform);
        spTransform->SetNextController(kController.GetNextController());
        kController.SetNextController(spTransform);
    }
    spPath->CollapseConstantKeys();
    kTarget.RemoveController(&kController);
}
