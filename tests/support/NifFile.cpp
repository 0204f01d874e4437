/*
 * Writes the parts of a file that surround its objects, choosing the layout by version. The
 * constructor puts down everything before the first object; the caller then calls Begin for each
 * object in class order, appends that object's fields to the returned builder, and calls End once.
 * All of these append to the same buffer, so the order of calls is the order in the file.
 */
#include "tests/support/NifFile.h"

namespace test_support {

namespace {

constexpr std::uint32_t kFirstWithClassTable = 0x05000001;
constexpr std::uint32_t kFirstWithGroups = 0x05000006;
constexpr std::uint32_t kLastWithObjectGroups = 0x0A010071;
constexpr std::uint32_t kFirstWithExtraDataList = 0x0500000B;
constexpr std::uint32_t kNone = 0xFFFFFFFF;

}  // namespace

NifFile::NifFile(std::uint32_t uiVersion, const std::vector<std::string>& kClasses,
                 const std::vector<std::uint32_t>& kGroupSizes, bool bWriterHeader)
    : m_uiVersion(uiVersion), m_kClasses(kClasses) {
    const auto uiCount = static_cast<std::uint32_t>(kClasses.size());
    if (bWriterHeader) {
        // The endian byte and the user version are written here whatever uiVersion is, while
        // Header leaves them out of older versions.
        m_kBytes.Text("Tessivar File Format, Version 20.0.0.4\n").U32(uiVersion).U8(1).U32(0).U32(uiCount);
    } else {
        m_kBytes.Header(uiVersion, uiCount);
    }
    if (uiVersion >= kFirstWithClassTable) {
        std::vector<std::string> kNames;
        std::vector<std::uint16_t> kIndices;
        for (const std::string& kClass : kClasses) {
            // Each class name is stored once and objects refer to it by position: classes A, B, A
            // give the names A, B and the indices 0, 1, 0.
            std::uint16_t usIndex = 0;
            while (usIndex < kNames.size() && kNames[usIndex] != kClass) ++usIndex;
            if (usIndex == kNames.size()) kNames.push_back(kClass);
            kIndices.push_back(usIndex);
        }
        m_kBytes.U16(static_cast<std::uint16_t>(kNames.size()));
        for (const std::string& kName : kNames) m_kBytes.Name(kName);
        for (std::uint16_t usIndex : kIndices) m_kBytes.U16(usIndex);
    }
    if (uiVersion >= kFirstWithGroups) {
        m_kBytes.U32(static_cast<std::uint32_t>(kGroupSizes.size()));
        for (std::uint32_t uiSize : kGroupSizes) m_kBytes.U32(uiSize);
    }
}

NifBytes& NifFile::Begin(std::uint32_t uiIndex, std::uint32_t uiGroup) {
    // uiIndex must be below the number of classes; it is not checked.
    if (m_uiVersion < kFirstWithClassTable) m_kBytes.Name(m_kClasses[uiIndex]);
    if (m_uiVersion >= kFirstWithGroups && m_uiVersion <= kLastWithObjectGroups) m_kBytes.U32(uiGroup);
    return m_kBytes;
}

NifBytes& NifFile::Named(const char* pcName, std::uint32_t uiObjectVersion) {
    m_kBytes.Name(pcName);
    // Newer files list extra data (none here); older ones link one chain (none).
    m_kBytes.U32(uiObjectVersion >= kFirstWithExtraDataList ? 0 : kNone);
    // Links count objects from 0, so "none" needs all bits set; a 0 here would point at the first
    // object.
    return m_kBytes.U32(kNone);
}

const NifBytes& NifFile::End(std::initializer_list<std::uint32_t> kTopLevel) {
    m_kBytes.U32(static_cast<std::uint32_t>(kTopLevel.size()));
    for (std::uint32_t uiIndex : kTopLevel) m_kBytes.U32(uiIndex);
    return m_kBytes;
}

}  // namespace test_support
