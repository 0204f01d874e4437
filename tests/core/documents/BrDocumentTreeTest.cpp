/*
 * Checks how an XML document becomes a BrDocumentRoot tree and how ConvertToBrx turns that
 * document into a binary twin. The fixture installs LevelAsXml as the XML reader, so the content
 * of level.xml plays no part and the tree is built from a fixed run of events. Tests that need
 * real parsing put the built-in reader back, which the fixture kept when it replaced it. A
 * conversion that succeeds is compared byte for byte with a file written by WriteExpectedLevel;
 * one that is refused must leave the existing twin holding "kept".
 */
#include "core/documents/BrDocumentNode.h"
#include "core/documents/BrDocumentRoot.h"
#include "core/documents/BrSerialiser.h"
#include "core/documents/BrXmlReader.h"
#include "tests/core/documents/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using document_test::DocumentTest;

// The XML reader of these tests: a level document with every feature the tree keeps or drops.
int g_iNestedDepth = 0;
// Sends the level's events when g_iNestedDepth is zero, otherwise a plain chain of that many
// nested Deep elements. The path argument is ignored.
void LevelAsXml(BrDocumentEvents& kEvents, const char*) {
    BrAttributeList kAttributes(1, 2);
    // The list holds bare pointers into kOwned, which dies when the lambda returns. It is cleared
    // before that, and whoever receives StartElement has to copy the attributes it wants to keep.
    auto Start = [&](const char* pcName, std::initializer_list<std::pair<const char*, const char16_t*>> kPairs) {
        std::vector<std::unique_ptr<BrAttribute>> kOwned;
        for (const auto& [pcKey, pcValue] : kPairs) {
            kOwned.push_back(std::make_unique<BrAttribute>(pcKey, pcValue));
            kAttributes.PushBack(kOwned.back().get());
        }
        kEvents.StartElement(pcName, kAttributes);
        kAttributes.Clear();
    };
    if (g_iNestedDepth > 0) {
        for (int i = 0; i < g_iNestedDepth; ++i) {
            Start("Deep", {});
        }
        for (int i = 0; i < g_iNestedDepth; ++i) {
            kEvents.EndElement();
        }
        return;
    }
    Start("Level", {{"version", u"3"}, {"Name", u"Ward"}});
    kEvents.Characters(u"first");
    Start("Room", {{"kind", u"GP"}, {"size", u"12"}});
    kEvents.EndElement();
    // Replaces "first" as the text of Level, and the blanks around it are dropped: the tree must
    // hold "second".
    kEvents.Characters(u" second ");
    Start("Room", {});
    Start("Item", {{"model", u"bed"}});
    kEvents.EndElement();
    kEvents.EndElement();
    kEvents.EndElement();
}

// What saving the level's tree must produce.
void WriteExpectedLevel(BrArchiveWriter& kWriter) {
    // The root is saved under the name Base because the tag Level is not kept. The text comes
    // before both rooms, although its event arrived between them: an element's attributes are
    // written first, then its text, then its children.
    kWriter.BeginElement("Base");
    kWriter.WriteWString("version", u"3");
    kWriter.WriteWString("Name", u"Ward");
    kWriter.WriteWText(u"second");
    kWriter.BeginElement("Room");
    kWriter.WriteWString("kind", u"GP");
    kWriter.WriteWString("size", u"12");
    kWriter.EndElement("Room");
    kWriter.BeginElement("Room");
    kWriter.BeginElement("Item");
    kWriter.WriteWString("model", u"bed");
    kWriter.EndElement("Item");
    kWriter.EndElement("Room");
    kWriter.EndElement("Base");
}

class DocumentTreeTest : public DocumentTest {
protected:
    DocumentTreeTest() {
        g_iNestedDepth = 0;
        // SetXmlReader returns the reader it replaces, kept here for the tests that parse real
        // files.
        m_pfnBuiltInXml = BrDocumentFormats::SetXmlReader(&LevelAsXml);
        BrDocumentReader::SetBrxMode(false);
        // These five slots are the ones the tests hand to BrDocumentRoot, so the blocks of a tree
        // can be counted in m_kTreePool alone.
        for (std::uint32_t uiSub = 10; uiSub <= 14; ++uiSub) {
            BrMemoryManager::Get()->SetAllocator(6, uiSub, &m_kTreePool);
        }
        m_kDir.WriteFile("level.xml", "<Level/>");
    }
    // Takes the pool out of the slots while it still exists, since members are destroyed only
    // after this body has run.
    ~DocumentTreeTest() override {
        for (std::uint32_t uiSub = 10; uiSub <= 14; ++uiSub) {
            BrMemoryManager::Get()->SetAllocator(6, uiSub, nullptr);
        }
    }

