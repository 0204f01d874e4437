/*
 * Exercises the shader registry through its public calls and checks what it does to its cache, its
 * libraries, the renderer's shader list and the reports sent to an error callback. A scripted
 * shader can be told to fail its binding or attaching step, and a scripted library writes down
 * what it is asked, so a test can compare the registry's steps with the state left behind. The
 * fixture clears the shared report list and installs the recording callback before a test starts.
 * Many checks rest on reference counts and on the number of live objects, so the order in which
 * pointers are dropped matters.
 */
#include "engine/render/shaders/NiD3DShaderRegistry.h"

#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/object/NiRefObject.h"
#include "engine/render/shaders/NiD3DProgramLoader.h"
#include "engine/render/shaders/NiD3DShader.h"
#include "tests/engine/render/RenderGeometryFixtures.h"
#include "tests/engine/render/shaders/ShaderRendererTest.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The value -1 as an unsigned number. Keys print the implementation signed, so "Skin" with this
// value is filed as "Skin-1".
constexpr std::uint32_t kAsDefault = 0xFFFFFFFFu;

// One call of the error callback, its arguments kept in the order they came, so that whole lists
// of reports can be compared with ==.
struct Report {
    std::string m_kText;
    std::uint32_t m_uiCode;
    bool m_bFlag;
    bool operator==(const Report&) const = default;
};
// Lives outside the fixture because the callback is a plain function with no object to write to.
// It therefore outlasts a single test and has to be emptied in SetUp.
std::vector<Report> s_kReports;

// Copies the text into a string, so a report stays readable after the caller's buffer is gone.
int RecordReport(const char* pcText, std::uint32_t uiCode, bool bFlag) {
    s_kReports.push_back({pcText, uiCode, bFlag});
    return 0;
}

// Answers what the test asks of each set-up step.
class ScriptedShader : public NiD3DShader {
public:
    ScriptedShader(const char* pcName, std::uint32_t uiImplementation, bool bBinds = true, bool bAttaches = true)
        : m_bBinds(bBinds), m_bAttaches(bAttaches) {
        SetName(pcName);
        SetImplementation(uiImplementation);
    }
    // The base class runs first, so a scripted failure comes after the real binding was done. The
    // registry then faces a step that has already had effects, not one that never began.
    bool BindRenderer(NiDX9Renderer* pkRenderer) override { return NiD3DShader::BindRenderer(pkRenderer) && m_bBinds; }
    // As with binding, the base attaches before the scripted answer is applied, so a false here
    // can follow real work on the geometry.
    bool AttachToGeometry(NiGeometry* pkGeometry) override {
        return NiD3DShader::AttachToGeometry(pkGeometry) && m_bAttaches;
    }

private:
    bool m_bBinds;
    bool m_bAttaches;
};

// Makes shaders of one name and records what it is asked and told.
class ScriptedLibrary : public NiD3DShaderLibrary {
public:
    // A null pcMakes becomes an empty string, which matches no shader name a test asks for. The
    // log is kept by reference and must outlive the library, including the time the registry holds
    // it.
    ScriptedLibrary(const char* pcName, const char* pcMakes, std::vector<std::string>& rkLog)
        : NiD3DShaderLibrary(pcName), m_kMakes(pcMakes ? pcMakes : ""), m_rkLog(rkLog) {}
    NiD3DShaderInterface* GetShader(NiDX9Renderer*, const char* pcName, std::uint32_t uiImplementation) override {
        // Logged before the name is compared, so a library that declines also shows up in the log.
        m_rkLog.push_back(std::string(GetName()) + " asked " + pcName);
        if (m_kMakes != pcName) return nullptr;
        // The counted member keeps the new shader alive while a raw pointer to it is returned. It
        // also counts as a holder: a test that wants the shader to die must clear this member
        // first.
        m_spMade = new ScriptedShader(pcName, uiImplementation);
        return m_spMade;
    }
    // Writes to the log without calling the base class, so a test sees just whether it was given a
    // renderer or null.
    void SetRenderer(NiDX9Renderer* pkRenderer) override {
        m_rkLog.push_back(std::string(GetName()) + (pkRenderer ? " bound" : " unbound"));
    }
    NiPointer<NiD3DShaderInterface> m_spMade;

private:
    std::string m_kMakes;
    std::vector<std::string>& m_rkLog;
};

