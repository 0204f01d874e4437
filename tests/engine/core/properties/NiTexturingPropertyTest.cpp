/*
 * Checks how a texturing property stores its maps, and how they come through saving, loading,
 * cloning and comparing. The property owns its maps in fourteen fixed slots (base first, bump at
 * 5, decals from 6) plus an optional array of shader maps that grows to the highest index set,
 * while textures are reference counted and can be shared. Load tests either save a property and
 * read it back or compose the bytes by hand, some of them in an old layout read through a stream
 * set to the older version.
 */
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/pixels/NiTexelFormat.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/texture/NiSourceTexture.h"

#include "tests/engine/core/properties/PropertyFiles.h"
#include "tests/support/engine/RecordingRenderer.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace property_test;
using test_support::NifBytes;
using Map = NiTexturingProperty::Map;

class NiTexturingPropertyTest : public test_support::EngineStreamTest {
protected:
    // Loading makes objects by the class name found in the file, so TestTexture needs a creator
    // under exactly the name that the hand-built files list.
    void SetUp() override {
        EngineStreamTest::SetUp();
        NiObjectStream::RegisterCreator("TestTexture", &TestTexture::CreateObject);
    }
};

// The base slot does not count because HasMaps answers whether there is anything beyond it. The
// answer has to follow both filling and emptying, so the detail slot is set and then cleared.
TEST_F(NiTexturingPropertyTest, HasMapsCountsEverySlotButTheBase) {
    NiPointer<NiTexturingProperty> spTexturing = new NiTexturingProperty();
    spTexturing->SetBaseMap(new Map());
    EXPECT_FALSE(spTexturing->HasMaps());
    spTexturing->SetDetailMap(new Map());
    EXPECT_TRUE(spTexturing->HasMaps());
    spTexturing->SetDetailMap(nullptr);
    EXPECT_FALSE(spTexturing->HasMaps());

    // Decal 7 is the last slot. Filling and clearing the glow slot afterwards must leave the
    // answer true, which fails if clearing one map resets it without regard to the others.
    spTexturing->SetDecalMap(7, new Map());
    spTexturing->SetGlowMap(new Map());
    spTexturing->SetGlowMap(nullptr);
    EXPECT_TRUE(spTexturing->HasMaps());
}

// The count is the number of filled decal slots, not the highest index plus one: with only decal 2
// set it is 1, and adding decal 0 makes it 2. It may change only when a slot goes from empty to
// filled or back.
TEST_F(NiTexturingPropertyTest, TheDecalCountFollowsTheDecalSlots) {
    NiPointer<NiTexturingProperty> spTexturing = new NiTexturingProperty();
    EXPECT_TRUE(spTexturing->SetDecalMap(2, new Map()));
    EXPECT_EQ(spTexturing->GetDecalMapCount(), 1u);
    // Decals start at slot 6, after base, dark, detail, gloss, glow and bump, so decal 2 is slot 6
    // + 2 = 8.
    EXPECT_NE(spTexturing->GetMap(8), nullptr);
    // Replacing a decal keeps the count.
    EXPECT_TRUE(spTexturing->SetDecalMap(2, new Map()));
    EXPECT_EQ(spTexturing->GetDecalMapCount(), 1u);
    EXPECT_TRUE(spTexturing->SetDecalMap(0, new Map()));
    EXPECT_EQ(spTexturing->GetDecalMapCount(), 2u);
    EXPECT_TRUE(spTexturing->SetDecalMap(2, nullptr));
    EXPECT_EQ(spTexturing->GetDecalMapCount(), 1u);
    // Emptying a slot that is already empty still succeeds but must not lower the count again, or
    // the count would drop to 0 while decal 0 is still there.
    EXPECT_TRUE(spTexturing->SetDecalMap(2, nullptr));
    EXPECT_EQ(spTexturing->GetDecalMapCount(), 1u);

    // There are eight decals; a ninth is refused and stays the caller's.
    Map kNinth;
    // The map lives on the stack here, so a property that kept it and later deleted it would free
    // memory that never came from the heap.
    EXPECT_FALSE(spTexturing->SetDecalMap(8, &kNinth));
    EXPECT_EQ(spTexturing->GetDecalMap(8), nullptr);
    EXPECT_EQ(spTexturing->GetMap(NiTexturingProperty::MAP_SLOT_COUNT), nullptr);
}

// With no base map present, setting a base texture has to make one first. The map made that way
// gets the same settings as one built without arguments.
TEST_F(NiTexturingPropertyTest, SettingTheBaseTextureMakesADefaultBaseMap) {
    NiPointer<NiTexturingProperty> spTexturing = new NiTexturingProperty();
    NiPointer<TestTexture> spTexture = new TestTexture();
    spTexturing->SetBaseTexture(spTexture);
    Map* pkBase = spTexturing->GetBaseMap();
    ASSERT_NE(pkBase, nullptr);
    EXPECT_EQ(pkBase->GetTexture(), spTexture);
    EXPECT_EQ(pkBase->GetClampMode(), NiTexturingProperty::WRAP_S_WRAP_T);
    EXPECT_EQ(pkBase->GetFilterMode(), NiTexturingProperty::FILTER_BILERP);
    EXPECT_EQ(pkBase->GetTextureIndex(), 0u);
    EXPECT_EQ(pkBase->GetTextureTransform(), nullptr);
    // One reference is held by the local pointer and the other by the new map. A higher number
    // would mean a reference that is never given back.
    EXPECT_EQ(spTexture->GetReferenceCount(), 2u);
    EXPECT_FALSE(spTexturing->HasMaps());
}

