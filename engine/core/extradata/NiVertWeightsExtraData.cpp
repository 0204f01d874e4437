/*
 * Steps over the contents of an old object so that the stream stands at its end, and keeps only
 * the base fields.
 */
#include "engine/core/extradata/NiVertWeightsExtraData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>

NI_IMPLEMENT_TYPE(NiVertWeightsExtraData, NiExtraData);
NI_IMPLEMENT_CREATE_AND_CLONE(NiVertWeightsExtraData);

void NiVertWeightsExtraData::ReadFromStream(NiObjectStream& kStream) {
    // Comes before the base read, since in these versions not even the base fields are present.
    if (kStream.GetFileVersion() >= EMPTY_VERSION) return;
    NiExtraData::ReadFromStream(kStream);
    std::uint32_t uiCount = 0;
    if (!kStream.ReadValue(uiCount) || !kStream.CheckCount(uiCount, 4)) return;
    // Skipped in small pieces: the weights are never kept.
    std::uint32_t auiSkipped[256];
    while (uiCount > 0) {
        // A count of 600 is skipped as 256, 256 and 88 values.
        const std::uint32_t uiPiece = std::min<std::uint32_t>(uiCount, 256);
        if (!kStream.ReadArray(auiSkipped, uiPiece)) return;
        uiCount -= uiPiece;
    }
}

// Leaves out the base fields too, to match the early return in ReadFromStream.
void NiVertWeightsExtraData::WriteToStream(NiObjectStream&) {}

void NiVertWeightsExtraData::DescribeFields(NiDescription& kLines) const {
    NiExtraData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}