class NiD3DShaderRegistryTest : public test_support::ShaderRendererTest {
protected:
    void SetUp() override {
        ShaderRendererTest::SetUp();
        s_kReports.clear();
        Registry()->SetErrorCallback(&RecordReport);
    }
    static NiD3DShaderRegistry* Registry() { return NiD3DShaderRegistry::Get(); }
    // Each call builds a new shape. Used as an unnamed argument, the shape dies at the end of that
    // statement and gives up its reference to the shader.
    static NiPointer<NiTriShape> Shape() { return new NiTriShape(render_test::MakeShape(3, false, false, 0)); }
};

}  // namespace

TEST_F(NiD3DShaderRegistryTest, KeysAreTheNameFollowedByTheSignedImplementationAndNeverCut) {
    struct Case {
        std::string m_kName;
        std::uint32_t m_uiImplementation;
        std::string m_kKey;  // empty: refused
    };
    // With 258 characters, a one-digit implementation makes a key of 259, the longest accepted.
    // One more character in the name makes 260, which is refused.
    const std::string kLongest(258, 'n');
    const Case kCases[] = {
        {"Skin", 2, "Skin2"},
        {"Skin", kAsDefault, "Skin-1"},
        {"Skin", 0x80000000u, "Skin-2147483648"},
        {kLongest, 7, kLongest + "7"},  // 259 characters fit
        {kLongest + "n", 7, ""},
    };
    for (const Case& kCase : kCases) {
        char acKey[NiD3DShaderRegistry::KEY_SIZE];
        EXPECT_EQ(NiD3DShaderRegistry::MakeKey(kCase.m_kName.c_str(), kCase.m_uiImplementation, acKey),
                  !kCase.m_kKey.empty());
        // Checked for the refused case too: MakeKey must leave an empty string in the buffer, not
        // a shortened key.
        EXPECT_EQ(std::string(acKey), kCase.m_kKey);
    }

    // A name too long for its key is refused rather than filed under the key of another.
    ASSERT_TRUE(MakeRenderer());
    NiPointer<NiTriShape> spShape = Shape();
    // The name has 260 characters and "12" adds two more, so no key can be made. The attach must
    // fail before it changes the cache or the geometry.
    NiPointer<NiShader> spLong = new ScriptedShader((kLongest + "nn").c_str(), 12);
    EXPECT_FALSE(Registry()->AttachShader(spShape, spLong));
    EXPECT_EQ(Registry()->GetCachedCount(), 0u);
    EXPECT_EQ(spShape->GetShader(), nullptr);
}

TEST_F(NiD3DShaderRegistryTest, SkinIsCachedAsSkin2AndAsSkinMinus1AsTheDefaultChoice) {
    ASSERT_TRUE(MakeRenderer());
    NiPointer<NiTriShape> spShape = Shape();
    NiPointer<NiD3DShaderInterface> spSkin = new ScriptedShader("Skin", 2);
    ASSERT_TRUE(Registry()->AttachShader(spShape, NiPointer<NiShader>(spSkin)));
    // The cache is looked up by name and implementation together, here the key "Skin2".
    EXPECT_EQ(Registry()->FindCachedShader("Skin", 2), spSkin);
    EXPECT_EQ(spShape->GetShader(), spSkin);
    EXPECT_EQ(spSkin->GetRenderer(), m_spRenderer);
    EXPECT_EQ(m_spRenderer->GetShaderListEntry(0), spSkin);

    // A default-choice shader is found under -1 only.
    NiPointer<NiTriShape> spOther = Shape();
    NiPointer<NiD3DShaderInterface> spWater = new ScriptedShader("Water", 3);
    // From here the shader is filed under "Water-1" although its own implementation is 3, which is
    // why asking for 3 below finds nothing.
    spWater->SetDefaultChoice(true);
    ASSERT_TRUE(Registry()->AttachShader(spOther, NiPointer<NiShader>(spWater)));
    EXPECT_EQ(Registry()->FindCachedShader("Water", kAsDefault), spWater);
    EXPECT_EQ(Registry()->RetrieveShader("Water", kAsDefault, false), spWater);
    EXPECT_EQ(Registry()->RetrieveShader("Water", 3, false), nullptr);
    // Two entries: "Skin2" and "Water-1".
    EXPECT_EQ(Registry()->GetCachedCount(), 2u);

    // By name with -1, the shader found becomes the default choice.
    NiPointer<NiTriShape> spThird = Shape();
    // Clears the flag so that the check after the attach proves that AttachShaderByName set it.
    // The shader is then filed a second time, as "Skin-1", for the lookup with -1 to find.
    spSkin->SetDefaultChoice(false);
    Registry()->CacheShader(spSkin, kAsDefault);
    ASSERT_TRUE(Registry()->AttachShaderByName(spThird, "Skin", kAsDefault));
    EXPECT_TRUE(spSkin->IsDefaultChoice());
    EXPECT_EQ(spThird->GetShader(), spSkin);
    EXPECT_TRUE(s_kReports.empty());
}

