/*
 * Checks how blend interpolators are loaded, saved and duplicated. For loading, files are built by
 * hand: a StoredBlend holds the field values, WriteBlend lays them out as the given version stores
 * them, and FloatBlendFile adds two sources and a data object around the result. The fixture's
 * Load and LoadTop read those bytes through m_kStream, and the tests then look at the getters, the
 * computed value or the stream's error code. The later tests start from live blends, many of them
 * from BlendOfEveryKind, and compare them with their round-tripped or duplicated selves.
 * WriteBlend covers only the fields that the kinds share, so a caller must append the kind's own
 * value directly after it.
 */
#include "engine/animation/blend/NiBlendAccumTransformInterpolator.h"
#include "engine/animation/blend/NiBlendBoolInterpolator.h"
#include "engine/animation/blend/NiBlendColorInterpolator.h"
#include "engine/animation/blend/NiBlendFloatInterpolator.h"
#include "engine/animation/blend/NiBlendPoint3Interpolator.h"
#include "engine/animation/blend/NiBlendQuaternionInterpolator.h"
#include "engine/animation/blend/NiBlendTransformInterpolator.h"
#include "engine/animation/interpolators/NiBoolInterpolator.h"
#include "engine/animation/interpolators/NiColorInterpolator.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/animation/interpolators/NiPoint3Interpolator.h"
#include "engine/animation/interpolators/NiQuaternionInterpolator.h"
#include "engine/animation/interpolators/NiTransformInterpolator.h"
#include "engine/core/object/NiDescribe.h"

#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

