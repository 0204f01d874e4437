/*
 * Checks how a setting is looked up by key path and name in settings.ini files. The user's file is
 * asked first, then the machine folders in their listed order, and the first file that has the
 * value decides. The fixture points the environment variables into a temporary folder, the tests
 * write files there, and Read wraps the call to turn a refusal into an empty optional.
 */
#include "platform/PlatformSettings.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {

using test_support::ScopedEnvironment;
using test_support::TempDirectory;

// A user file and two machine folders, each with its own settings.ini.
class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        m_environment.Set("HOME", m_temp / "home");
        m_environment.Set("XDG_CONFIG_HOME", m_temp / "config");
        // '/' binds tighter than '+', so this joins two absolute folders with a relative one
        // between them. The relative entry must be skipped without ending the search, as machine2
        // is still expected to answer.
        m_environment.Set("XDG_CONFIG_DIRS", m_temp / "machine1" + ":relative/ignored:" + m_temp / "machine2");
    }

    // The value, or nothing when not found; checks that a refused read leaves the buffer alone.
    static std::optional<std::string> Read(std::string_view keyPath, std::string_view name) {
        char buffer[128];
        std::memset(buffer, '#', sizeof buffer);
        // The text is taken up to its first zero byte, so a missing terminator would let '#'
        // characters into the result.
        if (platform::ReadSettingText(keyPath, name, buffer, sizeof buffer)) return std::string(buffer);
        for (const char c : buffer) EXPECT_EQ(c, '#');
        return std::nullopt;
    }

    // Members are destroyed in reverse order, so the environment object goes before the folder
    // that its values point into.
    TempDirectory m_temp;
    ScopedEnvironment m_environment;
};

TEST_F(SettingsFiles, FindValuesByKeyPathAndNameTheWayTheRegistryDoes) {
    // One byte either side of the limit: 127 characters and the zero just fill the buffer in Read,
    // 128 do not fit.
    const std::string fits(127, 'f');
    const std::string tooLong(128, 'x');
    // The lines end in CR LF, and the carriage return must not become part of a value. Blanks
    // around a name and its value are dropped, and the first '=' divides them, so "Formula=a=b"
    // gives "a=b".
    m_temp.WriteFile("config/caremont/settings.ini",
                     "; the user's own settings\r\n"
                     "Stray=before any section\r\n"
                     "[SOFTWARE\\Pellmark\\Caremont]\r\n"
                     "LANGUAGE=German\r\n"
                     "  Mixed =  gErMaN  \r\n"
                     "no equals sign here\r\n"
                     "Formula=a=b\r\n"
                     "Fits=" + fits + "\r\n"
                     "TooLong=" + tooLong + "\r\n"
                     "[Software\\Other]\r\n"
                     "Other=1\r\n");
    // TooLong is short here, yet the user's longer one still decides and the read is refused.
    m_temp.WriteFile("machine1/caremont/settings.ini",
                     "[SOFTWARE\\Pellmark\\Caremont]\n"
                     "LANGUAGE=French\n"
                     "MachineOnly=Dutch\n"
                     "TooLong=short\n");
    // The header is spelled in lower case with '/', so section names are matched as loosely as the
    // key path asked for. MachineOnly stands in both machine files to show that the earlier folder
    // wins.
    m_temp.WriteFile("machine2/caremont/settings.ini",
                     "[software/pellmark/caremont]\n"
                     "MachineOnly=Spanish\n"
                     "SecondMachineOnly=Italian\n");

    struct Case {
        const char* what;
        const char* keyPath;
        const char* name;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"value found", "SOFTWARE\\Pellmark\\Caremont", "LANGUAGE", "German"},
        {"key path in other letter case", "software\\PELLMARK\\caremont", "LANGUAGE", "German"},
        {"'/' for '\\'", "SOFTWARE/Pellmark/Caremont", "LANGUAGE", "German"},
        {"separators doubled or at either end", "\\SOFTWARE\\\\Pellmark//Caremont\\", "LANGUAGE", "German"},
        {"value name in other case", "SOFTWARE\\Pellmark\\Caremont", "language", "German"},
        {"the value's own letter case kept", "SOFTWARE\\Pellmark\\Caremont", "mixed", "gErMaN"},
        {"missing section", "SOFTWARE\\Pellmark\\Missing", "LANGUAGE", std::nullopt},
        {"missing value", "SOFTWARE\\Pellmark\\Caremont", "Nothing", std::nullopt},
        {"'=' inside the value", "SOFTWARE\\Pellmark\\Caremont", "Formula", "a=b"},
        {"value of another section", "SOFTWARE\\Pellmark\\Caremont", "Other", std::nullopt},
        {"entry before any section", "", "Stray", std::nullopt},
        {"127 bytes and the zero fill 128", "SOFTWARE\\Pellmark\\Caremont", "Fits", fits},
        {"too long for 128 bytes, and the machine's shorter one is not used",
         "SOFTWARE\\Pellmark\\Caremont", "TooLong", std::nullopt},
        {"the machine's file after the user's", "SOFTWARE\\Pellmark\\Caremont", "MachineOnly", "Dutch"},
        {"every machine folder in order", "SOFTWARE\\Pellmark\\Caremont", "SecondMachineOnly", "Italian"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(c.keyPath, c.name), c.expected) << c.what;
    }
}

