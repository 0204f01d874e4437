#pragma once
// Particle data: one vertex per particle with a radius, a size and optional rotations.
// The particles in use are the first active-count entries of every array; removing one
// moves the last active particle into its place, so the live ones stay packed.

#include "engine/core/geometry/NiGeometryData.h"
#include "engine/core/math/NiQuat.h"

class NiParticlesData : public NiGeometryData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();
    // The old class name whose files store rotations in the older way.
    static NiObject* CreateRotatingObject();

    // File versions at which the layout changed.
    static constexpr std::uint32_t SIZE_FLAG_VERSION = 0x04010007;       // 4.1.0.7
    static constexpr std::uint32_t ROTATIONS_VERSION = 0x05000008;       // 5.0.0.8
    static constexpr std::uint32_t LAST_DROPPED_ROTATIONS_VERSION = 0x0A000100;  // 10.0.1.0
    static constexpr std::uint32_t RADII_FLAG_VERSION = 0x0A00010D;      // 10.0.1.13
    static constexpr std::uint32_t STORED_CONSISTENCY_VERSION = 0x0A000110;  // 10.0.1.16
    static constexpr std::uint32_t ANGLE_AXIS_VERSION = 0x0A030005;      // 10.3.0.5

    // No arrays, no active particles, consistency "VOLATILE".
    NiParticlesData();
    // Takes the arrays over (new[], vertex-count entries each, any may be null); every
    // particle is active.
    NiParticlesData(std::uint16_t usVertices, NiVec3* pkVertex, NiVec3* pkNormal, NiRgba* pkColor,
                    NiVec2* pkTexture, std::uint16_t usNumTextureSets, std::uint16_t usNormalLayout, float* pfRadii,
                    float* pfSizes, NiQuat* pkRotations, float* pfRotationAngles, NiVec3* pkRotationAxes);
    ~NiParticlesData() override;

    // The last active particle moves into the index's place in every per-particle array
    // (texture coordinates stay) and one fewer is active. An index at or past the active
    // count changes nothing.
    virtual void RemoveParticle(std::uint16_t usIndex);

    // At most the vertex count.
    void SetActiveVertexCount(std::uint16_t usActive) override;
    std::uint16_t GetActiveVertexCount() const override { return m_usActive; }
    // Particles have no faces to take normals from.
    void RecomputeNormals() override {}

    bool IsRotatingData() const { return m_ucRotatingData != 0; }
    float* GetRadii() const { return m_pfRadii; }
    float* GetSizes() const { return m_pfSizes; }
    NiQuat* GetRotations() const { return m_pkRotations; }
    float* GetRotationAngles() const { return m_pfRotationAngles; }
    NiVec3* GetRotationAxes() const { return m_pkRotationAxes; }
    // Each frees the old array and takes the new one over (null allowed).
    void SetRadii(float* pfRadii);
    void SetSizes(float* pfSizes);
    void SetRotations(NiQuat* pkRotations);
    void SetRotationAngles(float* pfAngles);
    void SetRotationAxes(NiVec3* pkAxes);

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    // Files from 5.0.0.8 to 10.0.1.0 store rotations only the particle-mesh data keeps.
    virtual bool KeepsOldRotations() const { return false; }

    std::uint8_t m_ucRotatingData = 0;

private:
    template <class T>
    bool ReadParticleArray(NiObjectStream& kStream, T*& rpArray, std::uint32_t uiFloats);

    float* m_pfRadii = nullptr;
    std::uint16_t m_usActive = 0;
    float* m_pfSizes = nullptr;
    NiQuat* m_pkRotations = nullptr;
    float* m_pfRotationAngles = nullptr;
    NiVec3* m_pkRotationAxes = nullptr;
};
