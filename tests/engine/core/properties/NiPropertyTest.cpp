/*
 * Exercises what the property base does for its derived classes: driving a chain of attached
 * controllers, and reading a flags word that a derived reader then picks up from the stream. A
 * minimal derived property serves as the probe. The load test builds a one-object file by hand,
 * registers the creator for that property and compares what arrived with what was written.
 */
#include "engine/core/properties/NiProperty.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/engine/core/object/NamedTestObjects.h"
#include "tests/support/NifBytes.h"

#include <gtest/gtest.h>

namespace {

using named_test::TestController;
using test_support::NifBytes;

// The smallest concrete property: the base's stream part and the flags word it leaves.
class BareProperty : public NiProperty {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new BareProperty(); }
    std::uint32_t GetPropertyType() const override { return REND_SPEC; }
    void ReadFromStream(NiObjectStream& kStream) override {
        NiProperty::ReadFromStream(kStream);
        // The base reader has to run first, since it sets the flags word that is copied off the
        // stream here.
        m_usLeftFlags = kStream.GetPropertyFlags();
    }
    std::uint16_t m_usLeftFlags = 0;
};
NI_IMPLEMENT_TYPE(BareProperty, NiProperty);

TEST(NiPropertyTest, RunControllersAdvancesTheWholeChainToTheTime) {
    NiPointer<BareProperty> spProperty = new BareProperty();
    NiPointer<TestController> spFirst = new TestController();
    NiPointer<TestController> spSecond = new TestController();
    spProperty->AddController(spSecond);
    spProperty->AddController(spFirst);
    spProperty->RunControllers(2.5f);
    EXPECT_EQ(spFirst->m_kTimes, std::vector<float>{2.5f});
    EXPECT_EQ(spSecond->m_kTimes, std::vector<float>{2.5f});
}

// Files before 10.0.1.2 carry a flags word after the named-object part; the base reads
// it and leaves it for the derived reader, newer files have none there.
TEST(NiPropertyTest, OldFilesLeaveTheirFlagsWordForTheDerivedReader) {
    struct Case {
        std::uint32_t uiVersion;
        bool bHasFlags;
    };
    for (const Case& kCase : {Case{0x0A000101, true}, Case{0x0A000102, false}}) {
        NiObjectStream::CreateRegistry();
        NiObjectStream::RegisterCreator("BareProperty", &BareProperty::Create);
        NifBytes kBytes;
        kBytes.Header(kCase.uiVersion, 1);
        kBytes.U16(1).Name("BareProperty").U16(0);
        kBytes.U32(0);  // groups
        kBytes.U32(0);  // group of the object
        kBytes.Name("p").U32(0).U32(0xFFFFFFFF);
        // When the word is absent, a reader that still took two bytes here would read the
        // top-level list after it out of step.
        if (kCase.bHasFlags) kBytes.U16(0x1234);
        kBytes.U32(1).U32(0);
        NiObjectStream kStream;
        const bool bLoaded = kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size());
        EXPECT_TRUE(bLoaded) << kStream.GetErrorText();
        if (bLoaded) {
            auto* pkProperty = NiDynamicCast<BareProperty>(kStream.GetTopLevelObjectAt(0));
            ASSERT_NE(pkProperty, nullptr);
            EXPECT_EQ(pkProperty->m_usLeftFlags, kCase.bHasFlags ? 0x1234 : 0);
            EXPECT_STREQ(pkProperty->GetName(), "p");
        }
        NiObjectStream::DestroyRegistry();
    }
}

}  // namespace
