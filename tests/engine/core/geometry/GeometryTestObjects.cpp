#include "tests/engine/core/geometry/GeometryTestObjects.h"

#include "engine/core/stream/NiObjectStream.h"

namespace geometry_test {

NI_IMPLEMENT_TYPE(TestGeometryData, NiGeometryData);

void RegisterCreators() {
    NiObjectStream::RegisterCreator("TestGeometryData", &TestGeometryData::Create);
}

NifFile::NifFile(std::uint32_t uiVersion, const std::vector<std::string>& kClasses,
                 const std::vector<std::uint32_t>& kGroupSizes, bool bWriterHeader)
    : m_uiVersion(uiVersion), m_kClasses(kClasses) {
    const auto uiCount = static_cast<std::uint32_t>(kClasses.size());
    if (bWriterHeader) {
        m_kBytes.Text("Tessivar File Format, Version 20.0.0.4\n").U32(uiVersion).U8(1).U32(0).U32(uiCount);
    } else {
        m_kBytes.Header(uiVersion, uiCount);
    }
    if (uiVersion >= 0x05000001) {
        std::vector<std::string> kNames;
        std::vector<std::uint16_t> kIndices;
        for (const std::string& kClass : kClasses) {
            std::uint16_t usIndex = 0;
            while (usIndex < kNames.size() && kNames[usIndex] != kClass) ++usIndex;
            if (usIndex == kNames.size()) kNames.push_back(kClass);
            kIndices.push_back(usIndex);
        }
        m_kBytes.U16(static_cast<std::uint16_t>(kNames.size()));
        for (const std::string& kName : kNames) m_kBytes.Name(kName);
        for (std::uint16_t usIndex : kIndices) m_kBytes.U16(usIndex);
    }
    if (uiVersion >= 0x05000006) {
        m_kBytes.U32(static_cast<std::uint32_t>(kGroupSizes.size()));
        for (std::uint32_t uiSize : kGroupSizes) m_kBytes.U32(uiSize);
    }
}

test_support::NifBytes& NifFile::Begin(std::uint32_t uiIndex, std::uint32_t uiGroup) {
    if (m_uiVersion < 0x05000001) m_kBytes.Name(m_kClasses[uiIndex]);
    if (m_uiVersion >= 0x05000006 && m_uiVersion <= 0x0A010071) m_kBytes.U32(uiGroup);
    return m_kBytes;
}

}  // namespace geometry_test