TEST_F(NiD3DShaderRegistryTest, AnUnnamedShaderOnTwoGeometriesIsNamedOnceAndCachedOnce) {
    ASSERT_TRUE(MakeRenderer());
    // The counter is static and may have been moved on by earlier tests, so the expected name is
    // built from its present value rather than from a fixed number.
    const std::uint32_t uiCounter = NiD3DShaderRegistry::GetDefaultNameCounter();
    NiPointer<NiShader> spShader = new NiD3DShader();
    NiPointer<NiTriShape> spFirst = Shape();
    NiPointer<NiTriShape> spSecond = Shape();
    ASSERT_TRUE(Registry()->AttachShader(spFirst, spShader));
    ASSERT_TRUE(Registry()->AttachShader(spSecond, spShader));
    EXPECT_EQ(std::string(spShader->GetName()), "NiD3DShader" + std::to_string(uiCounter));
    EXPECT_EQ(NiD3DShaderRegistry::GetDefaultNameCounter(), uiCounter + 1);
    // An attached shader that was given no implementation is filed under 0, so its key is the
    // generated name followed by "0".
    EXPECT_EQ(Registry()->FindCachedShader(spShader->GetName(), 0), spShader);
    EXPECT_EQ(Registry()->GetCachedCount(), 1u);
    EXPECT_EQ(m_spRenderer->GetShaderListCount(), 1u);
    EXPECT_EQ(spFirst->GetShader(), spShader);
    EXPECT_EQ(spSecond->GetShader(), spShader);

    // Detaching drops the geometry's reference only; no geometry is refused.
    EXPECT_TRUE(Registry()->DetachShader(spFirst));
    EXPECT_EQ(spFirst->GetShader(), nullptr);
    // The two references are spShader and the second shape. The cache entry adds none, which is
    // what lets a shader die while it is still cached.
    EXPECT_EQ(spShader->GetReferenceCount(), 2u);
    EXPECT_FALSE(Registry()->DetachShader(nullptr));
}

TEST_F(NiD3DShaderRegistryTest, ADifferentShaderUnderACachedNameAndImplementationChangesNothing) {
    ASSERT_TRUE(MakeRenderer());
    NiPointer<NiShader> spFirst = new ScriptedShader("Skin", 2);
    NiPointer<NiShader> spPlain = new NiShader();
    NiPointer<NiTriShape> spOwner = Shape();
    NiPointer<NiTriShape> spOther = Shape();
    // Gives the shape a shader of its own, so that "unchanged" can be told apart from "cleared to
    // null" after the refused attach.
    spOther->SetShader(spPlain);
    ASSERT_TRUE(Registry()->AttachShader(spOwner, spFirst));

    NiPointer<NiShader> spSecond = new ScriptedShader("Skin", 2);
    EXPECT_FALSE(Registry()->AttachShader(spOther, spSecond));
    EXPECT_EQ(spOwner->GetShader(), spFirst);
    EXPECT_EQ(spOther->GetShader(), spPlain);
    EXPECT_EQ(Registry()->FindCachedShader("Skin", 2), spFirst);
    EXPECT_EQ(Registry()->GetCachedCount(), 1u);
    // Just the test's own pointer is left: the refused attach must not keep a reference in the
    // shape, the cache or elsewhere.
    EXPECT_EQ(spSecond->GetReferenceCount(), 1u);
    // Only shaders of the renderer's kind are attached.
    EXPECT_FALSE(Registry()->AttachShader(spOther, spPlain));
    EXPECT_FALSE(Registry()->AttachShader(nullptr, spFirst));
}

