/*
 * Tests live blend interpolators without any files: how weights become normalised shares, how
 * slots are filled and freed, and what the kinds compute from their sources. Most tests build a
 * blend, add sources with AddBlendItem and either normalise explicitly with
 * ComputeNormalizedWeights or let a compute call do it. Three pieces of state run through them:
 * the dirty mark that changes to weights, eases or options set, the top and second priority, and
 * the single entry, whose time is kept apart from those of the slots. FloatBlend makes the blends
 * of posed floats for the weight tests, while LinearFloat and LinearTranslation give sources whose
 * value depends on the time.
 */
#include "engine/animation/blend/NiBlendBoolInterpolator.h"
#include "engine/animation/blend/NiBlendColorInterpolator.h"
#include "engine/animation/blend/NiBlendFloatInterpolator.h"
#include "engine/animation/blend/NiBlendPoint3Interpolator.h"
#include "engine/animation/blend/NiBlendQuaternionInterpolator.h"
#include "engine/animation/blend/NiBlendTransformInterpolator.h"
#include "engine/animation/interpolators/NiBoolInterpolator.h"
#include "engine/animation/interpolators/NiColorInterpolator.h"
#include "engine/animation/interpolators/NiLookAtInterpolator.h"
#include "engine/animation/interpolators/NiPoint3Interpolator.h"
#include "engine/animation/interpolators/NiQuaternionInterpolator.h"

#include "tests/engine/animation/blend/BlendTestSources.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace {

using blend_test::LinearFloat;
using blend_test::LinearTranslation;

// Returned for a refused entry and for "no single entry" or "no highest entry". Since it is 255,
// the last usable slot of the largest array is 254.
constexpr std::uint8_t NONE = NiBlendInterpolator::INVALID_INDEX;

// The braces in the tests list priority, weight, ease. AddBlendItem takes the weight before the
// priority, so the two orders must not be mixed up.
struct EntrySpec {
    std::int8_t cPriority;
    float fWeight;
    float fEase;
};

struct WeightCase {
    const char* pcName;
    std::vector<EntrySpec> kEntries;
    float fThreshold;
    bool bOnlyHighest;
    // One normalised weight per entry, in slot order.
    std::vector<float> kExpected;
};

// Entries of posed floats with the given priorities, weights and ease spinners.
NiPointer<NiBlendFloatInterpolator> FloatBlend(const std::vector<EntrySpec>& kEntries, float fThreshold = 0.0f,
                                               bool bOnlyHighest = false) {
    // Starts with two slots and lets the array grow for longer lists, so an entry's slot is its
    // position in the list. An empty list is allowed and gives an empty blend that a test fills
    // itself.
    NiPointer<NiBlendFloatInterpolator> spBlend = new NiBlendFloatInterpolator(false, fThreshold, 2);
    spBlend->SetOnlyUseHighestWeight(bOnlyHighest);
    for (const EntrySpec& kEntry : kEntries) {
        // The value is the same for all the sources, as the users of this helper mostly look at
        // weights, not at results.
        spBlend->AddBlendItem(new NiFloatInterpolator(1.0f), kEntry.fWeight, kEntry.cPriority, kEntry.fEase);
    }
    return spBlend;
}

// Runs a table of entries through the normalisation. Many cases come as a pair with two and with
// three entries, or with the higher priority in either slot, so that the result is shown not to
// depend on the count or order.
TEST(NiBlendInterpolatorWeights, NormaliseByPriorityEaseThresholdAndHighestWeight) {
    // Only the two highest priorities count. With E the largest ease among the top entries, a top
    // entry gets E x ease x weight and a second one (1 - E) x ease x weight, and the sum is scaled
    // to 1. Priorities 5 and 0 with eases 0.5 and 1 give 0.25 and 0.5, so 1/3 and 2/3. Shares
    // below the threshold are then dropped and the rest scaled up: 0.1, 0.1, 0.8 at 0.15 become 0,
    // 0, 1.
    const WeightCase kCases[] = {
        {"equal priorities share by weight", {{0, 1.0f, 1.0f}, {0, 3.0f, 1.0f}}, 0.0f, false, {0.25f, 0.75f}},
        {"higher priority easing in", {{5, 1.0f, 0.5f}, {0, 1.0f, 1.0f}}, 0.0f, false, {1.0f / 3.0f, 2.0f / 3.0f}},
        {"higher priority second easing in", {{0, 1.0f, 1.0f}, {5, 1.0f, 0.5f}}, 0.0f, false, {2.0f / 3.0f, 1.0f / 3.0f}},
        {"higher priority fully in", {{5, 0.1f, 1.0f}, {0, 9.0f, 1.0f}}, 0.0f, false, {1.0f, 0.0f}},
        {"higher priority second fully in", {{0, 9.0f, 1.0f}, {5, 0.1f, 1.0f}}, 0.0f, false, {0.0f, 1.0f}},
        {"both weights zero", {{0, 0.0f, 1.0f}, {0, 0.0f, 1.0f}}, 0.0f, true, {0.0f, 0.0f}},
        {"two-entry threshold", {{0, 0.2f, 1.0f}, {0, 0.8f, 1.0f}}, 0.3f, false, {0.0f, 1.0f}},
        {"two-entry threshold drops the second", {{0, 0.8f, 1.0f}, {0, 0.2f, 1.0f}}, 0.3f, false, {1.0f, 0.0f}},
        {"two-entry threshold keeps a weight equal to it", {{0, 1.0f, 1.0f}, {0, 3.0f, 1.0f}}, 0.25f, false,
         {0.25f, 0.75f}},
        {"two-entry threshold dropping both", {{0, 1.0f, 1.0f}, {0, 1.0f, 1.0f}}, 0.6f, false, {0.0f, 0.0f}},
        {"two-entry only highest, tie", {{0, 0.5f, 1.0f}, {0, 0.5f, 1.0f}}, 0.0f, true, {1.0f, 0.0f}},
        {"two-entry only highest", {{0, 0.4f, 1.0f}, {0, 0.6f, 1.0f}}, 0.0f, true, {0.0f, 1.0f}},
        {"third priority ignored", {{3, 1.0f, 1.0f}, {3, 1.0f, 1.0f}, {1, 1.0f, 1.0f}}, 0.0f, false,
         {0.5f, 0.5f, 0.0f}},
        {"lowest of three priorities ignored", {{3, 1.0f, 1.0f}, {2, 1.0f, 1.0f}, {1, 5.0f, 1.0f}}, 0.0f, false,
         {1.0f, 0.0f, 0.0f}},
        {"second priority fills in while the top eases in", {{3, 1.0f, 0.5f}, {3, 1.0f, 0.5f}, {1, 1.0f, 1.0f}},
         0.0f, false, {0.25f, 0.25f, 0.5f}},
        {"threshold renormalises the rest", {{0, 1.0f, 1.0f}, {0, 1.0f, 1.0f}, {0, 8.0f, 1.0f}}, 0.15f, false,
         {0.0f, 0.0f, 1.0f}},
        {"threshold keeps weights equal to it", {{0, 1.0f, 1.0f}, {0, 1.0f, 1.0f}, {0, 2.0f, 1.0f}}, 0.25f, false,
         {0.25f, 0.25f, 0.5f}},
        {"the most eased-in top entry sets the top share", {{3, 1.0f, 1.0f}, {3, 1.0f, 0.5f}, {1, 1.0f, 1.0f}},
         0.0f, false, {2.0f / 3.0f, 1.0f / 3.0f, 0.0f}},
        {"only highest takes the first largest", {{0, 1.0f, 1.0f}, {0, 3.0f, 1.0f}, {0, 3.0f, 1.0f}}, 0.0f, true,
         {0.0f, 1.0f, 0.0f}},
        {"nothing weighted", {{0, 0.0f, 1.0f}, {0, 0.0f, 1.0f}, {0, 0.0f, 1.0f}}, 0.0f, false, {0.0f, 0.0f, 0.0f}},
    };
    for (const WeightCase& kCase : kCases) {
        SCOPED_TRACE(kCase.pcName);
        NiPointer<NiBlendFloatInterpolator> spBlend = FloatBlend(kCase.kEntries, kCase.fThreshold, kCase.bOnlyHighest);
        // Called directly instead of through a compute, so that cases with no weight at all can be
        // checked as well.
        spBlend->ComputeNormalizedWeights();
        for (std::uint8_t i = 0; i < kCase.kExpected.size(); ++i) {
            EXPECT_NEAR(spBlend->GetNormalizedWeight(i), kCase.kExpected[i], 1e-6f) << "slot " << int{i};
        }
    }
}

