/*
 * Turns shader source from a file or a buffer into a program object that owns a device shader, and
 * rebuilds that shader from the code the program kept. The public create calls wrap their input in
 * a Source and run one shared template, which leaves the form-specific work to virtual hooks:
 * derived creators produce the code, choose defaults and keep extra details. Device access goes
 * through the static binding, so a renderer must be bound before a create or recreate can succeed.
 * Failures come back as null or false, and the caller receives a finished program without
 * references.
 */
#include "engine/render/shaders/NiD3DProgramCreator.h"

#include "engine/core/shader/NiShaderRegistry.h"
#include "engine/render/shaders/NiD3DModuleBinding.h"
#include "engine/render/shaders/NiD3DPixelProgram.h"
#include "engine/render/shaders/NiD3DProgramLoader.h"
#include "engine/render/shaders/NiD3DVertexProgram.h"

#include <cstring>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

// constinit puts the value in place at compile time, so creators used during static initialisation
// already read it.
constinit std::uint32_t NiD3DProgramCreator::ms_uiExtraFlags = 0;

namespace {

// Room for any path the program loader joins from a directory and a file name.
constexpr std::uint32_t kPathSize = 260;

// What differs between the two program kinds: the device shader type, the device call
// that makes it, and the texts of a refusal.
template <class Program>
struct ShaderKind;
// The primary template has no body, so using these helpers with a type other than the two
// specialised here fails to compile.
template <>
struct ShaderKind<NiD3DVertexProgram> {
    using Shader = gfx::GfxVertexProgram;
    static constexpr gfx::GfxResult (gfx::GfxDevice::*kMake)(std::span<const std::uint32_t>, Shader**) =
        &gfx::GfxDevice::CreateVertexShader;
    // The two texts take different arguments: kRefused formats the device's result code,
    // kRefusedCall the program's name. Changing a format specifier means changing the matching
    // ReportError call.
    static constexpr const char* kRefused = "Failed to create vertex shader\nError 0x%08x\n";
    static constexpr const char* kRefusedCall = "Failed CreateVertexShader call on %s\n";
};
template <>
struct ShaderKind<NiD3DPixelProgram> {
    using Shader = gfx::GfxPixelProgram;
    static constexpr gfx::GfxResult (gfx::GfxDevice::*kMake)(std::span<const std::uint32_t>, Shader**) =
        &gfx::GfxDevice::CreatePixelShader;
    static constexpr const char* kRefused = "Failed to create pixel shader\nError 0x%08x\n";
    static constexpr const char* kRefusedCall = "Failed CreatePixelShader call on %s\n";
};

// The code as whole, aligned tokens; a last partial token is padded with zeros.
std::vector<std::uint32_t> Tokens(const std::vector<std::uint8_t>& rkCode) {
    // Rounds up to whole 32-bit tokens: 8 bytes give (8 + 3) / 4 = 2 tokens, and 9 bytes give 3,
    // the last holding one code byte and three zero bytes. Copying is needed because a byte vector
    // promises no 32-bit alignment.
    std::vector<std::uint32_t> kTokens((rkCode.size() + 3) / 4, 0);
    if (!rkCode.empty()) std::memcpy(kTokens.data(), rkCode.data(), rkCode.size());
    return kTokens;
}

// The device shader of the code, or null after reporting the device's refusal.
template <class Program>
typename ShaderKind<Program>::Shader* MakeShaderOrReport(const std::vector<std::uint8_t>& rkCode) {
    typename ShaderKind<Program>::Shader* pkShader = nullptr;
    // Starting from a failure code means that with no device bound the report below still carries
    // a meaningful result instead of a success value.
    gfx::GfxResult eResult = gfx::kResultInvalidDevice;
    if (gfx::GfxDevice* pkDevice = NiD3DProgramCreator::GetBinding().m_spDevice.Get()) {
        const std::vector<std::uint32_t> kTokens = Tokens(rkCode);
        eResult = (pkDevice->*ShaderKind<Program>::kMake)(std::span<const std::uint32_t>(kTokens), &pkShader);
    }
    // Both conditions are needed: a success code without a shader counts as a refusal too, and a
    // shader returned beside a failure code is released so that its reference does not leak.
    if (gfx::Succeeded(eResult) && pkShader) return pkShader;
    if (pkShader) pkShader->Release();
    NiShaderRegistry::ReportError(1, false, ShaderKind<Program>::kRefused, static_cast<unsigned int>(eResult));
    return nullptr;
}

// The program's device shader made again from its kept code; false without code or when
// the device refuses it.
template <class Program>
bool RemakeShader(Program* pkProgram) {
    if (!pkProgram || !pkProgram->GetCode()) return false;
    const auto* pucCode = static_cast<const std::uint8_t*>(pkProgram->GetCode());
    // The new shader is made before the old one is touched, so a refusal leaves the program with
    // the handle it had.
    auto* pkShader = MakeShaderOrReport<Program>({pucCode, pucCode + pkProgram->GetCodeSize()});
    if (!pkShader) return false;
    // A shader still held would be lost when the new one is adopted.
    if (auto* pkOld = pkProgram->GetShaderHandle()) pkOld->Release();
    pkProgram->SetShaderHandle(pkShader);
    return true;
}

// What only a vertex program keeps of its creation.
NiD3DVertexProgram* KeepVertexProcessing(NiD3DVertexProgram* pkProgram, std::uint32_t uiUsage,
                                         bool bSoftwareVertexProcessing) {
    // A failed creation arrives here as null and is passed on unchanged, so the create calls need
    // no check of their own.
    if (pkProgram) {
        pkProgram->SetUsage(uiUsage);
        pkProgram->SetSoftwareVertexProcessing(bSoftwareVertexProcessing);
    }
    return pkProgram;
}

// A null program name must not reach a %s in a report, where it would be undefined behaviour.
const char* OrEmpty(const char* pcText) { return pcText ? pcText : ""; }

}  // namespace

