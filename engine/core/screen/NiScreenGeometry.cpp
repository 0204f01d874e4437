#include "engine/core/screen/NiScreenGeometry.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/screen/NiScreenGeometryData.h"

NI_IMPLEMENT_TYPE(NiScreenGeometry, NiTriShape);

NiObject* NiScreenGeometry::CreateObject() {
    return new NiScreenGeometry();
}

NiScreenGeometry::NiScreenGeometry(NiScreenGeometryData* pkData) : NiTriShape(pkData) {}

NiObject* NiScreenGeometry::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiScreenGeometry();
    FillClone(pkClone, kContext);
    return pkClone;
}

void NiScreenGeometry::DescribeFields(NiDescription& kLines) const {
    NiTriShape::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