TEST_F(NiTexturingPropertyTest, AnImageBecomesTheBaseMapOfANewProperty) {
    // The renderer is not handed to the property, yet its m_bBuildTextures flag decides below
    // whether the new map gets a texture, so it has to exist before the property is made from an
    // image.
    NiPointer<test_support::RecordingRenderer> spRenderer = new test_support::RecordingRenderer();
    NiPointer<NiPixelData> spPixels = new NiPixelData(4, 4, NiTexelFormat::R8G8B8A8);
    NiPointer<NiTexturingProperty> spTexturing = new NiTexturingProperty(spPixels);
    Map* pkBase = spTexturing->GetBaseMap();
    ASSERT_NE(pkBase, nullptr);
    auto* pkTexture = NiDynamicCast<NiSourceTexture>(pkBase->GetTexture());
    ASSERT_NE(pkTexture, nullptr);
    EXPECT_EQ(pkTexture->GetPrefs(), NiTexture::DefaultPrefs);
    EXPECT_EQ(pkBase->GetClampMode(), NiTexturingProperty::WRAP_S_WRAP_T);
    EXPECT_EQ(pkBase->GetFilterMode(), NiTexturingProperty::FILTER_BILERP);
    EXPECT_EQ(pkBase->GetTextureIndex(), 0u);
    EXPECT_FALSE(spTexturing->HasMaps());
    EXPECT_EQ(spTexturing->GetApplyMode(), NiTexturingProperty::APPLY_MODULATE);

    // A renderer that cannot build the texture leaves the base map without one.
    spRenderer->m_bBuildTextures = false;
    NiPointer<NiTexturingProperty> spUnbuilt = new NiTexturingProperty(spPixels);
    // A null base texture alone would not show that the map itself was still made, so the map is
    // checked first.
    ASSERT_NE(spUnbuilt->GetBaseMap(), nullptr);
    EXPECT_EQ(spUnbuilt->GetBaseTexture(), nullptr);
}

// The expected file is composed by hand, so this pins the byte layout itself. A save followed by a
// load could not do that, because a matching mistake in writer and reader would cancel out.
TEST_F(NiTexturingPropertyTest, TheWriterAlwaysWritesFourteenSlots) {
    NiPointer<NiTexturingProperty> spTexturing = new NiTexturingProperty();
    spTexturing->SetName("t");
    NiPointer<TestTexture> spTexture = new TestTexture();
    spTexture->SetName("base");
    spTexturing->SetBaseMap(new Map(spTexture, 1, NiTexturingProperty::CLAMP_S_WRAP_T,
                                    NiTexturingProperty::FILTER_TRILERP));

    File kFile(V20_0_0_4, {"NiTexturingProperty", "TestTexture"});
    kFile.Begin(0);
    NifBytes& kBytes = kFile.Named("t", V20_0_0_4);
    // The apply mode comes first and then the slot count, which is 14 although only the base slot
    // is filled.
    kBytes.U32(2).U32(14);
    // The base map is a has-map byte, the link to object 1 (the texture), clamp mode 1, filter
    // mode 2, texture index 1 and a zero byte for no transform.
    kBytes.U8(1).U32(1).U32(1).U32(2).U32(1).U8(0);
    // An empty slot takes a single zero byte, the bump slot included; its extra floats are written
    // only when there is a bump map.
    for (int i = 1; i < 14; ++i) kBytes.U8(0);
    kBytes.U32(0);
    kFile.Begin(1);
    kFile.Named("base", V20_0_0_4, false);
    const std::string kExpected = kFile.End().Bytes();
    const std::string kSaved = test_support::SaveToBytes(spTexturing);
    // Both strings are compared from their first line break on, which leaves the text line at the
    // head of the file out of the comparison.
    EXPECT_EQ(kSaved.substr(kSaved.find('\n')), kExpected.substr(kExpected.find('\n')));
}