TEST_F(NiD3DShaderRegistryTest, AFailedSetUpReportsAndLeavesGeometryAndCacheAsTheyWere) {
    ASSERT_TRUE(MakeRenderer());
    struct Case {
        bool m_bBinds;
        bool m_bAttaches;
        const char* m_pcReport;
    };
    // One case fails at binding and the other at attaching. The report names the step and the
    // shader, and the shader's implementation does not appear in the text.
    const Case kCases[] = {{false, true, "Initialize on Glass failed\n"},
                           {true, false, "SetupGeometry on Glass failed\n"}};
    for (const Case& kCase : kCases) {
        s_kReports.clear();
        // The shape starts with a working shader, so a failed attach has something to put back.
        // Expecting null would not show whether the previous shader was kept.
        NiPointer<NiShader> spPrevious = new ScriptedShader("Stone", 1);
        NiPointer<NiTriShape> spShape = Shape();
        ASSERT_TRUE(Registry()->AttachShader(spShape, spPrevious));
        NiPointer<NiShader> spGlass = new ScriptedShader("Glass", 1, kCase.m_bBinds, kCase.m_bAttaches);
        EXPECT_FALSE(Registry()->AttachShader(spShape, spGlass));
        EXPECT_EQ(s_kReports, (std::vector<Report>{{kCase.m_pcReport, 1, false}}));
        EXPECT_EQ(spShape->GetShader(), spPrevious);
        EXPECT_EQ(Registry()->FindCachedShader("Glass", 1), nullptr);
        // The caller's counted pointer keeps the shader it passed.
        EXPECT_EQ(spGlass->GetReferenceCount(), 1u);
        Registry()->ClearCache();
    }
    // A shader nobody else holds goes with its failed set-up, and leaves nothing behind.
    const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
    NiPointer<NiTriShape> spShape = Shape();
    // Taken with the shape alive and before the shader is made. An equal count after the failed
    // attach means the shader was destroyed, and the last check shows that the counter does see
    // new objects.
    const std::uint32_t uiWithShape = NiRefObject::LiveObjectCount();
    EXPECT_FALSE(Registry()->AttachShader(spShape, new ScriptedShader("Glass", 1, false)));
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiWithShape);
    EXPECT_EQ(Registry()->GetCachedCount(), 0u);
    EXPECT_GT(uiWithShape, uiLive);
}

TEST_F(NiD3DShaderRegistryTest, AFailedSetUpOfADefaultChoiceShaderLeavesTheEntryUnderMinus1AsItWas) {
    ASSERT_TRUE(MakeRenderer());
    NiPointer<NiTriShape> spShape = Shape();
    // Found under its own implementation it never is, so every attach caches it under -1:
    // that entry may be its own from an earlier attach, or another shader's.
    NiPointer<NiD3DShaderInterface> spGlass = new ScriptedShader("Glass", 1, true, false);
    spGlass->SetDefaultChoice(true);
    NiPointer<NiD3DShaderInterface> spOther = new ScriptedShader("Glass", 4);
    // Another name whose own key is the same text: "Glass-" and 1 make "Glass-1" too.
    NiPointer<NiD3DShaderInterface> spLookalike = new ScriptedShader("Glass-", 1);
    // The three holders reach the same key "Glass-1": the shader itself under -1, another "Glass"
    // under -1, and "Glass-" under 1. Undoing the failed attach must restore whichever was there,
    // not simply erase the key. The raw pointers are valid because the counted pointers above
    // outlive the loop.
    const struct {
        NiD3DShaderInterface* m_pkHolder;
        std::uint32_t m_uiCachedAs;
    } akHolders[] = {{spGlass, kAsDefault}, {spOther, kAsDefault}, {spLookalike, 1}};
    for (const auto& kHolder : akHolders) {
        SCOPED_TRACE(kHolder.m_pkHolder->GetName());
        Registry()->ClearCache();
        Registry()->CacheShader(kHolder.m_pkHolder, kHolder.m_uiCachedAs);
        EXPECT_FALSE(Registry()->AttachShader(spShape, NiPointer<NiShader>(spGlass)));
        // The lookup goes by the key's text, so asking for "Glass" with -1 also returns the shader
        // named "Glass-" when that one is filed there.
        EXPECT_EQ(Registry()->FindCachedShader("Glass", kAsDefault), kHolder.m_pkHolder);
        EXPECT_EQ(Registry()->GetCachedCount(), 1u);
    }
    Registry()->ClearCache();
}

