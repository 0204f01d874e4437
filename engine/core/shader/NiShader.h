#pragma once
// A shader as geometry names it: a name and an implementation number. Geometry read from
// a file carries a plain NiShader that only records what it asked for; the renderer's
// shader registry binds the real shader, a class derived from this one.

#include "engine/core/object/NiRefObject.h"
#include "engine/core/object/NiTypeObject.h"

#include <cstdint>

class NiGeometry;

class NiShader : public NiRefObject {
public:
    // Its own root: a shader is counted but is no streamable object.
    static const NiTypeObject ms_kTypeObject;

    NiShader() = default;
    ~NiShader() override;
    NiShader(const NiShader&) = delete;
    NiShader& operator=(const NiShader&) = delete;

    virtual const NiTypeObject* GetTypeObject() const { return &ms_kTypeObject; }
    // Whether the shader can draw the geometry; every shader of this engine can.
    virtual bool CanDraw(NiGeometry* pkGeometry) const;

    bool HasExactType(const NiTypeObject& kType) const { return GetTypeObject() == &kType; }

    // Null when the shader has no name.
    const char* GetName() const { return m_pcName; }
    // A null or empty text leaves the shader without a name; any other is copied.
    void SetName(const char* pcName);
    std::uint32_t GetImplementation() const { return m_uiImplementation; }
    void SetImplementation(std::uint32_t uiImplementation) { m_uiImplementation = uiImplementation; }

private:
    char* m_pcName = nullptr;
    std::uint32_t m_uiImplementation = 0;
};