    BrDocumentFormats::ReadFunction m_pfnBuiltInXml = nullptr;
    static constexpr std::uint32_t kTreeBytes = 2 * 1024 * 1024;
    // Must be declared before the pool, whose initialiser uses this buffer. The pool starts 16
    // bytes in, so its size is smaller by the same 16.
    std::unique_ptr<unsigned char[]> m_pucTreeBytes{new unsigned char[kTreeBytes]};
    BrPoolAllocator m_kTreePool{m_pucTreeBytes.get() + 16, kTreeBytes - 16, "Tree"};
};

TEST_F(DocumentTreeTest, KeepsTagsAttributesInOrderTheLastTextAndTheChildren) {
    {
        BrDocumentRoot kRoot(6, 10, 11, 12, 13, 14);
        { BrDocumentReader kReader((m_kDir / "level.xml").c_str(), &kRoot); }
        // The top element's tag is not kept; its attributes reach the root through SetAttribute.
        EXPECT_STREQ(kRoot.GetName(), "Root");
        ASSERT_EQ(kRoot.GetAttributes().GetCount(), 2u);
        EXPECT_STREQ(kRoot.GetAttributes().GetFirst()->m_pkValue->GetName(), "version");
        EXPECT_STREQ(kRoot.GetAttributes().GetLast()->m_pkValue->GetName(), "Name");
        EXPECT_EQ(document_test::TextOf(kRoot.GetText()), "second");
        ASSERT_EQ(kRoot.GetChildren().GetCount(), 2u);
        const BrDocumentNode* pkRoom = kRoot.GetChildren().GetFirst()->m_pkValue;
        EXPECT_STREQ(pkRoom->GetName(), "Room");
        EXPECT_EQ(pkRoom->GetAttributes().GetCount(), 2u);
        EXPECT_EQ(pkRoom->GetText().GetType(), BrVariant::VariantEmpty);
        const BrDocumentNode* pkItem = kRoot.GetChildren().GetLast()->m_pkValue->GetChildren().GetFirst()->m_pkValue;
        // The attribute was written as "model", so this also shows that Find ignores case.
        EXPECT_EQ(document_test::TextOf(*BrAttributeList::Find(pkItem->GetAttributes(), "MODEL")), "bed");
        EXPECT_GT(m_kTreePool.GetAllocationCount(), 0u);
    }
    // Every block of the tree came from the root's slots and went back to them.
    EXPECT_EQ(m_kTreePool.GetAllocationCount(), 0u);
}

TEST_F(DocumentTreeTest, ConvertsAnXmlDocumentIntoItsBinaryTwinWithEveryValueAsText) {
    // The expected file gets a name of its own, so it cannot be mistaken for the level.brx that
    // the conversion has to produce.
    WriteBrx("expected.brx", &WriteExpectedLevel);
    const std::string kExpected = m_kDir.ReadFile("expected.brx");
    BrDocumentReader::SetBrxMode(true);
    EXPECT_TRUE(BrDocumentRoot::ConvertToBrx((m_kDir / "level.xml").c_str()));
    EXPECT_EQ(m_kDir.ReadFile("level.brx"), kExpected);
    // The mode is left as the tool found it.
    EXPECT_TRUE(BrDocumentReader::IsBrxMode());
}

TEST_F(DocumentTreeTest, ConvertsARealXmlFileWithTheBuiltInReader) {
    BrDocumentFormats::SetXmlReader(m_pfnBuiltInXml);
    // Spells out the same document as LevelAsXml, so the same expected file applies. The line
    // break before the last end tag is text made of blanks only and must not replace "second".
    m_kDir.WriteFile("Level.xml",
                     "<?xml version=\"1.0\"?>\n<Level version=\"3\" Name=\"Ward\">first\n"
                     "\t<Room kind=\"GP\" size=\"12\"/> second \n\t<Room><Item model=\"bed\"/></Room>\n</Level>\n");
    WriteBrx("expected.brx", &WriteExpectedLevel);
    EXPECT_TRUE(BrDocumentRoot::ConvertToBrx((m_kDir / "Level.xml").c_str()));
    EXPECT_EQ(m_kDir.ReadFile("Level.brx"), m_kDir.ReadFile("expected.brx"));
}

