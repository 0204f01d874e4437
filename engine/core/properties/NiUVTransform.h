#pragma once
// The texture-coordinate transform of one texture map: translation, rotation and scale
// about a centre, turned into a 3x3 matrix on request. The renderer asks for the matrix
// only while the dirty flag says it changed.

#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiVec2.h"

#include <cstdint>

class NiObjectStream;

class NiUVTransform {
public:
    // Two conventions of content tools for where translation and scale apply; any
    // other value leaves the matrix as it was.
    enum Method : std::uint32_t { METHOD_STANDARD = 0, METHOD_ALTERNATE = 1 };

    static const NiUVTransform IDENTITY;

    NiUVTransform() { BuildMatrix(); }
    NiUVTransform(const NiVec2& kTranslate, float fRotate, const NiVec2& kScale, const NiVec2& kCenter,
                  std::uint32_t uiMethod = METHOD_STANDARD);

    const NiVec2& GetTranslate() const { return m_kTranslate; }
    float GetRotate() const { return m_fRotate; }
    const NiVec2& GetScale() const { return m_kScale; }
    const NiVec2& GetCenter() const { return m_kCenter; }
    std::uint32_t GetMethod() const { return m_uiMethod; }

    // A value equal to the stored one leaves the dirty flag as it was.
    void SetTranslate(const NiVec2& kTranslate);
    void SetRotate(float fRotate);
    void SetScale(const NiVec2& kScale);
    void SetCenter(const NiVec2& kCenter);
    void SetMethod(std::uint32_t uiMethod);

    bool IsDirty() const { return m_bDirty; }
    // Rebuilt from the members; clears the dirty flag. A method other than 0 and 1
    // leaves the matrix as it was.
    const NiMat33& GetMatrix();

    // Translation, rotation, scale, centre and method; not the matrix or the flag.
    bool operator==(const NiUVTransform& kOther) const;

    // Translation, scale, rotation, method, centre. Reading marks the transform dirty.
    void ReadFromStream(NiObjectStream& kStream);
    void WriteToStream(NiObjectStream& kStream) const;

private:
    void BuildMatrix();

    NiVec2 m_kTranslate;
    float m_fRotate = 0.0f;
    NiVec2 m_kScale{1.0f, 1.0f};
    NiVec2 m_kCenter{0.5f, 0.5f};
    bool m_bDirty = true;
    NiMat33 m_kMatrix;
    std::uint32_t m_uiMethod = METHOD_STANDARD;
};
