/*
 * Carries shader constants from mapping entries to the vertex or pixel registers. The register
 * setters take the destination from the entry's start register, while the named setters look the
 * entry's variable up in a constant table and use the registers described there. Both ways mostly
 * end in WriteRegisters, which picks the bool, int or float call of the constant cache by
 * attribute type; the exception is a whole matrix array without indices, which the table sets
 * itself. The cache is reached through the state cache of the bound renderer, so an unbound
 * program refuses register writes.
 */
#include "engine/render/shaders/NiD3DProgram.h"

#include "engine/render/NiD3DConstantCache.h"
#include "engine/render/NiD3DStateCache.h"
#include "engine/render/NiDX9DebugChannel.h"
#include "engine/render/NiDX9Renderer.h"
#include "engine/render/shaders/NiD3DConstantMapEntry.h"
#include "engine/render/shaders/NiD3DModuleBinding.h"
#include "platform/gfx/GfxConstantTable.h"
#include "platform/gfx/GfxTypes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// One loader shared by all programs and not owned here; null until SetLoader is called, so users
// must test it.
NiD3DProgram::Loader* s_pkLoader = nullptr;

// A vector register is four 32-bit values, and a bool register takes one 32-bit value. These sizes
// set how far the source pointer moves per register.
constexpr std::uint32_t kBytesPerVectorRegister = 16;
constexpr std::uint32_t kBytesPerBoolRegister = 4;
// A transposed matrix holds four registers; a variable claiming more is cut to them.
constexpr std::uint32_t kMatrixRegisters = 4;

// Reads 64 bytes, whatever the entry's matrix type, and copies them first so the source needs no
// float alignment. Source value 12, the start of the fourth row, lands in row 0, column 3, so each
// register written from the result holds one column of the source.
gfx::GfxMatrix4 Transposed(const void* pvData) {
    float afSource[16];
    std::memcpy(afSource, pvData, sizeof(afSource));
    gfx::GfxMatrix4 kResult;
    for (std::uint32_t uiRow = 0; uiRow < 4; ++uiRow) {
        for (std::uint32_t uiColumn = 0; uiColumn < 4; ++uiColumn) {
            kResult.m_aafM[uiRow][uiColumn] = afSource[uiColumn * 4 + uiRow];
        }
    }
    return kResult;
}

bool IsMatrix(std::uint32_t uiType) {
    return uiType == NiD3DConstantMapEntry::ATTRIB_MATRIX3 || uiType == NiD3DConstantMapEntry::ATTRIB_MATRIX4;
}

// The entry's variable in the table; a miss is reported with the program's name.
gfx::GfxConstantHandle FindVariable(gfx::GfxConstantTable* pkTable, const NiD3DConstantMapEntry& kEntry,
                                    const char* pcKind, const char* pcProgram) {
    // An entry without a lookup name counts as a miss: the handle stays 0 and the message has an
    // empty name.
    const char* pcVariable = kEntry.GetLookupName();
    const gfx::GfxConstantHandle hConstant = pcVariable ? pkTable->GetConstantByName(0, pcVariable) : 0;
    if (!hConstant) {
        char acText[512];
        // Longer messages are cut to fit the buffer, ending zero included.
        std::snprintf(acText, sizeof(acText), "%s - %s - variable %s not found\n", pcKind,
                      pcProgram ? pcProgram : "", pcVariable ? pcVariable : "");
        NiDX9DebugChannel::Output(acText);
    }
    return hConstant;
}

// The description of one variable or element; false when it cannot be read.
bool Describe(gfx::GfxConstantTable* pkTable, gfx::GfxConstantHandle hConstant, gfx::GfxConstantDesc& rkDesc) {
    // Goes in as the room for one description and comes back as the number found, so a successful
    // call that found none still counts as failure.
    std::uint32_t uiCount = 1;
    return gfx::Succeeded(pkTable->GetConstantDesc(hConstant, &rkDesc, uiCount)) && uiCount >= 1;
}

}  // namespace

void NiD3DProgram::SetLoader(Loader* pkLoader) { s_pkLoader = pkLoader; }
NiD3DProgram::Loader* NiD3DProgram::GetLoader() { return s_pkLoader; }

// Made on first call and then shared by all programs. It is separate from the renderer, device and
// state cache that a program binds for itself in its constructor.
NiD3DModuleBinding& NiD3DProgram::GetBinding() {
    static NiD3DModuleBinding s_kBinding;
    return s_kBinding;
}

void NiD3DProgram::SetRenderer(NiDX9Renderer* pkRenderer) { GetBinding().Bind(pkRenderer); }

