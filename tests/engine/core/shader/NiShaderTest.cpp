/*
 * Checks shader naming and the shader registry, whose static operations forward to one global
 * registry object. RecordingRegistry is installed as that object to show which calls arrive and in
 * what order, while a plain NiShaderRegistry shows the answers of the base class. The global
 * registry is state shared between the tests, so each test that sets one must end with
 * DestroyRegistry.
 */
#include "engine/core/object/NiPointer.h"
#include "engine/core/shader/NiShader.h"
#include "engine/core/shader/NiShaderLibrary.h"
#include "engine/core/shader/NiShaderRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the static operations ask of the global registry.
class RecordingRegistry : public NiShaderRegistry {
public:
    // The list belongs to the test and must outlive the registry, since calls are still recorded
    // while the registry is being destroyed.
    explicit RecordingRegistry(std::vector<std::string>& rkCalls) : m_rkCalls(rkCalls) {}

    bool AttachShaderByName(NiGeometry*, const char* pcName, std::uint32_t uiImplementation) override {
        // Answers true on each call, so a false seen by a test comes from the static function and
        // not from here.
        m_rkCalls.push_back("attach " + std::string(pcName) + " " + std::to_string(uiImplementation));
        return true;
    }
    bool DetachShader(NiGeometry*) override {
        m_rkCalls.push_back("detach");
        return true;
    }
    void ClearCache() override { m_rkCalls.push_back("clear cache"); }
    void RemoveAllLibraries() override { m_rkCalls.push_back("remove libraries"); }

private:
    std::vector<std::string>& m_rkCalls;
};

// An invented address that must not be dereferenced. It only has to differ from null, and
// RecordingRegistry ignores the geometry it is given.
NiGeometry* const kSomeGeometry = reinterpret_cast<NiGeometry*>(0x1000);

TEST(NiShaderTest, AnEmptyOrNullNameLeavesTheShaderUnnamed) {
    NiPointer<NiShader> spShader = new NiShader();
    EXPECT_EQ(spShader->GetName(), nullptr);
    EXPECT_EQ(spShader->GetImplementation(), 0u);
    spShader->SetName("Skin");
    EXPECT_STREQ(spShader->GetName(), "Skin");
    spShader->SetName("");
    // An empty name is not kept as an empty string: GetName goes back to null, as for a shader
    // that was never named.
    EXPECT_EQ(spShader->GetName(), nullptr);
    spShader->SetName("Water");
    spShader->SetName(nullptr);
    EXPECT_EQ(spShader->GetName(), nullptr);
    EXPECT_TRUE(spShader->HasExactType(NiShader::ms_kTypeObject));
    EXPECT_STREQ(NiShader::ms_kTypeObject.GetName(), "NiShader");
    // A shader's type has no base, so it starts a hierarchy of its own.
    EXPECT_EQ(NiShader::ms_kTypeObject.GetBase(), nullptr);
}

TEST(NiShaderTest, ANameSetFromTheShadersOwnTextIsKept) {
    // Two lengths are tried in case short and long names are stored differently.
    for (const char* pcName : {"Skin", "A much longer shader name than the short one"}) {
        NiPointer<NiShader> spShader = new NiShader();
        spShader->SetName(pcName);
        // The argument points into the text about to be replaced, so the new name must be copied
        // before the old one is released.
        spShader->SetName(spShader->GetName());
        EXPECT_STREQ(spShader->GetName(), pcName);
    }
}

TEST(NiShaderRegistryTest, WithoutARegistryEveryStaticOperationAnswersNo) {
    // Fails if an earlier test left its registry installed.
    ASSERT_EQ(NiShaderRegistry::GetRegistry(), nullptr);
    EXPECT_FALSE(NiShaderRegistry::AttachShaderByNameGlobal(kSomeGeometry, "Skin", 1));
    EXPECT_FALSE(NiShaderRegistry::DetachShaderGlobal(kSomeGeometry));
    EXPECT_FALSE(NiShaderRegistry::ClearCacheGlobal());
    EXPECT_EQ(NiShaderRegistry::ReportError(7, true, "lost %d", 1), 0);
}

TEST(NiShaderRegistryTest, StaticOperationsReachTheGlobalRegistryForRealGeometryOnly) {
    std::vector<std::string> kCalls;
    NiShaderRegistry::SetRegistry(new RecordingRegistry(kCalls));
    EXPECT_TRUE(NiShaderRegistry::AttachShaderByNameGlobal(kSomeGeometry, "Skin", 2));
    EXPECT_FALSE(NiShaderRegistry::AttachShaderByNameGlobal(nullptr, "Skin", 2));
    EXPECT_TRUE(NiShaderRegistry::DetachShaderGlobal(kSomeGeometry));
    EXPECT_FALSE(NiShaderRegistry::DetachShaderGlobal(nullptr));
    EXPECT_TRUE(NiShaderRegistry::ClearCacheGlobal());
    // Three entries for five calls: the two with null geometry were turned away before reaching
    // the registry.
    EXPECT_EQ(kCalls, (std::vector<std::string>{"attach Skin 2", "detach", "clear cache"}));
    NiShaderRegistry::DestroyRegistry();
}

