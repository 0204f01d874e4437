#pragma once
// One engine library's stream creators: the class names files use, each with the function
// that makes an empty object of the class, registered and taken back in table order. A
// null function marks a class not built yet; it is left out of the registration.

#include "engine/core/stream/NiObjectStream.h"

#include <cstdint>
#include <span>

struct NiStreamCreator {
    const char* pcName;
    NiObjectStream::CreateFunction pfnCreate;
};

class NiCreatorTable {
public:
    constexpr explicit NiCreatorTable(std::span<const NiStreamCreator> kCreators) : m_kCreators(kCreators) {}

    void RegisterAll() const {
        for (const NiStreamCreator& kCreator : m_kCreators) {
            if (kCreator.pfnCreate) NiObjectStream::RegisterCreator(kCreator.pcName, kCreator.pfnCreate);
        }
    }
    void UnregisterAll() const {
        for (const NiStreamCreator& kCreator : m_kCreators) {
            if (kCreator.pfnCreate) NiObjectStream::UnregisterCreator(kCreator.pcName);
        }
    }

    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(m_kCreators.size()); }
    // Null beyond the count.
    const char* GetName(std::uint32_t uiIndex) const {
        return uiIndex < GetCount() ? m_kCreators[uiIndex].pcName : nullptr;
    }
    bool HasCreator(std::uint32_t uiIndex) const {
        return uiIndex < GetCount() && m_kCreators[uiIndex].pfnCreate != nullptr;
    }

private:
    std::span<const NiStreamCreator> m_kCreators;
};
