#pragma once
// Environment variables set or removed for one test, restored when it ends.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void Set(std::string_view name, std::string_view value);
    void Unset(std::string_view name);

private:
    void Remember(const std::string& name);

    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}  // namespace test_support
