#pragma once
// A node that turns itself toward the camera each time it is culled, so that what lies
// below always shows the camera the same side. Its world rotation is right only for the
// camera of the last culling pass.

#include "engine/core/scene/NiNode.h"

#include <cstdint>

struct NiCameraView;

class NiBillboardNode : public NiNode {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    enum FaceMode : std::uint16_t {
        // Faces the camera with its Y axis as far up as the view allows.
        ALWAYS_FACE_CAMERA = 0,
        // Turns only about its own Y axis.
        ROTATE_ABOUT_UP = 1,
        // Takes the camera's orientation exactly.
        RIGID_FACE_CAMERA = 2,
        // As the first and third, with the camera turned to look at the node's center.
        ALWAYS_FACE_CENTER = 3,
        RIGID_FACE_CENTER = 4,
    };
    static constexpr std::uint16_t MODE_MASK = 0x0007;
    // Files older than this keep the billboard flags in the scene-object flags word.
    static constexpr std::uint32_t OWN_FLAGS_VERSION = 0x0A000102;  // 10.0.1.2
    static constexpr std::uint32_t FLAGS_WIDENED_VERSION = 0x04020003;  // 4.2.0.3

    NiBillboardNode();

    // Values 5 to 7 keep the plain world rotation.
    std::uint16_t GetMode() const { return static_cast<std::uint16_t>(m_usBillboardFlags & MODE_MASK); }
    void SetMode(std::uint16_t usMode) {
        m_usBillboardFlags = static_cast<std::uint16_t>((m_usBillboardFlags & ~MODE_MASK) | (usMode & MODE_MASK));
    }
    std::uint16_t GetBillboardFlags() const { return m_usBillboardFlags; }
    static const char* GetModeName(std::uint16_t usMode);

    // Recomputes the world transform turned toward the camera and brings the subtree
    // along with the time and controller flag of the last update. Culling calls it.
    void FaceCamera(const NiCameraView& kCamera);
    // The turn, in the node's own frame, that the mode applies for a camera; exposed for
    // the culling pass and for viewers. `kWorld` is the unturned world transform.
    NiMat33 ComputeFacingRotation(const NiXform& kWorld, const NiCameraView& kCamera) const;

    // Turns toward the culler's camera, then submits the children.
    void AcceptVisible(NiCuller& kCuller) override;
    void PropagateUpdate(float fTime, bool bRunControllers) override;
    void PropagateSelectiveUpdate(float fTime) override;
    void PropagateRigidUpdate(float fTime) override;
    // The children's bound widened so that any turn about the node's origin stays inside.
    void ComputeWorldBound() override;

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiBillboardNode* pkClone, NiCloneContext& kContext);

private:
    // Centers the bound on the node's origin, growing it by the distance moved.
    void WidenBoundForTurns();

    std::uint16_t m_usBillboardFlags = ROTATE_ABOUT_UP;
    float m_fSavedTime = 0.0f;
    bool m_bSavedRunControllers = true;
};