namespace {

using test_support::NifBytes;
using test_support::NifFile;
namespace nif = test_support::nif;

constexpr std::uint32_t V10_1_0_110 = 0x0A01006E;
constexpr std::uint32_t V10_1_0_111 = 0x0A01006F;
constexpr std::uint32_t V10_1_0_112 = 0x0A010070;
// The low byte of this marker is 0, so it has to be recognised before a priority is cut down to
// its low byte.
constexpr std::uint32_t kWideLowestPriority = 0x80000000u;

// One slot of a blend as it lies in the file. The tests fill it by position, so the order of the
// fields matters. A uiLink of nif::NONE stands for a free slot; otherwise it is the index of an
// object in the same file.
struct StoredEntry {
    std::uint32_t uiLink;
    float fWeight;
    float fNormalized;
    std::int8_t cPriority;
    float fEase;
};

// A blend's fields as a file of any version stores them.
struct StoredBlend {
    std::uint8_t ucFlags = 0;
    float fThreshold = 0.0f;
    std::vector<StoredEntry> kEntries;
    // Kept apart from kEntries.size() on purpose: a test can store a count that disagrees with the
    // entries and expect the load to fail.
    std::uint8_t ucCount = 0;
    // 255 means that no entry is the single one, which is what a blend with two entries must
    // store.
    std::uint8_t ucSingle = 255;
    std::uint32_t uiSingleLink = nif::NONE;
    // -FLT_MAX is the unset time, and it is also what a loaded blend reports when its version
    // stores no single time.
    float fSingleTime = -FLT_MAX;
    // -128 is the lowest priority, the value for a rank that no entry holds.
    std::int8_t cTop = -128;
    std::int8_t cSecond = -128;
};

// Writes a priority as one byte or, in the wide form, as four. The wide form has a special marker
// for -128; other values go out as signed 32-bit integers, so -1 becomes 0xFFFFFFFF and its low
// byte 0xFF still reads back as -1.
void WritePriority(NifBytes& b, std::int8_t cPriority, bool bWide) {
    if (!bWide) {
        b.U8(static_cast<std::uint8_t>(cPriority));
    } else if (cPriority == -128) {
        b.U32(kWideLowestPriority);
    } else {
        b.I32(cPriority);
    }
}

void WriteBlend(NifBytes& b, std::uint32_t uiVersion, const StoredBlend& s) {
    // The size is stored in at most one byte of range, so more than 255 entries would wrap here.
    const auto ucSize = static_cast<std::uint8_t>(s.kEntries.size());
    // Both layouts share this entry order; only the width of the priority differs, which makes an
    // entry 17 bytes narrow and 20 bytes wide.
    auto writeEntries = [&](bool bWide) {
        for (const StoredEntry& e : s.kEntries) {
            b.U32(e.uiLink).F32(e.fWeight).F32(e.fNormalized);
            WritePriority(b, e.cPriority, bWide);
            b.F32(e.fEase);
        }
    };
    if (uiVersion >= V10_1_0_112) {
        b.U8(s.ucFlags).U8(ucSize).F32(s.fThreshold);
        // A manager-controlled blend ends after the threshold. Its array size is already written,
        // but the count, the priorities, the entries and the single link are left out even if the
        // StoredBlend has them.
        if (s.ucFlags & NiBlendInterpolator::MANAGER_CONTROLLED) return;
        b.U8(s.ucCount).U8(s.ucSingle).U8(static_cast<std::uint8_t>(s.cTop)).U8(static_cast<std::uint8_t>(s.cSecond));
        // Only the first of these floats comes from the StoredBlend; the other three are fixed at
        // -FLT_MAX.
        b.F32(s.fSingleTime).F32(-FLT_MAX).F32(-FLT_MAX).F32(-FLT_MAX);
        writeEntries(false);
        // Here the single link follows the entries, while the older layout puts it before the two
        // priorities.
        b.U32(s.uiSingleLink);
        return;
    }
    const bool bWide = uiVersion < V10_1_0_110;
    if (bWide) {
        // The wide header has a second 16-bit value after the size, which the narrow one lacks.
        b.U16(ucSize).U16(2);
    } else {
        b.U8(ucSize);
    }
    writeEntries(bWide);
    // The & binds tighter than the conditional, so this tests the flag bit and writes a whole byte
    // of 1 or 0.
    b.U8(s.ucFlags & NiBlendInterpolator::MANAGER_CONTROLLED ? 1 : 0).F32(s.fThreshold);
    b.U8(s.ucFlags & NiBlendInterpolator::ONLY_USE_HIGHEST_WEIGHT ? 1 : 0);
    if (bWide) {
        b.U16(s.ucCount).U16(s.ucSingle);
    } else {
        b.U8(s.ucCount).U8(s.ucSingle);
    }
    if (uiVersion >= nif::V10_1_0_108) b.U32(s.uiSingleLink).F32(s.fSingleTime);
    WritePriority(b, s.cTop, bWide);
    WritePriority(b, s.cSecond, bWide);
}

// Two posed floats, 2 and 6, with stored normalised weights 0.25 and 0.75 that the
// weights 1 and 1 would not give: a loaded blend must use what the file says.
StoredBlend TwoFloats() {
    StoredBlend s;
    s.fThreshold = 0.125f;
    // The links are the object indices used by FloatBlendFile. The priorities differ and one is
    // negative, so a reader that loses the sign or mixes up the entries is noticed.
    s.kEntries = {{1, 1.0f, 0.25f, 0, 1.0f}, {2, 1.0f, 0.75f, -1, 1.0f}};
    // The single index and link keep their defaults, 255 and NONE, because a blend with two
    // entries has no single one.
    s.ucCount = 2;
    s.cTop = 0;
    s.cSecond = -1;
    return s;
}

// Object 0 the float blend, 1 and 2 its posed sources, 3 a float data object.
NifBytes FloatBlendFile(std::uint32_t uiVersion, const StoredBlend& s) {
    // The position of a class name in this list is the object index that links refer to. Object 3
    // is linked by nothing in a valid blend; it is there so that a test can point an entry at
    // something that is no interpolator.
    NifFile kFile(uiVersion, {"NiBlendFloatInterpolator", "NiFloatInterpolator", "NiFloatInterpolator", "NiFloatData"});
    WriteBlend(kFile.Begin(0), uiVersion, s);
    // The float blend's own value follows the shared fields. It is readable through GetValue after
    // a load, also for a managed blend without entries.
    kFile.Bytes().F32(5.0f);
    kFile.Begin(1).F32(2.0f).U32(nif::NONE);
    kFile.Begin(2).F32(6.0f).U32(nif::NONE);
    kFile.Begin(3).U32(0);
    return kFile.End();
}

// Adds nothing to its base and only gives the tests their suite name; the stream and the load
// helpers are inherited.
class NiBlendInterpolatorStreamTest : public test_support::EngineStreamTest {};

TEST_F(NiBlendInterpolatorStreamTest, ReadsEveryLayoutOnEachSideOfItsVersions) {
    for (const std::uint32_t uiVersion :
         {nif::V10_1_0_104, nif::V10_1_0_108, V10_1_0_110, V10_1_0_111, V10_1_0_112, nif::V20_0_0_4}) {
        SCOPED_TRACE(uiVersion);
        StoredBlend kStored = TwoFloats();
        // The current layout stores the dirty bit too; a reader clears it.
        kStored.ucFlags = NiBlendInterpolator::ONLY_USE_HIGHEST_WEIGHT;
        if (uiVersion >= V10_1_0_112) kStored.ucFlags |= NiBlendInterpolator::COMPUTE_NORMALIZED_WEIGHTS;
        kStored.fSingleTime = 3.0f;
        auto* pkBlend = LoadTop<NiBlendFloatInterpolator>(FloatBlendFile(uiVersion, kStored));
        ASSERT_NE(pkBlend, nullptr) << m_kStream.GetErrorText();
        EXPECT_EQ(pkBlend->GetArraySize(), 2);
        EXPECT_EQ(pkBlend->GetInterpCount(), 2);
        EXPECT_EQ(pkBlend->GetSingleIdx(), 255);
        EXPECT_EQ(pkBlend->GetSingleInterpolator(), nullptr);
        EXPECT_EQ(pkBlend->GetSingleTime(), uiVersion >= nif::V10_1_0_108 ? 3.0f : -FLT_MAX);
        EXPECT_TRUE(pkBlend->GetOnlyUseHighestWeight());
        EXPECT_FALSE(pkBlend->GetManagerControlled());
        // With the weights clean, the compute below uses the stored shares. Had it normalised
        // again, priority 0, fully eased in, would take everything and the value would be 2.
        EXPECT_FALSE(pkBlend->AreWeightsDirty());
        EXPECT_EQ(pkBlend->GetWeightThreshold(), 0.125f);
        EXPECT_EQ(pkBlend->GetTopPriority(), 0);
        EXPECT_EQ(pkBlend->GetSecondPriority(), -1);
        EXPECT_EQ(pkBlend->GetPriority(1), -1);
        EXPECT_EQ(pkBlend->GetNormalizedWeight(1), 0.75f);
        EXPECT_EQ(pkBlend->GetValue(), 5.0f);
        ASSERT_NE(pkBlend->GetInterpolator(1), nullptr);
        float fValue = 0.0f;
        ASSERT_TRUE(pkBlend->ComputeFloat(0.0f, nullptr, fValue));
        // 0.25 x 2 + 0.75 x 6 = 5. These numbers are exact in binary, so an exact comparison
        // holds.
        EXPECT_EQ(fValue, 0.25f * 2.0f + 0.75f * 6.0f);
    }
}

// Covers the 32-bit priorities. The first file goes through WriteBlend and shows that a
// sign-extended -1 survives; the second is written by hand, as StoredEntry's signed byte cannot
// hold 0x0105.
TEST_F(NiBlendInterpolatorStreamTest, OldPrioritiesKeepTheirLowByteAndMarkTheLowestWithTheTopBit) {
    StoredBlend kStored = TwoFloats();
    NifBytes kBytes = FloatBlendFile(nif::V10_1_0_104, kStored);
    auto* pkBlend = LoadTop<NiBlendFloatInterpolator>(kBytes);
    ASSERT_NE(pkBlend, nullptr);
    EXPECT_EQ(pkBlend->GetPriority(1), -1);

    // 0x0105 keeps 5; 0x80000000 is the lowest priority, not 0.
    NifFile kFile(nif::V10_1_0_104, {"NiBlendFloatInterpolator", "NiFloatInterpolator"});
    kFile.Begin(0).U16(2).U16(2);
    // 0x0105 is 261, and its low byte is 5. The entry links object 1, the only source.
    kFile.Bytes().U32(1).F32(1.0f).F32(1.0f).U32(0x0105).F32(1.0f);
    // The second slot is free: its link is NONE and its priority is the marker for the lowest.
    kFile.Bytes().U32(nif::NONE).F32(0.0f).F32(0.0f).U32(kWideLowestPriority).F32(0.0f);
    // After the entries come the managed byte, threshold, highest-weight byte, count 1, single
    // index 0, the top and second priority, and the float value. This version has no single link
    // or time between them.
    kFile.Bytes().U8(0).F32(0.0f).U8(0).U16(1).U16(0).U32(0x0105).U32(kWideLowestPriority).F32(5.0f);
    kFile.Begin(1).F32(2.0f).U32(nif::NONE);
    pkBlend = LoadTop<NiBlendFloatInterpolator>(kFile.End());
    ASSERT_NE(pkBlend, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkBlend->GetPriority(0), 5);
    EXPECT_EQ(pkBlend->GetPriority(1), -128);
    EXPECT_EQ(pkBlend->GetTopPriority(), 5);
    EXPECT_EQ(pkBlend->GetSecondPriority(), -128);
    // Without a stored link the single interpolator is the one at the single index.
    EXPECT_EQ(pkBlend->GetSingleIdx(), 0);
    // The link is derived here, so it must be the very object held by slot 0.
    EXPECT_EQ(pkBlend->GetSingleInterpolator(), pkBlend->GetInterpolator(0));
    float fValue = 0.0f;
    ASSERT_TRUE(pkBlend->ComputeFloat(0.0f, nullptr, fValue));
    // The value comes from the source's 2, not from the 5 stored as the blend's last value.
    EXPECT_EQ(fValue, 2.0f);
}

// A managed blend is stored with its array size but without its entries, so both a load and a
// round trip give two empty slots.
TEST_F(NiBlendInterpolatorStreamTest, ManagerControlledFilesStoreNoEntries) {
    StoredBlend kStored = TwoFloats();
    kStored.ucFlags = NiBlendInterpolator::MANAGER_CONTROLLED;
    // WriteBlend stops after the threshold although kStored still has two entries. That GetValue
    // gives 5 below shows that the reader stopped at the same place and took the next float as the
    // value.
    auto* pkBlend = LoadTop<NiBlendFloatInterpolator>(FloatBlendFile(nif::V20_0_0_4, kStored));
    ASSERT_NE(pkBlend, nullptr) << m_kStream.GetErrorText();
    EXPECT_TRUE(pkBlend->GetManagerControlled());
    EXPECT_EQ(pkBlend->GetArraySize(), 2);
    EXPECT_EQ(pkBlend->GetInterpCount(), 0);
    EXPECT_EQ(pkBlend->GetInterpolator(0), nullptr);
    EXPECT_EQ(pkBlend->GetValue(), 5.0f);

    // Saving one with entries keeps them out of the file too.
    NiPointer<NiBlendFloatInterpolator> spBlend = new NiBlendFloatInterpolator(true, 0.0f, 2);
    // The entry is there in memory before the save; only the array size of 2 is expected back.
    spBlend->AddBlendItem(new NiFloatInterpolator(1.0f), 1.0f, 0, 1.0f);
    const NiPointer<NiBlendFloatInterpolator> spLoaded = test_support::RoundTrip(spBlend);
    ASSERT_NE(spLoaded, nullptr);
    EXPECT_EQ(spLoaded->GetInterpCount(), 0);
    EXPECT_EQ(spLoaded->GetArraySize(), 2);
}

// Loads a transform blend with one entry from the last version that stores a transform of its own
// and from the next one. In both, the computed transform must be the source's.
TEST_F(NiBlendInterpolatorStreamTest, TransformBlendsUpTo10_1_0_109CarryATransformThatIsDropped) {
    for (const std::uint32_t uiVersion : {nif::V10_1_0_109, V10_1_0_110}) {
        SCOPED_TRACE(uiVersion);
        NifFile kFile(uiVersion, {"NiBlendTransformInterpolator", "NiTransformInterpolator"});
        StoredBlend kStored;
        kStored.kEntries = {{1, 1.0f, 1.0f, 2, 1.0f}};
        kStored.ucCount = 1;
        kStored.ucSingle = 0;
        // Both versions store the single link, and it has to name the same object as the entry at
        // the single index.
        kStored.uiSingleLink = 1;
        kStored.fSingleTime = 0.5f;
        kStored.cTop = 2;
        WriteBlend(kFile.Begin(0), uiVersion, kStored);
        const bool bFlagged = uiVersion <= nif::V10_1_0_109;
        // The nines appear nowhere in the source's transform, so a value taken from this one would
        // show up in the expectations below. Three flag bytes end the transform in this version.
        if (bFlagged) kFile.Bytes().F32(9.0f).F32(9.0f).F32(9.0f).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(9.0f).U8(1).U8(1).U8(1);
        NifBytes& b = kFile.Begin(1);
        b.F32(1.0f).F32(2.0f).F32(3.0f).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(4.0f);
        if (bFlagged) b.U8(1).U8(1).U8(1);
        b.U32(nif::NONE);
        auto* pkBlend = LoadTop<NiBlendTransformInterpolator>(kFile.End());
        ASSERT_NE(pkBlend, nullptr) << m_kStream.GetErrorText();
        EXPECT_EQ(pkBlend->GetSingleInterpolator(), pkBlend->GetInterpolator(0));
        NiQuatTransform kValue;
        ASSERT_TRUE(pkBlend->ComputeTransform(0.0f, nullptr, kValue));
        // With a single entry the source's transform is passed on, so 1, 2, 3 and the scale 4
        // arrive unchanged.
        EXPECT_EQ(kValue.GetTranslate(), NiVec3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(kValue.GetScale(), 4.0f);
    }
}

// Starts from the valid two-float blend, applies one contradiction at a time and expects the whole
// load to fail as damaged. The rules are that the count equals the used slots, and that a single
// index and link exist exactly when there is one entry and then agree with it.
TEST_F(NiBlendInterpolatorStreamTest, InconsistentBlendsAreLoadErrors) {
    struct Case {
        const char* pcName;
        // Changes a fresh copy of the TwoFloats blend, so no case sees the changes of another.
        std::function<void(StoredBlend&)> fnBreak;
    };
    const Case kCases[] = {
        {"count above the entries", [](StoredBlend& s) { s.ucCount = 3; }},
        {"count below the entries", [](StoredBlend& s) { s.ucCount = 1; }},
        {"single index with two entries", [](StoredBlend& s) { s.ucSingle = 0; }},
        {"single index on a free slot",
         [](StoredBlend& s) {
             // Freeing the slot and lowering the count keeps those two in agreement; what is left
             // to reject is the index pointing at the free slot.
             s.kEntries[1].uiLink = nif::NONE;
             s.ucCount = 1;
             s.ucSingle = 1;
         }},
        {"single index of 255 with one entry",
         [](StoredBlend& s) {
             // The count fits the one used slot, but the single index stays 255 although one entry
             // is present.
             s.kEntries[1].uiLink = nif::NONE;
             s.ucCount = 1;
         }},
        {"single link to another interpolator",
         [](StoredBlend& s) {
             // Slot 0 links object 1 while the single link names object 2. Both are float
             // interpolators, so only the disagreement can be rejected.
             s.kEntries[1].uiLink = nif::NONE;
             s.ucCount = 1;
             s.ucSingle = 0;
             s.uiSingleLink = 2;
         }},
        {"single link with two entries", [](StoredBlend& s) { s.uiSingleLink = 1; }},
        {"entry linking key data", [](StoredBlend& s) { s.kEntries[1].uiLink = 3; }},
    };
    for (const std::uint32_t uiVersion : {nif::V10_1_0_108, nif::V20_0_0_4}) {
        for (const Case& kCase : kCases) {
            SCOPED_TRACE(std::to_string(uiVersion) + " " + kCase.pcName);
            StoredBlend kStored = TwoFloats();
            kCase.fnBreak(kStored);
            EXPECT_FALSE(Load(FloatBlendFile(uiVersion, kStored)));
            EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
        }
        // The unbroken file loads.
        EXPECT_TRUE(Load(FloatBlendFile(uiVersion, TwoFloats())));
    }

    // An array the file cannot hold.
    NifFile kFile(nif::V20_0_0_4, {"NiBlendFloatInterpolator"});
    // The size claims 200 slots. At 17 bytes each, the entries would need 3400 bytes, and none are
    // written.
    kFile.Begin(0).U8(0).U8(200).F32(0.0f).U8(0).U8(255).U8(0).U8(0);
    kFile.Bytes().F32(0.0f).F32(0.0f).F32(0.0f).F32(0.0f);
    EXPECT_FALSE(Load(kFile.End()));
    EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
}

// An interpolator that computes from itself, directly or through other blends' entries or
// look-at parts, would never finish computing and would never be freed.
TEST_F(NiBlendInterpolatorStreamTest, EntriesThatLeadBackToTheirBlendAreLoadErrors) {
    // Each object is a float blend with these entries, a look-at with these parts
    // (translation, roll, scale) or a posed float.
    struct Object {
        const char* pcClass;
        std::vector<std::uint32_t> kLinks;
    };
    struct Case {
        const char* pcName;
        std::vector<Object> kObjects;
        // Sharing is no ring: blends 1 and 2 may both use object 3, and a look-at may use one
        // blend for two parts.
        bool bLoads;
    };
    // Marks a look-at part without an interpolator.
    const std::uint32_t N = nif::NONE;
    const Case kCases[] = {
        {"blend entry is the blend", {{"NiBlendFloatInterpolator", {0}}}, false},
        {"second entry is the blend", {{"NiBlendFloatInterpolator", {1, 0}}, {"NiFloatInterpolator", {}}}, false},
        {"two blends in a ring", {{"NiBlendFloatInterpolator", {1}}, {"NiBlendFloatInterpolator", {0}}}, false},
        {"ring through a look-at read later",
         {{"NiBlendFloatInterpolator", {1}}, {"NiLookAtInterpolator", {N, 0, N}}},
         false},
        {"ring through a look-at read first",
         {{"NiLookAtInterpolator", {N, N, 1}}, {"NiBlendFloatInterpolator", {0}}},
         false},
        {"look-at part is the look-at", {{"NiLookAtInterpolator", {N, 0, N}}}, false},
        {"blends sharing a source",
         {{"NiBlendFloatInterpolator", {1, 2}},
          {"NiBlendFloatInterpolator", {3}},
          {"NiBlendFloatInterpolator", {3}},
          {"NiFloatInterpolator", {}}},
         true},
        {"look-at computing from a blend",
         {{"NiLookAtInterpolator", {N, 1, 1}}, {"NiBlendFloatInterpolator", {2}}, {"NiFloatInterpolator", {}}},
         true},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcName);
        std::vector<std::string> kClasses;
        for (const Object& kObject : kCase.kObjects) kClasses.emplace_back(kObject.pcClass);
        // Objects are written in the order of the case's list, so a link is simply a position in
        // that list.
        NifFile kFile(nif::V20_0_0_4, kClasses);
        for (std::uint32_t i = 0; i < kCase.kObjects.size(); ++i) {
            const Object& kObject = kCase.kObjects[i];
            NifBytes& b = kFile.Begin(i);
            if (kClasses[i] == "NiBlendFloatInterpolator") {
                StoredBlend s;
                for (const std::uint32_t uiLink : kObject.kLinks) s.kEntries.push_back({uiLink, 1.0f, 1.0f, 0, 1.0f});
                // The count, single index and single link are made consistent with the links, so
                // that a load can fail only because of a ring and not because of the rules tested
                // above.
                s.ucCount = static_cast<std::uint8_t>(s.kEntries.size());
                if (s.ucCount == 1) {
                    s.ucSingle = 0;
                    s.uiSingleLink = kObject.kLinks[0];
                }
                s.cTop = 0;
                WriteBlend(b, nif::V20_0_0_4, s);
                // The float blend's own value, which WriteBlend leaves to its caller.
                b.F32(0.0f);
            } else if (kClasses[i] == "NiLookAtInterpolator") {
                b.U16(0).U32(N).U32(0);
                // The look-at's transform: no translation, the identity rotation and scale 1.
                b.F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f);
                // The links come last, in the order translation, roll, scale.
                for (const std::uint32_t uiLink : kObject.kLinks) b.U32(uiLink);
            } else {
                b.F32(1.0f).U32(N);
            }
        }
        EXPECT_EQ(Load(kFile.End()), kCase.bLoads) << m_kStream.GetErrorText();
        if (!kCase.bLoads) {
            EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
        }
        // The same stream serves the next case, so the objects of this one are taken out of it
        // first.
        m_kStream.ClearTopLevelObjects();
    }
}

