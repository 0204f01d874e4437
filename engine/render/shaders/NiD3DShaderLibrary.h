#pragma once
// A shader library of the Direct3D kind: it makes a shader for a renderer by name and
// implementation, or none, and follows the registry's renderer when the registry is bound
// to another one. The registry files only libraries of this kind.

#include "engine/core/shader/NiShaderLibrary.h"

#include <cstdint>

class NiD3DShaderInterface;
class NiDX9Renderer;

class NiD3DShaderLibrary : public NiShaderLibrary {
public:
    static const NiTypeObject ms_kTypeObject;

    explicit NiD3DShaderLibrary(const char* pcName) : NiShaderLibrary(pcName) {}

    const NiTypeObject* GetTypeObject() const override { return &ms_kTypeObject; }

    // A new shader the caller takes a reference to, or none.
    virtual NiD3DShaderInterface* GetShader(NiDX9Renderer* pkRenderer, const char* pcName,
                                            std::uint32_t uiImplementation) = 0;
    virtual void SetRenderer(NiDX9Renderer* pkRenderer) = 0;
};
