/*
 * Makes the animation classes known to the object stream and takes them back again. A constant
 * table pairs the class names that files use with create functions; start-up registers the whole
 * table and then a callback for the stream to run after loads, and shut-down removes both. A
 * static hook object is given the two free functions at the end, which forward to the class's own
 * start-up and shut-down. One flag, shared by both, makes repeated calls harmless and lets the
 * library be started again after a shut-down. The callback itself passes scenes from older files
 * on to the controller conversion.
 */
#include "engine/animation/library/NiAnimationLibrary.h"

#include "engine/animation/blend/NiBlendAccumTransformInterpolator.h"
#include "engine/animation/blend/NiBlendBoolInterpolator.h"
#include "engine/animation/blend/NiBlendColorInterpolator.h"
#include "engine/animation/blend/NiBlendFloatInterpolator.h"
#include "engine/animation/blend/NiBlendPoint3Interpolator.h"
#include "engine/animation/blend/NiBlendQuaternionInterpolator.h"
#include "engine/animation/blend/NiBlendTransformInterpolator.h"
#include "engine/animation/bspline/NiBSplineBasisData.h"
#include "engine/animation/bspline/NiBSplineColorInterpolator.h"
#include "engine/animation/bspline/NiBSplineCompColorInterpolator.h"
#include "engine/animation/bspline/NiBSplineCompFloatInterpolator.h"
#include "engine/animation/bspline/NiBSplineCompPoint3Interpolator.h"
#include "engine/animation/bspline/NiBSplineCompTransformInterpolator.h"
#include "engine/animation/bspline/NiBSplineData.h"
#include "engine/animation/bspline/NiBSplineFloatInterpolator.h"
#include "engine/animation/bspline/NiBSplinePoint3Interpolator.h"
#include "engine/animation/bspline/NiBSplineTransformInterpolator.h"
#include "engine/animation/controllers/NiAlphaController.h"
#include "engine/animation/controllers/NiBoneLODController.h"
#include "engine/animation/controllers/NiColorExtraDataController.h"
#include "engine/animation/controllers/NiFlipController.h"
#include "engine/animation/controllers/NiFloatExtraDataController.h"
#include "engine/animation/controllers/NiFloatsExtraDataController.h"
#include "engine/animation/controllers/NiFloatsExtraDataPoint3Controller.h"
#include "engine/animation/controllers/NiGeomMorpherController.h"
#include "engine/animation/controllers/NiLightColorController.h"
#include "engine/animation/controllers/NiLightDimmerController.h"
#include "engine/animation/controllers/NiLookAtController.h"
#include "engine/animation/controllers/NiMaterialColorController.h"
#include "engine/animation/controllers/NiMultiTargetTransformController.h"
#include "engine/animation/controllers/NiOldControllerConversion.h"
#include "engine/animation/controllers/NiPathController.h"
#include "engine/animation/controllers/NiRollController.h"
#include "engine/animation/controllers/NiTextureTransformController.h"
#include "engine/animation/controllers/NiTransformController.h"
#include "engine/animation/controllers/NiUVController.h"
#include "engine/animation/controllers/NiVisController.h"
#include "engine/animation/data/NiBoolData.h"
#include "engine/animation/data/NiColorData.h"
#include "engine/animation/data/NiFloatData.h"
#include "engine/animation/data/NiMorphData.h"
#include "engine/animation/data/NiPosData.h"
#include "engine/animation/data/NiRotData.h"
#include "engine/animation/data/NiTransformData.h"
#include "engine/animation/data/NiUVData.h"
#include "engine/animation/interpolators/NiBoolInterpolator.h"
#include "engine/animation/interpolators/NiBoolTimelineInterpolator.h"
#include "engine/animation/interpolators/NiColorInterpolator.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/animation/interpolators/NiLookAtInterpolator.h"
#include "engine/animation/interpolators/NiPathInterpolator.h"
#include "engine/animation/interpolators/NiPoint3Interpolator.h"
#include "engine/animation/interpolators/NiQuaternionInterpolator.h"
#include "engine/animation/interpolators/NiTransformInterpolator.h"
#include "engine/animation/sequences/NiControllerManager.h"
#include "engine/animation/sequences/NiControllerSequence.h"
#include "engine/animation/sequences/NiKeyframeManager.h"
#include "engine/animation/sequences/NiSequence.h"
#include "engine/animation/sequences/NiSequenceStreamHelper.h"
#include "engine/animation/sequences/NiStringPalette.h"
#include "engine/animation/sequences/NiTextKeyExtraData.h"
#include "engine/core/library/NiCreatorTable.h"
#include "engine/core/library/NiLibraryHook.h"
#include "engine/core/object/NiObjectNET.h"
#include "engine/core/stream/NiObjectStream.h"

// The constinit keyword makes the compiler refuse a start value that needs code at run time. The
// count is therefore already zero before the constructor of a static object runs, the hook below
// included, whatever order the program's files are initialised in.
constinit std::uint32_t NiAnimationLibrary::ms_uiHookCount = 0;