// Every slot, the bump floats, a transform and shader maps with a hole survive a save
// and a load.
TEST_F(NiTexturingPropertyTest, AFullPropertyLoadsBackEqual) {
    // One texture is used by many maps, so the file has to link them to the same object. The maps
    // carry differing texture indices, so most mix-ups between slots would show up as inequality.
    NiPointer<NiTexturingProperty> spTexturing = new NiTexturingProperty();
    NiPointer<TestTexture> spTexture = new TestTexture();
    spTexture->SetName("shared");
    spTexturing->SetApplyMode(NiTexturingProperty::APPLY_DECAL);
    spTexturing->SetBaseMap(new Map(spTexture, 0, NiTexturingProperty::CLAMP_S_CLAMP_T,
                                    NiTexturingProperty::FILTER_NEAREST,
                                    new NiUVTransform(NiVec2(0.25f, 0.0f), 1.0f, NiVec2(2.0f, 3.0f),
                                                      NiVec2(0.5f, 0.5f), 1)));
    // A map without a texture is not the same as an empty slot: the slot must come back filled,
    // with a null texture inside.
    spTexturing->SetDarkMap(new Map(nullptr, 1));
    spTexturing->SetDetailMap(new Map(spTexture, 2));
    spTexturing->SetGlossMap(new Map(spTexture, 3));
    spTexturing->SetGlowMap(new Map(spTexture, 4));
    auto* pkBump = new NiTexturingProperty::BumpMap(spTexture, 5);
    pkBump->SetLumaScale(2.0f);
    pkBump->SetBumpMat(0.1f, 0.2f, 0.3f, 0.4f);
    spTexturing->SetBumpMap(pkBump);
    for (std::uint32_t i = 0; i < NiTexturingProperty::MAX_DECALS; ++i) spTexturing->SetDecalMap(i, new Map(spTexture, i));
    spTexturing->SetShaderMap(0, new NiTexturingProperty::ShaderMap(spTexture, 0, NiTexturingProperty::WRAP_S_WRAP_T,
                                                                    NiTexturingProperty::FILTER_BILERP, 77));
    // Index 1 is skipped on purpose. The array's size is one past the highest index set, so
    // indices 0 and 2 give a count of 3 with a hole in the middle.
    spTexturing->SetShaderMap(2, new NiTexturingProperty::ShaderMap(nullptr, 1));
    EXPECT_EQ(spTexturing->GetShaderMapCount(), 3u);

    const std::string kSaved = test_support::SaveToBytes(spTexturing);
    NiObjectStream kReader;
    ASSERT_TRUE(kReader.LoadFromBuffer(kSaved.data(), static_cast<std::uint32_t>(kSaved.size())));
    auto* pkLoaded = NiDynamicCast<NiTexturingProperty>(kReader.GetTopLevelObjectAt(0));
    ASSERT_NE(pkLoaded, nullptr);
    // The loaded maps point to newly made textures, so equality here cannot rest on the texture
    // pointers being the same.
    EXPECT_TRUE(pkLoaded->EqualsObject(spTexturing));
    // These values are also read one by one, because a member that the comparison overlooked could
    // be lost in the file without making the two properties unequal.
    EXPECT_EQ(pkLoaded->GetDecalMapCount(), 8u);
    EXPECT_TRUE(pkLoaded->HasMaps());
    EXPECT_EQ(pkLoaded->GetBumpMap()->GetLumaScale(), 2.0f);
    EXPECT_EQ(pkLoaded->GetShaderMap(0)->GetID(), 77u);
    EXPECT_EQ(pkLoaded->GetShaderMap(1), nullptr);
    EXPECT_STREQ(pkLoaded->GetGlowMap()->GetTexture()->GetName(), "shared");
    EXPECT_EQ(pkLoaded->GetDarkMap()->GetTexture(), nullptr);
    NiUVTransform* pkTransform = pkLoaded->GetBaseMap()->GetTextureTransform();
    ASSERT_NE(pkTransform, nullptr);
    // A loaded transform still counts as dirty, so its matrix is worked out from the loaded values
    // at the first GetMatrix call.
    EXPECT_TRUE(pkTransform->IsDirty());
    EXPECT_EQ(pkTransform->GetScale(), NiVec2(2.0f, 3.0f));
    EXPECT_EQ(pkTransform->GetMethod(), 1u);
}

// The oldest layout has no bump slot and a u32 per has-map flag, and each map carries
// three more u16 values.
NifBytes OldTexturingFile(std::uint32_t uiMapCount, std::uint32_t uiFirstTexture) {
    // Object 0 is the property and objects 1 to uiMapCount are its textures. The callers therefore
    // pass 1 as the first texture link, and map i then points to the texture named "t" plus i.
    std::vector<std::string> kClasses = {"NiTexturingProperty"};
    for (std::uint32_t i = 0; i < uiMapCount; ++i) kClasses.emplace_back("TestTexture");
    // The file is set up as V4_2_1_0 while the object bodies follow V3_3_0_12. The tests read it
    // through an OldVersionStream given that older version, so the bodies are parsed by the old
    // rules.
    File kFile(V4_2_1_0, kClasses);
    kFile.Begin(0);
    NifBytes& kBytes = kFile.Named("old", V3_3_0_12, true, 0);
    // An apply mode of 4 is stored here, and the test that reads it back expects APPLY_MODULATE.
    kBytes.U32(4).U32(uiMapCount);
    for (std::uint32_t i = 0; i < uiMapCount; ++i) {
        // Each map is a u32 flag, the texture link, clamp mode, filter mode, the texture index and
        // the three extra u16 values. With a first link of 1, map 2 links to object 3, the texture
        // "t2".
        kBytes.U32(1).U32(uiFirstTexture + i).U32(3).U32(1).U32(i).U16(0).U16(0).U16(0);
    }
    for (std::uint32_t i = 0; i < uiMapCount; ++i) {
        kFile.Begin(1 + i);
        kFile.Named(("t" + std::to_string(i)).c_str(), V3_3_0_12, false);
    }
    return kFile.End();
}

