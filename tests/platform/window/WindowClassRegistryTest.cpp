/*
 * Checks the table of window classes: lookup by name, the registrations it turns down, and its
 * fixed capacity. Desc builds a description that registers as it stands, and each refusal case
 * then spoils one thing about it or about the state of the registry.
 */
#include "platform/window/WindowClassRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

platform::MessageResult Procedure(platform::WindowHandle, std::uint32_t, platform::MessageFirst,
                                  platform::MessageSecond) {
    return 0;
}

// The name arrives as a view, so the caller's string must live through the Register call; a
// temporary in the same statement does.
platform::WindowClassDesc Desc(std::string_view name, platform::WindowProcedure procedure = &Procedure) {
    platform::WindowClassDesc desc;
    desc.m_kName = name;
    desc.m_uiStyle = platform::kClassHorizontalRedraw | platform::kClassVerticalRedraw;
    desc.m_pfnProcedure = procedure;
    desc.m_uiBackground = platform::kBackgroundWhite;
    desc.m_uiMenu = 101;
    return desc;
}

TEST(WindowClassRegistry, FindsARegisteredClassByNameIgnoringCase) {
    platform::WindowClassRegistry registry;
    ASSERT_TRUE(registry.Register(Desc("Tessivar Application")));
    const auto* entry = registry.Find("TESSIVAR application");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Name(), "Tessivar Application");
    // The two redraw styles set by Desc combine to 3.
    EXPECT_EQ(entry->m_uiStyle, 3u);
    EXPECT_EQ(entry->m_pfnProcedure, &Procedure);
    EXPECT_EQ(entry->m_uiMenu, 101u);
    // A name matches as a whole; the beginning of a registered name finds nothing.
    EXPECT_EQ(registry.Find("Tessivar"), nullptr);
}

TEST(WindowClassRegistry, RefusesBadRegistrations) {
    platform::WindowClassRegistry registry;
    ASSERT_TRUE(registry.Register(Desc("Main")));
    // The limit itself is allowed: kMaxNameLength characters register, one more is refused.
    const std::string longest(platform::WindowClassRegistry::kMaxNameLength, 'x');
    const std::string tooLong(platform::WindowClassRegistry::kMaxNameLength + 1, 'x');
    EXPECT_FALSE(registry.Register(Desc("")));
    EXPECT_FALSE(registry.Register(Desc(tooLong)));
    EXPECT_FALSE(registry.Register(Desc("No Procedure", nullptr)));
    EXPECT_FALSE(registry.Register(Desc("MAIN"))) << "already registered";
    EXPECT_TRUE(registry.Register(Desc(longest)));
}

TEST(WindowClassRegistry, AFullRegistryRefusesMoreUntilOneIsUnregistered) {
    platform::WindowClassRegistry registry;
    for (std::size_t i = 0; i < platform::WindowClassRegistry::kMaxClasses; ++i) {
        ASSERT_TRUE(registry.Register(Desc("Class " + std::to_string(i))));
    }
    EXPECT_FALSE(registry.Register(Desc("One Too Many")));
    EXPECT_TRUE(registry.Unregister("class 7"));
    // The first call matched "Class 7" despite the case and removed it, so the second finds
    // nothing; the freed place then takes the class refused above.
    EXPECT_FALSE(registry.Unregister("class 7"));
    EXPECT_TRUE(registry.Register(Desc("One Too Many")));
}

}  // namespace
