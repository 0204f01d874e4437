/*
 * Connects the extra-data classes to the object stream through one static table that pairs a type
 * object with its create function. Registering and unregistering both walk that table, so a kind
 * added to it is covered in both directions, and neither function needs a change.
 */
#include "engine/core/extradata/NiExtraDataCreators.h"

#include "engine/core/extradata/NiBinaryExtraData.h"
#include "engine/core/extradata/NiBooleanExtraData.h"
#include "engine/core/extradata/NiColorExtraData.h"
#include "engine/core/extradata/NiFloatExtraData.h"
#include "engine/core/extradata/NiFloatsExtraData.h"
#include "engine/core/extradata/NiIntegerExtraData.h"
#include "engine/core/extradata/NiIntegersExtraData.h"
#include "engine/core/extradata/NiStringExtraData.h"
#include "engine/core/extradata/NiStringsExtraData.h"
#include "engine/core/extradata/NiSwitchStringExtraData.h"
#include "engine/core/extradata/NiVectorExtraData.h"
#include "engine/core/extradata/NiVertWeightsExtraData.h"
#include "engine/core/stream/NiObjectStream.h"

namespace {

struct Creator {
    // Held as a reference, and the name is asked for only when one of the loops runs, so building
    // the table does not need the type object to be constructed yet.
    const NiTypeObject& kType;
    NiObjectStream::CreateFunction pfnCreate;
};

// The registry keeps the name pointers: the type objects' names live for the program.
const Creator kCreators[] = {
    {NiExtraData::ms_kTypeObject, &NiExtraData::CreateObject},
    {NiBinaryExtraData::ms_kTypeObject, &NiBinaryExtraData::CreateObject},
    {NiBooleanExtraData::ms_kTypeObject, &NiBooleanExtraData::CreateObject},
    {NiColorExtraData::ms_kTypeObject, &NiColorExtraData::CreateObject},
    {NiFloatExtraData::ms_kTypeObject, &NiFloatExtraData::CreateObject},
    {NiFloatsExtraData::ms_kTypeObject, &NiFloatsExtraData::CreateObject},
    {NiIntegerExtraData::ms_kTypeObject, &NiIntegerExtraData::CreateObject},
    {NiIntegersExtraData::ms_kTypeObject, &NiIntegersExtraData::CreateObject},
    {NiStringExtraData::ms_kTypeObject, &NiStringExtraData::CreateObject},
    {NiStringsExtraData::ms_kTypeObject, &NiStringsExtraData::CreateObject},
    {NiSwitchStringExtraData::ms_kTypeObject, &NiSwitchStringExtraData::CreateObject},
    {NiVectorExtraData::ms_kTypeObject, &NiVectorExtraData::CreateObject},
    {NiVertWeightsExtraData::ms_kTypeObject, &NiVertWeightsExtraData::CreateObject},
};

}  // namespace

// The key is the name the type object reports, not a text spelled out here, so the table cannot
// drift from the class names.
void NiRegisterExtraDataCreators() {
    for (const Creator& kCreator : kCreators) {
        NiObjectStream::RegisterCreator(kCreator.kType.GetName(), kCreator.pfnCreate);
    }
}

// Asks the type objects for their names again, so they must still exist when this runs.
void NiUnregisterExtraDataCreators() {
    for (const Creator& kCreator : kCreators) NiObjectStream::UnregisterCreator(kCreator.kType.GetName());
}
