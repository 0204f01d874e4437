/*
 * Registers the float controllers' common type and adds its header line to descriptions.
 */
#include "engine/particles/controllers/NiPSysModifierFloatCtlr.h"

#include "engine/core/object/NiDescribe.h"

NI_IMPLEMENT_TYPE(NiPSysModifierFloatCtlr, NiPSysModifierCtlr);

void NiPSysModifierFloatCtlr::DescribeFields(NiDescription& kLines) const {
    NiPSysModifierCtlr::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
