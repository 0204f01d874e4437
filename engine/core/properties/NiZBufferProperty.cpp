/*
 * Copies, streams, compares and describes the depth-buffer settings, and manages their shared
 * default instance. Two version thresholds steer reading: one decides where the flags come from,
 * the other whether a test function follows them. Writing puts out both values in the newest of
 * these layouts.
 */
#include "engine/core/properties/NiZBufferProperty.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiDescribeEnum.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiZBufferProperty, NiProperty);
NI_IMPLEMENT_CREATE_AND_CLONE(NiZBufferProperty);

constinit NiZBufferProperty* NiZBufferProperty::ms_pkDefault = nullptr;

namespace {

// 0x0001 | 0x0002 = 0x0003, the two bits that have a meaning in this class.
constexpr std::uint16_t COMPARED_FLAGS = NiZBufferProperty::ZBUFFERTEST_MASK | NiZBufferProperty::ZBUFFERWRITE_MASK;

}  // namespace

void NiZBufferProperty::CreateDefault() {
    NiPointerAssign(ms_pkDefault, new NiZBufferProperty());
}

void NiZBufferProperty::ReleaseDefault() {
    NiPointerRelease(ms_pkDefault);
}

void NiZBufferProperty::FillClone(NiZBufferProperty* pkClone, NiCloneContext& kContext) {
    NiProperty::FillClone(pkClone, kContext);
    pkClone->m_usFlags = m_usFlags;
    pkClone->m_eTest = m_eTest;
}

void NiZBufferProperty::ReadFromStream(NiObjectStream& kStream) {
    NiProperty::ReadFromStream(kStream);
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    if (uiVersion < FLAGS_MOVED_VERSION) {
        // Other bits of the shared flags word are dropped: 0x000D & 0x0003 leaves 1, test on and
        // writes off.
        m_usFlags = kStream.GetPropertyFlags() & COMPARED_FLAGS;
    } else {
        kStream.ReadValue(m_usFlags);
    }
    // Comes after the flags in the file. When it is skipped, m_eTest keeps what it held,
    // TEST_LESSEQUAL in a new object.
    if (uiVersion >= TEST_FUNCTION_VERSION) kStream.ReadValue(m_eTest);
}

void NiZBufferProperty::WriteToStream(NiObjectStream& kStream) {
    NiProperty::WriteToStream(kStream);
    kStream.WriteValue(m_usFlags);
    kStream.WriteValue(m_eTest);
}

bool NiZBufferProperty::EqualsObject(const NiObject* pkOther) const {
    if (!NiProperty::EqualsObject(pkOther)) return false;
    const auto* pkZBuffer = static_cast<const NiZBufferProperty*>(pkOther);
    // Bits outside the mask do not count: flags 0x0007 and 0x0003 compare equal if the test
    // functions match.
    return (m_usFlags & COMPARED_FLAGS) == (pkZBuffer->m_usFlags & COMPARED_FLAGS) && m_eTest == pkZBuffer->m_eTest;
}

void NiZBufferProperty::DescribeFields(NiDescription& kLines) const {
    NiProperty::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeBool("m_bZTest", GetZBufferTest()));
    kLines.Add(NiDescribeBool("m_bZWrite", GetZBufferWrite()));
    // The test function shares its numbering with NiAlphaProperty, so that class's name table
    // serves here too.
    kLines.Add(NiDescribeEnum("m_eTest", m_eTest, NiAlphaProperty::ms_apcTestFunctionNames));
}
