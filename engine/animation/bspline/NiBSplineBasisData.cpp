/*
 * Supplies the constant tables for evaluating a cubic B-spline basis, and the count, stream,
 * compare and clone handling of the object that caches one. For segments near the curve's ends,
 * EndKnot places the knots, MakeEndStep turns them into the factors of one degree, and BY_KNOTS
 * holds the results for EndBasis to look up.
 */
#include "engine/animation/bspline/NiBSplineBasisData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>

NI_IMPLEMENT_TYPE(NiBSplineBasisData, NiObject);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBSplineBasisData);

const NiFloatLanes NiBSplineLanes::ONE = {1.0f, 1.0f, 1.0f, 1.0f};
const NiFloatLanes NiBSplineLanes::SIXTH = {1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f};
const NiLaneMask NiBSplineLanes::FIRST_SIGN = {std::int32_t(0x80000000u), 0, 0, 0};
const NiFloatLanes NiBSplineLanes::FIRST_ONE = {1.0f, 0.0f, 0.0f, 0.0f};
// At t = 0 the powers are 1, 0, 0, 0 and the four sums 1, 4, 1, 0, which SIXTH scales to weights
// that add up to 1.
const NiFloatLanes NiBSplineLanes::UNIFORM_CUBES = {1.0f, 3.0f, -3.0f, 1.0f};
const NiFloatLanes NiBSplineLanes::UNIFORM_SQUARES = {0.0f, -6.0f, 3.0f, 0.0f};
const NiFloatLanes NiBSplineLanes::UNIFORM_LINEAR = {0.0f, 0.0f, 3.0f, 0.0f};
const NiFloatLanes NiBSplineLanes::UNIFORM_CONSTANT = {0.0f, 4.0f, 1.0f, 0.0f};
const NiFloatLanes NiBSplineLanes::DECODE_STEP = {1.0f / 32768.0f, 1.0f / 32768.0f, 1.0f / 32768.0f, 1.0f / 32768.0f};
const NiFloatLanes NiBSplineLanes::DECODE_REST = {1.0f / 32767.0f, 1.0f / 32767.0f, 1.0f / 32767.0f, 1.0f / 32767.0f};

namespace {

// Knot (segment + 3 + m), m = -2 .. 3, measured from the segment's start, with iBefore
// segments before it (at most 2) and iAfter from it to the end (at most 3): knots -1 .. 1
// are -1, 0 and 1 wherever the segment lies, and the repeated end knots shorten the rest.
constexpr int EndKnot(int iBefore, int iAfter, int m) {
    // The first segment of a long curve (0 before, 3 after) gets 0, 0, 0, 1, 2, 3; the last (2
    // before, 1 after) gets -2, -1, 0, 1, 1, 1.
    switch (m) {
        case -2: return -iBefore;
        case -1: return iBefore >= 1 ? -1 : 0;
        case 0: return 0;
        case 1: return 1;
        case 2: return iAfter >= 2 ? 2 : 1;
        default: return iAfter;
    }
}

// Degree j's step: lane r < j weights function r with right factor (knot (r + 1) - t) and
// left factor (t - knot (r + 1 - j)) over their span.
constexpr NiBSplineEndStep MakeEndStep(int iBefore, int iAfter, int j) {
    // Indexed by the span. For r < j the right knot is at least 1 and the left at most 0, so spans
    // run from 1 to 3 and the zero entry is not read.
    constexpr float kInverseSpan[4] = {0.0f, 1.0f, 0.5f, 0.33333334f};
    const auto Lanes = [j](auto Value) {
        return NiFloatLanes{0 < j ? Value(0) : 0.0f, 1 < j ? Value(1) : 0.0f, 2 < j ? Value(2) : 0.0f,
                            3 < j ? Value(3) : 0.0f};
    };
    const auto Knot = [iBefore, iAfter](int m) { return EndKnot(iBefore, iAfter, m); };
    return NiBSplineEndStep{
        Lanes([&](int r) { return static_cast<float>(Knot(r + 1)); }),
        Lanes([&](int r) { return static_cast<float>(Knot(r + 1 - j)); }),
        Lanes([&](int r) { return kInverseSpan[Knot(r + 1) - Knot(r + 1 - j)]; })};
}

constexpr NiBSplineEndSteps MakeEndSteps(int iBefore, int iAfter) {
    return NiBSplineEndSteps{
        {MakeEndStep(iBefore, iAfter, 1), MakeEndStep(iBefore, iAfter, 2), MakeEndStep(iBefore, iAfter, 3)}};
}

}  // namespace

// Columns start at one segment to the end, so EndBasis subtracts 1: the second of two segments has
// one before it and one to the end, and reads [1][0].
const NiBSplineEndSteps NiBSplineEndSteps::BY_KNOTS[3][3] = {
    {MakeEndSteps(0, 1), MakeEndSteps(0, 2), MakeEndSteps(0, 3)},
    {MakeEndSteps(1, 1), MakeEndSteps(1, 2), MakeEndSteps(1, 3)},
    {MakeEndSteps(2, 1), MakeEndSteps(2, 2), MakeEndSteps(2, 3)},
};

const NiLaneMask NiBSplineEndSteps::KEEP[3] = {{-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}};
// Just the sign bit, set in the lanes that KEEP clears; row 0 serves degree 1.
const NiLaneMask NiBSplineEndSteps::NEGATIVE_ZERO[3] = {
    {0, INT32_MIN, INT32_MIN, INT32_MIN}, {0, 0, INT32_MIN, INT32_MIN}, {0, 0, 0, INT32_MIN}};

void NiBSplineBasisData::SetNumControlPoints(std::uint32_t uiNumControlPoints) {
    m_uiNumControlPoints = uiNumControlPoints;
    // The test also keeps the unsigned subtraction from wrapping: 7 points give 4 segments, 2
    // points give 0.
    m_fSegments = uiNumControlPoints >= MIN_CONTROL_POINTS ? static_cast<float>(uiNumControlPoints - 3) : 0.0f;
    m_fLastTime = -1.0f;
    m_uiLastFirst = 0;
    // ComputeBasis asks this flag before it checks the count, so a stale entry would answer even
    // with fewer than 4 points.
    m_bCached = false;
}

void NiBSplineBasisData::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    std::uint32_t uiCount = 0;
    kStream.ReadValue(uiCount);
    SetNumControlPoints(uiCount);
}

void NiBSplineBasisData::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    kStream.WriteValue(m_uiNumControlPoints);
}

bool NiBSplineBasisData::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    return m_uiNumControlPoints == static_cast<const NiBSplineBasisData*>(pkOther)->m_uiNumControlPoints;
}

void NiBSplineBasisData::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}

void NiBSplineBasisData::FillClone(NiBSplineBasisData* pkClone, NiCloneContext& kContext) {
    NiObject::FillClone(pkClone, kContext);
    // Copied field by field, since SetNumControlPoints would drop the cache that the clone takes
    // over.
    pkClone->m_uiNumControlPoints = m_uiNumControlPoints;
    pkClone->m_fSegments = m_fSegments;
    std::copy(std::begin(m_afValues), std::end(m_afValues), pkClone->m_afValues);
    pkClone->m_fLastTime = m_fLastTime;
    pkClone->m_uiLastFirst = m_uiLastFirst;
    pkClone->m_bCached = m_bCached;
}
