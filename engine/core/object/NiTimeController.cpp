#include "engine/core/object/NiTimeController.h"

#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiObjectNET.h"
#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/geometry/NiGeometryData.h"
#include "engine/core/properties/NiProperty.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/system/NiSystem.h"

#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

NI_IMPLEMENT_TYPE(NiTimeController, NiObject);

namespace {
// Files before this have no play-backwards bit: bits 4 and up sit one lower.
constexpr std::uint32_t kDirectionBitVersion = 0x0A000101;
constexpr std::uint32_t kCurrentFlagsVersion = 0x0A000102;
constexpr std::uint32_t kManagedBitVersion = 0x0A01006D;
// The bits below the play-backwards bit, which older flag words place as today's do.
constexpr std::uint16_t kBitsBelowDirection = 0x000F;
// Every bit the flag words before the current layout may keep.
constexpr std::uint16_t kOldFlagBits = NiTimeController::ANIM_TYPE_MASK | NiTimeController::CYCLE_TYPE_MASK |
                                       NiTimeController::ACTIVE_MASK | NiTimeController::PLAY_BACKWARDS_MASK;

// The time wrapped into [lo, lo + span); span is not 0.
float LoopTime(float fTime, float fLo, float fSpan) {
    float fT = std::fmod(fTime - fLo, fSpan) + fLo;
    if (fT < fLo) fT += fSpan;
    return fT;
}

// The time folded back and forth over [lo, lo + span]; span is not 0. The fold starts at
// the scaled time itself, not at its distance from lo.
float ReverseTime(float fTime, float fLo, float fSpan) {
    const float fDoubleSpan = 2.0f * fSpan;
    float fR = std::fmod(fTime, fDoubleSpan);
    if (fR < 0.0f) fR += fDoubleSpan;
    return fR <= fSpan ? fLo + fR : fLo + (fDoubleSpan - fR);
}

// Many controllers of one model share key range, cycle type and time, so the last cycle
// computation is kept for all of them.
struct CycleCache {
    bool bFilled = false;
    float fHi = 0.0f;
    float fLo = 0.0f;
    float fTime = 0.0f;
    std::uint16_t usCycleType = 0;
    bool bPlayBackwards = false;
    float fResult = 0.0f;
};

CycleCache s_kCycleCache;
NiEngineLock s_kCycleCacheLock;

float CachedCycleTime(float fTime, float fLo, float fHi, std::uint16_t usCycleType, bool bPlayBackwards) {
    NiEngineLockGuard kGuard(s_kCycleCacheLock);
    CycleCache& kCache = s_kCycleCache;
    if (kCache.bFilled && kCache.fHi == fHi && kCache.fLo == fLo && kCache.fTime == fTime &&
        kCache.usCycleType == usCycleType && kCache.bPlayBackwards == bPlayBackwards) {
        return kCache.fResult;
    }
    const float fResult = NiTimeController::CycleTime(fTime, fLo, fHi, usCycleType, bPlayBackwards);
    kCache = {true, fHi, fLo, fTime, usCycleType, bPlayBackwards, fResult};
    return fResult;
}

}  // namespace

NiTimeController::NiTimeController() : m_fLoKeyTime(FLT_MAX), m_fHiKeyTime(-FLT_MAX) {}

NiTimeController::~NiTimeController() {
    // The rest of the chain is let go one by one rather than through nested destructors,
    // so that a long chain cannot exhaust the stack.
    NiPointer<NiTimeController> spNext = std::move(m_spNext);
    while (spNext && spNext->GetReferenceCount() == 1) {
        NiPointer<NiTimeController> spAfter = std::move(spNext->m_spNext);
        spNext = std::move(spAfter);
    }
}

void NiTimeController::Activate(float fTime) {
    m_usFlags |= ACTIVE_MASK;
    m_fLastTime = INVALID_TIME;
    if (GetAnimType() == APP_INIT) m_fStartTime = fTime;
}

void NiTimeController::Deactivate() {
    m_usFlags &= static_cast<std::uint16_t>(~ACTIVE_MASK);
    m_fLastTime = INVALID_TIME;
    if (GetAnimType() == APP_INIT) m_fStartTime = INVALID_TIME;
}

void NiTimeController::AttachTo(NiObjectNET* pkTarget) {
    if (pkTarget == m_pTarget) return;
    // Leaving the old chain may drop the last reference to this controller.
    NiPointer<NiTimeController> spSelf = this;
    if (m_pTarget && m_pTarget->GetControllers()) m_pTarget->RemoveController(this);
    m_pTarget = pkTarget;
    if (pkTarget && !pkTarget->HasController(this)) {
        pkTarget->AddController(this);
        MarkTargetDataVolatile();
    }
}

void NiTimeController::MarkTargetDataVolatile() {
    if (!DrivesVertices()) return;
    auto* pkGeometry = NiDynamicCast<NiGeometry>(static_cast<NiObject*>(m_pTarget));
    if (pkGeometry && pkGeometry->GetModelData()) pkGeometry->GetModelData()->SetConsistency(NiGeometryData::VOLATILE);
}

