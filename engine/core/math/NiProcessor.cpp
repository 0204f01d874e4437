/*
 * Sorts the processor into a class from its identification leaves and points two global function
 * pointers at matching point-array loops. NiClassifyProcessor works only from the answers of the
 * query it is given, while DetectWith stores its result and sets the detected flag.
 * NiSelectPointTransforms detects when the flag is still clear, then sets both pointers from the
 * stored class. Class, flag and pointers are plain globals without locking, so selection has to
 * finish before other threads transform points.
 */
#include "engine/core/math/NiProcessor.h"

#include "engine/core/math/NiBatchMath.h"
#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/math/NiXform.h"
#include "platform/PlatformCpu.h"

#include <cstddef>

// Initialised with constant addresses, so static constructors in other units can already call
// through both pointers.
NiXformPointArrayFunction NiXformPointArray = &NiXformPointArrayPlain;
NiRotatePointArrayFunction NiRotatePointArray = &NiRotatePointArrayPlain;

namespace {

constinit std::int32_t s_iProcessorClass = NI_PROCESSOR_UNSUPPORTED;
constinit std::uint8_t s_ucDetected = 0;

constexpr std::uint32_t FEATURE_CMOV = 0x8000;
constexpr std::uint32_t FEATURE_MMX = 0x800000;
constexpr std::uint32_t FEATURE_SSE = 0x2000000;
constexpr std::uint32_t EXTENDED_LEAVES = 0x80000000;
// Same bit as EXTENDED_LEAVES but tested in another register: this one in edx of leaf 0x80000001,
// the other in eax of leaf 0x80000000.
constexpr std::uint32_t FEATURE_3DNOW = 0x80000000;

const char* const kClassNames[NI_PROCESSOR_CLASS_COUNT] = {
    "Unsupported processor", "Pentium", "Pentium with MMX", "Pentium Pro", "Pentium II", "Pentium III",
    "3DNow-compatible",
};

bool QueryThisProcessor(std::uint32_t uiLeaf, std::uint32_t auiRegisters[4]) {
    return platform::QueryCpuLeaf(uiLeaf, auiRegisters);
}

NiProcessorClass DetectWith(NiProcessorQuery pfnQuery) {
    // The flag records that detection ran, not that it succeeded: an unsupported result also stops
    // NiSelectPointTransforms from querying again.
    s_ucDetected = 1;
    s_iProcessorClass = NiClassifyProcessor(pfnQuery);
    return static_cast<NiProcessorClass>(s_iProcessorClass);
}

}  // namespace

NiProcessorClass NiClassifyProcessor(NiProcessorQuery pfnQuery) {
    std::uint32_t auiAnswer[4] = {};
    if (!pfnQuery(0x80000000u, auiAnswer)) return NI_PROCESSOR_UNSUPPORTED;
    if (auiAnswer[0] & EXTENDED_LEAVES) {
        std::uint32_t auiExtended[4] = {};
        // Tested before the standard features, so a processor with both 3DNow and SSE is classed
        // as 3DNow.
        if (pfnQuery(0x80000001u, auiExtended) && (auiExtended[3] & FEATURE_3DNOW)) return NI_PROCESSOR_3DNOW;
    }
    std::uint32_t auiStandard[4] = {};
    if (!pfnQuery(1, auiStandard)) return NI_PROCESSOR_UNSUPPORTED;
    const std::uint32_t uiFeatures = auiStandard[3];
    const bool bMmx = (uiFeatures & FEATURE_MMX) != 0;
    const bool bCmov = (uiFeatures & FEATURE_CMOV) != 0;
    // With MMX absent only CMOV matters, and SSE counts only once both are present: edx 0x8000
    // gives Pentium Pro, 0x808000 Pentium II and 0x2808000 Pentium III.
    if (!bMmx) return bCmov ? NI_PROCESSOR_PENTIUM_PRO : NI_PROCESSOR_PENTIUM;
    if (!bCmov) return NI_PROCESSOR_PENTIUM_MMX;
    return (uiFeatures & FEATURE_SSE) ? NI_PROCESSOR_PENTIUM_III : NI_PROCESSOR_PENTIUM_II;
}

