/*
 * Collects shader constant writes in memory so that the device sees them only at commit. Create
 * sizes one RegisterFile per File value; a setter passes its data to that file, which checks the
 * range, copies the values and widens its dirty interval. CommitWritten then hands the device
 * pointers straight into the current arrays and empties the intervals. The setters and Commit are
 * joined by m_bWritten, so a new way of writing registers has to raise it or its values stay
 * unsent.
 */
#include "engine/render/NiD3DConstantCache.h"

#include "platform/gfx/GfxCaps.h"

#include <algorithm>

using namespace gfx;

namespace {

// Vertex float registers of software vertex processing, whose caps report none.
constexpr std::uint32_t kSoftwareVertexFloats = 8192;
// Integer and boolean files, where a shader version has them.
constexpr std::uint32_t kIntegerRegisters = 16;
constexpr std::uint32_t kBooleanRegisters = 16;
// Float and integer registers are vectors; a boolean register is one value.
constexpr std::uint32_t kVectorValues = 4;
constexpr std::uint32_t kBooleanValues = 1;

// The major number of a shader version word.
std::uint32_t MajorVersion(std::uint32_t uiVersion) { return (uiVersion >> 8) & 0xFF; }

// Integer and boolean files by shader major version; 2.0 has booleans only with dynamic flow control.
std::uint32_t IntegerRegisters(std::uint32_t uiMajor) { return uiMajor == 2 || uiMajor == 3 ? kIntegerRegisters : 0; }

std::uint32_t BooleanRegisters(std::uint32_t uiMajor, const GfxShader2Caps& kCaps2) {
    if (uiMajor == 3) return kBooleanRegisters;
    return uiMajor == 2 && kCaps2.m_iDynamicFlowControlDepth != 0 ? kBooleanRegisters : 0;
}

// Create reads the vertex float count from the caps, but this count follows from the shader major
// version. Any other major gives a file of zero registers, which refuses every write of one
// register or more.
std::uint32_t PixelFloatRegisters(std::uint32_t uiMajor) {
    switch (uiMajor) {
    case 1: return 8;
    case 2: return 32;
    case 3: return 224;
    default: return 0;
    }
}

} // namespace

void NiD3DConstantCache::RegisterFile::Size(std::uint32_t uiCapacity, std::uint32_t uiValuesPerRegister,
                                            bool bFloats) {
    m_uiCapacity = uiCapacity;
    m_uiValuesPerRegister = uiValuesPerRegister;
    // Widened before multiplying, so the product is formed in std::size_t; 256 registers of 4
    // values need 1024 elements.
    const std::size_t uiValues = std::size_t{uiCapacity} * uiValuesPerRegister;
    m_kCurrentFloats.assign(bFloats ? uiValues : 0, 0.0f);
    m_kSavedFloats.assign(bFloats ? uiValues : 0, 0.0f);
    m_kCurrentInts.assign(bFloats ? 0 : uiValues, 0);
    m_kSavedInts.assign(bFloats ? 0 : uiValues, 0);
    // Has to follow the capacity assignment, because the empty interval is expressed through the
    // capacity.
    Clean();
}

namespace {

template <typename T>
void WriteRegisters(std::vector<T>& kCurrent, std::vector<T>& kSaved, std::size_t uiOffset, const T* pData,
                    std::size_t uiValues, bool bSave) {
    if (uiValues == 0) return;
    // Must precede the overwrite: it keeps the values being replaced, and only for the registers
    // in this write.
    if (bSave) std::copy_n(kCurrent.data() + uiOffset, uiValues, kSaved.data() + uiOffset);
    std::copy_n(pData, uiValues, kCurrent.data() + uiOffset);
}

} // namespace

void NiD3DConstantCache::RegisterFile::Widen(std::uint32_t uiFirst, std::uint32_t uiCount) {
    // An empty write at register 3 would otherwise pull the lower bound down to 3, and a later
    // write at 10 would send registers 3 to 9 for nothing.
    if (uiCount == 0) return;
    // Writes to registers 0 to 3 and then 10 to 11 leave the interval 0 to 12, end excluded.
    // Registers 4 to 9 are sent along with the values the shadow holds for them.
    m_uiFirst = std::min(m_uiFirst, uiFirst);
    m_uiEnd = std::max(m_uiEnd, uiFirst + uiCount);
}