namespace {

// True between a Startup and the next Shutdown. It is a plain bool without a lock, so the two
// calls must not overlap on different threads. Being constant-initialised, it can be read while
// other static objects are still under construction.
constinit bool s_bStarted = false;

// Files older than this keep path, look-at and roll animation in a form converted after
// the load.
constexpr std::uint32_t kCurrentAnimationVersion = 0x0A010068;  // 10.1.0.104

// Files name classes by these texts, registered and unregistered in this order. A name
// whose creator makes a class of another name is an older class that now loads as the
// current one. A class joins the stream by putting its create function on its line.
const NiStreamCreator kCreators[] = {
    {"NiAlphaController", &NiAlphaController::CreateObject},
    {"NiBlendAccumTransformInterpolator", &NiBlendAccumTransformInterpolator::CreateObject},
    {"NiBlendBoolInterpolator", &NiBlendBoolInterpolator::CreateObject},
    {"NiBlendColorInterpolator", &NiBlendColorInterpolator::CreateObject},
    {"NiBlendFloatInterpolator", &NiBlendFloatInterpolator::CreateObject},
    {"NiBlendPoint3Interpolator", &NiBlendPoint3Interpolator::CreateObject},
    {"NiBlendQuaternionInterpolator", &NiBlendQuaternionInterpolator::CreateObject},
    {"NiBlendTransformInterpolator", &NiBlendTransformInterpolator::CreateObject},
    {"NiBoneLODController", &NiBoneLODController::CreateObject},
    {"NiBoolData", &NiBoolData::CreateObject},
    {"NiBoolInterpolator", &NiBoolInterpolator::CreateObject},
    {"NiBoolTimelineInterpolator", &NiBoolTimelineInterpolator::CreateObject},
    {"NiBSplineBasisData", &NiBSplineBasisData::CreateObject},
    {"NiBSplineData", &NiBSplineData::CreateObject},
    {"NiBSplineColorInterpolator", &NiBSplineColorInterpolator::CreateObject},
    {"NiBSplineCompColorInterpolator", &NiBSplineCompColorInterpolator::CreateObject},
    {"NiBSplineCompFloatInterpolator", &NiBSplineCompFloatInterpolator::CreateObject},
    {"NiBSplineCompPoint3Interpolator", &NiBSplineCompPoint3Interpolator::CreateObject},
    {"NiBSplineCompTransformInterpolator", &NiBSplineCompTransformInterpolator::CreateObject},
    {"NiBSplineFloatInterpolator", &NiBSplineFloatInterpolator::CreateObject},
    {"NiBSplinePoint3Interpolator", &NiBSplinePoint3Interpolator::CreateObject},
    {"NiBSplineTransformInterpolator", &NiBSplineTransformInterpolator::CreateObject},
    {"NiColorData", &NiColorData::CreateObject},
    {"NiColorExtraDataController", &NiColorExtraDataController::CreateObject},
    {"NiColorInterpolator", &NiColorInterpolator::CreateObject},
    {"NiControllerManager", &NiControllerManager::CreateObject},
    {"NiControllerSequence", &NiControllerSequence::CreateObject},
    {"NiFlipController", &NiFlipController::CreateObject},
    {"NiFloatData", &NiFloatData::CreateObject},
    {"NiFloatExtraDataController", &NiFloatExtraDataController::CreateObject},
    {"NiFloatInterpolator", &NiFloatInterpolator::CreateObject},
    {"NiFloatsExtraDataController", &NiFloatsExtraDataController::CreateObject},
    {"NiFloatsExtraDataPoint3Controller", &NiFloatsExtraDataPoint3Controller::CreateObject},
    {"NiGeomMorpherController", &NiGeomMorpherController::CreateObject},
    {"NiKeyframeController", &NiTransformController::CreateObject},  // loads as NiTransformController
    {"NiKeyframeData", &NiTransformData::CreateObject},  // loads as NiTransformData
    {"NiKeyframeManager", &NiKeyframeManager::CreateObject},
    {"NiLightColorController", &NiLightColorController::CreateObject},
    {"NiLightDimmerController", &NiLightDimmerController::CreateObject},
    {"NiLookAtController", &NiLookAtController::CreateObject},
    {"NiLookAtInterpolator", &NiLookAtInterpolator::CreateObject},
    {"NiMaterialColorController", &NiMaterialColorController::CreateObject},
    {"NiMorphData", &NiMorphData::CreateObject},
    {"NiMultiTargetTransformController", &NiMultiTargetTransformController::CreateObject},
    {"NiPathController", &NiPathController::CreateObject},
    {"NiPathInterpolator", &NiPathInterpolator::CreateObject},
    {"NiPoint3Interpolator", &NiPoint3Interpolator::CreateObject},
    {"NiPosData", &NiPosData::CreateObject},
    {"NiQuaternionInterpolator", &NiQuaternionInterpolator::CreateObject},
    {"NiRollController", &NiRollController::CreateObject},
    {"NiRotData", &NiRotData::CreateObject},
    {"NiSequence", &NiSequence::CreateObject},
    {"NiSequenceStreamHelper", &NiSequenceStreamHelper::CreateObject},
    {"NiStringPalette", &NiStringPalette::CreateObject},
    {"NiTextKeyExtraData", &NiTextKeyExtraData::CreateObject},
    {"NiTextureTransformController", &NiTextureTransformController::CreateObject},
    {"NiTransformController", &NiTransformController::CreateObject},
    {"NiTransformData", &NiTransformData::CreateObject},
    {"NiTransformInterpolator", &NiTransformInterpolator::CreateObject},
    {"NiUVController", &NiUVController::CreateObject},
    {"NiUVData", &NiUVData::CreateObject},
    {"NiVisController", &NiVisController::CreateObject},
    {"NiVisData", &NiBoolData::CreateObject},  // loads as NiBoolData
};
// Holds the creators in the order listed above, and both registration and the index queries go
// through it. It must stay above the hook: objects in one file are initialised from top to bottom
// and destroyed in reverse, so the table is there before the hook exists and outlasts it.
const NiCreatorTable kCreatorTable(kCreators);

// The hook takes the addresses of free functions declared in the header and defined at the end of
// this file. Its name is local to this file, so no other file can refer to it, and a linker
// choosing objects from a static library would see no use of it. The function below gives the link
// options a symbol to ask for instead.
const NiLibraryHook kHook(NiAnimationLibrary::ms_uiHookCount, NiStaticData::RANK_ANIMATION, &NiAnimationLibraryStartup,
                          &NiAnimationLibraryShutdown);

}  // namespace

