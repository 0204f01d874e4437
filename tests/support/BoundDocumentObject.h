/*
 * Gives the document reader a target that accepts nearly everything, so that reading a document
 * runs the binding, conversion and child-making code. DeclareSchema ties attribute names to
 * members and tags to factories; tags without a factory go to CreateChild, and loose attributes
 * and text go to the two setters, which convert and discard. Every child made by any route passes
 * through Make, which appends it to one list shared by the whole tree and enforces the size limit.
 * The list owns the children, so it has to exist for as long as a document is being read.
 */
#pragma once
// A document object that binds a member of every kind, makes children by every route
// (up to 2000 of them, all kept in one list) and reads sub-elements: reading any document
// into it walks every path of the document reader. The fuzz targets and the corpus replay
// tests read into it.

#include "core/documents/BrDocumentReader.h"
#include "core/documents/BrSchemaNode.h"
#include "core/documents/BrSerialisable.h"
#include "core/memory/BrAlloc.h"
#include "core/text/BrString.h"
#include "core/text/BrWString.h"
#include "core/values/BrAttribute.h"
#include "core/values/BrVariant.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace fuzz_support {

class BoundDocumentObject : public BrSerialisable {
public:
    BoundDocumentObject(std::vector<std::unique_ptr<BoundDocumentObject>>* pkAll, int iDepth) : m_pkAll(pkAll), m_iDepth(iDepth) {}
    ~BoundDocumentObject() override {
        // The arguments 1 and 3 must match those given to BindAllocatedText and
        // BindAllocatedWText, so that each text goes back to the allocator it came from.
        BrGetAllocator(1, 3)->FreeCopy(m_pcText);
        BrGetAllocator(1, 3)->FreeCopy(m_pcWText);
    }

    static BrSerialisable* Make(BrSerialisable* pkParent, const char*) {
        // The cast is unchecked: the factories may be registered only where the parent is a
        // BoundDocumentObject.
        auto* pkBound = static_cast<BoundDocumentObject*>(pkParent);
        // The limit counts the whole tree, not one parent, so a huge or deeply nested document
        // cannot grow memory without end. From 2000 entries on, the reader gets null instead of a
        // child.
        if (pkBound->m_pkAll->size() >= 2000) {
            return nullptr;
        }
        pkBound->m_pkAll->push_back(std::make_unique<BoundDocumentObject>(pkBound->m_pkAll, pkBound->m_iDepth + 1));
        // The object sits behind its own unique_ptr, so this raw pointer stays valid when the list
        // grows and moves its entries.
        return pkBound->m_pkAll->back().get();
    }
    static BrSerialisable* MakeWithAttributes(BrSerialisable* pkParent, const char* pcTag, BrAttributeList&) {
        return Make(pkParent, pcTag);
    }

    void DeclareSchema(BrSchemaNode& kSchema) override {
        kSchema.BindFloat("f", m_fFloat, 1);
        kSchema.BindDouble("d", m_dDouble, 1);
        kSchema.BindInt("i", m_iInt, 1);
        kSchema.BindUInt("u", m_uiUInt, 1);
        kSchema.BindShort("s", m_sShort, 1);
        kSchema.BindInt8("c", m_cInt8, 1);
        kSchema.BindUInt8("uc", m_ucUInt8, 1);
        kSchema.BindUInt16("us", m_usUInt16, 1);
        kSchema.BindInt64("ll", m_llInt64, 1);
        kSchema.BindUInt64("ull", m_ullUInt64, 1);
        kSchema.BindBool("b", m_bBool, true);
        kSchema.BindString("str", m_kString, "x");
        kSchema.BindWString("wstr", m_kWString, u"x");
        kSchema.BindAllocatedText("at", m_pcText, "x", 1, 3);
        kSchema.BindAllocatedWText("aw", m_pcWText, u"x", 1, 3);
        kSchema.BindText64("t64", m_ac64, "x");
        kSchema.BindText128("t128", m_ac128, "x");
        kSchema.BindText256("t256", m_ac256, "x");
        // Only five bytes, so even short texts reach the size limit.
        kSchema.BindTextBuffer("small", m_acSmall, sizeof(m_acSmall), "x");
        kSchema.BindWText256("w", m_acWide, u"x");
        kSchema.BindCallback("stop", [](BrSerialisable*, const char*, BrVariant& kValue) {
            // Preset because the result of ToBool is not checked. The flag is shared by all
            // objects and is only ever switched on here: a later false value does not clear it.
            bool bStop = false;
            kValue.ToBool(bStop);
            BrDocumentStopFlag = BrDocumentStopFlag || bStop;
        });
        kSchema.RegisterChild("A", &Make);
        kSchema.RegisterChildWithAttributes("B", &MakeWithAttributes);
        if (BrSchemaNode* pkSub = kSchema.GetChildSchema("S")) {
            // Writes to the same member as the outer "i", so whichever is read last wins.
            pkSub->BindInt("i", m_iInt, 2);
            pkSub->GetChildSchema("T");
            pkSub->RegisterChild("A", &Make);
            pkSub->SetTextHook([](BrSerialisable*, BrVariant& kValue) {
                BrString kText;
                kValue.ToString(kText);
            });
        }
    }
    BrSerialisable* CreateChild(const char* pcTag, BrAttributeList& kAttributes) override {
        // Objects at odd depth accept unknown tags and those at even depth refuse them, so one
        // document can exercise both answers. Below a root of depth 0, unknown tags are refused
        // directly under the root but accepted one level down.
        return m_iDepth % 2 != 0 ? MakeWithAttributes(this, pcTag, kAttributes) : nullptr;
    }
    void SetAttribute(const char*, BrVariant& kValue) override {
        BrWString kText;
        kValue.ToWString(kText);
    }
    void SetText(const char*, BrVariant& kValue) override {
        // Kept small so that longer values run into the size limit of ToText.
        char acText[16];
        kValue.ToText(acText, sizeof(acText));
    }

private:
    std::vector<std::unique_ptr<BoundDocumentObject>>* m_pkAll;
    int m_iDepth;
    float m_fFloat = 0;
    double m_dDouble = 0;
    std::int32_t m_iInt = 0;
    std::uint32_t m_uiUInt = 0;
    std::int16_t m_sShort = 0;
    std::int8_t m_cInt8 = 0;
    std::uint8_t m_ucUInt8 = 0;
    std::uint16_t m_usUInt16 = 0;
    std::int64_t m_llInt64 = 0;
    std::uint64_t m_ullUInt64 = 0;
    bool m_bBool = false;
    BrString m_kString;
    BrWString m_kWString;
    char* m_pcText = nullptr;
    char16_t* m_pcWText = nullptr;
    char m_ac64[64] = {};
    char m_ac128[128] = {};
    char m_ac256[256] = {};
    char m_acSmall[5] = {};
    char16_t m_acWide[256] = {};
};

}  // namespace fuzz_support
