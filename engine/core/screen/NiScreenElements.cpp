#include "engine/core/screen/NiScreenElements.h"

#include "engine/core/object/NiDescribe.h"

NI_IMPLEMENT_TYPE(NiScreenElements, NiTriShape);

NiObject* NiScreenElements::CreateObject() {
    return new NiScreenElements();
}

NiObject* NiScreenElements::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiScreenElements();
    FillClone(pkClone, kContext);
    return pkClone;
}

void NiScreenElements::DescribeFields(NiDescription& kLines) const {
    NiTriShape::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
