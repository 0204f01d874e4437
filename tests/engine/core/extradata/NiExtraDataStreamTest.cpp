/*
 * Tests how extra data and time controllers are read from file bytes, written back, described, set
 * and compared. Most tests build a small file by hand, load it through the fixture and look at its
 * top object, usually a TestNamed that links to the objects under test. Links are object indices
 * within the file, with NONE for no link, so the order of the class list given to File must match
 * the order in which contents are written. Damaged or odd files must either fail to load or come
 * out with the bad links cut. The last tests work on objects in memory without a stream.
 */
#include "engine/core/extradata/NiBinaryExtraData.h"
#include "engine/core/extradata/NiBooleanExtraData.h"
#include "engine/core/extradata/NiColorExtraData.h"
#include "engine/core/extradata/NiFloatExtraData.h"
#include "engine/core/extradata/NiFloatsExtraData.h"
#include "engine/core/extradata/NiIntegerExtraData.h"
#include "engine/core/extradata/NiIntegersExtraData.h"
#include "engine/core/extradata/NiStringExtraData.h"
#include "engine/core/extradata/NiStringsExtraData.h"
#include "engine/core/extradata/NiSwitchStringExtraData.h"
#include "engine/core/extradata/NiVectorExtraData.h"
#include "engine/core/extradata/NiVertWeightsExtraData.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/engine/core/object/NamedTestObjects.h"
#include "tests/support/NifBytes.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using named_test::TestController;
using named_test::TestNamed;
using test_support::NifBytes;

using namespace test_support::nif;

class NiExtraDataStreamTest : public test_support::EngineStreamTest {
protected:
    // The base set-up runs first. The creators are then registered so that a file may name
    // TestNamed and TestController as classes.
    void SetUp() override {
        EngineStreamTest::SetUp();
        named_test::RegisterCreators();
    }

    // This method hides the base template of the same name, so the call has to be qualified to
    // reach it.
    TestNamed* Top() { return EngineStreamTest::Top<TestNamed>(); }
};

using File = test_support::NifFile;

// Every kind once under a TestNamed with one controller, in the order the writer
// produces, so that the file saves back byte for byte.
NifBytes EveryKindFile(bool bWriterHeader) {
    // The position in this list is also the object's index: the owner is 0, the eleven kinds of
    // extra data are 1 to 11 and the controller is 12. The contents further down must keep to the
    // same order.
    const std::vector<std::string> kClasses = {
        "TestNamed",         "NiBinaryExtraData",  "NiBooleanExtraData",  "NiColorExtraData",
        "NiFloatExtraData",  "NiFloatsExtraData",  "NiIntegerExtraData",  "NiIntegersExtraData",
        "NiStringExtraData", "NiStringsExtraData", "NiSwitchStringExtraData", "NiVectorExtraData",
        "TestController"};
    NifBytes kBytes;
    // The full header is needed where the saved bytes are compared with these. Otherwise File
    // supplies the opening, and both forms share the contents appended after it.
    if (bWriterHeader) {
        kBytes.Text("Tessivar File Format, Version 20.0.0.4\n").U32(V20_0_0_4).U8(1).U32(0).U32(13);
        kBytes.U16(13);
        for (const std::string& kClass : kClasses) kBytes.Name(kClass);
        // Each object has a class of its own, so object i simply names class i.
        for (std::uint16_t i = 0; i < 13; ++i) kBytes.U16(i);
        kBytes.U32(0);
    } else {
        File kFile(V20_0_0_4, kClasses);
        kBytes = kFile.Bytes();
    }
    // The owner links to its eleven extra data, 1 to 11, and then to its controller, 12.
    kBytes.Name("Root").U32(11);
    for (std::uint32_t i = 1; i <= 11; ++i) kBytes.U32(i);
    kBytes.U32(12);
    kBytes.Name("bin").U32(3).U8(1).U8(2).U8(3);
    kBytes.Name("bool").U8(1);
    kBytes.Name("color").F32(0.25f).F32(0.5f).F32(0.75f).F32(1.0f);
    kBytes.Name("float").F32(1.5f);
    kBytes.Name("floats").U32(2).F32(1.0f).F32(-2.0f);
    kBytes.Name("int").I32(-7);
    kBytes.Name("ints").U32(3).I32(1).I32(2).I32(3);
    kBytes.Name("str").Name("hello");
    // The second text has length zero and no characters, which is how a null entry is stored.
    kBytes.Name("strs").U32(2).Name("a").U32(0);
    // The number after the two texts is the chosen index, here 1 for "off".
    kBytes.Name("switch").U32(2).Name("on").Name("off").I32(1);
    kBytes.Name("vec").F32(1.0f).F32(2.0f).F32(3.0f).F32(4.0f);
    // The controller starts with its link to the next one, here none. Its fourth float comes back
    // as the high key time, 2, and the closing 0 is the link to its target, the owner.
    kBytes.U32(NONE).U16(0x000C).F32(1.0f).F32(0.0f).F32(0.0f).F32(2.0f).U32(0);
    // The file ends with its list of top-level objects: one entry, object 0.
    kBytes.U32(1).U32(0);
    return kBytes;
}

