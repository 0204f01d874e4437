#pragma once
// A caller's list of action mappings, read by position. The input system applies it to its
// devices; nothing in the input system makes one.

#include "engine/core/object/NiPointer.h"
#include "engine/core/object/NiRefObject.h"
#include "shell/input/NiAction.h"

#include <cstdint>
#include <vector>

class NiActionMap : public NiRefObject {
public:
    void AddAction(NiAction* pkAction) {
        if (pkAction != nullptr) m_kActions.emplace_back(pkAction);
    }
    std::uint32_t GetActionCount() const { return static_cast<std::uint32_t>(m_kActions.size()); }
    // Null past the end.
    NiAction* GetAction(std::uint32_t uiIndex) const {
        return uiIndex < m_kActions.size() ? m_kActions[uiIndex].Get() : nullptr;
    }

private:
    std::vector<NiPointer<NiAction>> m_kActions;
};