NiProcessorClass NiDetectProcessorClass() {
    return DetectWith(&QueryThisProcessor);
}

NiProcessorClass NiGetProcessorClass() {
    return static_cast<NiProcessorClass>(s_iProcessorClass);
}

bool NiIsProcessorClassDetected() {
    return s_ucDetected != 0;
}

const char* NiGetProcessorClassName(std::int32_t iClass) {
    return (iClass >= 0 && iClass < NI_PROCESSOR_CLASS_COUNT) ? kClassNames[iClass] : nullptr;
}

void NiSetXformPointArray(NiXformPointArrayFunction pfnRoutine) {
    NiXformPointArray = pfnRoutine;
}

void NiSetRotatePointArray(NiRotatePointArrayFunction pfnRoutine) {
    NiRotatePointArray = pfnRoutine;
}

void NiXformPointArrayPlain(std::uint16_t usCount, const NiVec3* pkIn, NiVec3* pkOut, const NiXform* pkXform) {
    const NiMat33& kR = pkXform->m_kRotate;
    const NiVec3& kT = pkXform->m_kTranslate;
    const float fScale = pkXform->m_fScale;
    for (std::uint16_t i = 0; i < usCount; ++i) {
        // The copy lets pkOut be pkIn: all three rows need the old point after the output slot is
        // being written.
        const NiVec3 kP = pkIn[i];
        pkOut[i] = NiVec3(kR.GetRow(0).Dot(kP) * fScale + kT.x, kR.GetRow(1).Dot(kP) * fScale + kT.y,
                          kR.GetRow(2).Dot(kP) * fScale + kT.z);
    }
}

void NiXformPointArrayFast(std::uint16_t usCount, const NiVec3* pkIn, NiVec3* pkOut, const NiXform* pkXform) {
    NiBatchTransformPoints(pkXform->m_kRotate.Scale(pkXform->m_fScale), pkXform->m_kTranslate, usCount, pkIn, pkOut);
}

void NiRotatePointArrayPlain(std::uint16_t usCount, const NiVec3* pkIn, NiVec3* pkOut, const NiMat33* pkRotate) {
    for (std::uint16_t i = 0; i < usCount; ++i) pkOut[i] = pkRotate->MulVec(pkIn[i]);
}

void NiRotatePointArrayFast(std::uint16_t usCount, const NiVec3* pkIn, NiVec3* pkOut, const NiMat33* pkRotate) {
    const NiMat33 kR = *pkRotate;
    std::uint16_t i = 0;
    // A count of 10 runs blocks at 0 and 4 and leaves 8 and 9 to the tail loop. The sum i + 4 is
    // computed as int, so it can't wrap near 65535.
    for (; i + 4 <= usCount; i += 4) {
        const NiVec3 kP0 = pkIn[i], kP1 = pkIn[i + 1], kP2 = pkIn[i + 2], kP3 = pkIn[i + 3];
        pkOut[i] = kR.MulVec(kP0);
        pkOut[i + 1] = kR.MulVec(kP1);
        pkOut[i + 2] = kR.MulVec(kP2);
        pkOut[i + 3] = kR.MulVec(kP3);
    }
    for (; i < usCount; ++i) pkOut[i] = kR.MulVec(pkIn[i]);
}

void NiSelectPointTransforms() {
    NiSelectPointTransforms(&QueryThisProcessor);
}

void NiSelectPointTransforms(NiProcessorQuery pfnQuery) {
    if (!s_ucDetected) DetectWith(pfnQuery);
    // Both pointers are reset first, so an unsupported class ends with the plain routines and any
    // routine installed through the setters is replaced.
    NiXformPointArray = &NiXformPointArrayPlain;
    NiRotatePointArray = &NiRotatePointArrayPlain;
    if (s_iProcessorClass >= NI_PROCESSOR_PENTIUM && s_iProcessorClass <= NI_PROCESSOR_3DNOW) {
        NiXformPointArray = &NiXformPointArrayFast;
        NiRotatePointArray = &NiRotatePointArrayFast;
    }
}
