#pragma once
// Catches what the shader system reports through the shader registry's error callback,
// with code and flag, for as long as it lives. Without a registry it installs a plain one
// and removes it again.

#include "engine/core/shader/NiShaderRegistry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

class ShaderReports {
public:
    struct Report {
        std::string m_kText;
        std::uint32_t m_uiCode;
        bool m_bFlag;
        bool operator==(const Report&) const = default;
    };

    ShaderReports() { Attach(); }
    // Catches the reports of the registry in use now; a renderer's start-up brings a registry
    // of its own, so fixtures that make one attach again after it.
    void Attach() {
        if (!NiShaderRegistry::GetRegistry()) {
            m_bInstalled = true;
            NiShaderRegistry::SetRegistry(new NiShaderRegistry());
        }
        ms_pkReports = &m_kReports;
        NiShaderRegistry::GetRegistry()->SetErrorCallback(&Keep);
    }
    ~ShaderReports() {
        if (NiShaderRegistry* pkRegistry = NiShaderRegistry::GetRegistry()) pkRegistry->SetErrorCallback(nullptr);
        ms_pkReports = nullptr;
        if (m_bInstalled) NiShaderRegistry::SetRegistry(nullptr);
    }
    ShaderReports(const ShaderReports&) = delete;
    ShaderReports& operator=(const ShaderReports&) = delete;

    std::vector<Report> Take() {
        std::vector<Report> kReports;
        kReports.swap(m_kReports);
        return kReports;
    }

private:
    static int Keep(const char* pcText, std::uint32_t uiCode, bool bFlag) {
        if (ms_pkReports) ms_pkReports->push_back({pcText, uiCode, bFlag});
        return 0;
    }

    std::vector<Report> m_kReports;
    bool m_bInstalled = false;
    static inline std::vector<Report>* ms_pkReports = nullptr;
};

}  // namespace test_support
