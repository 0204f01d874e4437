#pragma once
// The base of every piece of behaviour of a particle system: a named, ordered, switchable
// object that the system advances once per step while it is active, and tells of every new
// particle whether active or not.
//
// The system holds the modifier; the modifier's system pointer is a back pointer that the
// system sets when the modifier is added. Modifier controllers find a modifier by its name
// in the system, so a modifier without a name cannot be driven and equals nothing.
//
// File form after the object's fields: name (u32 length, 0 for none, then the bytes), order
// u32, the system link (read but not used: the system's own list decides; a link to
// anything but a particle system damages the load), active u8.

#include "engine/core/object/NiObject.h"

#include <cstdint>

class NiAVObject;
class NiParticleSystem;
class NiPSysData;
class NiRenderer;
class NiXform;

class NiPSysModifier : public NiObject {
public:
    NI_DECLARE_TYPE

    ~NiPSysModifier() override;

    // --- Virtual operations, in slot order ------------------------------------------------

    // One step of the system at `fTime`.
    virtual void Advance(float fTime, NiPSysData* pkData) = 0;
    // The particle at `usIndex` was just created.
    virtual void PrepareNewParticle(NiPSysData* pkData, std::uint16_t usIndex);
    // The system emptied itself.
    virtual void OnSystemReset();
    virtual void SetActive(bool bActive);
    // Lets the renderer forget what it keeps for meshes the modifier owns; nothing here.
    virtual void ReleaseRendererData(NiRenderer* pkRenderer);

    // --- Members --------------------------------------------------------------------------

    const char* GetName() const { return m_pcName; }
    // Copies the text; null for no name.
    void SetName(const char* pcName);
    std::uint32_t GetOrder() const { return m_uiOrder; }
    void SetOrder(std::uint32_t uiOrder) { m_uiOrder = uiOrder; }
    NiParticleSystem* GetSystem() const { return m_pkSystem; }
    void SetSystem(NiParticleSystem* pkSystem) { m_pkSystem = pkSystem; }
    bool GetActive() const { return m_bActive; }

    // --- NiObject -------------------------------------------------------------------------

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // Both names present and equal, same order and active flag.
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;
    // The copy's system becomes the copy of this one's, when it was copied too.
    void FinishClone(NiCloneContext& kContext) override;

    // For modifiers and colliders that follow a scene object owned elsewhere (not
    // counted). The linked object, or null (a link to something else damages the load).
    static NiAVObject* ResolveObjectLink(NiObjectStream& kStream, const char* pcModifier);
    // The object's copy when it was copied in the same operation, else the object itself.
    static NiAVObject* ClonedObject(NiCloneContext& kContext, NiAVObject* pkObject);
    // Both null, or both present and equal.
    static bool EqualObjects(const NiObject* pkA, const NiObject* pkB);
    // The object's name, or "None" without an object.
    static const char* ObjectName(const NiAVObject* pkObject);

protected:
    NiPSysModifier() = default;
    NiPSysModifier(const char* pcName, std::uint32_t uiOrder);
    // Name, order and active flag; the system is set at FinishClone.
    void FillClone(NiPSysModifier* pkClone, NiCloneContext& kContext);

    // Draws of the process-wide generator (RandomNumber): R / 32767 in [0, 1], and
    // 2 R / 32767 - 1 in [-1, 1].
    static float DrawUnit();
    static float DrawSigned();
    // The correctly rounded square root of each value (std::sqrt's), four to an
    // instruction (eight with AVX) where the processor has it; pfRoots may be pfValues.
    static void SquareRoots(const float* pfValues, float* pfRoots, std::uint32_t uiCount);
    // The object's frame seen from the system: inverse(system world) composed with the
    // object's world transform; the object's own world transform without a system.
    NiXform ObjectTransform(const NiAVObject& kObject) const;

    char* m_pcName = nullptr;
    std::uint32_t m_uiOrder = 0;
    // Not counted: the system holds the modifier.
    NiParticleSystem* m_pkSystem = nullptr;
    bool m_bActive = true;
};