// A blend of each kind with two posed sources, computed once so that the kinds with a
// value field hold one.
std::vector<NiPointer<NiBlendInterpolator>> BlendOfEveryKind(bool bManagerControlled) {
    // The position in this vector is the kind: transform, rotation, point, float, colour, bool.
    // The compute calls at the end rely on that order.
    std::vector<NiPointer<NiBlendInterpolator>> kBlends;
    // Fills a blend with two entries in slots 0 and 1. With these numbers the top share is 0.5 x
    // 0.5 x 1 = 0.25 against 0.5 x 3 = 1.5 for the second priority, so the normalised weights are
    // 1/7 and 6/7.
    auto add = [&](NiBlendInterpolator* pkBlend, NiInterpolator* pkFirst, NiInterpolator* pkSecond) {
        pkBlend->AddBlendItem(pkFirst, 1.0f, 1, 0.5f);
        pkBlend->AddBlendItem(pkSecond, 3.0f, 0, 1.0f);
        // A managed blend evaluates its entries at these update times instead of the time passed
        // to the compute, so they must be set for the computes below to work in both modes.
        pkBlend->SetTime(0, 0.0f);
        pkBlend->SetTime(1, 0.0f);
        kBlends.emplace_back(pkBlend);
    };
    add(new NiBlendTransformInterpolator(bManagerControlled, 0.0f, 2),
        new NiTransformInterpolator(NiQuatTransform(NiVec3(1.0f, 2.0f, 3.0f), NiQuat::IDENTITY, 1.0f)),
        new NiTransformInterpolator(NiQuatTransform(NiVec3(3.0f, 2.0f, 1.0f), NiQuat::IDENTITY, 2.0f)));
    add(new NiBlendQuaternionInterpolator(bManagerControlled, 0.0f, 2), new NiQuaternionInterpolator(NiQuat::IDENTITY),
        new NiQuaternionInterpolator(NiQuat(0.0f, 1.0f, 0.0f, 0.0f)));
    add(new NiBlendPoint3Interpolator(bManagerControlled, 0.0f, 2), new NiPoint3Interpolator(NiVec3(1.0f, 2.0f, 3.0f)),
        new NiPoint3Interpolator(NiVec3(3.0f, 2.0f, 1.0f)));
    add(new NiBlendFloatInterpolator(bManagerControlled, 0.0f, 2), new NiFloatInterpolator(1.0f),
        new NiFloatInterpolator(2.0f));
    add(new NiBlendColorInterpolator(bManagerControlled, 0.0f, 2),
        new NiColorInterpolator(NiRgba(1.0f, 0.0f, 0.0f, 1.0f)), new NiColorInterpolator(NiRgba(0.0f, 0.0f, 1.0f, 1.0f)));
    add(new NiBlendBoolInterpolator(bManagerControlled, 0.0f, 2), new NiBoolInterpolator(true),
        new NiBoolInterpolator(false));
    NiQuatTransform kTransform;
    NiQuat kRotation;
    NiVec3 kPoint;
    float fValue = 0.0f;
    NiRgba kColour;
    bool bValue = false;
    // Besides filling the value, the first compute normalises the weights, so the blends are
    // handed out with clean ones.
    EXPECT_TRUE(kBlends[0]->ComputeTransform(0.0f, nullptr, kTransform));
    EXPECT_TRUE(kBlends[1]->ComputeRotation(0.0f, nullptr, kRotation));
    EXPECT_TRUE(kBlends[2]->ComputePoint3(0.0f, nullptr, kPoint));
    EXPECT_TRUE(kBlends[3]->ComputeFloat(0.0f, nullptr, fValue));
    EXPECT_TRUE(kBlends[4]->ComputeColor(0.0f, nullptr, kColour));
    EXPECT_TRUE(kBlends[5]->ComputeBool(0.0f, nullptr, bValue));
    return kBlends;
}

