/*
 * Copies, streams, compares and describes the vertex-colour settings, and manages the one default
 * instance. Each of the overrides lets NiProperty do its part first, which also fixes the order of
 * data in the file. Reading accepts two layouts, chosen by file version, while writing produces
 * the newer one only.
 */
#include "engine/core/properties/NiVertexColorProperty.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiDescribeEnum.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiVertexColorProperty, NiProperty);
NI_IMPLEMENT_CREATE_AND_CLONE(NiVertexColorProperty);

constinit NiVertexColorProperty* NiVertexColorProperty::ms_pkDefault = nullptr;

namespace {

// Indexed by the enum value, so the order must follow SourceMode: value 1 prints SOURCE_EMISSIVE.
// The table below follows LightingMode in the same way.
const char* const kSourceNames[] = {"SOURCE_IGNORE", "SOURCE_EMISSIVE", "SOURCE_AMB_DIFF"};
const char* const kLightingNames[] = {"LIGHTING_E", "LIGHTING_E_A_D"};

}  // namespace

void NiVertexColorProperty::CreateDefault() {
    NiPointerAssign(ms_pkDefault, new NiVertexColorProperty());
}

void NiVertexColorProperty::ReleaseDefault() {
    NiPointerRelease(ms_pkDefault);
}

void NiVertexColorProperty::FillClone(NiVertexColorProperty* pkClone, NiCloneContext& kContext) {
    NiProperty::FillClone(pkClone, kContext);
    // Copied field by field, so a new member must be added here or clones keep its default.
    pkClone->m_usFlags = m_usFlags;
    pkClone->m_eSource = m_eSource;
    pkClone->m_eLighting = m_eLighting;
}

void NiVertexColorProperty::ReadFromStream(NiObjectStream& kStream) {
    NiProperty::ReadFromStream(kStream);
    if (kStream.GetFileVersion() < FLAGS_MOVED_VERSION) {
        // Older files carry these bits in the flags shared by properties; only the low three are
        // kept, so 0x002D becomes 5.
        m_usFlags = kStream.GetPropertyFlags() & 0x0007;
    } else {
        kStream.ReadValue(m_usFlags);
    }
    kStream.ReadValue(m_eSource);
    kStream.ReadValue(m_eLighting);
}

void NiVertexColorProperty::WriteToStream(NiObjectStream& kStream) {
    NiProperty::WriteToStream(kStream);
    kStream.WriteValue(m_usFlags);
    kStream.WriteValue(m_eSource);
    kStream.WriteValue(m_eLighting);
}

bool NiVertexColorProperty::EqualsObject(const NiObject* pkOther) const {
    // The cast below checks nothing at run time and relies on the base comparison having turned
    // away objects of another type.
    if (!NiProperty::EqualsObject(pkOther)) return false;
    const auto* pkVertexColor = static_cast<const NiVertexColorProperty*>(pkOther);
    return m_eSource == pkVertexColor->m_eSource && m_eLighting == pkVertexColor->m_eLighting;
}

void NiVertexColorProperty::DescribeFields(NiDescription& kLines) const {
    NiProperty::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeEnum("m_eSource", m_eSource, kSourceNames));
    kLines.Add(NiDescribeEnum("m_eLighting", m_eLighting, kLightingNames));
}
