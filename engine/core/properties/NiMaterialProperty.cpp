/*
 * Copies, loads, saves, compares and describes four colours, shininess and alpha, and ties a
 * material's life to the renderer. Construction draws an index from a shared counter, and
 * destruction tells the renderer to drop what it holds for the material. Index, revision and
 * renderer data belong to the single object, so they are neither saved, copied nor compared.
 */
#include "engine/core/properties/NiMaterialProperty.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiDescribeEnum.h"
#include "engine/core/renderer/NiRenderer.h"
#include "engine/core/stream/NiStreamMath.h"
#include "platform/PlatformLock.h"

NI_IMPLEMENT_TYPE(NiMaterialProperty, NiProperty);
NI_IMPLEMENT_CREATE_AND_CLONE(NiMaterialProperty);

constinit std::uint32_t NiMaterialProperty::ms_uiIndexCounter = 1;
constinit NiMaterialProperty* NiMaterialProperty::ms_pkDefault = nullptr;

// The increment is atomic so that materials made on different threads at once do not get the same
// index.
NiMaterialProperty::NiMaterialProperty() : m_uiIndex(platform::AtomicIncrement(ms_uiIndexCounter)) {}

NiMaterialProperty::~NiMaterialProperty() {
    // Runs in the destructor body, while the index and the renderer data pointer can still be
    // read.
    NiRenderer::DropMaterialDataOf(this);
}

void NiMaterialProperty::CreateDefault() {
    NiPointerAssign(ms_pkDefault, new NiMaterialProperty());
}

void NiMaterialProperty::ReleaseDefault() {
    NiPointerRelease(ms_pkDefault);
}

void NiMaterialProperty::FillClone(NiMaterialProperty* pkClone, NiCloneContext& kContext) {
    // The renderer data pointer is not copied either, so the clone does not refer to data made for
    // the original.
    NiProperty::FillClone(pkClone, kContext);
    pkClone->m_amb = m_amb;
    pkClone->m_diff = m_diff;
    pkClone->m_spec = m_spec;
    pkClone->m_emit = m_emit;
    pkClone->m_fShine = m_fShine;
    pkClone->m_fAlpha = m_fAlpha;
}

void NiMaterialProperty::ReadFromStream(NiObjectStream& kStream) {
    // Older files carry a flags word here that a material has no use for. The base reader still
    // takes it out, so the colours start at the right place.
    NiProperty::ReadFromStream(kStream);
    // The order of these reads is the file layout and has to match WriteToStream.
    NiStreamLoad(kStream, m_amb);
    NiStreamLoad(kStream, m_diff);
    NiStreamLoad(kStream, m_spec);
    NiStreamLoad(kStream, m_emit);
    kStream.ReadValue(m_fShine);
    kStream.ReadValue(m_fAlpha);
}

void NiMaterialProperty::WriteToStream(NiObjectStream& kStream) {
    NiProperty::WriteToStream(kStream);
    NiStreamSave(kStream, m_amb);
    NiStreamSave(kStream, m_diff);
    NiStreamSave(kStream, m_spec);
    NiStreamSave(kStream, m_emit);
    kStream.WriteValue(m_fShine);
    kStream.WriteValue(m_fAlpha);
}

bool NiMaterialProperty::EqualsObject(const NiObject* pkOther) const {
    if (!NiProperty::EqualsObject(pkOther)) return false;
    const auto* pkMaterial = static_cast<const NiMaterialProperty*>(pkOther);
    // Two materials with different indexes are equal when these values match exactly.
    return m_amb == pkMaterial->m_amb && m_diff == pkMaterial->m_diff && m_spec == pkMaterial->m_spec &&
           m_emit == pkMaterial->m_emit && m_fShine == pkMaterial->m_fShine && m_fAlpha == pkMaterial->m_fAlpha;
}

void NiMaterialProperty::DescribeFields(NiDescription& kLines) const {
    NiProperty::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeRgb("m_amb", m_amb));
    kLines.Add(NiDescribeRgb("m_diff", m_diff));
    kLines.Add(NiDescribeRgb("m_spec", m_spec));
    kLines.Add(NiDescribeRgb("m_emit", m_emit));
    kLines.Add(NiDescribeFloat("m_fShine", m_fShine));
    kLines.Add(NiDescribeFloat("m_fAlpha", m_fAlpha));
}
