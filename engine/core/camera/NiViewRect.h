#pragma once
// A rectangle of the render target in normalised units, 0 to 1 with y growing upward:
// the part of the target a camera draws to.

class NiViewRect {
public:
    float m_fLeft = 0.0f;
    float m_fRight = 1.0f;
    float m_fTop = 1.0f;
    float m_fBottom = 0.0f;

    constexpr NiViewRect() = default;
    constexpr NiViewRect(float fLeft, float fRight, float fTop, float fBottom)
        : m_fLeft(fLeft), m_fRight(fRight), m_fTop(fTop), m_fBottom(fBottom) {}

    bool operator==(const NiViewRect&) const = default;

    // Text "%s = (L=%g,R=%g,T=%g,B=%g)"; the caller frees it with delete[].
    char* Describe(const char* pcLabel) const;
};
