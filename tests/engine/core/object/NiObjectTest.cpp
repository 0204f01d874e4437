/*
 * Checks type queries, equality, cloning, clone names and member descriptions of the base object,
 * using small classes defined here. Cloning makes two passes over the source objects with one
 * shared context. MakeClone builds the copies and carries over old pointers, then FinishClone
 * turns a pointer to a copied object into one to its copy. Type queries compare the addresses of
 * type objects, while equality compares class names as text, and a pair of classes with one name
 * shows the difference.
 */
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A copyable leaf with one member.
class CloneLeaf : public NiObject {
public:
    NI_DECLARE_TYPE

    explicit CloneLeaf(int iValue = 0) : m_iValue(iValue) {}

    // The new object starts with a default value and CopyMembers fills it in.
    NiObject* MakeClone(NiCloneContext& kContext) override {
        auto* pkClone = new CloneLeaf();
        CopyMembers(pkClone, kContext);
        return pkClone;
    }
    bool EqualsObject(const NiObject* pkOther) const override {
        // The base refuses null and objects of another class name, so the cast below is reached
        // only by an object whose class goes by the same name.
        if (!NiObject::EqualsObject(pkOther)) return false;
        return static_cast<const CloneLeaf*>(pkOther)->m_iValue == m_iValue;
    }

    int m_iValue;

protected:
    void CopyMembers(CloneLeaf* pkDest, NiCloneContext& kContext) {
        NiObject::FillClone(pkDest, kContext);
        pkDest->m_iValue = m_iValue;
    }
};
NI_IMPLEMENT_TYPE(CloneLeaf, NiObject);

// Owns two children, which may be one shared object, and refers to a third object that
// it does not own: the copy points at the copied object when that was copied, else at
// the same object.
class CloneNode : public NiObject {
public:
    NI_DECLARE_TYPE

    NiObject* MakeClone(NiCloneContext& kContext) override {
        auto* pkClone = new CloneNode();
        CopyMembers(pkClone, kContext);
        return pkClone;
    }
    // Runs on the source and looks up its own copy, so it must follow a MakeClone with the same
    // context.
    void FinishClone(NiCloneContext& kContext) override {
        NiObject::FinishClone(kContext);
        auto* pkClone = static_cast<CloneNode*>(kContext.FindClone(this));
        if (NiObject* pkTargetClone = kContext.FindClone(m_pkTarget)) pkClone->m_pkTarget = pkTargetClone;
        for (const auto& spChild : {m_spFirst, m_spSecond}) {
            // A child held by both members comes up twice in this loop; the check keeps it from
            // being finished a second time.
            if (spChild && !kContext.IsProcessed(spChild)) spChild->FinishClone(kContext);
        }
    }

    NiPointer<NiObject> m_spFirst;
    NiPointer<NiObject> m_spSecond;
    // Holds no reference, so whoever sets it must keep the target alive for as long as it is used.
    NiObject* m_pkTarget = nullptr;

protected:
    void CopyMembers(CloneNode* pkDest, NiCloneContext& kContext) {
        NiObject::FillClone(pkDest, kContext);
        // CloneIfNew answers the existing copy when a child comes up again, so two members that
        // share a child share its copy as well. A plain MakeClone would split it in two.
        if (m_spFirst) pkDest->m_spFirst = m_spFirst->CloneIfNew(kContext);
        if (m_spSecond) pkDest->m_spSecond = m_spSecond->CloneIfNew(kContext);
        // The copy of the target may not exist yet, so the original pointer is stored for now and
        // FinishClone replaces it where a copy was made.
        pkDest->m_pkTarget = m_pkTarget;
    }
};
NI_IMPLEMENT_TYPE(CloneNode, NiObject);

// Keeps NiObject's MakeClone.
class PlainObject : public NiObject {
public:
    NI_DECLARE_TYPE
};
NI_IMPLEMENT_TYPE(PlainObject, NiObject);

// Adds no member, so it differs from its base in nothing but its class, which the type and
// equality tests need.
class DerivedLeaf : public CloneLeaf {
public:
    NI_DECLARE_TYPE
};
NI_IMPLEMENT_TYPE(DerivedLeaf, CloneLeaf);

// Two distinct classes that carry the same class name text.
class TwinA : public NiObject {
public:
    NI_DECLARE_TYPE
};
// Written out without NI_IMPLEMENT_TYPE, so that the name text can differ from the class's own
// name.
constinit const NiTypeObject TwinA::ms_kTypeObject("Twin", &NiObject::ms_kTypeObject);
class TwinB : public NiObject {
public:
    NI_DECLARE_TYPE
};
constinit const NiTypeObject TwinB::ms_kTypeObject("Twin", &NiObject::ms_kTypeObject);

std::vector<std::string> Lines(const NiObject& kObject) {
    NiDescription kLines(0, 4);
    kObject.DescribeFields(kLines);
    std::vector<std::string> kTexts;
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    // The strings above hold copies of the texts, as the description's own lines must not be read
    // after this.
    NiFreeDescription(kLines);
    return kTexts;
}