// The binding is built on first use, so it does not depend on the order in which source files
// initialise their statics.
NiD3DModuleBinding& NiD3DProgramCreator::GetBinding() {
    static NiD3DModuleBinding s_kBinding;
    return s_kBinding;
}

void NiD3DProgramCreator::SetRenderer(NiDX9Renderer* pkRenderer) { GetBinding().Bind(pkRenderer); }

// Passes on the renderer bound at the moment of the call. With none bound the object is still
// constructed, and creation fails later, when the device shader is to be made.
NiD3DVertexProgram* NiD3DProgramCreator::NewVertexProgram() const {
    return new NiD3DVertexProgram(GetBinding().m_pkRenderer);
}

NiD3DPixelProgram* NiD3DProgramCreator::NewPixelProgram() const {
    return new NiD3DPixelProgram(GetBinding().m_pkRenderer);
}

// On success pcPath holds the path to open, which may be the name as given or one joined from a
// search directory. The search can already have reported each directory it missed before the final
// report here.
bool NiD3DProgramCreator::FindFile(const char* pcFileName, char* pcPath, std::uint32_t uiSize) {
    if (!pcFileName || !*pcFileName) {
        NiShaderRegistry::ReportError(1, false, "Invalid shader file name\n");
        return false;
    }
    if (!NiD3DProgramLoader::FindProgramFile(pcFileName, pcPath, uiSize)) {
        NiShaderRegistry::ReportError(1, false, "Failed to find shader program file %s\n", pcFileName);
        return false;
    }
    return true;
}

bool NiD3DProgramCreator::CheckBuffer(const void* pvBuffer, std::uint32_t uiLength) {
    if (pvBuffer && uiLength != 0) return true;
    NiShaderRegistry::ReportError(1, false, "Invalid shader buffer\n");
    return false;
}

// Defined in this source file because the template is private and instantiated only by the four
// create methods below. The unique_ptr deletes the program on each early return; release() hands
// it over only once it is filled.
template <class Program>
Program* NiD3DProgramCreator::Create(Kind eKind, const Source& rkSource, const char* pcProgramName,
                                     const char* pcEntryPoint, const char* pcProfile) {
    std::unique_ptr<Program> upProgram;
    // Goes through the virtual factory, so a derived creator can supply its own program class.
    if constexpr (std::is_same_v<Program, NiD3DVertexProgram>) {
        upProgram.reset(NewVertexProgram());
    } else {
        upProgram.reset(NewPixelProgram());
    }
    // Both pointers are passed by reference and may be replaced here, so this must come before
    // ProduceCode. The same chosen values later reach KeepSourceDetails.
    ChooseEntryAndProfile(eKind, pcEntryPoint, pcProfile);

    gfx::GfxShaderCode kCode;
    if (!ProduceCode(eKind, rkSource, pcEntryPoint, pcProfile, kCode)) return nullptr;

    auto* pkShader = MakeShaderOrReport<Program>(kCode.m_kCode);
    if (!pkShader) {
        // A second report, after the one with the device's result code, so that the log also names
        // the program that failed.
        NiShaderRegistry::ReportError(1, false, ShaderKind<Program>::kRefusedCall, OrEmpty(pcProgramName));
        return nullptr;
    }

    upProgram->SetName(pcProgramName);
    // A buffer has no file, so its program gets a null file name.
    upProgram->SetFileName(rkSource.m_bFile ? rkSource.m_pcFileName : nullptr);
    upProgram->SetCode(static_cast<std::uint32_t>(kCode.m_kCode.size()), kCode.m_kCode.data());
    upProgram->SetCreator(this);
    // Until this call only the raw pointer holds the new shader; an early return added above it
    // would have to release the shader.
    upProgram->SetShaderHandle(pkShader);
    // Runs last, when the program already has its own copy of the code, so an override may take
    // things out of kCode. The static type of the program pointer selects the vertex or pixel
    // overload.
    KeepSourceDetails(upProgram.get(), pcEntryPoint, pcProfile, kCode);
    return upProgram.release();
}