TEST_F(DocumentTreeTest, RefusesToConvertWhatWouldReplaceAGoodTwinWithNothing) {
    m_kDir.WriteFile("absent.brx", "kept");
    m_kDir.WriteFile("level.brx", "kept");
    // The refusals in turn: a missing XML file, a path that is already a .brx, a name without an
    // extension, and null.
    EXPECT_FALSE(BrDocumentRoot::ConvertToBrx((m_kDir / "absent.xml").c_str()));
    EXPECT_FALSE(BrDocumentRoot::ConvertToBrx((m_kDir / "level.brx").c_str()));
    EXPECT_FALSE(BrDocumentRoot::ConvertToBrx("xml"));
    EXPECT_FALSE(BrDocumentRoot::ConvertToBrx(nullptr));
    // Comes last, because without a reader the calls above could fail for this reason instead of
    // their own.
    BrDocumentFormats::SetXmlReader(nullptr);
    EXPECT_FALSE(BrDocumentRoot::ConvertToBrx((m_kDir / "level.xml").c_str()));
    EXPECT_EQ(m_kDir.ReadFile("absent.brx"), "kept");
    EXPECT_EQ(m_kDir.ReadFile("level.brx"), "kept");
}

TEST_F(DocumentTreeTest, RefusesToConvertAnXmlFileThatBreaksOffAndKeepsTheTwin) {
    BrDocumentFormats::SetXmlReader(m_pfnBuiltInXml);
    const char* apcBroken[] = {
        "<Level version=\"3\"><Room kind=\"GP\"/>",                   // no end tag
        "<Level version=\"3\" version=\"4\"><Room/></Level>",         // an attribute twice
        "<Level version=\"3\"><Room kind=\"GP\"></Level>",            // ends the wrong element
        "<Level version=\"3\"><Room kind=\"GP\"/></Level><Level/>",   // a second top element
    };
    for (const char* pcBroken : apcBroken) {
        // Both files are written afresh in every round, so a twin spoilt by one broken text cannot
        // affect the next.
        m_kDir.WriteFile("Broken.xml", pcBroken);
        m_kDir.WriteFile("Broken.brx", "kept");
        EXPECT_FALSE(BrDocumentRoot::ConvertToBrx((m_kDir / "Broken.xml").c_str())) << pcBroken;
        EXPECT_EQ(m_kDir.ReadFile("Broken.brx"), "kept") << pcBroken;
    }
}

TEST_F(DocumentTreeTest, RefusesToConvertAnXmlFileThatCannotBeReadWholeAndKeepsTheTwin) {
    // Its include's replacements grow it past the bound of one include pass, so the reader
    // reads nothing of it.
    BrDocumentFormats::SetXmlReader(m_pfnBuiltInXml);
    // Grown.xml and its include are given by bare names, so the test works from inside its own
    // directory. The checks are EXPECT, not ASSERT, so a failed one still reaches the line that
    // restores the old path.
    const std::filesystem::path kPrevious = std::filesystem::current_path();
    std::filesystem::current_path(m_kDir.Path());
    m_kDir.WriteFile("Small.xml", "<S>" + std::string(200000, 'a') + "</S>");
    m_kDir.WriteFile("Grown.xml", "<A><!-- #include file=\"Small.xml\" <Replace String=\"a\" Replacement=\"" +
                                    std::string(BrXmlReader::kMaxReplacementUnits, 'b') + "\"/> --></A>");
    m_kDir.WriteFile("Grown.brx", "kept");
    EXPECT_FALSE(BrDocumentRoot::ConvertToBrx("Grown.xml"));
    EXPECT_EQ(m_kDir.ReadFile("Grown.brx"), "kept");
    std::filesystem::current_path(kPrevious);
}

TEST_F(DocumentTreeTest, ElementsNestedPastTheDepthLimitArePassedOverAndTheRestSaves) {
    // Has to stay above BrDocumentNode::kMaxDepth, or nothing would be passed over.
    g_iNestedDepth = 1100;
    BrDocumentRoot kRoot(6, 10, 11, 12, 13, 14);
    { BrDocumentReader kReader((m_kDir / "level.xml").c_str(), &kRoot); }
    std::uint32_t uiDepth = 0;
    // Follows the first child down from the root, which itself counts as depth zero, so exactly
    // kMaxDepth elements must hang below it.
    for (const BrDocumentNode* pkNode = &kRoot; !pkNode->GetChildren().IsEmpty();
         pkNode = pkNode->GetChildren().GetFirst()->m_pkValue) {
        ++uiDepth;
    }
    EXPECT_EQ(uiDepth, BrDocumentNode::kMaxDepth);
    EXPECT_TRUE(BrSerialiser::SaveObject((m_kDir / "deep.brx").c_str(), "Base", &kRoot, &BrBrxWriter::Create));
}

}  // namespace