TEST(NiTypeObject, KindFollowsTheBaseLinksAndExactTypeComparesAddresses) {
    DerivedLeaf kDerived;
    EXPECT_TRUE(kDerived.HasExactType(DerivedLeaf::ms_kTypeObject));
    EXPECT_FALSE(kDerived.HasExactType(CloneLeaf::ms_kTypeObject));
    EXPECT_TRUE(kDerived.DerivesFrom(CloneLeaf::ms_kTypeObject));
    EXPECT_TRUE(kDerived.DerivesFrom(NiObject::ms_kTypeObject));
    EXPECT_FALSE(kDerived.DerivesFrom(CloneNode::ms_kTypeObject));
    EXPECT_EQ(NiDynamicCast<CloneLeaf>(&kDerived), &kDerived);
    EXPECT_EQ(NiDynamicCast<CloneNode>(&kDerived), nullptr);
    EXPECT_FALSE(NiIsKindOf(NiObject::ms_kTypeObject, nullptr));
    EXPECT_STREQ(DerivedLeaf::ms_kTypeObject.GetName(), "DerivedLeaf");
    // The null base of the root type ends the walk along the base links.
    EXPECT_EQ(NiObject::ms_kTypeObject.GetBase(), nullptr);
    // Distinct type objects of one name are still distinct kinds.
    TwinA kTwin;
    EXPECT_FALSE(kTwin.DerivesFrom(TwinB::ms_kTypeObject));
}

TEST(NiObjectEquality, ComparesClassNamesAsTextThenMembers) {
    CloneLeaf kLeaf(7);
    CloneLeaf kSame(7);
    CloneLeaf kOther(8);
    DerivedLeaf kDerived;
    // The value matches kLeaf, so the class alone can make the two unequal.
    kDerived.m_iValue = 7;
    TwinA kTwinA;
    TwinB kTwinB;
    EXPECT_FALSE(kLeaf.EqualsObject(nullptr));
    EXPECT_TRUE(kLeaf.EqualsObject(&kSame));
    EXPECT_FALSE(kLeaf.EqualsObject(&kOther));
    EXPECT_FALSE(kLeaf.EqualsObject(&kDerived)) << "same members, different classes";
    // Equality holds here although neither class derives from the other, so it must not be taken
    // as proof that a cast by type would succeed.
    EXPECT_TRUE(kTwinA.EqualsObject(&kTwinB)) << "classes of one name count as one class";
}

TEST(NiObjectCloning, CopiesASharedChildOnceAndRebindsReferencesToCopies) {
    // The objects live in an inner block, so their pointers are gone when the count is taken
    // again. A reference kept by the cloning would show as a higher count.
    const std::uint32_t uiLiveBefore = NiRefObject::LiveObjectCount();
    {
        NiPointer<CloneNode> spRoot = new CloneNode();
        NiPointer<CloneLeaf> spShared = new CloneLeaf(5);
        spRoot->m_spFirst = spShared;
        spRoot->m_spSecond = spShared;
        // The target is also a child, so it gets copied and the copy's target has to be
        // redirected.
        spRoot->m_pkTarget = spShared;

        NiPointer<NiObject> spCopy = spRoot->Duplicate();
        auto* pkCopy = NiDynamicCast<CloneNode>(spCopy.Get());
        ASSERT_NE(pkCopy, nullptr);
        ASSERT_NE(pkCopy, spRoot.Get());
        EXPECT_NE(pkCopy->m_spFirst.Get(), spShared.Get());
        EXPECT_EQ(pkCopy->m_spFirst.Get(), pkCopy->m_spSecond.Get());
        // FinishClone swapped the original target for its copy, the same one that both members
        // hold.
        EXPECT_EQ(pkCopy->m_pkTarget, pkCopy->m_spFirst.Get());
        EXPECT_TRUE(pkCopy->m_spFirst->EqualsObject(spShared));
        // The test's own pointer is the only holder; the context must not have left a reference
        // behind.
        EXPECT_EQ(pkCopy->GetReferenceCount(), 1u);
    }
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLiveBefore);
}

TEST(NiObjectCloning, KeepsReferencesToObjectsOutsideTheCopy) {
    NiPointer<CloneNode> spRoot = new CloneNode();
    NiPointer<CloneLeaf> spOutside = new CloneLeaf(1);
    // No owning member leads to this object, so it is not copied and the copy keeps the original
    // pointer.
    spRoot->m_pkTarget = spOutside;
    NiPointer<NiObject> spCopy = spRoot->Duplicate();
    EXPECT_EQ(static_cast<CloneNode*>(spCopy.Get())->m_pkTarget, spOutside.Get());
}

TEST(NiObjectCloning, AClassWithoutCloneSupportAnswersItself) {
    NiPointer<PlainObject> spPlain = new PlainObject();
    // The result is the source itself, so a caller that changes the supposed copy changes the
    // original.
    EXPECT_EQ(spPlain->Duplicate(), spPlain.Get());
    NiCloneContext kContext;
    EXPECT_EQ(spPlain->MakeClone(kContext), spPlain.Get());
}

