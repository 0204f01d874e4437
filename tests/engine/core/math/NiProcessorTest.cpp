/*
 * Checks how a processor is classified from its identification answers, and that the point
 * transform routines are chosen to match. A fake query function stands in for the processor and
 * reads its answers from a global, so each test sets that global before calling the code. The
 * selection tests then look at the global function pointers that the choice is stored in. The
 * remaining tests call the plain and fast routines directly, so both are exercised whatever
 * processor runs them.
 */
#include "engine/core/math/NiProcessor.h"

#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/math/NiXform.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A processor described by its answers; a missing leaf faults.
struct FakeProcessor {
    // When false, every query fails, whatever the leaf.
    bool bIdentifies = true;
    // The answer to leaf 0x80000000. The extended features count only if this reaches 0x80000001.
    std::uint32_t uiMaxExtended = 0;
    // Fails leaf 0x80000001 alone, so the classifier has to fall back on the standard features.
    bool bExtendedFeaturesFault = false;
    std::uint32_t uiExtendedFeatures = 0;
    std::uint32_t uiStandardFeatures = 0;
};

// The query is passed as a bare function pointer with no context argument, so its answers and its
// call count have to be globals.
FakeProcessor g_kFake;
int g_iQueries = 0;

bool QueryFake(std::uint32_t uiLeaf, std::uint32_t auiRegisters[4]) {
    // Counted before any early return, so that failed queries are included.
    ++g_iQueries;
    if (!g_kFake.bIdentifies) return false;
    // Clearing all four registers first means an unhandled leaf reports no features instead of
    // leftover values.
    auiRegisters[0] = auiRegisters[1] = auiRegisters[2] = auiRegisters[3] = 0;
    if (uiLeaf == 0x80000000u) {
        auiRegisters[0] = g_kFake.uiMaxExtended;
    } else if (uiLeaf == 0x80000001u) {
        if (g_kFake.bExtendedFeaturesFault) return false;
        auiRegisters[3] = g_kFake.uiExtendedFeatures;
    } else if (uiLeaf == 1) {
        auiRegisters[3] = g_kFake.uiStandardFeatures;
    }
    return true;
}

// Bits 15, 23 and 25 of the last register of leaf 1.
constexpr std::uint32_t CMOV = 0x8000, MMX = 0x800000, SSE = 0x2000000;

TEST(NiProcessorClass, ClassifiesByIdentificationAnswers) {
    struct Case {
        const char* pcWhat;
        FakeProcessor kProcessor;
        NiProcessorClass eExpected;
    };
    // Each processor is listed in field order: identifies, highest extended leaf, extended fault,
    // extended features, standard features. The 3DNow bit is bit 31 of the extended features and
    // decides the class even with no standard features. SSE raises the class only together with
    // MMX and conditional moves: with MMX alone it stays a Pentium with MMX.
    const Case kCases[] = {
        {"identification faults", {false, 0, false, 0, 0}, NI_PROCESSOR_UNSUPPORTED},
        {"standard features only", {true, 0, false, 0, 0}, NI_PROCESSOR_PENTIUM},
        {"MMX", {true, 0, false, 0, MMX}, NI_PROCESSOR_PENTIUM_MMX},
        {"MMX and SSE without conditional moves", {true, 0, false, 0, MMX | SSE}, NI_PROCESSOR_PENTIUM_MMX},
        {"conditional moves", {true, 0, false, 0, CMOV}, NI_PROCESSOR_PENTIUM_PRO},
        {"MMX and conditional moves", {true, 0, false, 0, MMX | CMOV}, NI_PROCESSOR_PENTIUM_II},
        {"MMX, conditional moves, SSE", {true, 0, false, 0, MMX | CMOV | SSE}, NI_PROCESSOR_PENTIUM_III},
        {"extended leaves without 3DNow", {true, 0x80000008u, false, 0x100000, MMX | CMOV | SSE},
         NI_PROCESSOR_PENTIUM_III},
        {"3DNow", {true, 0x80000001u, false, 0x80000000u, 0}, NI_PROCESSOR_3DNOW},
        {"3DNow bit without extended leaves", {true, 0x7fffffffu, false, 0x80000000u, MMX}, NI_PROCESSOR_PENTIUM_MMX},
        {"extended features fault", {true, 0x80000001u, true, 0, CMOV}, NI_PROCESSOR_PENTIUM_PRO},
    };
    for (const Case& kCase : kCases) {
        g_kFake = kCase.kProcessor;
        EXPECT_EQ(NiClassifyProcessor(&QueryFake), kCase.eExpected) << kCase.pcWhat;
    }
}

TEST(NiProcessorClass, NamesTheSevenClasses) {
    EXPECT_STREQ(NiGetProcessorClassName(0), "Unsupported processor");
    EXPECT_STREQ(NiGetProcessorClassName(2), "Pentium with MMX");
    EXPECT_STREQ(NiGetProcessorClassName(5), "Pentium III");
    EXPECT_STREQ(NiGetProcessorClassName(6), "3DNow-compatible");
    // Valid classes run from 0 to 6; one past either end gives null, not a default name.
    EXPECT_EQ(NiGetProcessorClassName(7), nullptr);
    EXPECT_EQ(NiGetProcessorClassName(-1), nullptr);
}

