/*
 * Loads, saves, copies, compares and prints the eight settings of a stencil test. Each of those
 * five methods lets NiProperty handle its own part first and then goes through the same eight
 * fields, so a new field has to be added to each of them. The fields are streamed without names or
 * tags, so reading and writing must keep one order. The shared default object has its own pair of
 * calls to make and release it.
 */
#include "engine/core/properties/NiStencilProperty.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiDescribeEnum.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiStencilProperty, NiProperty);
NI_IMPLEMENT_CREATE_AND_CLONE(NiStencilProperty);

constinit NiStencilProperty* NiStencilProperty::ms_pkDefault = nullptr;

namespace {

// Indexed by the enumeration's value, so the order must match TestFunction: TEST_GREATER is 4 and
// finds the fifth name.
const char* const kTestNames[] = {"TEST_NEVER",   "TEST_LESS",     "TEST_EQUAL",        "TEST_LESSEQUAL",
                                  "TEST_GREATER", "TEST_NOTEQUAL", "TEST_GREATEREQUAL", "TEST_ALWAYS"};
// One table serves the fail, depth-fail and pass actions, since the three share the Action type.
const char* const kActionNames[] = {"ACTION_KEEP",      "ACTION_ZERO",      "ACTION_REPLACE",
                                    "ACTION_INCREMENT", "ACTION_DECREMENT", "ACTION_INVERT"};
const char* const kDrawModeNames[] = {"DRAW_CCW_OR_BOTH", "DRAW_CCW", "DRAW_CW", "DRAW_BOTH"};

}  // namespace

void NiStencilProperty::CreateDefault() {
    NiPointerAssign(ms_pkDefault, new NiStencilProperty());
}

void NiStencilProperty::ReleaseDefault() {
    NiPointerRelease(ms_pkDefault);
}

// Writes the clone's fields directly instead of through the setters, so the setters' NoteChange
// calls are not made here.
void NiStencilProperty::FillClone(NiStencilProperty* pkClone, NiCloneContext& kContext) {
    NiProperty::FillClone(pkClone, kContext);
    pkClone->m_bEnable = m_bEnable;
    pkClone->m_eTest = m_eTest;
    pkClone->m_uiRef = m_uiRef;
    pkClone->m_uiMask = m_uiMask;
    pkClone->m_eFailAct = m_eFailAct;
    pkClone->m_eZFailAct = m_eZFailAct;
    pkClone->m_ePassAct = m_ePassAct;
    pkClone->m_eDrawMode = m_eDrawMode;
}

// Enumerations are stored as the file gives them; the renderer judges the values.
void NiStencilProperty::ReadFromStream(NiObjectStream& kStream) {
    NiProperty::ReadFromStream(kStream);
    kStream.ReadBool(m_bEnable);
    kStream.ReadValue(m_eTest);
    kStream.ReadValue(m_uiRef);
    kStream.ReadValue(m_uiMask);
    kStream.ReadValue(m_eFailAct);
    kStream.ReadValue(m_eZFailAct);
    kStream.ReadValue(m_ePassAct);
    kStream.ReadValue(m_eDrawMode);
}

// Must mirror ReadFromStream field by field; swapping two values of the same size would load
// without an error but into the wrong members.
void NiStencilProperty::WriteToStream(NiObjectStream& kStream) {
    NiProperty::WriteToStream(kStream);
    kStream.WriteBool(m_bEnable);
    kStream.WriteValue(m_eTest);
    kStream.WriteValue(m_uiRef);
    kStream.WriteValue(m_uiMask);
    kStream.WriteValue(m_eFailAct);
    kStream.WriteValue(m_eZFailAct);
    kStream.WriteValue(m_ePassAct);
    kStream.WriteValue(m_eDrawMode);
}

bool NiStencilProperty::EqualsObject(const NiObject* pkOther) const {
    // This has to come before the cast below, which is valid only when the other object is a
    // stencil property too.
    if (!NiProperty::EqualsObject(pkOther)) return false;
    const auto* pkStencil = static_cast<const NiStencilProperty*>(pkOther);
    return m_bEnable == pkStencil->m_bEnable && m_eTest == pkStencil->m_eTest && m_uiRef == pkStencil->m_uiRef &&
           m_uiMask == pkStencil->m_uiMask && m_eFailAct == pkStencil->m_eFailAct &&
           m_eZFailAct == pkStencil->m_eZFailAct && m_ePassAct == pkStencil->m_ePassAct &&
           m_eDrawMode == pkStencil->m_eDrawMode;
}

void NiStencilProperty::DescribeFields(NiDescription& kLines) const {
    NiProperty::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeBool("m_bEnable", m_bEnable));
    kLines.Add(NiDescribeEnum("m_eTest", m_eTest, kTestNames));
    kLines.Add(NiDescribeUInt("m_uiRef", m_uiRef));
    kLines.Add(NiDescribeUInt("m_uiMask", m_uiMask));
    kLines.Add(NiDescribeEnum("m_eFailAct", m_eFailAct, kActionNames));
    kLines.Add(NiDescribeEnum("m_eZFailAct", m_eZFailAct, kActionNames));
    kLines.Add(NiDescribeEnum("m_ePassAct", m_ePassAct, kActionNames));
    kLines.Add(NiDescribeEnum("m_eDrawMode", m_eDrawMode, kDrawModeNames));
}