// Since entries hold no reference, a dying shader must be taken out of the cache or a lookup would
// return a dangling pointer. Rebuilding the key from its current name and implementation is not
// enough, and the cases below each make that key differ from the filed one or use the plain
// interface type.
TEST_F(NiD3DShaderRegistryTest, ADyingShaderLeavesEveryCacheEntryThatHoldsIt) {
    ASSERT_TRUE(MakeRenderer());
    std::vector<std::string> kLog;
    // Each way a shader comes to be cached under a key its own name and implementation do
    // not give; the key to look under once it died.
    struct Case {
        const char* m_pcWay;
        std::string m_kName;
        std::uint32_t m_uiImplementation;
    };
    const Case kCases[] = {{"made by a library for another implementation", "Water", 4},
                           {"cached under another implementation", "Skin", 7},
                           {"renamed after caching", "Stone", 2},
                           {"cached while a default choice, then not", "Glass", kAsDefault},
                           {"of the plain interface kind", "Plain", 3}};
    for (const Case& kCase : kCases) {
        SCOPED_TRACE(kCase.m_pcWay);
        Registry()->ClearCache();
        // The library of an earlier case is still held by the registry and would otherwise be
        // asked again in this one.
        Registry()->RemoveAllLibraries();
        NiPointer<ScriptedLibrary> spLibrary;
        NiPointer<NiD3DShaderInterface> spShader;
        // The position of the case in the table picks its set-up, so the rows of kCases and the
        // switch labels must stay in the same order.
        switch (&kCase - kCases) {
            case 0:
                spLibrary = new ScriptedLibrary("WaterLib", "Water", kLog);
                Registry()->AddLibrary(spLibrary);
                spShader = Registry()->RetrieveShader("Water", 4, false);
                ASSERT_NE(spShader, nullptr);
                // The entry stays filed as "Water4" while the shader's own key is now "Water0".
                spShader->SetImplementation(0);  // the library's own choice
                // Drops the library's reference, leaving spShader as the last holder, so that
                // clearing it below really destroys the shader.
                spLibrary->m_spMade = nullptr;
                break;
            case 1:
                spShader = new ScriptedShader("Skin", 2);
                Registry()->CacheShader(spShader, 7);
                break;
            case 2:
                spShader = new ScriptedShader("Stone", 2);
                Registry()->CacheShader(spShader, 2);
                // The entry is still "Stone2", but a key built from the new name would be
                // "Granite2".
                spShader->SetName("Granite");
                break;
            case 3:
                spShader = new ScriptedShader("Glass", 1);
                spShader->SetDefaultChoice(true);
                // The temporary shape is gone after this statement, and its reference with it. The
                // attach files the shader as "Glass-1"; with the flag cleared next, its own key
                // becomes "Glass1".
                ASSERT_TRUE(Registry()->AttachShader(Shape(), NiPointer<NiShader>(spShader)));
                spShader->SetDefaultChoice(false);
                break;
            default:
                // Uses the interface class itself, so leaving the cache cannot depend on the
                // destructor of a derived shader class.
                spShader = new NiD3DShaderInterface();
                spShader->SetName("Plain");
                spShader->SetImplementation(3);
                Registry()->CacheShader(spShader, 3);
                break;
        }
        ASSERT_EQ(Registry()->FindCachedShader(kCase.m_kName.c_str(), kCase.m_uiImplementation), spShader);
        // The last reference goes here, and the destruction must clear the entry on its own, with
        // no call to the registry from the test.
        spShader = nullptr;
        EXPECT_EQ(Registry()->FindCachedShader(kCase.m_kName.c_str(), kCase.m_uiImplementation), nullptr);
        EXPECT_EQ(Registry()->GetCachedCount(), 0u);
    }
    // Another shader under the dying one's key keeps its entry.
    NiPointer<NiD3DShaderInterface> spKept = new ScriptedShader("Skin", 2);
    Registry()->CacheShader(spKept, 2);
    // Never cached, yet its own key "Skin2" is the one spKept is filed under. Removal has to
    // compare the shader held by the entry, as removing by key alone would throw out spKept.
    NiPointer<NiD3DShaderInterface> spOther = new ScriptedShader("Skin", 2);
    spOther = nullptr;
    EXPECT_EQ(Registry()->FindCachedShader("Skin", 2), spKept);
}

