/*
 * Does the work common to all properties: advancing controllers, streaming the base part and
 * moving the change stamp.
 */
#include "engine/core/properties/NiProperty.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/object/NiTimeController.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiProperty, NiObjectNET);

constinit std::atomic<std::uint64_t> NiProperty::ms_uiChangeStamp{0};

void NiProperty::RunControllers(float fTime) {
    for (NiTimeController* pkController = GetControllers(); pkController;
         pkController = pkController->GetNextController()) {
        // The next pointer is read after this call, so a controller must outlive its own update.
        pkController->AdvanceTo(fTime);
    }
}

void NiProperty::ReadFromStream(NiObjectStream& kStream) {
    NiObjectNET::ReadFromStream(kStream);
    // The derived reader writes its fields straight after this.
    NoteChange();
    // Newer files have no word at this point; reading one would shift every later field by two
    // bytes.
    if (kStream.GetFileVersion() < FLAGS_MOVED_VERSION) {
        std::uint16_t usFlags = 0;
        kStream.ReadValue(usFlags);
        kStream.SetPropertyFlags(usFlags);
    }
}

void NiProperty::DescribeFields(NiDescription& kLines) const {
    NiObjectNET::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}

void NiProperty::FillClone(NiProperty* pkClone, NiCloneContext& kContext) {
    NiObjectNET::FillClone(pkClone, kContext);
}