TEST_F(NiExtraDataStreamTest, ReadsEveryKindFromHandWrittenBytesAndWritesThemBackUnchanged) {
    const NifBytes kBytes = EveryKindFile(true);
    ASSERT_TRUE(Load(kBytes)) << m_kStream.GetErrorText();
    TestNamed* pkRoot = Top();
    ASSERT_NE(pkRoot, nullptr);
    EXPECT_STREQ(pkRoot->GetName(), "Root");
    ASSERT_EQ(pkRoot->GetExtraDataCount(), 11u);

    auto* pkBinary = NiDynamicCast<NiBinaryExtraData>(pkRoot->FindExtraData("bin"));
    ASSERT_NE(pkBinary, nullptr);
    ASSERT_EQ(pkBinary->GetSize(), 3u);
    EXPECT_EQ(pkBinary->GetData()[2], 3);
    EXPECT_TRUE(NiDynamicCast<NiBooleanExtraData>(pkRoot->FindExtraData("bool"))->GetValue());
    EXPECT_EQ(NiDynamicCast<NiColorExtraData>(pkRoot->FindExtraData("color"))->GetColor(),
              NiRgba(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(NiDynamicCast<NiFloatExtraData>(pkRoot->FindExtraData("float"))->GetValue(), 1.5f);
    auto* pkFloats = NiDynamicCast<NiFloatsExtraData>(pkRoot->FindExtraData("floats"));
    ASSERT_EQ(pkFloats->GetCount(), 2u);
    EXPECT_EQ(pkFloats->GetValue(1), -2.0f);
    // With two values, index 2 is one past the end. Reading there gives zero, and writing is
    // refused instead of making the array longer.
    EXPECT_EQ(pkFloats->GetValue(2), 0.0f);
    EXPECT_FALSE(pkFloats->SetValue(2, 9.0f));
    EXPECT_EQ(NiDynamicCast<NiIntegerExtraData>(pkRoot->FindExtraData("int"))->GetValue(), -7);
    EXPECT_EQ(NiDynamicCast<NiIntegersExtraData>(pkRoot->FindExtraData("ints"))->GetValue(2), 3);
    EXPECT_STREQ(NiDynamicCast<NiStringExtraData>(pkRoot->FindExtraData("str"))->GetValue(), "hello");
    auto* pkStrings = NiDynamicCast<NiStringsExtraData>(pkRoot->FindExtraData("strs"));
    ASSERT_EQ(pkStrings->GetCount(), 2u);
    EXPECT_STREQ(pkStrings->GetValue(0), "a");
    // The zero length comes back as null and not as an empty text, so the writer can store it as
    // zero length again.
    EXPECT_EQ(pkStrings->GetValue(1), nullptr);
    auto* pkSwitch = NiDynamicCast<NiSwitchStringExtraData>(pkRoot->FindExtraData("switch"));
    EXPECT_EQ(pkSwitch->GetIndex(), 1);
    EXPECT_STREQ(pkSwitch->GetValue(1), "off");
    const float* pfVector = NiDynamicCast<NiVectorExtraData>(pkRoot->FindExtraData("vec"))->GetValue();
    EXPECT_EQ(pfVector[3], 4.0f);
    auto* pkController = NiDynamicCast<TestController>(pkRoot->GetControllers());
    ASSERT_NE(pkController, nullptr);
    EXPECT_EQ(pkController->GetTarget(), pkRoot);
    EXPECT_EQ(pkController->GetHiKeyTime(), 2.0f);

    // Comparing whole files also catches what the getters above do not look at, such as field
    // order, link numbers and header counts.
    EXPECT_EQ(test_support::SaveToBytes(pkRoot), kBytes.Bytes());
}

TEST_F(NiExtraDataStreamTest, ALoadedCopyEqualsTheSavedGraph) {
    ASSERT_TRUE(Load(EveryKindFile(false)));
    NiPointer<NiObject> spOriginal = Top();
    // The saved bytes are loaded into a second graph, which is compared by value because the two
    // share no addresses.
    NiPointer<NiObject> spCopy = test_support::RoundTrip(spOriginal.Get());
    ASSERT_NE(spCopy, nullptr);
    EXPECT_TRUE(spCopy->EqualsObject(spOriginal));
}

// A stored name whose text ends before its first character names nothing, as an empty
// name set in code does: the loaded object equals its copies and its saved self.
TEST_F(NiExtraDataStreamTest, ANameStoredWithoutCharactersLoadsAsNoName) {
    // The lengths are given explicitly because a view made from a plain literal would end at the
    // first zero byte, and the last two cases would collapse into the first.
    const std::string_view kStoredNames[] = {{"", 0}, {"\0", 1}, {"\0ab", 3}};
    for (const std::string_view kStored : kStoredNames) {
        SCOPED_TRACE(kStored.size());
        File kFile(V20_0_0_4, {"NiStringExtraData"});
        // The length is written by hand so that it can count bytes after the zero. For the last
        // case it is 3, followed by a zero, "a" and "b". The reader must step over all three, or
        // the value "v" would be read from the wrong place.
        kFile.Begin(0).U32(static_cast<std::uint32_t>(kStored.size())).Text(kStored).Name("v");
        auto* pkData = LoadTop<NiStringExtraData>(kFile.End());
        ASSERT_NE(pkData, nullptr) << m_kStream.GetErrorText();
        EXPECT_EQ(pkData->GetName(), nullptr);
        const NiPointer<NiObject> spCopy = pkData->Duplicate();
        EXPECT_TRUE(spCopy->EqualsObject(pkData));
        // A name kept as empty text would be stored as no name and come back as null, and the two
        // objects would then differ.
        const NiPointer<NiStringExtraData> spReloaded = test_support::RoundTrip(pkData);
        ASSERT_NE(spReloaded, nullptr);
        EXPECT_TRUE(spReloaded->EqualsObject(pkData));
    }
}

// The same for a stored string value: the writer stores an empty text as no text.
TEST_F(NiExtraDataStreamTest, AStringValueStoredWithoutCharactersLoadsAsNoValue) {
    const std::string_view kStoredValues[] = {{"\0", 1}, {"\0ab", 3}};
    for (const std::string_view kStored : kStoredValues) {
        SCOPED_TRACE(kStored.size());
        File kFile(V20_0_0_4, {"NiStringExtraData"});
        // Here the name is ordinary and the value carries the hand-written length, the reverse of
        // the test before.
        kFile.Begin(0).Name("v").U32(static_cast<std::uint32_t>(kStored.size())).Text(kStored);
        auto* pkData = LoadTop<NiStringExtraData>(kFile.End());
        ASSERT_NE(pkData, nullptr) << m_kStream.GetErrorText();
        EXPECT_EQ(pkData->GetValue(), nullptr);
        const NiPointer<NiStringExtraData> spReloaded = test_support::RoundTrip(pkData);
        ASSERT_NE(spReloaded, nullptr);
        EXPECT_TRUE(spReloaded->EqualsObject(pkData));
    }
}

// And for each entry of a stored list of texts.
TEST_F(NiExtraDataStreamTest, AListedTextStoredWithoutCharactersLoadsAsNoText) {
    const std::string_view kStoredValues[] = {{"\0", 1}, {"\0ab", 3}};
    for (const char* pcClass : {"NiStringsExtraData", "NiSwitchStringExtraData"}) {
        for (const std::string_view kStored : kStoredValues) {
            SCOPED_TRACE(std::string(pcClass) + " / " + std::to_string(kStored.size()));
            File kFile(V20_0_0_4, {pcClass});
            // The text under test is the second of two, after an ordinary "x". The reference keeps
            // writing into the file's own buffer; a copy would leave the object in the file
            // unfinished.
            NifBytes& kObject = kFile.Begin(0).Name("v").U32(2).Name("x");
            kObject.U32(static_cast<std::uint32_t>(kStored.size())).Text(kStored);
            // Switch strings store the chosen index after the texts, so this number is read
            // correctly only if the zero bytes before it were stepped over in full.
            if (std::string_view(pcClass) == "NiSwitchStringExtraData") kObject.I32(1);
            auto* pkData = LoadTop<NiExtraData>(kFile.End());
            ASSERT_NE(pkData, nullptr) << m_kStream.GetErrorText();
            // Both casts are tried, and whichever is not null supplies the text at index 1.
            auto* pkStrings = NiDynamicCast<NiStringsExtraData>(pkData);
            auto* pkSwitch = NiDynamicCast<NiSwitchStringExtraData>(pkData);
            EXPECT_EQ(pkStrings ? pkStrings->GetValue(1) : pkSwitch->GetValue(1), nullptr);
            const NiPointer<NiExtraData> spReloaded = test_support::RoundTrip(pkData);
            ASSERT_NE(spReloaded, nullptr);
            EXPECT_TRUE(spReloaded->EqualsObject(pkData));
        }
    }
}

TEST_F(NiExtraDataStreamTest, EveryCutShortCopyOfAFileFailsCleanly) {
    const NifBytes kBytes = EveryKindFile(false);
    // Runs through each shorter length, from no bytes at all to one byte missing. The full size is
    // left out because that file is valid. A new stream for each length keeps one failure from
    // affecting the next.
    for (std::uint32_t uiSize = 0; uiSize < kBytes.Size(); ++uiSize) {
        NiObjectStream kStream;
        EXPECT_FALSE(kStream.LoadFromBuffer(kBytes.Data(), uiSize)) << uiSize;
    }
}

TEST_F(NiExtraDataStreamTest, ColoursBefore5_0_0_14HaveAlphaOneAndVectorsWZero) {
    // The two versions lie on either side of the change, so an off-by-one in the reader's version
    // test makes one of them fail.
    for (std::uint32_t uiVersion : {V5_0_0_13, V5_0_0_14}) {
        SCOPED_TRACE(testing::Message() << std::hex << uiVersion);
        const bool bFour = uiVersion >= V5_0_0_14;
        File kFile(uiVersion, {"TestNamed", "NiColorExtraData", "NiVectorExtraData"});
        kFile.Begin(0).Name("o").U32(2).U32(1).U32(2).U32(NONE);
        kFile.Begin(1).Name("c").F32(0.1f).F32(0.2f).F32(0.3f);
        // The fourth number exists in the newer layout alone. In the older one it would be taken
        // for the start of the next object.
        if (bFour) kFile.Bytes().F32(0.5f);
        kFile.Begin(2).Name("v").F32(1.0f).F32(2.0f).F32(3.0f);
        if (bFour) kFile.Bytes().F32(7.0f);
        ASSERT_TRUE(Load(kFile.End())) << m_kStream.GetErrorText();
        const NiRgba kColor = NiDynamicCast<NiColorExtraData>(Top()->FindExtraData("c"))->GetColor();
        // The stored alpha is 0.5 and the default is 1, so a default used in place of a stored
        // value cannot pass unnoticed.
        EXPECT_EQ(kColor, NiRgba(0.1f, 0.2f, 0.3f, bFour ? 0.5f : 1.0f));
        const float* pfVector = NiDynamicCast<NiVectorExtraData>(Top()->FindExtraData("v"))->GetValue();
        EXPECT_EQ(pfVector[2], 3.0f);
        EXPECT_EQ(pfVector[3], bFour ? 7.0f : 0.0f);
    }
}

TEST_F(NiExtraDataStreamTest, OldChainsLoadWithGeneratedNamesAndRawBytesBecomeBinaryExtraData) {
    for (std::uint32_t uiVersion : {V4_2_1_0, V5_0_0_5, V5_0_0_10}) {
        SCOPED_TRACE(testing::Message() << std::hex << uiVersion);
        File kFile(uiVersion, {"TestNamed", "NiExtraData", "NiVertWeightsExtraData", "NiStringExtraData"});
        // In these versions the owner stores one link to the first extra data, and each extra data
        // begins with the link to the next: 1 leads to 2, 2 to 3, and 3 ends the chain.
        kFile.Begin(0).Name("Old").U32(1).U32(NONE);
        // After the link comes the byte count, 8. The words are stored low byte first, so
        // 0x04030201 gives the bytes 1, 2, 3, 4 and the data runs from 1 to 8.
        kFile.Begin(1).U32(2).U32(8).U32(0x04030201).U32(0x08070605);
        // The size 12 covers the three words after it: the count 2 and two filler words.
        kFile.Begin(2).U32(3).U32(12).U32(2).U32(0xAAAAAAAA).U32(0xBBBBBBBB);
        // The size 9 is made up of the four-byte length and the five letters of "hello".
        kFile.Begin(3).U32(NONE).U32(9).Name("hello");
        ASSERT_TRUE(Load(kFile.End())) << m_kStream.GetErrorText();
        TestNamed* pkOld = Top();
        ASSERT_NE(pkOld, nullptr);
        // The generated name joins the kind with a place in the chain. The raw bytes come first
        // and get 000, the weights use up 001, and the string gets 002.
        auto* pkBinary = NiDynamicCast<NiBinaryExtraData>(pkOld->FindExtraData("NiBinaryED000"));
        ASSERT_NE(pkBinary, nullptr);
        ASSERT_EQ(pkBinary->GetSize(), 8u);
        EXPECT_EQ(pkBinary->GetData()[0], 1);
        EXPECT_EQ(pkBinary->GetData()[7], 8);
        // The weights took the second name before they were dropped.
        auto* pkString = NiDynamicCast<NiStringExtraData>(pkOld->FindExtraData("NiStringED002"));
        ASSERT_NE(pkString, nullptr);
        EXPECT_STREQ(pkString->GetValue(), "hello");
        EXPECT_EQ(pkOld->GetExtraDataCount(), 2u);
    }
}

TEST_F(NiExtraDataStreamTest, VertexWeightsAreSkippedAndDroppedInEveryVersion) {
    struct Case {
        std::uint32_t uiVersion;
        bool bContents;
    };
    // The cases surround the change at V5_0_0_16: up to V5_0_0_15 the weights have contents in the
    // file, and from then on the object takes up no bytes.
    for (const Case& kCase : {Case{V5_0_0_11, true}, Case{V5_0_0_15, true}, Case{V5_0_0_16, false},
                              Case{V20_0_0_4, false}}) {
        SCOPED_TRACE(testing::Message() << std::hex << kCase.uiVersion);
        File kFile(kCase.uiVersion, {"TestNamed", "NiVertWeightsExtraData", "NiFloatExtraData"});
        kFile.Begin(0).Name("o").U32(2).U32(1).U32(2).U32(NONE);
        // Without contents, object 2 follows object 0 directly, even though the class list still
        // has an object 1.
        if (kCase.bContents) {
            kFile.Begin(1).Name("w").U32(3).U32(1).U32(2).U32(3);
        }
        kFile.Begin(2).Name("f").F32(4.0f);
        ASSERT_TRUE(Load(kFile.End())) << m_kStream.GetErrorText();
        ASSERT_EQ(Top()->GetExtraDataCount(), 1u);
        // Finding "f" shows that the reader stopped at the right byte, since its contents come
        // straight after those of the weights.
        EXPECT_NE(Top()->FindExtraData("f"), nullptr);
    }
}

TEST_F(NiExtraDataStreamTest, CountsAndLengthsTheFileCannotHoldFailTheLoad) {
    struct Case {
        const char* pcLabel;
        std::uint32_t uiVersion;
        const char* pcClass;
        std::vector<std::uint32_t> kWords;  // the extra data's contents after its group index
    };
    // In the newer versions the first word is the name's length, mostly 0, and in the old ones it
    // is the link to the next extra data. The large counts also test the size arithmetic:
    // 0x40000000 floats of four bytes make 2^32 bytes, which wraps to 0 in 32 bits and would then
    // seem to fit.
    const Case kCases[] = {
        {"binary size", V20_0_0_4, "NiBinaryExtraData", {0, 0xFFFFFFFF}},
        {"floats count", V20_0_0_4, "NiFloatsExtraData", {0, 0x40000000, 0}},
        {"integers count", V20_0_0_4, "NiIntegersExtraData", {0, 0xFFFFFFFF}},
        {"strings count", V20_0_0_4, "NiStringsExtraData", {0, 0x7FFFFFFF, 0}},
        {"switch count", V20_0_0_4, "NiSwitchStringExtraData", {0, 0x10000000, 0}},
        {"string length", V20_0_0_4, "NiStringExtraData", {0, 0x7FFFFFF0}},
        {"name length", V20_0_0_4, "NiFloatExtraData", {0x7FFFFFFF, 0}},
        {"old raw byte count", V5_0_0_5, "NiExtraData", {NONE, 0xFFFFFFFF}},
        {"old weight count", V5_0_0_5, "NiVertWeightsExtraData", {NONE, 8, 0xFFFFFFFF, 0}},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcLabel);
        File kFile(kCase.uiVersion, {"TestNamed", kCase.pcClass});
        kFile.Begin(0).Name("o");
        // From V5_0_0_11 on, the owner stores a count before its links. Older files have just the
        // link to the first extra data, so the 1 written next serves both layouts.
        if (kCase.uiVersion >= V5_0_0_11) kFile.Bytes().U32(1);
        kFile.Bytes().U32(1).U32(NONE);
        kFile.Begin(1);
        for (std::uint32_t uiWord : kCase.kWords) kFile.Bytes().U32(uiWord);
        NiObjectStream kStream;
        const NifBytes& kBytes = kFile.End();
        EXPECT_FALSE(kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size()));
        // The code is checked too, because a load that failed for another reason, such as an
        // unknown class, would also return false.
        EXPECT_EQ(kStream.GetErrorCode(), NI_STREAM_DAMAGED);
    }

    File kFile(V20_0_0_4, {"TestNamed"});
    // Here the bad count is the owner's own number of links, not something inside an extra data
    // object.
    kFile.Begin(0).Name("o").U32(0xFFFFFFFF).U32(NONE);
    EXPECT_FALSE(Load(kFile.End()));
    EXPECT_EQ(m_kStream.GetErrorCode(), NI_STREAM_DAMAGED);
}

