/*
 * Serves scripted shader constants through integer handles. AddVariable fills two parallel lists,
 * names and register ranges, and their shared index becomes the upper part of each handle. Lookups
 * by name or element build handles, while the description and matrix calls split them again, so
 * variables have to be added before they are looked up. Matrix sets are kept with the variable's
 * name for the test to inspect.
 */
#pragma once
// A constant table for tests: variables are scripted by name with their registers and
// element count (elements follow each other, each with the variable's registers divided by
// the count); description reads can be made to fail; matrix-array sets are recorded.

#include "platform/gfx/GfxConstantTable.h"
#include "platform/gfx/GfxTypes.h"

#include <map>
#include <string>
#include <vector>

namespace test_support {

class ScriptedConstantTable final : public gfx::GfxConstantTable {
public:
    struct Variable {
        std::uint32_t m_uiRegisterIndex = 0;
        std::uint32_t m_uiRegisterCount = 0;
        std::uint32_t m_uiElements = 1;
    };
    struct MatrixArraySet {
        std::string m_kName;
        std::vector<gfx::GfxMatrix4> m_kMatrices;
    };

    static ScriptedConstantTable* Create() { return new ScriptedConstantTable(); }

    void AddVariable(const std::string& kName, std::uint32_t uiRegister, std::uint32_t uiCount,
                     std::uint32_t uiElements = 1) {
        m_kNames.push_back(kName);
        // A count of 0 becomes 1, because GetConstantDesc divides by the element count.
        m_kVariables.push_back({uiRegister, uiCount, uiElements ? uiElements : 1});
    }

    // A parent other than 0 finds nothing, and of two variables with the same name the first added
    // wins.
    gfx::GfxConstantHandle GetConstantByName(gfx::GfxConstantHandle hParent, const char* pcName) override {
        if (hParent != 0 || !pcName) return 0;
        for (std::size_t i = 0; i < m_kNames.size(); ++i) {
            if (m_kNames[i] == pcName) return Handle(i, 0);
        }
        return 0;
    }
    // The element part of hConstant is ignored, so passing an element's handle yields a sibling of
    // that element.
    gfx::GfxConstantHandle GetConstantElement(gfx::GfxConstantHandle hConstant, std::uint32_t uiIndex) override {
        const std::size_t uiVariable = VariableOf(hConstant);
        if (uiVariable >= m_kVariables.size() || uiIndex >= m_kVariables[uiVariable].m_uiElements) return 0;
        return Handle(uiVariable, uiIndex + 1);
    }
    // Writes one description and sets ruiCount to 1; on failure both outputs keep their values.
    gfx::GfxResult GetConstantDesc(gfx::GfxConstantHandle hConstant, gfx::GfxConstantDesc* pkDescs,
                                   std::uint32_t& ruiCount) override {
        const std::size_t uiVariable = VariableOf(hConstant);
        if (m_bFailDescriptions || uiVariable >= m_kVariables.size() || !pkDescs || ruiCount == 0) {
            return gfx::kResultInvalidCall;
        }
        const Variable& kVariable = m_kVariables[uiVariable];
        const std::uint32_t uiElement = ElementOf(hConstant);
        if (uiElement == 0) {
            pkDescs[0] = {kVariable.m_uiRegisterIndex, kVariable.m_uiRegisterCount, kVariable.m_uiElements};
        } else {
            // With register 10, 12 registers and 3 elements, uiPer is 4, so the element at index 2
            // (element part 3) starts at 10 + 2 * 4 = 18.
            const std::uint32_t uiPer = kVariable.m_uiRegisterCount / kVariable.m_uiElements;
            pkDescs[0] = {kVariable.m_uiRegisterIndex + (uiElement - 1) * uiPer, uiPer, 1};
        }
        ruiCount = 1;
        return gfx::kResultOk;
    }
    gfx::GfxResult SetMatrixArray(gfx::GfxDevice*, gfx::GfxConstantHandle hConstant, const gfx::GfxMatrix4* pkMatrices,
                                  std::uint32_t uiCount) override {
        const std::size_t uiVariable = VariableOf(hConstant);
        if (uiVariable >= m_kVariables.size()) return gfx::kResultInvalidCall;
        m_kMatrixSets.push_back({m_kNames[uiVariable], std::vector<gfx::GfxMatrix4>(pkMatrices, pkMatrices + uiCount)});
        return gfx::kResultOk;
    }

    bool m_bFailDescriptions = false;
    std::vector<MatrixArraySet> m_kMatrixSets;

private:
    ScriptedConstantTable() = default;
    // Handles are (variable + 1) << 8 | element + 1; 0 is none.
    static gfx::GfxConstantHandle Handle(std::size_t uiVariable, std::uint32_t uiElement) {
        // Element part 0 means the whole variable: the second variable is 0x200 and its element at
        // index 2 is 0x203.
        return ((uiVariable + 1) << 8) | uiElement;
    }
    // Handle 0 wraps to a huge index, which the callers' range checks reject.
    static std::size_t VariableOf(gfx::GfxConstantHandle hConstant) { return (hConstant >> 8) - 1; }
    static std::uint32_t ElementOf(gfx::GfxConstantHandle hConstant) {
        return static_cast<std::uint32_t>(hConstant & 0xFF);
    }

    std::vector<std::string> m_kNames;
    std::vector<Variable> m_kVariables;
};

}  // namespace test_support
