/*
 * Checks BrSchemaNode, which ties attribute names to the members of an object. Binding a name
 * stores the default in the member at once; applying an attribute later converts its value and
 * writes it through the same binding, while a name without a binding goes to the object's
 * SetAttribute. The schema also picks who creates a child element and whether text goes to a hook
 * or to SetText. Most tests bind, apply and then look at the members; where calls on the object
 * matter, a Recorder writes them to a Log that is compared as a whole. Bound members must outlive
 * the calls that apply values to them.
 */
#include "core/documents/BrSchemaNode.h"
#include "core/documents/BrSerialisable.h"
#include "core/memory/BrHeapAllocator.h"
#include "core/text/BrString.h"
#include "core/text/BrWString.h"
#include "tests/core/documents/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using document_test::DocumentTest;
using document_test::Log;
using document_test::Recorder;

class SchemaNodeTest : public DocumentTest {
protected:
    // Makes a value holding narrow text, the form whose conversion most tests exercise.
    BrVariant Text(const char* pcText) { return BrVariant(1, 2, pcText); }
};

// One member of every bound type.
struct Members : BrSerialisable {
    // Each member that has a default starts with a different value, so a binding that fails to
    // store its default is noticed.
    float fFloat = -1;
    double dDouble = -1;
    std::uint8_t ucUInt8 = 1;
    std::uint16_t usUInt16 = 1;
    std::int32_t iInt = 1;
    std::int64_t llInt64 = 1;
    std::int8_t cInt8 = 1;
    std::int16_t sShort = 1;
    std::uint32_t uiUInt = 1;
    std::uint64_t ullUInt64 = 1;
    bool bBool = true;
    BrString kString;
    BrWString kWString;
    // Has to start as null: binding gives the old copy back to the allocator, so a stray pointer
    // here would be freed.
    char* pcAllocated = nullptr;
    char16_t* pcAllocatedW = nullptr;
    char acText64[64] = "junk";
    char acText128[128] = "junk";
    char acText256[256] = "junk";
    char acSmall[8] = "junk";
    char16_t acWText[256] = u"junk";
    std::string kCalled;

    // Binds one name for each member, twenty with a default and one callback, which makes the 21
    // bindings the first test counts.
    void Bind(BrSchemaNode& kSchema) {
        kSchema.BindFloat("float", fFloat, 0.5f);
        kSchema.BindDouble("double", dDouble, 2.5);
        kSchema.BindUInt8("uint8", ucUInt8, 7);
        kSchema.BindUInt16("uint16", usUInt16, 8);
        kSchema.BindInt("int", iInt, -9);
        kSchema.BindInt64("int64", llInt64, -10);
        kSchema.BindInt8("int8", cInt8, -11);
        kSchema.BindShort("short", sShort, -12);
        kSchema.BindUInt("uint", uiUInt, 13);
        kSchema.BindUInt64("uint64", ullUInt64, 14);
        kSchema.BindBool("bool", bBool, false);
        kSchema.BindString("string", kString, "Unknown");
        kSchema.BindWString("wstring", kWString, u"Ward");
        kSchema.BindAllocatedText("allocated", pcAllocated, "first", 1, 2);
        kSchema.BindAllocatedWText("allocatedw", pcAllocatedW, u"firstw", 1, 2);
        kSchema.BindText64("text64", acText64, "t64");
        kSchema.BindText128("text128", acText128, "t128");
        kSchema.BindText256("text256", acText256, "t256");
        // The only text binding here that is told its size; for the others the kind itself fixes
        // the size, so the array must match it.
        kSchema.BindTextBuffer("small", acSmall, sizeof(acSmall), "s");
        kSchema.BindWText256("wtext", acWText, u"w256");
        // A callback has no default, so kCalled stays empty until the attribute is applied. The
        // cast relies on ApplyAttribute being given the Members object itself.
        kSchema.BindCallback("type", [](BrSerialisable* pkObject, const char* pcName, BrVariant& kValue) {
            static_cast<Members*>(pkObject)->kCalled = std::string(pcName) + "=" + document_test::TextOf(kValue);
        });
    }
    // The copies belong to the members, not to the schema, so each test that binds them has to
    // free them, through the same allocator numbers that Bind passed.
    void Release() {
        BrGetAllocator(1, 2)->FreeCopy(pcAllocated);
        BrGetAllocator(1, 2)->FreeCopy(pcAllocatedW);
        pcAllocated = nullptr;
        pcAllocatedW = nullptr;
    }
};