TEST_F(NiExtraDataStreamTest, LinksToObjectsOfTheWrongKindAreLeftOut) {
    File kFile(V20_0_0_4, {"TestNamed", "NiStringExtraData"});
    // The extra-data list names the owner itself; the controller link names extra data.
    kFile.Begin(0).Name("o").U32(2).U32(0).U32(1).U32(1);
    kFile.Begin(1).Name("s").Name("x");
    // A link of the wrong kind is not treated as damage: the load succeeds without it. Of the
    // links 0 and 1, only 1 leads to extra data, so one entry remains.
    ASSERT_TRUE(Load(kFile.End())) << m_kStream.GetErrorText();
    EXPECT_EQ(Top()->GetExtraDataCount(), 1u);
    EXPECT_EQ(Top()->GetControllers(), nullptr);
}

TEST_F(NiExtraDataStreamTest, ControllerChainsThatCloseIntoARingAreCut) {
    File kFile(V20_0_0_4, {"TestNamed", "TestController", "TestController"});
    kFile.Begin(0).Name("o").U32(0).U32(1);
    // Controller 1 links to 2, and 2 links back to 1. Loading must drop the link that closes the
    // ring, or a walk such as CountChain would not end. Both controllers stay in the chain.
    kFile.Begin(1).U32(2).U16(0x000C).F32(1.0f).F32(0.0f).F32(0.0f).F32(1.0f).U32(0);
    kFile.Begin(2).U32(1).U16(0x000C).F32(1.0f).F32(0.0f).F32(0.0f).F32(1.0f).U32(0);
    ASSERT_TRUE(Load(kFile.End())) << m_kStream.GetErrorText();
    NiTimeController* pkFirst = Top()->GetControllers();
    ASSERT_NE(pkFirst, nullptr);
    EXPECT_EQ(pkFirst->CountChain(), 2u);
}

