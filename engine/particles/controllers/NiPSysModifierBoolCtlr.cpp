/*
 * Registers the bool controllers' common type and adds its header line to descriptions.
 */
#include "engine/particles/controllers/NiPSysModifierBoolCtlr.h"

#include "engine/core/object/NiDescribe.h"

NI_IMPLEMENT_TYPE(NiPSysModifierBoolCtlr, NiPSysModifierCtlr);

void NiPSysModifierBoolCtlr::DescribeFields(NiDescription& kLines) const {
    NiPSysModifierCtlr::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
