#pragma once
// The curve functions of key interpolation: straight blend, cubic Hermite span, and the
// split of a Hermite span that keeps its shape.

// (1 - t) a + t b.
inline float NiLerp(float t, float a, float b) {
    return static_cast<float>((1.0 - t) * a + static_cast<double>(t) * b);
}

// The cubic from p0 (out-tangent d0) to p1 (in-tangent d1) at t in [0, 1]. The cubic and
// quadratic coefficients are rounded to float before they are used.
inline float NiHermite(float t, float p0, float d0, float p1, float d1) {
    const double D = static_cast<double>(p1) - p0;
    const float fCubic = static_cast<float>(d0 + static_cast<double>(d1) - 2.0 * D);
    const float fQuadratic = static_cast<float>(3.0 * D - (d1 + 2.0 * d0));
    const double dT = t;
    return static_cast<float>(p0 + dT * (d0 + dT * (fCubic * dT + fQuadratic)));
}

// Splits the span from (t0, p0, out-tangent *pfD0) to (t1, p1, in-tangent *pfD1) at ts,
// strictly inside it: the new key gets the tangents rfIn and rfOut, and the outer keys'
// tangents are scaled to the shorter spans, so the curve keeps its values.
inline void NiSplitHermite(float p0, float t0, float* pfD0, float p1, float t1, float* pfD1, float ts,
                           float& rfIn, float& rfOut) {
    const float fLength = t1 - t0;
    const float h = (ts - t0) / fLength;
    const float D = p1 - p0;
    const float d0 = *pfD0;
    const float d1 = *pfD1;
    const float fSlope = (d0 + h * (3.0f * h * (d0 - 2.0f * D + d1) + 2.0f * (3.0f * D - 2.0f * d0 - d1))) / fLength;
    rfIn = fSlope * (ts - t0);
    rfOut = fSlope * (t1 - ts);
    *pfD0 = d0 * (ts - t0) / fLength;
    *pfD1 = d1 * (t1 - ts) / fLength;
}