TEST_F(NiExtraDataStreamTest, ControllerChainsLongerThanAnyModelNeedsAreCut) {
    // This has to stay above MAX_LOADED_CHAIN, or there would be nothing to cut and the test would
    // pass without checking the limit.
    constexpr std::uint32_t uiCount = 3000;
    // Both directions are tried so that the limit does not depend on whether the next controller
    // comes later or earlier in the file.
    for (bool bReversed : {false, true}) {
        SCOPED_TRACE(bReversed);
        // There is one object more than there are controllers: slot 0 is turned into the owner,
        // which leaves the controllers at 1 to 3000.
        std::vector<std::string> kClasses(uiCount + 1, "TestController");
        kClasses[0] = "TestNamed";
        File kFile(V20_0_0_4, kClasses);
        // Forward: object i links i + 1. Reversed: the chain runs from the last object back.
        kFile.Begin(0).Name("o").U32(0).U32(bReversed ? uiCount : 1);
        for (std::uint32_t i = 1; i <= uiCount; ++i) {
            // Forward, 1 links to 2 and 3000 ends the chain. Reversed, 3000 links to 2999 and 1
            // ends it.
            const std::uint32_t uiNext = bReversed ? (i == 1 ? NONE : i - 1) : (i == uiCount ? NONE : i + 1);
            kFile.Begin(i).U32(uiNext).U16(0x000C).F32(1.0f).F32(0.0f).F32(0.0f).F32(1.0f).U32(0);
        }
        ASSERT_TRUE(Load(kFile.End())) << m_kStream.GetErrorText();
        ASSERT_NE(Top()->GetControllers(), nullptr);
        EXPECT_LE(Top()->GetControllers()->CountChain(), NiTimeController::MAX_LOADED_CHAIN);
    }
}

