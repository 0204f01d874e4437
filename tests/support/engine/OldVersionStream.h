#pragma once
// A stream that reads a file as one of the versions older than the header accepts: files
// below 4.2.1.0 are refused by the header, so their layouts are read from a 4.2.1.0 frame
// with the objects taken as the older version.

#include "engine/core/stream/NiObjectStream.h"

#include <cstdint>

namespace test_support {

class OldVersionStream : public NiObjectStream {
public:
    explicit OldVersionStream(std::uint32_t uiVersion) : m_uiVersion(uiVersion) {}

protected:
    bool ReadHeader() override {
        if (!NiObjectStream::ReadHeader()) return false;
        SetFileVersion(m_uiVersion);
        return true;
    }

private:
    std::uint32_t m_uiVersion;
};

}  // namespace test_support
