/*
 * Changes variables of the whole process and puts them back on destruction. Each change first
 * saves the present value, or the fact that there was none, to a list the destructor walks.
 */
#include "tests/support/ScopedEnvironment.h"

#include <cstdlib>

namespace test_support {

ScopedEnvironment::~ScopedEnvironment() {
    // Newest first, so a variable changed twice gets its original value back.
    for (auto saved = m_saved.rbegin(); saved != m_saved.rend(); ++saved) {
        if (saved->second) {
            setenv(saved->first.c_str(), saved->second->c_str(), 1);
        } else {
            unsetenv(saved->first.c_str());
        }
    }
}

void ScopedEnvironment::Remember(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    // The text is copied because a later setenv may invalidate getenv's pointer. A variable that
    // was set but empty stays distinct from an unset one.
    m_saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
}

void ScopedEnvironment::Set(std::string_view name, std::string_view value) {
    const std::string key(name);
    Remember(key);
    setenv(key.c_str(), std::string(value).c_str(), 1);
}

void ScopedEnvironment::Unset(std::string_view name) {
    const std::string key(name);
    Remember(key);
    unsetenv(key.c_str());
}

}  // namespace test_support
