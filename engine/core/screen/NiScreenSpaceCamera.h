#pragma once
// The orthographic camera older files kept for flat screen drawing, with two lists of
// objects drawn through it. Only the camera itself is streamed; nothing in the engine
// core fills the lists.

#include "engine/core/camera/NiCamera.h"
#include "engine/core/containers/NiTArray.h"

class NiScreenSpaceCamera : public NiCamera {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    static constexpr std::uint32_t ARRAY_CAPACITY = 5;
    static constexpr std::uint32_t ARRAY_GROW_STEP = 5;

    // Orthographic, with its world transform and bound computed.
    NiScreenSpaceCamera();
    ~NiScreenSpaceCamera() override;

    NiTCountedArray<NiObject>& GetScreenPolygons() { return m_kScreenPolygons; }
    const NiTCountedArray<NiObject>& GetScreenPolygons() const { return m_kScreenPolygons; }
    NiTCountedArray<NiObject>& GetScreenTextures() { return m_kScreenTextures; }
    const NiTCountedArray<NiObject>& GetScreenTextures() const { return m_kScreenTextures; }

    // The copy's lists hold copies of the elements at the same indices; an element
    // already copied in the same operation is shared.
    NiObject* MakeClone(NiCloneContext& kContext) override;
    void FinishClone(NiCloneContext& kContext) override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    NiTCountedArray<NiObject> m_kScreenPolygons;
    NiTCountedArray<NiObject> m_kScreenTextures;
};