// For each kind, first a round trip, then a clone with two entries, then a clone of the blend
// reduced to a single entry. The steps change the same blend, so their order matters.
TEST_F(NiBlendInterpolatorStreamTest, EveryKindSurvivesARoundTripAndAClone) {
    for (const NiPointer<NiBlendInterpolator>& spBlend : BlendOfEveryKind(false)) {
        SCOPED_TRACE(spBlend->GetTypeObject()->GetName());
        // A weight written after the last compute is saved normalised.
        spBlend->SetWeight(1, 2.0f);
        const NiPointer<NiBlendInterpolator> spLoaded = test_support::RoundTrip(spBlend);
        ASSERT_NE(spLoaded, nullptr);
        EXPECT_TRUE(spBlend->EqualsObject(spLoaded));
        EXPECT_NEAR(spLoaded->GetNormalizedWeight(0), 0.2f, 1e-6f);
        EXPECT_FALSE(spLoaded->AreWeightsDirty());

        const NiPointer<NiBlendInterpolator> spClone = static_cast<NiBlendInterpolator*>(spBlend->Duplicate());
        EXPECT_TRUE(spBlend->EqualsObject(spClone));
        // A duplicate gets its own copies of the sources, so changing one blend's source does not
        // reach the other.
        EXPECT_NE(spClone->GetInterpolator(0), spBlend->GetInterpolator(0));
        EXPECT_EQ(spClone->GetTime(1), 0.0f);

        // A single entry's interpolator in the copy is the copy's own; its time goes along.
        spBlend->SetTime(1, 0.75f);
        // Removing slot 0 makes slot 1 the single entry, and its time 0.75 becomes the single
        // time. Slots do not move up, which is why the copy is checked at index 1.
        spBlend->RemoveBlendItem(0);
        const NiPointer<NiBlendInterpolator> spSingleClone = static_cast<NiBlendInterpolator*>(spBlend->Duplicate());
        EXPECT_EQ(spSingleClone->GetSingleTime(), 0.75f);
        EXPECT_TRUE(spBlend->EqualsObject(spSingleClone));
        ASSERT_NE(spSingleClone->GetSingleInterpolator(), nullptr);
        EXPECT_EQ(spSingleClone->GetSingleInterpolator(), spSingleClone->GetInterpolator(1));
        // A copied pointer that still named the original's source would pass the equality test but
        // fail here.
        EXPECT_NE(spSingleClone->GetSingleInterpolator(), spBlend->GetSingleInterpolator());
    }
}