TEST_F(NiD3DShaderRegistryTest, RetrieveReportsAnEmptyNameAlwaysAndAMissingShaderOnlyWhenAsked) {
    // Unbound: nothing is found and nothing reported through the callback.
    EXPECT_EQ(Registry()->RetrieveShader("Skin", 2, true), nullptr);
    EXPECT_TRUE(s_kReports.empty());

    ASSERT_TRUE(MakeRenderer());
    const Report kEmptyName{"Attempting to RetrieveShader w/out a valid name!\n", 1, false};
    // Reporting is switched off in both calls, yet each still gives a report: a bad name is
    // treated as a caller's mistake, not as a missing shader.
    EXPECT_EQ(Registry()->RetrieveShader("", 2, false), nullptr);
    EXPECT_EQ(Registry()->RetrieveShader(nullptr, 2, false), nullptr);
    EXPECT_EQ(s_kReports, (std::vector<Report>{kEmptyName, kEmptyName}));

    s_kReports.clear();
    EXPECT_EQ(Registry()->RetrieveShader("Water", 3, false), nullptr);
    EXPECT_TRUE(s_kReports.empty());
    // The message prints the implementation signed, as the keys do, so the default choice reads as
    // -1.
    EXPECT_EQ(Registry()->RetrieveShader("Water", kAsDefault, true), nullptr);
    EXPECT_EQ(s_kReports, (std::vector<Report>{{"Failed to find shader Water, Implementation -1\n", 1, false}}));

    // By name: the missing shader is reported twice, the second time as not found.
    s_kReports.clear();
    NiPointer<NiTriShape> spShape = Shape();
    // The lookup inside gives the first report with code 1, and the attach adds its own with code
    // 0x100.
    EXPECT_FALSE(Registry()->AttachShaderByName(spShape, "Water", 3));
    EXPECT_EQ(s_kReports, (std::vector<Report>{{"Failed to find shader Water, Implementation 3\n", 1, false},
                                               {"Cannot find shader Water, Implementation 3\n", 0x100, false}}));
    EXPECT_EQ(spShape->GetShader(), nullptr);
}

TEST_F(NiD3DShaderRegistryTest, LibrariesMakeShadersInTurnAndFollowTheRenderer) {
    std::vector<std::string> kLog;
    NiPointer<ScriptedLibrary> spStone = new ScriptedLibrary("StoneLib", "Stone", kLog);
    NiPointer<ScriptedLibrary> spWater = new ScriptedLibrary("WaterLib", "Water", kLog);
    // Added before there is a renderer, so the registry has to pass the renderer on to libraries
    // already filed once it is made.
    Registry()->AddLibrary(spStone);
    Registry()->AddLibrary(spWater);
    EXPECT_EQ(Registry()->GetLibraryCount(), 2u);
    // One reference is the test's pointer and the other the registry's.
    EXPECT_EQ(spStone->GetReferenceCount(), 2u);
    EXPECT_EQ(Registry()->FindLibrary("WaterLib"), spWater);
    EXPECT_EQ(Registry()->FindLibrary("LavaLib"), nullptr);

    ASSERT_TRUE(MakeRenderer());
    // The order in which the registry visits its libraries is not part of what is tested, so the
    // log is sorted before comparing.
    std::sort(kLog.begin(), kLog.end());
    EXPECT_EQ(kLog, (std::vector<std::string>{"StoneLib bound", "WaterLib bound"}));

    // The first library that makes the shader wins; it is cached, listed and bound.
    kLog.clear();
    NiD3DShaderInterface* pkWater = Registry()->RetrieveShader("Water", 4, true);
    ASSERT_NE(pkWater, nullptr);
    EXPECT_EQ(pkWater, spWater->m_spMade);
    // WaterLib must be the last one asked, because the search stops at the first library that
    // makes the shader. StoneLib may or may not have been asked before it, hence one or two
    // entries.
    EXPECT_EQ(kLog.back(), "WaterLib asked Water");
    EXPECT_LE(kLog.size(), 2u);
    EXPECT_EQ(Registry()->FindCachedShader("Water", 4), pkWater);
    EXPECT_EQ(m_spRenderer->GetShaderListEntry(0), pkWater);
    EXPECT_EQ(pkWater->GetRenderer(), m_spRenderer);
    // Found again in the cache without asking.
    kLog.clear();
    EXPECT_EQ(Registry()->RetrieveShader("Water", 4, true), pkWater);
    EXPECT_TRUE(kLog.empty());

    // Iteration visits each library once.
    std::vector<NiD3DShaderLibrary*> kSeen;
    // The caller passes no iterator, so the position is kept behind these calls and such walks
    // should not be nested.
    for (NiD3DShaderLibrary* pkLibrary = Registry()->FirstLibrary(); pkLibrary; pkLibrary = Registry()->NextLibrary()) {
        kSeen.push_back(pkLibrary);
    }
    std::sort(kSeen.begin(), kSeen.end(), [](auto* a, auto* b) { return std::string(a->GetName()) < b->GetName(); });
    EXPECT_EQ(kSeen, (std::vector<NiD3DShaderLibrary*>{spStone, spWater}));

    kLog.clear();
    // Giving up the renderer tells the libraries to unbind and empties the cache. The water shader
    // is still alive in spWater->m_spMade, so the zero count below comes from clearing, not from
    // the shader dying.
    m_spRenderer = nullptr;
    std::sort(kLog.begin(), kLog.end());
    EXPECT_EQ(kLog, (std::vector<std::string>{"StoneLib unbound", "WaterLib unbound"}));
    EXPECT_EQ(Registry()->GetRenderer(), nullptr);
    EXPECT_EQ(Registry()->GetCachedCount(), 0u);
}

