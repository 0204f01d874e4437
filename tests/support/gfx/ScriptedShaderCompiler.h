#pragma once
// A shader compiler for tests: every compile and assemble call is recorded (call, source
// path or text, entry point, profile, flags) and answers what the test chose: success with
// the chosen code (and constant table, for compiles), or the chosen failure with an error
// text (empty: the tool gave none). It installs itself while it lives.

#include "platform/gfx/GfxShaderCompiler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

class ScriptedShaderCompiler final : public gfx::GfxShaderCompiler {
public:
    struct Call {
        std::string m_kName;
        std::string m_kSource;
        std::string m_kEntryPoint;
        std::string m_kProfile;
        std::uint32_t m_uiFlags = 0;
    };

    ScriptedShaderCompiler() { gfx::SetShaderCompiler(this); }
    ~ScriptedShaderCompiler() override { gfx::SetShaderCompiler(nullptr); }
    ScriptedShaderCompiler(const ScriptedShaderCompiler&) = delete;
    ScriptedShaderCompiler& operator=(const ScriptedShaderCompiler&) = delete;

    // Every later call succeeds with these tokens.
    void Succeed(std::vector<std::uint32_t> kTokens) {
        m_eResult = gfx::kResultOk;
        m_kErrors.clear();
        m_kTokens = std::move(kTokens);
    }
    // Every later call fails with this result and error text.
    void Fail(std::string kErrors, gfx::GfxResult eResult = gfx::kResultFail) {
        m_eResult = eResult;
        m_kErrors = std::move(kErrors);
    }

    gfx::GfxResult CompileFile(const char* pcPath, const char* pcEntryPoint, const char* pcProfile,
                               std::uint32_t uiFlags, gfx::GfxShaderCode& rkCode) override {
        m_kCalls.push_back({"CompileFile", Text(pcPath), Text(pcEntryPoint), Text(pcProfile), uiFlags});
        return Answer(rkCode, true);
    }
    gfx::GfxResult CompileMemory(const void* pvSource, std::uint32_t uiLength, const char* pcEntryPoint,
                                 const char* pcProfile, std::uint32_t uiFlags, gfx::GfxShaderCode& rkCode) override {
        m_kCalls.push_back({"CompileMemory", Text(pvSource, uiLength), Text(pcEntryPoint), Text(pcProfile), uiFlags});
        return Answer(rkCode, true);
    }
    gfx::GfxResult AssembleFile(const char* pcPath, std::uint32_t uiFlags, gfx::GfxShaderCode& rkCode) override {
        m_kCalls.push_back({"AssembleFile", Text(pcPath), "", "", uiFlags});
        return Answer(rkCode, false);
    }
    gfx::GfxResult AssembleMemory(const void* pvSource, std::uint32_t uiLength, std::uint32_t uiFlags,
                                  gfx::GfxShaderCode& rkCode) override {
        m_kCalls.push_back({"AssembleMemory", Text(pvSource, uiLength), "", "", uiFlags});
        return Answer(rkCode, false);
    }
    gfx::GfxResult GetConstantTable(const void*, std::uint32_t, gfx::GfxConstantTable** ppkTable) override {
        ++m_uiTableReads;
        *ppkTable = m_spTable.Get();
        if (!*ppkTable) return gfx::kResultFail;
        (*ppkTable)->AddRef();
        return gfx::kResultOk;
    }

    std::vector<Call> m_kCalls;
    // Handed out by successful compiles and by GetConstantTable.
    gfx::GfxPtr<gfx::GfxConstantTable> m_spTable;
    std::uint32_t m_uiTableReads = 0;

private:
    static std::string Text(const char* pcText) { return pcText ? pcText : "(null)"; }
    static std::string Text(const void* pvSource, std::uint32_t uiLength) {
        return pvSource ? std::string(static_cast<const char*>(pvSource), uiLength) : "(null)";
    }
    gfx::GfxResult Answer(gfx::GfxShaderCode& rkCode, bool bWithTable) {
        rkCode = gfx::GfxShaderCode();
        if (gfx::Failed(m_eResult)) {
            rkCode.m_kErrors = m_kErrors;
            return m_eResult;
        }
        const auto* pucTokens = reinterpret_cast<const std::uint8_t*>(m_kTokens.data());
        rkCode.m_kCode.assign(pucTokens, pucTokens + m_kTokens.size() * sizeof(std::uint32_t));
        if (bWithTable) rkCode.m_spConstantTable = m_spTable;
        return gfx::kResultOk;
    }

    gfx::GfxResult m_eResult = gfx::kResultOk;
    std::string m_kErrors;
    std::vector<std::uint32_t> m_kTokens;
};

}  // namespace test_support
