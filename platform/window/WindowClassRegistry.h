#pragma once
// The registered window classes: what every window of a class shares (its procedure above all).

#include "platform/window/WindowTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// Background of a class: a colour 0x00BBGGRR, or none (the window's owner paints everything).
inline constexpr std::uint32_t kBackgroundWhite = 0x00FFFFFFu;
inline constexpr std::uint32_t kBackgroundNone = 0xFFFFFFFFu;

struct WindowClassDesc {
    std::string_view m_kName;
    std::uint32_t m_uiStyle = 0;
    WindowProcedure m_pfnProcedure = nullptr;
    std::uint32_t m_uiBackground = kBackgroundNone;
    std::uint32_t m_uiMenu = 0;  // menu resource id, 0 for none
};

class WindowClassRegistry {
public:
    static constexpr std::size_t kMaxClasses = 32;
    static constexpr std::size_t kMaxNameLength = 255;

    struct Entry {
        std::array<char, kMaxNameLength + 1> m_acName{};
        std::size_t m_uiNameLength = 0;
        std::uint32_t m_uiStyle = 0;
        WindowProcedure m_pfnProcedure = nullptr;
        std::uint32_t m_uiBackground = kBackgroundNone;
        std::uint32_t m_uiMenu = 0;
        std::uint32_t m_uiWindowCount = 0;  // live windows of the class
        bool m_bBuiltIn = false;
        bool m_bUsed = false;

        std::string_view Name() const { return {m_acName.data(), m_uiNameLength}; }
    };

    // Refuses an empty or over-long name, a missing procedure, a name already registered
    // (names compare ignoring the case of A-Z) and a full registry.
    bool Register(const WindowClassDesc& desc, bool builtIn = false);
    // Refuses an unknown name, a class the layer provides, and a class that still has windows.
    bool Unregister(std::string_view name);

    Entry* Find(std::string_view name);
    const Entry* Find(std::string_view name) const;

private:
    std::array<Entry, kMaxClasses> m_akEntries{};
};

}  // namespace platform
