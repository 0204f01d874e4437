/*
 * Streams, copies, compares and describes a flags word of which bit 0 alone carries meaning.
 */
#include "engine/core/properties/NiSingleSwitchProperty.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

void NiSingleSwitchProperty::FillClone(NiSingleSwitchProperty* pkClone, NiCloneContext& kContext) {
    NiProperty::FillClone(pkClone, kContext);
    // The label is not copied, since the constructor of each concrete class supplies it.
    pkClone->m_usFlags = m_usFlags;
}

void NiSingleSwitchProperty::ReadFromStream(NiObjectStream& kStream) {
    NiProperty::ReadFromStream(kStream);
    if (kStream.GetFileVersion() < FLAGS_MOVED_VERSION) {
        // Other bits of the old shared word are dropped, while the newer form below is read whole.
        m_usFlags = kStream.GetPropertyFlags() & SWITCH_MASK;
    } else {
        kStream.ReadValue(m_usFlags);
    }
}

void NiSingleSwitchProperty::WriteToStream(NiObjectStream& kStream) {
    NiProperty::WriteToStream(kStream);
    kStream.WriteValue(m_usFlags);
}

bool NiSingleSwitchProperty::EqualsObject(const NiObject* pkOther) const {
    // Flags 0x0001 and 0x0003 match here, as both have bit 0 set.
    return NiProperty::EqualsObject(pkOther) &&
           GetSwitch() == static_cast<const NiSingleSwitchProperty*>(pkOther)->GetSwitch();
}

void NiSingleSwitchProperty::DescribeFields(NiDescription& kLines) const {
    NiProperty::DescribeFields(kLines);
    // Asks the object for its type, so the header names the concrete class.
    kLines.Add(NiDescribeHeader(GetTypeObject()->GetName()));
    kLines.Add(NiDescribeBool(m_pcSwitchName, GetSwitch()));
}