float NiTimeController::ScaleTime(float fTime) {
    return CachedCycleTime(AdvanceTimeState(fTime), m_fLoKeyTime, m_fHiKeyTime, GetCycleType(), GetPlayBackwards());
}

float NiTimeController::AdvanceTimeState(float fTime) {
    if (m_fStartTime == INVALID_TIME) m_fStartTime = fTime;
    float fDelta = fTime;
    if (m_fLastTime == INVALID_TIME) {
        if (GetAnimType() == APP_INIT) {
            m_fWeightedLastTime = 0.0f;
            fDelta = 0.0f;
        }
    } else {
        fDelta = fTime - m_fLastTime;
    }
    m_fWeightedLastTime += m_fFrequency * fDelta;
    m_fLastTime = fTime;
    return m_fWeightedLastTime + m_fPhase;
}

float NiTimeController::CycleTime(float fTime, float fLo, float fHi, std::uint16_t usCycleType, bool bPlayBackwards) {
    float fT = fTime;
    if (fHi != INVALID_TIME && fLo != -INVALID_TIME && (usCycleType == LOOP || usCycleType == REVERSE)) {
        const float fSpan = fHi - fLo;
        if (fSpan == 0.0f) {
            fT = fLo;
        } else {
            fT = usCycleType == LOOP ? LoopTime(fT, fLo, fSpan) : ReverseTime(fT, fLo, fSpan);
        }
    }
    // Runs for an unset range too, which turns every time into INVALID_TIME.
    if (fT > fHi) {
        fT = fHi;
    } else if (fT < fLo) {
        fT = fLo;
    }
    if (bPlayBackwards) fT = fHi - (fT - fLo);
    return fT;
}

bool NiTimeController::ShouldSkipUpdate(float fTime) {
    if (!GetActive()) return true;
    if (m_fLastTime == fTime) return true;
    if (m_bComputeScaledTime) {
        const float fScaled = ScaleTime(fTime);
        if (fScaled == m_fScaledTime) return true;
        m_fScaledTime = fScaled;
    }
    return false;
}

void NiTimeController::StartAnimations(NiObjectNET* pkObject, float fTime) {
    // Walked with a stack of its own so that a deep scene cannot exhaust the call stack;
    // children are pushed last first to keep the index order.
    std::vector<NiObjectNET*> kPending;
    if (pkObject) kPending.push_back(pkObject);
    auto ActivateChain = [fTime](NiObjectNET* pkOwner) {
        for (NiTimeController* pkController = pkOwner->GetControllers(); pkController;
             pkController = pkController->GetNextController()) {
            pkController->Activate(fTime);
        }
    };
    while (!kPending.empty()) {
        NiObjectNET* pkCurrent = kPending.back();
        kPending.pop_back();
        ActivateChain(pkCurrent);
        auto* pkAVObject = NiDynamicCast<NiAVObject>(static_cast<NiObject*>(pkCurrent));
        if (!pkAVObject) continue;
        const NiAVObject::PropertyList& kProperties = pkAVObject->GetPropertyList();
        for (auto kPos = kProperties.GetHeadPos(); kPos;) {
            NiProperty* pkProperty = kProperties.GetNext(kPos);
            if (pkProperty && pkProperty->GetControllers()) ActivateChain(pkProperty);
        }
        if (auto* pkNode = NiDynamicCast<NiNode>(static_cast<NiObject*>(pkAVObject))) {
            for (std::uint32_t i = pkNode->GetArrayCount(); i-- > 0;) {
                if (NiAVObject* pkChild = pkNode->GetAt(i)) kPending.push_back(pkChild);
            }
        }
    }
}

std::uint32_t NiTimeController::CountChain() const {
    std::uint32_t uiCount = 0;
    for (const NiTimeController* pkController = this; pkController; pkController = pkController->m_spNext) ++uiCount;
    return uiCount;
}

void NiTimeController::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    kStream.ReadLinkId();
    kStream.ReadValue(m_usFlags);
    kStream.ReadValue(m_fFrequency);
    kStream.ReadValue(m_fPhase);
    kStream.ReadValue(m_fLoKeyTime);
    kStream.ReadValue(m_fHiKeyTime);
    kStream.ReadLinkId();
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    if (uiVersion == kDirectionBitVersion) {
        bool bBackwards = false;
        kStream.ReadBool(bBackwards);
        SetPlayBackwards(bBackwards);
    }
    if (uiVersion < kDirectionBitVersion) {
        m_usFlags = static_cast<std::uint16_t>(((m_usFlags & ~kBitsBelowDirection) << 1) |
                                               (m_usFlags & kBitsBelowDirection));
    }
    if (uiVersion < kCurrentFlagsVersion) {
        // The readers of older controller kinds take their settings from the bits above.
        kStream.SetControllerFlags(m_usFlags);
        m_usFlags &= kOldFlagBits;
    }
    if (uiVersion < kManagedBitVersion) m_usFlags &= ~MANAGED_MASK;
}