// Named by the library's link options so that every program linking the library keeps
// this object, and with it the hook above.
extern "C" void caremont_engine_animation_library_anchor() {}

// Registers the table first and the callback second, and runs that work once per started period. A
// second call without a Shutdown between returns at the flag, so neither the names nor the
// callback are registered twice.
void NiAnimationLibrary::Startup() {
    if (s_bStarted) return;
    // Set before the registration calls, so a nested call to Startup from within them would return
    // at once instead of registering again.
    s_bStarted = true;
    kCreatorTable.RegisterAll();
    // The stream is given the function's address, and Shutdown passes the same address to take it
    // back. Whoever swaps the callback here has to change it there too, or the old one stays
    // registered.
    NiObjectStream::RegisterPostLoadCallback(&ConvertOldAnimationData);
}

// Undoes Startup in the same order, table first and callback second. Without a Startup before it,
// it returns at the flag and so does not ask the stream to remove entries this library did not
// add.
void NiAnimationLibrary::Shutdown() {
    if (!s_bStarted) return;
    // Cleared so that a later Startup passes its own test and registers everything afresh.
    s_bStarted = false;
    kCreatorTable.UnregisterAll();
    NiObjectStream::UnregisterPostLoadCallback(&ConvertOldAnimationData);
}

// Tells whether Startup has been called without a later Shutdown. It reads the flag alone and does
// not ask the stream what is registered.
bool NiAnimationLibrary::IsStarted() {
    return s_bStarted;
}

// Counts names, not classes: NiVisData and NiBoolData are two entries although both create a
// NiBoolData. The table is constant, so the number is the same whether or not the library is
// started.
std::uint32_t NiAnimationLibrary::GetCreatorCount() {
    return kCreatorTable.GetCount();
}

// The index follows the order of the table above, so 0 stands for NiAlphaController and 1 for
// NiBlendAccumTransformInterpolator. It is handed to the table as given; loops run from 0 to
// GetCreatorCount() - 1.
const char* NiAnimationLibrary::GetCreatorName(std::uint32_t uiIndex) {
    return kCreatorTable.GetName(uiIndex);
}

// Takes the same index as GetCreatorName, so one loop can list each name together with whether a
// creator stands behind it. The answer comes from the table and does not depend on the library
// being started.
bool NiAnimationLibrary::HasCreator(std::uint32_t uiIndex) {
    return kCreatorTable.HasCreator(uiIndex);
}

// Works on one top-level object per call and changes the scene in place, with no result to report.
// It must keep the signature the stream expects of a callback, since Startup registers its
// address.
void NiAnimationLibrary::ConvertOldAnimationData(NiObjectStream& kStream, NiObject* pkTopLevelObject) {
    if (kStream.GetFileVersion() >= kCurrentAnimationVersion) return;
    // The conversion takes a NiObjectNET, so a top-level object of a class outside that branch is
    // passed over without an error.
    if (auto* pkNamed = NiDynamicCast<NiObjectNET>(pkTopLevelObject)) NiOldControllerConversion::ConvertScene(pkNamed);
}

// A free function with no arguments, in the form the hook is given. The started flag is tested in
// the method it calls, so calling this directly is as harmless when repeated as calling Startup.
void NiAnimationLibraryStartup() {
    NiAnimationLibrary::Startup();
}

// The counterpart handed to the same hook. It does nothing when a direct call to
// NiAnimationLibrary::Shutdown has already ended the started period.
void NiAnimationLibraryShutdown() {
    NiAnimationLibrary::Shutdown();
}
