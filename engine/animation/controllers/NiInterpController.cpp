/*
 * Supplies the defaults the interpolator controllers share: an empty key range, the loading of the
 * managed state from the few file versions that store it apart, and its line in the description.
 */
#include "engine/animation/controllers/NiInterpController.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiInterpController, NiTimeController);

namespace {
// The files that stored the managed state in a byte of its own.
constexpr std::uint32_t kFirstManagedByteVersion = 0x0A010068;
constexpr std::uint32_t kLastManagedByteVersion = 0x0A01006C;
}  // namespace

void NiInterpController::RefreshKeyRange() {
    // While managed, the range set earlier stays as it is.
    if (!IsManaged()) SetKeyRange(0.0f, 0.0f);
}

void NiInterpController::ReadFromStream(NiObjectStream& kStream) {
    NiTimeController::ReadFromStream(kStream);
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    // Both ends count; reading the byte for another version would shift every later field by one.
    if (uiVersion >= kFirstManagedByteVersion && uiVersion <= kLastManagedByteVersion) {
        std::uint8_t ucManaged = 0;
        kStream.ReadValue(ucManaged);
        SetManaged(ucManaged != 0);
    }
}

void NiInterpController::DescribeFields(NiDescription& kLines) const {
    NiTimeController::DescribeFields(kLines);
    kLines.Add(NiDescribeBool("IsManagerControlled", IsManaged()));
}