TEST_F(NiD3DShaderRegistryTest, ALibraryIsReplacedByNameAndRemovedOnlyWhenNobodyElseHoldsIt) {
    std::vector<std::string> kLog;
    const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
    NiPointer<ScriptedLibrary> spOld = new ScriptedLibrary("Lib", "Stone", kLog);
    Registry()->AddLibrary(spOld);
    NiPointer<ScriptedLibrary> spNew = new ScriptedLibrary("Lib", "Water", kLog);
    Registry()->AddLibrary(spNew);
    EXPECT_EQ(Registry()->GetLibraryCount(), 1u);
    // Filing a second library as "Lib" released the registry's reference to the first, which
    // leaves just spOld.
    EXPECT_EQ(spOld->GetReferenceCount(), 1u);
    EXPECT_EQ(Registry()->FindLibrary("Lib"), spNew);

    // The caller holds it: it stays filed.
    Registry()->RemoveLibrary("Lib");
    EXPECT_EQ(Registry()->FindLibrary("Lib"), spNew);
    // After this the registry is the sole holder of the new library, so the next RemoveLibrary
    // succeeds and destroys it. The first call found two references and left it filed.
    spNew = nullptr;
    spOld = nullptr;
    Registry()->RemoveLibrary("Lib");
    EXPECT_EQ(Registry()->FindLibrary("Lib"), nullptr);
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);

    // Libraries of another renderer's kind and none are not filed.
    NiPointer<NiShaderLibrary> spPlain = new NiShaderLibrary("Plain");
    Registry()->AddLibrary(spPlain);
    Registry()->AddLibrary(nullptr);
    EXPECT_EQ(Registry()->GetLibraryCount(), 0u);
    EXPECT_EQ(Registry()->FirstLibrary(), nullptr);

    // No pointer is kept here, so the registry holds the sole references and RemoveAllLibraries
    // must destroy both. The live count at the end confirms it.
    Registry()->AddLibrary(new ScriptedLibrary("A", "", kLog));
    Registry()->AddLibrary(new ScriptedLibrary("B", "", kLog));
    Registry()->RemoveAllLibraries();
    EXPECT_EQ(Registry()->GetLibraryCount(), 0u);
    spPlain = nullptr;
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
}

TEST_F(NiD3DShaderRegistryTest, ReleasedShadersAreRestoredAndListedAgain) {
    ASSERT_TRUE(MakeRenderer());
    NiPointer<NiShader> spShader = new ScriptedShader("Skin", 2);
    NiPointer<NiTriShape> spShape = Shape();
    ASSERT_TRUE(Registry()->AttachShader(spShape, spShader));
    auto* pkShader = static_cast<NiD3DShaderInterface*>(spShader.Get());

    // Releasing takes the shader off the renderer's list and makes it not ready, but the shape and
    // spShader still hold it, so it can be restored without being attached again.
    Registry()->ReleaseShaders();
    EXPECT_EQ(m_spRenderer->GetShaderListCount(), 0u);
    EXPECT_FALSE(pkShader->IsReady());
    Registry()->RestoreShaders();
    EXPECT_TRUE(pkShader->IsReady());
    EXPECT_EQ(pkShader->GetRenderer(), m_spRenderer);
    // One entry, not two: restoring must not list the shader twice.
    EXPECT_EQ(m_spRenderer->GetShaderListCount(), 1u);
    EXPECT_EQ(m_spRenderer->GetShaderListEntry(0), pkShader);
}