// With three entries the normalisation caches its weight sums, and a file stores them:
// a copy of a normalised blend must save the very bytes its original saves.
TEST_F(NiBlendInterpolatorStreamTest, CopiesOfNormalisedBlendsSaveTheirOriginalsBytes) {
    std::vector<NiPointer<NiBlendInterpolator>> kBlends = BlendOfEveryKind(false);
    // The accumulating kind is not part of BlendOfEveryKind, so it is added with the same weights,
    // priorities and eases.
    kBlends.emplace_back(new NiBlendAccumTransformInterpolator(false, 0.0f, 2));
    kBlends.back()->AddBlendItem(new NiTransformInterpolator(NiQuatTransform()), 1.0f, 1, 0.5f);
    kBlends.back()->AddBlendItem(new NiTransformInterpolator(NiQuatTransform()), 3.0f, 0, 1.0f);
    for (const NiPointer<NiBlendInterpolator>& spBlend : kBlends) {
        SCOPED_TRACE(spBlend->GetTypeObject()->GetName());
        // Duplicating the source in slot 0 gives an interpolator that suits the blend whatever its
        // kind is.
        const NiPointer<NiObject> spThird = spBlend->GetInterpolator(0)->Duplicate();
        // Both slots are taken, so the array has to grow, and the new entry lands in slot 2.
        ASSERT_EQ(spBlend->AddBlendItem(static_cast<NiInterpolator*>(spThird.Get()), 2.0f, 1, 0.75f), 2);
        spBlend->ComputeNormalizedWeights();

        const NiPointer<NiObject> spClone = spBlend->Duplicate();
        EXPECT_TRUE(spBlend->EqualsObject(spClone));
        // The bytes are compared in addition to EqualsObject, so a stored field that the equality
        // does not look at would still be noticed.
        EXPECT_EQ(test_support::SaveToBytes(spClone.Get()), test_support::SaveToBytes(spBlend.Get()));
    }
}