// Follows the dirty mark through single writes and the combined write. Only a weight or ease that
// differs from the present one sets it; a time does not take part in the shares and leaves it
// alone.
TEST(NiBlendInterpolatorWeights, ChangedWeightsAndEaseRenormaliseButEqualOnesDoNot) {
    // The weights 1, 1 and 2 give 0.25, 0.25 and 0.5.
    NiPointer<NiBlendFloatInterpolator> spBlend = FloatBlend({{0, 1.0f, 1.0f}, {0, 1.0f, 1.0f}, {0, 2.0f, 1.0f}});
    spBlend->ComputeNormalizedWeights();
    EXPECT_FALSE(spBlend->AreWeightsDirty());
    EXPECT_NEAR(spBlend->GetNormalizedWeight(2), 0.5f, 1e-6f);

    // The cached sums are rebuilt after a change.
    EXPECT_TRUE(spBlend->SetWeight(2, 6.0f));
    EXPECT_TRUE(spBlend->AreWeightsDirty());
    spBlend->ComputeNormalizedWeights();
    // With the weights 1, 1 and 6 the shares are 1/8 and 6/8. Sums kept from the earlier total of
    // 4 would give other numbers.
    EXPECT_NEAR(spBlend->GetNormalizedWeight(0), 0.125f, 1e-6f);
    EXPECT_NEAR(spBlend->GetNormalizedWeight(2), 0.75f, 1e-6f);
    EXPECT_TRUE(spBlend->SetEaseSpinner(0, 0.5f));
    EXPECT_TRUE(spBlend->AreWeightsDirty());
    spBlend->ComputeNormalizedWeights();

    // These are the values the slots already have. The calls still return true, because the result
    // tells whether the slot was accepted and not whether anything changed.
    EXPECT_TRUE(spBlend->SetWeight(2, 6.0f));
    EXPECT_TRUE(spBlend->SetEaseSpinner(0, 0.5f));
    EXPECT_TRUE(spBlend->SetTime(1, 3.0f));
    EXPECT_FALSE(spBlend->AreWeightsDirty());
    EXPECT_EQ(spBlend->GetTime(1), 3.0f);
    // Slot 2 holds 6 of 7.5 once the ease of slot 0 has halved its part.
    EXPECT_EQ(spBlend->GetHighestWeightedIndex(), 2);

    // A sequence's write of all three does the same.
    spBlend->SetWeightsAndTime(2, 6.0f, 1.0f, 4.0f);
    EXPECT_FALSE(spBlend->AreWeightsDirty());
    EXPECT_EQ(spBlend->GetTime(2), 4.0f);
    // The weight is the old one but the ease falls from 0.5 to 0.25, and that alone is enough to
    // mark the weights dirty.
    spBlend->SetWeightsAndTime(0, 1.0f, 0.25f, 4.0f);
    EXPECT_TRUE(spBlend->AreWeightsDirty());
    EXPECT_EQ(spBlend->GetEaseSpinner(0), 0.25f);
    EXPECT_EQ(spBlend->GetWeight(0), 1.0f);
}

// Changes the two options on one blend and checks that each change takes effect at the next
// normalisation.
TEST(NiBlendInterpolatorWeights, ChangingTheOptionsRenormalises) {
    NiPointer<NiBlendFloatInterpolator> spBlend = FloatBlend({{0, 1.0f, 1.0f}, {0, 3.0f, 1.0f}});
    struct Step {
        const char* pcName;
        void (*pfChange)(NiBlendInterpolator& kBlend);
        float fFirst;
        float fSecond;
    };
    // The steps build on each other: each option is switched on and then off again, so the second
    // and fourth step must return to the plain shares of 0.25 and 0.75.
    const Step kSteps[] = {
        {"only highest on", [](NiBlendInterpolator& kBlend) { kBlend.SetOnlyUseHighestWeight(true); }, 0.0f, 1.0f},
        {"only highest off", [](NiBlendInterpolator& kBlend) { kBlend.SetOnlyUseHighestWeight(false); }, 0.25f, 0.75f},
        {"threshold above the first", [](NiBlendInterpolator& kBlend) { kBlend.SetWeightThreshold(0.3f); }, 0.0f, 1.0f},
        {"threshold off", [](NiBlendInterpolator& kBlend) { kBlend.SetWeightThreshold(0.0f); }, 0.25f, 0.75f},
    };
    spBlend->ComputeNormalizedWeights();
    for (const Step& kStep : kSteps) {
        SCOPED_TRACE(kStep.pcName);
        // The weights themselves are not touched by a step, so the option's setter is what has to
        // mark them dirty.
        kStep.pfChange(*spBlend);
        EXPECT_TRUE(spBlend->AreWeightsDirty());
        spBlend->ComputeNormalizedWeights();
        EXPECT_FLOAT_EQ(spBlend->GetNormalizedWeight(0), kStep.fFirst);
        EXPECT_FLOAT_EQ(spBlend->GetNormalizedWeight(1), kStep.fSecond);
    }
}

