/*
 * Keeps the window classes in a table of fixed size. Register fills the first unused entry and
 * Unregister blanks one again; both go through Find, which compares names ignoring case and skips
 * unused entries. Entries do not move, so a window can keep the pointer Find returned while the
 * class stays registered, and the window count prevents Unregister from blanking it before then.
 */
#include "platform/window/WindowClassRegistry.h"

#include "platform/PlatformPath.h"

#include <algorithm>

namespace platform {

bool WindowClassRegistry::Register(const WindowClassDesc& desc, bool builtIn) {
    if (desc.m_kName.empty() || desc.m_kName.size() > kMaxNameLength || desc.m_pfnProcedure == nullptr) {
        return false;
    }
    if (Find(desc.m_kName) != nullptr) return false;
    const auto free = std::find_if(m_akEntries.begin(), m_akEntries.end(),
                                   [](const Entry& entry) { return !entry.m_bUsed; });
    if (free == m_akEntries.end()) return false;

    Entry& entry = *free;
    // Zeroes the whole name buffer and the window count. At most 255 characters go into its 256,
    // so a zero byte follows the name.
    entry = Entry{};
    std::copy(desc.m_kName.begin(), desc.m_kName.end(), entry.m_acName.begin());
    entry.m_uiNameLength = desc.m_kName.size();
    entry.m_uiStyle = desc.m_uiStyle;
    entry.m_pfnProcedure = desc.m_pfnProcedure;
    entry.m_uiBackground = desc.m_uiBackground;
    entry.m_uiMenu = desc.m_uiMenu;
    entry.m_bBuiltIn = builtIn;
    entry.m_bUsed = true;
    return true;
}

bool WindowClassRegistry::Unregister(std::string_view name) {
    Entry* entry = Find(name);
    if (entry == nullptr || entry->m_bBuiltIn || entry->m_uiWindowCount != 0) return false;
    *entry = Entry{};
    return true;
}

WindowClassRegistry::Entry* WindowClassRegistry::Find(std::string_view name) {
    for (Entry& entry : m_akEntries) {
        if (entry.m_bUsed && EqualsIgnoreCase(entry.Name(), name)) return &entry;
    }
    return nullptr;
}

const WindowClassRegistry::Entry* WindowClassRegistry::Find(std::string_view name) const {
    return const_cast<WindowClassRegistry*>(this)->Find(name);
}

}  // namespace platform
