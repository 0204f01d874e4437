#pragma once
// A transform animated by the rotation, translation and scale keys of an NiTransformData,
// or a fixed pose. A part without keys keeps its pose part, which may be unset.
// Channels: 0 translation (position keys), 1 rotation, 2 scale (float keys).
//
// File form: the pose as an NiQuatTransform, then the link to the data (-1 for none).

#include "engine/animation/data/NiTransformData.h"
#include "engine/animation/interpolators/NiKeyBasedInterpolator.h"
#include "engine/animation/interpolators/NiQuatTransform.h"
#include "engine/core/object/NiPointer.h"

#include <cstdint>

class NiTransformInterpolator : public NiKeyBasedInterpolator {
public:
    NI_DECLARE_TYPE

    enum Channel : std::uint16_t { POSITION = 0, ROTATION = 1, SCALE = 2 };

    // Made by the stream: no pose and no data.
    NiTransformInterpolator() = default;
    explicit NiTransformInterpolator(const NiQuatTransform& kPose) : m_kPose(kPose) {}
    explicit NiTransformInterpolator(NiTransformData* pkData) : m_spData(pkData) {}

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    bool ComputeTransform(float fTime, NiObject* pkTarget, NiQuatTransform& rkValue) override;
    bool IsTransformSupported() const override;

    void SetKeyData(NiTransformData* pkData) { m_spData = pkData; }
    NiTransformData* GetKeyData() const { return m_spData.Get(); }
    const NiQuatTransform& GetPoseTransform() const { return m_kPose; }
    // Each set part of the pose replaces the pose's part and drops that part's keys.
    void SetPoseTransform(NiQuatTransform kPose);
    NiAnimKey* GetScaleKeys(std::uint32_t& ruiCount, KeyKind& reKind, std::uint8_t& rucStride) const;

    std::uint16_t CountKeyChannels() const override;
    std::uint32_t GetKeyCount(std::uint16_t usChannel) const override;
    KeyKind GetKeyType(std::uint16_t usChannel) const override;
    KeyContent GetKeyContent(std::uint16_t usChannel) const override;
    NiAnimKey* GetKeyArray(std::uint16_t usChannel) const override;
    std::uint8_t GetKeyStride(std::uint16_t usChannel) const override;
    bool IsChannelPosed(std::uint16_t usChannel) const override;

    void CollapseConstantKeys() override;
    void GetKeyTimeRange(float& rfStart, float& rfEnd) const override;
    void EnsureTimeRange(float fStart, float fEnd) override;
    NiInterpolator* MakeRangeCopy(float fStart, float fEnd) override;

    void ReadFromStream(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiTransformInterpolator* pkClone, NiCloneContext& kContext);

private:
    const NiKeyArrayHolder* Keys(std::uint16_t usChannel) const;

    NiQuatTransform m_kPose;
    NiPointer<NiTransformData> m_spData;
    std::uint32_t m_uiLastTransIdx = 0;
    std::uint32_t m_uiLastRotIdx = 0;
    std::uint32_t m_uiLastScaleIdx = 0;
    // The Euler axes' last indices, made the external triple during rotation evaluation.
    std::uint32_t m_auiLastEulerIdx[3] = {};
};