// Maps 0 to 4 land in the slots of the same number. From there on each one moves up by one to step
// over the bump slot, so map 5 goes to slot 6 and map 6 to slot 7, which makes two decals.
TEST_F(NiTexturingPropertyTest, SevenMapsOfTheOldestLayoutSkipTheBumpSlot) {
    const NifBytes kBytes = OldTexturingFile(7, 1);
    OldVersionStream kReader(V3_3_0_12);
    ASSERT_TRUE(kReader.LoadFromBuffer(kBytes.Data(), kBytes.Size())) << kReader.GetErrorText();
    auto* pkTexturing = NiDynamicCast<NiTexturingProperty>(kReader.GetTopLevelObjectAt(0));
    ASSERT_NE(pkTexturing, nullptr);
    EXPECT_EQ(pkTexturing->GetApplyMode(), NiTexturingProperty::APPLY_MODULATE);
    EXPECT_EQ(pkTexturing->GetDecalMapCount(), 2u);
    EXPECT_TRUE(pkTexturing->HasMaps());
    const char* apcExpected[NiTexturingProperty::MAP_SLOT_COUNT] = {"t0", "t1", "t2",    "t3",    "t4",    nullptr, "t5",
                                                                    "t6", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    // The walk covers the empty slots too, so a map put in the bump slot or past the last one read
    // would also be noticed.
    for (std::uint32_t uiSlot = 0; uiSlot < NiTexturingProperty::MAP_SLOT_COUNT; ++uiSlot) {
        SCOPED_TRACE(uiSlot);
        Map* pkMap = pkTexturing->GetMap(uiSlot);
        if (!apcExpected[uiSlot]) {
            EXPECT_EQ(pkMap, nullptr);
            continue;
        }
        ASSERT_NE(pkMap, nullptr);
        ASSERT_NE(pkMap->GetTexture(), nullptr);
        EXPECT_STREQ(pkMap->GetTexture()->GetName(), apcExpected[uiSlot]);
    }
    // Only the slot is shifted, not the data: the map in slot 6 was sixth in the file and still
    // has the index 5 written for it.
    EXPECT_EQ(pkTexturing->GetMap(6)->GetTextureIndex(), 5u);
}

// A short old list ends before the bump slot; the links of the objects after it still
// reach them.
TEST_F(NiTexturingPropertyTest, AShortOldMapListLeavesTheFollowingLinksInStep) {
    // Two properties come before the two textures, so the textures are objects 2 and 3. Links are
    // matched up in the order they were read, which is why the second property depends on what the
    // first one used up.
    File kFile(V4_2_1_0, {"NiTexturingProperty", "NiTexturingProperty", "TestTexture", "TestTexture"});
    kFile.Begin(0);
    // This property has a list of one map, linked to object 2. If resolving it used up a link for
    // the bump slot that its list never reached, the second property would miss its own link to
    // object 3.
    kFile.Named("first", V3_3_0_12, true, 0).U32(2).U32(1).U32(1).U32(2).U32(3).U32(1).U32(0).U16(0).U16(0).U16(0);
    kFile.Begin(1);
    kFile.Named("second", V3_3_0_12, true, 0).U32(2).U32(1).U32(1).U32(3).U32(3).U32(1).U32(0).U16(0).U16(0).U16(0);
    kFile.Begin(2);
    kFile.Named("a", V3_3_0_12, false);
    kFile.Begin(3);
    kFile.Named("b", V3_3_0_12, false);
    // Both properties are top-level objects, so the loop below can fetch them by index 0 and 1.
    const NifBytes& kBytes = kFile.End(2);
    OldVersionStream kReader(V3_3_0_12);
    ASSERT_TRUE(kReader.LoadFromBuffer(kBytes.Data(), kBytes.Size())) << kReader.GetErrorText();
    const char* apcNames[] = {"a", "b"};
    for (std::uint32_t i = 0; i < 2; ++i) {
        auto* pkTexturing = NiDynamicCast<NiTexturingProperty>(kReader.GetTopLevelObjectAt(i));
        ASSERT_NE(pkTexturing, nullptr);
        ASSERT_NE(pkTexturing->GetBaseTexture(), nullptr);
        EXPECT_STREQ(pkTexturing->GetBaseTexture()->GetName(), apcNames[i]);
        EXPECT_EQ(pkTexturing->GetMap(1), nullptr);
    }
}

// The number of maps in a file is checked against the slots they would fill, and the old layout
// reaches that limit one map earlier because of the bump slot it skips.
TEST_F(NiTexturingPropertyTest, MoreMapsThanSlotsAreRefusedAsDamage) {
    {
        File kFile(V20_0_0_4, {"NiTexturingProperty"});
        kFile.Begin(0);
        // The fifteen flags that follow are zero and the file is otherwise complete, so the count
        // by itself has to cause the refusal, even though no map would be stored.
        NifBytes& kBytes = kFile.Named("t", V20_0_0_4).U32(2).U32(15);
        for (int i = 0; i < 15; ++i) kBytes.U8(0);
        kBytes.U32(0);
        const NifBytes& kFull = kFile.End();
        NiObjectStream kReader;
        EXPECT_FALSE(kReader.LoadFromBuffer(kFull.Data(), kFull.Size()));
        EXPECT_EQ(kReader.GetErrorCode(), NI_STREAM_DAMAGED);
    }
    {
        // Without a bump slot, fourteen maps would need a fifteenth slot.
        const NifBytes kBytes = OldTexturingFile(14, 1);
        // Map 13 would move up to slot 14, one past the last slot, 13.
        OldVersionStream kReader(V3_3_0_12);
        EXPECT_FALSE(kReader.LoadFromBuffer(kBytes.Data(), kBytes.Size()));
        EXPECT_EQ(kReader.GetErrorCode(), NI_STREAM_DAMAGED);
    }
    {
        // Thirteen is the largest count that fits: maps 5 to 12 go to slots 6 to 13 and fill the
        // eight decals, so the last one, "t12", is decal 7.
        const NifBytes kBytes = OldTexturingFile(13, 1);
        OldVersionStream kReader(V3_3_0_12);
        ASSERT_TRUE(kReader.LoadFromBuffer(kBytes.Data(), kBytes.Size()));
        auto* pkTexturing = NiDynamicCast<NiTexturingProperty>(kReader.GetTopLevelObjectAt(0));
        EXPECT_EQ(pkTexturing->GetDecalMapCount(), 8u);
        EXPECT_STREQ(pkTexturing->GetDecalMap(7)->GetTexture()->GetName(), "t12");
    }
}

TEST_F(NiTexturingPropertyTest, ShaderMapArraysMustBothBeAbsentOrBothPresentToBeEqual) {
    NiPointer<NiTexturingProperty> spA = new NiTexturingProperty();
    NiPointer<NiTexturingProperty> spB = new NiTexturingProperty();
    EXPECT_TRUE(spA->EqualsObject(spB));
    // Storing a null map at index 0 still creates the array, with one empty entry. A property with
    // that array and one without any are unequal, although neither has a shader map.
    spB->SetShaderMap(0, nullptr);
    ASSERT_TRUE(spB->HasShaderMapArray());
    EXPECT_FALSE(spA->EqualsObject(spB));
    spA->SetShaderMap(0, nullptr);
    EXPECT_TRUE(spA->EqualsObject(spB));
    // The two maps differ only in their ID, so the check that follows fails unless the comparison
    // looks at the part a shader map adds to a plain map.
    spA->SetShaderMap(1, new NiTexturingProperty::ShaderMap(nullptr, 0, NiTexturingProperty::WRAP_S_WRAP_T,
                                                            NiTexturingProperty::FILTER_BILERP, 1));
    spB->SetShaderMap(1, new NiTexturingProperty::ShaderMap(nullptr, 0, NiTexturingProperty::WRAP_S_WRAP_T,
                                                            NiTexturingProperty::FILTER_BILERP, 2));
    EXPECT_FALSE(spA->EqualsObject(spB));
    spB->GetShaderMap(1)->SetID(1);
    EXPECT_TRUE(spA->EqualsObject(spB));

    // A plain map in the bump slot is not a bump map.
    spA->SetBumpMap(new NiTexturingProperty::BumpMap());
    spB->SetBumpMap(new NiTexturingProperty::BumpMap());
    EXPECT_TRUE(spA->EqualsObject(spB));
    // The change is made to the map in place through its getter, so the property has to compare
    // the bump map's own values and not just whether the slot is filled.
    spB->GetBumpMap()->SetLumaOffset(0.5f);
    EXPECT_FALSE(spA->EqualsObject(spB));
}

// Maps belong to one property and are therefore copied, along with their transforms, while
// textures are reference counted and stay shared between source and clone.
TEST_F(NiTexturingPropertyTest, AClonedPropertyOwnsCopiesOfItsMapsAndSharesTheTextures) {
    NiPointer<NiTexturingProperty> spTexturing = new NiTexturingProperty();
    NiPointer<TestTexture> spTexture = new TestTexture();
    spTexturing->SetBaseMap(new Map(spTexture, 0, NiTexturingProperty::WRAP_S_WRAP_T,
                                    NiTexturingProperty::FILTER_BILERP,
                                    new NiUVTransform(NiVec2(0.5f, 0.5f), 0.0f, NiVec2(1.0f, 1.0f), NiVec2(0.5f, 0.5f))));
    spTexturing->SetDecalMap(3, new Map(spTexture, 1));
    spTexturing->SetShaderMap(1, new NiTexturingProperty::ShaderMap(spTexture, 0));

    NiCloneContext kContext;
    NiPointer<NiTexturingProperty> spClone = static_cast<NiTexturingProperty*>(spTexturing->MakeClone(kContext));
    EXPECT_TRUE(spClone->EqualsObject(spTexturing));
    EXPECT_NE(spClone->GetBaseMap(), spTexturing->GetBaseMap());
    // The same pointer is expected here, in contrast to the map and the transform, whose addresses
    // must differ.
    EXPECT_EQ(spClone->GetBaseMap()->GetTexture(), spTexture);
    EXPECT_NE(spClone->GetBaseMap()->GetTextureTransform(), spTexturing->GetBaseMap()->GetTextureTransform());
    EXPECT_EQ(spClone->GetDecalMapCount(), 1u);
    EXPECT_TRUE(spClone->HasMaps());
    EXPECT_NE(spClone->GetShaderMap(1), spTexturing->GetShaderMap(1));
    // Only index 1 was set, so the empty entry at index 0 has to be carried over for the size to
    // stay 2.
    EXPECT_EQ(spClone->GetShaderMapCount(), 2u);

    // The source can change without touching the copy.
    spTexturing->SetDecalMap(3, nullptr);
    // The source has let go of its decal by now, so a clone that had merely copied the slot
    // pointer would be left pointing to a deleted map.
    EXPECT_NE(spClone->GetDecalMap(3), nullptr);
}

// Every member of the property and of its maps that equality compares tells two
// properties apart, in both directions, and a clone keeps it: the clone equals its
// source and saves the same bytes.
TEST_F(NiTexturingPropertyTest, EveryMapMemberTellsPropertiesApartAndClonesKeepIt) {
    using BumpMap = NiTexturingProperty::BumpMap;
    using ShaderMap = NiTexturingProperty::ShaderMap;
    // The properties built below share this texture, so the texture cannot be the cause of a
    // difference between them.
    NiPointer<TestTexture> spTexture = new TestTexture();
    // Builds a new property with the same contents at each call. The base and bump values are
    // mostly away from their defaults, so a clone that fell back to a default would not match its
    // source.
    auto Make = [&spTexture]() {
        NiPointer<NiTexturingProperty> spTexturing = new NiTexturingProperty();
        spTexturing->SetBaseMap(new Map(spTexture, 1, NiTexturingProperty::WRAP_S_CLAMP_T,
                                        NiTexturingProperty::FILTER_NEAREST_MIPLERP,
                                        new NiUVTransform(NiVec2(0.25f, 0.5f), 0.5f, NiVec2(2.0f, 3.0f),
                                                          NiVec2(0.5f, 0.25f), 1)));
        auto* pkBump = new BumpMap(spTexture, 2);
        pkBump->SetLumaScale(1.5f);
        pkBump->SetLumaOffset(0.25f);
        pkBump->SetBumpMat(0.1f, 0.2f, 0.3f, 0.4f);
        spTexturing->SetBumpMap(pkBump);
        spTexturing->SetDecalMap(NiTexturingProperty::MAX_DECALS - 1, new Map(spTexture, 0));
        spTexturing->SetShaderMap(0, new ShaderMap(spTexture, 0, NiTexturingProperty::WRAP_S_WRAP_T,
                                                   NiTexturingProperty::FILTER_BILERP, 3));
        return spTexturing;
    };
    struct Case {
        const char* pcWhat;
        std::function<void(NiTexturingProperty*)> kChange;
    };
    // Each entry makes one change, and the label names it if a check fails. The matrix entries
    // replace one number at a time, which catches a comparison that skips a cell. The last entry
    // adds no map and only grows the array from one entry to two.
    const Case kCases[] = {
        {"apply mode", [](NiTexturingProperty* pk) { pk->SetApplyMode(NiTexturingProperty::APPLY_DECAL); }},
        {"texture", [](NiTexturingProperty* pk) { pk->GetBaseMap()->SetTexture(nullptr); }},
        {"clamp mode",
         [](NiTexturingProperty* pk) { pk->GetBaseMap()->SetClampMode(NiTexturingProperty::CLAMP_S_CLAMP_T); }},
        {"filter mode",
         [](NiTexturingProperty* pk) { pk->GetBaseMap()->SetFilterMode(NiTexturingProperty::FILTER_TRILERP); }},
        {"texture set", [](NiTexturingProperty* pk) { pk->GetBaseMap()->SetTextureIndex(2); }},
        {"no transform", [](NiTexturingProperty* pk) { pk->GetBaseMap()->SetTextureTransform(nullptr); }},
        {"transform rotation", [](NiTexturingProperty* pk) { pk->GetBaseMap()->GetTextureTransform()->SetRotate(1.0f); }},
        {"luma scale", [](NiTexturingProperty* pk) { pk->GetBumpMap()->SetLumaScale(2.0f); }},
        {"luma offset", [](NiTexturingProperty* pk) { pk->GetBumpMap()->SetLumaOffset(0.5f); }},
        {"bump matrix 00", [](NiTexturingProperty* pk) { pk->GetBumpMap()->SetBumpMat(0.9f, 0.2f, 0.3f, 0.4f); }},
        {"bump matrix 01", [](NiTexturingProperty* pk) { pk->GetBumpMap()->SetBumpMat(0.1f, 0.9f, 0.3f, 0.4f); }},
        {"bump matrix 10", [](NiTexturingProperty* pk) { pk->GetBumpMap()->SetBumpMat(0.1f, 0.2f, 0.9f, 0.4f); }},
        {"bump matrix 11", [](NiTexturingProperty* pk) { pk->GetBumpMap()->SetBumpMat(0.1f, 0.2f, 0.3f, 0.9f); }},
        {"last decal slot emptied",
         [](NiTexturingProperty* pk) { pk->SetDecalMap(NiTexturingProperty::MAX_DECALS - 1, nullptr); }},
        {"shader map id", [](NiTexturingProperty* pk) { pk->GetShaderMap(0)->SetID(4); }},
        {"one more shader entry", [](NiTexturingProperty* pk) { pk->SetShaderMap(1, nullptr); }},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcWhat);
        NiPointer<NiTexturingProperty> spBase = Make();
        NiPointer<NiTexturingProperty> spChanged = Make();
        // The pair must be equal before the change, or the inequality checked afterwards would
        // prove nothing about the member that was changed.
        ASSERT_TRUE(spChanged->EqualsObject(spBase));
        kCase.kChange(spChanged);
        EXPECT_FALSE(spChanged->EqualsObject(spBase));
        // Asked the other way round as well, since a comparison that looks only at what its left
        // side holds could answer differently.
        EXPECT_FALSE(spBase->EqualsObject(spChanged));

        NiCloneContext kContext;
        NiPointer<NiTexturingProperty> spClone = static_cast<NiTexturingProperty*>(spChanged->MakeClone(kContext));
        EXPECT_TRUE(spClone->EqualsObject(spChanged));
        // Comparing the saved bytes backs up the equality check: it also finds a written value
        // that the clone lost but the comparison does not look at.
        EXPECT_EQ(test_support::SaveToBytes(spClone), test_support::SaveToBytes(spChanged));
    }
}

