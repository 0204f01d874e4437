/*
 * Checks a controller that animates texture coordinates in two stages: an update works out and
 * marks a change, and the next draw edits the geometry's coordinates in place. UVScene ties a
 * quad, the key data and the controller together, and its Frame method runs both stages in order.
 * The data object remembers the last applied transform, which lets expected results be computed
 * from the starting coordinates however many edits went before. Further tests cover key ranges,
 * copies, comparison and description, and the stream tests read hand-built files, including
 * malformed ones.
 */
#include "engine/animation/controllers/NiUVController.h"
#include "engine/animation/data/NiUVData.h"
#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiFloatKey.h"
#include "engine/core/geometry/NiGeometryData.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/object/NiDescribe.h"

#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using test_support::NifFile;
namespace nif = test_support::nif;

using TimeValue = std::pair<float, float>;

// Linear float keys at the given times.
NiAnimKey* LinearKeys(const std::vector<TimeValue>& kKeys) {
    // One table entry serves for both allocating and finishing the keys, so the two steps agree on
    // the key type.
    const KeyOperations& kOps = NiGetKeyOperations(ContentFloat, KeyLinear);
    auto* pkKeys = static_cast<NiFloatKey*>(kOps.m_pfnNewArray(static_cast<std::uint32_t>(kKeys.size())));
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        pkKeys[i].m_fTime = kKeys[i].first;
        pkKeys[i].m_fValue = kKeys[i].second;
    }
    // Runs after the loop because derived key fields can only be worked out once the times and
    // values are in place.
    kOps.m_pfnFillDerived(pkKeys, static_cast<std::uint32_t>(kKeys.size()), sizeof(NiFloatKey));
    return pkKeys;
}

void SetGroup(NiUVData& kData, NiUVData::Group eGroup, const std::vector<TimeValue>& kKeys) {
    // Hands the new array over to the data; the count must be the one it was allocated with, and
    // nothing here frees it.
    kData.SetKeys(eGroup, LinearKeys(kKeys), static_cast<std::uint32_t>(kKeys.size()), KeyLinear);
}

// The coordinates every test starts from: one texture set.
const std::vector<NiVec2> kStartUV = {NiVec2(0.0f, 0.0f), NiVec2(0.25f, 0.75f), NiVec2(0.75f, 0.25f),
                                      NiVec2(1.0f, 1.0f)};

NiPointer<NiTriShape> MakeQuad() {
    // The arrays are passed to the shape and not freed here. The vertices all lie on one line,
    // which does not matter because the tests look only at texture coordinates.
    auto* pkVertices = new NiVec3[4];
    auto* pkUV = new NiVec2[4];
    for (int i = 0; i < 4; ++i) {
        pkVertices[i] = NiVec3(static_cast<float>(i), 0.0f, 0.0f);
        pkUV[i] = kStartUV[i];
    }
    // Two triangles of three indices each, sharing the edge between vertices 1 and 2.
    auto* pusTriangles = new std::uint16_t[6]{0, 1, 2, 2, 1, 3};
    return new NiTriShape(4, pkVertices, nullptr, nullptr, pkUV, 1, 0, 2, pusTriangles);
}

// A UV controller on a quad, clamped over its keys.
struct UVScene {
    NiPointer<NiTriShape> spShape = MakeQuad();
    // Not bound to the controller in the constructor, so a test can fill its key groups first.
    NiPointer<NiUVData> spData = new NiUVData();
    NiPointer<NiUVController> spController = new NiUVController();
    // Set by the first Frame. Later frames do not bind again, and keys added after that do not
    // change the key range through Frame.
    bool bBound = false;

    UVScene() { spController->AttachTo(spShape); }
    NiGeometryData& Data() const { return *spShape->GetModelData(); }
    // Indexes the first texture set directly, so i must be 0 to 3.
    const NiVec2& UV(int i) const { return Data().GetTextures()[i]; }
    // One frame: the update, then the draw, which applies the deferred edit.
    void Frame(float fTime) {
        // Bound once the test has set its keys, so that the key range covers them.
        if (!bBound) spController->SetUVData(spData);
        bBound = true;
        spController->AdvanceTo(fTime);
        // The draw is what triggers the pending edit; the tests need no renderer for it.
        spShape->RenderImmediate(nullptr);
    }
};

