/*
 * Copies what the backend reported of a device, with its names cut to a bounded length, and
 * collects its controls without duplicates while counting them by kind.
 */
#include "shell/input/NiInputDeviceDescription.h"

#include <algorithm>

namespace {

// Backend names are UTF-8: a cut never splits a character.
std::string BoundedName(const std::string& kName) {
    if (kName.size() <= NiInputDeviceDescription::MAX_NAME_LENGTH) return kName;
    // kName[uiLength] is the first byte to be dropped; while it is a continuation byte (10xxxxxx),
    // the cut moves back. A three-byte character at bytes 258 to 260 moves it from 259 to 258,
    // dropping the whole character.
    std::size_t uiLength = NiInputDeviceDescription::MAX_NAME_LENGTH;
    while (uiLength > 0 && (static_cast<unsigned char>(kName[uiLength]) & 0xC0) == 0x80) --uiLength;
    return kName.substr(0, uiLength);
}

}  // namespace

NiInputDeviceDescription::NiInputDeviceDescription(Kind eKind, std::uint32_t uiIndex, std::uint32_t uiPort,
                                                   const platform::InputDeviceInfo& kInfo)
    : m_eKind(eKind),
      m_uiIndex(uiIndex),
      m_uiPort(uiPort),
      m_kProductName(BoundedName(kInfo.m_kProductName)),
      m_kInstanceName(BoundedName(kInfo.m_kInstanceName)),
      m_uiInstanceId(kInfo.m_uiInstanceId) {}

void NiInputDeviceDescription::AddControl(const std::string& kName, ControlKind eKind, std::uint32_t uiFlags) {
    // Cut before the comparison because the listed names are cut too; names that differ only past
    // the limit therefore count as the same.
    const std::string kBounded = BoundedName(kName);
    const bool bListed = std::any_of(m_kControls.begin(), m_kControls.end(), [&](const ControlDescription& kControl) {
        return kControl.m_kName == kBounded && kControl.m_eKind == eKind && kControl.m_uiFlags == uiFlags;
    });
    if (bListed) return;
    ControlDescription kControl;
    kControl.m_uiIndex = static_cast<std::uint32_t>(m_kControls.size());
    kControl.m_kName = kBounded;
    kControl.m_eKind = eKind;
    kControl.m_uiFlags = uiFlags;
    m_kControls.push_back(std::move(kControl));
    switch (eKind) {
        case BUTTON: ++m_uiButtonCount; break;
        case AXIS: ++m_uiAxisCount; break;
        case POV: ++m_uiPovCount; break;
    }
}