TEST(NiTimeControllerTest, ALongChainIsDestroyedWithoutNesting) {
    // The count is taken before the first controller is made and compared after the scope closes,
    // so it covers the whole chain whatever else is alive.
    const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
    {
        NiPointer<TestController> spFirst = new TestController();
        TestController* pkLast = spFirst;
        // If each controller destroyed its successor from within its own destructor, a chain of
        // this length would need some 200000 nested calls and could exhaust the stack.
        for (int i = 0; i < 200000; ++i) {
            auto* pkNext = new TestController();
            // Only the first controller has a pointer that lasts here. The others are held through
            // the one before them, so releasing the first must free the whole chain.
            pkLast->SetNextController(pkNext);
            pkLast = pkNext;
        }
    }
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
}

TEST_F(NiExtraDataStreamTest, OldExtraDataChainsThatCloseIntoARingStillEnd) {
    File kFile(V5_0_0_5, {"TestNamed", "NiFloatExtraData", "NiFloatExtraData"});
    kFile.Begin(0).Name("o").U32(1).U32(NONE);
    // The two extra data link to each other. In each, the link is followed by the size 4, for a
    // single float.
    kFile.Begin(1).U32(2).U32(4).F32(1.0f);
    kFile.Begin(2).U32(1).U32(4).F32(2.0f);
    ASSERT_TRUE(Load(kFile.End())) << m_kStream.GetErrorText();
    EXPECT_EQ(Top()->GetExtraDataCount(), 2u);
    // The count of 2 and the name ending in 001 show that both objects were taken once before the
    // walk stopped.
    EXPECT_NE(Top()->FindExtraData("NiFloatED001"), nullptr);
}