TEST(NiBlendInterpolatorWeights, TheHighestWeightedEntryIsTheFirstLargestAboveZero) {
    NiPointer<NiBlendFloatInterpolator> spTied = FloatBlend({{0, 1.0f, 1.0f}, {0, 3.0f, 1.0f}, {0, 3.0f, 1.0f}});
    spTied->ComputeNormalizedWeights();
    // Slots 1 and 2 both hold 3/7, and the lower index wins.
    EXPECT_EQ(spTied->GetHighestWeightedIndex(), 1);

    NiPointer<NiBlendFloatInterpolator> spUnweighted = FloatBlend({{0, 0.0f, 1.0f}, {0, 0.0f, 1.0f}});
    spUnweighted->ComputeNormalizedWeights();
    // A share must be above zero to count as the highest, so a blend with two entries but no
    // weight has no such entry.
    EXPECT_EQ(spUnweighted->GetHighestWeightedIndex(), NONE);
}

// Priorities follow the entries present: an entry pushed below the two highest priorities
// loses its weight, and removing the last entry of the second priority lets a lower one
// take its place.
TEST(NiBlendInterpolatorWeights, PrioritiesFollowEntriesComingAndGoing) {
    NiPointer<NiBlendFloatInterpolator> spBlend = new NiBlendFloatInterpolator(false, 0.0f, 2);
    spBlend->AddBlendItem(new NiFloatInterpolator(4.0f), 1.0f, 0, 1.0f);
    spBlend->AddBlendItem(new NiFloatInterpolator(4.0f), 1.0f, 0, 1.0f);
    spBlend->AddBlendItem(new NiFloatInterpolator(4.0f), 1.0f, 0, 1.0f);
    float fValue = 0.0f;
    // The compute normalises on its way. Three equal entries of one priority get a third each.
    ASSERT_TRUE(spBlend->ComputeFloat(0.0f, nullptr, fValue));
    EXPECT_FLOAT_EQ(spBlend->GetNormalizedWeight(0), 1.0f / 3.0f);

    // Two higher priorities arrive: the three first entries count no more.
    spBlend->AddBlendItem(new NiFloatInterpolator(10.0f), 1.0f, 5, 0.5f);
    spBlend->AddBlendItem(new NiFloatInterpolator(2.0f), 1.0f, 3, 1.0f);
    ASSERT_TRUE(spBlend->ComputeFloat(0.0f, nullptr, fValue));
    // Top share 0.5 x 0.5 against 0.5 x 1 of the second priority.
    const float afPushedDown[] = {0.0f, 0.0f, 0.0f, 1.0f / 3.0f, 2.0f / 3.0f};
    for (std::uint8_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(spBlend->GetNormalizedWeight(i), afPushedDown[i]) << int{i};
    // 10 x 1/3 + 2 x 2/3 = 14/3; the sources with the value 4 add nothing.
    EXPECT_FLOAT_EQ(fValue, 14.0f / 3.0f);

    // The second priority leaves: the next lower one fills in while the top eases in.
    spBlend->RemoveBlendItem(4);
    EXPECT_EQ(spBlend->GetTopPriority(), 5);
    EXPECT_EQ(spBlend->GetSecondPriority(), 0);
    ASSERT_TRUE(spBlend->ComputeFloat(0.0f, nullptr, fValue));
    // The top entry keeps 0.5 x 0.5 = 0.25 and the three lower ones get 0.5 each. Divided by their
    // sum of 1.75 that is 1/7 and 2/7.
    const float afFilledIn[] = {2.0f / 7.0f, 2.0f / 7.0f, 2.0f / 7.0f, 1.0f / 7.0f};
    for (std::uint8_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(spBlend->GetNormalizedWeight(i), afFilledIn[i]) << int{i};
    // 4 x 6/7 + 10 x 1/7 = 34/7.
    EXPECT_FLOAT_EQ(fValue, 34.0f / 7.0f);
}

// Checks which slot an entry gets and when the array grows: the first free slot is used, and a
// full array grows by two if its new size still fits into 255.
TEST(NiBlendInterpolatorSlots, GrowByTwoWhenFullAndNeverPast255) {
    NiPointer<NiBlendFloatInterpolator> spBlend = new NiBlendFloatInterpolator(false, 0.0f, 2);
    // The size after each of the five adds. The third and the fifth find the array full.
    const std::uint8_t aucExpectedSizes[] = {2, 2, 4, 4, 6};
    for (std::uint8_t i = 0; i < 5; ++i) {
        EXPECT_EQ(spBlend->AddBlendItem(new NiFloatInterpolator(1.0f), 1.0f, 0, 1.0f), i);
        EXPECT_EQ(spBlend->GetArraySize(), aucExpectedSizes[i]);
    }
    // A freed slot is reused before the array grows.
    spBlend->RemoveBlendItem(1);
    // The freed slot 1 is filled again, which brings the count from 4 back to 5 while the size
    // stays at 6.
    EXPECT_EQ(spBlend->AddBlendItem(new NiFloatInterpolator(1.0f), 1.0f, 0, 1.0f), 1);
    EXPECT_EQ(spBlend->GetInterpCount(), 5);

    // A size of 254 would grow to 256, which a byte cannot hold, so the array stays as it is.
    NiPointer<NiBlendFloatInterpolator> spFull = new NiBlendFloatInterpolator(false, 0.0f, 254);
    for (unsigned int i = 0; i < 254; ++i) spFull->AddBlendItem(new NiFloatInterpolator(1.0f), 1.0f, 0, 1.0f);
    // Held by a pointer of its own, because the blend refuses it and so does not take it over.
    NiPointer<NiFloatInterpolator> spExtra = new NiFloatInterpolator(1.0f);
    EXPECT_FALSE(spFull->GrowItemArray());
    EXPECT_EQ(spFull->AddBlendItem(spExtra, 1.0f, 0, 1.0f), NONE);
    EXPECT_EQ(spFull->GetArraySize(), 254);
    EXPECT_EQ(spFull->GetInterpCount(), 254);

    // 253 + 2 is exactly 255, the largest size allowed.
    NiPointer<NiBlendFloatInterpolator> spAlmost = new NiBlendFloatInterpolator(false, 0.0f, 253);
    EXPECT_TRUE(spAlmost->GrowItemArray());
    EXPECT_EQ(spAlmost->GetArraySize(), 255);
}

// Follows one managed blend from one entry to two, back to one and then to none. Going to two
// entries clears the single index, interpolator and time; going back restores them from the entry
// that is left.
TEST(NiBlendInterpolatorSlots, RemovingLeavesTheLastEntrySingleWithItsUpdateTime) {
    NiPointer<NiBlendFloatInterpolator> spBlend = new NiBlendFloatInterpolator(true, 0.0f, 2);
    NiPointer<NiFloatInterpolator> spFirst = new NiFloatInterpolator(1.0f);
    NiPointer<NiFloatInterpolator> spSecond = new NiFloatInterpolator(2.0f);
    // The weight is 0 on purpose, so that a later write of 0.7 would be visible.
    ASSERT_EQ(spBlend->AddBlendItem(spFirst, 0.0f, 0, 1.0f), 0);
    EXPECT_EQ(spBlend->GetSingleIdx(), 0);
    EXPECT_EQ(spBlend->GetSingleInterpolator(), spFirst.Get());
    // While single, the time goes to the single time and the weight is not written.
    spBlend->SetTime(0, 0.5f);
    spBlend->SetWeight(0, 0.7f);
    EXPECT_EQ(spBlend->GetSingleTime(), 0.5f);
    EXPECT_EQ(spBlend->GetWeight(0), 0.0f);
    // With a single entry only the time of the combined write is taken; the weight stays 0 and the
    // ease stays 1.
    spBlend->SetWeightsAndTime(0, 0.7f, 0.5f, 0.75f);
    EXPECT_EQ(spBlend->GetSingleTime(), 0.75f);
    EXPECT_EQ(spBlend->GetWeight(0), 0.0f);
    EXPECT_EQ(spBlend->GetEaseSpinner(0), 1.0f);
    // For a single entry GetTime answers with the single time, so callers need not know where it
    // is kept.
    EXPECT_EQ(spBlend->GetTime(0), 0.75f);
    spBlend->SetTime(0, 0.5f);

    ASSERT_EQ(spBlend->AddBlendItem(spSecond, 1.0f, 4, 1.0f), 1);
    EXPECT_EQ(spBlend->GetSingleIdx(), NONE);
    EXPECT_EQ(spBlend->GetSingleInterpolator(), nullptr);
    // The single time 0.5 is dropped as soon as there are two entries; from here on the times
    // belong to the slots.
    EXPECT_EQ(spBlend->GetSingleTime(), NiInterpolator::INVALID_TIME);
    EXPECT_EQ(spBlend->GetTopPriority(), 4);
    EXPECT_EQ(spBlend->GetSecondPriority(), 0);
    // Different times for the two slots show below which of them becomes the single time.
    spBlend->SetTime(0, 2.5f);
    spBlend->SetTime(1, 7.0f);

    // The removed interpolator is handed back in a smart pointer, so it stays alive even if the
    // blend held the last reference.
    EXPECT_EQ(spBlend->RemoveBlendItem(1).Get(), spSecond.Get());
    EXPECT_EQ(spBlend->GetInterpCount(), 1);
    EXPECT_EQ(spBlend->GetSingleIdx(), 0);
    EXPECT_EQ(spBlend->GetSingleInterpolator(), spFirst.Get());
    // This is the time of the entry that is left, not the 7 of the removed one nor the old 0.5.
    EXPECT_EQ(spBlend->GetSingleTime(), 2.5f);
    EXPECT_EQ(spBlend->GetTopPriority(), 0);
    // With one entry there is no second priority, so it falls back to the lowest.
    EXPECT_EQ(spBlend->GetSecondPriority(), NiBlendInterpolator::LOWEST_PRIORITY);
    EXPECT_EQ(spBlend->GetInterpolator(1), nullptr);
    EXPECT_EQ(spBlend->GetTime(1), NiInterpolator::INVALID_TIME);
    // The single entry counts as the highest even though its weight is 0.
    EXPECT_EQ(spBlend->GetHighestWeightedIndex(), 0);

    // Removing the last entry clears the single state altogether.
    EXPECT_EQ(spBlend->RemoveBlendItem(0).Get(), spFirst.Get());
    EXPECT_EQ(spBlend->GetSingleIdx(), NONE);
    EXPECT_EQ(spBlend->GetSingleTime(), NiInterpolator::INVALID_TIME);
    EXPECT_EQ(spBlend->GetHighestWeightedIndex(), NONE);
}

// A sequence playing on a blend may bring the blend itself, or an interpolator that computes
// from it, as its own source: the entry would make the blend compute from itself.
TEST(NiBlendInterpolatorSlots, AnInterpolatorThatComputesFromTheBlendIsNoEntry) {
    struct Case {
        const char* pcName;
        // Makes the source for a case from the blend under test. The result may be that blend
        // itself or something that holds it.
        NiInterpolator* (*pfSource)(NiBlendInterpolator* pkBlend);
        bool bAdded;
    };
    const Case kCases[] = {
        {"the blend itself", [](NiBlendInterpolator* pkBlend) -> NiInterpolator* { return pkBlend; }, false},
        {"a blend with the blend as an entry",
         [](NiBlendInterpolator* pkBlend) -> NiInterpolator* {
             auto* pkOuter = new NiBlendFloatInterpolator(false, 0.0f, 1);
             pkOuter->AddBlendItem(pkBlend, 1.0f, 0, 1.0f);
             return pkOuter;
         },
         false},
        {"a look-at with the blend as a part",
         [](NiBlendInterpolator* pkBlend) -> NiInterpolator* {
             auto* pkLookAt = new NiLookAtInterpolator();
             // The blend is only one of the look-at's three parts, which is enough for it to be
             // refused.
             pkLookAt->SetSubInterpolator(NiLookAtInterpolator::SCALE, pkBlend);
             return pkLookAt;
         },
         false},
        {"a blend of other sources",
         [](NiBlendInterpolator*) -> NiInterpolator* {
             auto* pkOther = new NiBlendFloatInterpolator(false, 0.0f, 1);
             pkOther->AddBlendItem(new NiFloatInterpolator(1.0f), 1.0f, 0, 1.0f);
             return pkOther;
         },
         true},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcName);
        NiPointer<NiBlendFloatInterpolator> spBlend = new NiBlendFloatInterpolator(false, 0.0f, 2);
        spBlend->AddBlendItem(new NiFloatInterpolator(2.0f), 1.0f, 0, 1.0f);
        // Keeps the source alive around the call and frees it afterwards if the blend has refused
        // it.
        const NiPointer<NiInterpolator> spSource = kCase.pfSource(spBlend);
        const std::uint8_t ucSlot = spBlend->AddBlendItem(spSource, 1.0f, 0, 1.0f);
        EXPECT_EQ(ucSlot != NONE, kCase.bAdded);
        // A refused source must leave the first entry as the only one.
        EXPECT_EQ(spBlend->GetInterpCount(), kCase.bAdded ? 2 : 1);
        float fValue = 0.0f;
        // The blend still computes after the refusal, so the failed add has not disturbed its
        // state.
        EXPECT_TRUE(spBlend->ComputeFloat(0.0f, nullptr, fValue));
        if (ucSlot != NONE) spBlend->RemoveBlendItem(ucSlot);
    }
}

TEST(NiBlendInterpolatorSlots, SlotOperationsRefuseSlotsBeyondTheArrayAnd255) {
    NiPointer<NiBlendFloatInterpolator> spBlend = FloatBlend({{0, 1.0f, 1.0f}, {0, 1.0f, 1.0f}});
    spBlend->ComputeNormalizedWeights();
    // The array has two slots, so 2 is the first index past its end. 200 is far beyond it and 255
    // is the invalid index itself.
    for (const std::uint8_t ucSlot : {std::uint8_t{2}, std::uint8_t{200}, NONE}) {
        SCOPED_TRACE(int{ucSlot});
        EXPECT_FALSE(spBlend->SetWeight(ucSlot, 5.0f));
        EXPECT_FALSE(spBlend->SetEaseSpinner(ucSlot, 0.5f));
        EXPECT_FALSE(spBlend->SetTime(ucSlot, 1.0f));
        // This call returns nothing, so whether it was ignored shows only in the dirty mark and
        // the count checked after the loop.
        spBlend->SetWeightsAndTime(ucSlot, 5.0f, 0.5f, 1.0f);
        EXPECT_EQ(spBlend->RemoveBlendItem(ucSlot), nullptr);
        EXPECT_EQ(spBlend->GetInterpolator(ucSlot), nullptr);
    }
    EXPECT_FALSE(spBlend->AreWeightsDirty());
    EXPECT_EQ(spBlend->GetInterpCount(), 2);

    // A free slot gives nothing back and the count stays.
    spBlend->RemoveBlendItem(0);
    EXPECT_EQ(spBlend->RemoveBlendItem(0), nullptr);
    EXPECT_EQ(spBlend->GetInterpCount(), 1);
    // Slot 0 is free at this point, so the refusal is due to the null source and not to a lack of
    // room.
    EXPECT_EQ(spBlend->AddBlendItem(nullptr, 1.0f, 0, 1.0f), NONE);
    EXPECT_EQ(spBlend->GetInterpCount(), 1);
}

// Holds no state; it only groups the tests that compute values.
class NiBlendInterpolatorCompute : public ::testing::Test {};

// A managed blend ignores the time passed to the compute and evaluates its entries at the times
// set with SetTime. The test checks this with one entry and with two, then switches the manager
// off.
TEST_F(NiBlendInterpolatorCompute, EntriesAreEvaluatedAtTheirUpdateTimesWhenManagerControlled) {
    NiPointer<NiBlendFloatInterpolator> spBlend = new NiBlendFloatInterpolator(true, 0.0f, 2);
    spBlend->AddBlendItem(LinearFloat(0.0f, 10.0f), 1.0f, 0, 1.0f);
    float fValue = 0.0f;
    // No single time written yet.
    EXPECT_FALSE(spBlend->ComputeFloat(0.5f, nullptr, fValue));
    EXPECT_FALSE(spBlend->IsValueValid());
    spBlend->SetTime(0, 0.25f);
    ASSERT_TRUE(spBlend->ComputeFloat(0.9f, nullptr, fValue));
    // LinearFloat rises from 0 to 10, so it gives 2.5 at the entry's time of 0.25. At the passed
    // 0.9 it would give 9.
    EXPECT_FLOAT_EQ(fValue, 2.5f);

    spBlend->AddBlendItem(LinearFloat(10.0f, 10.0f), 1.0f, 0, 1.0f);
    spBlend->SetTime(0, 0.5f);
    spBlend->SetTime(1, 0.0f);
    spBlend->SetWeight(0, 1.0f);
    spBlend->SetWeight(1, 3.0f);
    ASSERT_TRUE(spBlend->ComputeFloat(0.9f, nullptr, fValue));
    // Slot 0 gives 5 at its own time 0.5 and slot 1 is constantly 10, so the shares of 1/4 and 3/4
    // lead to 8.75.
    EXPECT_FLOAT_EQ(fValue, 0.25f * 5.0f + 0.75f * 10.0f);

    // Without the manager every entry is evaluated at the time asked for.
    spBlend->SetManagerControlled(false);
    ASSERT_TRUE(spBlend->ComputeFloat(0.2f, nullptr, fValue));
    // Now both entries are evaluated at 0.2, where slot 0 gives 2 and the result is 8. The times
    // in the slots no longer matter.
    EXPECT_FLOAT_EQ(fValue, 0.25f * 2.0f + 0.75f * 10.0f);
}

// A source can fail to give a value. The mean is then taken over the weight of the others, and
// only if no source succeeds does the compute fail.
TEST_F(NiBlendInterpolatorCompute, AnEntryWithoutAValueGivesUpItsShare) {
    NiPointer<NiBlendFloatInterpolator> spBlend = FloatBlend({});
    spBlend->AddBlendItem(new NiFloatInterpolator(4.0f), 1.0f, 0, 1.0f);
    // A float interpolator without a pose or keys has no value to give.
    spBlend->AddBlendItem(new NiFloatInterpolator(), 1.0f, 0, 1.0f);
    float fValue = 0.0f;
    ASSERT_TRUE(spBlend->ComputeFloat(1.0f, nullptr, fValue));
    // Each entry has a share of 0.5. Dividing 0.5 x 4 by the 0.5 that took part gives 4, whereas
    // keeping the full total would give 2.
    EXPECT_EQ(fValue, 4.0f);

    // No entry gives a value: false, and the invalid value stays.
    NiPointer<NiBlendFloatInterpolator> spNothing = FloatBlend({});
    spNothing->AddBlendItem(new NiFloatInterpolator(), 1.0f, 0, 1.0f);
    spNothing->AddBlendItem(new NiFloatInterpolator(), 1.0f, 0, 1.0f);
    fValue = 0.0f;
    EXPECT_FALSE(spNothing->ComputeFloat(1.0f, nullptr, fValue));
    EXPECT_EQ(spNothing->GetValue(), -FLT_MAX);
    EXPECT_FALSE(spNothing->IsValueValid());
}

// The last time is recorded even if the compute fails, and for a managed blend it is the time
// passed in, not the entry's own.
TEST_F(NiBlendInterpolatorCompute, EveryComputeSetsTheLastTime) {
    // Four paths through the compute: no entries, a managed single entry without a time, two
    // working entries, and an empty transform blend. Each gets a different time, so the results
    // cannot be confused.
    NiPointer<NiBlendFloatInterpolator> spEmpty = new NiBlendFloatInterpolator(false, 0.0f, 2);
    NiPointer<NiBlendFloatInterpolator> spUnsetSingle = new NiBlendFloatInterpolator(true, 0.0f, 2);
    spUnsetSingle->AddBlendItem(new NiFloatInterpolator(1.0f), 1.0f, 0, 1.0f);
    NiPointer<NiBlendFloatInterpolator> spPair = FloatBlend({{0, 1.0f, 1.0f}, {0, 1.0f, 1.0f}});
    NiPointer<NiBlendTransformInterpolator> spTransform = new NiBlendTransformInterpolator(false, 0.0f, 2);
    float fValue = 0.0f;
    NiQuatTransform kTransform;
    EXPECT_FALSE(spEmpty->ComputeFloat(3.0f, nullptr, fValue));
    EXPECT_FALSE(spUnsetSingle->ComputeFloat(4.0f, nullptr, fValue));
    EXPECT_TRUE(spPair->ComputeFloat(5.0f, nullptr, fValue));
    EXPECT_FALSE(spTransform->ComputeTransform(6.0f, nullptr, kTransform));
    EXPECT_EQ(spEmpty->GetLastTime(), 3.0f);
    EXPECT_EQ(spUnsetSingle->GetLastTime(), 4.0f);
    EXPECT_EQ(spPair->GetLastTime(), 5.0f);
    EXPECT_EQ(spTransform->GetLastTime(), 6.0f);
}

// The weights of the true entries are added up and compared with half the weight of the entries
// that gave a value; exactly half counts as true.
TEST_F(NiBlendInterpolatorCompute, BoolsAreTrueFromHalfTheWeightOn) {
    struct Case {
        float fTrueWeight;
        float fFalseWeight;
        bool bExpected;
    };
    for (const Case& kCase : {Case{0.5f, 0.5f, true}, Case{0.4f, 0.6f, false}, Case{0.6f, 0.4f, true}}) {
        SCOPED_TRACE(kCase.fTrueWeight);
        NiPointer<NiBlendBoolInterpolator> spBlend = new NiBlendBoolInterpolator(false, 0.0f, 2);
        spBlend->AddBlendItem(new NiBoolInterpolator(true), kCase.fTrueWeight, 0, 1.0f);
        spBlend->AddBlendItem(new NiBoolInterpolator(false), kCase.fFalseWeight, 0, 1.0f);
        // Starts as the opposite of the expected result, so a compute that does not write it is
        // noticed.
        bool bValue = !kCase.bExpected;
        ASSERT_TRUE(spBlend->ComputeBool(0.0f, nullptr, bValue));
        EXPECT_EQ(bValue, kCase.bExpected);
        EXPECT_EQ(spBlend->GetValue(), kCase.bExpected ? 1 : 0);
    }
    // A failing entry leaves the total: true 0.3 against a failing 0.7 is true.
    NiPointer<NiBlendBoolInterpolator> spBlend = new NiBlendBoolInterpolator(false, 0.0f, 2);
    spBlend->AddBlendItem(new NiBoolInterpolator(true), 0.3f, 0, 1.0f);
    spBlend->AddBlendItem(new NiBoolInterpolator(), 0.7f, 0, 1.0f);
    bool bValue = false;
    // Only 0.3 remains as the total and all of it is true. Measured against the full weight of 1,
    // the same 0.3 would have been false.
    ASSERT_TRUE(spBlend->ComputeBool(0.0f, nullptr, bValue));
    EXPECT_TRUE(bValue);

    NiPointer<NiBlendBoolInterpolator> spNothing = new NiBlendBoolInterpolator(false, 0.0f, 2);
    spNothing->AddBlendItem(new NiBoolInterpolator(), 0.5f, 0, 1.0f);
    spNothing->AddBlendItem(new NiBoolInterpolator(), 0.5f, 0, 1.0f);
    bValue = true;
    EXPECT_FALSE(spNothing->ComputeBool(0.0f, nullptr, bValue));
    // On failure the output is set to false, while the blend's own value takes a third state that
    // is neither 0 nor 1.
    EXPECT_FALSE(bValue);
    EXPECT_EQ(spNothing->GetValue(), NiBlendBoolTraits::INVALID);
}

// Points and colours are averaged component by component. Rotations need a common sign before they
// are added and a unit length afterwards.
TEST_F(NiBlendInterpolatorCompute, PointsColoursAndRotationsAreWeightedMeans) {
    NiPointer<NiBlendPoint3Interpolator> spPoints = new NiBlendPoint3Interpolator(false, 0.0f, 2);
    spPoints->AddBlendItem(new NiPoint3Interpolator(NiVec3(4.0f, 0.0f, 8.0f)), 1.0f, 0, 1.0f);
    spPoints->AddBlendItem(new NiPoint3Interpolator(NiVec3(0.0f, 4.0f, 0.0f)), 3.0f, 0, 1.0f);
    NiVec3 kPoint;
    ASSERT_TRUE(spPoints->ComputePoint3(0.0f, nullptr, kPoint));
    // The shares are 1/4 and 3/4, so x is 4 x 1/4 = 1, y is 4 x 3/4 = 3 and z is 8 x 1/4 = 2.
    EXPECT_EQ(kPoint, NiVec3(1.0f, 3.0f, 2.0f));

    NiPointer<NiBlendColorInterpolator> spColours = new NiBlendColorInterpolator(false, 0.0f, 2);
    spColours->AddBlendItem(new NiColorInterpolator(NiRgba(1.0f, 0.0f, 0.0f, 1.0f)), 1.0f, 0, 1.0f);
    spColours->AddBlendItem(new NiColorInterpolator(NiRgba(0.0f, 1.0f, 0.0f, 0.0f)), 1.0f, 0, 1.0f);
    NiRgba kColour;
    ASSERT_TRUE(spColours->ComputeColor(0.0f, nullptr, kColour));
    // The alpha is averaged like the other channels: 1 and 0 give 0.5.
    EXPECT_EQ(kColour, NiRgba(0.5f, 0.5f, 0.0f, 0.5f));

    // Half a turn about z and its negation describe one rotation: the mean of the two at
    // equal weights is that rotation, not a zero quaternion.
    const float fHalf = std::sqrt(0.5f);
    NiPointer<NiBlendQuaternionInterpolator> spRotations = new NiBlendQuaternionInterpolator(false, 0.0f, 2);
    spRotations->AddBlendItem(new NiQuaternionInterpolator(NiQuat(fHalf, 0.0f, 0.0f, fHalf)), 1.0f, 0, 1.0f);
    // Every component has the opposite sign of the one above, so a plain sum would cancel out to
    // zero.
    spRotations->AddBlendItem(new NiQuaternionInterpolator(NiQuat(-fHalf, 0.0f, 0.0f, -fHalf)), 1.0f, 0, 1.0f);
    NiQuat kRotation;
    ASSERT_TRUE(spRotations->ComputeRotation(0.0f, nullptr, kRotation));
    EXPECT_NEAR(kRotation.w, fHalf, 1e-6f);
    EXPECT_NEAR(kRotation.z, fHalf, 1e-6f);
    // Identity and a quarter turn: the unit mean is the eighth turn.
    spRotations->RemoveBlendItem(1);
    spRotations->AddBlendItem(new NiQuaternionInterpolator(NiQuat::IDENTITY), 1.0f, 0, 1.0f);
    ASSERT_TRUE(spRotations->ComputeRotation(1.0f, nullptr, kRotation));
    // A quaternion holds half the angle of its turn. An eighth turn is pi/4, so w and z are the
    // cosine and sine of pi/8, about 0.924 and 0.383.
    EXPECT_NEAR(kRotation.w, std::cos(0.25f * 3.14159265f * 0.5f), 1e-6f);
    EXPECT_NEAR(kRotation.z, std::sin(0.25f * 3.14159265f * 0.5f), 1e-6f);
}

TEST_F(NiBlendInterpolatorCompute, RotationsAreMeanedOneAfterAnotherAndOnlyOverThoseWithAValue) {
    // Identity, a quarter turn about z and a quarter turn about x at a third each: the mean
    // is renormalised after each entry in slot order, which is not the normalised sum.
    const float fHalf = std::sqrt(0.5f);
    NiPointer<NiBlendQuaternionInterpolator> spBlend = new NiBlendQuaternionInterpolator(false, 0.0f, 2);
    spBlend->AddBlendItem(new NiQuaternionInterpolator(NiQuat::IDENTITY), 1.0f, 0, 1.0f);
    spBlend->AddBlendItem(new NiQuaternionInterpolator(NiQuat(fHalf, 0.0f, 0.0f, fHalf)), 1.0f, 0, 1.0f);
    spBlend->AddBlendItem(new NiQuaternionInterpolator(NiQuat(fHalf, fHalf, 0.0f, 0.0f)), 1.0f, 0, 1.0f);
    NiQuat kRotation;
    ASSERT_TRUE(spBlend->ComputeRotation(0.0f, nullptr, kRotation));
    // The first two average to (0.924, 0, 0, 0.383). Two thirds of that plus one third of the last
    // is about (0.852, 0.236, 0, 0.255), which scales to these numbers. A single normalised sum
    // would give x and z the same value, so the order of the entries shows in the result.
    EXPECT_NEAR(kRotation.w, 0.9259480f, 1e-5f);
    EXPECT_NEAR(kRotation.x, 0.2562734f, 1e-5f);
    EXPECT_NEAR(kRotation.y, 0.0f, 1e-5f);
    EXPECT_NEAR(kRotation.z, 0.2773883f, 1e-5f);

    // An entry without a rotation leaves the others' mean as it is.
    NiPointer<NiBlendQuaternionInterpolator> spOne = new NiBlendQuaternionInterpolator(false, 0.0f, 2);
    // The failing entry has the larger weight, 3 against 1, so any influence it had on the mean
    // would be easy to see.
    spOne->AddBlendItem(new NiQuaternionInterpolator(), 3.0f, 0, 1.0f);
    spOne->AddBlendItem(new NiQuaternionInterpolator(NiQuat(fHalf, 0.0f, 0.0f, fHalf)), 1.0f, 0, 1.0f);
    ASSERT_TRUE(spOne->ComputeRotation(0.0f, nullptr, kRotation));
    EXPECT_NEAR(kRotation.w, fHalf, 1e-6f);
    EXPECT_NEAR(kRotation.z, fHalf, 1e-6f);

    // None has one: false, and the value is the unset rotation.
    NiPointer<NiBlendQuaternionInterpolator> spNothing = new NiBlendQuaternionInterpolator(false, 0.0f, 2);
    spNothing->AddBlendItem(new NiQuaternionInterpolator(), 1.0f, 0, 1.0f);
    spNothing->AddBlendItem(new NiQuaternionInterpolator(), 1.0f, 0, 1.0f);
    EXPECT_FALSE(spNothing->ComputeRotation(0.0f, nullptr, kRotation));
    EXPECT_FALSE(spNothing->IsValueValid());
}

// Translation, rotation and scale are blended separately, each over the sources that have that
// part. A part that no source has stays unset in the result.
TEST_F(NiBlendInterpolatorCompute, TransformsBlendEachPartOverTheSourcesThatHaveIt) {
    NiPointer<NiBlendTransformInterpolator> spBlend = new NiBlendTransformInterpolator(false, 0.0f, 2);
    NiQuatTransform kScaled;
    // Only the scale and the translation are set, so the rotation of this transform stays invalid.
    kScaled.SetScale(3.0f);
    kScaled.SetTranslate(NiVec3(4.0f, 0.0f, 0.0f));
    spBlend->AddBlendItem(new NiTransformInterpolator(kScaled), 1.0f, 0, 1.0f);
    spBlend->AddBlendItem(LinearTranslation(NiVec3(0.0f, 0.0f, 0.0f), NiVec3(0.0f, 8.0f, 0.0f)), 3.0f, 0, 1.0f);
    NiQuatTransform kValue;
    ASSERT_TRUE(spBlend->ComputeTransform(0.5f, nullptr, kValue));
    // At 0.5 the moving source is at (0, 4, 0). A quarter of (4, 0, 0) and three quarters of that
    // make (1, 3, 0).
    EXPECT_EQ(kValue.GetTranslate(), NiVec3(1.0f, 3.0f, 0.0f));
    // Only the first source has a scale: its weight alone makes the total.
    EXPECT_EQ(kValue.GetScale(), 3.0f);
    // Neither source has a rotation, and the result must say so instead of giving an identity.
    EXPECT_FALSE(kValue.IsRotateValid());

    // A source that fails gives up its share of both totals.
    NiPointer<NiBlendTransformInterpolator> spFailing = new NiBlendTransformInterpolator(false, 0.0f, 2);
    spFailing->AddBlendItem(new NiTransformInterpolator(kScaled), 1.0f, 0, 1.0f);
    // A transform with none of its parts set makes the source fail as a whole.
    spFailing->AddBlendItem(new NiTransformInterpolator(NiQuatTransform()), 1.0f, 0, 1.0f);
    ASSERT_TRUE(spFailing->ComputeTransform(0.5f, nullptr, kValue));
    EXPECT_EQ(kValue.GetTranslate(), NiVec3(4.0f, 0.0f, 0.0f));
    EXPECT_EQ(kValue.GetScale(), 3.0f);

    // With one entry the source's transform is passed on as it is.
    spFailing->RemoveBlendItem(0);
    EXPECT_FALSE(spFailing->ComputeTransform(0.5f, nullptr, kValue));
}

TEST(NiBlendInterpolatorKinds, EachKindTakesSourcesOfItsOwnValueOnly) {
    // The sources and the blends below are listed in the same order of kinds, so a blend should
    // accept a source exactly when their indices match.
    NiPointer<NiInterpolator> aspSources[] = {
        new NiTransformInterpolator(), new NiQuaternionInterpolator(), new NiPoint3Interpolator(),
        new NiFloatInterpolator(),     new NiColorInterpolator(),      new NiBoolInterpolator(),
    };
    NiPointer<NiBlendInterpolator> aspBlends[] = {
        new NiBlendTransformInterpolator(), new NiBlendQuaternionInterpolator(), new NiBlendPoint3Interpolator(),
        new NiBlendFloatInterpolator(),     new NiBlendColorInterpolator(),      new NiBlendBoolInterpolator(),
    };
    for (std::size_t i = 0; i < std::size(aspBlends); ++i) {
        SCOPED_TRACE(aspBlends[i]->GetTypeObject()->GetName());
        for (std::size_t j = 0; j < std::size(aspSources); ++j) {
            EXPECT_EQ(aspBlends[i]->AcceptsBlendSource(aspSources[j]), i == j) << j;
        }
        // A null source is refused with false, so callers may ask without checking first.
        EXPECT_FALSE(aspBlends[i]->AcceptsBlendSource(nullptr));
        // A blend of a kind is a source of that kind.
        EXPECT_TRUE(aspBlends[i]->AcceptsBlendSource(aspBlends[i]));
    }

    // The plain colour interpolator takes a blend of its own kind as well, but not a float source.
    EXPECT_TRUE(NiColorInterpolator::AcceptsInterpolator(aspBlends[4]));
    EXPECT_FALSE(NiColorInterpolator::AcceptsInterpolator(aspSources[3]));
    NiPointer<NiBlendInterpolator> spMade = NiColorInterpolator::MakeBlendInterpolator(3, true, true, 0.25f, 5);
    // The result comes back as a pointer to the base class, so the cast is what shows that the
    // kind is right.
    ASSERT_NE(NiDynamicCast<NiBlendColorInterpolator>(spMade.Get()), nullptr);
    EXPECT_TRUE(spMade->GetManagerControlled());
    EXPECT_EQ(spMade->GetWeightThreshold(), 0.25f);
    EXPECT_EQ(spMade->GetArraySize(), 5);
}

// Calls made on the blend must be passed on to its entries: first extending the keys to a time
// range, then replacing constant keys by a posed value.
TEST(NiBlendInterpolatorKinds, KeyOperationsReachEveryEntry) {
    // Plain pointers are enough here and for pkKeyed, because the blend holds the entries until
    // the end of the test.
    auto* pkConstant = new NiFloatInterpolator(new NiFloatData());
    NiPointer<NiBlendFloatInterpolator> spBlend = new NiBlendFloatInterpolator(false, 0.0f, 2);
    spBlend->AddBlendItem(LinearFloat(2.0f, 2.0f), 1.0f, 0, 1.0f);
    spBlend->AddBlendItem(pkConstant, 1.0f, 0, 1.0f);
    spBlend->EnsureTimeRange(0.0f, 3.0f);
    auto* pkKeyed = static_cast<NiFloatInterpolator*>(spBlend->GetInterpolator(0));
    // The keys had to be extended to reach 3, and the entry now has three of them.
    EXPECT_EQ(pkKeyed->GetKeyCount(0), 3u);
    spBlend->CollapseConstantKeys();
    EXPECT_EQ(pkKeyed->GetKeyData(), nullptr);
    // Both ends of the line are 2, so the keys hold nothing more than one value. It becomes the
    // pose and the key data goes.
    EXPECT_EQ(pkKeyed->GetPoseValue(), 2.0f);
    // Key data without any keys is dropped in the same way.
    EXPECT_EQ(pkConstant->GetKeyData(), nullptr);
}

}  // namespace