NiD3DProgram::NiD3DProgram(NiDX9Renderer* pkRenderer) { BindRenderer(pkRenderer); }

NiD3DProgram::~NiD3DProgram() { BindRenderer(nullptr); }

// Null code leaves the program without code, whatever size is given; otherwise uiSize bytes are
// copied and the caller keeps its buffer.
void NiD3DProgram::SetCode(std::uint32_t uiSize, const void* pvCode) {
    m_kCode.clear();
    if (!pvCode) return;
    const auto* pucCode = static_cast<const std::uint8_t*>(pvCode);
    m_kCode.assign(pucCode, pucCode + uiSize);
}

void NiD3DProgram::BindRenderer(NiDX9Renderer* pkRenderer) {
    m_pkRenderer = pkRenderer;
    // Holds a reference on the device, while the renderer and state cache are plain pointers that
    // must outlive the binding. Binding null, as the destructor does, drops the device.
    m_spDevice = gfx::GfxPtr<gfx::GfxDevice>::Share(pkRenderer ? pkRenderer->GetD3DDevice() : nullptr);
    m_pkStateCache = pkRenderer ? pkRenderer->GetRenderState() : nullptr;
}

// These four refuse by default, and a program kind overrides its own pair. A vertex set on a
// NiD3DPixelProgram therefore ends here with false.
bool NiD3DProgram::SetVertexShaderConstant(const NiD3DConstantMapEntry*, const void*, std::uint32_t) { return false; }
bool NiD3DProgram::SetVertexShaderConstantArray(const NiD3DConstantMapEntry*, const void*, std::uint32_t,
                                                std::uint32_t, const std::uint16_t*) {
    return false;
}
bool NiD3DProgram::SetPixelShaderConstant(const NiD3DConstantMapEntry*, const void*, std::uint32_t) { return false; }
bool NiD3DProgram::SetPixelShaderConstantArray(const NiD3DConstantMapEntry*, const void*, std::uint32_t,
                                               std::uint32_t, const std::uint16_t*) {
    return false;
}

// Types other than the two matrices count as one register per element.
std::uint32_t NiD3DProgram::RegistersPerElement(std::uint32_t uiType) {
    switch (uiType) {
        case NiD3DConstantMapEntry::ATTRIB_MATRIX3: return 3;
        case NiD3DConstantMapEntry::ATTRIB_MATRIX4: return 4;
        default: return 1;
    }
}

NiD3DConstantCache* NiD3DProgram::GetConstantCache() const {
    return m_pkStateCache ? m_pkStateCache->GetConstantCache() : nullptr;
}

// uiFirst and uiCount are in registers, not bytes or elements. The result is that of the cache
// call, or false when there is no cache, no data or no register file for the type.
bool NiD3DProgram::WriteRegisters(RegisterFile eFile, std::uint32_t uiType, std::uint32_t uiFirst,
                                  const void* pvData, std::uint32_t uiCount) const {
    NiD3DConstantCache* pkCache = GetConstantCache();
    if (!pkCache || !pvData) return false;
    const bool bVertex = eFile == RegisterFile::VERTEX;
    switch (uiType) {
        case NiD3DConstantMapEntry::ATTRIB_BOOL: {
            const auto* piData = static_cast<const std::int32_t*>(pvData);
            return bVertex ? pkCache->SetVertexBool(uiFirst, piData, uiCount)
                           : pkCache->SetPixelBool(uiFirst, piData, uiCount);
        }
        case NiD3DConstantMapEntry::ATTRIB_UNSIGNED_INT: {
            // Despite the type's name the values go on as signed 32-bit integers.
            const auto* piData = static_cast<const std::int32_t*>(pvData);
            return bVertex ? pkCache->SetVertexInt(uiFirst, piData, uiCount)
                           : pkCache->SetPixelInt(uiFirst, piData, uiCount);
        }
        case NiD3DConstantMapEntry::ATTRIB_FLOAT:
        case NiD3DConstantMapEntry::ATTRIB_POINT2:
        case NiD3DConstantMapEntry::ATTRIB_POINT3:
        case NiD3DConstantMapEntry::ATTRIB_POINT4:
        case NiD3DConstantMapEntry::ATTRIB_MATRIX3:
        case NiD3DConstantMapEntry::ATTRIB_MATRIX4:
        case NiD3DConstantMapEntry::ATTRIB_COLOR: {
            const auto* pfData = static_cast<const float*>(pvData);
            return bVertex ? pkCache->SetVertexFloat(uiFirst, pfData, uiCount)
                           : pkCache->SetPixelFloat(uiFirst, pfData, uiCount);
        }
        default: return false;
    }
}