bool NiD3DConstantCache::RegisterFile::Write(std::uint32_t uiFirst, const float* pfData, std::uint32_t uiCount,
                                             bool bSave) {
    // Tested before anything is copied or widened, so a refused write leaves both the values and
    // the interval as they were.
    if (!Fits(uiFirst, uiCount)) return false;
    WriteRegisters(m_kCurrentFloats, m_kSavedFloats, std::size_t{uiFirst} * m_uiValuesPerRegister, pfData,
                   std::size_t{uiCount} * m_uiValuesPerRegister, bSave);
    Widen(uiFirst, uiCount);
    return true;
}

bool NiD3DConstantCache::RegisterFile::Write(std::uint32_t uiFirst, const std::int32_t* piData, std::uint32_t uiCount,
                                             bool bSave) {
    if (!Fits(uiFirst, uiCount)) return false;
    WriteRegisters(m_kCurrentInts, m_kSavedInts, std::size_t{uiFirst} * m_uiValuesPerRegister, piData,
                   std::size_t{uiCount} * m_uiValuesPerRegister, bSave);
    Widen(uiFirst, uiCount);
    return true;
}

NiD3DConstantCache::NiD3DConstantCache(GfxDevice* pkDevice) : m_pkDevice(pkDevice) {
    // Held until the destructor releases it, so the device cannot go away while the cache still
    // points to it.
    if (m_pkDevice) m_pkDevice->AddRef();
}

NiD3DConstantCache::~NiD3DConstantCache() {
    if (m_pkDevice) m_pkDevice->Release();
}

NiD3DConstantCache* NiD3DConstantCache::Create(GfxDevice* pkDevice, const GfxCaps& kCaps,
                                               bool bSoftwareVertexProcessing) {
    auto* pkCache = new NiD3DConstantCache(pkDevice);
    std::uint32_t uiVertexFloats = kCaps.m_uiMaxVertexShaderConst;
    // Both conditions count: a device that reports its own register count keeps it even in
    // software mode, and the flag then stays false, so CommitWritten never drops its vertex
    // floats.
    if (uiVertexFloats == 0 && bSoftwareVertexProcessing) {
        uiVertexFloats = kSoftwareVertexFloats;
        pkCache->m_bSoftwareProcessing = true;
    }
    // A version word ending in 0x0300 gives major 3; the bits above the second byte are masked
    // off.
    const std::uint32_t uiVertexMajor = MajorVersion(kCaps.m_uiVertexShaderVersion);
    const std::uint32_t uiPixelMajor = MajorVersion(kCaps.m_uiPixelShaderVersion);
    pkCache->m_akFiles[VERTEX_FLOAT].Size(uiVertexFloats, kVectorValues, true);
    pkCache->m_akFiles[VERTEX_INT].Size(IntegerRegisters(uiVertexMajor), kVectorValues, false);
    pkCache->m_akFiles[VERTEX_BOOL].Size(BooleanRegisters(uiVertexMajor, kCaps.m_kVs20Caps), kBooleanValues, false);
    pkCache->m_akFiles[PIXEL_FLOAT].Size(PixelFloatRegisters(uiPixelMajor), kVectorValues, true);
    pkCache->m_akFiles[PIXEL_INT].Size(IntegerRegisters(uiPixelMajor), kVectorValues, false);
    pkCache->m_akFiles[PIXEL_BOOL].Size(BooleanRegisters(uiPixelMajor, kCaps.m_kPs20Caps), kBooleanValues, false);
    return pkCache;
}

bool NiD3DConstantCache::SetVertexFloat(std::uint32_t uiFirst, const float* pfData, std::uint32_t uiCount, bool bSave) {
    // Raised before the range check, here and in the other setters, so a refused write may cause a
    // commit pass that finds nothing dirty and sends nothing.
    m_bWritten = true;
    return m_akFiles[VERTEX_FLOAT].Write(uiFirst, pfData, uiCount, bSave);
}
bool NiD3DConstantCache::SetVertexInt(std::uint32_t uiFirst, const std::int32_t* piData, std::uint32_t uiCount,
                                      bool bSave) {
    m_bWritten = true;
    return m_akFiles[VERTEX_INT].Write(uiFirst, piData, uiCount, bSave);
}
bool NiD3DConstantCache::SetVertexBool(std::uint32_t uiFirst, const std::int32_t* piData, std::uint32_t uiCount,
                                       bool bSave) {
    m_bWritten = true;
    return m_akFiles[VERTEX_BOOL].Write(uiFirst, piData, uiCount, bSave);
}
bool NiD3DConstantCache::SetPixelFloat(std::uint32_t uiFirst, const float* pfData, std::uint32_t uiCount, bool bSave) {
    m_bWritten = true;
    return m_akFiles[PIXEL_FLOAT].Write(uiFirst, pfData, uiCount, bSave);
}
bool NiD3DConstantCache::SetPixelInt(std::uint32_t uiFirst, const std::int32_t* piData, std::uint32_t uiCount,
                                     bool bSave) {
    m_bWritten = true;
    return m_akFiles[PIXEL_INT].Write(uiFirst, piData, uiCount, bSave);
}
bool NiD3DConstantCache::SetPixelBool(std::uint32_t uiFirst, const std::int32_t* piData, std::uint32_t uiCount,
                                      bool bSave) {
    m_bWritten = true;
    return m_akFiles[PIXEL_BOOL].Write(uiFirst, piData, uiCount, bSave);
}

