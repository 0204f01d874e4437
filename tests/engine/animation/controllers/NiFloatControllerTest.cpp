/*
 * Checks the float-key controller base through a minimal concrete subclass, covering its key
 * access, copying and streaming. TwoKeys supplies the shared key data, which the tests attach to a
 * controller and then read back, duplicate or send through a stream round trip. The stream fixture
 * registers a creator for the subclass before a load, because the loader has to build that class
 * from its name in the file.
 */
#include "engine/animation/controllers/NiFloatController.h"
#include "engine/animation/interpolators/KeyOperationTable.h"
#include "engine/animation/interpolators/NiFloatKey.h"

#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

namespace {

using test_support::NifFile;
namespace nif = test_support::nif;

// A test-only controller on the float-key base.
class TestKeyController : public NiFloatController {
public:
    NI_DECLARE_TYPE

    static NiObject* CreateObject() { return new TestKeyController(); }
    NiObject* MakeClone(NiCloneContext& kContext) override {
        // The subclass has no fields of its own, so FillClone on the new object is all the copying
        // a clone needs.
        auto* pkClone = new TestKeyController();
        FillClone(pkClone, kContext);
        return pkClone;
    }
    void AdvanceTo(float) override {}
    bool HasValidTarget() const override { return true; }
};
NI_IMPLEMENT_TYPE(TestKeyController, NiFloatController);

NiPointer<NiFloatData> TwoKeys() {
    NiPointer<NiFloatData> spData = new NiFloatData();
    // Only the second key is written, as time 1 and value 5. The first stays as m_pfnNewArray
    // leaves it.
    auto* pkKeys = static_cast<NiFloatKey*>(NiGetKeyOperations(ContentFloat, KeyLinear).m_pfnNewArray(2));
    pkKeys[1].m_fTime = 1.0f;
    pkKeys[1].m_fValue = 5.0f;
    spData->ReplaceKeys(pkKeys, 2, KeyLinear);
    return spData;
}

TEST(NiFloatControllerTest, KeysComeFromTheDataOrAreNone) {
    NiPointer<TestKeyController> spController = new TestKeyController();
    // The out parameters start at values that mean something else, so the checks for 0 and KeyNone
    // prove that GetKeys writes them even when there is no data.
    std::uint32_t uiCount = 9;
    KeyKind eKind = KeyTcb;
    std::uint8_t ucStride = 9;
    EXPECT_EQ(spController->GetKeys(uiCount, eKind, ucStride), nullptr);
    EXPECT_EQ(uiCount, 0u);
    EXPECT_EQ(eKind, KeyNone);
    EXPECT_EQ(ucStride, 0);

    spController->SetFloatData(TwoKeys());
    EXPECT_NE(spController->GetKeys(uiCount, eKind, ucStride), nullptr);
    EXPECT_EQ(uiCount, 2u);
    EXPECT_EQ(eKind, KeyLinear);
    EXPECT_EQ(ucStride, sizeof(NiFloatKey));
}

TEST(NiFloatControllerTest, CopiesHoldTheFloatDataCopy) {
    NiPointer<TestKeyController> spController = new TestKeyController();
    spController->SetFloatData(TwoKeys());
    NiPointer<TestKeyController> spCopy = static_cast<TestKeyController*>(spController->Duplicate());
    ASSERT_NE(spCopy->GetFloatData(), nullptr);
    EXPECT_TRUE(spCopy->GetFloatData()->EqualsObject(spController->GetFloatData()));
    EXPECT_TRUE(spCopy->EqualsObject(spController));
    // Taking the data from the copy alone must make the two unequal, which shows that equality
    // covers the float data.
    spCopy->SetFloatData(nullptr);
    EXPECT_FALSE(spCopy->EqualsObject(spController));
}

class NiFloatControllerStreamTest : public test_support::EngineStreamTest {
protected:
    void SetUp() override {
        EngineStreamTest::SetUp();
        NiObjectStream::RegisterCreator("TestKeyController", &TestKeyController::CreateObject);
    }
    void TearDown() override {
        // Loaded test controllers are let go before their creator is unregistered and the base
        // fixture is torn down.
        m_kStream.ClearTopLevelObjects();
        NiObjectStream::UnregisterCreator("TestKeyController");
        EngineStreamTest::TearDown();
    }
};

TEST_F(NiFloatControllerStreamTest, RoundTripKeepsTheDataAndAWrongLinkIsALoadError) {
    NiPointer<TestKeyController> spController = new TestKeyController();
    spController->SetFloatData(TwoKeys());
    NiPointer<TestKeyController> spLoaded = test_support::RoundTrip(spController);
    ASSERT_TRUE(spLoaded);
    ASSERT_NE(spLoaded->GetFloatData(), nullptr);
    EXPECT_TRUE(spLoaded->EqualsObject(spController));

    NifFile kFile(nif::V20_0_0_4, {"TestKeyController", "NiBoolData"});
    // The final link is 1, the NiBoolData block, where the controller needs float data. The load
    // must fail instead of keeping a link of the wrong class.
    kFile.Begin(0).U32(nif::NONE).U16(0x000C).F32(1.0f).F32(0.0f).F32(0.0f).F32(1.0f).U32(nif::NONE).U32(1);
    kFile.Begin(1).U32(0);
    EXPECT_FALSE(Load(kFile.End()));
    EXPECT_TRUE(m_kStream.IsDamaged());
}

}  // namespace