void NiTimeController::ResolveLinks(NiObjectStream& kStream) {
    NiObject::ResolveLinks(kStream);
    NiPointer<NiTimeController> spNext = NiDynamicCast<NiTimeController>(kStream.NextLinkedReference());
    // A damaged file may close the chain into a ring, which no walk along it would leave
    // and no reference count would free, or make it longer than any model needs: such a
    // link is dropped. (The owner cuts chains that grow long from the other end.)
    std::uint32_t uiLength = 1;
    for (NiTimeController* pkWalk = spNext; pkWalk; pkWalk = pkWalk->m_spNext, ++uiLength) {
        if (pkWalk == this || uiLength >= MAX_LOADED_CHAIN) {
            spNext.Release();
            break;
        }
    }
    m_spNext = std::move(spNext);
    m_pTarget = NiDynamicCast<NiObjectNET>(kStream.NextLinkedObject());
    if (kStream.GetFileVersion() < VOLATILE_DATA_VERSION && m_pTarget) MarkTargetDataVolatile();
}

bool NiTimeController::RegisterForSave(NiObjectStream& kStream) {
    if (!NiObject::RegisterForSave(kStream)) return false;
    if (m_spNext) m_spNext->RegisterForSave(kStream);
    return true;
}

void NiTimeController::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    NiTimeController* pkNext = m_spNext;
    while (pkNext && !pkNext->ShouldSave()) pkNext = pkNext->m_spNext;
    kStream.WriteLink(pkNext);
    kStream.WriteValue(m_usFlags);
    kStream.WriteValue(m_fFrequency);
    kStream.WriteValue(m_fPhase);
    kStream.WriteValue(m_fLoKeyTime);
    kStream.WriteValue(m_fHiKeyTime);
    kStream.WriteLink(m_pTarget);
}

bool NiTimeController::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    const auto* pkController = static_cast<const NiTimeController*>(pkOther);
    return m_usFlags == pkController->m_usFlags && m_fFrequency == pkController->m_fFrequency &&
           m_fPhase == pkController->m_fPhase && m_fLoKeyTime == pkController->m_fLoKeyTime &&
           m_fHiKeyTime == pkController->m_fHiKeyTime && (!m_pTarget) == (!pkController->m_pTarget);
}

void NiTimeController::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(GetTypeObject()->GetName()));
    kLines.Add(NiDescribeFloat("m_fFrequency", m_fFrequency));
    kLines.Add(NiDescribeFloat("m_fPhase", m_fPhase));
    kLines.Add(NiDescribeFloat("m_fLoKeyTime", m_fLoKeyTime));
    kLines.Add(NiDescribeFloat("m_fHiKeyTime", m_fHiKeyTime));
    kLines.Add(NiDescribeFloat("m_fStartTime", m_fStartTime));
    kLines.Add(NiDescribeFloat("m_fLastTime", m_fLastTime));
    kLines.Add(NiDescribePointer("m_pTarget", m_pTarget));
    kLines.Add(NiDescribeLine(GetAnimType() == APP_INIT ? "anim type = APP_INIT" : "anim type = APP_TIME"));
    static const char* const kacCycleLines[] = {"cycle type = LOOP", "cycle type = REVERSE", "cycle type = CLAMP"};
    if (GetCycleType() <= CLAMP) kLines.Add(NiDescribeLine(kacCycleLines[GetCycleType()]));
    kLines.Add(NiDescribeBool("Active", GetActive()));
    kLines.Add(NiDescribeBool("Play Backwards", GetPlayBackwards()));
}

void NiTimeController::FinishClone(NiCloneContext& kContext) {
    NiObject::FinishClone(kContext);
    if (m_spNext) m_spNext->FinishClone(kContext);
}

void NiTimeController::FillClone(NiTimeController* pkClone, NiCloneContext& kContext) {
    NiObject::FillClone(pkClone, kContext);
    pkClone->m_usFlags = m_usFlags;
    pkClone->m_fFrequency = m_fFrequency;
    pkClone->m_fPhase = m_fPhase;
    pkClone->m_fLoKeyTime = m_fLoKeyTime;
    pkClone->m_fHiKeyTime = m_fHiKeyTime;
    pkClone->m_fStartTime = m_fStartTime;
    pkClone->m_fLastTime = m_fLastTime;
    pkClone->m_fWeightedLastTime = m_fWeightedLastTime;
    pkClone->m_pTarget = nullptr;
    if (m_pTarget) {
        NiObject* pkTargetClone = kContext.FindClone(m_pTarget);
        if (pkTargetClone && pkTargetClone->GetTypeObject() == m_pTarget->GetTypeObject()) {
            pkClone->m_pTarget = static_cast<NiObjectNET*>(pkTargetClone);
        }
    }
    if (m_spNext) pkClone->m_spNext = static_cast<NiTimeController*>(m_spNext->MakeClone(kContext));
}