// Duplicating a managed blend keeps its size and flag but not its two entries.
TEST_F(NiBlendInterpolatorStreamTest, ManagerControlledCopiesKeepTheirSlotsEmpty) {
    for (const NiPointer<NiBlendInterpolator>& spBlend : BlendOfEveryKind(true)) {
        SCOPED_TRACE(spBlend->GetTypeObject()->GetName());
        const NiPointer<NiBlendInterpolator> spClone = static_cast<NiBlendInterpolator*>(spBlend->Duplicate());
        EXPECT_TRUE(spClone->GetManagerControlled());
        EXPECT_EQ(spClone->GetArraySize(), 2);
        EXPECT_EQ(spClone->GetInterpCount(), 0);
        EXPECT_EQ(spClone->GetInterpolator(0), nullptr);
        EXPECT_EQ(spClone->GetSingleIdx(), 255);
        // The slots are not just reported empty but usable: the first entry added to the copy goes
        // into slot 0.
        EXPECT_EQ(spClone->AddBlendItem(spBlend->GetInterpolator(0), 1.0f, 0, 1.0f), 0);
    }
}

// Sequences put entries into a managed blend while they play; neither files nor copies keep
// them, so a blend is its saved and copied self whatever its sequences did.
TEST_F(NiBlendInterpolatorStreamTest, ManagedBlendsEqualTheirLoadedAndCopiedSelvesWhateverTheirEntries) {
    struct Case {
        const char* pcName;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*pfPlay)(NiBlendFloatInterpolator& kBlend);
    };
    const Case akCases[] = {
        {"never played", [](NiBlendFloatInterpolator&) {}},
        {"an entry came and went",
         [](NiBlendFloatInterpolator& kBlend) {
             // The inner call returns the slot it used, and the outer one frees that slot again,
             // leaving a blend that has been used but has no entries.
             kBlend.RemoveBlendItem(kBlend.AddBlendItem(new NiFloatInterpolator(1.0f), 1.0f, 0, 1.0f));
         }},
        {"two entries playing",
         [](NiBlendFloatInterpolator& kBlend) {
             kBlend.AddBlendItem(new NiFloatInterpolator(1.0f), 1.0f, 0, 1.0f);
             kBlend.AddBlendItem(new NiFloatInterpolator(2.0f), 1.0f, 0, 1.0f);
         }},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        NiPointer<NiBlendFloatInterpolator> spBlend = new NiBlendFloatInterpolator(true, 0.0f, 2);
        kCase.pfPlay(*spBlend);
        const NiPointer<NiBlendFloatInterpolator> spLoaded = test_support::RoundTrip(spBlend);
        ASSERT_NE(spLoaded, nullptr);
        // Equality is asked from both sides, since in the last case only one of the two blends has
        // entries.
        EXPECT_TRUE(spBlend->EqualsObject(spLoaded));
        EXPECT_TRUE(spLoaded->EqualsObject(spBlend));
        const NiPointer<NiBlendInterpolator> spClone = static_cast<NiBlendInterpolator*>(spBlend->Duplicate());
        EXPECT_TRUE(spBlend->EqualsObject(spClone));
    }
}