// Drawing skips work for a property state while the change stamp stands still, so every
// change to the maps a draw reads must move it.
TEST_F(NiTexturingPropertyTest, ChangingAMapOrItsTransformMovesTheChangeStamp) {
    NiPointer<NiTexturingProperty> spTexturing = new NiTexturingProperty();
    // Several changes below go straight through GetBaseMap(), so there has to be a base map before
    // they run.
    spTexturing->SetBaseMap(new Map(nullptr, 0));
    struct Case {
        const char* pcWhat;
        std::function<void(NiTexturingProperty*)> kChange;
    };
    // The changes are applied to one property in this order, and some build on the one before: the
    // glow slot is emptied after it was filled, and the transform is taken away after it was
    // given. In another order such a step would have nothing to change.
    const Case kCases[] = {
        {"a slot filled", [](NiTexturingProperty* pk) { pk->SetGlowMap(new Map(nullptr, 1)); }},
        {"a slot emptied", [](NiTexturingProperty* pk) { pk->SetGlowMap(nullptr); }},
        {"a decal", [](NiTexturingProperty* pk) { pk->SetDecalMap(0, new Map(nullptr, 2)); }},
        {"a transform given",
         [](NiTexturingProperty* pk) { pk->GetBaseMap()->SetTextureTransform(new NiUVTransform()); }},
        {"a transform taken", [](NiTexturingProperty* pk) { pk->GetBaseMap()->SetTextureTransform(nullptr); }},
        {"a clamp mode",
         [](NiTexturingProperty* pk) { pk->GetBaseMap()->SetClampMode(NiTexturingProperty::CLAMP_S_CLAMP_T); }},
        {"an apply mode", [](NiTexturingProperty* pk) { pk->SetApplyMode(NiTexturingProperty::APPLY_REPLACE); }},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcWhat);
        const std::uint64_t uiBefore = NiProperty::GetChangeStamp();
        kCase.kChange(spTexturing);
        // The stamp is read from the class and not from one property. Only a difference is asked
        // for, so the test does not depend on how far a change moves it.
        EXPECT_NE(NiProperty::GetChangeStamp(), uiBefore);
    }
}