struct SingleGroupCase {
    const char* pcName;
    NiUVData::Group eGroup;
    float fValue;
    // Expected coordinates of the four vertices.
    std::vector<NiVec2> kExpected;
};

TEST(NiUVControllerTest, EachGroupMovesOrScalesItsAxisFromTheUntouchedCoordinates) {
    // For vertex 1, which starts at (0.25, 0.75): a U offset of 0.25 gives u = 0.25 - 0.25 = 0,
    // while a V offset of 0.25 gives v = 0.75 + 0.25 = 1. A U tiling of 2 gives u = (0.25 - 0.5) *
    // 2 + 0.5 = 0.
    const SingleGroupCase kCases[] = {
        {"U offset moves u down", NiUVData::U_OFFSET, 0.25f,
         {NiVec2(-0.25f, 0.0f), NiVec2(0.0f, 0.75f), NiVec2(0.5f, 0.25f), NiVec2(0.75f, 1.0f)}},
        {"V offset moves v up", NiUVData::V_OFFSET, 0.25f,
         {NiVec2(0.0f, 0.25f), NiVec2(0.25f, 1.0f), NiVec2(0.75f, 0.5f), NiVec2(1.0f, 1.25f)}},
        {"U tiling scales u about 0.5", NiUVData::U_TILING, 2.0f,
         {NiVec2(-0.5f, 0.0f), NiVec2(0.0f, 0.75f), NiVec2(1.0f, 0.25f), NiVec2(1.5f, 1.0f)}},
        {"V tiling scales v about 0.5", NiUVData::V_TILING, 2.0f,
         {NiVec2(0.0f, -0.5f), NiVec2(0.25f, 1.0f), NiVec2(0.75f, 0.0f), NiVec2(1.0f, 1.5f)}},
    };
    for (const SingleGroupCase& kCase : kCases) {
        SCOPED_TRACE(kCase.pcName);
        UVScene kScene;
        // Two equal keys hold the value constant over [0, 1], so the exact frame time does not
        // matter.
        SetGroup(*kScene.spData, kCase.eGroup, {{0.0f, kCase.fValue}, {1.0f, kCase.fValue}});
        // Clears whatever flags building the quad left behind, so that the check below sees only
        // what the frame marked.
        kScene.Data().ClearDirty();
        kScene.Frame(0.5f);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(kScene.UV(i).x, kCase.kExpected[i].x) << i;
            EXPECT_FLOAT_EQ(kScene.UV(i).y, kCase.kExpected[i].y) << i;
        }
        EXPECT_EQ(kScene.Data().GetDirtyFlags() & NiGeometryData::DIRTY_MASK, NiGeometryData::DIRTY_TEXTURES);
        // The draw has carried out the edit and so cleared the mark set by the update.
        EXPECT_FALSE(kScene.spController->IsChanged());
    }
}

TEST(NiUVControllerTest, SuccessiveEditsKeepTheTransformMeasuredFromTheUntouchedCoordinates) {
    UVScene kScene;
    // All four groups change at once, with different ranges, so a mix-up of axes or of offset and
    // tiling would give wrong coordinates.
    SetGroup(*kScene.spData, NiUVData::U_OFFSET, {{0.0f, 0.0f}, {1.0f, 0.5f}});
    SetGroup(*kScene.spData, NiUVData::U_TILING, {{0.0f, 1.0f}, {1.0f, 3.0f}});
    SetGroup(*kScene.spData, NiUVData::V_OFFSET, {{0.0f, -0.5f}, {1.0f, 0.5f}});
    SetGroup(*kScene.spData, NiUVData::V_TILING, {{0.0f, 2.0f}, {1.0f, 0.5f}});
    // The times jump backwards as well as forwards, so an edit that simply piled up on the
    // previous one would drift away from the expected values.
    for (float fTime : {0.25f, 0.5f, 1.0f, 0.0f, 0.75f}) {
        SCOPED_TRACE(fTime);
        kScene.Frame(fTime);
        // These repeat the linear keys as formulas. At time 0.25 the U offset is 0.125 and the U
        // tiling 1.5, so vertex 1 gets u = (0.25 - 0.5) * 1.5 + 0.5 - 0.125 = 0.
        const float fUO = 0.5f * fTime;
        const float fUT = 1.0f + 2.0f * fTime;
        const float fVO = -0.5f + fTime;
        const float fVT = 2.0f - 1.5f * fTime;
        for (int i = 0; i < 4; ++i) {
            // The offset is applied after the tiling and is not scaled by it. The tolerance allows
            // for rounding that builds up because the same array is edited again and again.
            EXPECT_NEAR(kScene.UV(i).x, (kStartUV[i].x - 0.5f) * fUT + 0.5f - fUO, 1e-5f) << i;
            EXPECT_NEAR(kScene.UV(i).y, (kStartUV[i].y - 0.5f) * fVT + 0.5f + fVO, 1e-5f) << i;
        }
        const NiUVData::Transform& kLast = kScene.spData->GetLastApplied();
        EXPECT_FLOAT_EQ(kLast.m_fUTiling, fUT);
        EXPECT_FLOAT_EQ(kLast.m_fVOffset, fVO);
    }
}