TEST_F(NiD3DShaderRegistryTest, VersionTokensSuffixAndProgramDirectories) {
    NiD3DShaderRegistry& kRegistry = *Registry();
    // The high word marks the kind, 0xFFFF for pixel and 0xFFFE for vertex shaders. The major
    // version is in the next byte and the minor in the lowest, so pixel version 1.4 gives
    // 0xFFFF0104.
    EXPECT_EQ(kRegistry.MakePixelShaderVersion(2, 0), 0xFFFF0200u);
    EXPECT_EQ(kRegistry.MakePixelShaderVersion(1, 4), 0xFFFF0104u);
    EXPECT_EQ(kRegistry.MakeVertexShaderVersion(3, 1), 0xFFFE0301u);
    EXPECT_EQ(kRegistry.GetPixelShaderMajorVersion(0xFFFF0104u), 1u);
    EXPECT_EQ(kRegistry.GetPixelShaderMinorVersion(0xFFFF0104u), 4u);
    EXPECT_EQ(kRegistry.GetVertexShaderMajorVersion(0xFFFE0301u), 3u);
    EXPECT_EQ(kRegistry.GetVertexShaderMinorVersion(0xFFFE0301u), 1u);
    EXPECT_STREQ(kRegistry.GetRendererSuffix(), "DX9");

    // Without a program loader: none and nothing.
    NiD3DProgramLoader::Destroy();
    NiShaderRegistry::DirectoryIterator pvIterator = nullptr;
    kRegistry.AddProgramDirectory("Shaders");
    kRegistry.RemoveProgramDirectory("Shaders");
    kRegistry.RemoveAllProgramDirectories();
    EXPECT_EQ(kRegistry.FirstProgramDirectory(pvIterator), nullptr);
    EXPECT_EQ(kRegistry.NextProgramDirectory(pvIterator), nullptr);

    // With one, the loader's list in its order (the newest first).
    ASSERT_NE(NiD3DProgramLoader::Create(), nullptr);
    kRegistry.AddProgramDirectory("Data/Shaders");
    kRegistry.AddProgramDirectory("Extra");
    kRegistry.AddProgramDirectory("Old");
    kRegistry.RemoveProgramDirectory("Old");
    std::vector<std::string> kSeen;
    for (const char* pcPath = kRegistry.FirstProgramDirectory(pvIterator); pcPath;
         pcPath = kRegistry.NextProgramDirectory(pvIterator)) {
        kSeen.emplace_back(pcPath);
    }
    // "Extra" was added after "Data/Shaders" and so comes first, and the forward slash is stored
    // as a backslash. "Old" was removed before the walk.
    EXPECT_EQ(kSeen, (std::vector<std::string>{"Extra", "Data\\Shaders"}));
    // The walk leaves the iterator null at its end.
    EXPECT_EQ(pvIterator, nullptr);
    kRegistry.RemoveAllProgramDirectories();
    EXPECT_EQ(kRegistry.FirstProgramDirectory(pvIterator), nullptr);
    NiD3DProgramLoader::Destroy();
}

TEST_F(NiD3DShaderRegistryTest, NamedEntriesLeaveWithTheirLastReference) {
    const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
    NiPointer<NiShaderLibrary> spShared = new NiShaderLibrary("Shared");
    // The entry takes a counted reference of its own, unlike a cached shader, so the count goes
    // from 1 to 2.
    ASSERT_TRUE(NiD3DShaderRegistry::SetNamedEntry("Noise", spShared));
    EXPECT_EQ(spShared->GetReferenceCount(), 2u);
    // Another holder: one reference goes, the entry stays.
    EXPECT_TRUE(NiD3DShaderRegistry::ReleaseNamedEntry("Noise"));
    EXPECT_EQ(Registry()->GetNamedEntryCount(), 1u);
    // The entry gave up its reference but still points to the object, so it is now kept alive by
    // spShared alone.
    EXPECT_EQ(spShared->GetReferenceCount(), 1u);
    // Puts back the reference the entry gave up. Without it, clearing spShared would destroy the
    // object while the entry still pointed to it.
    spShared->AddReference();
    spShared = nullptr;
    // The entry's is the last: it leaves and the object goes.
    EXPECT_TRUE(NiD3DShaderRegistry::ReleaseNamedEntry("Noise"));
    EXPECT_EQ(Registry()->GetNamedEntryCount(), 0u);
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive);
    EXPECT_FALSE(NiD3DShaderRegistry::ReleaseNamedEntry("Noise"));
    EXPECT_FALSE(NiD3DShaderRegistry::ReleaseNamedEntry(nullptr));

    // Entries still filed go with the registry.
    ASSERT_TRUE(NiD3DShaderRegistry::SetNamedEntry("Grain", new NiShaderLibrary("Grain")));
    NiDX9RendererLibrary::Shutdown();
    // The starting count included the registry, which SetUp had already made. Shutdown destroys it
    // together with the "Grain" library, so the result is one below the start.
    EXPECT_EQ(NiRefObject::LiveObjectCount(), uiLive - 1);  // the registry itself too
    // With the registry gone, the static calls must report failure instead of reaching into it or
    // making a new one.
    EXPECT_FALSE(NiD3DShaderRegistry::ReleaseNamedEntry("Grain"));
    EXPECT_FALSE(NiD3DShaderRegistry::SetNamedEntry("Grain", nullptr));
}
