#pragma once
// Per-vertex weights of old files. Nothing uses them any more: they are skipped when
// read, written as an empty object, and taken off their owner when its load completes.

#include "engine/core/extradata/NiExtraData.h"

class NiVertWeightsExtraData : public NiExtraData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // From this version on the object has no contents at all in a file.
    static constexpr std::uint32_t EMPTY_VERSION = 0x05000010;

    NiVertWeightsExtraData() = default;

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    void DescribeFields(NiDescription& kLines) const override;
};
