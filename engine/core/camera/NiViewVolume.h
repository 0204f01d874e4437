#pragma once
// What a camera sees, in its own frame: for a perspective volume left, right, top and
// bottom are the extents of the view at distance 1 ahead (tangents of the half-angles);
// for an orthographic one they are distances. Near and far are distances along the view.

#include <cstdint>

class NiViewVolume {
public:
    float m_fLeft = -0.5f;
    float m_fRight = 0.5f;
    float m_fTop = 0.5f;
    float m_fBottom = -0.5f;
    float m_fNear = 1.0f;
    float m_fFar = 2.0f;
    std::uint8_t m_bOrtho = 0;

    constexpr NiViewVolume() = default;
    constexpr NiViewVolume(float fLeft, float fRight, float fTop, float fBottom, float fNear, float fFar,
                           bool bOrtho)
        : m_fLeft(fLeft), m_fRight(fRight), m_fTop(fTop), m_fBottom(fBottom), m_fNear(fNear), m_fFar(fFar),
          m_bOrtho(bOrtho ? 1 : 0) {}

    bool IsOrthographic() const { return m_bOrtho != 0; }
    void SetOrthographic(bool bOrtho) { m_bOrtho = bOrtho ? 1 : 0; }

    // Text "%s = (N=%g,F=%g,L=%g,R=%g,T=%g,B=%g,O=%u)"; the caller frees it with delete[].
    char* Describe(const char* pcLabel) const;
};