void NiD3DConstantCache::CommitWritten(bool bSoftwareVertexProcessingInUse) {
    // Nothing stays pending after this pass. Vertex floats dropped below remain in the shadow, but
    // reach the device only if a later interval covers them.
    m_bWritten = false;
    // The hardware has no room for the software-sized vertex floats.
    if (m_bSoftwareProcessing && !bSoftwareVertexProcessingInUse) m_akFiles[VERTEX_FLOAT].Clean();
    // Points at the first dirty register's values: register 10 of a four-value file starts at
    // element 40. On a clean file this would be the end of the array, so it is used only behind
    // IsDirty.
    const auto Floats = [this](File eFile) {
        const RegisterFile& kFile = m_akFiles[eFile];
        return kFile.m_kCurrentFloats.data() + std::size_t{kFile.m_uiFirst} * kFile.m_uiValuesPerRegister;
    };
    const auto Ints = [this](File eFile) {
        const RegisterFile& kFile = m_akFiles[eFile];
        return kFile.m_kCurrentInts.data() + std::size_t{kFile.m_uiFirst} * kFile.m_uiValuesPerRegister;
    };
    // Counts registers, not values: first 10 and end 13 give 3.
    const auto Count = [this](File eFile) { return m_akFiles[eFile].m_uiEnd - m_akFiles[eFile].m_uiFirst; };
    // The test also protects Count, whose unsigned subtraction would wrap on a clean file, where
    // the end is 0 and the first is the capacity.
    if (m_akFiles[VERTEX_FLOAT].IsDirty()) {
        m_pkDevice->SetVertexShaderConstantF(m_akFiles[VERTEX_FLOAT].m_uiFirst, Floats(VERTEX_FLOAT), Count(VERTEX_FLOAT));
    }
    if (m_akFiles[PIXEL_FLOAT].IsDirty()) {
        m_pkDevice->SetPixelShaderConstantF(m_akFiles[PIXEL_FLOAT].m_uiFirst, Floats(PIXEL_FLOAT), Count(PIXEL_FLOAT));
    }
    // Each boolean register is one 32-bit integer in the shadow, so here the register count is
    // also the element count.
    if (m_akFiles[VERTEX_BOOL].IsDirty()) {
        m_pkDevice->SetVertexShaderConstantB(m_akFiles[VERTEX_BOOL].m_uiFirst, Ints(VERTEX_BOOL), Count(VERTEX_BOOL));
    }
    if (m_akFiles[PIXEL_BOOL].IsDirty()) {
        m_pkDevice->SetPixelShaderConstantB(m_akFiles[PIXEL_BOOL].m_uiFirst, Ints(PIXEL_BOOL), Count(PIXEL_BOOL));
    }
    // Integer registers take four elements each, so a count of 2 covers eight integers.
    if (m_akFiles[VERTEX_INT].IsDirty()) {
        m_pkDevice->SetVertexShaderConstantI(m_akFiles[VERTEX_INT].m_uiFirst, Ints(VERTEX_INT), Count(VERTEX_INT));
    }
    if (m_akFiles[PIXEL_INT].IsDirty()) {
        m_pkDevice->SetPixelShaderConstantI(m_akFiles[PIXEL_INT].m_uiFirst, Ints(PIXEL_INT), Count(PIXEL_INT));
    }
    // Waits until all sends are done, because Floats, Ints and Count read the bounds that Clean
    // resets.
    for (RegisterFile& kFile : m_akFiles) kFile.Clean();
}
