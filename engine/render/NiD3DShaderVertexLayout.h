#pragma once
// What a shader says about the vertices it reads: how many streams, the stride of each,
// the declaration that describes them, whether it packs a stream itself, and whether it
// skins in software vertex processing. Geometry drawn without a layout gets one stream in
// the vertex-buffer manager's fixed layout.

#include "engine/core/object/NiRefObject.h"
#include "engine/core/skin/NiSkinPartition.h"
#include "platform/gfx/GfxVertexDeclaration.h"

#include <cstdint>

class NiDX9GeometryBufferData;
class NiDX9VertexBufferManager;
class NiGeometryData;
class NiSkinInstance;
struct NiDX9VertexStream;

class NiD3DShaderVertexLayout : public NiRefObject {
public:
    // One stream's pack: the geometry (through the partition when one is given), what is
    // dirty, and the stream record the buffer data holds for it (null when none yet).
    struct StreamPack {
        NiDX9VertexBufferManager* m_pkManager = nullptr;
        NiGeometryData* m_pkData = nullptr;
        NiSkinInstance* m_pkSkin = nullptr;
        NiSkinPartition::Partition* m_pkPartition = nullptr;
        NiDX9GeometryBufferData* m_pkBufferData = nullptr;
        std::uint32_t m_uiDirty = 0;
        std::uint32_t m_uiStream = 0;
        NiDX9VertexStream* m_pkStream = nullptr;
        // Written here instead of locking when given.
        void* m_pvLocked = nullptr;
    };

    virtual std::uint32_t GetStreamCount() const = 0;
    // Bytes of one vertex of the stream.
    virtual std::uint32_t GetVertexStride(std::uint32_t uiStream) const = 0;
    // Null when the layout leaves the format to the vertex-buffer manager.
    virtual gfx::GfxVertexDeclaration* GetDeclaration() const = 0;
    // True when the layout writes this stream itself.
    virtual bool HasStreamPacker(std::uint32_t uiStream) const = 0;
    // The stream now holding the vertices, or null on failure. A packer makes its buffer
    // through the manager's CreateStreamBuffer when the stream has none that fits.
    virtual NiDX9VertexStream* PackStream(const StreamPack& kPack) = 0;
    // True when the shader skins these vertices in software vertex processing.
    virtual bool SkinsInSoftware() const = 0;
};