// Checks the text lines that describe a float blend, with the shared fields first and the kind's
// value after them.
TEST_F(NiBlendInterpolatorStreamTest, DescribesTheBlendThenTheKindsValue) {
    NiPointer<NiBlendFloatInterpolator> spBlend = new NiBlendFloatInterpolator(false, 0.5f, 2);
    spBlend->AddBlendItem(new NiFloatInterpolator(1.5f), 1.0f, 0, 1.0f);
    float fValue = 0.0f;
    // The compute is what puts the source's 1.5 into the blend's value field; the last expected
    // line depends on it.
    ASSERT_TRUE(spBlend->ComputeFloat(0.0f, nullptr, fValue));
    NiDescription kLines;
    spBlend->DescribeFields(kLines);
    std::vector<std::string> kTexts;
    // The lines are copied into strings before NiFreeDescription releases them.
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    // Only the end of the description is compared, so lines of base classes further up may change
    // without touching this test.
    const std::vector<std::string> kTail = {
        "--- NiBlendInterpolator ---", "m_ucArraySize = 2",        "ms_ucArrayGrowBy = 2",
        "ManagerControlled = false",   "m_fWeightThreshold = 0.5", "m_bOnlyUseHighestWeight = false",
        "m_ucInterpCount = 1",         "m_ucSingleIdx = 0",        "--- NiBlendFloatInterpolator ---",
        "m_fFloatValue = 1.5"};
    // Guards the subtraction below, which would step before the start of the vector if there were
    // fewer lines than expected.
    ASSERT_GE(kTexts.size(), kTail.size());
    EXPECT_EQ(std::vector<std::string>(kTexts.end() - static_cast<std::ptrdiff_t>(kTail.size()), kTexts.end()), kTail);
}

}  // namespace