TEST(NiCloneContext, NamesCopiesByPolicy) {
    struct Case {
        std::uint32_t uiPolicy;
        const char* pcSource;
        const char* pcExpected;  // null: no name
    };
    const Case kCases[] = {
        {NI_CLONE_NAME_NONE, "Bed", nullptr},   {NI_CLONE_NAME_COPY, "Bed", "Bed"},
        {NI_CLONE_NAME_APPEND, "Bed", "Bed$"},  {NI_CLONE_NAME_APPEND, "", "$"},
        {NI_CLONE_NAME_APPEND, nullptr, "$"},
    };
    for (const Case& kCase : kCases) {
        NiCloneContext kContext(kCase.uiPolicy, '$');
        // The text is a new array that belongs to the caller. The policy without names gives null,
        // which delete[] accepts.
        char* pcName = kContext.MakeCloneName(kCase.pcSource);
        if (kCase.pcExpected) {
            ASSERT_NE(pcName, nullptr);
            EXPECT_STREQ(pcName, kCase.pcExpected);
        } else {
            EXPECT_EQ(pcName, nullptr);
        }
        delete[] pcName;
    }
}

TEST(NiCloneContext, DefaultContextTakesTheProcessDefaults) {
    // Holds only while the process defaults are untouched, which is why a test that changes the
    // policy must set it back.
    EXPECT_EQ(NiCloneContext::GetDefaultNamePolicy(), NI_CLONE_NAME_NONE);
    EXPECT_EQ(NiCloneContext::GetDefaultAppendChar(), '$');
    {
        NiCloneContext kContext;
        EXPECT_EQ(kContext.MakeCloneName("Bed"), nullptr) << "copies get no names before the asset manager exists";
    }
    NiCloneContext::SetDefaultNamePolicy(NI_CLONE_NAME_APPEND);
    NiCloneContext kAppending;
    // The context took its policy when it was built, so resetting the default now does not affect
    // it, and "Bed" still becomes "Bed$".
    NiCloneContext::SetDefaultNamePolicy(NI_CLONE_NAME_NONE);
    char* pcName = kAppending.MakeCloneName("Bed");
    EXPECT_STREQ(pcName, "Bed$");
    delete[] pcName;
}

TEST(NiDescribe, FormatsEachKindOfMember) {
    struct Case {
        // Belongs to the row until the loop deletes it. The loop uses EXPECT and not ASSERT, so a
        // mismatch does not skip the remaining deletes.
        char* pcLine;
        const char* pcExpected;
    };
    // The numbers include the ends of their ranges, where the text is longest. The smallest int is
    // written as a subtraction because 2147483648 does not fit an int literal.
    const Case kCases[] = {
        {NiDescribeHeader("NiNode"), "--- NiNode ---"},
        {NiDescribeBool("m_bOn", true), "m_bOn = true"},
        {NiDescribeBool("m_bOn", false), "m_bOn = false"},
        {NiDescribeUByte("m_ucA", 255), "m_ucA = 255"},
        {NiDescribeShort("m_sA", -32768), "m_sA = -32768"},
        {NiDescribeUShort("m_usA", 65535), "m_usA = 65535"},
        {NiDescribeInt("m_iA", -2147483647 - 1), "m_iA = -2147483648"},
        {NiDescribeUInt("m_uiA", 4294967295u), "m_uiA = 4294967295"},
        {NiDescribeFloat("m_fA", 0.5f), "m_fA = 0.5"},
        {NiDescribeFloat("m_fA", -1.17549435e-38f), "m_fA = -1.17549e-38"},
        {NiDescribeString("m_pcName", "Bed"), "m_pcName = Bed"},
        {NiDescribeString("m_pcName", ""), "m_pcName = "},
        {NiDescribeString("m_pcName", nullptr), "m_pcName = NULL"},
    };
    for (const Case& kCase : kCases) {
        EXPECT_STREQ(kCase.pcLine, kCase.pcExpected);
        delete[] kCase.pcLine;
    }
}

TEST(NiDescribe, PointerLinesHoldAWholeAddress) {
    // The highest address less 15 ends in the hex digit 0 with an F in each other place, so it
    // uses the full width and a shortened line would show.
    const void* pvAddress = reinterpret_cast<const void*>(~std::uintptr_t{0} - 15);
    char acExpected[64];
    // The text of %p differs between platforms, so the expected line is formatted the same way and
    // not spelled out.
    std::snprintf(acExpected, sizeof(acExpected), "p = %p", pvAddress);
    char* pcLine = NiDescribePointer("p", pvAddress);
    EXPECT_STREQ(pcLine, acExpected);
    delete[] pcLine;
}

TEST(NiDescribe, ObjectFieldsStartWithTheHeaderAddressAndCount) {
    NiPointer<PlainObject> spObject = new PlainObject();
    char acThis[64];
    std::snprintf(acThis, sizeof(acThis), "this = %p", static_cast<const void*>(spObject.Get()));
    // The count is 1 because only spObject holds the object; passing it to Lines by reference adds
    // none.
    EXPECT_EQ(Lines(*spObject), (std::vector<std::string>{"--- NiObject ---", acThis, "m_uiRefCount = 1"}));
}

}  // namespace