TEST_F(SchemaNodeTest, BindingStoresEveryDefaultAtOnce) {
    Members kMembers;
    {
        // The schema is gone before the members are checked, which shows that the defaults,
        // allocated copies included, do not depend on it.
        BrSchemaNode kSchema;
        kMembers.Bind(kSchema);
        EXPECT_EQ(kSchema.GetBindingCount(), 21u);
    }
    EXPECT_EQ(kMembers.fFloat, 0.5f);
    EXPECT_EQ(kMembers.dDouble, 2.5);
    EXPECT_EQ(kMembers.ucUInt8, 7);
    EXPECT_EQ(kMembers.usUInt16, 8);
    EXPECT_EQ(kMembers.iInt, -9);
    EXPECT_EQ(kMembers.llInt64, -10);
    EXPECT_EQ(kMembers.cInt8, -11);
    EXPECT_EQ(kMembers.sShort, -12);
    EXPECT_EQ(kMembers.uiUInt, 13u);
    EXPECT_EQ(kMembers.ullUInt64, 14u);
    EXPECT_FALSE(kMembers.bBool);
    EXPECT_STREQ(kMembers.kString.GetText(), "Unknown");
    EXPECT_TRUE(kMembers.kWString.Equals(u"Ward"));
    EXPECT_STREQ(kMembers.pcAllocated, "first");
    EXPECT_EQ(std::u16string(kMembers.pcAllocatedW), u"firstw");
    EXPECT_STREQ(kMembers.acText64, "t64");
    EXPECT_STREQ(kMembers.acText128, "t128");
    EXPECT_STREQ(kMembers.acText256, "t256");
    EXPECT_STREQ(kMembers.acSmall, "s");
    EXPECT_EQ(std::u16string(kMembers.acWText), u"w256");
    kMembers.Release();
}

TEST_F(SchemaNodeTest, EveryKindConvertsATextValueIntoItsMember) {
    Members kMembers;
    BrSchemaNode kSchema;
    kMembers.Bind(kSchema);
    // One text for each of the 21 bindings, under the names that Bind uses.
    const struct {
        const char* pcName;
        const char* pcValue;
    } akValues[] = {{"float", "1.25"},
                    {"double", "-3.5"},
                    {"uint8", "300"},
                    {"uint16", "65535"},
                    {"int", "-42"},
                    {"int64", "-1099511627776"},
                    {"int8", "-5"},
                    {"short", "-300"},
                    {"uint", "4000"},
                    {"uint64", "1099511627776"},
                    {"bool", "TRUE"},
                    {"string", "Nurse"},
                    {"wstring", "Ward 2"},
                    {"allocated", "second"},
                    {"allocatedw", "secondw"},
                    {"text64", "a"},
                    {"text128", "b"},
                    {"text256", "c"},
                    {"small", "longer than eight"},
                    {"wtext", "d"},
                    {"type", "Doctor"}};
    for (const auto& kValue : akValues) {
        BrVariant kText = Text(kValue.pcValue);
        kSchema.ApplyAttribute(&kMembers, kValue.pcName, kText);
    }
    EXPECT_EQ(kMembers.fFloat, 1.25f);
    EXPECT_EQ(kMembers.dDouble, -3.5);
    // A value too large for the member keeps its low bits: 300 - 256 = 44.
    EXPECT_EQ(kMembers.ucUInt8, static_cast<std::uint8_t>(300));
    EXPECT_EQ(kMembers.usUInt16, 65535);
    EXPECT_EQ(kMembers.iInt, -42);
    // The text is -2^40, which needs more than 32 bits; a conversion by way of a 32-bit integer
    // would lose it.
    EXPECT_EQ(kMembers.llInt64, -(1ll << 40));
    EXPECT_EQ(kMembers.cInt8, -5);
    EXPECT_EQ(kMembers.sShort, -300);
    EXPECT_EQ(kMembers.uiUInt, 4000u);
    EXPECT_EQ(kMembers.ullUInt64, 1ull << 40);
    EXPECT_TRUE(kMembers.bBool);
    EXPECT_STREQ(kMembers.kString.GetText(), "Nurse");
    EXPECT_TRUE(kMembers.kWString.Equals(u"Ward 2"));
    EXPECT_STREQ(kMembers.pcAllocated, "second");
    EXPECT_EQ(std::u16string(kMembers.pcAllocatedW), u"secondw");
    EXPECT_STREQ(kMembers.acText64, "a");
    EXPECT_STREQ(kMembers.acText128, "b");
    EXPECT_STREQ(kMembers.acText256, "c");
    // A text longer than its fixed buffer is cut to fit.
    EXPECT_STREQ(kMembers.acSmall, "longer ");
    EXPECT_EQ(std::u16string(kMembers.acWText), u"d");
    EXPECT_EQ(kMembers.kCalled, "type=Doctor");
    kMembers.Release();
}