bool NiD3DProgramCreator::ProduceCode(Kind eKind, const Source& rkSource, const char* pcEntryPoint,
                                      const char* pcProfile, gfx::GfxShaderCode& rkCode) {
    // The && chains stop at the first failure: an invalid buffer or a file that was not found
    // never reaches the derived creator. A file passes on both its requested name and its found
    // path.
    if (!rkSource.m_bFile) {
        return CheckBuffer(rkSource.m_pvBuffer, rkSource.m_uiLength) &&
               ProduceCodeFromBuffer(eKind, rkSource.m_pvBuffer, rkSource.m_uiLength, pcEntryPoint, pcProfile,
                                     rkCode);
    }
    char acPath[kPathSize];
    return FindFile(rkSource.m_pcFileName, acPath, sizeof(acPath)) &&
           ProduceCodeFromFile(eKind, rkSource.m_pcFileName, acPath, pcEntryPoint, pcProfile, rkCode);
}

// The unnamed parameter is the declaration, which is ignored. Usage and the software processing
// flag play no part in making the shader; they are only recorded on the finished program.
NiD3DVertexProgram* NiD3DProgramCreator::CreateVertexProgramFromFile(const char* pcFileName,
                                                                     const char* pcProgramName,
                                                                     const char* pcEntryPoint, const char* pcProfile,
                                                                     std::uint32_t, std::uint32_t uiUsage,
                                                                     bool bSoftwareVertexProcessing) {
    return KeepVertexProcessing(Create<NiD3DVertexProgram>(Kind::VERTEX, Source::File(pcFileName), pcProgramName,
                                                           pcEntryPoint, pcProfile),
                                uiUsage, bSoftwareVertexProcessing);
}

NiD3DVertexProgram* NiD3DProgramCreator::CreateVertexProgramFromBuffer(const void* pvBuffer, std::uint32_t uiLength,
                                                                       const char* pcProgramName,
                                                                       const char* pcEntryPoint,
                                                                       const char* pcProfile, std::uint32_t,
                                                                       std::uint32_t uiUsage,
                                                                       bool bSoftwareVertexProcessing) {
    return KeepVertexProcessing(Create<NiD3DVertexProgram>(Kind::VERTEX, Source::Buffer(pvBuffer, uiLength),
                                                           pcProgramName, pcEntryPoint, pcProfile),
                                uiUsage, bSoftwareVertexProcessing);
}

NiD3DPixelProgram* NiD3DProgramCreator::CreatePixelProgramFromFile(const char* pcFileName, const char* pcProgramName,
                                                                   const char* pcEntryPoint, const char* pcProfile) {
    return Create<NiD3DPixelProgram>(Kind::PIXEL, Source::File(pcFileName), pcProgramName, pcEntryPoint, pcProfile);
}

NiD3DPixelProgram* NiD3DProgramCreator::CreatePixelProgramFromBuffer(const void* pvBuffer, std::uint32_t uiLength,
                                                                     const char* pcProgramName,
                                                                     const char* pcEntryPoint,
                                                                     const char* pcProfile) {
    return Create<NiD3DPixelProgram>(Kind::PIXEL, Source::Buffer(pvBuffer, uiLength), pcProgramName, pcEntryPoint,
                                     pcProfile);
}

// AfterRecreate runs only once the new shader is in place, so an override can rely on the program
// holding a working handle. A failed remake skips it and leaves the program as it was.
bool NiD3DProgramCreator::RecreateVertexShader(NiD3DVertexProgram* pkProgram) {
    if (!RemakeShader(pkProgram)) return false;
    AfterRecreate(pkProgram);
    return true;
}

bool NiD3DProgramCreator::RecreatePixelShader(NiD3DPixelProgram* pkProgram) {
    if (!RemakeShader(pkProgram)) return false;
    AfterRecreate(pkProgram);
    return true;
}

// The base version clears the output and returns false without a report. Creators whose code can
// be produced without knowing the shader kind override it, and can use the kindless helpers below.
bool NiD3DProgramCreator::LoadCodeFromFile(const char*, gfx::GfxShaderCode& rkCode) {
    rkCode = gfx::GfxShaderCode();
    return false;
}

bool NiD3DProgramCreator::LoadCodeFromBuffer(const void*, std::uint32_t, gfx::GfxShaderCode& rkCode) {
    rkCode = gfx::GfxShaderCode();
    return false;
}

// Clearing the output first keeps code from an earlier load from surviving a failure. The null
// entry point and profile go straight to the derived creator, since ChooseEntryAndProfile is not
// called on this path.
bool NiD3DProgramCreator::LoadKindlessCodeFromFile(const char* pcFileName, gfx::GfxShaderCode& rkCode) {
    rkCode = gfx::GfxShaderCode();
    return ProduceCode(Kind::VERTEX, Source::File(pcFileName), nullptr, nullptr, rkCode);
}

bool NiD3DProgramCreator::LoadKindlessCodeFromBuffer(const void* pvBuffer, std::uint32_t uiLength,
                                                     gfx::GfxShaderCode& rkCode) {
    rkCode = gfx::GfxShaderCode();
    return ProduceCode(Kind::VERTEX, Source::Buffer(pvBuffer, uiLength), nullptr, nullptr, rkCode);
}