TEST(NiSelectPointTransforms, DetectsOnceAndStoresTheSameRoutinesAgain) {
    g_kFake = {true, 0, false, 0, MMX | CMOV | SSE};
    g_iQueries = 0;
    NiSelectPointTransforms(&QueryFake);
    const int iQueriesAfterFirst = g_iQueries;
    const NiXformPointArrayFunction pfnXform = NiXformPointArray;
    const NiRotatePointArrayFunction pfnRotate = NiRotatePointArray;
    NiSelectPointTransforms(&QueryFake);
    // The class is kept for the whole process, so the second call must ask nothing. Comparing with
    // the count after the first call, not with a fixed number, lets the test pass even if the
    // class was already detected before it ran.
    EXPECT_EQ(g_iQueries, iQueriesAfterFirst);
    EXPECT_TRUE(NiIsProcessorClassDetected());
    EXPECT_EQ(NiXformPointArray, pfnXform);
    EXPECT_EQ(NiRotatePointArray, pfnRotate);
    // Takes the class actually stored, which need not come from this fake if detection happened
    // earlier.
    const bool bFast = NiGetProcessorClass() != NI_PROCESSOR_UNSUPPORTED;
    EXPECT_EQ(NiXformPointArray, bFast ? &NiXformPointArrayFast : &NiXformPointArrayPlain);
    EXPECT_EQ(NiRotatePointArray, bFast ? &NiRotatePointArrayFast : &NiRotatePointArrayPlain);
}

TEST(NiXformPointArray, ScalesRotatesAndTranslatesThroughEitherRoutine) {
    const NiXformPointArrayFunction kRoutines[] = {&NiXformPointArrayPlain, &NiXformPointArrayFast};
    for (NiXformPointArrayFunction pfnRoutine : kRoutines) {
        const NiXform kXform(NiMat33::IDENTITY, NiVec3(1.0f, 2.0f, 3.0f), 2.0f);
        const NiVec3 akIn[1] = {NiVec3(1.0f, 1.0f, 1.0f)};
        NiVec3 akOut[1];
        pfnRoutine(1, akIn, akOut, &kXform);
        // Scale comes before translation: 1 * 2 + (1, 2, 3) = (3, 4, 5). Translating first would
        // give (4, 6, 8).
        EXPECT_EQ(akOut[0], NiVec3(3.0f, 4.0f, 5.0f));

        // A quarter turn about z with scale 3: the five points of a run longer than four.
        NiMat33 kTurn;
        kTurn.MakeZRotation(1.5707964f);
        const NiXform kTurned(kTurn, NiVec3(0.5f, -1.0f, 2.0f), 3.0f);
        NiVec3 akPoints[5];
        for (int i = 0; i < 5; ++i) akPoints[i] = NiVec3(float(i), float(2 * i), -float(i));
        NiVec3 akMoved[5];
        pfnRoutine(5, akPoints, akMoved, &kTurned);
        for (int i = 0; i < 5; ++i) {
            const NiVec3 kExpected = kTurned.Apply(akPoints[i]);
            EXPECT_NEAR(akMoved[i].x, kExpected.x, 1e-4f);
            EXPECT_NEAR(akMoved[i].y, kExpected.y, 1e-4f);
            EXPECT_NEAR(akMoved[i].z, kExpected.z, 1e-4f);
        }
        // In place.
        pfnRoutine(5, akPoints, akPoints, &kTurned);
        // The inputs have been overwritten by now, so the reference is akMoved, computed earlier
        // from the same points.
        for (int i = 0; i < 5; ++i) EXPECT_NEAR(akPoints[i].x, akMoved[i].x, 1e-5f);
    }
}

TEST(NiXformPointArray, CountZeroLeavesTheOutputUntouched) {
    const NiXform kXform(NiMat33::IDENTITY, NiVec3(1.0f, 2.0f, 3.0f), 2.0f);
    const NiVec3 kIn(1.0f, 1.0f, 1.0f);
    // Differs from (3, 4, 5), which is what transforming kIn would store.
    const NiVec3 kSentinel(-7.0f, -8.0f, -9.0f);
    NiVec3 kOut = kSentinel;
    NiXformPointArrayPlain(0, &kIn, &kOut, &kXform);
    NiXformPointArrayFast(0, &kIn, &kOut, &kXform);
    NiRotatePointArrayPlain(0, &kIn, &kOut, &kXform.m_kRotate);
    NiRotatePointArrayFast(0, &kIn, &kOut, &kXform.m_kRotate);
    EXPECT_EQ(kOut, kSentinel);
}

TEST(NiRotatePointArray, BothRoutinesGiveTheSameValues) {
    NiMat33 kR;
    kR.MakeXRotation(0.3f);
    NiVec3 akIn[7];
    // Seven points are more than four and no multiple of four, so a routine working in groups of
    // four also has a remainder to handle.
    for (int i = 0; i < 7; ++i) akIn[i] = NiVec3(1.0f + i, -0.5f * i, 2.0f);
    NiVec3 akPlain[7], akFast[7];
    NiRotatePointArrayPlain(7, akIn, akPlain, &kR);
    NiRotatePointArrayFast(7, akIn, akFast, &kR);
    for (int i = 0; i < 7; ++i) {
        // Exact, with no tolerance: both routines and MulVec must round alike, so reordering the
        // sums in just one of them can break this.
        EXPECT_EQ(akPlain[i], akFast[i]);
        EXPECT_EQ(akPlain[i], kR.MulVec(akIn[i]));
    }
}

}  // namespace
