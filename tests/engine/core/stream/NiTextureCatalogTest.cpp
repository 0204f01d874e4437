/*
 * Checks how loaded textures are shared by name and how one memory block is shared by several
 * arrays. Streams given the same catalog see each other's textures, and reference counts show when
 * the catalog holds or drops one. The stream group hands out slices of its block and counts their
 * holders.
 */
#include "engine/core/stream/NiTextureCatalog.h"

#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/stream/NiStreamGroup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class FakeTexture : public NiObject {
public:
    NI_DECLARE_TYPE
};
NI_IMPLEMENT_TYPE(FakeTexture, NiObject);

TEST(NiTextureCatalog, FindsByNameAndReleasesAReplacedTexture) {
    NiPointer<NiTextureCatalog> spCatalog = new NiTextureCatalog();
    EXPECT_FALSE(spCatalog->GetSearchAll());
    NiPointer<FakeTexture> spFirst = new FakeTexture();
    NiPointer<FakeTexture> spSecond = new FakeTexture();
    {
        std::string kName = "Textures/Wall.dds";
        spCatalog->Remember(kName.c_str(), spFirst);
        kName.assign("overwritten");  // the catalog keeps its own copy of the name
    }
    EXPECT_EQ(spCatalog->Find("Textures/Wall.dds", nullptr), spFirst.Get());
    // One reference belongs to spFirst and one to the catalog; replacing the entry below must give
    // the catalog's back.
    EXPECT_EQ(spFirst->GetReferenceCount(), 2u);
    spCatalog->Remember("Textures/Wall.dds", spSecond);
    EXPECT_EQ(spFirst->GetReferenceCount(), 1u);
    EXPECT_EQ(spCatalog->Find("Textures/Wall.dds", nullptr), spSecond.Get());
    EXPECT_EQ(spCatalog->Find("Textures/Floor.dds", nullptr), nullptr);
    EXPECT_EQ(spCatalog->GetCount(), 1u);
}

TEST(NiTextureCatalog, StreamsShareTheirCatalogAndAStreamWithoutOneFindsNothing) {
    NiPointer<NiTextureCatalog> spShared = new NiTextureCatalog();
    NiPointer<FakeTexture> spTexture = new FakeTexture();
    NiObjectStream kFirst;
    NiObjectStream kSecond;
    kFirst.SetTextureCatalog(spShared);
    kSecond.SetTextureCatalog(spShared);
    kFirst.RememberTexture("bed.dds", spTexture);
    EXPECT_EQ(kSecond.FindTexture("bed.dds", nullptr), spTexture.Get());

    kSecond.SetTextureCatalog(nullptr);
    // Without a catalog this call stores nothing, so the shared one still counts 1.
    kSecond.RememberTexture("chair.dds", spTexture);
    EXPECT_EQ(kSecond.FindTexture("bed.dds", nullptr), nullptr);
    EXPECT_EQ(spShared->GetCount(), 1u);
}

TEST(NiStreamGroup, CarvesArraysInOrderAndRefusesOnesThatDoNotFit) {
    auto* pkGroup = new NiStreamGroup(16);
    auto* pcFirst = static_cast<unsigned char*>(pkGroup->TakeArray(12));
    auto* pcSecond = static_cast<unsigned char*>(pkGroup->TakeArray(4));
    ASSERT_NE(pcFirst, nullptr);
    EXPECT_EQ(pcSecond, pcFirst + 12);
    // The 16 bytes are used up by 12 + 4. A refused request adds no holder, so the use count stays
    // at 2.
    EXPECT_EQ(pkGroup->TakeArray(1), nullptr);
    EXPECT_EQ(pkGroup->GetUseCount(), 2u);
    EXPECT_FALSE(pkGroup->GiveBackArray());
    EXPECT_TRUE(pkGroup->GiveBackArray()) << "the last holder learns it must free the group";
    // GiveBackArray just reports the last release; deleting the group is left to the caller.
    delete pkGroup;
}

}  // namespace