bool NiD3DProgram::SetRegisterConstant(RegisterFile eFile, const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                       std::uint32_t uiRegisterCount) const {
    if (!pkEntry) return false;
    // The caller's data and count win over the entry's own. If the entry has no count either, one
    // register is written.
    if (!pvData) pvData = pkEntry->GetData();
    if (uiRegisterCount == 0) uiRegisterCount = pkEntry->GetRegisterCount();
    if (uiRegisterCount == 0) uiRegisterCount = 1;
    const std::uint32_t uiType = pkEntry->GetAttributeType();
    const std::uint32_t uiPerElement = RegistersPerElement(uiType);
    // Exactly one element goes out in a single write, such as 4 registers for a MATRIX4.
    if (uiRegisterCount == uiPerElement) {
        return WriteRegisters(eFile, uiType, pkEntry->GetStartRegister(), pvData, uiRegisterCount);
    }
    // Element by element over the whole range; the last element may be cut short.
    const std::uint32_t uiBytesPerRegister =
        uiType == NiD3DConstantMapEntry::ATTRIB_BOOL ? kBytesPerBoolRegister : kBytesPerVectorRegister;
    const auto* pucData = static_cast<const std::uint8_t*>(pvData);
    // A MATRIX4 entry at register 20 with a count of 10 is written as 4 registers at 20, 4 at 24
    // and 2 at 28, read from byte offsets 0, 64 and 128. A refused write stops the loop, and the
    // registers written before it keep their new values.
    for (std::uint32_t uiDone = 0; uiDone < uiRegisterCount; uiDone += uiPerElement) {
        const std::uint32_t uiCount = std::min(uiPerElement, uiRegisterCount - uiDone);
        if (!WriteRegisters(eFile, uiType, pkEntry->GetStartRegister() + uiDone,
                            pucData ? pucData + std::size_t(uiDone) * uiBytesPerRegister : nullptr, uiCount)) {
            return false;
        }
    }
    return true;
}

bool NiD3DProgram::SetRegisterConstantArray(RegisterFile eFile, const NiD3DConstantMapEntry* pkEntry,
                                            const void* pvData, std::uint32_t uiElements,
                                            std::uint32_t uiRegistersPerElement,
                                            const std::uint16_t* pusIndices) const {
    if (!pkEntry) return false;
    const std::uint32_t uiType = pkEntry->GetAttributeType();
    // Arrays are supported for matrix entries alone; other types are refused before data is looked
    // at.
    if (!IsMatrix(uiType)) return false;
    if (!pvData) pvData = pkEntry->GetData();
    if (uiRegistersPerElement == 0) uiRegistersPerElement = RegistersPerElement(uiType);
    const auto* pucData = static_cast<const std::uint8_t*>(pvData);
    if (!pucData) return false;
    const std::size_t uiElementBytes = std::size_t(uiRegistersPerElement) * kBytesPerVectorRegister;
    for (std::uint32_t i = 0; i < uiElements; ++i) {
        // Indices choose the source element, while the destination stays packed in loop order. For
        // a MATRIX3 at register 10 with indices 5 and 2, bytes 240 to 287 go to registers 10 to 12
        // and bytes 96 to 143 to registers 13 to 15. The indices are not checked against the size
        // of the data.
        const std::uint32_t uiSource = pusIndices ? pusIndices[i] : i;
        // A refused write is reported rather than taken for success.
        if (!WriteRegisters(eFile, uiType, pkEntry->GetStartRegister() + i * uiRegistersPerElement,
                            pucData + uiSource * uiElementBytes, uiRegistersPerElement)) {
            return false;
        }
    }
    return true;
}

bool NiD3DProgram::SetNamedConstant(RegisterFile eFile, gfx::GfxConstantTable* pkTable, const char* pcKind,
                                    const NiD3DConstantMapEntry* pkEntry, const void* pvData) const {
    if (!pkTable || !m_spDevice || !pkEntry) return false;
    if (!pvData) pvData = pkEntry->GetData();
    // Looked up before the data is tested, so a missing variable is reported even when there is
    // nothing to write.
    const gfx::GfxConstantHandle hConstant = FindVariable(pkTable, *pkEntry, pcKind, GetName());
    if (!hConstant) return false;
    gfx::GfxConstantDesc kDesc;
    // Without its registers the variable cannot be written.
    if (!Describe(pkTable, hConstant, kDesc) || !pvData) return false;
    const std::uint32_t uiType = pkEntry->GetAttributeType();
    if (IsMatrix(uiType)) {
        // The source must be a full 4x4 matrix even for MATRIX3. If the variable takes 3
        // registers, the first three rows of the transposed result are written and the fourth is
        // left out.
        const gfx::GfxMatrix4 kMatrix = Transposed(pvData);
        return WriteRegisters(eFile, uiType, kDesc.m_uiRegisterIndex, &kMatrix,
                              std::min(kDesc.m_uiRegisterCount, kMatrixRegisters));
    }
    // The count comes from the table, so the data must cover the whole variable: a float variable
    // of 8 registers needs 128 bytes.
    return WriteRegisters(eFile, uiType, kDesc.m_uiRegisterIndex, pvData, kDesc.m_uiRegisterCount);
}

