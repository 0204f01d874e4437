#pragma once
// Keeps the bound of a particle system up to date without measuring every particle every
// step: the particles are split into d slices (every d-th particle from the slice's first),
// each step measures one slice into its sphere and merges the other slices' older spheres
// into the bound. d grows by one per 50 live particles (per 20 for mesh particles) up to
// the update skip; a skip of -1 takes its value from the capacity on the first step.
//
// Plain particles are measured as the box around each particle's extent (|size x radius|),
// which starts at particle 0's position; mesh particles as the merge of their meshes'
// world bounds, written to the mesh node instead of the data.
//
// File form after the modifier's fields: update skip u16.

#include "engine/core/math/NiSphereBound.h"
#include "engine/particles/modifiers/NiPSysModifier.h"

#include <cstdint>
#include <vector>

class NiMeshPSysData;

class NiPSysBoundUpdateModifier : public NiPSysModifier {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // The skip that asks the first step to choose one.
    static constexpr std::int16_t CHOOSE_SKIP = -1;
    // Live particles per slice.
    static constexpr std::uint32_t PARTICLES_PER_SLICE = 50;
    static constexpr std::uint32_t MESHES_PER_SLICE = 20;

    NiPSysBoundUpdateModifier();
    NiPSysBoundUpdateModifier(const char* pcName, std::uint32_t uiOrder);

    void Advance(float fTime, NiPSysData* pkData) override;

    std::int16_t GetUpdateSkip() const { return m_sUpdateSkip; }
    // New zeroed slice spheres, max(1, skip) of them; a current slice past them starts
    // again at 0.
    void SetUpdateSkip(std::uint16_t usSkip);
    std::uint16_t GetCurrentSlice() const { return m_usCurrentSlice; }
    const std::vector<NiSphereBound>& GetSliceSpheres() const { return m_kSliceSpheres; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysBoundUpdateModifier* pkClone, NiCloneContext& kContext);

private:
    // The number of slices this step: min(skip, live / per slice + 1), at least 1; a
    // skip still to be chosen is chosen first.
    std::uint32_t SliceCount(const NiPSysData& kData, std::uint32_t uiPerSlice);
    NiSphereBound MeasureParticles(const NiPSysData& kData, std::uint32_t uiSlices) const;
    static NiSphereBound MeasureMeshes(const NiMeshPSysData& kData, std::uint32_t uiSlice, std::uint32_t uiSlices);
    // Stores the slice's sphere, merges the other slices into it and moves on to the next
    // slice; the merged sphere.
    NiSphereBound CompleteSlice(const NiSphereBound& kSlice, std::uint32_t uiSlices, const NiPSysData& kData);

    std::int16_t m_sUpdateSkip = 0;
    std::uint16_t m_usCurrentSlice = 0;
    std::vector<NiSphereBound> m_kSliceSpheres;
};
