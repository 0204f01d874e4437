#pragma once
// The processor's class, detected once per process, and the two point-array routines that
// are chosen by it: every caller goes through the routine pointers, which hold the plain
// routines until the core library's start-up selects.

#include <cstdint>

class NiMat33;
class NiVec3;
class NiXform;

enum NiProcessorClass : std::int32_t {
    NI_PROCESSOR_UNSUPPORTED = 0,
    NI_PROCESSOR_PENTIUM = 1,
    NI_PROCESSOR_PENTIUM_MMX = 2,
    NI_PROCESSOR_PENTIUM_PRO = 3,
    NI_PROCESSOR_PENTIUM_II = 4,
    NI_PROCESSOR_PENTIUM_III = 5,
    NI_PROCESSOR_3DNOW = 6,
    NI_PROCESSOR_CLASS_COUNT = 7,
};

// One identification leaf: the answer words eax, ebx, ecx, edx; false when the query
// faults (no identification instruction, or a leaf the processor does not have).
using NiProcessorQuery = bool (*)(std::uint32_t uiLeaf, std::uint32_t auiRegisters[4]);

// The class the query's answers describe; asks nothing else and stores nothing.
NiProcessorClass NiClassifyProcessor(NiProcessorQuery pfnQuery);
// Classifies this processor and keeps the class with the detected flag set.
NiProcessorClass NiDetectProcessorClass();
NiProcessorClass NiGetProcessorClass();
bool NiIsProcessorClassDetected();
// "Pentium", "Pentium III", ...; null outside the seven classes.
const char* NiGetProcessorClassName(std::int32_t iClass);

using NiXformPointArrayFunction = void (*)(std::uint16_t usCount, const NiVec3* pkIn, NiVec3* pkOut,
                                           const NiXform* pkXform);
using NiRotatePointArrayFunction = void (*)(std::uint16_t usCount, const NiVec3* pkIn, NiVec3* pkOut,
                                            const NiMat33* pkRotate);

// out[i] = translate + scale (R in[i]), i in order; in and out may be the same array.
extern NiXformPointArrayFunction NiXformPointArray;
// out[i] = R in[i].
extern NiRotatePointArrayFunction NiRotatePointArray;
void NiSetXformPointArray(NiXformPointArrayFunction pfnRoutine);
void NiSetRotatePointArray(NiRotatePointArrayFunction pfnRoutine);

// The routines both pointers choose between. The processor-specific full transform folds
// the scale into the rotation once, so its results may differ in the lowest bits.
void NiXformPointArrayPlain(std::uint16_t usCount, const NiVec3* pkIn, NiVec3* pkOut, const NiXform* pkXform);
void NiXformPointArrayFast(std::uint16_t usCount, const NiVec3* pkIn, NiVec3* pkOut, const NiXform* pkXform);
void NiRotatePointArrayPlain(std::uint16_t usCount, const NiVec3* pkIn, NiVec3* pkOut, const NiMat33* pkRotate);
void NiRotatePointArrayFast(std::uint16_t usCount, const NiVec3* pkIn, NiVec3* pkOut, const NiMat33* pkRotate);

// Detects once (unless already detected, through `pfnQuery` when given) and stores the
// routines for the class: the fast ones for classes 1 to 6, the plain ones otherwise.
void NiSelectPointTransforms();
void NiSelectPointTransforms(NiProcessorQuery pfnQuery);