bool NiD3DProgram::SetNamedConstantArray(RegisterFile eFile, gfx::GfxConstantTable* pkTable, const char* pcKind,
                                         const NiD3DConstantMapEntry* pkEntry, const void* pvData,
                                         std::uint32_t uiElements, std::uint32_t uiRegistersPerElement,
                                         const std::uint16_t* pusIndices, bool bKeepTransposed) const {
    if (!pkTable || !m_spDevice || !pkEntry) return false;
    const std::uint32_t uiType = pkEntry->GetAttributeType();
    if (!IsMatrix(uiType)) return false;
    if (!pvData) pvData = pkEntry->GetData();
    const gfx::GfxConstantHandle hConstant = FindVariable(pkTable, *pkEntry, pcKind, GetName());
    if (!hConstant || !pvData) return false;
    // Both must agree: the caller allows stored-transposed data and the entry is marked as holding
    // it. Pixel shaders pass false, so their elements are read as whole matrices.
    const bool bTransposedAlready = bKeepTransposed && pkEntry->IsTransposedAlready();
    if (uiRegistersPerElement == 0) uiRegistersPerElement = RegistersPerElement(uiType);
    if (!pusIndices) {
        if (bTransposedAlready) {
            // The data holds the elements given, however many the variable has room for.
            gfx::GfxConstantDesc kDesc;
            // For 20 MATRIX3 elements and a variable of 90 registers, min(90, 60) writes 60 and
            // leaves the rest alone. With 40 elements the limit is the variable's 90.
            return Describe(pkTable, hConstant, kDesc) &&
                   WriteRegisters(eFile, uiType, kDesc.m_uiRegisterIndex, pvData,
                                  std::min(kDesc.m_uiRegisterCount, uiElements * uiRegistersPerElement));
        }
        // This path hands the device to the table and does not pass through WriteRegisters or the
        // constant cache lookup.
        return gfx::Succeeded(pkTable->SetMatrixArray(m_spDevice.Get(), hConstant,
                                                      static_cast<const gfx::GfxMatrix4*>(pvData), uiElements));
    }
    const auto* pucData = static_cast<const std::uint8_t*>(pvData);
    // Stored-transposed elements are their registers; the others whole matrices, as the
    // table's matrix setter takes them.
    const std::size_t uiElementBytes = bTransposedAlready
                                           ? std::size_t(uiRegistersPerElement) * kBytesPerVectorRegister
                                           : sizeof(gfx::GfxMatrix4);
    for (std::uint32_t i = 0; i < uiElements; ++i) {
        // The element's position in the variable follows the loop, and its own description gives
        // the registers. A missing element ends the call with false, with earlier elements already
        // written.
        const gfx::GfxConstantHandle hElement = pkTable->GetConstantElement(hConstant, i);
        gfx::GfxConstantDesc kDesc;
        if (!hElement || !Describe(pkTable, hElement, kDesc)) return false;
        // Index 2 of a MATRIX3 entry starts at byte 96 when stored transposed, at 48 bytes an
        // element, and at byte 128 when stored as whole matrices.
        const std::uint8_t* pucElement = pucData + pusIndices[i] * uiElementBytes;
        bool bWritten;
        if (bTransposedAlready) {
            bWritten = WriteRegisters(eFile, uiType, kDesc.m_uiRegisterIndex, pucElement,
                                      std::min(kDesc.m_uiRegisterCount, uiRegistersPerElement));
        } else {
            const gfx::GfxMatrix4 kMatrix = Transposed(pucElement);
            bWritten = WriteRegisters(eFile, uiType, kDesc.m_uiRegisterIndex, &kMatrix,
                                      std::min(kDesc.m_uiRegisterCount, kMatrixRegisters));
        }
        // A refused write is reported rather than taken for success.
        if (!bWritten) return false;
    }
    return true;
}
