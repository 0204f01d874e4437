/*
 * Moves math values between objects and the stream by way of small local float arrays. Each loader
 * fills its array with one read, builds the value from it and returns whether the read succeeded;
 * each saver lists the same floats in the same order and writes them at once. Matrices pass
 * through a pair of row helpers, which the transform functions reuse at different offsets. A
 * change of order in a loader must be matched in its saver, or saved files read back wrongly.
 */
#include "engine/core/stream/NiStreamMath.h"

#include "engine/core/math/NiXform.h"

namespace {

// The stream receives this as the size of each component, next to the total byte count; a run of
// three floats passes 12 bytes and a component size of 4.
constexpr unsigned int kFloatSize = sizeof(float);

// A fixed run of floats: a short file reads as zeros and marks the load damaged.
template <std::uint32_t N>
bool LoadFloats(NiObjectStream& kStream, float (&afValues)[N]) {
    return kStream.Read(afValues, N * kFloatSize, &kFloatSize, 1);
}

// N is deduced from the array or from the braced list at the call, so the byte count follows the
// number of values written there.
template <std::uint32_t N>
void SaveFloats(NiObjectStream& kStream, const float (&afValues)[N]) {
    kStream.Write(afValues, N * kFloatSize, &kFloatSize, 1);
}

// Entry (r, c) goes to index r * 3 + c, so row 1, column 2 lands at 5. The caller provides room
// for nine floats.
void RowsToFloats(const NiMat33& kMatrix, float* pfValues) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) pfValues[r * 3 + c] = kMatrix.GetEntry(r, c);
    }
}

// The inverse of RowsToFloats; it reads exactly nine floats from the pointer, which may lie inside
// a larger array.
NiMat33 RowsFromFloats(const float* pfValues) {
    return NiMat33(pfValues[0], pfValues[1], pfValues[2], pfValues[3], pfValues[4], pfValues[5], pfValues[6],
                   pfValues[7], pfValues[8]);
}

}  // namespace

bool NiStreamLoad(NiObjectStream& kStream, NiVec2& rkValue) {
    float af[2];
    const bool bRead = LoadFloats(kStream, af);
    // Assigned even when the read failed, so the caller's old value does not survive a failed
    // load; the other loaders here do the same.
    rkValue = NiVec2(af[0], af[1]);
    return bRead;
}

bool NiStreamLoad(NiObjectStream& kStream, NiVec3& rkValue) {
    float af[3];
    const bool bRead = LoadFloats(kStream, af);
    rkValue = NiVec3(af[0], af[1], af[2]);
    return bRead;
}

bool NiStreamLoad(NiObjectStream& kStream, NiRgb& rkValue) {
    float af[3];
    const bool bRead = LoadFloats(kStream, af);
    rkValue = NiRgb(af[0], af[1], af[2]);
    return bRead;
}

bool NiStreamLoad(NiObjectStream& kStream, NiRgba& rkValue) {
    float af[4];
    const bool bRead = LoadFloats(kStream, af);
    rkValue = NiRgba(af[0], af[1], af[2], af[3]);
    return bRead;
}

bool NiStreamLoad(NiObjectStream& kStream, NiQuat& rkValue) {
    float af[4];
    const bool bRead = LoadFloats(kStream, af);
    // The scalar w comes first, matching the saver below.
    rkValue = NiQuat(af[0], af[1], af[2], af[3]);
    return bRead;
}

bool NiStreamLoad(NiObjectStream& kStream, NiMat33& rkValue) {
    float af[9];
    const bool bRead = LoadFloats(kStream, af);
    rkValue = RowsFromFloats(af);
    return bRead;
}

bool NiStreamLoad(NiObjectStream& kStream, NiSphereBound& rkValue) {
    float af[4];
    const bool bRead = LoadFloats(kStream, af);
    // Index 3, after the three center coordinates, is the radius.
    rkValue.Set(NiVec3(af[0], af[1], af[2]), af[3]);
    return bRead;
}

bool NiStreamLoad(NiObjectStream& kStream, NiPlaneEq& rkValue) {
    float af[4];
    const bool bRead = LoadFloats(kStream, af);
    rkValue = NiPlaneEq(NiVec3(af[0], af[1], af[2]), af[3]);
    return bRead;
}

void NiStreamSave(NiObjectStream& kStream, const NiVec2& kValue) {
    SaveFloats(kStream, {kValue.x, kValue.y});
}

void NiStreamSave(NiObjectStream& kStream, const NiVec3& kValue) {
    SaveFloats(kStream, {kValue.x, kValue.y, kValue.z});
}

void NiStreamSave(NiObjectStream& kStream, const NiRgb& kValue) {
    SaveFloats(kStream, {kValue.r, kValue.g, kValue.b});
}

void NiStreamSave(NiObjectStream& kStream, const NiRgba& kValue) {
    SaveFloats(kStream, {kValue.r, kValue.g, kValue.b, kValue.a});
}

void NiStreamSave(NiObjectStream& kStream, const NiQuat& kValue) {
    SaveFloats(kStream, {kValue.w, kValue.x, kValue.y, kValue.z});
}

void NiStreamSave(NiObjectStream& kStream, const NiMat33& kValue) {
    float af[9];
    RowsToFloats(kValue, af);
    SaveFloats(kStream, af);
}

void NiStreamSave(NiObjectStream& kStream, const NiSphereBound& kValue) {
    SaveFloats(kStream, {kValue.m_kCenter.x, kValue.m_kCenter.y, kValue.m_kCenter.z, kValue.m_fRadius});
}

void NiStreamSave(NiObjectStream& kStream, const NiPlaneEq& kValue) {
    SaveFloats(kStream, {kValue.m_kNormal.x, kValue.m_kNormal.y, kValue.m_kNormal.z, kValue.m_fConstant});
}

bool NiStreamLoadTranslateRotateScale(NiObjectStream& kStream, NiXform& rkValue) {
    float af[13];
    const bool bRead = LoadFloats(kStream, af);
    rkValue.m_kTranslate = NiVec3(af[0], af[1], af[2]);
    // Indices 0 to 2 are the translation, 3 to 11 the rotation rows and 12 the scale.
    rkValue.m_kRotate = RowsFromFloats(af + 3);
    rkValue.m_fScale = af[12];
    return bRead;
}

void NiStreamSaveTranslateRotateScale(NiObjectStream& kStream, const NiXform& kValue) {
    float af[13];
    af[0] = kValue.m_kTranslate.x;
    af[1] = kValue.m_kTranslate.y;
    af[2] = kValue.m_kTranslate.z;
    RowsToFloats(kValue.m_kRotate, af + 3);
    af[12] = kValue.m_fScale;
    SaveFloats(kStream, af);
}

bool NiStreamLoadRotateTranslateScale(NiObjectStream& kStream, NiXform& rkValue) {
    float af[13];
    const bool bRead = LoadFloats(kStream, af);
    // Here the rotation comes first, at 0 to 8, which moves the translation to 9 to 11; the scale
    // stays at 12.
    rkValue.m_kRotate = RowsFromFloats(af);
    rkValue.m_kTranslate = NiVec3(af[9], af[10], af[11]);
    rkValue.m_fScale = af[12];
    return bRead;
}

void NiStreamSaveRotateTranslateScale(NiObjectStream& kStream, const NiXform& kValue) {
    float af[13];
    RowsToFloats(kValue.m_kRotate, af);
    af[9] = kValue.m_kTranslate.x;
    af[10] = kValue.m_kTranslate.y;
    af[11] = kValue.m_kTranslate.z;
    af[12] = kValue.m_fScale;
    SaveFloats(kStream, af);
}
