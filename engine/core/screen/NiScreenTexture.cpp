/*
 * Keeps a growing array of screen rectangles and the texturing property they are cut from, and
 * passes itself to the renderer to be drawn. The array has room for m_uiMaxRects entries, of which
 * the first m_uiNumRects are in use. Loading reads the rectangles and a link id, and ResolveLinks
 * turns that id into the property afterwards. The dirty flags and the renderer's data belong to
 * the running program and are not streamed.
 */
#include "engine/core/screen/NiScreenTexture.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/stream/NiStreamMath.h"

#include <algorithm>

NI_IMPLEMENT_TYPE(NiScreenTexture, NiObject);
NI_IMPLEMENT_CREATE_OBJECT(NiScreenTexture);

namespace {

// Six u16 and four floats.
constexpr std::uint32_t STORED_RECT_SIZE = 6 * 2 + 4 * 4;

// False when the stream ran out.
bool ReadRect(NiObjectStream& kStream, NiScreenTexture::ScreenRect& kRect) {
    // Top comes before left in both pairs. The order must match WriteRect, or positions and sizes
    // would land in the wrong fields.
    kStream.ReadValue(kRect.m_usPixTop);
    kStream.ReadValue(kRect.m_usPixLeft);
    kStream.ReadValue(kRect.m_usPixWidth);
    kStream.ReadValue(kRect.m_usPixHeight);
    kStream.ReadValue(kRect.m_usTexTop);
    kStream.ReadValue(kRect.m_usTexLeft);
    return NiStreamLoad(kStream, kRect.m_kColor);
}

void WriteRect(NiObjectStream& kStream, const NiScreenTexture::ScreenRect& kRect) {
    kStream.WriteValue(kRect.m_usPixTop);
    kStream.WriteValue(kRect.m_usPixLeft);
    kStream.WriteValue(kRect.m_usPixWidth);
    kStream.WriteValue(kRect.m_usPixHeight);
    kStream.WriteValue(kRect.m_usTexTop);
    kStream.WriteValue(kRect.m_usTexLeft);
    NiStreamSave(kStream, kRect.m_kColor);
}

}  // namespace

NiScreenTexture::NiScreenTexture() = default;

NiScreenTexture::NiScreenTexture(NiTexturingProperty* pkTexProp) : m_spTexProp(pkTexProp) {}

NiScreenTexture::~NiScreenTexture() {
    // m_pvRendererData is a plain pointer that this class does not free, so the renderer has to be
    // told while the object still exists.
    NiRenderer::DropScreenTextureDataOf(this);
}

NiScreenTexture::ScreenRect* NiScreenTexture::GetScreenRect(std::uint32_t uiIndex) {
    // The pointer leads into the array itself and is valid only until the array is replaced, by
    // growth in AddScreenRect or by a new load. With 2 rectangles, index 2 already gives null,
    // even if there is room for more.
    return uiIndex < m_uiNumRects ? &m_pkScreenRects[uiIndex] : nullptr;
}

const NiScreenTexture::ScreenRect* NiScreenTexture::GetScreenRect(std::uint32_t uiIndex) const {
    return uiIndex < m_uiNumRects ? &m_pkScreenRects[uiIndex] : nullptr;
}

void NiScreenTexture::MakeRoomForOneMore() {
    if (m_uiNumRects < m_uiMaxRects) return;
    // Room grows 1, 2, 4, 8, so five single additions end with room for 8. After a load the room
    // equals the stored count, and 3 loaded rectangles grow to 6.
    const std::uint32_t uiMax = m_uiMaxRects ? 2 * m_uiMaxRects : 1;
    auto pkRects = std::make_unique<ScreenRect[]>(uiMax);
    std::copy_n(m_pkScreenRects.get(), m_uiNumRects, pkRects.get());
    // This frees the old array, so the rectangles must have been copied before it.
    m_pkScreenRects = std::move(pkRects);
    m_uiMaxRects = uiMax;
}

void NiScreenTexture::AddScreenRect(const ScreenRect& kRect) {
    // Copied first: the rectangle may be one of ours, freed by the growth.
    const ScreenRect kCopy = kRect;
    MakeRoomForOneMore();
    // The dirty flags are left alone here. A caller that wants the renderer's copy rebuilt sets
    // them through SetDirtyFlags.
    m_pkScreenRects[m_uiNumRects++] = kCopy;
}

void NiScreenTexture::AddScreenRect(std::uint16_t usPixTop, std::uint16_t usPixLeft, std::uint16_t usPixWidth,
                                    std::uint16_t usPixHeight, std::uint16_t usTexTop, std::uint16_t usTexLeft,
                                    const NiRgba& kColor) {
    AddScreenRect(ScreenRect{usPixTop, usPixLeft, usPixWidth, usPixHeight, usTexTop, usTexLeft, kColor});
}

