#pragma once
// A sound emitter fixed at a point of the world (or at none, for 2D sounds): given a
// definition set by name it enters the set's "Default" state and plays its persistent
// sounds. While "Show Audio Debug" is on it marks its place with a red line each frame.
//
// Document element "Sound": "ID", "x", "y", "z", "Definition" (the set's name) and "Model"
// (a model file drawn at the place). Save games come from outside, so a model path must be
// relative and stay inside the data folder, and only a scene object is shown.

#include "core/documents/BrSerialisable.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/object/NiPointer.h"
#include "shell/sound/BrSoundEmitter.h"

#include <cstdint>

class NiAVObject;

class BrPlacedSound final : public BrSoundEmitter, public BrSerialisable {
public:
    static constexpr std::uint32_t kTextCapacity = 256;
    static constexpr float kMarkerTop = 100.0f;

    // At (0, 0, 0) with the manager's next identifier.
    BrPlacedSound();
    // Leaves the frame clock and lets go of the model (the scene keeps its own reference).
    ~BrPlacedSound() override;

    BrPlacedSound(const BrPlacedSound&) = delete;
    BrPlacedSound& operator=(const BrPlacedSound&) = delete;

    // Takes the set, enters its "Default" state and joins the frame clock.
    void Start(const char* pcSetName);

    void SetPosition(const NiVec3& kPosition) { m_kPosition = kPosition; }
    const NiVec3& GetPosition() const { return m_kPosition; }
    std::int32_t GetId() const { return m_iId; }
    NiAVObject* GetModel() const { return m_spModel; }

    // The frame clock draws the marker; every other source is the emitter's.
    void OnEvent(BrEventSource* pkSource) override;
    void GetPosition(NiVec3& kPosition) const override { kPosition = m_kPosition; }

    void DeclareSchema(BrSchemaNode& kSchema) override;
    // "ID", "x", "y", "z" and "Definition".
    void SaveElement(const char* pcName, BrSerialiser& kSerialiser) override;

private:
    static void BindId(BrSerialisable* pkObject, const char* pcName, BrVariant& kValue);
    static void BindDefinition(BrSerialisable* pkObject, const char* pcName, BrVariant& kValue);
    static void BindModel(BrSerialisable* pkObject, const char* pcName, BrVariant& kValue);
    void LoadModel(const char* pcPath);

    NiVec3 m_kPosition{0.0f, 0.0f, 0.0f};
    NiPointer<NiAVObject> m_spModel;
    std::int32_t m_iId;
};
