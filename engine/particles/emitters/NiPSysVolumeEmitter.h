#pragma once
// An emitter that places particles at random points of a volume (box, cylinder, sphere)
// fixed to an emitter object of the scene. The point is picked in the object's space and
// carried into the system's space; without an object the volume sits at the system's
// origin along its axes.
//
// File form after the emitter's fields: the emitter object as a u32 link.

#include "engine/core/math/NiXform.h"
#include "engine/particles/emitters/NiPSysEmitter.h"

class NiAVObject;

class NiPSysVolumeEmitter : public NiPSysEmitter {
public:
    NI_DECLARE_TYPE

    // The batch with the transform from the emitter object's space to the system's worked
    // out once: nothing in a batch moves the object or the system.
    void EmitBatch(float fTime, std::uint16_t usCount, const float* pfAges) override;
    // The transform from the emitter object's space to the system's, then PickVolumePoint.
    void PlaceNewParticle(NiVec3& rkPosition, NiParticleInfo& rkInfo) override;
    // Picks a point of the volume in the object's space; the position becomes the point
    // moved by the transform, the velocity is turned by its rotation (no scale).
    virtual void PickVolumePoint(const NiXform& kTransform, NiVec3& rkPosition, NiVec3& rkVelocity) = 0;

    NiAVObject* GetEmitterObject() const { return m_pkEmitterObject; }
    // Not counted: the object belongs to the scene.
    void SetEmitterObject(NiAVObject* pkObject) { m_pkEmitterObject = pkObject; }

    void ReadFromStream(NiObjectStream& kStream) override;
    // A linked object that is not a scene object is refused.
    void ResolveLinks(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // Both have an emitter object or neither; the objects are not compared.
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    // The copy's object is the copy of this one's when that was copied too, else the same.
    void FinishClone(NiCloneContext& kContext) override;

protected:
    NiPSysVolumeEmitter() = default;
    NiPSysVolumeEmitter(const char* pcName, std::uint32_t uiOrder) : NiPSysEmitter(pcName, uiOrder) {}
    void FillClone(NiPSysVolumeEmitter* pkClone, NiCloneContext& kContext);

    NiAVObject* m_pkEmitterObject = nullptr;

private:
    NiXform ComputeTransform() const;

    // Valid while a batch runs.
    NiXform m_kBatchTransform;
    bool m_bInBatch = false;
};