TEST_F(SettingsFiles, FallBackToHomeConfigAndEtcXdgWhenTheVariablesAreUnset) {
    m_environment.Unset("XDG_CONFIG_HOME");
    m_environment.Unset("XDG_CONFIG_DIRS");
    m_temp.WriteFile("home/.config/caremont/settings.ini", "[SOFTWARE\\Pellmark\\Caremont]\nLANGUAGE=Dutch\n");
    // Found below HOME, so an unset variable stands for "$HOME/.config".
    EXPECT_EQ(Read("SOFTWARE\\Pellmark\\Caremont", "LANGUAGE"), "Dutch");
}

TEST_F(SettingsFiles, AnswerNotFoundWithoutFilesOrFromFilesThatAreNotSettings) {
    EXPECT_EQ(Read("SOFTWARE\\Pellmark\\Caremont", "LANGUAGE"), std::nullopt);

    // The length is given because the text begins with a zero byte, where a plain C string would
    // end.
    m_temp.WriteFile("config/caremont/settings.ini", std::string("\0\xff[\n]\n[\n=\n==\n[SOFTWARE", 22));
    EXPECT_EQ(Read("SOFTWARE\\Pellmark\\Caremont", "LANGUAGE"), std::nullopt);
    // The last header has no closing bracket and must not open a section, and the bare "=" lines
    // must not answer to an empty name.
    EXPECT_EQ(Read("SOFTWARE", ""), std::nullopt);

    char one = '#';
    // The broken user file is still there, so the search has to get past it to reach this empty
    // value.
    m_temp.WriteFile("machine1/caremont/settings.ini", "[SOFTWARE\\Pellmark\\Caremont]\nLANGUAGE=\n");
    EXPECT_FALSE(platform::ReadSettingText("SOFTWARE\\Pellmark\\Caremont", "LANGUAGE", nullptr, 0));
    // Even an empty value needs room for its zero byte, so a size of 0 is refused and the byte
    // stays as it was.
    EXPECT_FALSE(platform::ReadSettingText("SOFTWARE\\Pellmark\\Caremont", "LANGUAGE", &one, 0));
    EXPECT_EQ(one, '#');
    // One byte is just enough for the terminator of an empty text.
    ASSERT_TRUE(platform::ReadSettingText("SOFTWARE\\Pellmark\\Caremont", "LANGUAGE", &one, 1));
    EXPECT_EQ(one, '\0');
}

TEST_F(SettingsFiles, SkipTheByteOrderMarkAnEditorMayWrite) {
    // Left in place, the three mark bytes would stand before the '[' and hide the section header.
    m_temp.WriteFile("config/caremont/settings.ini", "\xEF\xBB\xBF[SOFTWARE\\Pellmark\\Caremont]\nLANGUAGE=Italian\n");
    EXPECT_EQ(Read("SOFTWARE\\Pellmark\\Caremont", "LANGUAGE"), "Italian");
}

}  // namespace
