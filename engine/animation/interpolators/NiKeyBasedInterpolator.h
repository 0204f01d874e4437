#pragma once
// An interpolator whose values come from key arrays, one per channel (numbered from 0).
// The queries let tools and sequences inspect the keys without knowing the class.

#include "engine/animation/interpolators/NiAnimKey.h"
#include "engine/animation/interpolators/NiInterpolator.h"

#include <cstdint>

class NiKeyBasedInterpolator : public NiInterpolator {
public:
    NI_DECLARE_TYPE

    virtual std::uint16_t CountKeyChannels() const = 0;
    virtual std::uint32_t GetKeyCount(std::uint16_t usChannel) const = 0;
    virtual KeyKind GetKeyType(std::uint16_t usChannel) const = 0;
    virtual KeyContent GetKeyContent(std::uint16_t usChannel) const = 0;
    virtual NiAnimKey* GetKeyArray(std::uint16_t usChannel) const = 0;
    virtual std::uint8_t GetKeyStride(std::uint16_t usChannel) const = 0;
    // True when the channel gives a fixed pose value instead of keys.
    virtual bool IsChannelPosed(std::uint16_t usChannel) const = 0;

    // Null past the channel's keys.
    NiAnimKey* GetKeyAt(std::uint32_t uiIndex, std::uint16_t usChannel) const;

    // The smallest first-key time and the largest last-key time over the channels with
    // keys; 0 and 0 without keys.
    void GetKeyTimeRange(float& rfStart, float& rfEnd) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    NiKeyBasedInterpolator() = default;
};
