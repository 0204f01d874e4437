/*
 * Copies, loads, saves, compares and describes a property made of one packed 16-bit flags word and
 * a reference byte. Each override runs the NiProperty part first and then handles these two
 * values, so the base fields come first in the file and in the description. In older files the
 * flags word sits in the base part: the base reader takes it out and parks it on the stream, and
 * the reader here fetches it from there.
 */
#include "engine/core/properties/NiAlphaProperty.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiDescribeEnum.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiAlphaProperty, NiProperty);
NI_IMPLEMENT_CREATE_AND_CLONE(NiAlphaProperty);

constinit NiAlphaProperty* NiAlphaProperty::ms_pkDefault = nullptr;

const char* const NiAlphaProperty::ms_apcTestFunctionNames[TEST_MAX_MODES] = {
    "TEST_ALWAYS",  "TEST_LESS",     "TEST_EQUAL",        "TEST_LESSEQUAL",
    "TEST_GREATER", "TEST_NOTEQUAL", "TEST_GREATEREQUAL", "TEST_NEVER"};

namespace {

// Looked up by the AlphaFunction value, so the order has to follow the enum: 6 gives
// "ALPHA_SRCALPHA".
const char* const kAlphaFunctionNames[] = {
    "ALPHA_ONE",         "ALPHA_ZERO",         "ALPHA_SRCCOLOR", "ALPHA_INVSRCCOLOR",
    "ALPHA_DESTCOLOR",   "ALPHA_INVDESTCOLOR", "ALPHA_SRCALPHA", "ALPHA_INVSRCALPHA",
    "ALPHA_DESTALPHA",   "ALPHA_INVDESTALPHA", "ALPHA_SRCALPHASAT"};

// Blending, both factors, the test and its function; not the sorter hint.
constexpr std::uint16_t COMPARED_FLAGS = 0x1FFF;

}  // namespace

void NiAlphaProperty::CreateDefault() {
    NiPointerAssign(ms_pkDefault, new NiAlphaProperty());
}

void NiAlphaProperty::ReleaseDefault() {
    NiPointerRelease(ms_pkDefault);
}

void NiAlphaProperty::FillClone(NiAlphaProperty* pkClone, NiCloneContext& kContext) {
    NiProperty::FillClone(pkClone, kContext);
    pkClone->m_usFlags = m_usFlags;
    pkClone->m_ucTestRef = m_ucTestRef;
}

void NiAlphaProperty::ReadFromStream(NiObjectStream& kStream) {
    NiProperty::ReadFromStream(kStream);
    if (kStream.GetFileVersion() < FLAGS_MOVED_VERSION) {
        // Keeps bits 0 to 13, which the masks of this class cover, and drops the top two bits of
        // the shared word.
        m_usFlags = kStream.GetPropertyFlags() & 0x3FFF;
    } else {
        kStream.ReadValue(m_usFlags);
    }
    kStream.ReadValue(m_ucTestRef);
}

void NiAlphaProperty::WriteToStream(NiObjectStream& kStream) {
    NiProperty::WriteToStream(kStream);
    // Written without a version check, in the place where the reader looks from
    // FLAGS_MOVED_VERSION on.
    kStream.WriteValue(m_usFlags);
    kStream.WriteValue(m_ucTestRef);
}

bool NiAlphaProperty::EqualsObject(const NiObject* pkOther) const {
    // Has to come before the cast below, which does no type check of its own.
    if (!NiProperty::EqualsObject(pkOther)) return false;
    const auto* pkAlpha = static_cast<const NiAlphaProperty*>(pkOther);
    // Flags 0x00EC and 0x20EC count as equal, since they differ in the sorter hint alone.
    return (m_usFlags & COMPARED_FLAGS) == (pkAlpha->m_usFlags & COMPARED_FLAGS) &&
           m_ucTestRef == pkAlpha->m_ucTestRef;
}

void NiAlphaProperty::DescribeFields(NiDescription& kLines) const {
    NiProperty::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeBool("m_bAlpha", GetAlphaBlending()));
    kLines.Add(NiDescribeEnum("m_eSrcBlend", GetSrcBlendMode(), kAlphaFunctionNames));
    kLines.Add(NiDescribeEnum("m_eDestBlend", GetDestBlendMode(), kAlphaFunctionNames));
    kLines.Add(NiDescribeBool("m_bAlphaTest", GetAlphaTesting()));
    kLines.Add(NiDescribeEnum("m_eTestMode", GetTestMode(), ms_apcTestFunctionNames));
    kLines.Add(NiDescribeBool("m_bNoSorter", GetNoSorter()));
    kLines.Add(NiDescribeUByte("m_ucTestRef", m_ucTestRef));
}
