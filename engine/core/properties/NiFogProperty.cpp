/*
 * Copies, loads, saves, compares and describes fog state: a flags word with the switch and the
 * function, a depth and a colour. The flags word has had three forms in files, and the reader
 * turns each into the present layout before it goes on to depth and colour, which are read alike
 * for every version. Writing uses the present form.
 */
#include "engine/core/properties/NiFogProperty.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiDescribeEnum.h"
#include "engine/core/stream/NiStreamMath.h"

NI_IMPLEMENT_TYPE(NiFogProperty, NiProperty);
NI_IMPLEMENT_CREATE_AND_CLONE(NiFogProperty);

constinit NiFogProperty* NiFogProperty::ms_pkDefault = nullptr;
constinit NiRgb NiFogProperty::ms_kDefaultColor;

namespace {

const char* const kFogFunctionNames[] = {"FOG_Z_LINEAR", "FOG_RANGE_SQ", "FOG_VERTEX_ALPHA"};

// The oldest files keep fog on in bit 1 and the function in bits 3-4.
std::uint16_t FlagsFromOldestLayout(std::uint16_t usOld) {
    // Moves the switch to bit 0 and the function to bits 1-2. An old 0x000A has bits 1 and 3 set,
    // giving 1 | (1 << 1) = 0x0003: fog on with FOG_RANGE_SQ.
    return static_cast<std::uint16_t>(((usOld >> 1) & 0x0001) | (((usOld >> 3) & 0x0003) << 1));
}

}  // namespace

void NiFogProperty::CreateDefault() {
    NiPointerAssign(ms_pkDefault, new NiFogProperty());
}

void NiFogProperty::ReleaseDefault() {
    NiPointerRelease(ms_pkDefault);
}

void NiFogProperty::FillClone(NiFogProperty* pkClone, NiCloneContext& kContext) {
    NiProperty::FillClone(pkClone, kContext);
    pkClone->m_usFlags = m_usFlags;
    pkClone->m_fDepth = m_fDepth;
    pkClone->m_kColor = m_kColor;
}

void NiFogProperty::ReadFromStream(NiObjectStream& kStream) {
    NiProperty::ReadFromStream(kStream);
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    // Tested from newest to oldest, so each later branch can rely on the file being older than the
    // limits above it.
    if (uiVersion >= FLAGS_MOVED_VERSION) {
        kStream.ReadValue(m_usFlags);
    } else if (uiVersion >= NEW_FLAGS_VERSION) {
        // The bits already sit where this class wants them; the mask keeps the switch and the two
        // function bits.
        m_usFlags = kStream.GetPropertyFlags() & 0x0007;
    } else {
        m_usFlags = FlagsFromOldestLayout(kStream.GetPropertyFlags());
    }
    kStream.ReadValue(m_fDepth);
    NiStreamLoad(kStream, m_kColor);
}

void NiFogProperty::WriteToStream(NiObjectStream& kStream) {
    NiProperty::WriteToStream(kStream);
    kStream.WriteValue(m_usFlags);
    kStream.WriteValue(m_fDepth);
    NiStreamSave(kStream, m_kColor);
}

bool NiFogProperty::EqualsObject(const NiObject* pkOther) const {
    if (!NiProperty::EqualsObject(pkOther)) return false;
    const auto* pkFog = static_cast<const NiFogProperty*>(pkOther);
    // Compares through the getters, so flag bits above bit 2 do not count. Depth is compared
    // exactly, without a tolerance.
    return GetFog() == pkFog->GetFog() && m_fDepth == pkFog->m_fDepth &&
           GetFogFunction() == pkFog->GetFogFunction() && m_kColor == pkFog->m_kColor;
}

void NiFogProperty::DescribeFields(NiDescription& kLines) const {
    NiProperty::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeBool("Enable", GetFog()));
    kLines.Add(NiDescribeEnum("Function", GetFogFunction(), kFogFunctionNames));
    kLines.Add(NiDescribeFloat("Depth", m_fDepth));
    kLines.Add(NiDescribeRgb("Color", m_kColor));
}