TEST_F(SchemaNodeTest, TypedValuesReachTheirMembersExactly) {
    Members kMembers;
    BrSchemaNode kSchema;
    kMembers.Bind(kSchema);
    // 2^40 has no bits set in its lower 32, so a path through a 32-bit integer would leave zero in
    // the members.
    BrVariant kBig(static_cast<std::uint64_t>(1ull << 40));
    BrVariant kTenth(0.1f);
    BrVariant kOne(static_cast<std::uint64_t>(1));
    kSchema.ApplyAttribute(&kMembers, "uint64", kBig);
    kSchema.ApplyAttribute(&kMembers, "int64", kBig);
    kSchema.ApplyAttribute(&kMembers, "float", kTenth);
    kSchema.ApplyAttribute(&kMembers, "double", kTenth);
    kSchema.ApplyAttribute(&kMembers, "bool", kOne);
    EXPECT_EQ(kMembers.ullUInt64, 1ull << 40);
    EXPECT_EQ(kMembers.llInt64, 1ll << 40);
    EXPECT_EQ(kMembers.fFloat, 0.1f);
    // The double receives the float nearest to 0.1 widened, about 0.1000000015, and not the double
    // 0.1 that reading the text "0.1" would give.
    EXPECT_EQ(kMembers.dDouble, static_cast<double>(0.1f));
    EXPECT_TRUE(kMembers.bBool);
    kMembers.Release();
}

TEST_F(SchemaNodeTest, BoolBindingIsTrueOnlyForOneOrTrueInAnyCase) {
    // Only the whole text counts: a trailing blank or a second digit makes it false, and so does
    // any other word.
    const struct {
        const char* pcText;
        bool bExpected;
    } akCases[] = {{"1", true},  {"true", true}, {"TRUE", true},   {"tRuE", true}, {"yes", false},
                   {"0", false}, {"", false},    {"true ", false}, {"11", false}};
    for (const auto& kCase : akCases) {
        bool bMember = !kCase.bExpected;
        BrSchemaNode kSchema;
        kSchema.BindBool("visible", bMember, false);
        BrVariant kValue = Text(kCase.pcText);
        // No object is needed here, because a bound name is written straight to its member.
        kSchema.ApplyAttribute(nullptr, "visible", kValue);
        EXPECT_EQ(bMember, kCase.bExpected) << '"' << kCase.pcText << '"';
        // The same wide text in an element's list reads the same, and the list keeps it.
        bMember = !kCase.bExpected;
        // Widening character by character is enough, since the texts are plain ASCII.
        const std::u16string kWide(kCase.pcText, kCase.pcText + std::strlen(kCase.pcText));
        BrAttribute kAttribute("Visible", kWide.c_str());
        BrAttributeList kList(1, 2);
        kList.PushBack(&kAttribute);
        // The member was set to the opposite value after the binding, so the stored default cannot
        // explain a pass: a false case starts from true and has to be written.
        kSchema.ApplyAttributes(nullptr, kList);
        EXPECT_EQ(bMember, kCase.bExpected) << '"' << kCase.pcText << "\" in a list";
        // Reading the value as a bool must not convert the attribute itself, which still holds its
        // wide text afterwards.
        ASSERT_EQ(kAttribute.GetValue().GetType(), BrVariant::VariantWideText);
        EXPECT_EQ(std::u16string(kAttribute.GetValue().GetWideText()), kWide);
    }
}