TEST(NiUVControllerTest, TheSameValuesAgainAndAllGroupsEmptyChangeNothing) {
    UVScene kScene;
    SetGroup(*kScene.spData, NiUVData::U_OFFSET, {{0.0f, 0.25f}, {1.0f, 0.25f}});
    SetGroup(*kScene.spData, NiUVData::V_TILING, {{0.0f, 2.0f}, {1.0f, 2.0f}});
    kScene.Frame(0.25f);
    // A copy, because the next frame works on the geometry's own array in place.
    const std::vector<NiVec2> kAfterFirst(kScene.Data().GetTextures(), kScene.Data().GetTextures() + 4);
    // A new time, so the update does run, but the constant keys yield the transform that is
    // already applied.
    kScene.Frame(0.75f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(kScene.UV(i).x, kAfterFirst[i].x) << i;
        EXPECT_FLOAT_EQ(kScene.UV(i).y, kAfterFirst[i].y) << i;
    }

    UVScene kEmpty;
    kEmpty.Frame(0.5f);
    for (int i = 0; i < 4; ++i) {
        // Compared exactly, since without any keys the coordinates must not be touched at all.
        EXPECT_EQ(kEmpty.UV(i).x, kStartUV[i].x) << i;
        EXPECT_EQ(kEmpty.UV(i).y, kStartUV[i].y) << i;
    }
}