TEST(NiShaderRegistryTest, DestroyingTheGlobalRegistryClearsItsShadersFirst) {
    std::vector<std::string> kCalls;
    NiShaderRegistry::SetRegistry(new RecordingRegistry(kCalls));
    NiShaderRegistry::DestroyRegistry();
    EXPECT_EQ(NiShaderRegistry::GetRegistry(), nullptr);
    // These overrides can be recorded only while the object is still a whole RecordingRegistry.
    // Called from the base class destructor, they would resolve to the base versions and leave the
    // list empty.
    EXPECT_EQ(kCalls, (std::vector<std::string>{"clear cache", "remove libraries"}));

    // Another registry dying while one is global asks the global one to clear.
    std::vector<std::string> kGlobalCalls;
    std::vector<std::string> kOtherCalls;
    NiShaderRegistry::SetRegistry(new RecordingRegistry(kGlobalCalls));
    { NiPointer<NiShaderRegistry> spOther = new RecordingRegistry(kOtherCalls); }
    EXPECT_EQ(kGlobalCalls, (std::vector<std::string>{"clear cache", "remove libraries"}));
    // The dying registry gets no calls itself; its end is felt only by the global one.
    EXPECT_TRUE(kOtherCalls.empty());
    NiShaderRegistry::DestroyRegistry();
}

TEST(NiShaderRegistryTest, TheBaseKnowsNoShaderLibraryOrDirectory) {
    NiPointer<NiShaderRegistry> spRegistry = new NiShaderRegistry();
    NiPointer<NiShaderLibrary> spLibrary = new NiShaderLibrary(nullptr);
    EXPECT_STREQ(spLibrary->GetName(), "");
    spRegistry->AddLibrary(spLibrary);
    // Searches for the very name the library has, so the null shows that AddLibrary did not keep
    // it.
    EXPECT_EQ(spRegistry->FindLibrary(""), nullptr);
    EXPECT_EQ(spRegistry->FirstLibrary(), nullptr);
    EXPECT_EQ(spRegistry->NextLibrary(), nullptr);
    // Only spLibrary holds the library, so AddLibrary took no reference either.
    EXPECT_EQ(spLibrary->GetReferenceCount(), 1u);
    EXPECT_EQ(spRegistry->RetrieveShader("Skin", 2, true), nullptr);
    EXPECT_EQ(spRegistry->FindCachedShader("Skin", 2), nullptr);
    EXPECT_EQ(spRegistry->MakePixelShaderVersion(2, 0), 0u);
    EXPECT_EQ(spRegistry->MakeVertexShaderVersion(2, 0), 0u);
    EXPECT_STREQ(spRegistry->GetRendererSuffix(), "");
    NiShaderRegistry::DirectoryIterator pvIterator = nullptr;
    spRegistry->AddProgramDirectory("Shaders");
    EXPECT_EQ(spRegistry->FirstProgramDirectory(pvIterator), nullptr);
}

// The callback below captures nothing and leaves what it received in these two variables for the
// test to read.
int s_iLastCode = 0;
std::string s_kLastMessage;

TEST(NiShaderRegistryTest, ReportErrorFormatsForTheCallbackAndAnswersItsResult) {
    NiShaderRegistry::SetRegistry(new NiShaderRegistry());
    EXPECT_EQ(NiShaderRegistry::ReportError(3, false, "no callback"), 0);
    NiShaderRegistry::GetRegistry()->SetErrorCallback([](const char* pcMessage, std::uint32_t uiCode, bool bFlag) {
        s_kLastMessage = pcMessage;
        s_iLastCode = static_cast<int>(uiCode);
        // Two different results show both that the flag arrives and that the callback's answer is
        // passed back; true must give 5.
        return bFlag ? 5 : 6;
    });
    EXPECT_EQ(NiShaderRegistry::ReportError(42, true, "shader %s missing (%u)", "Skin", 3u), 5);
    EXPECT_EQ(s_kLastMessage, "shader Skin missing (3)");
    EXPECT_EQ(s_iLastCode, 42);

    // Longer messages are cut to the buffer.
    const std::string kLong(3000, 'x');
    NiShaderRegistry::ReportError(1, false, "%s", kLong.c_str());
    // One character of the buffer goes to the terminating null. The 3000 characters must stay more
    // than ERROR_TEXT_SIZE for the cut to be tested.
    EXPECT_EQ(s_kLastMessage.size(), NiShaderRegistry::ERROR_TEXT_SIZE - 1);
    NiShaderRegistry::DestroyRegistry();
}

}  // namespace
