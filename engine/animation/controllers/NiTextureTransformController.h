#pragma once
// Scrolls, rotates or scales one texture map of a texturing property: the float value of
// each update goes into one member of the map's texture-coordinate transform. The map is
// named by its position (one of the fourteen fixed slots, or a shader map), so sequences
// find the controller by a text built from that position, and re-attaching the controller
// to another property drives the map at the same position there.
//
// The map is looked up in the target at each use rather than kept: a property that
// replaces or deletes a map must not leave the controller holding the old one.
//
// File form: the float controller's, then u8 shader-map flag, u32 map index and u32
// member; files before 10.1.0.104 follow with a link to the old float data, which
// loading turns into a float interpolator.

#include "engine/animation/controllers/NiFloatInterpController.h"
#include "engine/core/properties/NiTexturingProperty.h"

#include <cstdint>
#include <memory>

class NiTextureTransformController : public NiFloatInterpController {
public:
    NI_DECLARE_TYPE

    enum TransformMember : std::uint32_t { TT_TRANSLATE_U, TT_TRANSLATE_V, TT_ROTATE, TT_SCALE_U, TT_SCALE_V };

    // What the stream makes: no target, standard map 0, translation u.
    NiTextureTransformController() = default;
    // Attached to the property; the map's position is looked up among the fixed slots,
    // then among the shader maps. A null map, or one the property does not hold, names
    // fixed slot 0.
    NiTextureTransformController(NiTexturingProperty* pkTarget, const NiTexturingProperty::Map* pkMap,
                                 TransformMember eMember);

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    bool IsShaderMap() const { return m_bShaderMap; }
    std::uint32_t GetMapIndex() const { return m_uiMapIndex; }
    TransformMember GetMember() const { return m_eMember; }

    // The driven map of the current target: its fixed slot at the index (none above 13)
    // or its shader map at the index (none at or beyond the shader-map count). Null
    // without a texturing property as target.
    NiTexturingProperty::Map* ResolveMap() const;

    // Once the interpolator gave a value and the map resolves: a map without a transform
    // gets a default one, then the member is set through the transform's setters.
    void AdvanceTo(float fTime) override;
    bool AcceptsTarget(NiObjectNET* pkTarget) const override;
    // The member's value; 0 for a map without transform; nothing when no map resolves.
    void GetTargetValue(float& rfValue) const override;
    // "<shader flag>-<index>-TT_..." by member, e.g. "0-2-TT_SCALE_U"; empty for a member
    // value outside the five.
    const char* GetTargetKey() const override;

    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    // The position and member; the key text is built again.
    void FillClone(NiTextureTransformController* pkClone, NiCloneContext& kContext);

private:
    static constexpr std::uint32_t TARGET_KEY_SIZE = 50;

    bool m_bShaderMap = false;
    std::uint32_t m_uiMapIndex = 0;
    TransformMember m_eMember = TT_TRANSLATE_U;
    // Built on the first request.
    mutable std::unique_ptr<char[]> m_pcTargetKey;
};