NiTexturingProperty* NiScreenTexture::GetTexturingProperty() const {
    return m_spTexProp;
}

void NiScreenTexture::SetTexturingProperty(NiTexturingProperty* pkTexProp) {
    m_spTexProp = pkTexProp;
}

void NiScreenTexture::Draw(NiRenderer* pkRenderer) {
    // A null renderer is accepted and draws nothing.
    if (pkRenderer && pkRenderer->IsDrawing()) pkRenderer->DrawScreenTexture(this);
}

// --- NiObject ---------------------------------------------------------------------------

NiObject* NiScreenTexture::MakeClone(NiCloneContext& kContext) {
    // The clone shares the texturing property but gets its own rectangles. The renderer's data
    // pointer is not copied, since that record belongs to this object alone.
    auto* pkClone = new NiScreenTexture(m_spTexProp);
    FillClone(pkClone, kContext);
    for (std::uint32_t i = 0; i < m_uiNumRects; ++i) pkClone->AddScreenRect(m_pkScreenRects[i]);
    pkClone->m_usDirtyFlags = m_usDirtyFlags;
    return pkClone;
}

void NiScreenTexture::ReadFromStream(NiObjectStream& kStream) {
    // Pointer and both counts are reset together, so a load that stops early leaves a valid,
    // shorter object.
    m_pkScreenRects.reset();
    m_uiMaxRects = m_uiNumRects = 0;
    m_spTexProp.Release();

    NiObject::ReadFromStream(kStream);
    std::uint32_t uiCount = 0;
    if (!kStream.ReadValue(uiCount)) return;
    // Each stored rectangle takes 6 * 2 + 4 * 4 = 28 bytes, so 10 of them need 280. The check
    // precedes the allocation, and a count that fails it reserves nothing.
    if (!kStream.CheckCount(uiCount, STORED_RECT_SIZE)) return;
    if (uiCount) {
        m_pkScreenRects = std::make_unique<ScreenRect[]>(uiCount);
        m_uiMaxRects = uiCount;
    }
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        if (!ReadRect(kStream, m_pkScreenRects[i])) return;
        // Raised only after a rectangle is complete: if the third of five fails, the count stays 2
        // and the half-read one is out of reach.
        m_uiNumRects = i + 1;
    }
    kStream.ReadLinkId();
}

void NiScreenTexture::ResolveLinks(NiObjectStream& kStream) {
    NiObject::ResolveLinks(kStream);
    // A linked object of another type leaves the property null.
    m_spTexProp = NiDynamicCast<NiTexturingProperty>(kStream.NextLinkedReference());
}

bool NiScreenTexture::RegisterForSave(NiObjectStream& kStream) {
    if (!NiObject::RegisterForSave(kStream)) return false;
    // The property has to be registered as well, because WriteToStream writes only a link to it.
    if (m_spTexProp) m_spTexProp->RegisterForSave(kStream);
    return true;
}

void NiScreenTexture::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    kStream.WriteValue(m_uiNumRects);
    for (std::uint32_t i = 0; i < m_uiNumRects; ++i) WriteRect(kStream, m_pkScreenRects[i]);
    kStream.WriteLink(m_spTexProp);
}

bool NiScreenTexture::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    const auto* pkScreen = static_cast<const NiScreenTexture*>(pkOther);
    // std::equal takes the length from this object alone, so the counts must match before it runs.
    // With no rectangles the range is empty and counts as equal. Spare room, dirty flags and
    // renderer data play no part.
    if (m_uiNumRects != pkScreen->m_uiNumRects) return false;
    if (!std::equal(m_pkScreenRects.get(), m_pkScreenRects.get() + m_uiNumRects, pkScreen->m_pkScreenRects.get())) {
        return false;
    }
    const NiTexturingProperty* pkMine = m_spTexProp;
    const NiTexturingProperty* pkTheirs = pkScreen->m_spTexProp;
    // If either property is null, the two are equal only when both are, so the call below has two
    // real objects.
    if (!pkMine || !pkTheirs) return pkMine == pkTheirs;
    return pkMine->EqualsObject(pkTheirs);
}

void NiScreenTexture::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeUInt("m_kScreenRects", m_uiNumRects));
    kLines.Add(NiDescribePointer("m_spTexProp", static_cast<const NiTexturingProperty*>(m_spTexProp)));
    kLines.Add(NiDescribeUShort("m_usDirtyFlags", m_usDirtyFlags));
}
