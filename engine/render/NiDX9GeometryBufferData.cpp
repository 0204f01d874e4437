#include "engine/render/NiDX9GeometryBufferData.h"

#include "engine/render/NiDX9GeometryGroup.h"

NiDX9GeometryBufferData::~NiDX9GeometryBufferData() {
    ReleaseStreams();
    ReleaseIndexBuffer();
    m_spDeclaration.Reset();
}

std::uint32_t NiDX9GeometryBufferData::MakeVertexFormatKey(bool bColors, bool bNormals, std::uint32_t uiTextureSets) {
    return (bColors ? KEY_COLORS : 0u) | (bNormals ? KEY_NORMALS : 0u) |
           ((uiTextureSets << KEY_TEXTURE_SHIFT) & KEY_TEXTURE_MASK);
}

void NiDX9GeometryBufferData::SetFVF(std::uint32_t uiFVF) {
    m_uiFVF = uiFVF;
    m_spDeclaration.Reset();
}

void NiDX9GeometryBufferData::SetVertexDeclaration(gfx::GfxVertexDeclaration* pkDeclaration) {
    m_spDeclaration = gfx::GfxPtr<gfx::GfxVertexDeclaration>::Share(pkDeclaration);
    m_uiFVF = 0;
}

void NiDX9GeometryBufferData::SetStreamCount(std::uint32_t uiCount) {
    for (std::uint32_t i = uiCount; i < GetStreamCount(); ++i) {
        if (m_pkGroup) {
            m_pkGroup->ReleaseStreamBuffer(this, i);
        }
        m_kStreams[i] = nullptr;
    }
    m_kStreams.resize(uiCount, nullptr);
    m_kStrides.resize(uiCount, 0);
}

bool NiDX9GeometryBufferData::HasAllStreamBuffers() const {
    if (m_kStreams.empty()) return false;
    for (const NiDX9VertexStream* pkStream : m_kStreams) {
        if (!pkStream || !pkStream->m_spVB) return false;
    }
    return true;
}

void NiDX9GeometryBufferData::ReleaseStreams() {
    for (std::uint32_t i = 0; i < GetStreamCount(); ++i) {
        if (m_pkGroup) m_pkGroup->ReleaseStreamBuffer(this, i);
        m_kStreams[i] = nullptr;
    }
}

void NiDX9GeometryBufferData::SetIndexBuffer(gfx::GfxIndexBuffer* pkBuffer, std::uint32_t uiSize) {
    m_spIB = gfx::GfxPtr<gfx::GfxIndexBuffer>::Share(pkBuffer);
    m_uiIndexBufferSize = pkBuffer ? uiSize : 0;
}

void NiDX9GeometryBufferData::ReleaseIndexBuffer() {
    m_spIB.Reset();
    m_uiIndexBufferSize = 0;
}