// A map made without settings, a bump map and a shader map start from their stated
// defaults, and so does a transform made without values.
TEST_F(NiTexturingPropertyTest, NewMapsAndTransformsStartFromTheirDefaults) {
    NiTexturingProperty::BumpMap kBump;
    EXPECT_EQ(kBump.GetTexture(), nullptr);
    EXPECT_EQ(kBump.GetClampMode(), NiTexturingProperty::WRAP_S_WRAP_T);
    EXPECT_EQ(kBump.GetFilterMode(), NiTexturingProperty::FILTER_BILERP);
    EXPECT_EQ(kBump.GetTextureIndex(), 0u);
    EXPECT_EQ(kBump.GetTextureTransform(), nullptr);
    EXPECT_EQ(kBump.GetLumaScale(), 1.0f);
    EXPECT_EQ(kBump.GetLumaOffset(), 0.0f);
    EXPECT_EQ(kBump.GetBumpMat00(), 0.5f);
    EXPECT_EQ(kBump.GetBumpMat01(), 0.0f);
    EXPECT_EQ(kBump.GetBumpMat10(), 0.0f);
    EXPECT_EQ(kBump.GetBumpMat11(), 0.5f);
    EXPECT_EQ(NiTexturingProperty::ShaderMap().GetID(), 0u);

    NiUVTransform kTransform;
    EXPECT_EQ(kTransform.GetTranslate(), NiVec2(0.0f, 0.0f));
    EXPECT_EQ(kTransform.GetRotate(), 0.0f);
    EXPECT_EQ(kTransform.GetScale(), NiVec2(1.0f, 1.0f));
    EXPECT_EQ(kTransform.GetCenter(), NiVec2(0.5f, 0.5f));
    EXPECT_EQ(kTransform.GetMethod(), 0u);
    // The centre of 0.5 cancels out when nothing else is set: the offset is 0.5 + 1 * (0 - 0.5) =
    // 0, so the matrix is exactly the identity.
    EXPECT_EQ(kTransform.GetMatrix(), NiMat33::IDENTITY);
}

