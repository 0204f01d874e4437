#pragma once
// The per-object record through which collision and picking keep bounding volumes and
// velocities for one scene object. The scene object holds the record; the record points
// back without a reference. Whenever the record names a scene object, that object's
// collision object is this record.

#include "engine/core/object/NiObject.h"

#include <cstdint>

class NiAVObject;

// The collision fields of a file from before collision objects were stored apart,
// handed to the new record so it can take them over. The old bounding volume, when the
// flag says there is one, still waits in the stream.
struct NiCollisionLegacyRecord {
    NiAVObject* m_pkSceneObject = nullptr;
    std::uint32_t m_uiPropagationMode = 0;
    std::uint32_t m_uiHasBoundingVolume = 0;
    NiObjectStream* m_pkStream = nullptr;
};

class NiCollisionObject : public NiObject {
public:
    NI_DECLARE_TYPE

    // Becomes the scene object's collision object unless it already is.
    explicit NiCollisionObject(NiAVObject* pkSceneObject = nullptr);
    ~NiCollisionObject() override = 0;

    // Stores the link; a scene object that does not yet hold this record is given it.
    // Null only clears the link.
    virtual void SetSceneObject(NiAVObject* pkSceneObject);
    // The scene object's world transform or model data changed.
    virtual void RefreshWorldData() = 0;
    // The scene object's model data are about to be replaced.
    virtual void NotifyModelDataChange() = 0;
    virtual void AdoptLegacyRecord(const NiCollisionLegacyRecord& kRecord);
    // After loading a file older than the current collision numbering.
    virtual void UpgradeFromVersion(std::uint32_t uiVersion, std::uint32_t uiReserved);

    NiAVObject* GetSceneObject() const { return m_pkSceneObject; }

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    void DescribeMoreFields(NiDescription& kLines) const override;
    void CompleteLoad(NiObjectStream& kStream) override;

protected:
    void FillClone(NiCollisionObject* pkClone, NiCloneContext& kContext);

    NiAVObject* m_pkSceneObject = nullptr;
};
