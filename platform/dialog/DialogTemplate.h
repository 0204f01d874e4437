#pragma once
// A modal dialog described as data: its frame (style, title, font, size in dialog units) and
// its controls. The numbers are the ones the Windows desktop gives them, so a dialog written
// against a Windows template is described here unchanged. A dialog unit is a quarter of the
// font's average character width across and an eighth of its height down.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Control classes this layer knows.
inline constexpr const char* kDialogClassStatic = "STATIC";
inline constexpr const char* kDialogClassComboBox = "COMBOBOX";
inline constexpr const char* kDialogClassButton = "BUTTON";

// Styles.
inline constexpr std::uint32_t kDialogStyleVisible = 0x10000000u;
inline constexpr std::uint32_t kDialogStyleChild = 0x40000000u;
inline constexpr std::uint32_t kDialogStyleVScroll = 0x00200000u;
inline constexpr std::uint32_t kDialogStyleTabStop = 0x00010000u;
// A combo box whose list drops down under a fixed selection field.
inline constexpr std::uint32_t kComboDropDownList = 0x0003u;
// A check box that turns itself on and off when clicked (button kind in the low four bits).
inline constexpr std::uint32_t kButtonAutoCheckBox = 0x0003u;
inline constexpr std::uint32_t kButtonKindMask = 0x000Fu;

// Control ids of the two standard buttons, and the id of controls nobody addresses.
inline constexpr std::int32_t kDialogIdOk = 1;
inline constexpr std::int32_t kDialogIdCancel = 2;
inline constexpr std::int32_t kDialogIdNone = -1;

// Notification codes sent with a control's command.
inline constexpr std::uint32_t kNotifyButtonClicked = 0;
inline constexpr std::uint32_t kNotifyListSelectionChanged = 1;

struct DialogControl {
    std::string m_kClass;
    std::string m_kText;  // narrow (Windows-1252)
    std::int32_t m_iId = kDialogIdNone;
    std::uint32_t m_uiStyle = 0;
    // Position and size in dialog units.
    std::int16_t m_sX = 0;
    std::int16_t m_sY = 0;
    std::int16_t m_sWidth = 0;
    std::int16_t m_sHeight = 0;
};

// What a control is, from its class and style.
enum class DialogControlKind { Static, ComboBox, CheckBox, PushButton, Unknown };
DialogControlKind KindOfControl(const DialogControl& control);

struct DialogTemplate {
    std::uint32_t m_uiStyle = 0;
    std::string m_kTitle;
    std::string m_kFontName;
    std::uint16_t m_usPointSize = 8;
    std::int16_t m_sX = 0;
    std::int16_t m_sY = 0;
    std::int16_t m_sWidth = 0;
    std::int16_t m_sHeight = 0;
    std::vector<DialogControl> m_kControls;
};

}  // namespace platform