// The size is one past the highest index, so the last index cannot be held: the map handed
// over is let go and nothing else changes, whether or not an array exists yet.
TEST_F(NiTexturingPropertyTest, AShaderMapAtAnIndexTheArrayCannotHoldIsLetGo) {
    // One past this index does not fit in 32 bits: 0xFFFFFFFF + 1 wraps round to 0, so a size
    // worked out without a check would come out as an empty array.
    const std::uint32_t uiLast = 0xFFFFFFFFu;
    for (const bool bHasArray : {false, true}) {
        SCOPED_TRACE(bHasArray ? "with an array" : "without an array");
        NiPointer<NiTexturingProperty> spTexturing = new NiTexturingProperty();
        if (bHasArray) spTexturing->SetShaderMap(1, new NiTexturingProperty::ShaderMap(nullptr, 0));
        NiPointer<TestTexture> spTexture = new TestTexture();
        // Unlike a refused decal, which stays with the caller, the map given here is taken over in
        // any case, so the caller must not use or delete it afterwards.
        spTexturing->SetShaderMap(uiLast, new NiTexturingProperty::ShaderMap(spTexture, 0));
        // The map held the second reference to the texture. A count of 1 shows that the map was
        // really deleted and not leaked.
        EXPECT_EQ(spTexture->GetReferenceCount(), 1u);
        EXPECT_EQ(spTexturing->HasShaderMapArray(), bHasArray);
        EXPECT_EQ(spTexturing->GetShaderMapCount(), bHasArray ? 2u : 0u);
        // Reading at an index outside the array gives null, with or without an array.
        EXPECT_EQ(spTexturing->GetShaderMap(uiLast), nullptr);
    }
}