TEST_F(SchemaNodeTest, ANameAtThePlaceOfAnotherForTheElementBeforeFindsItsOwnBinding) {
    // Names of lengths around the words they are compared in, bound and unbound ones that
    // differ from them in the last character only, and shorter and longer ones.
    std::vector<std::string> kBound;
    std::vector<std::string> kNames;
    // For length 8 the stem is seven letters n. The names ending in x and y are bound; z differs
    // in the last character, X must find x, and xq is one character longer. For length 1 the stem
    // is empty and the names are just the endings.
    for (std::size_t uiLength : {1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 25, 30, 31}) {
        const std::string kStem(uiLength - 1, 'n');
        kBound.push_back(kStem + "x");
        kBound.push_back(kStem + "y");
        kNames.insert(kNames.end(), {kStem + "x", kStem + "y", kStem + "z", kStem + "X", kStem + "xq"});
    }
    // Sized once before any binding, because the bindings refer to its elements and a growing
    // vector would move them.
    std::vector<std::int32_t> kMembers(kBound.size());
    BrSchemaNode kSchema;
    // One attribute reused from element to element, so the bytes after a short name are
    // what a longer one left.
    BrAttribute kAttribute("", u"1");
    BrAttributeList kList(1, 2);
    kList.PushBack(&kAttribute);
    for (const std::string& kFirst : kNames) {
        for (const std::string& kSecond : kNames) {
            // Two elements in a row on the same schema, for every pair of names: whatever the
            // first lookup leaves behind must not lead the second to a wrong binding.
            for (const std::string* pkName : {&kFirst, &kSecond}) {
                // Each element declares its bindings again in the same order. Binding stores 0
                // every time, so a 1 from the element before is gone when the members are checked.
                kSchema.Recycle();
                for (std::size_t i = 0; i < kBound.size(); ++i) kSchema.BindInt(kBound[i].c_str(), kMembers[i], 0);
                kSchema.EndDeclaration();
                kAttribute.Reset(*pkName, u"1", 1);
                kSchema.ApplyAttributes(nullptr, kList);
                // The bound names are all in lower case, so comparing with the lowered name tells
                // which single member must be 1; for z and xq there is none.
                std::string kLowered = *pkName;
                for (char& c : kLowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                for (std::size_t i = 0; i < kBound.size(); ++i) {
                    ASSERT_EQ(kMembers[i], kBound[i] == kLowered ? 1 : 0) << kFirst << " then " << *pkName;
                }
            }
        }
    }
}

TEST_F(SchemaNodeTest, NamesMatchIgnoringCaseAndTheFirstBindingWins) {
    std::int32_t iFirst = 0;
    std::int32_t iSecond = 0;
    BrSchemaNode kSchema;
    kSchema.BindInt("Version", iFirst, 1);
    // The name is already taken when case is ignored, so this call stores the default 2 but adds
    // no binding. The value 7 then reaches only iFirst.
    kSchema.BindInt("version", iSecond, 2);
    // The second member still receives its default.
    EXPECT_EQ(iSecond, 2);
    EXPECT_EQ(kSchema.GetBindingCount(), 1u);
    BrVariant kValue = Text("7");
    kSchema.ApplyAttribute(nullptr, "VERSION", kValue);
    EXPECT_EQ(iFirst, 7);
    EXPECT_EQ(iSecond, 2);
}

TEST_F(SchemaNodeTest, UnboundAndOverlongNamesReachSetAttributeAsWritten) {
    Log kLog;
    Recorder kObject("R", &kLog);
    BrSchemaNode kSchema;
    // Too long for the lower-casing buffer, so the default is still stored but later values cannot
    // find the member.
    const std::string kLong(300, 'a');
    std::int32_t iMember = 0;
    // A name that does not fit the lower-casing buffer is never bound.
    kSchema.BindInt(kLong.c_str(), iMember, 3);
    EXPECT_EQ(iMember, 3);
    EXPECT_EQ(kSchema.GetBindingCount(), 0u);
    BrVariant kValue = Text("5");
    kSchema.ApplyAttribute(&kObject, "Other", kValue);
    kSchema.ApplyAttribute(&kObject, kLong.c_str(), kValue);
    // Both names arrive at SetAttribute as they were given, with the capital O kept and the long
    // one not cut.
    EXPECT_EQ(kLog, (Log{"R.SetAttribute(Other=5)", "R.SetAttribute(" + kLong + "=5)"}));
    EXPECT_EQ(iMember, 3);
}

TEST_F(SchemaNodeTest, AllocatedTextGivesTheOldCopyBackSoRereadingLeavesOneCopy) {
    std::unique_ptr<unsigned char[]> pucBytes(new unsigned char[64 * 1024]);
    // A heap of its own in slot 7, 5, so that its block count shows these text copies and nothing
    // else.
    BrHeapAllocator kTexts(pucBytes.get() + 16, 64 * 1024 - 16, "Texts");
    BrMemoryManager::Get()->SetAllocator(7, 5, &kTexts);
    const std::uint32_t uiBase = kTexts.GetAllocationCount();
    char* pcName = nullptr;
    std::uint32_t uiAfterFirstRead = 0;
    // Stands for reading the same object three times. From the second round on, binding finds the
    // copy of the round before, replaces it with the default, and the two applies replace that in
    // turn. One copy must remain, so the count may not rise above that of the first round.
    for (int iRead = 0; iRead < 3; ++iRead) {
        BrSchemaNode kSchema;
        kSchema.BindAllocatedText("name", pcName, "default", 7, 5);
        EXPECT_STREQ(pcName, "default");
        BrVariant kValue(1, 2, (std::string("read ") + std::to_string(iRead)).c_str());
        kSchema.ApplyAttribute(nullptr, "name", kValue);
        kSchema.ApplyAttribute(nullptr, "name", kValue);
        if (iRead == 0) {
            uiAfterFirstRead = kTexts.GetAllocationCount();
        }
        EXPECT_EQ(kTexts.GetAllocationCount(), uiAfterFirstRead);
    }
    EXPECT_STREQ(pcName, "read 2");
    // Only one copy may be left, so freeing it must bring the count back to where it began. This
    // also catches a copy lost in the first round, which the comparison inside the loop cannot
    // show.
    kTexts.FreeCopy(pcName);
    EXPECT_EQ(kTexts.GetAllocationCount(), uiBase);
    // Empties the slot while the heap still exists, as kTexts and its bytes end with this test.
    BrMemoryManager::Get()->SetAllocator(7, 5, nullptr);
}

// Notes in the child's log which creator ran. The cast needs a Recorder as the parent.
BrSerialisable* MakeFromCreator(BrSerialisable* pkParent, const char* pcTag) {
    Recorder* pkChild = static_cast<Recorder*>(pkParent)->MakeChild(pcTag);
    pkChild->Add("made by RegisterChild");
    return pkChild;
}

// Looks up the id in the attribute list it is given, which shows that this kind of creator sees
// the element's attributes before the child reads them.
BrSerialisable* MakeFromCreatorWithAttributes(BrSerialisable* pkParent, const char* pcTag,
                                              BrAttributeList& kAttributes) {
    Recorder* pkChild = static_cast<Recorder*>(pkParent)->MakeChild(pcTag);
    BrVariant* pkId = BrAttributeList::Find(kAttributes, "id");
    pkChild->Add("made with id " + (pkId != nullptr ? document_test::TextOf(*pkId) : std::string("none")));
    return pkChild;
}

TEST_F(SchemaNodeTest, ChildCreationPrefersRegisterChildThenWithAttributesThenTheParent) {
    Log kLog;
    Recorder kParent("P", &kLog);
    BrSchemaNode kSchema;
    // Both and BOTH are one name when case is ignored. The plain creator must win although it is
    // registered second, so the kind decides and not the order.
    kSchema.RegisterChildWithAttributes("Both", &MakeFromCreatorWithAttributes);
    kSchema.RegisterChild("BOTH", &MakeFromCreator);
    kSchema.RegisterChildWithAttributes("CharacterId", &MakeFromCreatorWithAttributes);
    BrAttributeList kAttributes(1, 2);
    BrAttribute kId("ID", u"42");
    kAttributes.PushBack(&kId);

    EXPECT_NE(kSchema.CreateChild(&kParent, "both", kAttributes), nullptr);
    EXPECT_NE(kSchema.CreateChild(&kParent, "characterid", kAttributes), nullptr);
    // No creator has this name, so the request goes to the parent's own CreateChild, which logs it
    // and gives null here.
    EXPECT_EQ(kSchema.CreateChild(&kParent, "Other", kAttributes), nullptr);
    EXPECT_EQ(kLog, (Log{"both.made by RegisterChild", "characterid.made with id 42", "P.CreateChild(Other)"}));
    // The list holds a pointer to kId, which is declared later and so destroyed first; clearing
    // the list takes that pointer out in time.
    kAttributes.Clear();
}

TEST_F(SchemaNodeTest, ChildSchemasAreMadeOnceAndTextGoesToTheHookInsteadOfSetText) {
    Log kLog;
    Recorder kObject("R", &kLog);
    BrSchemaNode kSchema;
    // The first call makes the child schema, and later calls return the same one in any spelling
    // of the name. FindChildSchema only looks and gives null for a name not yet made.
    BrSchemaNode* pkBlend = kSchema.GetChildSchema("GLOBALBLENDTIME");
    ASSERT_NE(pkBlend, nullptr);
    EXPECT_EQ(kSchema.GetChildSchema("globalblendtime"), pkBlend);
    EXPECT_EQ(kSchema.FindChildSchema("GlobalBlendTime"), pkBlend);
    EXPECT_EQ(kSchema.FindChildSchema("Skinning"), nullptr);

    BrVariant kText(1, 2, u"hello");
    // Without a hook the text goes to SetText together with the element's tag; with one, only the
    // hook is called, as the log shows.
    kSchema.ApplyText(&kObject, "A", kText);
    pkBlend->SetTextHook([](BrSerialisable* pkTarget, BrVariant& kValue) {
        static_cast<Recorder*>(pkTarget)->Add("hook(" + document_test::TextOf(kValue) + ")");
    });
    pkBlend->ApplyText(&kObject, "GLOBALBLENDTIME", kText);
    EXPECT_EQ(kLog, (Log{"R.SetText(A,hello)", "R.hook(hello)"}));
}

TEST_F(SchemaNodeTest, ClearFreesEveryBindingCreatorAndChildSchema) {
    const std::uint32_t uiBefore = ScratchBlocks();
    std::int32_t iMember = 0;
    bool bFlag = false;
    {
        // Made with BrNew from the scratch allocator, so the node itself is part of the count and
        // has to be deleted before the final comparison.
        auto* pkSchema = BrNew<BrSchemaNode>(1, 2);
        pkSchema->BindInt("a", iMember, 0);
        pkSchema->RegisterChild("C", &MakeFromCreator);
        pkSchema->RegisterChildWithAttributes("D", &MakeFromCreatorWithAttributes);
        BrSchemaNode* pkChild = pkSchema->GetChildSchema("Skinning");
        pkChild->BindBool("disableSoftware", bFlag, false);
        // A child schema inside a child schema, so that clearing the top one has to reach every
        // level below.
        pkChild->GetChildSchema("Deeper")->BindInt("b", iMember, 0);
        EXPECT_GT(ScratchBlocks(), uiBefore);
        pkSchema->Clear();
        EXPECT_EQ(pkSchema->GetBindingCount(), 0u);
        EXPECT_EQ(pkSchema->FindChildSchema("Skinning"), nullptr);
        BrDeleteTyped(1, 2, pkSchema);
    }
    EXPECT_EQ(ScratchBlocks(), uiBefore);
}

TEST_F(SchemaNodeTest, AStringBindingLeavesTheDefaultWhateverTheMemberHeld) {
    // The held texts differ from the default in case only, by one character more or by one less,
    // so a comparison that ignores case or stops at a prefix would wrongly keep the old text. A
    // null default counts as empty.
    const struct {
        const char* pcHeld;
        const char* pcDefault;
        const char* pcExpected;
    } akCases[] = {
        {"", "", ""},           {"", nullptr, ""},          {"Unknown", "Unknown", "Unknown"},
        {"unknown", "Unknown", "Unknown"}, {"Unknowns", "Unknown", "Unknown"}, {"Unknow", "Unknown", "Unknown"},
        {"Unknown", "", ""},    {"Unknown", nullptr, ""},   {"", "Unknown", "Unknown"},
    };
    for (const auto& kCase : akCases) {
        SCOPED_TRACE(std::string(kCase.pcHeld) + " / " + (kCase.pcDefault != nullptr ? kCase.pcDefault : "null"));
        BrString kMember(kCase.pcHeld);
        BrSchemaNode kSchema;
        kSchema.BindString("s", kMember, kCase.pcDefault);
        EXPECT_STREQ(kMember.GetText(), kCase.pcExpected);
        // The stored length has to match as well, since a shorter default over a longer text could
        // leave the old length behind.
        EXPECT_EQ(kMember.GetLength(), std::strlen(kCase.pcExpected));
    }
}

TEST_F(SchemaNodeTest, ATextBufferBindingHoldsItsDefaultCutToItsSizeWhateverItHeld) {
    const std::string kLong(70, 'x');
    // The size includes the terminator: size 3 cuts "Desk" to "De", size 1 leaves room for no
    // character at all, and seventy letters in 64 bytes become 63.
    const struct {
        const char* pcHeld;
        const char* pcDefault;
        std::uint32_t uiSize;
        std::string kExpected;
    } akCases[] = {
        {"", "", 64, ""},        {"", nullptr, 64, ""},          {"Bed", "", 64, ""},
        {"Bed", nullptr, 64, ""}, {"Bed", "", 1, ""},              {"", "Desk", 64, "Desk"},
        {"Bed", "Desk", 64, "Desk"}, {"Bed", "Desk", 3, "De"},     {"Bed", "Desk", 1, ""},
        {"Bed", kLong.c_str(), 64, std::string(63, 'x')},
    };
    for (const auto& kCase : akCases) {
        SCOPED_TRACE(std::string(kCase.pcHeld) + " / " + (kCase.pcDefault != nullptr ? kCase.pcDefault : "null") +
                     " / " + std::to_string(kCase.uiSize));
        char acMember[64];
        // The bytes behind the held text stay '#', so a default stored without its terminator
        // would show them in the comparison.
        std::memset(acMember, '#', sizeof(acMember));
        std::snprintf(acMember, sizeof(acMember), "%s", kCase.pcHeld);
        BrSchemaNode kSchema;
        // Size 64 goes through the binding with the fixed size, the smaller ones through the
        // binding that is told its size; both must cut in the same way.
        if (kCase.uiSize == 64) {
            kSchema.BindText64("t", acMember, kCase.pcDefault);
        } else {
            kSchema.BindTextBuffer("t", acMember, kCase.uiSize, kCase.pcDefault);
        }
        EXPECT_EQ(std::string(acMember), kCase.kExpected);
    }
}

}  // namespace
