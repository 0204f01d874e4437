#pragma once
// A rectangle of width x height in the plane spanned by its x and y axes, centred on the
// collider object (the system's origin without an object) and turned and scaled with it.
// A particle crossing the plane inside the rectangle bounces; one crossing outside passes.
// A particle lying on the plane inside the rectangle collides at once.
//
// File form after the collider's fields: link to the collider object, width f32, height
// f32, x axis (three f32), y axis (three f32).

#include "engine/core/math/NiMat33.h"
#include "engine/core/math/NiPlaneEq.h"
#include "engine/core/math/NiXform.h"
#include "engine/particles/colliders/NiPSysCollider.h"

class NiAVObject;

class NiPSysPlanarCollider : public NiPSysCollider {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiPSysPlanarCollider();

    NiPSysCollider* FindCollision(float fStartTime, float& rfEndTime, NiPSysData* pkData,
                                  std::uint16_t usIndex) override;
    void ResolveCollision(float fTime, NiPSysData* pkData, std::uint16_t usIndex) override;
    void RefreshWorldShape() override;
    bool SearchesBlocks() const override { return true; }
    void FindCollisions(Search& rkSearch, NiPSysData* pkData) override;

    NiAVObject* GetColliderObj() const { return m_pkColliderObj; }
    void SetColliderObj(NiAVObject* pkObject);
    float GetWidth() const { return m_fWidth; }
    void SetWidth(float fValue);
    float GetHeight() const { return m_fHeight; }
    void SetHeight(float fValue);
    const NiVec3& GetXAxis() const { return m_kXAxis; }
    void SetXAxis(const NiVec3& kAxis);
    const NiVec3& GetYAxis() const { return m_kYAxis; }
    void SetYAxis(const NiVec3& kAxis);
    // The plane as last refreshed, in the system's space.
    const NiPlaneEq& GetPlane() const { return m_kPlane; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void FinishClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void ResolveLinks(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiPSysPlanarCollider* pkClone, NiCloneContext& kContext);
    // The next refresh recomputes the shape.
    void ForgetShape();
    bool InsideRectangle(const NiVec3& kPoint) const;
    enum class Hit { NONE, LATER, AT_ONCE };
    // This plane's own search for one particle with a usable normal: a collision lowers
    // rfEndTime and is recorded in the collider.
    Hit FindOwnCollision(float fStartTime, float& rfEndTime, const NiVec3& kPosition, const NiVec3& kVelocity);

    NiAVObject* m_pkColliderObj = nullptr;
    float m_fWidth = 1.0f;
    float m_fHeight = 1.0f;
    NiVec3 m_kXAxis{1.0f, 0.0f, 0.0f};
    NiVec3 m_kYAxis{0.0f, 1.0f, 0.0f};

    float m_fHalfWidthSqr = 0.5f;
    float m_fHalfHeightSqr = 0.5f;
    // All zero until the first refresh.
    NiPlaneEq m_kPlane;
    NiVec3 m_kOrigin;
    NiMat33 m_kRotation = NiMat33::IDENTITY;
    // The axes turned by the rotation, kept with it for the rectangle test.
    NiVec3 m_kWorldXAxis{1.0f, 0.0f, 0.0f};
    NiVec3 m_kWorldYAxis{0.0f, 1.0f, 0.0f};
    NiXform m_kLastObjectWorld;
    NiXform m_kLastSystemWorld;
};
