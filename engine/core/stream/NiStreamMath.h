#pragma once
// Loading and saving the math types inside object contents. Each is stored as its floats
// in the order below, with nothing between them; a value the file cannot hold reads as
// zeros and marks the load damaged, as every stream read does.
//
//   NiVec2 x y · NiVec3 x y z · NiRgb r g b · NiRgba r g b a · NiQuat w x y z
//   NiMat33 the nine entries row by row · NiSphereBound center x y z, radius
//   NiPlaneEq normal x y z, constant
//
// A transform takes 13 floats in one of two orders: scene objects keep translate, rotate,
// scale; skin data keeps rotate, translate, scale. The functions are named by that order
// so a reader and its writer cannot mix them.

#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiPlaneEq.h"
#include "engine/core/math/NiQuat.h"
#include "engine/core/math/NiRgb.h"
#include "engine/core/math/NiRgba.h"
#include "engine/core/math/NiSphereBound.h"
#include "engine/core/math/NiVec2.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstdint>
#include <type_traits>

class NiXform;

bool NiStreamLoad(NiObjectStream& kStream, NiVec2& rkValue);
bool NiStreamLoad(NiObjectStream& kStream, NiVec3& rkValue);
bool NiStreamLoad(NiObjectStream& kStream, NiRgb& rkValue);
bool NiStreamLoad(NiObjectStream& kStream, NiRgba& rkValue);
bool NiStreamLoad(NiObjectStream& kStream, NiQuat& rkValue);
bool NiStreamLoad(NiObjectStream& kStream, NiMat33& rkValue);
bool NiStreamLoad(NiObjectStream& kStream, NiSphereBound& rkValue);
bool NiStreamLoad(NiObjectStream& kStream, NiPlaneEq& rkValue);

void NiStreamSave(NiObjectStream& kStream, const NiVec2& kValue);
void NiStreamSave(NiObjectStream& kStream, const NiVec3& kValue);
void NiStreamSave(NiObjectStream& kStream, const NiRgb& kValue);
void NiStreamSave(NiObjectStream& kStream, const NiRgba& kValue);
void NiStreamSave(NiObjectStream& kStream, const NiQuat& kValue);
void NiStreamSave(NiObjectStream& kStream, const NiMat33& kValue);
void NiStreamSave(NiObjectStream& kStream, const NiSphereBound& kValue);
void NiStreamSave(NiObjectStream& kStream, const NiPlaneEq& kValue);

bool NiStreamLoadTranslateRotateScale(NiObjectStream& kStream, NiXform& rkValue);
void NiStreamSaveTranslateRotateScale(NiObjectStream& kStream, const NiXform& kValue);
bool NiStreamLoadRotateTranslateScale(NiObjectStream& kStream, NiXform& rkValue);
void NiStreamSaveRotateTranslateScale(NiObjectStream& kStream, const NiXform& kValue);

// The math types whose memory is their stored floats in file order: arrays of them move
// as one block of floats.
template <class T>
inline constexpr std::uint32_t NiStreamFloatCount = 0;
template <>
inline constexpr std::uint32_t NiStreamFloatCount<NiVec2> = 2;
template <>
inline constexpr std::uint32_t NiStreamFloatCount<NiVec3> = 3;
template <>
inline constexpr std::uint32_t NiStreamFloatCount<NiRgb> = 3;
template <>
inline constexpr std::uint32_t NiStreamFloatCount<NiRgba> = 4;
template <>
inline constexpr std::uint32_t NiStreamFloatCount<NiQuat> = 4;

// Values of a number type or of one of the float types above.
template <class T>
inline constexpr bool NiIsStreamArrayElement = std::is_arithmetic_v<T> || NiStreamFloatCount<T> != 0;

// uiCount values, the count checked against the bytes left first. False when the file
// cannot hold them; the values are then zeros or untouched.
template <class T>
bool NiStreamLoadArray(NiObjectStream& kStream, T* pkValues, std::uint32_t uiCount) {
    static_assert(NiIsStreamArrayElement<T>);
    if constexpr (std::is_arithmetic_v<T>) {
        return kStream.ReadArray(pkValues, uiCount);
    } else {
        static_assert(sizeof(T) == NiStreamFloatCount<T> * sizeof(float) && std::is_standard_layout_v<T>);
        if (!kStream.CheckCount(uiCount, sizeof(T))) return false;
        const unsigned int uiFloatSize = sizeof(float);
        return kStream.Read(pkValues, uiCount * static_cast<std::uint32_t>(sizeof(T)), &uiFloatSize, 1);
    }
}

template <class T>
void NiStreamSaveArray(NiObjectStream& kStream, const T* pkValues, std::uint32_t uiCount) {
    static_assert(NiIsStreamArrayElement<T>);
    if constexpr (std::is_arithmetic_v<T>) {
        kStream.WriteArray(pkValues, uiCount);
    } else {
        static_assert(sizeof(T) == NiStreamFloatCount<T> * sizeof(float) && std::is_standard_layout_v<T>);
        const unsigned int uiFloatSize = sizeof(float);
        kStream.Write(pkValues, uiCount * static_cast<std::uint32_t>(sizeof(T)), &uiFloatSize, 1);
    }
}
