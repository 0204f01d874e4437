#pragma once
// The base of the field modifiers: a force whose source is a scene object, the field
// object, with a magnitude, an attenuation with the distance from the field and an
// optional maximum distance beyond which particles feel nothing. Every kind works in the
// system's space: the field object's world transform is brought into it each step.
//
// A field does nothing without a field object or live particles; the kinds also stop at
// a zero magnitude. Fields never change a particle's last update time.
//
// File form after the modifier's fields: link to the field object, magnitude f32,
// attenuation f32, use max distance u8, max distance f32 (its square is derived).

#include "engine/core/math/NiXform.h"
#include "engine/particles/modifiers/NiPSysModifier.h"

#include <bit>
#include <cmath>
#include <cstdint>

struct NiParticleInfo;
class NiVec3;

class NiPSysFieldModifier : public NiPSysModifier {
public:
    NI_DECLARE_TYPE

    NiAVObject* GetFieldObj() const { return m_pkFieldObj; }
    void SetFieldObj(NiAVObject* pkObject) { m_pkFieldObj = pkObject; }
    float GetMagnitude() const { return m_fMagnitude; }
    void SetMagnitude(float fValue) { m_fMagnitude = fValue; }
    float GetAttenuation() const { return m_fAttenuation; }
    void SetAttenuation(float fValue) { m_fAttenuation = fValue; }
    bool GetUseMaxDistance() const { return m_bUseMaxDistance; }
    void SetUseMaxDistance(bool bValue) { m_bUseMaxDistance = bValue; }
    float GetMaxDistance() const { return m_fMaxDistance; }
    // Also updates the square.
    void SetMaxDistance(float fValue);
    float GetMaxDistanceSqr() const { return m_fMaxDistanceSqr; }

    // The copy follows the field object's copy when the object was copied too.
    void FinishClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    NiPSysFieldModifier() = default;
    NiPSysFieldModifier(const char* pcName, std::uint32_t uiOrder) : NiPSysModifier(pcName, uiOrder) {}
    void FillClone(NiPSysFieldModifier* pkClone, NiCloneContext& kContext);

    // The arrays of a step, or false when the data has no live particles or lacks them.
    struct Particles {
        NiParticleInfo* pkInfos = nullptr;
        const NiVec3* pkPositions = nullptr;
        std::uint32_t uiCount = 0;
    };
    static bool GetParticles(NiPSysData* pkData, Particles& rkParticles);

    // The kinds run their per-particle arithmetic over blocks of particles held in
    // columns, where the compiler handles several particles at once; each step of a
    // formula is the same operation on the same values as for one particle alone.
    struct Block {
        static constexpr std::uint32_t SIZE = 128;
        std::uint32_t uiFirst = 0;
        std::uint32_t uiCount = 0;
        // Position less the centre, its square length, and fTime less the last update.
        float afX[SIZE];
        float afY[SIZE];
        float afZ[SIZE];
        float afDistanceSqr[SIZE];
        float afDelta[SIZE];
    };
    // 1 where the field acts on particle j of the block this step: time has passed since
    // its last update and, when the max distance is used, it lies within it; 0 elsewhere.
    // An integer rather than a bool so that the block loops choose without a branch.
    static std::int32_t ActsOn(const Block& kBlock, std::uint32_t j, bool bUseMaxDistance, float fMaxDistanceSqr) {
        return (kBlock.afDelta[j] != 0.0f) & !(bUseMaxDistance & (kBlock.afDistanceSqr[j] > fMaxDistanceSqr));
    }
    // The particles from uiFirst on, at most SIZE of them.
    static void LoadBlock(const Particles& kParticles, std::uint32_t uiFirst, const NiVec3& kCentre, float fTime,
                          Block& rkBlock);
    // The velocities of the block's particles, in columns.
    static void LoadVelocities(const Particles& kParticles, const Block& kBlock, float* pfX, float* pfY, float* pfZ);
    // Power over a column, into another; bases must not be negative (callers put 1 where
    // a particle is skipped).
    static void Powers(const float* pfBases, float fExponent, float* pfPowers, std::uint32_t uiCount);
    // Magnitude x step time of each particle of the block, divided by
    // max(1, fScale x distance^(2 fHalfAttenuation)) away from the field's position; the
    // plain product where fHalfAttenuation is 0. pfBases is a column the step works in.
    static void AttenuatedPushes(const Block& kBlock, float fMagnitude, float fHalfAttenuation, float fScale,
                                 float* pfBases, float* pfPushes);
    // Adds (afX, afY, afZ)[j] to the velocity of particle j of the block wherever
    // aiKeep[j] is not 0; the others stay untouched.
    static void AddToVelocities(const Particles& kParticles, const Block& kBlock, const float* pfX, const float* pfY,
                                const float* pfZ, const std::int32_t* piKeep);
    // fValue where bKeep holds, +0 elsewhere. Chosen by its bits: the compiler then keeps
    // the arithmetic that made fValue ahead of the choice instead of moving it behind a
    // branch, which would stop a block loop from running several particles at once.
    static float ValueOrZero(bool bKeep, float fValue) {
        return std::bit_cast<float>(std::bit_cast<std::uint32_t>(fValue) & (0u - static_cast<std::uint32_t>(bKeep)));
    }
    // uiCount values, the same as uiCount DrawSigned calls give in turn.
    static void DrawSignedBatch(float* pfValues, std::uint32_t uiCount);
    // base^exponent; the attenuations files use most (halves and whole numbers up to 4)
    // without the general power routine, which costs more than the rest of a step.
    static float Power(float fBase, float fExponent) {
        if (fExponent == 1.0f) return fBase;
        if (fExponent == 2.0f) return fBase * fBase;
        if (fExponent == 0.5f) return std::sqrt(fBase);
        if (fExponent == 1.5f) return fBase * std::sqrt(fBase);
        if (fExponent == 3.0f) return fBase * fBase * fBase;
        if (fExponent == 4.0f) return (fBase * fBase) * (fBase * fBase);
        return std::pow(fBase, fExponent);
    }
    // The field object's frame in the system's space; only with a field object.
    NiXform FieldTransform() const { return ObjectTransform(*m_pkFieldObj); }

    NiAVObject* m_pkFieldObj = nullptr;
    float m_fMagnitude = 0.0f;
    float m_fAttenuation = 0.0f;
    bool m_bUseMaxDistance = false;
    float m_fMaxDistance = 0.0f;
    float m_fMaxDistanceSqr = 0.0f;
};