TEST_F(NiExtraDataStreamTest, OldControllerFlagsMoveUpAndLeaveTheFullWordForSubclasses) {
    struct Case {
        std::uint32_t uiVersion;
        std::uint16_t usFileFlags;
        std::uint16_t usKept;
        std::uint16_t usLeft;
    };
    // Before 10.0.1.1 bits 4 and up sit one lower; before 10.0.1.2 only five bits stay.
    const Case kCases[] = {
        {0x0A000100, 0x00F9, 0x0009, 0x01E9},
        {0x0A000102, 0x003C, 0x001C, 0x0000},
    };
    // In the first case 0x00F9 keeps its low four bits, 0x9, and its upper part 0xF0 moves up one
    // bit to 0x1E0, giving 0x01E9. The controller keeps the low five bits of that, 0x0009, and the
    // stream holds the full word. In the second case nothing moves: 0x003C loses bit 5 and becomes
    // 0x001C, and the stream holds 0.
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << kCase.uiVersion);
        // The leftover flags are read from the stream after loading, so each case gets a stream of
        // its own.
        NiObjectStream kStream;
        File kFile(kCase.uiVersion, {"TestNamed", "TestController"});
        kFile.Begin(0).Name("o").U32(0).U32(1);
        kFile.Begin(1).U32(NONE).U16(kCase.usFileFlags).F32(1.0f).F32(0.0f).F32(0.0f).F32(1.0f).U32(0);
        const NifBytes& kBytes = kFile.End();
        ASSERT_TRUE(kStream.LoadFromBuffer(kBytes.Data(), kBytes.Size())) << kStream.GetErrorText();
        auto* pkObject = NiDynamicCast<TestNamed>(kStream.GetTopLevelObjectAt(0));
        ASSERT_NE(pkObject->GetControllers(), nullptr);
        EXPECT_EQ(pkObject->GetControllers()->GetFlags(), kCase.usKept);
        EXPECT_EQ(kStream.GetControllerFlags(), kCase.usLeft);
    }
}

