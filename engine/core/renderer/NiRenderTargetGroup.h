#pragma once
// Where drawing goes: up to four colour buffers drawn at once and one depth/stencil
// buffer. The concrete renderer makes the main group of the back buffer and keeps its
// own block of data per group, which a change of buffers throws away.

#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/renderer/Ni2DBuffer.h"
#include "engine/core/renderer/NiDepthStencilBuffer.h"

#include <cstdint>

class NiRenderer;
class NiTexelFormat;

class NiRenderTargetGroup : public NiObject {
public:
    NI_DECLARE_TYPE

    static constexpr std::uint32_t MAX_TARGETS = 4;

    // The concrete renderer's data of a group.
    class GroupData {
    public:
        virtual ~GroupData() = default;
    };

    // A group with `uiCount` empty buffer slots; null without a renderer, for more slots
    // than the renderer draws to at once, and for more than MAX_TARGETS.
    static NiRenderTargetGroup* Create(std::uint32_t uiCount, NiRenderer* pkRenderer);

    ~NiRenderTargetGroup() override;

    // 0 for an empty slot or one past the count.
    virtual std::uint32_t GetTargetWidth(std::uint32_t uiIndex) const;
    virtual std::uint32_t GetTargetHeight(std::uint32_t uiIndex) const;
    // 0 without a depth buffer.
    virtual std::uint32_t GetDepthTargetWidth() const;
    virtual std::uint32_t GetDepthTargetHeight() const;
    // Null when the buffer or its renderer data is missing.
    virtual const NiTexelFormat* GetTargetPixelFormat(std::uint32_t uiIndex) const;
    virtual const NiTexelFormat* GetDepthTargetPixelFormat() const;
    virtual std::uint32_t GetTargetCount() const { return m_uiCount; }
    // Both throw the group data away first, since the group changed; SetTarget then
    // refuses an index at or past the count.
    virtual bool SetTarget(Ni2DBuffer* pkBuffer, std::uint32_t uiIndex);
    virtual bool SetDepthTarget(NiDepthStencilBuffer* pkBuffer);
    // Null for an index at or past the count.
    virtual Ni2DBuffer* GetTarget(std::uint32_t uiIndex) const;
    virtual NiDepthStencilBuffer* GetDepthTarget() const { return m_spDepthBuffer; }
    virtual GroupData* GetGroupData() const { return m_pkGroupData; }
    // Deletes the data held before.
    virtual void SetGroupData(GroupData* pkData);
    virtual Ni2DBuffer::RendererData* GetTargetData(std::uint32_t uiIndex) const;
    virtual Ni2DBuffer::RendererData* GetDepthTargetData() const;

    void ResolveLinks(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    explicit NiRenderTargetGroup(std::uint32_t uiCount) : m_uiCount(uiCount) {}

    NiPointer<Ni2DBuffer> m_aspBuffers[MAX_TARGETS];
    std::uint32_t m_uiCount = 0;
    NiPointer<NiDepthStencilBuffer> m_spDepthBuffer;
    GroupData* m_pkGroupData = nullptr;
};
