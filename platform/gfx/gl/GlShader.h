#pragma once
// A vertex or pixel program of the OpenGL device: its checked code, kept to write the GLSL of
// each variant a draw needs (GlShaderProgramCache.h), and a serial that names it in that cache.
// The serial is never reused, so a program made again after a release (a lost device) is a new
// one to the cache; the programs linked with the old one are dropped when it goes.

#include "platform/gfx/GfxShaderStream.h"

#include <cstdint>

namespace gfx {

class GlDevice;

template <typename Base>
class GlShader final : public Base {
public:
    GlShader(GlDevice* device, GfxShaderStream code, std::uint64_t serial);
    // Tells the device to drop what it linked with this program.
    ~GlShader() override;

    const GfxShaderStream& Code() const { return m_kCode; }
    std::uint64_t Serial() const { return m_uiSerial; }

private:
    GfxShaderStream m_kCode;
    std::uint64_t m_uiSerial;
};

}  // namespace gfx
