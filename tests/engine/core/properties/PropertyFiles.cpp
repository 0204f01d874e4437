#include "tests/engine/core/properties/PropertyFiles.h"

namespace property_test {

NI_IMPLEMENT_TYPE(TestTexture, NiTexture);

File::File(std::uint32_t uiVersion, const std::vector<std::string>& kClasses)
    : m_uiVersion(uiVersion), m_kClasses(kClasses) {
    m_kBytes.Header(uiVersion, static_cast<std::uint32_t>(kClasses.size()));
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
    if (uiVersion >= 0x05000006) m_kBytes.U32(0);
}

test_support::NifBytes& File::Begin(std::uint32_t uiIndex) {
    if (m_uiVersion < 0x05000001) m_kBytes.Name(m_kClasses[uiIndex]);
    if (m_uiVersion >= 0x05000006 && m_uiVersion <= 0x0A010071) m_kBytes.U32(0);
    return m_kBytes;
}

test_support::NifBytes& File::Named(const char* pcName, std::uint32_t uiObjectVersion, bool bProperty,
                                    std::uint16_t usOldFlags) {
    m_kBytes.Name(pcName);
    if (uiObjectVersion >= 0x0500000B) {
        m_kBytes.U32(0);
    } else {
        m_kBytes.U32(NONE);
    }
    m_kBytes.U32(NONE);
    if (bProperty && uiObjectVersion < 0x0A000102) m_kBytes.U16(usOldFlags);
    return m_kBytes;
}

const test_support::NifBytes& File::End(std::uint32_t uiCount) {
    m_kBytes.U32(uiCount);
    for (std::uint32_t i = 0; i < uiCount; ++i) m_kBytes.U32(i);
    return m_kBytes;
}

}  // namespace property_test
