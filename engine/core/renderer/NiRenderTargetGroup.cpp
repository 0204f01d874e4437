/*
 * Gathers colour buffers and an optional depth buffer into one drawing target, and owns the group
 * data attached to them. Replacing a buffer deletes that data first, so data made for one set of
 * buffers is never kept with another. Size, format and data queries all tolerate an empty slot,
 * answering 0 or null.
 */
#include "engine/core/renderer/NiRenderTargetGroup.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/renderer/NiRenderer.h"

NI_IMPLEMENT_TYPE(NiRenderTargetGroup, NiObject);

NiRenderTargetGroup* NiRenderTargetGroup::Create(std::uint32_t uiCount, NiRenderer* pkRenderer) {
    // The null test must come first because the renderer's limit is asked last. MAX_TARGETS bounds
    // the count independently of the renderer; a count of zero is accepted and gives a group with
    // no colour slots.
    if (!pkRenderer || uiCount > MAX_TARGETS || pkRenderer->GetMaxTargetsPerGroup() < uiCount) return nullptr;
    return new NiRenderTargetGroup(uiCount);
}

NiRenderTargetGroup::~NiRenderTargetGroup() {
    // The group data is held by a raw pointer, so it has to be deleted explicitly; the setter does
    // that.
    SetGroupData(nullptr);
}

std::uint32_t NiRenderTargetGroup::GetTargetWidth(std::uint32_t uiIndex) const {
    const Ni2DBuffer* pkBuffer = GetTarget(uiIndex);
    // Zero covers both an index out of range and a slot without a buffer.
    return pkBuffer ? pkBuffer->GetWidth() : 0;
}

std::uint32_t NiRenderTargetGroup::GetTargetHeight(std::uint32_t uiIndex) const {
    const Ni2DBuffer* pkBuffer = GetTarget(uiIndex);
    return pkBuffer ? pkBuffer->GetHeight() : 0;
}

std::uint32_t NiRenderTargetGroup::GetDepthTargetWidth() const {
    return m_spDepthBuffer ? m_spDepthBuffer->GetWidth() : 0;
}

std::uint32_t NiRenderTargetGroup::GetDepthTargetHeight() const {
    return m_spDepthBuffer ? m_spDepthBuffer->GetHeight() : 0;
}

const NiTexelFormat* NiRenderTargetGroup::GetTargetPixelFormat(std::uint32_t uiIndex) const {
    const Ni2DBuffer* pkBuffer = GetTarget(uiIndex);
    return pkBuffer ? pkBuffer->GetPixelFormat() : nullptr;
}

const NiTexelFormat* NiRenderTargetGroup::GetDepthTargetPixelFormat() const {
    return m_spDepthBuffer ? m_spDepthBuffer->GetPixelFormat() : nullptr;
}

bool NiRenderTargetGroup::SetTarget(Ni2DBuffer* pkBuffer, std::uint32_t uiIndex) {
    // Runs before the index check, so a refused call also drops the group data.
    SetGroupData(nullptr);
    if (uiIndex >= m_uiCount) return false;
    m_aspBuffers[uiIndex] = pkBuffer;
    return true;
}

bool NiRenderTargetGroup::SetDepthTarget(NiDepthStencilBuffer* pkBuffer) {
    // Happens even when the same depth buffer is set again, so the group data must be attached
    // anew afterwards.
    SetGroupData(nullptr);
    m_spDepthBuffer = pkBuffer;
    return true;
}

// Callers keep the index below the count; one past it still answers null rather than
// reading beyond the slots.
Ni2DBuffer* NiRenderTargetGroup::GetTarget(std::uint32_t uiIndex) const {
    return uiIndex < m_uiCount ? m_aspBuffers[uiIndex].Get() : nullptr;
}

void NiRenderTargetGroup::SetGroupData(GroupData* pkData) {
    // Without this test, setting the current data again would delete it and then keep a dangling
    // pointer.
    if (pkData == m_pkGroupData) return;
    delete m_pkGroupData;
    // The group now owns the data and deletes it on replacement or destruction; the caller must
    // not.
    m_pkGroupData = pkData;
}

Ni2DBuffer::RendererData* NiRenderTargetGroup::GetTargetData(std::uint32_t uiIndex) const {
    const Ni2DBuffer* pkBuffer = GetTarget(uiIndex);
    // Null can mean no buffer or a buffer without a surface; GetTarget tells them apart.
    return pkBuffer ? pkBuffer->GetRendererData() : nullptr;
}

Ni2DBuffer::RendererData* NiRenderTargetGroup::GetDepthTargetData() const {
    return m_spDepthBuffer ? m_spDepthBuffer->GetRendererData() : nullptr;
}

// Groups are made by the renderer, never read from or written to files.
void NiRenderTargetGroup::ResolveLinks(NiObjectStream&) {}

void NiRenderTargetGroup::WriteToStream(NiObjectStream&) {}

void NiRenderTargetGroup::DescribeFields(NiDescription& kLines) const {
    // Adds only a type header to the base description; the buffers are not listed.
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