TEST_F(NiExtraDataStreamTest, ControllersThatAreNotSavedAreSkippedInTheChain) {
    NiPointer<TestNamed> spRoot = new TestNamed();
    auto* pkKept = new TestController();
    auto* pkSkipped = new TestController();
    // The chain in memory has two controllers, but this one asks not to be saved. The writer must
    // link past it, so that the loaded chain has one entry and no link to an object the file does
    // not contain.
    pkSkipped->m_bSave = false;
    pkKept->AttachTo(spRoot);
    pkSkipped->AttachTo(spRoot);
    const bool bLoaded = Load(test_support::SaveToBytes(spRoot));
    ASSERT_TRUE(bLoaded);
    ASSERT_NE(Top()->GetControllers(), nullptr);
    EXPECT_EQ(Top()->GetControllers()->CountChain(), 1u);
}

std::vector<std::string> Lines(const NiObject& kObject) {
    NiDescription kLines;
    kObject.DescribeFields(kLines);
    std::vector<std::string> kTexts;
    // The first three lines are passed over, so the result starts at the heading of NiExtraData.
    // The texts are copied into strings because the description is freed before they are returned.
    for (std::uint32_t i = 3; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    NiFreeDescription(kLines);
    return kTexts;
}

TEST(NiExtraDataDescribeTest, DescribesEachKindWithItsOwnLines) {
    NiVectorExtraData kVector(1.0f, 2.5f, -3.0f, 0.125f);
    kVector.SetName("v");
    // The base class writes its heading and fields before the derived class adds its own. Vector
    // parts are printed with three decimals.
    EXPECT_EQ(Lines(kVector), (std::vector<std::string>{"--- NiExtraData ---", "m_pcName = v",
                                                        "--- NiVectorExtraData ---",
                                                        "Vector = (1.000,2.500,-3.000,0.125)"}));
    // A default colour is black with alpha one.
    NiColorExtraData kColor;
    EXPECT_EQ(Lines(kColor).back(), "Color = (0.000,0.000,0.000,1.000)");
    NiFloatsExtraData kFloats;
    const float afValues[] = {0.5f, 2.0f};
    kFloats.SetValues(afValues, 2);
    // Single values are printed without padding, so 2 stays "2", unlike the fixed decimals of a
    // vector.
    EXPECT_EQ(Lines(kFloats), (std::vector<std::string>{"--- NiExtraData ---", "m_pcName = NULL",
                                                        "--- NiFloatsExtraData ---", "m_uiSize = 2",
                                                        "m_pfValue[0] = 0.5", "m_pfValue[1] = 2"}));
    NiSwitchStringExtraData kSwitch;
    const char* apcTexts[] = {"a", nullptr};
    kSwitch.SetValues(apcTexts, 2);
    // Setting the texts does not choose one of them, so the index stays at -1. A null entry is
    // printed as NULL.
    EXPECT_EQ(Lines(kSwitch), (std::vector<std::string>{"--- NiExtraData ---", "m_pcName = NULL",
                                                        "--- NiSwitchStringExtraData ---", "m_uiSize = 2",
                                                        "m_ppcValue[0] = a", "m_ppcValue[1] = NULL", "m_iIndex = -1"}));
    NiBooleanExtraData kBool(true);
    EXPECT_EQ(Lines(kBool).back(), "m_bValue = true");
    NiVertWeightsExtraData kWeights;
    // The weights add a heading but no fields of their own.
    EXPECT_EQ(Lines(kWeights).back(), "--- NiVertWeightsExtraData ---");
}

// Serves both list classes, which offer the same GetCount and GetValue. The entries must not be
// null, since a std::string is built from each.
template <class Strings>
std::vector<std::string> Texts(const Strings& kStrings) {
    std::vector<std::string> kTexts;
    for (std::uint32_t i = 0; i < kStrings.GetCount(); ++i) kTexts.emplace_back(kStrings.GetValue(i));
    return kTexts;
}

// The texts are read before the old ones are freed.
template <class Strings>
std::vector<std::string> KeepLastAndFirst() {
    Strings kStrings;
    const char* apcTexts[] = {"a", "b", "c"};
    kStrings.SetValues(apcTexts, 3);
    // These pointers lead into the object's own storage. Swapping the order and shortening the
    // list also rules out copying in place: once "c" is written over the first entry, the "a"
    // needed for the second would be gone.
    const char* apcOwn[] = {kStrings.GetValue(2), kStrings.GetValue(0)};
    kStrings.SetValues(apcOwn, 2);
    return Texts(kStrings);
}

TEST(NiExtraDataSetterTest, SettersTakeTextsTheObjectAlreadyHolds) {
    struct Case {
        const char* pcLabel;
        std::function<std::vector<std::string>()> fnSetFromOwnTexts;
        std::vector<std::string> kExpected;
    };
    const Case kCases[] = {
        {"name",
         [] {
             // The setter is handed the very buffer it is about to replace, so it must copy the
             // text before it frees the old one. The result is returned as a std::string because
             // kData ends with the lambda.
             NiStringExtraData kData("v");
             kData.SetName("own");
             kData.SetName(kData.GetName());
             return std::vector<std::string>{kData.GetName()};
         },
         {"own"}},
        {"strings", KeepLastAndFirst<NiStringsExtraData>, {"c", "a"}},
        {"switch strings", KeepLastAndFirst<NiSwitchStringExtraData>, {"c", "a"}},
    };
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.pcLabel);
        EXPECT_EQ(kCase.fnSetFromOwnTexts(), kCase.kExpected);
    }
}

TEST(NiExtraDataCompareTest, ComparesClassNameAndContents) {
    NiStringExtraData kA("x");
    NiStringExtraData kB("x");
    EXPECT_TRUE(kA.EqualsObject(&kB));
    // One property is changed at a time. With equal values, the name alone makes the objects
    // differ, and giving both the same name makes them equal again. After that a null value
    // against "x" is the sole difference.
    kB.SetName("n");
    EXPECT_FALSE(kA.EqualsObject(&kB));
    kA.SetName("n");
    EXPECT_TRUE(kA.EqualsObject(&kB));
    kB.SetValue(nullptr);
    EXPECT_FALSE(kA.EqualsObject(&kB));
    // Both objects are unnamed and hold zero, so the class is what tells them apart. Comparing
    // with null gives false.
    NiIntegerExtraData kInteger(0);
    NiFloatExtraData kFloat(0.0f);
    EXPECT_FALSE(kInteger.EqualsObject(&kFloat));
    EXPECT_FALSE(kInteger.EqualsObject(nullptr));
}

}  // namespace