// Trailing empty shader entries are part of the array's size, which copies and files keep.
TEST_F(NiTexturingPropertyTest, CopiesAndSavedCopiesKeepTrailingEmptyShaderEntries) {
    struct Case {
        const char* pcName;
        std::vector<bool> kEntries;  // true: a map at that index; false: an empty entry
    };
    const Case akCases[] = {
        {"one empty entry", {false}},
        {"a map then two empty entries", {true, false, false}},
        {"an empty entry between maps, then one more", {true, false, true, false}},
    };
    for (const Case& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        NiPointer<NiTexturingProperty> spTexturing = new NiTexturingProperty();
        for (std::uint32_t i = 0; i < kCase.kEntries.size(); ++i) {
            // Setting a null map past the end still lengthens the array, so the entries {true,
            // false, false} give a size of 3 with one map.
            spTexturing->SetShaderMap(i, kCase.kEntries[i] ? new NiTexturingProperty::ShaderMap(nullptr, i) : nullptr);
        }
        const std::uint32_t uiSize = static_cast<std::uint32_t>(kCase.kEntries.size());
        ASSERT_EQ(spTexturing->GetShaderMapCount(), uiSize);

        NiCloneContext kContext;
        NiPointer<NiTexturingProperty> spClone = static_cast<NiTexturingProperty*>(spTexturing->MakeClone(kContext));
        // The size is checked apart from equality so that a failure shows how many entries were
        // kept. A copy that stopped at the last map would have 1 entry here instead of 3 in the
        // second case.
        EXPECT_EQ(spClone->GetShaderMapCount(), uiSize);
        EXPECT_TRUE(spClone->EqualsObject(spTexturing));

        const std::string kSaved = test_support::SaveToBytes(spTexturing);
        NiObjectStream kReader;
        ASSERT_TRUE(kReader.LoadFromBuffer(kSaved.data(), static_cast<std::uint32_t>(kSaved.size())));
        auto* pkLoaded = NiDynamicCast<NiTexturingProperty>(kReader.GetTopLevelObjectAt(0));
        ASSERT_NE(pkLoaded, nullptr);
        EXPECT_EQ(pkLoaded->GetShaderMapCount(), uiSize);
        EXPECT_TRUE(pkLoaded->EqualsObject(spTexturing));
    }
}

}  // namespace