TEST(NiUVControllerTest, AnUpdateOnlyMarksAndTwoUpdatesAtOneTimeEditOnce) {
    UVScene kScene;
    SetGroup(*kScene.spData, NiUVData::U_OFFSET, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    // Binds directly instead of through Frame, because this test needs the update and the draw as
    // separate steps.
    kScene.spController->SetUVData(kScene.spData);
    kScene.spController->AdvanceTo(0.5f);
    EXPECT_TRUE(kScene.spController->IsChanged());
    // The update has marked the change, but the coordinates still hold their starting value until
    // the draw.
    EXPECT_EQ(kScene.UV(1).x, 0.25f);
    kScene.spController->AdvanceTo(0.5f);
    kScene.spShape->RenderImmediate(nullptr);
    // The offset at time 0.5 is 0.5, so u = 0.25 - 0.5 = -0.25 after two updates and one draw.
    EXPECT_FLOAT_EQ(kScene.UV(1).x, -0.25f);

    // The same time again: nothing is marked, so the next draw leaves the data alone.
    kScene.Data().ClearDirty();
    // Makes an unwanted edit visible: with the last transform forgotten, another one would
    // subtract 0.5 again and give -0.75.
    kScene.spData->SetLastApplied(NiUVData::Transform());
    kScene.spController->AdvanceTo(0.5f);
    kScene.spShape->RenderImmediate(nullptr);
    EXPECT_FLOAT_EQ(kScene.UV(1).x, -0.25f);
    EXPECT_EQ(kScene.Data().GetDirtyFlags() & NiGeometryData::DIRTY_MASK, 0);
}

TEST(NiUVControllerTest, ASetTheGeometryLacksIsLeftAloneAndTriedAgain) {
    UVScene kScene;
    SetGroup(*kScene.spData, NiUVData::U_OFFSET, {{0.0f, 0.25f}, {1.0f, 0.25f}});
    // The quad has just set 0, so the draw finds no coordinates to edit.
    kScene.spController->SetTextureSet(1);
    kScene.Frame(0.5f);
    EXPECT_EQ(kScene.UV(1).x, 0.25f);
    // The change stays pending instead of being dropped, which is what allows the retry below.
    EXPECT_TRUE(kScene.spController->IsChanged());

    kScene.spController->SetTextureSet(0);
    // Draws without a new update: the pending change alone is enough to move u from 0.25 to 0.
    kScene.spShape->RenderImmediate(nullptr);
    EXPECT_FLOAT_EQ(kScene.UV(1).x, 0.0f);
}

TEST(NiUVControllerTest, ATilingOfZeroKeepsThePreviousTilingOfItsAxis) {
    UVScene kScene;
    // Tiling 0 up to time 1, then rising to 2 at time 2.
    SetGroup(*kScene.spData, NiUVData::U_TILING, {{0.0f, 0.0f}, {1.0f, 0.0f}, {2.0f, 2.0f}});
    // A constant offset next to the zero tiling shows that the rest of the transform still
    // applies: vertex 2 gets 0.75 - 0.25 = 0.5.
    SetGroup(*kScene.spData, NiUVData::U_OFFSET, {{0.0f, 0.25f}, {2.0f, 0.25f}});
    kScene.Frame(0.5f);
    // The offset applies, the tiling stays 1.
    EXPECT_FLOAT_EQ(kScene.UV(2).x, 0.5f);
    // A tiling of 0 would put every coordinate at 0.5, and no later edit could recover the
    // originals from that.
    EXPECT_FLOAT_EQ(kScene.spData->GetLastApplied().m_fUTiling, 1.0f);

    kScene.Frame(2.0f);
    // With the tiling now at 2, vertex 2 gets (0.75 - 0.5) * 2 + 0.5 - 0.25 = 0.75, so the earlier
    // zero left no trace.
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(kScene.UV(i).x, (kStartUV[i].x - 0.5f) * 2.0f + 0.5f - 0.25f) << i;

    NiUVData::Transform kZero;
    kZero.m_fVTiling = 0.0f;
    // The same rule holds when a transform is set directly: the zero is not stored and the
    // previous 1 stays.
    kScene.spData->SetLastApplied(kZero);
    EXPECT_FLOAT_EQ(kScene.spData->GetLastApplied().m_fVTiling, 1.0f);
}

TEST(NiUVControllerTest, DataSetsTheKeyRangeAttachingResetsTheTransformAndCopiesShareTheData) {
    UVScene kScene;
    SetGroup(*kScene.spData, NiUVData::U_OFFSET, {{0.5f, 0.0f}, {2.0f, 1.0f}});
    SetGroup(*kScene.spData, NiUVData::V_TILING, {{0.25f, 1.0f}, {1.0f, 2.0f}});
    kScene.spController->SetUVData(kScene.spData);
    // The range spans all groups: the lowest first key, 0.25 from V tiling, and the highest last
    // key, 2.0 from U offset.
    EXPECT_FLOAT_EQ(kScene.spController->GetLoKeyTime(), 0.25f);
    EXPECT_FLOAT_EQ(kScene.spController->GetHiKeyTime(), 2.0f);
    kScene.spController->SetUVData(new NiUVData());
    // Data without keys leaves an inverted range, the largest float as the low end and its
    // negative as the high end.
    EXPECT_EQ(kScene.spController->GetLoKeyTime(), 3.4028235e38f);
    EXPECT_EQ(kScene.spController->GetHiKeyTime(), -3.4028235e38f);

    // The first Frame of this scene, so it also binds spData again in place of the empty data.
    kScene.Frame(1.0f);
    EXPECT_NE(kScene.spData->GetLastApplied().m_fUOffset, 0.0f);
    NiPointer<NiTriShape> spOther = MakeQuad();
    kScene.spController->AttachTo(spOther);
    // The new geometry has untouched coordinates, so the remembered transform must go back to
    // offsets of 0 and tilings of 1.
    EXPECT_EQ(kScene.spData->GetLastApplied().m_fUOffset, 0.0f);
    EXPECT_EQ(kScene.spData->GetLastApplied().m_fVTiling, 1.0f);
    // Rewriting vertices, the controller makes its geometry's data change every frame.
    EXPECT_EQ(spOther->GetModelData()->GetConsistency(), NiGeometryData::VOLATILE);
    EXPECT_TRUE(kScene.spController->HasValidTarget());

    // Any index can be stored even though the quad has one set; here it only has to reach the
    // copy.
    kScene.spController->SetTextureSet(3);
    NiPointer<NiUVController> spCopy = static_cast<NiUVController*>(kScene.spController->Duplicate());
    // The copy points to the same data object, so a change to the keys would show in both
    // controllers.
    EXPECT_EQ(spCopy->GetUVData(), kScene.spData);
    EXPECT_EQ(spCopy->GetTextureSet(), 3);
    EXPECT_FLOAT_EQ(spCopy->GetLoKeyTime(), 0.25f);
}

TEST(NiUVControllerTest, ACopyKeepsTheKeyRangeOfItsOriginalWhereverTheDataKeysLie) {
    struct Case {
        const char* pcName;
        float fLo;
        float fHi;
    };
    // The data's keys span [0.5, 2].
    const Case akCases[] = {
        {"the data's span", 0.5f, 2.0f},
        {"wider than the data", 0.0f, 5.0f},
        {"inside the data", 1.0f, 1.5f},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        NiPointer<NiUVData> spData = new NiUVData();
        SetGroup(*spData, NiUVData::U_OFFSET, {{0.5f, 0.0f}, {2.0f, 1.0f}});
        NiPointer<NiUVController> spController = new NiUVController();
        spController->SetUVData(spData);
        // Has to follow SetUVData, which sets the range from the keys and would overwrite this
        // one.
        spController->SetKeyRange(kCase.fLo, kCase.fHi);
        NiPointer<NiUVController> spCopy = static_cast<NiUVController*>(spController->Duplicate());
        // An exact comparison: the copy must take the stored range and not work it out from the
        // data again.
        EXPECT_EQ(spCopy->GetLoKeyTime(), kCase.fLo);
        EXPECT_EQ(spCopy->GetHiKeyTime(), kCase.fHi);
        EXPECT_TRUE(spCopy->EqualsObject(spController));
    }
}

TEST(NiUVControllerTest, DataComparesEveryGroupAndDescribesTheCountsOffsetsFirst) {
    NiPointer<NiUVData> spA = new NiUVData();
    NiPointer<NiUVData> spB = new NiUVData();
    SetGroup(*spA, NiUVData::V_OFFSET, {{0.0f, 1.0f}});
    SetGroup(*spB, NiUVData::V_OFFSET, {{0.0f, 1.0f}});
    EXPECT_TRUE(spA->EqualsObject(spB));
    SetGroup(*spB, NiUVData::V_OFFSET, {{0.0f, 2.0f}});
    EXPECT_FALSE(spA->EqualsObject(spB));
    // Makes the V offsets equal again, so the extra V tiling key is the one difference left for
    // the next check.
    SetGroup(*spB, NiUVData::V_OFFSET, {{0.0f, 1.0f}});
    SetGroup(*spB, NiUVData::V_TILING, {{0.0f, 1.0f}});
    EXPECT_FALSE(spA->EqualsObject(spB));
    NiPointer<NiObject> spCopy = spA->Duplicate();
    // Duplicating the data returns the same object, which fits the sharing between copied
    // controllers.
    EXPECT_EQ(spCopy, spA);

    SetGroup(*spA, NiUVData::U_TILING, {{0.0f, 1.0f}, {1.0f, 2.0f}});
    SetGroup(*spA, NiUVData::V_TILING, {{0.0f, 1.0f}, {1.0f, 2.0f}, {2.0f, 3.0f}});
    NiDescription kLines;
    spA->DescribeFields(kLines);
    std::vector<std::string> kTexts;
    // The texts are copied into strings because the description is freed right after.
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    // The lines go axis by axis, offset before tiling, unlike the stream layout, which has both
    // offsets first.
    const std::vector<std::string> kExpected = {"m_uiNumUOffsetKeys = 0", "m_uiNumUTilingKeys = 2",
                                                "m_uiNumVOffsetKeys = 1", "m_uiNumVTilingKeys = 3"};
    // Lines from a base class may come first, so only the last four are compared; this check keeps
    // end() - 4 inside the vector.
    ASSERT_GE(kTexts.size(), kExpected.size());
    EXPECT_EQ(std::vector<std::string>(kTexts.end() - 4, kTexts.end()), kExpected);
}

class NiUVControllerStreamTest : public test_support::EngineStreamTest {};

TEST_F(NiUVControllerStreamTest, ReadsTheFixedLayoutAndKeepsTheFilesKeyRange) {
    NifFile kFile(nif::V10_1_0_104, {"NiUVController", "NiUVData"});
    // Time controller: no next, flags, frequency 1, phase 0, key range [0, 5], no target.
    kFile.Begin(0).U32(nif::NONE).U16(0x000C).F32(1.0f).F32(0.0f).F32(0.0f).F32(5.0f).U32(nif::NONE);
    // Texture set 2, then the link to the UV data in block 1.
    kFile.Bytes().U16(2).U32(1);
    // U offset: two linear keys; V offset: none; U tiling: one step key; V tiling: none.
    kFile.Begin(1).U32(2).U32(KeyLinear).F32(0.0f).F32(0.0f).F32(1.0f).F32(0.5f);
    // An empty group consists of its count alone, with no key kind after it, so the next group's
    // count follows at once.
    kFile.Bytes().U32(0).U32(1).U32(KeyStep).F32(0.0f).F32(3.0f).U32(0);
    auto* pkController = LoadTop<NiUVController>(kFile.End());
    ASSERT_NE(pkController, nullptr) << m_kStream.GetErrorText();
    EXPECT_EQ(pkController->GetTextureSet(), 2);
    // The keys end at time 1, so a high end of 5 shows that the file's range was not replaced by
    // one taken from the data.
    EXPECT_FLOAT_EQ(pkController->GetHiKeyTime(), 5.0f);
    NiUVData* pkData = pkController->GetUVData();
    ASSERT_NE(pkData, nullptr);
    // The outputs start with values that differ from the expected ones, so GetKeys has to fill
    // them in.
    std::uint32_t uiCount = 0;
    KeyKind eKind = KeyNone;
    std::uint8_t ucStride = 0;
    const auto* pkKeys = static_cast<const NiFloatKey*>(pkData->GetKeys(NiUVData::U_OFFSET, uiCount, eKind, ucStride));
    ASSERT_EQ(uiCount, 2u);
    EXPECT_EQ(eKind, KeyLinear);
    EXPECT_EQ(ucStride, sizeof(NiFloatKey));
    EXPECT_FLOAT_EQ(pkKeys[1].m_fValue, 0.5f);
    EXPECT_EQ(pkData->GetGroup(NiUVData::V_OFFSET).GetCount(), 0u);
    EXPECT_EQ(pkData->GetGroup(NiUVData::U_TILING).GetKind(), KeyStep);
    EXPECT_EQ(pkData->GetGroup(NiUVData::V_TILING).GetCount(), 0u);

    // What the writer puts out loads back equal.
    NiPointer<NiUVController> spLoaded = test_support::RoundTrip(pkController);
    ASSERT_TRUE(spLoaded);
    EXPECT_TRUE(spLoaded->EqualsObject(pkController));
    ASSERT_NE(spLoaded->GetUVData(), nullptr);
    // The data is compared on its own as well, so its keys are checked directly.
    EXPECT_TRUE(spLoaded->GetUVData()->EqualsObject(pkData));
}

TEST_F(NiUVControllerStreamTest, ALinkToOtherDataAndABadKeyKindAreLoadErrors) {
    // The link leads to a valid block of the wrong type: a second controller where UV data is
    // required.
    NifFile kNotUV(nif::V20_0_0_4, {"NiUVController", "NiUVController"});
    kNotUV.Begin(0).U32(nif::NONE).U16(0x000C).F32(1.0f).F32(0.0f).F32(0.0f).F32(1.0f).U32(nif::NONE);
    kNotUV.Bytes().U16(0).U32(1);
    kNotUV.Begin(1).U32(nif::NONE).U16(0x000C).F32(1.0f).F32(0.0f).F32(0.0f).F32(1.0f).U32(nif::NONE);
    kNotUV.Bytes().U16(0).U32(nif::NONE);
    EXPECT_FALSE(Load(kNotUV.End()));

    NifFile kBadKind(nif::V20_0_0_4, {"NiUVData"});
    // One key of kind 9 with its time and value, then three empty groups, so the unknown kind is
    // all that is wrong.
    kBadKind.Begin(0).U32(1).U32(9).F32(0.0f).F32(0.0f).U32(0).U32(0).U32(0);
    EXPECT_FALSE(Load(kBadKind.End()));

    NifFile kShort(nif::V20_0_0_4, {"NiUVData"});
    // Announces 1000 keys but holds a single float, so the read must fail at the end of the data.
    kShort.Begin(0).U32(1000).U32(KeyLinear).F32(0.0f);
    EXPECT_FALSE(Load(kShort.End()));
}

}  // namespace
